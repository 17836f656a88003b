/*
 * A paged table of account balances. The widget keeps all rows, and redraw hands the model one
 * page slice at a time; the page index, page size and row count live in a shared
 * TablePagingController. One row at a time can be selected for editing by its index among all
 * rows: the model paints it highlighted, and the action delegate swaps its edit icon for save and
 * cancel icons. Mouse presses on the viewport and key presses on the view are taken by the event
 * filter and routed to _startEdit, actionClicked or the paging methods. Page changes cancel the
 * selection. The footer shows the count, totals over all rows, a page size picker, numbered page
 * buttons, and back and forward.
 */
#include "components/widgets/accounting_code_brows_table.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app_style.h"
#include "components/widgets/brows_table_texts.h"
#include "components/widgets/table_paging_controller.h"
#include "repository/extension_methods.h"

using namespace Qt::StringLiterals;

namespace {

// The table texts are UTF-16 constants; this turns one into a QString.
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The remaining debit is the amount by which debit exceeds credit, and zero otherwise. For debit
// 500 and credit 200 it is 300, while the remaining credit is 0.
qint64 remainingDebitOf(const AccountBrows& row) {
    return row.sumDebit > row.sumCredit ? row.sumDebit - row.sumCredit : 0;
}

qint64 remainingCreditOf(const AccountBrows& row) {
    return row.sumCredit > row.sumDebit ? row.sumCredit - row.sumDebit : 0;
}

constexpr int kIconSize = 18;
constexpr int kIconGap = 8;

// The two buttons of an action cell, the first one at the start edge.
std::pair<QRect, QRect> actionRects(const QRect& cell, Qt::LayoutDirection direction) {
    // Two icons and a gap make 44 px, centred in the cell. In a cell at x = 0 that is 100 px wide,
    // the icons start at 28 and 54.
    const int width = 2 * kIconSize + kIconGap;
    const int left = cell.left() + (cell.width() - width) / 2;
    const int top = cell.top() + (cell.height() - kIconSize) / 2;
    QRect leftRect(left, top, kIconSize, kIconSize);
    QRect rightRect(left + kIconSize + kIconGap, top, kIconSize, kIconSize);
    // In right to left, the start-edge button is the right-hand rect, so edit or save always sits
    // at the start edge.
    if (direction == Qt::RightToLeft) return {rightRect, leftRect};
    return {leftRect, rightRect};
}

// Draws the edit button of a plain row, the save and cancel buttons of the
// selected row. A browse deletes nothing, so a plain row has no delete button.
class ActionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Draws the cell's background and style with no text and no focus frame, then paints the
        // icons on top.
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
        // The selected row comes from the model's role and not from the view, because view
        // selection is turned off.
        const bool selected = index.data(AccountBrowsTableModel::selectedRole).toBool();
        const auto [first, second] = actionRects(option.rect, option.direction);
        const QIcon firstIcon = selected ? materialIcon(u"check"_s, AppColors::success)
                                         : materialIcon(u"edit"_s, AppColors::info);
        firstIcon.paint(painter, first);
        if (selected) materialIcon(u"close"_s, AppColors::error).paint(painter, second);
    }
};

}  // namespace

AccountBrowsTableModel::AccountBrowsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// firstIndex is the position of the first of these rows among all rows. It is used for numbering,
// stripes and matching the selected index.
void AccountBrowsTableModel::setRows(QList<std::shared_ptr<AccountBrows>> rows, int firstIndex) {
    beginResetModel();
    rows_ = std::move(rows);
    firstIndex_ = firstIndex;
    endResetModel();
}

void AccountBrowsTableModel::setSelectedIndex(int index) {
    // A repeated index does nothing. Otherwise every cell of the page is reported changed, since
    // the old and new rows may be anywhere on it.
    if (selected_ == index) return;
    selected_ = index;
    if (!rows_.isEmpty()) emit dataChanged(this->index(0, 0), this->index(int(rows_.size()) - 1, count - 1));
}

int AccountBrowsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int AccountBrowsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count;
}

