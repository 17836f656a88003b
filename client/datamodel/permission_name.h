#pragma once

// One permission; permName is what permission tests compare.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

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

    // Field by field (the base holds no data).
    friend bool operator==(const PermissionName& a, const PermissionName& b) {
        return a.idenCode == b.idenCode && a.permissionNumber == b.permissionNumber &&
               a.permName == b.permName && a.permissionDescription == b.permissionDescription &&
               a.permissionType == b.permissionType && a.isWorkShiftLimited == b.isWorkShiftLimited;
    }
};
