#pragma once

// One permission; permName is what permission tests compare.

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class PermissionName : public Mapable {
public:
    int idenCode = 0;
    std::optional<QString> permissionNumber;
    QString permName;
    std::optional<QString> permissionDescription;
    std::optional<int> permissionType;
    std::optional<bool> isWorkShiftLimited;

    KEZ_JSON_READERS(PermissionName)
    void writeJson(JsonWriter& out) const override;
    friend bool operator==(const PermissionName&, const PermissionName&) = default;
};
