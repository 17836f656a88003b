#pragma once

// The body of a balance sheet load.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class AccountingBalanceId : public Mapable {
public:
    int tenantID = 0;
    int fiscalYearID = 0;

    void writeJson(JsonWriter& out) const override;

    // Field by field (the base holds no data).
    friend bool operator==(const AccountingBalanceId& a, const AccountingBalanceId& b) {
        return a.tenantID == b.tenantID && a.fiscalYearID == b.fiscalYearID;
    }
};
