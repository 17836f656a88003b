#include "blocs/accounting_voucher/accounting_row_edit_table.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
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

QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}

constexpr int kRowHeight = 34;
constexpr int kEditingRowHeight = 58;
constexpr int kButton = 24;
// Pages around the current one that get a button of their own; the first
// and the last always have one. A 100,000-line voucher has thousands of pages.
constexpr int kPagesAround = 3;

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

QWidget* VoucherLineDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const {
    return table_->makeEditor(index.column(), parent);
}

void VoucherLineDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex&) const {
    editor->setGeometry(option.rect.adjusted(1, 1, -1, -1));
}

QRect VoucherLineDelegate::buttonRect(const QRect& cell, int which) {
    const int top = cell.top() + (cell.height() - kButton) / 2;
    const int gap = 8;
    const int width = 2 * kButton + gap;
    const int left = cell.left() + (cell.width() - width) / 2;
    return QRect(left + which * (kButton + gap), top, kButton, kButton);
}

void VoucherLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    if (index.column() != VoucherLinesModel::operations ||
        index.data(VoucherLinesModel::EditingRole).toBool()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's ground (alternate shade) without any text, then the buttons.
    QStyleOptionViewItem ground = option;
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
    if (index.column() != VoucherLinesModel::operations ||
        index.data(VoucherLinesModel::EditingRole).toBool() || event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QPoint at = mouse->position().toPoint();
    const int row = index.row();
    // Acted on once the view has finished with the click.
    QPointer<AccountingRowEditTable> table(table_);
    if (buttonRect(option.rect, rtl ? 1 : 0).contains(at)) {
        QTimer::singleShot(0, table, [table, row] { table->moveToRow(row); });
        return true;
    }
    if (buttonRect(option.rect, rtl ? 0 : 1).contains(at)) {
        QTimer::singleShot(0, table, [table, row] { table->deleteRow(row); });
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool VoucherLineDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (index.column() == VoucherLinesModel::operations && event->type() == QEvent::ToolTip) {
        const bool rtl = option.direction == Qt::RightToLeft;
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

AccountingRowEditTable::AccountingRowEditTable(Services services, TablePagingController* paging,
                                               QWidget* parent)
    : QWidget(parent), services_(std::move(services)), paging_(paging) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    model_ = new VoucherLinesModel(this);
    view_ = new QTableView(this);
    view_->setModel(model_);
    delegate_ = new VoucherLineDelegate(this);
    view_->setItemDelegate(delegate_);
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
    const int widths[] = {56, 240, 230, 260, 150, 150, 90};
    for (int column = 0; column < VoucherLinesModel::columnCount_; ++column)
        view_->setColumnWidth(column, widths[column]);
    header->setSectionResizeMode(VoucherLinesModel::description, QHeaderView::Stretch);
    view_->installEventFilter(this);
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid() || index.row() == editingIndex()) return;
        const int row = index.row();
        QTimer::singleShot(0, this, [this, row] { moveToRow(row); });
    });
    layout->addWidget(view_, 1);

    notice_ = new QLabel(this);
    notice_->setStyleSheet(u"color: %1;"_s.arg(AppColors::error.name()));
    notice_->setWordWrap(true);
    notice_->hide();
    layout->addWidget(notice_);

    auto* footer = new QHBoxLayout();
    footer->setSpacing(12);
    add_ = iconButton(u"add"_s, AppColors::primary, t(VoucherTexts::addRow), this);
    connect(add_, &QToolButton::clicked, this, [this] { addRow(); });
    footer->addWidget(add_);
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
    for (const int size : {10, 20, 50}) pageSize_->addItem(QString::number(size), size);
    pageSize_->setFocusPolicy(Qt::NoFocus);
    connect(pageSize_, &QComboBox::activated, this,
            [this](int index) { changePageSize(pageSize_->itemData(index).toInt()); });
    footer->addWidget(pageSize_);
    pageLabel_ = new QLabel(this);
    footer->addWidget(pageLabel_);
    pageButtonRow_ = new QHBoxLayout();
    pageButtonRow_->setSpacing(2);
    footer->addLayout(pageButtonRow_);
    previous_ = iconButton(u"chevron_right"_s, AppColors::text, QString(), this);
    connect(previous_, &QToolButton::clicked, this, [this] {
        if (paging_) goToPage(paging_->pageIndex() - 1);
    });
    footer->addWidget(previous_);
    next_ = iconButton(u"chevron_left"_s, AppColors::text, QString(), this);
    connect(next_, &QToolButton::clicked, this, [this] {
        if (paging_) goToPage(paging_->pageIndex() + 1);
    });
    footer->addWidget(next_);
    layout->addLayout(footer);
    redrawFooter();
}

