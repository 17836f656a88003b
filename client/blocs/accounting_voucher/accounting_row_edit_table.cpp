/*
 * Shows one page of voucher lines in a table whose single open row carries persistent editors.
 * Every user act becomes an event on the bloc, and the table redraws only from the bloc's state
 * through its subscription. redraw compares the model's lines and the open row against the new
 * state: it reopens the editors when either changes, and otherwise refreshes the typed values
 * without spoiling what is being typed. VoucherLineDelegate paints and hit-tests the edit and
 * delete buttons and builds editors through the table. A key filter on the view and the inputs
 * drives moving, copying, deleting and paging, and the footer shows counts, totals, the balance
 * mark and a pager.
 */
#include "blocs/accounting_voucher/accounting_row_edit_table.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "app_style.h"
#include "blocs/account/account_form.h"
#include "blocs/accounting_voucher/accounting_voucher_texts.h"
#include "components/search/kezsearch_screen.h"
#include "components/widgets/number_textfield.h"
#include "components/widgets/table_paging_controller.h"
#include "datamodel/accounting_code.h"
#include "datamodel/accounting_code_lists.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {

// Turns one of the UTF-16 text literals into a QString.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// A row is 34 pixels tall; the open row grows to 58 so that its editors fit.
constexpr int kRowHeight = 34;
constexpr int kEditingRowHeight = 58;
// The side of each painted button, used both to draw it and to find which one a click or tooltip
// hits.
constexpr int kButton = 24;
// Pages around the current one that get a button of their own; the first
// and the last always have one. A 100,000-line voucher has thousands of pages.
constexpr int kPagesAround = 3;

// With NoFocus, a click on the button does not take focus from the open row's inputs.
QToolButton* iconButton(const QString& icon, const QColor& color, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(materialIcon(icon, color));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The suggestions of `source` for `text`. A coroutine of its own, so that
// the source lives in its frame and not in a closure that may go first.
QCoro::Task<KEZOverlayTypeAhead::Accounts> suggestionsOf(KEZOverlayTypeAhead::SearchAction source,
                                                         QString text) {
    // An empty search action gives an empty list instead of calling an empty std::function.
    if (!source) co_return KEZOverlayTypeAhead::Accounts{};
    co_return co_await source(std::move(text));
}

}  // namespace

// ---- delegate ------------------------------------------------------------

VoucherLineDelegate::VoucherLineDelegate(AccountingRowEditTable* table)
    : QStyledItemDelegate(table),
      table_(table),
      // Drawn once: every row of every page shows the same two buttons.
      edit_(materialIcon(u"edit"_s, AppColors::primary).pixmap(kButton, kButton)),
      delete_(materialIcon(u"delete"_s, AppColors::error).pixmap(kButton, kButton)) {}

// Every editor comes from the table, so this gives nullptr once table_ is empty.
QWidget* VoucherLineDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const {
    return table_ ? table_->makeEditor(index.column(), parent) : nullptr;
}

// Nothing is written to the model here; the editor's text goes to the bloc as an event, and the
// model changes only when the state comes back.
void VoucherLineDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    if (table_) table_->commitEditor(editor, index.column());
}

void VoucherLineDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex&) const {
    // The editor is inset by one pixel on each side so that the cell's grid lines stay visible.
    editor->setGeometry(option.rect.adjusted(1, 1, -1, -1));
}

// For example, a cell at (0, 0) that is 90 by 34: the pair is 56 wide, left = (90 - 56) / 2 = 17
// and top = (34 - 24) / 2 = 5, so button 0 is at x 17 and button 1 at x 17 + 32 = 49.
QRect VoucherLineDelegate::buttonRect(const QRect& cell, int which) {
    const int top = cell.top() + (cell.height() - kButton) / 2;
    const int gap = 8;
    const int width = 2 * kButton + gap;
    const int left = cell.left() + (cell.width() - width) / 2;
    return QRect(left + which * (kButton + gap), top, kButton, kButton);
}

void VoucherLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // Default painting is used for other columns, for the open row (whose editors cover the cell)
    // and for a read-only voucher.
    if (index.column() != VoucherLinesModel::operations ||
        index.data(VoucherLinesModel::EditingRole).toBool() || table_->state().readOnly) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's ground (alternate shade) without any text, then the buttons.
    QStyleOptionViewItem ground = option;
    // initStyleOption fills in the model's data, and the text is then cleared so that no display
    // text is drawn under the buttons.
    initStyleOption(&ground, index);
    ground.text.clear();
    ground.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &ground, painter, widget);
    // In a right-to-left row the edit button stands to the right of delete.
    const bool rtl = option.direction == Qt::RightToLeft;
    painter->drawPixmap(buttonRect(option.rect, rtl ? 1 : 0), edit_);
    painter->drawPixmap(buttonRect(option.rect, rtl ? 0 : 1), delete_);
}

bool VoucherLineDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Only a mouse release on the operations column of a closed, editable row is handled here;
    // anything else goes to the default.
    if (index.column() != VoucherLinesModel::operations ||
        index.data(VoucherLinesModel::EditingRole).toBool() || event->type() != QEvent::MouseButtonRelease ||
        table_->state().readOnly)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QPoint at = mouse->position().toPoint();
    // The row is copied by value because the index may no longer be valid when the timer fires.
    const int row = index.row();
    // Acted on once the view has finished with the click.
    QPointer<AccountingRowEditTable> table(table_);
    if (buttonRect(option.rect, rtl ? 1 : 0).contains(at)) {
        // With the table as the timer's context, the call is dropped if the table is destroyed
        // before it runs.
        QTimer::singleShot(0, table, [table, row] { table->bloc()->add(EditVoucherLine{row}); });
        return true;
    }
    if (buttonRect(option.rect, rtl ? 0 : 1).contains(at)) {
        QTimer::singleShot(0, table, [table, row] { table->bloc()->add(DeleteVoucherLine{row}); });
        return true;
    }
    // A click between or beside the two buttons falls through to the default.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool VoucherLineDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (index.column() == VoucherLinesModel::operations && event->type() == QEvent::ToolTip) {
        const bool rtl = option.direction == Qt::RightToLeft;
        // A read-only voucher shows no button tooltips, only the default ones.
        if (table_->state().readOnly) return QStyledItemDelegate::helpEvent(event, view, option, index);
        if (buttonRect(option.rect, rtl ? 1 : 0).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), t(VoucherTexts::edit), view);
            return true;
        }
        if (buttonRect(option.rect, rtl ? 0 : 1).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), t(VoucherTexts::remove), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- table ---------------------------------------------------------------

