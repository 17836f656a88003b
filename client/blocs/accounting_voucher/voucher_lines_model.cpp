/*
 * Presents a page of voucher lines to a table view, with the edited row showing its draft applied
 * to the stored line so typed values appear before they are stored. setLines replaces the rows and
 * ends any edit; setEditing then marks the edited row with its draft, and only the rows that
 * change are redrawn. Custom roles give the stored line, whether a row is edited, and the raw
 * amounts.
 */
#include "blocs/accounting_voucher/voucher_lines_model.h"

#include <QBrush>

#include "app_style.h"
#include "blocs/accounting_voucher/accounting_voucher_texts.h"
#include "datamodel/accounting_code.h"
#include "repository/extension_methods.h"

namespace {
QString t(const char16_t* text) {
    return QString::fromUtf16(text);
}
}  // namespace

// The account's full code with every '/' removed; empty without an account.
QString typedCodeOf(const AccountingVoucherLine& line) {
    if (!line.accountingCode) return {};
    return line.accountingCode->accountFullCode().remove(u'/');
}

VoucherLinesModel::VoucherLinesModel(QObject* parent) : QAbstractTableModel(parent) {}

int VoucherLinesModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no child rows.
    return parent.isValid() ? 0 : int(lines_.size());
}

int VoucherLinesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant VoucherLinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    const bool editing = index.row() == editingRow_;
    // Only the edited row is read through its draft; other rows read the stored line.
    const AccountingVoucherLine typed =
        editing ? draft_.appliedTo(*lines_.at(index.row())) : AccountingVoucherLine();
    const AccountingVoucherLine& line = editing ? typed : *lines_.at(index.row());
    switch (role) {
        case LineRole:
            // The stored line, not the typed values.
            return QVariant::fromValue(lines_.at(index.row()));
        case EditingRole:
            return index.row() == editingRow_;
        case AmountRole:
            // Raw amounts, the draft's for the edited row; other columns have none.
            if (index.column() == debit) return line.debit;
            if (index.column() == credit) return line.credit;
            return {};
        case Qt::BackgroundRole:
            if (index.row() == editingRow_) return QBrush(AppColors::primaryLight);
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == debit || index.column() == credit)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            if (index.column() == number) return int(Qt::AlignCenter);
            return int(Qt::AlignLeading | Qt::AlignVCenter);
        case Qt::DisplayRole:
            break;
        default:
            return {};
    }
    switch (index.column()) {
        case number:
            return QString::number(line.lineNumber);
        case accountCode:
            return line.accountingCode ? line.accountingCode->accountFullCode() : QString();
        case accountName:
            // Without an account, the name column shows the description.
            return line.accountingCode ? line.accountingCode->accountFullName()
                                       : line.lineDescription.value_or(QString());
        case description:
            return line.lineDescription.value_or(QString());
        case debit:
            return toCommaSeparated(line.debit);
        case credit:
            return toCommaSeparated(line.credit);
        default:
            return {};
    }
}

QVariant VoucherLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case number:
            return t(VoucherTexts::columnNumber);
        case accountCode:
            return t(VoucherTexts::accountCode);
        case accountName:
            return t(VoucherTexts::accountName);
        case description:
            return t(VoucherTexts::lineDescription);
        case debit:
            return t(VoucherTexts::debit);
        case credit:
            return t(VoucherTexts::credit);
        case operations:
            return t(VoucherTexts::operations);
        default:
            return {};
    }
}

Qt::ItemFlags VoucherLinesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the edited row can be edited.
    if (index.row() == editingRow_) flags |= Qt::ItemIsEditable;
    return flags;
}

void VoucherLinesModel::setLines(VoucherLines lines) {
    beginResetModel();
    lines_ = std::move(lines);
    // Any edit ends, so setEditing has to follow setLines.
    editingRow_ = -1;
    endResetModel();
}

void VoucherLinesModel::setEditing(int row, const VoucherLineDraft& draft) {
    const int old = editingRow_;
    const bool sameRow = old == row;
    // Nothing changed: no redraw.
    if (sameRow && draft == draft_) return;
    editingRow_ = row;
    draft_ = draft;
    // The row left loses its highlight.
    if (!sameRow) rowChanged(old);
    rowChanged(row);
}

void VoucherLinesModel::rowChanged(int row) {
    // -1 and rows past the page are ignored.
    if (row < 0 || row >= lines_.size()) return;
    emit dataChanged(index(row, 0), index(row, columnCount_ - 1));
}