AccountingRowEditTable::~AccountingRowEditTable() {
    ++pageRequest_;
    if (codeInput_) codeInput_->closeList();
}

void AccountingRowEditTable::setVoucher(int voucherID, int fiscalYearID, const VoucherLines& lines,
                                        double sumDebit, double sumCredit) {
    cancelEdit();
    ++pageRequest_;  // a page asked for another voucher is not drawn
    voucherID_ = voucherID;
    fiscalYearID_ = fiscalYearID;
    sumDebit_ = sumDebit;
    sumCredit_ = sumCredit;
    VoucherLines copies;
    for (const auto& line : lines) copies.append(std::make_shared<AccountingVoucherLine>(*line));
    if (copies.isEmpty())
        copies.append(
            std::make_shared<AccountingVoucherLine>(AccountingVoucherLine::getVoucherLine(voucherID, 1)));
    model_->setLines(std::move(copies));
    if (paging_ && paging_->pageIndex() < 1) paging_->setPageIndex(1);
    if (paging_ && paging_->pageIndex() > pageCount()) paging_->setPageIndex(pageCount());
    setBusy(false);
    redrawFooter();
    // A voucher answered to a store or a certification carries its first
    // page of 20: the page on show is then asked for.
    if (paging_ && !lines.isEmpty()) {
        const int first = (std::max(1, paging_->pageIndex()) - 1) * paging_->pageSize() + 1;
        if (lines.first()->lineNumber != first || lines.size() > paging_->pageSize()) load();
    }
}

int AccountingRowEditTable::pageCount() const {
    if (!paging_ || paging_->pageSize() <= 0) return 1;
    return std::max(1, (paging_->rowCount() + paging_->pageSize() - 1) / paging_->pageSize());
}

std::shared_ptr<AccountingVoucherLine> AccountingRowEditTable::editedLine() const {
    const int row = editingIndex();
    if (row < 0 || model_->lines().isEmpty()) return nullptr;
    return model_->lines().at(std::min<int>(row, int(model_->lines().size()) - 1));
}

double AccountingRowEditTable::amountOf(const QString& text) {
    bool ok = false;
    const qlonglong value = QString(text).remove(u',').trimmed().toLongLong(&ok);
    return ok ? double(value) : 0.0;
}