QVariant AccountBrowsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const AccountBrows& row = *rows_.at(index.row());
    // The index across all pages: with page size 10, row 3 of page 2 is 13 and is shown as number
    // 14.
    const int whole = firstIndex_ + index.row();
    const bool selected = whole == selected_;
    switch (role) {
        case selectedRole:
            return selected;
        case rowIndexRole:
            return whole;
        case Qt::BackgroundRole:
            if (selected) return QBrush(AppColors::rowSelected);
            // Stripes follow the index across all pages, so the alternation carries on from one
            // page to the next.
            return QBrush(whole % 2 == 0 ? AppColors::rowStripe : AppColors::surface);
        case Qt::TextAlignmentRole:
            // Number and action cells are always centred. The name is centred only on the selected
            // row and the parent only on other rows; all other cells align to the leading edge.
            if (index.column() == number || index.column() == actions ||
                (index.column() == name && selected) || (index.column() == parent && !selected))
                return int(Qt::AlignCenter);
            return int(Qt::AlignVCenter | Qt::AlignLeading);
        case Qt::ToolTipRole:
            if (index.column() != actions) return {};
            return selected ? t(BrowsTableTexts::save) + u" / "_s + t(BrowsTableTexts::cancel)
                            : t(BrowsTableTexts::edit);
        case Qt::DisplayRole:
            break;
        default:
            return {};
    }
    switch (index.column()) {
        case number:
            return QString::number(whole + 1);
        case code:
            return row.fullAccountCode;
        case name:
            return row.fullAccountName;
        case parent:
            return row.parentAccountName.value_or(QString());
        case debit:
            return toCommaSeparated(row.sumDebit);
        case credit:
            return toCommaSeparated(row.sumCredit);
        case remainingDebit:
            return toCommaSeparated(remainingDebitOf(row));
        case remainingCredit:
            return toCommaSeparated(remainingCreditOf(row));
        default:
            return {};
    }
}

QVariant AccountBrowsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    // The labels are in the order of the column enum, with exactly count entries; a section
    // outside that range gets no header text.
    static const char16_t* const labels[count] = {
        BrowsTableTexts::number,         BrowsTableTexts::accountCode,     BrowsTableTexts::accountName,
        BrowsTableTexts::parentAccount,  BrowsTableTexts::debit,           BrowsTableTexts::credit,
        BrowsTableTexts::remainingDebit, BrowsTableTexts::remainingCredit, BrowsTableTexts::actions};
    return section >= 0 && section < count ? t(labels[section]) : QVariant();
}

