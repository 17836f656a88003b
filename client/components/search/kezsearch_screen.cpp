/*
 * A search field with two shapes, chosen once in the constructor by the search type. The first is
 * a single button that opens the search modal. The second is a box listing the selected records,
 * with filter, search and add buttons and a debounced inline type-ahead whose suggestions float on
 * the window. Every pick, whether from the modal, a suggestion click or Enter, goes through
 * reportPick as SelectedItemChanged to the bloc. State changes come back through redraw, which
 * copies a changed selection into the controller and shows or hides the type-ahead when searchMode
 * flips; the controller's changed signal then rebuilds the selected rows.
 */
#include "components/search/kezsearch_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "app_style.h"
#include "components/search/kezsearch_controller.h"
#include "components/search/search_texts.h"
#include "components/widgets/custom_button.h"
#include "datamodel/accounting_code.h"

using namespace Qt::StringLiterals;

namespace {

// The height of one selected row; the field's fixed height is a multiple of this.
constexpr int kRowHeight = 60;
constexpr int kTypeAheadInset = 100;  // the type-ahead leaves the buttons at the left edge in view
// Below this window width, the text button in button mode shows only its icon.
constexpr int kNarrowScreen = 600;

QToolButton* iconButton(const QString& icon, const QColor& color, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(materialIcon(icon, color));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

KEZSearch::KEZSearch(std::shared_ptr<KEZSearchBloc> bloc, KEZSearchSettings settings, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), settings_(std::move(settings)) {
    // The whole field runs right to left, so widgets added to a horizontal layout fill it from the
    // right edge.
    setLayoutDirection(Qt::RightToLeft);
    switch (settings_.searchType) {
        case SearchType::searchButton:
            buildButtonMode();
            break;
        case SearchType::autocomplete:
        case SearchType::autocompleteSearch:
            buildBoxMode();
            break;
    }
    // redraw gets both the previous and the next state, so it can act only on what changed.
    bloc_->subscribe(
        this, [this](const KEZSearchState& previous, const KEZSearchState& next) { redraw(previous, next); });
}

void KEZSearch::buildButtonMode() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (settings_.iconOnly) {
        searchButton_ = iconButton(u"search"_s, AppColors::primary, this);
    } else {
        searchButton_ = new CustomButton(QString::fromUtf16(SearchTexts::search),
                                         materialIcon(u"search"_s, AppColors::onPrimary),
                                         AppColors::onPrimary, AppColors::primary, this);
    }
    connect(searchButton_, &QAbstractButton::clicked, this, [this] { openModal(); });
    layout->addWidget(searchButton_);
}

void KEZSearch::buildBoxMode() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    // The column of selected rows takes all the stretch, and the icon buttons added after it keep
    // their own size.
    selectedRows_ = new QVBoxLayout;
    selectedRows_->setSpacing(0);
    layout->addLayout(selectedRows_, 1);
    // From the left edge: add, search, filter (the layout runs right to left).
    filterButton_ = iconButton(u"filter_alt"_s, AppColors::primary, this);
    layout->addWidget(filterButton_);
    if (settings_.searchType == SearchType::autocompleteSearch) {
        searchButton_ = iconButton(u"search"_s, AppColors::primary, this);
        connect(searchButton_, &QAbstractButton::clicked, this, [this] { openModal(); });
        layout->addWidget(searchButton_);
        if (settings_.showAddButton) {
            addButton_ = iconButton(u"add_circle"_s, AppColors::success, this);
            connect(addButton_, &QAbstractButton::clicked, this, [this] {
                if (settings_.onAdd) settings_.onAdd();
            });
            layout->addWidget(addButton_);
        }
    }
    // The filter button only toggles searchMode in the bloc. The type-ahead becomes visible when
    // redraw handles the new state, so focus is set on a later event-loop turn, and only if the
    // box did become visible.
    connect(filterButton_, &QAbstractButton::clicked, this, [this] {
        bloc_->add(SearchModeShowChanged{});
        QTimer::singleShot(0, this, [this] {
            if (typeAhead_->isVisible()) typeAhead_->setFocus();
        });
    });