QWidget* AccountingRowEditTable::makeEditor(int column, QWidget* parent) {
    switch (column) {
        case VoucherLinesModel::accountCode: {
            KEZSearch* search = nullptr;
            if (services_.newSearchBloc) {
                KEZSearchSettings settings;
                settings.labelText = t(VoucherTexts::pick);
                settings.searchKey = u"accountingCodeVoucher"_s;
                settings.extraParams = {{u"voucherType"_s, 0}, {u"fiscalYearID"_s, fiscalYearID_}};
                settings.filterFields = {
                    SearchDropdownField{{u"accType"_s, t(VoucherTexts::accountLevel)}, accountTypes()},
                    SearchDropdownField{{u"accState"_s, t(VoucherTexts::accountState)}, accountStates()}};
                settings.searchType = SearchType::searchButton;
                settings.iconOnly = true;
                settings.searchRowBuilder = accountSearchRowTexts;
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
            codeInput_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
            codeInput_->lineEdit()->installEventFilter(this);
            return codeInput_;
        }
        case VoucherLinesModel::description: {
            descriptionInput_ = new QLineEdit(parent);
            descriptionInput_->setPlaceholderText(t(VoucherTexts::lineDescription));
            descriptionInput_->installEventFilter(this);
            connect(descriptionInput_, &QLineEdit::returnPressed, this, [this] {
                if (debitInput_) debitInput_->lineEdit()->setFocus();
            });
            return descriptionInput_;
        }
        case VoucherLinesModel::debit:
        case VoucherLinesModel::credit: {
            const bool debit = column == VoucherLinesModel::debit;
            auto* input = new CommaNumberTextField(t(debit ? VoucherTexts::debit : VoucherTexts::credit),
                                                   Qt::AlignRight, parent);
            input->setOuterMargins(QMargins(0, 0, 0, 0));
            input->lineEdit()->installEventFilter(this);
            if (debit) {
                debitInput_ = input;
                connect(input, &CommaNumberTextField::submitted, this, [this] {
                    if (creditInput_) creditInput_->lineEdit()->setFocus();
                });
            } else {
                creditInput_ = input;
                connect(input, &CommaNumberTextField::submitted, this, [this] { enterInCredit(); });
            }
            return input;
        }
        case VoucherLinesModel::operations: {
            operations_ = new QStackedWidget(parent);
            auto* buttons = new QWidget(operations_);
            auto* row = new QHBoxLayout(buttons);
            row->setContentsMargins(0, 0, 0, 0);
            auto* save = iconButton(u"save"_s, AppColors::primary, t(VoucherTexts::save), buttons);
            connect(save, &QToolButton::clicked, this, [this] { saveEdit(); });
            auto* cancel = iconButton(u"close"_s, AppColors::error, t(VoucherTexts::cancelEdit), buttons);
            connect(cancel, &QToolButton::clicked, this, [this] {
                // Leaving without storing puts the line back as stored.
                if (const auto line = editedLine(); line && stored_) {
                    *line = *stored_;
                    model_->lineChanged(editingIndex());
                }
                cancelEdit();
            });
            row->addWidget(save);
            row->addWidget(cancel);
            operations_->addWidget(buttons);
            auto* progress = new QProgressBar(operations_);
            progress->setRange(0, 0);
            progress->setTextVisible(false);
            progress->setMaximumHeight(8);
            operations_->addWidget(progress);
            operations_->setCurrentIndex(busy_ ? 1 : 0);
            return operations_;
        }
        default:
            return nullptr;
    }
}

void AccountingRowEditTable::openEditors() {
    const int row = editingIndex();
    for (const int column :
         {VoucherLinesModel::accountCode, VoucherLinesModel::description, VoucherLinesModel::debit,
          VoucherLinesModel::credit, VoucherLinesModel::operations})
        view_->openPersistentEditor(model_->index(row, column));
}

void AccountingRowEditTable::closeEditors() {
    const int row = editingIndex();
    if (row < 0) return;
    if (codeInput_) codeInput_->closeList();
    for (const int column :
         {VoucherLinesModel::accountCode, VoucherLinesModel::description, VoucherLinesModel::debit,
          VoucherLinesModel::credit, VoucherLinesModel::operations})
        view_->closePersistentEditor(model_->index(row, column));
    codeInput_ = nullptr;
    descriptionInput_ = nullptr;
    debitInput_ = nullptr;
    creditInput_ = nullptr;
    operations_ = nullptr;
}

void AccountingRowEditTable::fillInputs(const AccountingVoucherLine& line) {
    if (codeInput_) {
        const QSignalBlocker quiet(codeInput_->lineEdit());
        codeInput_->lineEdit()->setText(typedCodeOf(line));
    }
    if (descriptionInput_) descriptionInput_->setText(line.lineDescription.value_or(QString()));
    if (debitInput_) debitInput_->setText(toCommaSeparated(line.debit));
    if (creditInput_) creditInput_->setText(toCommaSeparated(line.credit));
}

void AccountingRowEditTable::focusLater(QWidget* widget) {
    if (!widget) return;
    QPointer<QWidget> target(widget);
    QTimer::singleShot(0, this, [target] {
        if (target) target->setFocus();
    });
}

void AccountingRowEditTable::startEdit(int row) {
    if (row < 0 || row >= model_->lines().size()) return;
    if (editingIndex() >= 0) cancelEdit();
    stored_ = *model_->lines().at(row);
    model_->setEditingRow(row);
    view_->verticalHeader()->resizeSection(row, kEditingRowHeight);
    openEditors();
    fillInputs(*model_->lines().at(row));
    view_->scrollTo(model_->index(row, 0));
    if (codeInput_) focusLater(codeInput_->lineEdit());
}

void AccountingRowEditTable::cancelEdit() {
    const int row = editingIndex();
    if (row < 0) return;
    closeEditors();
    model_->setEditingRow(-1);
    view_->verticalHeader()->resizeSection(row, kRowHeight);
    stored_.reset();
}

bool AccountingRowEditTable::editedRowDiffers() const {
    const auto line = editedLine();
    if (!line || !stored_) return false;
    const QString description = descriptionInput_ ? descriptionInput_->text() : QString();
    const double debit = debitInput_ ? amountOf(debitInput_->text()) : 0.0;
    const double credit = creditInput_ ? amountOf(creditInput_->text()) : 0.0;
    if (line->voucherLineID == 0)  // a new line counts once anything is in it
        return line->accountID != 0 || debit != 0 || credit != 0 || !description.isEmpty();
    return line->accountID != stored_->accountID || debit != stored_->debit || credit != stored_->credit ||
           description != stored_->lineDescription.value_or(QString());
}

void AccountingRowEditTable::setBusy(bool busy) {
    busy_ = busy;
    if (operations_) operations_->setCurrentIndex(busy ? 1 : 0);
}

void AccountingRowEditTable::showNotice(const QString& message) {
    notice_->setText(message);
    notice_->setVisible(!message.isEmpty());
}

QCoro::Task<bool> AccountingRowEditTable::saveEdit() {
    if (editingIndex() < 0) co_return true;
    if (storing_) co_return false;
    if (!editedRowDiffers()) co_return true;
    const int row = std::min<int>(editingIndex(), int(model_->lines().size()) - 1);
    const auto line = model_->lines().at(row);
    line->lineDescription = descriptionInput_ ? descriptionInput_->text() : QString();
    line->debit = debitInput_ ? amountOf(debitInput_->text()) : 0.0;
    line->credit = creditInput_ ? amountOf(creditInput_->text()) : 0.0;
    model_->lineChanged(row);
    setBusy(true);
    storing_ = true;
    emit rowsChanged();
    const int rowCount = paging_ ? paging_->rowCount() : 0;
    const bool appended = row >= 1 && model_->lines().at(row - 1)->lineNumber == rowCount;
    const int pageSize = paging_ ? paging_->pageSize() : 20;
    const int page = appended ? -1 : (paging_ ? paging_->pageIndex() : 1);
    const AccountingVoucherLine body = *line;
    const quint64 ticket = ++pageRequest_;
    QPointer<AccountingRowEditTable> self(this);
    const VoucherLinesOutcome outcome = co_await services_.bloc->storeLine(body, pageSize, page);
    if (!self) co_return false;
    storing_ = false;
    setBusy(false);
    if (!outcome.counts) {
        // Nothing was stored: the line shows what the server has, and the
        // user stays on it.
        showNotice(outcome.message);
        if (stored_ && editedLine() == line) {
            *line = *stored_;
            model_->lineChanged(row);
            fillInputs(*line);
        }
        co_return false;
    }
    showNotice({});
    if (ticket != pageRequest_) {  // a later page request draws the rows
        cancelEdit();
        co_return true;
    }
    takeVoucher(*outcome.voucher);
    if (paging_ && (appended || paging_->pageIndex() > pageCount())) paging_->setPageIndex(pageCount());
    redrawFooter();
    co_return true;
}

void AccountingRowEditTable::takeVoucher(const AccountingVoucher& voucher) {
    cancelEdit();
    VoucherLines lines = voucher.accountingVoucherLines;
    if (lines.isEmpty()) {
        lines.append(
            std::make_shared<AccountingVoucherLine>(AccountingVoucherLine::getVoucherLine(voucherID_, 1)));
        if (paging_) paging_->setRowCount(0);
        sumDebit_ = 0;
        sumCredit_ = 0;
    } else {
        if (paging_) paging_->setRowCount(voucher.accountingVoucherLinesCount.value_or(0));
        sumDebit_ = voucher.sumDebit.value_or(0);
        sumCredit_ = voucher.sumCredit.value_or(0);
    }
    model_->setLines(std::move(lines));
    if (paging_ && paging_->pageIndex() > pageCount()) paging_->setPageIndex(pageCount());
    redrawFooter();
    emit pageDrawn();
}

QCoro::Task<bool> AccountingRowEditTable::load() {
    setBusy(true);
    const quint64 ticket = ++pageRequest_;
    const int pageSize = paging_ ? paging_->pageSize() : 20;
    const int page = paging_ ? std::max(1, paging_->pageIndex()) : 1;
    QPointer<AccountingRowEditTable> self(this);
    const VoucherLinesOutcome outcome =
        co_await services_.bloc->loadLines(voucherID_, fiscalYearID_, pageSize, page);
    if (!self || ticket != pageRequest_) co_return false;  // only the latest request is drawn
    setBusy(false);
    if (!outcome.counts) {
        showNotice(outcome.message);
        redrawFooter();
        co_return false;
    }
    showNotice({});
    takeVoucher(*outcome.voucher);
    co_return true;
}

QCoro::Task<> AccountingRowEditTable::moveToRow(int row) {
    if (busy_) co_return;
    const auto target = row >= 0 && row < model_->lines().size() ? model_->lines().at(row) : nullptr;
    if (!target) co_return;
    const int number = target->lineNumber;
    QPointer<AccountingRowEditTable> self(this);
    if (!co_await saveEdit() || !self) co_return;
    // The store may have brought the page anew: find the row by its number.
    int at = -1;
    for (int i = 0; i < model_->lines().size(); ++i)
        if (model_->lines().at(i) == target || model_->lines().at(i)->lineNumber == number) {
            at = i;
            break;
        }
    if (at >= 0) startEdit(at);
}

QCoro::Task<> AccountingRowEditTable::goToPage(int page) {
    // A page asked for while another loads wins: only its reply is drawn.
    if (!paging_ || page < 1 || page > pageCount() || storing_) co_return;
    QPointer<AccountingRowEditTable> self(this);
    if (!co_await saveEdit() || !self) co_return;
    cancelEdit();
    paging_->setPageIndex(page);
    redrawFooter();
    co_await load();
}

QCoro::Task<> AccountingRowEditTable::changePageSize(int size) {
    if (!paging_) co_return;
    QPointer<AccountingRowEditTable> self(this);
    if (storing_ || !co_await saveEdit()) {
        if (self) redrawFooter();  // the box goes back to the size in use
        co_return;
    }
    if (!self) co_return;
    cancelEdit();
    paging_->setPageSize(size);
    paging_->setPageIndex(1);
    redrawFooter();
    co_await load();
}

QCoro::Task<> AccountingRowEditTable::addRow() {
    if (busy_ || !paging_) co_return;
    QPointer<AccountingRowEditTable> self(this);
    if (!co_await saveEdit() || !self) co_return;
    cancelEdit();
    if (paging_->pageIndex() != pageCount()) {
        paging_->setPageIndex(pageCount());
        if (!co_await load() || !self) co_return;
    }
    const VoucherLines& lines = model_->lines();
    // An untouched new line at the end is the row to fill; no second one.
    if (!lines.isEmpty()) {
        const auto& last = lines.last();
        if (last->voucherLineID == 0 && last->accountID == 0 && last->debit == 0 && last->credit == 0 &&
            last->lineDescription.value_or(QString()).isEmpty()) {
            startEdit(int(lines.size()) - 1);
            co_return;
        }
    }
    const int number = lines.isEmpty() ? 1 : lines.last()->lineNumber + 1;
    model_->appendLine(
        std::make_shared<AccountingVoucherLine>(AccountingVoucherLine::getVoucherLine(voucherID_, number)));
    emit rowsChanged();
    startEdit(int(model_->lines().size()) - 1);
}

QCoro::Task<> AccountingRowEditTable::deleteRow(int row) {
    if (storing_ || row < 0 || row >= model_->lines().size()) co_return;
    const auto target = model_->lines().at(row);
    QPointer<AccountingRowEditTable> self(this);
    if (editingIndex() >= 0 && editingIndex() != row) {
        if (!co_await saveEdit() || !self) co_return;
        row = int(model_->lines().indexOf(target));
        if (row < 0) {  // the store brought the page anew
            for (int i = 0; i < model_->lines().size(); ++i)
                if (target->voucherLineID != 0 &&
                    model_->lines().at(i)->voucherLineID == target->voucherLineID)
                    row = i;
            if (row < 0) co_return;
        }
    }
    if (editingIndex() == row && stored_) *target = *stored_;
    cancelEdit();
    const auto line = model_->lines().at(row);
    if (line->voucherLineID == 0) {  // never stored: nothing to ask the server
        model_->removeLine(row);
        if (model_->lines().isEmpty())
            model_->appendLine(std::make_shared<AccountingVoucherLine>(
                AccountingVoucherLine::getVoucherLine(voucherID_, 1)));
        emit rowsChanged();
        startEdit(row >= 1 ? row - 1 : int(model_->lines().size()) - 1);
        co_return;
    }
    const bool lastOfVoucher =
        row == model_->lines().size() - 1 && paging_ && paging_->pageIndex() == pageCount();
    const int pageSize = paging_ ? paging_->pageSize() : 20;
    const int page = paging_ ? paging_->pageIndex() : 1;
    const AccountingVoucherLine body = *line;
    setBusy(true);
    storing_ = true;
    const quint64 ticket = ++pageRequest_;
    const VoucherLinesOutcome outcome = co_await services_.bloc->deleteLine(body, pageSize, page);
    if (!self) co_return;
    storing_ = false;
    setBusy(false);
    if (!outcome.counts) {
        showNotice(outcome.message);
        co_return;
    }
    showNotice({});
    if (ticket != pageRequest_) co_return;
    takeVoucher(*outcome.voucher);
    if (paging_ && (lastOfVoucher || paging_->pageIndex() > pageCount())) paging_->setPageIndex(pageCount());
    redrawFooter();
    startEdit(row >= 1 ? row - 1 : int(model_->lines().size()) - 1);
}

QCoro::Task<> AccountingRowEditTable::enterInCredit() {
    if (busy_ || editingIndex() < 0) co_return;
    const auto line = editedLine();
    const int number = line->lineNumber;
    const int row = editingIndex();
    QPointer<AccountingRowEditTable> self(this);
    if (!co_await saveEdit() || !self) co_return;
    int at = -1;
    for (int i = 0; i < model_->lines().size(); ++i)
        if (model_->lines().at(i)->lineNumber == number) at = i;
    if (at < 0) at = std::min<int>(row, int(model_->lines().size()) - 1);
    if (at < model_->lines().size() - 1) {
        startEdit(at + 1);
    } else if (!paging_ || paging_->pageIndex() >= pageCount()) {
        co_await addRow();
    } else {
        cancelEdit();
        paging_->setPageIndex(paging_->pageIndex() + 1);
        redrawFooter();
        if (co_await load() && self) startEdit(0);
    }
}

QCoro::Task<> AccountingRowEditTable::keyMove(int key) {
    const auto line = editedLine();
    if (!line) co_return;
    const int number = line->lineNumber;
    const int row = editingIndex();
    QPointer<AccountingRowEditTable> self(this);
    if (!co_await saveEdit() || !self) co_return;
    int at = -1;
    for (int i = 0; i < model_->lines().size(); ++i)
        if (model_->lines().at(i)->lineNumber == number) at = i;
    if (at < 0) at = std::min<int>(row, int(model_->lines().size()) - 1);
    const int last = int(model_->lines().size()) - 1;
    switch (key) {
        case Qt::Key_Down:
            if (at >= last)
                co_await addRow();
            else
                startEdit(at + 1);
            break;
        case Qt::Key_Up:
            startEdit(std::max(0, at - 1));
            break;
        case Qt::Key_PageDown:
            startEdit(std::min(last, at + 5));
            break;
        case Qt::Key_PageUp:
            startEdit(std::max(0, at - 5));
            break;
        default:
            break;
    }
}

bool AccountingRowEditTable::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
        case Qt::Key_Delete:
        case Qt::Key_Insert:
            break;
        default:
            return QWidget::eventFilter(watched, event);
    }
    if (key->key() == Qt::Key_Delete && !ctrl) return QWidget::eventFilter(watched, event);
    if (editingIndex() < 0 || busy_) return true;  // the row keys act only on an edited row
    if (ctrl && key->key() == Qt::Key_PageDown) {
        if (paging_) goToPage(paging_->pageIndex() + 1);
    } else if (ctrl && key->key() == Qt::Key_PageUp) {
        if (paging_) goToPage(paging_->pageIndex() - 1);
    } else if (key->key() == Qt::Key_Delete) {
        deleteRow(editingIndex());
    } else if (key->key() == Qt::Key_Insert) {
        if (ctrl)
            insertAllCells();
        else
            insertCell();
    } else {
        keyMove(key->key());
    }
    return true;
}

