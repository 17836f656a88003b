/*
 * Reads one material or service record and writes it back. Most texts fall back to "" and most
 * integers to fixed defaults when absent or null. Nested unit, group and property records are
 * read, each one under DepthGuard, but writeJson writes only the scalar fields.
 */
#include "datamodel/material_or_service.h"

#include "datamodel/material_group_data.h"
#include "datamodel/material_group_material_data.h"
#include "datamodel/material_property_data.h"
#include "datamodel/measure_unit_define_data.h"

MaterialOrService MaterialOrService::read(const JsonValue& o) {
    MaterialOrService r;
    r.code = kjson::requiredText(o, "code");
    r.name = kjson::requiredText(o, "name");
    // Unlike technicalSpec and the other names that follow, description must be present as text.
    r.description = kjson::requiredText(o, "description");
    r.technicalSpec = kjson::textOr(o, "technicalSpec");
    // Absent or null gives 1, as does the unit-detail id on the next line.
    r.measureUnitDefineCode = kjson::intOr(o, "measureUnitDefineCode", 1);
    r.companyUnitDefineDetID = kjson::intOr(o, "companyUnitDefineDetID", 1);
    r.productName = kjson::textOr(o, "productName");
    r.producerName = kjson::textOr(o, "producerName");
    r.proName = kjson::textOr(o, "proName");
    r.scmCode = kjson::textOr(o, "scmCode");
    r.irCode = kjson::textOr(o, "irCode");
    r.gtItemNumber = kjson::textOr(o, "gtItemNumber");
    r.supplierName = kjson::textOr(o, "supplierName");
    // Absent or null gives -1 for both image fields.
    r.imageIden = kjson::intOr(o, "imageIden", -1);
    r.imageGroupID = kjson::intOr(o, "imageGroupID", -1);
    // Missing nested records give nullptr, and missing lists give an empty list.
    r.measureUnitDefine = kjson::optionalRecord<MeasureUnitDefineData>(o, "measureUnitDefine");
    r.materialGroupList = kjson::listOrEmpty<MaterialGroupMaterialData>(o, "materialGroupList");
    r.materialProperties = kjson::listOrEmpty<MaterialPropertyData>(o, "materialProperties");
    r.materialGroupCode = kjson::intOr(o, "materialGroupCode", 0);
    r.materialGroup = kjson::optionalRecord<MaterialGroupData>(o, "materialGroup");
    return r;
}

// Writes the 15 scalar fields in a fixed order. measureUnitDefine, materialGroupList,
// materialProperties, materialGroupCode and materialGroup are not written, so reading a record and
// writing it again drops them.
void MaterialOrService::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("code").value(code);
    out.key("name").value(name);
    out.key("description").value(description);
    out.key("technicalSpec").value(technicalSpec);
    out.key("measureUnitDefineCode").value(measureUnitDefineCode);
    out.key("companyUnitDefineDetID").value(companyUnitDefineDetID);
    out.key("productName").value(productName);
    out.key("producerName").value(producerName);
    out.key("proName").value(proName);
    out.key("scmCode").value(scmCode);
    out.key("irCode").value(irCode);
    out.key("gtItemNumber").value(gtItemNumber);
    out.key("supplierName").value(supplierName);
    // The -1 fallback from read is written out as -1, not as null.
    out.key("imageIden").value(imageIden);
    out.key("imageGroupID").value(imageGroupID);
    out.endObject();
}
