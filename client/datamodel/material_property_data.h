#pragma once

// One property of a material and its value.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class MaterialPropertyItemData;

class MaterialPropertyData : public Mapable {
public:
    int idenCode = 0;
    QString propertyName;
    QString propertyDescription;
    std::optional<bool> isForced;
    std::optional<bool> canCompare;
    std::optional<bool> isQuality;
    std::optional<int> valueType;
    std::optional<double> minValue;
    std::optional<double> maxValue;
    std::optional<int> unitCode;
    std::optional<int> propGroupCode;
    std::optional<bool> canSearch;
    std::optional<bool> isInSideBar;
    std::optional<bool> isComboParam;
    QString materialCode;
    QString materialPropDescValue;
    std::optional<int> materialPropDefault;
    std::optional<double> materialPropDefaultPrice;  // a number written with a fraction or an exponent
    std::optional<double> materialPropValue;
    std::optional<bool> matteredPrice;
    std::optional<bool> matteredSelect;
    QList<std::shared_ptr<MaterialPropertyItemData>> materialPropertyItems;

    KEZ_JSON_READERS(MaterialPropertyData)
    void writeJson(JsonWriter& out) const override;
};