void AccountingRowEditTable::pickAccount(const std::shared_ptr<AccountingCode>& account) {
    const auto line = editedLine();
    if (!account || !line) return;
    if (codeInput_) {
        const QSignalBlocker quiet(codeInput_->lineEdit());
        codeInput_->lineEdit()->setText(account->accountFullCode().remove(u'/'));
    }
    line->accountingCode = account;
    line->accountID = account->accountID;
    model_->lineChanged(editingIndex());
    emit rowsChanged();
    // The account is chosen: the walk goes on to the description.
    focusLater(descriptionInput_);
}

void AccountingRowEditTable::insertCell() {
    const int row = editingIndex();
    if (row < 1) return;
    const auto above = model_->lines().at(row - 1);
    const auto line = editedLine();
    QWidget* focus = QApplication::focusWidget();
    if (codeInput_ && focus == codeInput_->lineEdit()) {
        {
            const QSignalBlocker quiet(codeInput_->lineEdit());
            codeInput_->lineEdit()->setText(typedCodeOf(*above));
        }
        line->accountingCode = above->accountingCode;
        line->accountID = above->accountID;
    } else if (descriptionInput_ && focus == descriptionInput_) {
        descriptionInput_->setText(above->lineDescription.value_or(QString()));
        line->lineDescription = above->lineDescription.value_or(QString());
    } else if (debitInput_ && focus == debitInput_->lineEdit()) {
        debitInput_->setText(toCommaSeparated(above->debit));
        line->debit = above->debit;
    } else if (creditInput_ && focus == creditInput_->lineEdit()) {
        creditInput_->setText(toCommaSeparated(above->credit));
        line->credit = above->credit;
    } else {
        return;
    }
    model_->lineChanged(row);
    emit rowsChanged();
}

