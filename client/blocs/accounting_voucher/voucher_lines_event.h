#pragma once

#include <QString>
#include <memory>

#include "blocs/accounting_voucher/voucher_lines_state.h"

// A voucher to show: the page of lines it came with, its counts and totals.
// The page on show is asked for when the lines are another page.
struct ShowVoucherLines {
    int voucherID = 0;
    int fiscalYearID = 0;
    VoucherLines lines;
    int rowCount = 0;
    qint64 sumDebit = 0;
    qint64 sumCredit = 0;
    bool readOnly = false;
    int pageSize = 0;  // 0: the size in use stays
};
// Loads the page on show anew.
struct LoadVoucherLinesPage {};
// Starts editing `row` of the page, storing the row being edited first.
struct EditVoucherLine {
    int row = 0;
    int focusColumn = 1;
};
// A typed value of the edited row: the description, debit or credit input
// (columns of VoucherLinesModel), as its text.
struct TypeVoucherLine {
    int column = 0;
    QString text;
};
struct PickVoucherLineAccount {
    std::shared_ptr<AccountingCode> account;
};
// Copies the row above into the edited row: one column, or all of them (-1).
struct CopyVoucherLineFromAbove {
    int column = -1;
};
// Stores the edited row; `thenNext` goes on to the next row (a new one after
// the last), keeping the input of `focusColumn`.
struct StoreVoucherLine {
    bool thenNext = false;
    int focusColumn = 1;
};
// Puts the stored values back into the edited row and forgets the refusal.
struct CancelVoucherLine {};
struct DeleteVoucherLine {
    int row = 0;
};
// Moves the edit: Qt::Key_Up, Key_Down, Key_PageUp or Key_PageDown.
struct MoveVoucherLineEdit {
    int key = 0;
    int focusColumn = 1;
};
struct GoToVoucherLinesPage {
    int page = 1;
};
struct ChangeVoucherLinesPageSize {
    int size = 20;
};
// Opens a new line at the end of the voucher.
struct AddVoucherLine {};
// Adds the line that balances the voucher's debit and credit.
struct BalanceVoucherLines {};
// Where Enter moves the edit: down the column or across the row.
struct ChooseEnterDirection {
    bool down = false;
};
