#pragma once

// A named group of permissions granted to a position.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class PermissionName;

class PermissionLevel : public Mapable {
public:
    int idenCode = 0;
    QString name;
    std::optional<QString> description;
    QList<std::shared_ptr<PermissionName>> permissionNames;

    KEZ_JSON_READERS(PermissionLevel)
    void writeJson(JsonWriter& out) const override;
};

// The permissions of all levels whose permName, lower-cased, equals name
// lower-cased and trimmed (the stored name is not trimmed).
QList<std::shared_ptr<PermissionName>> searchPermissions(
    const QList<std::shared_ptr<PermissionLevel>>& levels, const QString& name);