AccountingCodeBrowsTable::AccountingCodeBrowsTable(TablePagingController* paging, QList<double> columnWeights,
                                                   int headerHeight, int rowHeight, QWidget* parent)
    : QWidget(parent), paging_(paging), weights_(std::move(columnWeights)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);

    model_ = new AccountBrowsTableModel(this);
    view_ = new QTableView(this);
    view_->setModel(model_);
    // Only the action column uses the icon delegate; the other columns draw plain text.
    view_->setItemDelegateForColumn(AccountBrowsTableModel::actions, new ActionDelegate(view_));
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view keeps no selection of its own. The edit row is held in selected_ and reaches the
    // painting through the model.
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setShowGrid(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(rowHeight);
    view_->horizontalHeader()->setFixedHeight(headerHeight);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->horizontalHeader()->setStyleSheet(
        u"QHeaderView::section { background: %1; border: none; border-bottom: 1px solid %2; }"_s.arg(
            AppColors::disabledFill.name(), AppColors::divider.name()));
    // Both are filtered because key presses reach the view itself, while mouse presses reach its
    // viewport.
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    layout->addWidget(view_, 1);

    auto* footer = new QHBoxLayout();
    rowCount_ = new QLabel(this);
    footer->addWidget(rowCount_);
    footer->addSpacing(24);
    auto* totals = new QVBoxLayout();
    totalDebit_ = new QLabel(this);
    totalCredit_ = new QLabel(this);
    totals->addWidget(totalDebit_);
    totals->addWidget(totalCredit_);
    footer->addLayout(totals);
    footer->addStretch(1);
    auto* sizeColumn = new QVBoxLayout();
    pageSize_ = new QComboBox(this);
    for (const int size : {10, 20, 50}) pageSize_->addItem(QString::number(size), size);
    sizeColumn->addWidget(pageSize_);
    pageLabel_ = new QLabel(this);
    sizeColumn->addWidget(pageLabel_);
    footer->addLayout(sizeColumn);
    pageButtonsLayout_ = new QHBoxLayout();
    footer->addLayout(pageButtonsLayout_);
    // Back points to the start edge, forward to the end edge.
    back_ = new QToolButton(this);
    back_->setIcon(
        materialIcon(layoutDirection() == Qt::RightToLeft ? u"chevron_right"_s : u"chevron_left"_s));
    forward_ = new QToolButton(this);
    forward_->setIcon(
        materialIcon(layoutDirection() == Qt::RightToLeft ? u"chevron_left"_s : u"chevron_right"_s));
    footer->addWidget(back_);
    footer->addWidget(forward_);
    layout->addLayout(footer);

    connect(back_, &QToolButton::clicked, this, [this] { prevClick(); });
    connect(forward_, &QToolButton::clicked, this, [this] { nextClick(); });
    // A new page size cancels the edit, then goes back to page 1 before redrawing.
    connect(pageSize_, &QComboBox::activated, this, [this](int position) {
        _cancelEdit();
        paging_->setPageSize(pageSize_->itemData(position).toInt());
        paging_->setPageIndex(1);
        redraw();
    });
    // A page index below 1 is set to 1 before the first draw.
    if (paging_->pageIndex() < 1) paging_->setPageIndex(1);
    redraw();
}

void AccountingCodeBrowsTable::setRows(QList<std::shared_ptr<AccountBrows>> rows) {
    // An equal list, holding the same pointers in the same order, is ignored, so the selection and
    // page survive.
    if (rows == rows_) return;
    rows_ = std::move(rows);
    selected_.reset();
    model_->setSelectedIndex(-1);
    paging_->setRowCount(int(rows_.size()));
    // A page that falls outside the new page count goes back to page 1: from page 4 down to 25
    // rows at size 10 means page 1.
    if (paging_->pageIndex() < 1 || paging_->pageIndex() > totalPages()) paging_->setPageIndex(1);
    redraw();
}

int AccountingCodeBrowsTable::totalPages() const {
    const int size = std::max(1, paging_->pageSize());
    // Rounds up: 25 rows at size 10 make 3 pages. No rows still make 1 page, and a page size below
    // 1 counts as 1.
    const int pages = (paging_->rowCount() + size - 1) / size;
    return pages == 0 ? 1 : pages;
}

QString AccountingCodeBrowsTable::rowCountText() const {
    return rowCount_->text();
}

QString AccountingCodeBrowsTable::totalDebitText() const {
    return totalDebit_->text();
}

QString AccountingCodeBrowsTable::totalCreditText() const {
    return totalCredit_->text();
}

QString AccountingCodeBrowsTable::pageText() const {
    return pageLabel_->text();
}

void AccountingCodeBrowsTable::redraw() {
    const int size = std::max(1, paging_->pageSize());
    // The first row of the page: page 3 at size 10 starts at row 20. mid returns fewer rows on a
    // short last page.
    const int first = (std::max(1, paging_->pageIndex()) - 1) * size;
    model_->setRows(rows_.mid(first, size), first);
    // Resetting the model clears its selection, so the current one is applied again.
    model_->setSelectedIndex(selected_.value_or(-1));
    qint64 debit = 0;
    qint64 credit = 0;
    // The totals add up all rows, not only the page shown.
    for (const auto& row : rows_) {
        debit += row->sumDebit;
        credit += row->sumCredit;
    }
    rowCount_->setText(t(BrowsTableTexts::rowCount) + QString::number(paging_->rowCount()));
    totalDebit_->setText(t(BrowsTableTexts::sumDebit) + toCommaSeparated(debit));
    totalCredit_->setText(t(BrowsTableTexts::sumCredit) + toCommaSeparated(credit));
    // A page size that is not among the offered sizes leaves the picker as it was.
    const int sizePosition = pageSize_->findData(paging_->pageSize());
    if (sizePosition >= 0) pageSize_->setCurrentIndex(sizePosition);
    drowPages();
    fitColumns();
}