void AccountingRowEditTable::insertAllCells() {
    const int row = editingIndex();
    if (row < 1) return;
    const auto above = model_->lines().at(row - 1);
    const auto line = editedLine();
    line->accountingCode = above->accountingCode;
    line->accountID = above->accountID;
    line->lineDescription = above->lineDescription.value_or(QString());
    line->debit = above->debit;
    line->credit = above->credit;
    fillInputs(*line);
    model_->lineChanged(row);
    emit rowsChanged();
}

void AccountingRowEditTable::balanceVoucher() {
    if (sumDebit_ == sumCredit_ || balanceDialog_) return;
    auto* dialog = new QDialog(this);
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
    connect(dialog, &QDialog::accepted, this, [this] { addBalancingLine(); });
    layout->addWidget(buttons);
    balanceDialog_ = dialog;
    dialog->open();
}

QCoro::Task<> AccountingRowEditTable::addBalancingLine() {
    if (busy_ || !paging_) co_return;
    QPointer<AccountingRowEditTable> self(this);
    if (!co_await saveEdit() || !self) co_return;
    cancelEdit();
    // The balancing line goes after the voucher's last line, on the last page.
    if (paging_->pageIndex() != pageCount()) {
        paging_->setPageIndex(pageCount());
        if (!co_await load() || !self) co_return;
    }
    auto line = std::make_shared<AccountingVoucherLine>(
        AccountingVoucherLine::getVoucherLine(voucherID_, paging_->rowCount() + 1));
    line->credit = sumDebit_ - sumCredit_ > 0 ? sumDebit_ - sumCredit_ : 0.0;
    line->debit = sumCredit_ - sumDebit_ > 0 ? sumCredit_ - sumDebit_ : 0.0;
    // An untouched new line at the end gives way to the balancing line.
    const VoucherLines& lines = model_->lines();
    if (!lines.isEmpty() && lines.last()->voucherLineID == 0 && lines.last()->accountID == 0 &&
        lines.last()->debit == 0 && lines.last()->credit == 0)
        model_->removeLine(int(lines.size()) - 1);
    model_->appendLine(line);
    emit rowsChanged();
    startEdit(int(model_->lines().size()) - 1);
}

