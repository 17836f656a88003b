#pragma once

#include <memory>
#include <optional>

#include "datamodel/accounting_code_group.h"

struct NewAccountGroup {
    int tenantID = 0;  // the group is made here, not by the server
    friend bool operator==(const NewAccountGroup&, const NewAccountGroup&) = default;
};
struct InsertAccountGroup {
    std::shared_ptr<const AccountingCodeGroup> record;
    friend bool operator==(const InsertAccountGroup&, const InsertAccountGroup&) = default;
};
struct UpdateAccountGroup {
    std::shared_ptr<const AccountingCodeGroup> record;
    friend bool operator==(const UpdateAccountGroup&, const UpdateAccountGroup&) = default;
};
struct DeleteAccountGroup {
    int code = 0;
    int tenantID = 0;
    friend bool operator==(const DeleteAccountGroup&, const DeleteAccountGroup&) = default;
};
// Code 0 asks for the group to show first.
struct RefreshAccountGroup {
    int code = 0;
    int tenantID = 0;
    friend bool operator==(const RefreshAccountGroup&, const RefreshAccountGroup&) = default;
};
// A parent kind (1, 2, 3) and, optionally, one of its kinds.
struct AccountGroupTypeChanged {
    std::optional<int> parent;
    std::optional<int> child;
    friend bool operator==(const AccountGroupTypeChanged&, const AccountGroupTypeChanged&) = default;
};
