/*
 * Reads a material's membership in a group and writes it back in the fixed order
 * defaultMaterialGroup, materialGroupCode, materialCode.
 */
#include "datamodel/material_group_material_data.h"

MaterialGroupMaterialData MaterialGroupMaterialData::read(const JsonValue& o) {
    MaterialGroupMaterialData r;
    // Absent or null gives none, which writeJson writes back as null.
    r.defaultMaterialGroup = kjson::optionalBool(o, "defaultMaterialGroup");
    r.materialGroupCode = kjson::requiredInt(o, "materialGroupCode");
    r.materialCode = kjson::requiredText(o, "materialCode");
    return r;
}

void MaterialGroupMaterialData::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("defaultMaterialGroup").value(defaultMaterialGroup);
    out.key("materialGroupCode").value(materialGroupCode);
    out.key("materialCode").value(materialCode);
    out.endObject();
}
