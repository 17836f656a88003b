/*
 * Shows a modal search dialog driven by a KEZSearchBloc. The query box, the filter combo boxes and
 * the page buttons all call search(), which adds a SearchFilterChanged event, and each state the
 * bloc publishes comes back through redraw(). redraw() fills the count label, rebuilds the pager
 * and syncs the combos. It then shows one page of a stack: a busy bar, an empty-result text, or a
 * table fed by SearchRowsModel. Clicking or pressing keys on a row either toggles a branch through
 * bloc events, or emits picked and accepts the dialog.
 */
#include "components/search/kezsearch_modal.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <functional>

#include "app_style.h"
#include "components/search/kezsearch_rows_model.h"
#include "components/search/search_texts.h"

using namespace Qt::StringLiterals;

namespace {

// Moves a branch's rows in from the start edge by their depth: the number
// and the texts alike, so that a row's number stands with its label.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Widens the cell by the row's depth, read from Qt::UserRole, times branchIndent, so the
    // indented text is not cut off.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) +
               QSize(index.data(Qt::UserRole).toInt() * SearchRowsModel::branchIndent, 0);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        const int indent = index.data(Qt::UserRole).toInt() * SearchRowsModel::branchIndent;
        // The indent is taken off the start edge: the right side in right-to-left layout, the left
        // side otherwise.
        if (option.direction == Qt::RightToLeft)
            indented.rect.adjust(0, 0, -indent, 0);
        else
            indented.rect.adjust(indent, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
};

// Hands the keys typed in a watched widget to a function; true: used.
class KeyHandler : public QObject {
public:
    KeyHandler(std::function<bool(QObject* watched, int key)> handle, QObject* parent)
        : QObject(parent), handle_(std::move(handle)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only key presses reach the function. A true result stops the event; anything else is
        // passed on as usual.
        if (event->type() == QEvent::KeyPress && handle_(watched, static_cast<QKeyEvent*>(event)->key()))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QObject* watched, int key)> handle_;
};

QString pageButtonStyle(bool current) {
    // The current page is filled with the info colour; the other pages are greyed.
    const QColor background = current ? AppColors::info : AppColors::disabledFill;
    const QColor foreground = current ? AppColors::onPrimary : AppColors::text;
    return u"QPushButton { background: %1; color: %2; border: none; border-radius: 4px; min-width: 28px; "
           u"padding: 2px 6px; }"_s.arg(background.name(), foreground.name());
}

}  // namespace

// Lists the page numbers to show around currentPage, with 0 standing for a gap drawn as an
// ellipsis. Example with radius 1: page 5 of 10 gives 1, 0, 4, 5, 6, 0, 10, and page 2 of 3 gives
// 1, 2, 3. An out-of-range currentPage is clamped first, and no pages give an empty list.
QList<int> pageWindow(int currentPage, int pageCount, int radius) {
    QList<int> pages;
    if (pageCount <= 0) return pages;
    currentPage = std::clamp(currentPage, 1, pageCount);
    const int from = std::max(1, currentPage - radius);
    const int to = std::min(pageCount, currentPage + radius);
    if (from > 1) pages.append(1);
    // A gap is marked only when at least one page lies between 1 and from; with from equal to 2
    // the pages meet.
    if (from > 2) pages.append(0);
    for (int page = from; page <= to; ++page) pages.append(page);
    // Likewise at the end: when to equals pageCount - 1, no gap is needed before the last page.
    if (to < pageCount - 1) pages.append(0);
    if (to < pageCount) pages.append(pageCount);
    return pages;
}