AccountingRowEditTable::AccountingRowEditTable(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    model_ = new VoucherLinesModel(this);
    view_ = new QTableView(this);
    view_->setModel(model_);
    delegate_ = new VoucherLineDelegate(this);
    view_->setItemDelegate(delegate_);
    // With no edit triggers, editors exist only where openEditors opens them persistently.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setAlternatingRowColors(true);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->setWordWrap(false);
    auto* header = view_->horizontalHeader();
    header->setMinimumSectionSize(40);
    // One width per model column, in column order.
    const int widths[] = {56, 240, 230, 260, 150, 150, 90};
    for (int column = 0; column < VoucherLinesModel::columnCount_; ++column)
        view_->setColumnWidth(column, widths[column]);
    header->setSectionResizeMode(VoucherLinesModel::description, QHeaderView::Stretch);
    // The filter sees the keys pressed while the view itself has the focus.
    view_->installEventFilter(this);
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // A click on the row already open does nothing; any other row is asked for after the view
        // has finished with the click.
        if (!index.isValid() || index.row() == editingIndex()) return;
        const int row = index.row();
        QTimer::singleShot(0, this, [this, row] { services_.bloc->add(EditVoucherLine{row}); });
    });
    layout->addWidget(view_, 1);

    notice_ = new QLabel(this);
    // The label shows the state's refusal text and is hidden while that text is empty.
    notice_->setStyleSheet(u"color: %1;"_s.arg(AppColors::error.name()));
    notice_->setWordWrap(true);
    notice_->hide();
    layout->addWidget(notice_);

    auto* footer = new QHBoxLayout();
    footer->setSpacing(12);
    add_ = iconButton(u"add"_s, AppColors::primary, t(VoucherTexts::addRow), this);
    connect(add_, &QToolButton::clicked, this, [this] { services_.bloc->add(AddVoucherLine{}); });
    footer->addWidget(add_);
    paste_ = iconButton(u"content_paste"_s, AppColors::primary, t(VoucherTexts::pasteRows), this);
    connect(paste_, &QToolButton::clicked, this,
            [this] { emit linesPasted(QGuiApplication::clipboard()->text()); });
    footer->addWidget(paste_);
    rowCountLabel_ = new QLabel(this);
    footer->addWidget(rowCountLabel_);
    totalsLabel_ = new QLabel(this);
    footer->addWidget(totalsLabel_);
    balanceMark_ = new QToolButton(this);
    balanceMark_->setAutoRaise(true);
    balanceMark_->setFocusPolicy(Qt::NoFocus);
    balanceMark_->setIconSize(QSize(24, 24));
    connect(balanceMark_, &QToolButton::clicked, this, [this] { balanceVoucher(); });
    footer->addWidget(balanceMark_);
    footer->addStretch(1);
    pageSize_ = new QComboBox(this);
    // Each entry carries its size as item data, which redrawPager looks up with findData.
    for (const int size : {10, 20, 50}) pageSize_->addItem(QString::number(size), size);
    pageSize_->setFocusPolicy(Qt::NoFocus);
    // activated fires only on a user's choice, not on setCurrentIndex, so redrawPager setting the
    // box does not send another event.
    connect(pageSize_, &QComboBox::activated, this, [this](int index) {
        services_.bloc->add(ChangeVoucherLinesPageSize{pageSize_->itemData(index).toInt()});
        redrawFooter(state());  // a refused change puts the box back
    });
    footer->addWidget(pageSize_);
    pageLabel_ = new QLabel(this);
    footer->addWidget(pageLabel_);
    pageButtonRow_ = new QHBoxLayout();
    pageButtonRow_->setSpacing(2);
    footer->addLayout(pageButtonRow_);
    // In this right-to-left row the previous page's chevron points right and the next page's
    // points left.
    previous_ = iconButton(u"chevron_right"_s, AppColors::text, QString(), this);
    connect(previous_, &QToolButton::clicked, this,
            [this] { services_.bloc->add(GoToVoucherLinesPage{state().pageIndex - 1}); });
    footer->addWidget(previous_);
    next_ = iconButton(u"chevron_left"_s, AppColors::text, QString(), this);
    connect(next_, &QToolButton::clicked, this,
            [this] { services_.bloc->add(GoToVoucherLinesPage{state().pageIndex + 1}); });
    footer->addWidget(next_);
    layout->addLayout(footer);

    // The first draw compares an empty state with the current one, so the rows, editors and footer
    // are all drawn.
    redraw(VoucherLinesState{}, state());
    services_.bloc->subscribe(this, [this](const VoucherLinesState& previous, const VoucherLinesState& next) {
        redraw(previous, next);
    });
}

AccountingRowEditTable::~AccountingRowEditTable() {
    // Detaching the delegate stops it from reaching back into the table while the view is torn
    // down.
    delegate_->detach();
    if (codeInput_) codeInput_->closeList();
}

