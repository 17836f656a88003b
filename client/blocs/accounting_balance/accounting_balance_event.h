/*
 * Load asks for one book's sheet by id; save sends two columns of lines, and each inner list holds
 * one line's accounts.
 */
#pragma once

#include <QList>

#include "datamodel/accounting_balance_id.h"
#include "datamodel/accounting_code_id.h"

struct AccountingBalanceEvent {};

struct LoadAccountingBalance : AccountingBalanceEvent {
    AccountingBalanceId id;
};

struct SaveAccountingBalance : AccountingBalanceEvent {
    QList<QList<AccountingCodeId>> firstColumn;
    QList<QList<AccountingCodeId>> secondColumn;
};
