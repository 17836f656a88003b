#pragma once

// A good or a service as the server keeps it. The measure unit definition,
// the groups and the properties are read only.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class MeasureUnitDefineData;
class MaterialGroupData;
class MaterialGroupMaterialData;
class MaterialPropertyData;

class MaterialOrService : public Mapable {
public:
    QString code;
    QString name;
    QString description;
    // The tenant's own technical specification of a good ("" for services).
    QString technicalSpec;
    int measureUnitDefineCode = 1;
    int companyUnitDefineDetID = 1;
    QString productName;
    QString producerName;
    QString proName;
    QString scmCode;
    QString irCode;
    QString gtItemNumber;
    QString supplierName;
    int imageIden = -1;
    int imageGroupID = -1;
    std::shared_ptr<MeasureUnitDefineData> measureUnitDefine;
    QList<std::shared_ptr<MaterialGroupMaterialData>> materialGroupList;
    QList<std::shared_ptr<MaterialPropertyData>> materialProperties;
    // The group the server keeps the material in (0 and none before it is
    // stored); read only, a save names its group beside the record.
    int materialGroupCode = 0;
    std::shared_ptr<MaterialGroupData> materialGroup;

    KEZ_JSON_READERS(MaterialOrService)
    void writeJson(JsonWriter& out) const override;
};