void AccountingRowEditTable::redraw(const VoucherLinesState& previous, const VoucherLinesState& next) {
    // The model's lines, not the previous state, are the reference, so a draw always matches what
    // is on show.
    const bool rowsChanged = model_->lines() != next.lines;
    // A new edit session on the same row also counts as a change, and it reopens the editors with
    // fresh values.
    const bool editChanged = openRow_ != next.editingRow || openSession_ != next.editSession;
    if (rowsChanged || editChanged) {
        // The editors are closed before the lines change, while their row index still points at
        // the row they were opened on.
        closeEditors();
        if (rowsChanged) model_->setLines(next.lines);
        model_->setEditing(next.editingRow, next.draft);
        if (next.editingRow >= 0) {
            openEditors(next.editingRow);
            openSession_ = next.editSession;
            fillInputs(next.draft, true);
            view_->scrollTo(model_->index(next.editingRow, 0));
            focusColumn(next.focusColumn);
        }
        // Only a change of rows emits pageDrawn; opening or moving the edit on the same rows does
        // not.
        if (rowsChanged) emit pageDrawn();
    } else if (previous.draft != next.draft) {
        // Here the same row is still open and only the draft moved on, so the inputs are refreshed
        // without forcing and an amount being typed keeps its spelling.
        model_->setEditing(next.editingRow, next.draft);
        fillInputs(next.draft, false);
        // The code input is rewritten only when the picked account changes, so a partly typed code
        // survives other draft changes; signals are blocked so that setting the text does not
        // count as typing.
        if (codeInput_ && previous.draft.account != next.draft.account) {
            const QSignalBlocker quiet(codeInput_->lineEdit());
            codeInput_->lineEdit()->setText(
                next.draft.account ? next.draft.account->accountFullCode().remove(u'/') : QString());
        }
    }
    // While a store is on its way the typed values cannot change; the
    // inputs keep the focus, so the walk goes on where it was.
    for (QLineEdit* input :
         {codeInput_ ? codeInput_->lineEdit() : nullptr, descriptionInput_.data(),
          debitInput_ ? debitInput_->lineEdit() : nullptr, creditInput_ ? creditInput_->lineEdit() : nullptr})
        if (input) input->setReadOnly(next.storing);
    // Page 1 of the stack is the progress bar, page 0 the save and cancel buttons.
    if (operations_) operations_->setCurrentIndex(next.busy() ? 1 : 0);
    notice_->setText(next.refusal);
    notice_->setVisible(!next.refusal.isEmpty());
    redrawFooter(next);
}

