#pragma once

// A material as one tenant holds it.

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "datamodel/json_read.h"
#include "datamodel/mapable.h"

class Tenant;
class MaterialOrService;

class TenantMaterial : public Mapable {
public:
    int tenantID = 0;
    QString materialCode;
    std::optional<QString> tenantNameForMaterial;
    std::optional<QDateTime> addedDateTime;
    int addedPointID = 1;
    std::shared_ptr<Tenant> tenant;
    std::shared_ptr<MaterialOrService> material;

    KEZ_JSON_READERS(TenantMaterial)
    void writeJson(JsonWriter& out) const override;
};