void AccountingCodeBrowsTable::drowPages() {
    const int pages = totalPages();
    pageLabel_->setText(t(BrowsTableTexts::page) + QString::number(paging_->pageIndex()) +
                        t(BrowsTableTexts::of) + QString::number(pages));
    while (pageButtons_.size() > pages) delete pageButtons_.takeLast();
    while (pageButtons_.size() < pages) {
        auto* button = new QToolButton(this);
        const int page = int(pageButtons_.size()) + 1;
        button->setText(QString::number(page));
        connect(button, &QToolButton::clicked, this, [this, page] { goToPage(page); });
        pageButtonsLayout_->addWidget(button);
        pageButtons_.append(button);
    }
    for (int i = 0; i < pageButtons_.size(); ++i) {
        // Only the current page's button gets the highlight colours.
        const bool current = i + 1 == paging_->pageIndex();
        pageButtons_[i]->setStyleSheet(
            current ? u"QToolButton { background: %1; color: %2; padding: 2px 8px; }"_s.arg(
                          AppColors::info.name(), AppColors::onPrimary.name())
                    : u"QToolButton { background: %1; color: %2; padding: 2px 8px; }"_s.arg(
                          AppColors::divider.name(), AppColors::text.name()));
    }
    // Back is off on page 1, and forward is off on the last page.
    back_->setEnabled(paging_->pageIndex() >= 2);
    forward_->setEnabled(paging_->pageIndex() < pages);
}

void AccountingCodeBrowsTable::fitColumns() {
    double sum = 0.0;
    for (const double w : weights_) sum += w;
    // Widths are set only when there is one weight per column and the sum is positive. Each column
    // gets its share of the viewport: weights 1 and 3 over 400 px give 100 and 300, with
    // truncation possibly leaving a few pixels unused.
    if (sum <= 0.0 || weights_.size() != AccountBrowsTableModel::count) return;
    const int width = view_->viewport()->width();
    for (int i = 0; i < weights_.size(); ++i)
        view_->horizontalHeader()->resizeSection(i, int(weights_[i] / sum * width));
}

void AccountingCodeBrowsTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitColumns();
}

void AccountingCodeBrowsTable::goToPage(int page) {
    _cancelEdit();
    paging_->setPageIndex(page);
    redraw();
}

void AccountingCodeBrowsTable::_startEdit(int index, bool asDoubleTap) {
    if (index < 0 || index >= rows_.size()) return;
    // Moving the edit to another row cancels the old one first.
    if (selected_ && *selected_ != index) _cancelEdit();
    selected_ = index;
    // The selected row must be on the page shown.
    const int size = std::max(1, paging_->pageSize());
    // The page holding the row: index 23 at size 10 is on page 3. If that is not the page shown,
    // the pager turns there and the redraw applies the selection.
    const int page = index / size + 1;
    if (page != paging_->pageIndex()) {
        paging_->setPageIndex(page);
        redraw();
    } else {
        model_->setSelectedIndex(index);
    }
    // The row's position within its page: 23 - (3 - 1) * 10 = 3.
    view_->scrollTo(model_->index(index - (page - 1) * size, 0));
    view_->setFocus();
    const auto row = rows_.at(index);
    // A double tap calls only the double-tap callback, if one is set; otherwise the row-selected
    // callback runs.
    if (asDoubleTap && onRowDoubleTap_) {
        onRowDoubleTap_(row);
        return;
    }
    if (onRowSelected_) onRowSelected_(row);
}

void AccountingCodeBrowsTable::_cancelEdit() {
    selected_.reset();
    model_->setSelectedIndex(-1);
}

void AccountingCodeBrowsTable::_saveEdit() {
    // Saving ends the edit in the same way cancelling does: the selection is cleared.
    if (selected_) _cancelEdit();
}

