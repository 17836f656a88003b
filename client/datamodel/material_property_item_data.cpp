#include "datamodel/material_property_item_data.h"

MaterialPropertyItemData MaterialPropertyItemData::read(const JsonValue& o) {
    MaterialPropertyItemData r;
    r.propertyIdenCode = kjson::requiredInt(o, "propertyIdenCode");
    r.propertyValue = kjson::requiredInt(o, "propertyValue");
    r.propertyType = kjson::requiredInt(o, "propertyType");
    r.parentPropertyValue = kjson::optionalInt(o, "parentPropertyValue");
    r.propertyName = kjson::requiredText(o, "propertyName");
    r.expireDate = kjson::optionalDate(o, "expireDate");
    r.produceDate = kjson::optionalDate(o, "produceDate");
    r.itemIsSelected = kjson::requiredBool(o, "itemIsSelected");
    return r;
}

void MaterialPropertyItemData::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("propertyIdenCode").value(propertyIdenCode);
    out.key("propertyValue").value(propertyValue);
    out.key("propertyType").value(propertyType);
    out.key("parentPropertyValue").value(parentPropertyValue);
    out.key("propertyName").value(propertyName);
    out.key("expireDate").value(expireDate);
    out.key("produceDate").value(produceDate);
    out.key("itemIsSelected").value(itemIsSelected);
    out.endObject();
}