// Called through the delegate's createEditor when openEditors opens each column, and keeps each
// editor in a member that fillInputs, focusColumn and redraw use afterwards.
QWidget* AccountingRowEditTable::makeEditor(int column, QWidget* parent) {
    switch (column) {
        case VoucherLinesModel::accountCode: {
            KEZSearch* search = nullptr;
            // Without a search bloc factory the code input has no search button and offers only
            // type-ahead suggestions.
            if (services_.newSearchBloc) {
                KEZSearchSettings settings;
                settings.labelText = t(VoucherTexts::pick);
                settings.searchKey = u"accountingCodeVoucher"_s;
                // The fiscal year is read when the editor is made, that is, each time a row opens.
                settings.extraParams = {{u"voucherType"_s, 0}, {u"fiscalYearID"_s, state().fiscalYearID}};
                settings.filterFields = {
                    SearchDropdownField{{u"accType"_s, t(VoucherTexts::accountLevel)}, accountTypes()},
                    SearchDropdownField{{u"accState"_s, t(VoucherTexts::accountState)}, accountStates()}};
                settings.searchType = SearchType::searchButton;
                settings.iconOnly = true;
                settings.searchRowBuilder = accountSearchRowTexts;
                // The callback can outlive the table, so it goes through a QPointer and does
                // nothing once the table is gone.
                QPointer<AccountingRowEditTable> self(this);
                settings.returnSelectedValue = [self](const SearchRecord& record) {
                    if (self) self->pickAccount(std::dynamic_pointer_cast<AccountingCode>(record));
                };
                search = new KEZSearch(services_.newSearchBloc(), std::move(settings));
            }
            QPointer<AccountingRowEditTable> self(this);
            codeInput_ =
                new KEZOverlayTypeAhead([source = services_.suggestions](
                                            QString text) { return suggestionsOf(source, std::move(text)); },
                                        [self](const std::shared_ptr<AccountingCode>& account) {
                                            if (self) self->pickAccount(account);
                                        },
                                        search, parent);
            // Account codes read left to right even in this right-to-left table.
            codeInput_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
            codeInput_->lineEdit()->installEventFilter(this);
            return codeInput_;
        }
        case VoucherLinesModel::description: {
            auto* input = new QLineEdit(parent);
            descriptionInput_ = input;
            input->setPlaceholderText(t(VoucherTexts::lineDescription));
            input->installEventFilter(this);
            // textEdited fires only on user typing, not on setText, so each keystroke goes
            // delegate commit, then setModelData, then commitEditor, then TypeVoucherLine; the
            // table's own fills send nothing.
            connect(input, &QLineEdit::textEdited, this, [this, input] { delegate_->commit(input); });
            connect(input, &QLineEdit::returnPressed, this,
                    [this] { enterIn(VoucherLinesModel::description); });
            return input;
        }
        case VoucherLinesModel::debit:
        case VoucherLinesModel::credit: {
            const bool debit = column == VoucherLinesModel::debit;
            auto* input = new CommaNumberTextField(t(debit ? VoucherTexts::debit : VoucherTexts::credit),
                                                   Qt::AlignRight, parent);
            input->setOuterMargins(QMargins(0, 0, 0, 0));
            input->lineEdit()->installEventFilter(this);
            (debit ? debitInput_ : creditInput_) = input;
            connect(input, &CommaNumberTextField::textEdited, this,
                    [this, input] { delegate_->commit(input); });
            connect(input, &CommaNumberTextField::submitted, this, [this, column] { enterIn(column); });
            return input;
        }
        case VoucherLinesModel::operations: {
            operations_ = new QStackedWidget(parent);
            auto* buttons = new QWidget(operations_);
            auto* row = new QHBoxLayout(buttons);
            row->setContentsMargins(0, 0, 0, 0);
            auto* save = iconButton(u"save"_s, AppColors::primary, t(VoucherTexts::save), buttons);
            connect(save, &QToolButton::clicked, this, [this] { services_.bloc->add(StoreVoucherLine{}); });
            auto* cancel = iconButton(u"close"_s, AppColors::error, t(VoucherTexts::cancelEdit), buttons);
            // After the cancel the inputs are refilled by force, because the code input's typed
            // text is not part of the draft and an unforced redraw would leave it.
            connect(cancel, &QToolButton::clicked, this, [this] {
                services_.bloc->add(CancelVoucherLine{});
                fillInputs(state().draft, true);
            });
            row->addWidget(save);
            row->addWidget(cancel);
            operations_->addWidget(buttons);
            auto* progress = new QProgressBar(operations_);
            progress->setRange(0, 0);
            progress->setTextVisible(false);
            progress->setMaximumHeight(8);
            operations_->addWidget(progress);
            // The stack starts on the progress bar when the row opens while a store or page change
            // is already running.
            operations_->setCurrentIndex(isBusy() ? 1 : 0);
            return operations_;
        }
        default:
            return nullptr;
    }
}

// The code input and the operations stack are neither of these types, so they send nothing here;
// an account reaches the bloc only through pickAccount.
void AccountingRowEditTable::commitEditor(QWidget* editor, int column) {
    QString text;
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    else if (auto* amount = qobject_cast<CommaNumberTextField*>(editor))
        text = amount->text();
    else
        return;
    services_.bloc->add(TypeVoucherLine{column, text});
}

void AccountingRowEditTable::openEditors(int row) {
    openRow_ = row;
    // The open row is made taller for its editors; closeEditors puts the height back.
    view_->verticalHeader()->resizeSection(row, kEditingRowHeight);
    // The first column gets no editor and keeps showing its model text.
    for (const int column :
         {VoucherLinesModel::accountCode, VoucherLinesModel::description, VoucherLinesModel::debit,
          VoucherLinesModel::credit, VoucherLinesModel::operations})
        view_->openPersistentEditor(model_->index(row, column));
}

void AccountingRowEditTable::closeEditors() {
    // The members are reset before anything is closed; the row may lie past the model's end, and
    // then only the pointers are cleared.
    const int row = openRow_;
    openRow_ = -1;
    openSession_ = -1;
    if (row < 0) return;
    if (codeInput_) codeInput_->closeList();
    if (row < model_->rowCount()) {
        for (const int column :
             {VoucherLinesModel::accountCode, VoucherLinesModel::description, VoucherLinesModel::debit,
              VoucherLinesModel::credit, VoucherLinesModel::operations})
            view_->closePersistentEditor(model_->index(row, column));
        view_->verticalHeader()->resizeSection(row, kRowHeight);
    }
    // The view owns and deletes the editors, so the pointers are dropped here to keep them from
    // dangling.
    codeInput_ = nullptr;
    descriptionInput_ = nullptr;
    debitInput_ = nullptr;
    creditInput_ = nullptr;
    operations_ = nullptr;
}

