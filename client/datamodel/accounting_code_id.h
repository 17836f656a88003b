#pragma once

// An (account, tenant) pair, as the balance sheet layout sends it.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/accounting_code.h"
#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class AccountingCodeId : public Mapable {
public:
    int accountID = 0;
    int tenantID = 0;

    void writeJson(JsonWriter& out) const override;

    // Field by field (the base holds no data).
    friend bool operator==(const AccountingCodeId& a, const AccountingCodeId& b) {
        return a.accountID == b.accountID && a.tenantID == b.tenantID;
    }

    AccountingCodeId() = default;
    AccountingCodeId(int account, int tenant) : accountID(account), tenantID(tenant) {}
    static AccountingCodeId of(const AccountingCode& account);
};
