/*
 * A group-membership record that is not Mapable: it builds its toJsonText and toJson from its own
 * writeJson through jsonTextOf and jsonObjectOf.
 */
#pragma once

// The membership of a material in a goods group.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class MaterialGroupMaterialData {
public:
    std::optional<bool> defaultMaterialGroup;
    int materialGroupCode = 0;
    QString materialCode;

    KEZ_JSON_READERS(MaterialGroupMaterialData)
    void writeJson(JsonWriter& out) const;
    QByteArray toJsonText() const { return jsonTextOf(*this); }
    QJsonObject toJson() const { return jsonObjectOf(toJsonText()); }
};
