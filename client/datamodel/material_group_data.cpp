/*
 * Reads and writes one node of the group tree, including its nested children. Children are read
 * from either an array or a text holding an array, and are written back as text. The remaining
 * methods treat childGroups as loaded on demand, creating the list when it is first needed.
 */
#include "datamodel/material_group_data.h"

MaterialGroupData MaterialGroupData::read(const JsonValue& o) {
    MaterialGroupData r;
    r.code = kjson::requiredInt(o, "code");
    r.groupName = kjson::requiredText(o, "groupName");
    r.description = kjson::optionalText(o, "description");
    r.imageIden = kjson::optionalInt(o, "imageIden");
    r.measureUnitDefineCode = kjson::optionalInt(o, "measureUnitDefineCode");
    r.imageGroupID = kjson::optionalInt(o, "imageGroupID");
    r.materialType = kjson::optionalInt(o, "materialType");
    r.tenantID = kjson::optionalInt(o, "tenantID");
    r.hasChild = kjson::requiredBool(o, "hasChild");
    // A "" value counts as no children. A string is parsed as array text, matching the
    // recordsAsText form that writeJson produces. Each nested level passes through DepthGuard.
    r.childGroups =
        kjson::optionalList<MaterialGroupData>(o, "childGroups", true, kjson::ListForm::arrayOrText);
    return r;
}

void MaterialGroupData::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("code").value(code);
    out.key("groupName").value(groupName);
    out.key("description").value(description);
    out.key("imageIden").value(imageIden);
    out.key("measureUnitDefineCode").value(measureUnitDefineCode);
    out.key("imageGroupID").value(imageGroupID);
    out.key("materialType").value(materialType);
    out.key("tenantID").value(tenantID);
    out.key("hasChild").value(hasChild);
    // No children is written as null; an empty list is written as the string "[]".
    out.key("childGroups").recordsAsText(childGroups);
    out.endObject();
}

QList<std::shared_ptr<MaterialGroupData>> MaterialGroupData::getChildren() const {
    // No list gives an empty list, so callers need not test for none.
    return childGroups.value_or(QList<std::shared_ptr<MaterialGroupData>>{});
}

bool MaterialGroupData::hasChildrenButNotLoaded() const {
    // A node marked hasChild whose list is none or empty counts as not loaded, so it still does
    // after clearChildren.
    return hasChild && (!childGroups || childGroups->isEmpty());
}

void MaterialGroupData::addChildren(const QList<std::shared_ptr<MaterialGroupData>>& children) {
    // Creates the list on first use so that appending works when none was read.
    if (!childGroups) childGroups.emplace();
    childGroups->append(children);
}

void MaterialGroupData::clearChildren() {
    // Leaves an empty list rather than none, so writeJson then writes "[]" text instead of null.
    if (!childGroups) childGroups.emplace();
    childGroups->clear();
}
