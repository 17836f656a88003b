#pragma once

// One step of a measure unit definition.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class MeasureUnitData;

class MeasureUnitDefineDetData : public Mapable {
public:
    int idenCode = 0;
    int defineIdenCode = 0;
    int measureUnitCode = 0;
    std::optional<int> stepNo;
    std::optional<int> relatedDefineDetID;
    std::optional<double> convertRate;
    QString description;
    std::shared_ptr<MeasureUnitData> measureUnit;

    KEZ_JSON_READERS(MeasureUnitDefineDetData)
    void writeJson(JsonWriter& out) const override;
};