KEZSearchModal::KEZSearchModal(std::shared_ptr<KEZSearchBloc> bloc, KEZSearchModalSettings settings,
                               QWidget* parent)
    : QDialog(parent), bloc_(std::move(bloc)), settings_(std::move(settings)) {
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setIcon(materialIcon(u"arrow_forward"_s, AppColors::text));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, &QDialog::reject);
    bar->addWidget(back);
    countLabel_ = new QLabel(this);
    countLabel_->setFont(appFont(AppSizes::body, QFont::Bold));
    bar->addWidget(countLabel_);
    bar->addSpacing(12);
    pager_ = new QHBoxLayout;
    pager_->setSpacing(4);
    bar->addLayout(pager_);
    bar->addStretch(1);
    layout->addLayout(bar);

    queryEdit_ = new QLineEdit(this);
    queryEdit_->setPlaceholderText(QString::fromUtf16(SearchTexts::typeToSearch));
    queryEdit_->addAction(materialIcon(u"search"_s), QLineEdit::LeadingPosition);
    queryEdit_->setClearButtonEnabled(true);
    layout->addWidget(queryEdit_);
    // Each edit searches again with the page and filters the bloc holds now, not page 1.
    connect(queryEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        search(text, bloc_->state().pageNumber, bloc_->state().searchfilters);
    });

    if (!settings_.filterFields.isEmpty()) {
        auto* strip = new QWidget;
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        for (const SearchDropdownField& field : settings_.filterFields) {
            auto* box = new QComboBox(strip);
            box->setPlaceholderText(field.label);
            // Entry 0 is the "all" choice, with a null value, shown in the secondary colour.
            box->addItem(field.label + QString::fromUtf16(SearchTexts::allEntries), QVariant());
            box->setItemData(0, AppColors::secondaryText, Qt::ForegroundRole);
            for (const NameValue& item : field.items) box->addItem(item.name, item.value);
            box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            // activated fires only on the user's own choice, so redraw() setting the index does
            // not start a search.
            connect(box, &QComboBox::activated, this, [this, box, key = field.key](int index) {
                SearchParams filters = bloc_->state().searchfilters;
                // The chosen item's data goes into a copy of the current filters under this
                // field's key, and the search runs with that copy.
                setSearchParam(filters, key, box->itemData(index));
                search(bloc_->state().query, bloc_->state().pageNumber, filters);
            });
            filterBoxes_.append(box);
            row->addWidget(box);
        }
        row->addStretch(1);
        auto* scroller = new QScrollArea(this);
        scroller->setWidget(strip);
        scroller->setWidgetResizable(true);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The strip scrolls sideways only, and its height is fixed to the strip's own height plus
        // 16.
        scroller->setFixedHeight(strip->sizeHint().height() + 16);
        layout->addWidget(scroller);
    }

    // Three pages: busy bar, empty text and table. redraw() decides which one shows.
    results_ = new QStackedWidget(this);
    auto* busy = new QProgressBar;
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(200);
    progress_ = new QWidget;
    auto* progressLayout = new QHBoxLayout(progress_);
    progressLayout->addWidget(busy, 0, Qt::AlignCenter);
    emptyLabel_ = new QLabel;
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setWordWrap(true);
    model_ = new SearchRowsModel(settings_.searchRowBuilder, this);
    table_ = new QTableView;
    table_->setModel(model_);
    // Columns 0 and 1 indent with the depth; column 2 does not.
    table_->setItemDelegateForColumn(0, new IndentDelegate(table_));
    table_->setItemDelegateForColumn(1, new IndentDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    // A click passes its column too: column 0 on a branch toggles it, and any other column picks
    // the row.
    connect(table_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { activateRow(index.row(), index.column()); });
    results_->addWidget(progress_);
    results_->addWidget(emptyLabel_);
    results_->addWidget(table_);
    layout->addWidget(results_, 1);

    // The rows answer the keys typed in the box as in the list: Up and Down
    // move, Enter picks as a click does, the key towards the reading end
    // opens a branch and the other closes it (in the box only while it is
    // empty: there they move the text cursor), Escape closes the modal.
    auto* keys = new KeyHandler(
        [this](QObject* watched, int key) {
            const int count = model_->rowCount();
            const QModelIndex current = table_->currentIndex();
            const int row = current.isValid() ? current.row() : -1;
            const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
            switch (key) {
                case Qt::Key_Down:
                case Qt::Key_Up: {
                    if (count == 0 || results_->currentWidget() != table_) return false;
                    // With no current row (-1), Down and Up both land on row 0, and at either end
                    // they stay put.
                    const int next =
                        key == Qt::Key_Down ? std::min(row + 1, count - 1) : std::max(row - 1, 0);
                    // The current index goes to column 1, the same column Enter passes below.
                    table_->setCurrentIndex(model_->index(next, 1));
                    return true;
                }
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    if (row < 0) return false;
                    activateRow(row, 1);
                    return true;
                case Qt::Key_Left:
                case Qt::Key_Right: {
                    // Plain rows have no branch, so the arrow key is left to the widget.
                    if (row < 0 || model_->rowAt(row).kind == SearchRowsModel::Kind::plain) return false;
                    if (watched == queryEdit_ && !queryEdit_->text().isEmpty()) return false;
                    // Example: in right-to-left layout Left opens. On a collapsed row open is true
                    // and expanded is false, so the row is toggled open. On a row that is already
                    // open nothing changes, but the key still counts as used.
                    const bool open = (key == Qt::Key_Left) == rightToLeft;
                    const bool expanded = model_->rowAt(row).kind == SearchRowsModel::Kind::expanded;
                    if (open != expanded) activateRow(row, 0);
                    return true;
                }
                case Qt::Key_Escape:
                    reject();
                    return true;
                default:
                    return false;
            }
        },
        this);
    // One handler serves both, so the keys behave alike in the box and in the table.
    queryEdit_->installEventFilter(keys);
    table_->installEventFilter(keys);

    // Every new state redraws the dialog; the call right after paints the state the bloc already
    // holds.
    bloc_->subscribe(this, [this](const KEZSearchState&, const KEZSearchState& next) { redraw(next); });
    redraw(bloc_->state());
}

