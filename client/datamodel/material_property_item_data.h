#pragma once

// One selectable value of a material property.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class MaterialPropertyItemData : public Mapable {
public:
    int propertyIdenCode = 0;
    int propertyValue = 0;
    int propertyType = 0;
    std::optional<int> parentPropertyValue;
    QString propertyName;
    std::optional<QDateTime> expireDate;
    std::optional<QDateTime> produceDate;
    bool itemIsSelected = false;

    KEZ_JSON_READERS(MaterialPropertyItemData)
    void writeJson(JsonWriter& out) const override;
};