void AccountingRowEditTable::redrawFooter() {
    const int rows = paging_ ? paging_->rowCount() : 0;
    rowCountLabel_->setText(t(VoucherTexts::rowCount) + QString::number(rows));
    totalsLabel_->setText(t(VoucherTexts::sumDebit) + toCommaSeparated(sumDebit_) + u"    "_s +
                          t(VoucherTexts::sumCredit) + toCommaSeparated(sumCredit_));
    const bool balanced = sumDebit_ == sumCredit_;
    balanceMark_->setIcon(balanced ? materialIcon(u"check_circle"_s, AppColors::success)
                                   : materialIcon(u"cancel"_s, AppColors::error));
    balanceMark_->setToolTip(t(balanced ? VoucherTexts::balanced : VoucherTexts::unbalanced));
    balanceMark_->setProperty("balanced", balanced);
    balanceMark_->setEnabled(!balanced);
    redrawPager();
}

void AccountingRowEditTable::redrawPager() {
    const int size = paging_ ? paging_->pageSize() : 20;
    const int index = paging_ ? paging_->pageIndex() : 1;
    const int count = pageCount();
    const int sizeAt = pageSize_->findData(size);
    if (sizeAt >= 0) pageSize_->setCurrentIndex(sizeAt);
    pageLabel_->setText(t(VoucherTexts::page) + QString::number(index) + t(VoucherTexts::of) +
                        QString::number(count));
    QList<int> pages;
    for (int page = 1; page <= count; ++page)
        if (page == 1 || page == count || std::abs(page - index) <= kPagesAround) pages.append(page);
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
            button->setFixedWidth(std::max(32, button->fontMetrics().horizontalAdvance(button->text()) + 16));
            button->setCheckable(true);
            connect(button, &QPushButton::clicked, this, [this, page] { goToPage(page); });
            pageButtonRow_->addWidget(button);
            pageButtons_.append(button);
        }
    }
    for (auto* button : pageButtons_) button->setChecked(button->text() == QString::number(index));
    previous_->setEnabled(index >= 2);
    next_->setEnabled(index < count);
}