void KEZSearchModal::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    queryEdit_->setFocus();
    // Only on the first show; later shows keep what the dialog already has.
    if (searched_) return;
    searched_ = true;
    const KEZSearchState& state = bloc_->state();
    // The first search is the holder's last one: its text shows in the box.
    {
        // Blocked so that setting the text does not start a second search through textChanged.
        const QSignalBlocker quiet(queryEdit_);
        queryEdit_->setText(state.query);
    }
    search(state.query, state.pageNumber, state.searchfilters);
}

void KEZSearchModal::applyFilter(const QString& key, const QVariant& value) {
    SearchParams filters = bloc_->state().searchfilters;
    setSearchParam(filters, key, value);
    // Marks the first search as done, so that showing the dialog later does not replace this
    // filtered search. The page also goes back to 1.
    searched_ = true;
    search(bloc_->state().query, 1, filters);
}

void KEZSearchModal::search(const QString& query, int page, const SearchParams& filters) {
    // searchKey and extraParams come from the settings and go with every search.
    bloc_->add(SearchFilterChanged{query, settings_.searchKey, page, settings_.extraParams, filters});
}

// Collects only the buttons; the ellipsis labels are skipped.
QList<QPushButton*> KEZSearchModal::pageButtons() const {
    QList<QPushButton*> buttons;
    for (int i = 0; i < pager_->count(); ++i)
        if (auto* button = qobject_cast<QPushButton*>(pager_->itemAt(i)->widget())) buttons.append(button);
    return buttons;
}

QString KEZSearchModal::emptyText() const {
    // Returns an empty string whenever another page of the stack is shown.
    return results_->currentWidget() == emptyLabel_ ? emptyLabel_->text() : QString();
}