// With force every present input is rewritten; without it only the texts that differ from the
// draft are.
void AccountingRowEditTable::fillInputs(const VoucherLineDraft& draft, bool force) {
    if (codeInput_ && force) {
        const QSignalBlocker quiet(codeInput_->lineEdit());
        codeInput_->lineEdit()->setText(draft.account ? draft.account->accountFullCode().remove(u'/')
                                                      : QString());
    }
    if (descriptionInput_ && (force || descriptionInput_->text() != draft.description))
        descriptionInput_->setText(draft.description);
    // An amount being typed ("1,50") keeps its spelling while it means the same.
    const auto sameAmount = [](const QString& text, qint64 value) {
        bool ok = false;
        const qint64 typed = QString(text).remove(u',').trimmed().toLongLong(&ok);
        return (ok ? typed : 0) == value;
    };
    if (debitInput_ && (force || !sameAmount(debitInput_->text(), draft.debit)))
        debitInput_->setText(toCommaSeparated(draft.debit));
    if (creditInput_ && (force || !sameAmount(creditInput_->text(), draft.credit)))
        creditInput_->setText(toCommaSeparated(draft.credit));
}

// Focus is set after the current event is handled, and not at all if the widget has been deleted
// by then.
void AccountingRowEditTable::focusLater(QWidget* widget) {
    if (!widget) return;
    QPointer<QWidget> target(widget);
    QTimer::singleShot(0, this, [target] {
        if (target) target->setFocus();
    });
}

void AccountingRowEditTable::focusColumn(int column) {
    switch (column) {
        case VoucherLinesModel::description:
            focusLater(descriptionInput_);
            break;
        case VoucherLinesModel::debit:
            if (debitInput_) focusLater(debitInput_->lineEdit());
            break;
        case VoucherLinesModel::credit:
            if (creditInput_) focusLater(creditInput_->lineEdit());
            break;
        default:
            if (codeInput_) focusLater(codeInput_->lineEdit());
            break;
    }
}

// When no editor of the row has the focus, the code column is assumed.
int AccountingRowEditTable::focusedColumn() const {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus) return VoucherLinesModel::accountCode;
    if (descriptionInput_ && focus == descriptionInput_) return VoucherLinesModel::description;
    if (debitInput_ && focus == debitInput_->lineEdit()) return VoucherLinesModel::debit;
    if (creditInput_ && focus == creditInput_->lineEdit()) return VoucherLinesModel::credit;
    return VoucherLinesModel::accountCode;
}

// The direction lives in the bloc's state, which enterMovesDown reads back.
void AccountingRowEditTable::setEnterMovesDown(bool down) {
    services_.bloc->add(ChooseEnterDirection{down});
}

bool AccountingRowEditTable::enterMovesDown() const {
    return services_.bloc->state().enterMovesDown;
}

void AccountingRowEditTable::enterIn(int column) {
    // Enter does nothing when no row is open or while a store or page change runs.
    if (editingIndex() < 0 || isBusy()) return;
    if (enterMovesDown()) {
        // Down the column: the row is stored and the same input opens below.
        services_.bloc->add(MoveVoucherLineEdit{Qt::Key_Down, column});
        return;
    }
    // Across the row, Enter moves from code to description to debit to credit. Enter in the credit
    // input, or in any column not listed, sends StoreVoucherLine with true and the code column.
    switch (column) {
        case VoucherLinesModel::accountCode:
            focusLater(descriptionInput_);
            break;
        case VoucherLinesModel::description:
            if (debitInput_) debitInput_->lineEdit()->setFocus();
            break;
        case VoucherLinesModel::debit:
            if (creditInput_) creditInput_->lineEdit()->setFocus();
            break;
        default:
            services_.bloc->add(StoreVoucherLine{true, VoucherLinesModel::accountCode});
            break;
    }
}

