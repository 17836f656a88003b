#pragma once

// One measure unit.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class MeasureUnitData : public Mapable {
public:
    int code = 0;
    QString unitName;
    QString description;
    std::optional<int> parentUnitCode;
    std::optional<double> parentConvertRate;
    QString engBriefName;
    QString engName;
    bool isScientificUnit = false;

    KEZ_JSON_READERS(MeasureUnitData)
    void writeJson(JsonWriter& out) const override;
};
