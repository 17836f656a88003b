#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "datamodel/accounting_code.h"
#include "datamodel/accounting_voucher_line.h"

using VoucherLines = QList<std::shared_ptr<AccountingVoucherLine>>;

// The columns of the line table, in order.
struct VoucherLineColumns {
    enum : int { number, accountCode, accountName, description, debit, credit, operations, count };
};

// What the user typed into the row being edited, not yet stored. Amounts
// are whole rials.
struct VoucherLineDraft {
    std::shared_ptr<AccountingCode> account;
    int accountID = 0;
    QString description;
    qint64 debit = 0;
    qint64 credit = 0;

    // The values of a line as the server has it.
    static VoucherLineDraft of(const AccountingVoucherLine& line);
    // `line` with these values written over its own.
    AccountingVoucherLine appliedTo(const AccountingVoucherLine& line) const;
    bool isEmpty() const { return accountID == 0 && debit == 0 && credit == 0 && description.isEmpty(); }

    friend bool operator==(const VoucherLineDraft&, const VoucherLineDraft&) = default;
};

// The line table of one stored voucher: a page of its lines, the voucher's
// counts and totals, and the one row being edited with its typed values.
// Page lines are never changed in place: a changed page is a new list.
struct VoucherLinesState {
    int voucherID = 0;
    int fiscalYearID = 0;
    VoucherLines lines;
    int rowCount = 0;  // the lines the voucher holds on the server
    int pageSize = 20;
    int pageIndex = 1;
    qint64 sumDebit = 0;
    qint64 sumCredit = 0;
    // The row being edited (-1: none), what is typed into it, and a count
    // bumped each time an edit starts, so a view opens its inputs anew.
    int editingRow = -1;
    VoucherLineDraft draft;
    int editSession = 0;
    // The input that takes the focus when the edit starts.
    int focusColumn = 0;
    bool loading = false;
    bool storing = false;
    // The text of the last refused store, delete or load; empty once one succeeds.
    QString refusal;
    // A voided or certified voucher: lines are shown, never edited.
    bool readOnly = false;
    // Enter moves down the column instead of across the row.
    bool enterMovesDown = false;

    bool busy() const { return loading || storing; }
    int pageCount() const;
    // The stored line of the edited row, or none.
    std::shared_ptr<AccountingVoucherLine> editedLine() const;
    // A row being edited whose typed values the server does not have yet.
    bool hasUnsavedLine() const;

    friend bool operator==(const VoucherLinesState&, const VoucherLinesState&) = default;
};
