#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <memory>

#include "blocs/accounting_voucher/voucher_lines_state.h"

// One page of a voucher's lines as table rows; the row being edited is
// marked so that it draws highlighted, and shows what is typed into it.
class VoucherLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Columns {
        number = VoucherLineColumns::number,
        accountCode = VoucherLineColumns::accountCode,
        accountName = VoucherLineColumns::accountName,
        description = VoucherLineColumns::description,
        debit = VoucherLineColumns::debit,
        credit = VoucherLineColumns::credit,
        operations = VoucherLineColumns::operations,
        columnCount_ = VoucherLineColumns::count
    };
    enum Roles {
        LineRole = Qt::UserRole + 1,  // the line (std::shared_ptr<AccountingVoucherLine>)
        EditingRole,                  // bool: the row is being edited
        AmountRole,                   // the debit or credit as a number
    };

    explicit VoucherLinesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const VoucherLines& lines() const { return lines_; }
    // Replaces every row.
    void setLines(VoucherLines lines);
    // The row being edited (-1: none) shows the typed values of `draft`.
    void setEditing(int row, const VoucherLineDraft& draft);
    int editingRow() const { return editingRow_; }

private:
    void rowChanged(int row);

    VoucherLines lines_;
    int editingRow_ = -1;
    VoucherLineDraft draft_;
};

// The account's full code without its "/" separators, as typed in the code input.
QString typedCodeOf(const AccountingVoucherLine& line);
