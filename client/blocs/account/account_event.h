/*
 * The events the account bloc accepts, each a plain value with defaulted equality. Accounts travel
 * as shared pointers to const, so two events compare equal only when they point to the same
 * account object, not when the accounts match.
 */
#pragma once

#include <memory>

#include "datamodel/accounting_code.h"

struct ParentAccountChanged {
    std::shared_ptr<const AccountingCode> parent;
    friend bool operator==(const ParentAccountChanged&, const ParentAccountChanged&) = default;
};
struct AccountTypeChanged {
    int accountTypeCode = 0;
    friend bool operator==(const AccountTypeChanged&, const AccountTypeChanged&) = default;
};
struct NewAccount {
    friend bool operator==(const NewAccount&, const NewAccount&) = default;
};
struct InsertAccount {
    std::shared_ptr<const AccountingCode> record;
    friend bool operator==(const InsertAccount&, const InsertAccount&) = default;
};
struct UpdateAccount {
    std::shared_ptr<const AccountingCode> record;
    friend bool operator==(const UpdateAccount&, const UpdateAccount&) = default;
};
// Account id 0 asks for an empty form.
struct RefreshAccount {
    int accountID = 0;
    // The form sends the session's tenant here, or 0 when there is none.
    int tenantID = 0;
    friend bool operator==(const RefreshAccount&, const RefreshAccount&) = default;
};