void AccountingRowEditTable::pickAccount(const std::shared_ptr<AccountingCode>& account) {
    // A null pick, or a pick with no open row, is ignored.
    if (!account || editingIndex() < 0) return;
    services_.bloc->add(PickVoucherLineAccount{account});
    // The account is chosen: the walk goes on.
    enterIn(VoucherLinesModel::accountCode);
}

bool AccountingRowEditTable::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are filtered; every other event goes on as usual.
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    // Text of several cells or rows is lines from a sheet, not one value.
    if (key->matches(QKeySequence::Paste) && !state().readOnly) {
        const QString text = QGuiApplication::clipboard()->text();
        if (text.trimmed().contains(u'\t') || text.trimmed().contains(u'\n')) {
            emit linesPasted(text);
            return true;
        }
    }
    // Only these keys are handled by the table; all others reach the input untouched.
    switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
        case Qt::Key_Delete:
        case Qt::Key_Insert:
        case Qt::Key_Escape:
            break;
        default:
            return QWidget::eventFilter(watched, event);
    }
    // A plain Delete edits the input's text; only Ctrl+Delete removes the row.
    if (key->key() == Qt::Key_Delete && !ctrl) return QWidget::eventFilter(watched, event);
    // The open suggestion list of the code input takes its own keys.
    if (codeInput_ && codeInput_->isOpen() && watched == codeInput_->lineEdit())
        return QWidget::eventFilter(watched, event);
    // With no open row, the keys reach the view as usual.
    if (editingIndex() < 0) return QWidget::eventFilter(watched, event);
    // The key is swallowed, not passed on, so it is not acted on by the input either.
    if (isBusy()) return true;  // the row keys wait for the store or page on its way
    const int column = focusedColumn();
    // Ctrl with Page Down or Page Up changes the page; without Ctrl those keys fall to
    // MoveVoucherLineEdit below.
    if (ctrl && key->key() == Qt::Key_PageDown) {
        services_.bloc->add(GoToVoucherLinesPage{state().pageIndex + 1});
    } else if (ctrl && key->key() == Qt::Key_PageUp) {
        services_.bloc->add(GoToVoucherLinesPage{state().pageIndex - 1});
    } else if (key->key() == Qt::Key_Delete) {
        services_.bloc->add(DeleteVoucherLine{editingIndex()});
    } else if (key->key() == Qt::Key_Insert) {
        // Insert copies the focused column from the row above, and Ctrl+Insert sends -1 in place
        // of the column.
        services_.bloc->add(CopyVoucherLineFromAbove{ctrl ? -1 : column});
        // The code input's text is not redrawn unless the account changes, so after copying the
        // code it is set here from the draft applied to the edited line.
        if (codeInput_ && (ctrl || column == VoucherLinesModel::accountCode)) {
            const QSignalBlocker quiet(codeInput_->lineEdit());
            codeInput_->lineEdit()->setText(typedCodeOf(state().draft.appliedTo(*state().editedLine())));
        }
    } else if (key->key() == Qt::Key_Escape) {
        // The row goes back to what is stored, and stays open.
        services_.bloc->add(CancelVoucherLine{});
        fillInputs(state().draft, true);
    } else {
        // Arrow keys and unmodified page keys become a move of the edit, carrying the focused
        // column.
        services_.bloc->add(MoveVoucherLineEdit{key->key(), column});
    }
    // Every key that gets this far is consumed.
    return true;
}

