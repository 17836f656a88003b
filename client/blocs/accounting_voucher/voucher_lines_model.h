#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <memory>

#include "datamodel/accounting_voucher_line.h"

using VoucherLines = QList<std::shared_ptr<AccountingVoucherLine>>;

// One page of a voucher's lines as table rows; the row being edited is
// marked so that it draws highlighted.
class VoucherLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Columns { number, accountCode, accountName, description, debit, credit, operations, columnCount_ };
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
    VoucherLines& lines() { return lines_; }
    // Replaces every row.
    void setLines(VoucherLines lines);
    void appendLine(std::shared_ptr<AccountingVoucherLine> line);
    void removeLine(int row);
    // The line of `row` changed in place.
    void lineChanged(int row);
    int editingRow() const { return editingRow_; }
    void setEditingRow(int row);

private:
    VoucherLines lines_;
    int editingRow_ = -1;
};

// The account's full code without its "/" separators, as typed in the code input.
QString typedCodeOf(const AccountingVoucherLine& line);
