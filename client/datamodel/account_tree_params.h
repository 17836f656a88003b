#pragma once

// The body of one account tree request.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class AccountTreeParams : public Mapable {
public:
    QString queryParam;
    int tenantID = 0;
    int fiscalYearID = 0;
    std::optional<int> nodeCode;
    std::optional<bool> nodeType;

    void writeJson(JsonWriter& out) const override;
};
