#pragma once

// The body of a balance sheet load.

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AccountingBalanceId : public Mapable {
public:
    int tenantID = 0;
    int fiscalYearID = 0;

    void writeJson(JsonWriter& out) const override;
    friend bool operator==(const AccountingBalanceId&, const AccountingBalanceId&) = default;
};
