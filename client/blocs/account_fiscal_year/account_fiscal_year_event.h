/*
 * Events the fiscal year form sends to AccountFiscalYearBloc, one per toolbar or search action.
 * Each holds only the ids or the record that its repository call needs, with defaulted equality.
 */
#pragma once

#include <memory>

#include "datamodel/accounting_fiscal_year.h"

// Asks the server for a new book to fill in.
struct NewAccountFiscalYear {
    int tenantID = 0;
    friend bool operator==(const NewAccountFiscalYear&, const NewAccountFiscalYear&) = default;
};
// Both save events carry an immutable record built from the inputs. Their equality compares the
// shared pointers, not the books.
struct InsertAccountFiscalYear {
    std::shared_ptr<const AccountingFiscalYear> record;
    friend bool operator==(const InsertAccountFiscalYear&, const InsertAccountFiscalYear&) = default;
};
struct UpdateAccountFiscalYear {
    std::shared_ptr<const AccountingFiscalYear> record;
    friend bool operator==(const UpdateAccountFiscalYear&, const UpdateAccountFiscalYear&) = default;
};
struct DeleteAccountFiscalYear {
    int fiscalYearID = 0;
    int tenantID = 0;
    friend bool operator==(const DeleteAccountFiscalYear&, const DeleteAccountFiscalYear&) = default;
};
// ID 0 asks for the book to show first.
struct RefreshAccountFiscalYear {
    int fiscalYearID = 0;
    int tenantID = 0;
    friend bool operator==(const RefreshAccountFiscalYear&, const RefreshAccountFiscalYear&) = default;
};
