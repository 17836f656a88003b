#pragma once

// A node of the goods-and-services group tree; the children are loaded on
// demand and changed in place.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class MaterialGroupData : public TreeFormat {
public:
    int code = 0;
    QString groupName;
    std::optional<QString> description;
    std::optional<int> imageIden;
    std::optional<int> measureUnitDefineCode;
    std::optional<int> imageGroupID;
    std::optional<int> materialType;
    std::optional<int> tenantID;
    bool hasChild = false;
    std::optional<QList<std::shared_ptr<MaterialGroupData>>> childGroups;  // written as one JSON text

    KEZ_JSON_READERS(MaterialGroupData)
    void writeJson(JsonWriter& out) const override;

    int getID() const override { return code; }
    QList<std::shared_ptr<MaterialGroupData>> getChildren() const;
    bool hasChildrenButNotLoaded() const;
    void addChildren(const QList<std::shared_ptr<MaterialGroupData>>& children);
    void clearChildren();
};