    typeAhead_ = new QLineEdit(this);
    typeAhead_->setPlaceholderText(settings_.labelText);
    typeAhead_->addAction(materialIcon(u"search"_s), QLineEdit::LeadingPosition);
    typeAhead_->setStyleSheet(
        u"QLineEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 6px; }"_s.arg(
            AppColors::disabledFill.name(), AppColors::divider.name()));
    // It stays hidden until searchMode turns on. The event filter watches its focus loss and its
    // keys.
    typeAhead_->hide();
    typeAhead_->installEventFilter(this);
    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    // Each edit restarts the timer, so suggest runs only once typing has paused for 300 ms, with
    // the text as it is then.
    debounce_->setInterval(300);
    connect(typeAhead_, &QLineEdit::textEdited, debounce_, qOverload<>(&QTimer::start));
    connect(debounce_, &QTimer::timeout, this, [this] { suggest(typeAhead_->text()); });

    suggestions_ = new QListWidget(this);
    suggestions_->hide();
    // The list never takes focus: Up, Down and Enter reach it through the type-ahead's event
    // filter, and focus stays in the box.
    suggestions_->setFocusPolicy(Qt::NoFocus);
    connect(suggestions_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = suggestions_->row(item);
        // A copy: the pick may bring new suggestions in place of these.
        if (row >= 0 && row < suggested_.size()) reportPick(SearchRecord(suggested_.at(row)));
    });
    suggestionNote_ = new QLabel(this);
    suggestionNote_->setAlignment(Qt::AlignCenter);
    suggestionNote_->hide();
    // The list and its note are drawn on the window (the field is one row
    // high and would clip them); they go with the field.
    connect(this, &QObject::destroyed, suggestions_, &QObject::deleteLater);
    connect(this, &QObject::destroyed, suggestionNote_, &QObject::deleteLater);

    // Without a controller, the box always shows no selected rows.
    if (settings_.controller)
        connect(settings_.controller, &KEZSearchController::changed, this, [this] { redrawSelection(); });
    redrawSelection();
}

void KEZSearch::redrawSelection() {
    if (!selectedRows_) return;
    // Each rebuild deletes the previous row widgets, and with them their clear buttons, before
    // listing the current selection again.
    while (QLayoutItem* item = selectedRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    clearButtons_.clear();
    const SearchRecords items =
        settings_.controller ? settings_.controller->selectedItems() : SearchRecords{};
    for (int i = 0; i < items.size(); ++i) {
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        if (settings_.searchType == SearchType::autocompleteSearch) {
            auto* clear = iconButton(u"clear"_s, AppColors::error, row);
            // The click removes item i of the controller's selection as it is at click time. The
            // bound check covers a list that shrank since these rows were drawn. The shortened
            // list goes to the controller and to the bloc.
            connect(clear, &QAbstractButton::clicked, this, [this, i] {
                if (!settings_.controller) return;
                SearchRecords copy = settings_.controller->selectedItems();
                if (i < copy.size()) copy.removeAt(i);
                settings_.controller->setSelectedItems(copy);
                bloc_->add(SelectedItemChanged{copy});
            });
            clearButtons_.append(clear);
            rowLayout->addWidget(clear);
        }
        const SearchRowTexts texts =
            settings_.selectedRowBuilder ? settings_.selectedRowBuilder(items.at(i)) : SearchRowTexts{};
        auto* title = new QLabel(texts.title, row);
        title->setFont(appFont(AppSizes::body, QFont::Medium));
        rowLayout->addWidget(title);
        if (texts.subtitle) {
            auto* subtitle = new QLabel(*texts.subtitle, row);
            subtitle->setStyleSheet(u"color: %1;"_s.arg(AppColors::secondaryText.name()));
            rowLayout->addWidget(subtitle);
        }
        rowLayout->addStretch(1);
        row->setFixedHeight(kRowHeight);
        selectedRows_->addWidget(row);
    }
    // Autocomplete is always one row high. The other shapes grow with the selection but never
    // below one row: 3 items give 180 px.
    const int rows =
        settings_.searchType == SearchType::autocomplete ? 1 : std::max<int>(1, int(items.size()));
    setFixedHeight(kRowHeight * rows);
}

void KEZSearch::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // On a 500 px window the button shows only its icon; at 600 px or wider it shows its text
    // again.
    if (searchButton_ && !settings_.iconOnly && settings_.searchType == SearchType::searchButton)
        searchButton_->setText(window()->width() >= kNarrowScreen ? QString::fromUtf16(SearchTexts::search)
                                                                  : QString());
    if (typeAhead_)
        typeAhead_->setGeometry(kTypeAheadInset, (height() - 40) / 2, width() - kTypeAheadInset, 40);
}