void AccountingRowEditTable::balanceVoucher() {
    // No dialog opens when the voucher balances, when it is read-only, or while balanceDialog_
    // still points at an open one.
    if (state().sumDebit == state().sumCredit || state().readOnly || balanceDialog_) return;
    auto* dialog = new QDialog(this);
    // The dialog deletes itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setWindowTitle(t(VoucherTexts::balanceTitle));
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(t(VoucherTexts::balanceTitle), dialog);
    title->setFont(appFont(AppSizes::title, QFont::Medium));
    layout->addWidget(title);
    layout->addWidget(new QLabel(t(VoucherTexts::balanceQuestion), dialog));
    auto* buttons = new QDialogButtonBox(dialog);
    auto* yes = buttons->addButton(t(VoucherTexts::yes), QDialogButtonBox::AcceptRole);
    buttons->addButton(t(VoucherTexts::no), QDialogButtonBox::RejectRole);
    yes->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Only accepting sends BalanceVoucherLines; No or closing the window does nothing.
    connect(dialog, &QDialog::accepted, this, [this] { services_.bloc->add(BalanceVoucherLines{}); });
    layout->addWidget(buttons);
    balanceDialog_ = dialog;
    // open() shows the dialog window-modal and returns at once, so the table goes on without
    // waiting for an answer.
    dialog->open();
}

void AccountingRowEditTable::redrawFooter(const VoucherLinesState& state) {
    rowCountLabel_->setText(t(VoucherTexts::rowCount) + QString::number(state.rowCount));
    totalsLabel_->setText(t(VoucherTexts::sumDebit) + toCommaSeparated(state.sumDebit) + u"    "_s +
                          t(VoucherTexts::sumCredit) + toCommaSeparated(state.sumCredit));
    // Balanced means the debit and credit sums are exactly equal.
    const bool balanced = state.sumDebit == state.sumCredit;
    balanceMark_->setIcon(balanced ? materialIcon(u"check_circle"_s, AppColors::success)
                                   : materialIcon(u"cancel"_s, AppColors::error));
    balanceMark_->setToolTip(t(balanced ? VoucherTexts::balanced : VoucherTexts::unbalanced));
    balanceMark_->setProperty("balanced", balanced);
    // The mark is clickable only when the voucher is unbalanced and editable, the same cases in
    // which balanceVoucher acts.
    balanceMark_->setEnabled(!balanced && !state.readOnly);
    add_->setVisible(!state.readOnly);
    paste_->setVisible(!state.readOnly);
    redrawPager(state);
}

void AccountingRowEditTable::redrawPager(const VoucherLinesState& state) {
    const int index = state.pageIndex;
    const int count = state.pageCount();
    // A page size not in the box leaves the box's choice unchanged.
    const int sizeAt = pageSize_->findData(state.pageSize);
    if (sizeAt >= 0) pageSize_->setCurrentIndex(sizeAt);
    pageLabel_->setText(t(VoucherTexts::page) + QString::number(index) + t(VoucherTexts::of) +
                        QString::number(count));
    QList<int> pages;
    // For example, with 20 pages on page 10 the buttons are 1, 7 to 13 and 20; on page 1 they are
    // 1 to 4 and 20.
    for (int page = 1; page <= count; ++page)
        if (page == 1 || page == count || std::abs(page - index) <= kPagesAround) pages.append(page);
    // The buttons are rebuilt only when their list of page numbers differs from the one on show,
    // compared by their texts.
    bool same = pages.size() == pageButtons_.size();
    for (int i = 0; same && i < pages.size(); ++i)
        same = pageButtons_[i]->text() == QString::number(pages[i]);
    if (!same) {
        // A button may be the one whose click is running: it goes later.
        for (auto* button : pageButtons_) {
            pageButtonRow_->removeWidget(button);
            button->hide();
            button->deleteLater();
        }
        pageButtons_.clear();
        for (const int page : pages) {
            auto* button = new QPushButton(QString::number(page), this);
            button->setFocusPolicy(Qt::NoFocus);
            // A button is at least 32 pixels wide, or its text's width plus 16.
            button->setFixedWidth(std::max(32, button->fontMetrics().horizontalAdvance(button->text()) + 16));
            // Checkable buttons let the current page be shown as checked.
            button->setCheckable(true);
            connect(button, &QPushButton::clicked, this,
                    [this, page] { services_.bloc->add(GoToVoucherLinesPage{page}); });
            pageButtonRow_->addWidget(button);
            pageButtons_.append(button);
        }
    }
    for (auto* button : pageButtons_) button->setChecked(button->text() == QString::number(index));
    // Pages are numbered from 1, so there is a previous page only from page 2 on.
    previous_->setEnabled(index >= 2);
    next_->setEnabled(index < count);
}
