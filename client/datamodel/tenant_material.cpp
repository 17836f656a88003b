#include "datamodel/tenant_material.h"

#include "datamodel/material_or_service.h"
#include "datamodel/tenant.h"

TenantMaterial TenantMaterial::read(const JsonValue& o) {
    TenantMaterial r;
    r.tenantID = kjson::intOr(o, "tenantID", 0);
    r.materialCode = kjson::requiredText(o, "materialCode");
    r.tenantNameForMaterial = kjson::optionalText(o, "tenantNameForMaterial");
    r.addedDateTime = kjson::optionalDate(o, "addedDateTime");
    r.addedPointID = kjson::intOr(o, "addedPointID", 1);
    r.tenant = kjson::optionalRecord<Tenant>(o, "tenant");
    r.material = kjson::optionalRecord<MaterialOrService>(o, "material");
    return r;
}

void TenantMaterial::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("tenantID").value(tenantID);
    out.key("materialCode").value(materialCode);
    out.key("tenantNameForMaterial").value(tenantNameForMaterial);
    out.key("addedDateTime").value(addedDateTime);
    out.key("addedPointID").value(addedPointID);
    out.key("tenant").record(tenant);
    out.key("material").record(material);
    out.endObject();
}
