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

QString typedCodeOf(const AccountingVoucherLine& line) {
    if (!line.accountingCode) return {};
    return line.accountingCode->accountFullCode().remove(u'/');
}

VoucherLinesModel::VoucherLinesModel(QObject* parent) : QAbstractTableModel(parent) {}

int VoucherLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(lines_.size());
}

int VoucherLinesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant VoucherLinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    const AccountingVoucherLine& line = *lines_.at(index.row());
    switch (role) {
        case LineRole:
            return QVariant::fromValue(lines_.at(index.row()));
        case EditingRole:
            return index.row() == editingRow_;
        case AmountRole:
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
    if (index.row() == editingRow_) flags |= Qt::ItemIsEditable;
    return flags;
}

void VoucherLinesModel::setLines(VoucherLines lines) {
    beginResetModel();
    lines_ = std::move(lines);
    editingRow_ = -1;
    endResetModel();
}

void VoucherLinesModel::appendLine(std::shared_ptr<AccountingVoucherLine> line) {
    const int row = int(lines_.size());
    beginInsertRows({}, row, row);
    lines_.append(std::move(line));
    endInsertRows();
}

void VoucherLinesModel::removeLine(int row) {
    if (row < 0 || row >= lines_.size()) return;
    beginRemoveRows({}, row, row);
    lines_.removeAt(row);
    if (editingRow_ == row) editingRow_ = -1;
    if (editingRow_ > row) --editingRow_;
    endRemoveRows();
}

void VoucherLinesModel::lineChanged(int row) {
    if (row < 0 || row >= lines_.size()) return;
    emit dataChanged(index(row, 0), index(row, columnCount_ - 1));
}

void VoucherLinesModel::setEditingRow(int row) {
    const int old = editingRow_;
    editingRow_ = row;
    lineChanged(old);
    lineChanged(row);
}