void KEZSearchModal::rebuildPager(const KEZSearchState& state) {
    // Rounds up: one record beyond a full page adds a page, and no records give 0 pages and an
    // empty pager.
    const int pageCount =
        (state.filteredCount + SearchRowsModel::rowsPerPage - 1) / SearchRowsModel::rowsPerPage;
    // Skipped when neither the page count nor the current page changed, so the buttons are not
    // torn down on every state.
    if (pageCount == pagerCount_ && state.pageNumber == pagerPage_) return;
    pagerCount_ = pageCount;
    pagerPage_ = state.pageNumber;
    // takeAt hands over the layout item, so both the widget and the item are deleted here.
    while (QLayoutItem* item = pager_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int page : pageWindow(state.pageNumber, pageCount)) {
        if (page == 0) {
            pager_->addWidget(new QLabel(u"…"_s, this));
            continue;
        }
        auto* button = new QPushButton(QString::number(page), this);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(pageButtonStyle(page == state.pageNumber));
        // Each button searches its own page, using the query and filters that are current at click
        // time.
        connect(button, &QPushButton::clicked, this, [this, page] {
            search(bloc_->state().query, page, bloc_->state().searchfilters);
            queryEdit_->setFocus();  // typing goes on in the box
        });
        pager_->addWidget(button);
    }
}

void KEZSearchModal::redraw(const KEZSearchState& state) {
    countLabel_->setText(QString::fromUtf16(SearchTexts::allCount) + QString::number(state.allCount) +
                         QString::fromUtf16(SearchTexts::filtered) + QString::number(state.filteredCount));
    rebuildPager(state);
    // Each combo shows the bloc's value for its key. It falls back to entry 0 when no value is set
    // or the value is not among the items, where findData gives -1.
    for (int i = 0; i < filterBoxes_.size(); ++i) {
        QVariant value;
        for (const auto& [key, chosen] : state.searchfilters)
            if (key == settings_.filterFields.at(i).key) value = chosen;
        QComboBox* box = filterBoxes_.at(i);
        const int index = value.isNull() ? 0 : box->findData(value);
        // Set only when it differs, so an unchanged box is left alone.
        if (box->currentIndex() != std::max(index, 0)) box->setCurrentIndex(std::max(index, 0));
    }
    // While loading, old rows stay on show; the busy bar appears only when there is nothing to
    // show.
    if (state.loading && state.searchedItems.isEmpty()) {
        results_->setCurrentWidget(progress_);
        return;
    }
    if (state.searchedItems.isEmpty()) {
        QString text = QString::fromUtf16(SearchTexts::noResult);
        // A message from the bloc is added under the no-result text.
        if (!state.message.isEmpty()) text += u"\n"_s + state.message;
        emptyLabel_->setText(text);
        results_->setCurrentWidget(emptyLabel_);
        return;
    }
    model_->setRecords(state.searchedItems, state.pageNumber, settings_.dataStructure);
    results_->setCurrentWidget(table_);
}

void KEZSearchModal::activateRow(int row, int column) {
    // Rows outside the model, such as from a stale index, are ignored.
    if (row < 0 || row >= model_->rowCount()) return;
    const SearchRowsModel::Row& entry = model_->rowAt(row);
    if (column == 0 && entry.kind != SearchRowsModel::Kind::plain) {
        // A record that is not a TreeFormat sends ID 0.
        const auto node = std::dynamic_pointer_cast<TreeFormat>(entry.record);
        const KEZSearchState& state = bloc_->state();
        const BranchEvent branch{
            state.query,         settings_.searchKey,   state.pageNumber,   node ? node->getID() : 0,
            state.searchedItems, settings_.extraParams, state.searchfilters};
        // An open branch is closed by clearing its children; a closed one is opened.
        if (entry.kind == SearchRowsModel::Kind::expanded)
            bloc_->add(ClearChildBranches{branch});
        else
            bloc_->add(OpenParentBranch{branch});
        return;
    }
    if (entry.kind == SearchRowsModel::Kind::expanded) return;  // a branch with its children is not picked
    const SearchRecord record = entry.record;
    // A plain row, or a closed branch in any column but 0, is picked and the dialog closes as
    // accepted.
    emit picked(record);
    accept();
}
