#pragma once

// A named set of measure units with their conversion steps.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class MeasureUnitDefineDetData;

class MeasureUnitDefineData : public Mapable {
public:
    int idenCode = 0;
    QString unitDefineName;
    QString description;
    QList<std::shared_ptr<MeasureUnitDefineDetData>> measureUnitDefineDets;  // written as one JSON text

    KEZ_JSON_READERS(MeasureUnitDefineData)
    void writeJson(JsonWriter& out) const override;
};