bool KEZSearch::eventFilter(QObject* watched, QEvent* event) {
    // Losing focus leaves search mode, unless the mouse is over the suggestions. This lets a click
    // on a suggestion land before the box closes.
    if (watched == typeAhead_ && event->type() == QEvent::FocusOut && bloc_->state().searchMode &&
        !suggestions_->underMouse())
        bloc_->add(SearchModeShowChanged{});
    if (watched == typeAhead_ && event->type() == QEvent::KeyPress) {
        // The keys of the suggestions, typed in the box: Up and Down move,
        // Enter picks as a click does, Escape closes.
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool listed = suggestions_->isVisible() && suggestions_->count() > 0;
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && listed) {
            const int row = suggestions_->currentRow();
            // Down from no current row goes to row 0 and stops at the last row. Up stops at row 0.
            // With 3 items and row 2 current, Down stays on row 2.
            const int next = key == Qt::Key_Down
                                 ? (row < 0 ? 0 : std::min(row + 1, suggestions_->count() - 1))
                                 : std::max(row - 1, 0);
            suggestions_->setCurrentRow(next);
            return true;
        }
        // Enter picks only while a row is highlighted; otherwise the key goes on to the line edit.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && listed && suggestions_->currentRow() >= 0) {
            const int row = suggestions_->currentRow();
            if (row < suggested_.size()) reportPick(SearchRecord(suggested_.at(row)));
            return true;
        }
        // Escape is taken only while in search mode, and it leaves that mode.
        if (key == Qt::Key_Escape && bloc_->state().searchMode) {
            bloc_->add(SearchModeShowChanged{});
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KEZSearch::placeOnWindow(QWidget* widget, int height) {
    QWidget* top = window();
    // Moving the widget onto the top window keeps the one-row field from clipping it. This
    // reparenting happens only the first time.
    if (widget->parentWidget() != top) widget->setParent(top);
    // 2 px below the type-ahead's bottom edge, in window coordinates, and as wide as the
    // type-ahead.
    const QPoint below = typeAhead_->mapTo(top, QPoint(0, typeAhead_->height() + 2));
    widget->setGeometry(below.x(), below.y(), typeAhead_->width(), height);
    widget->show();
    widget->raise();
}

void KEZSearch::redraw(const KEZSearchState& previous, const KEZSearchState& next) {
    // A changed selection is mirrored into the controller, whose changed signal then redraws the
    // selected rows.
    if (next.selectionChanged && settings_.controller)
        settings_.controller->setSelectedItems(next.selectedItems);
    // Button mode has no type-ahead. In box mode, nothing below this runs unless searchMode has
    // flipped.
    if (!typeAhead_ || previous.searchMode == next.searchMode) return;
    typeAhead_->setVisible(next.searchMode);
    if (next.searchMode) {
        typeAhead_->raise();
        // Each entry into search mode starts with an empty box.
        typeAhead_->clear();
        return;
    }
    // Leaving search mode hides the floating list and note, and stops a pending debounce so that
    // no suggest starts afterwards.
    suggestions_->hide();
    suggestionNote_->hide();
    debounce_->stop();
}

QString KEZSearch::suggestionNote() const {
    return suggestionNote_ && !suggestionNote_->isHidden() ? suggestionNote_->text() : QString();
}

QCoro::Task<> KEZSearch::suggest(QString text) {
    // Each call takes a new generation number. A call that resumes after a newer one has started
    // sees a different number and drops its result.
    const quint64 mine = ++suggestGeneration_;
    // Lets the code after the await tell whether the field was destroyed while the await was
    // pending.
    QPointer<KEZSearch> self(this);
    suggestions_->hide();
    // While waiting, the note shows a placeholder in place of the list.
    suggestionNote_->setText(u"…"_s);
    placeOnWindow(suggestionNote_, 28);
    SearchResult result;
    QString failure;
    try {
        result = co_await bloc_->suggestions(text, settings_.searchKey, settings_.extraParams);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The result is dropped if the field is gone, a newer call has started, or search mode ended
    // in the meantime.
    if (!self || mine != suggestGeneration_ || !bloc_->state().searchMode) co_return;
    suggested_ = result.results;
    suggestions_->clear();
    // An error message comes before the empty-result text. The empty text depends on the type:
    // autocomplete shows noAccountFound, the other types nothingFound.
    if (!failure.isEmpty() || suggested_.isEmpty()) {
        const bool codes = settings_.searchType == SearchType::autocomplete;
        suggestionNote_->setText(!failure.isEmpty() ? failure
                                 : codes            ? QString::fromUtf16(SearchTexts::noAccountFound)
                                                    : QString::fromUtf16(SearchTexts::nothingFound));
        co_return;
    }
    suggestionNote_->hide();
    for (const SearchRecord& record : suggested_) {
        SearchRowTexts texts;
        const auto code = std::dynamic_pointer_cast<AccountingCode>(record);
        // In autocomplete, accounting codes show their name and "Code: " plus the code. Other
        // records use the selected-row builder, and with neither the item text is empty.
        if (settings_.searchType == SearchType::autocomplete && code)
            texts = {code->accountName, u"Code: "_s + code->accountCode};
        else if (settings_.selectedRowBuilder)
            texts = settings_.selectedRowBuilder(record);
        auto* item =
            new QListWidgetItem(materialIcon(u"account_balance_wallet"_s, AppColors::primary),
                                texts.subtitle ? texts.title + u"\n"_s + *texts.subtitle : texts.title);
        suggestions_->addItem(item);
    }
    // 44 px per item plus 4, capped at 240: 3 items give 136 px, and 6 items would give 268 px, so
    // they get 240.
    placeOnWindow(suggestions_, std::min<int>(240, int(suggested_.size()) * 44 + 4));
}

KEZSearchModal* KEZSearch::openModal() {
    // The modal gets its own settings built from the current values, so a later setExtraParams
    // does not reach a modal that is already open.
    auto* modal = new KEZSearchModal(
        bloc_,
        KEZSearchModalSettings{settings_.searchRowBuilder, settings_.filterFields, settings_.searchKey,
                               settings_.extraParams, settings_.dataStructure},
        window());
    // The modal is deleted when it closes; modal_ is a QPointer, so it reads null afterwards.
    modal->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<KEZSearch> self(this);
    connect(modal, &KEZSearchModal::picked, this, [self](SearchRecord record) {
        if (self) self->reportPick(record);  // a pick after the field left the screen is dropped
    });
    modal_ = modal;
    modal->open();
    return modal;
}

void KEZSearch::reportPick(const SearchRecord& record) {
    SearchRecords items{record};
    // With appendPicks and a controller, the new list is the current selection plus this record.
    // Otherwise the pick replaces the whole selection.
    if (settings_.appendPicks && settings_.controller) {
        items = settings_.controller->selectedItems();
        items.append(record);
    }
    // The bloc is told first, then the form's callback, if one is set.
    bloc_->add(SelectedItemChanged{items});
    if (settings_.returnSelectedValue) settings_.returnSelectedValue(record);
}