// The edit is cancelled even on page 1, where the page does not change.
void AccountingCodeBrowsTable::prevClick() {
    _cancelEdit();
    if (paging_->pageIndex() > 1) goToPage(paging_->pageIndex() - 1);
}

void AccountingCodeBrowsTable::nextClick() {
    _cancelEdit();
    if (paging_->pageIndex() < totalPages()) goToPage(paging_->pageIndex() + 1);
}

void AccountingCodeBrowsTable::actionClicked(int index, bool firstButton) {
    // On the selected row, the first button saves and the second cancels. On any other row, only
    // the first button acts, and it starts an edit.
    if (selected_ == index) {
        if (firstButton)
            _saveEdit();
        else
            _cancelEdit();
        return;
    }
    if (firstButton) _startEdit(index, false);  // edit selects; a plain row has no second button
}

bool AccountingCodeBrowsTable::tableKeyEvent(QKeyEvent* event) {
    // Ctrl+PageDown and Ctrl+PageUp turn the page. Plain PageDown, PageUp, Down and Up move the
    // edit row. Any other key goes on to the view.
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const int n = int(rows_.size());
    switch (event->key()) {
        case Qt::Key_PageDown:
            if (ctrl) {
                nextClick();
                return true;
            }
            break;
        case Qt::Key_PageUp:
            if (ctrl) {
                prevClick();
                return true;
            }
            break;
        case Qt::Key_Down:
        case Qt::Key_Up:
            break;
        default:
            return false;
    }
    // These keys are consumed even with no selection, so the view does not move its own current
    // cell.
    if (!selected_) return true;  // nothing to move
    const int i = *selected_;
    // The current edit ends before the move, so a move that selects nothing leaves no row
    // selected.
    _saveEdit();
    switch (event->key()) {
        case Qt::Key_Down:
            // Down on the last row starts no new edit, so no row stays selected.
            if (i + 1 < n) _startEdit(i + 1, false);
            break;
        case Qt::Key_Up:
            // Up on row 0 selects row 0 again.
            _startEdit(std::max(0, i - 1), false);
            break;
        case Qt::Key_PageDown:
            // The jump is five rows, clamped to the list: with 12 rows, from row 9 it goes to 11.
            // A jump past the page edge turns the page through _startEdit.
            _startEdit(std::min(n - 1, i + 5), false);
            break;
        case Qt::Key_PageUp:
            _startEdit(std::max(0, i - 5), false);
            break;
        default:
            break;
    }
    return true;
}

bool AccountingCodeBrowsTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress)
        return tableKeyEvent(static_cast<QKeyEvent*>(event));
    if (watched == view_->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only left presses are handled; other buttons reach the view.
        if (mouse->button() != Qt::LeftButton) return false;
        const QModelIndex index = view_->indexAt(mouse->position().toPoint());
        if (!index.isValid()) return false;
        // The index among all rows, read from the model, so it stays right on any page.
        const int whole = index.data(AccountBrowsTableModel::rowIndexRole).toInt();
        view_->setFocus();
        if (index.column() == AccountBrowsTableModel::actions) {
            // A double click on the action cell is swallowed, so it does not start a double-tap
            // edit.
            if (event->type() == QEvent::MouseButtonDblClick) return true;
            const auto [first, second] = actionRects(view_->visualRect(index), view_->layoutDirection());
            const QPoint at = mouse->position().toPoint();
            // Each icon's hit area reaches 4 px beyond the icon. The two checks are separate, so a
            // press outside both does nothing.
            if (first.adjusted(-4, -4, 4, 4).contains(at)) actionClicked(whole, true);
            if (second.adjusted(-4, -4, 4, 4).contains(at)) actionClicked(whole, false);
            return true;
        }
        // A double click selects the row and reports a double tap. A single press selects it only
        // if it is not already selected.
        if (event->type() == QEvent::MouseButtonDblClick) {
            _startEdit(whole, true);
        } else if (selected_ != whole) {
            _startEdit(whole, false);
        }
        // Every left press on a cell is consumed, so the view itself never reacts to it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
