#pragma once

// The body of one account browse request.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class AccountBrowsPayloadParams : public Mapable {
public:
    std::optional<QDateTime> fromDate;
    std::optional<QDateTime> toDate;
    std::optional<qint64> fromNumber;
    std::optional<qint64> toNumber;
    QList<int> voucherType;  // ticked voucher types in the order ticked
    bool voucherState = false;
    int tenantID = 0;
    int masterCode = 0;
    int masterLevel = 0;
    std::optional<int> slaveLevel;
    bool includeEmptyCodes = false;

    void writeJson(JsonWriter& out) const override;
};
