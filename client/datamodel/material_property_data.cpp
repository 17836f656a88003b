#include "datamodel/material_property_data.h"

#include "datamodel/material_property_item_data.h"

MaterialPropertyData MaterialPropertyData::read(const JsonValue& o) {
    MaterialPropertyData r;
    r.idenCode = kjson::requiredInt(o, "idenCode");
    r.propertyName = kjson::requiredText(o, "propertyName");
    r.propertyDescription = kjson::requiredText(o, "propertyDescription");
    r.isForced = kjson::optionalBool(o, "isForced");
    r.canCompare = kjson::optionalBool(o, "canCompare");
    r.isQuality = kjson::optionalBool(o, "isQuality");
    r.valueType = kjson::optionalInt(o, "valueType");
    r.minValue = kjson::optionalReal(o, "minValue");
    r.maxValue = kjson::optionalReal(o, "maxValue");
    r.unitCode = kjson::optionalInt(o, "unitCode");
    r.propGroupCode = kjson::optionalInt(o, "propGroupCode");
    r.canSearch = kjson::optionalBool(o, "canSearch");
    r.isInSideBar = kjson::optionalBool(o, "isInSideBar");
    r.isComboParam = kjson::optionalBool(o, "isComboParam");
    r.materialCode = kjson::requiredText(o, "materialCode");
    r.materialPropDescValue = kjson::requiredText(o, "materialPropDescValue");
    r.materialPropDefault = kjson::optionalInt(o, "materialPropDefault");
    r.materialPropDefaultPrice = kjson::optionalFractionalReal(o, "materialPropDefaultPrice");
    r.materialPropValue = kjson::optionalReal(o, "materialPropValue");
    r.matteredPrice = kjson::optionalBool(o, "matteredPrice");
    r.matteredSelect = kjson::optionalBool(o, "matteredSelect");
    r.materialPropertyItems = kjson::listOrEmpty<MaterialPropertyItemData>(o, "materialPropertyItems");
    return r;
}

void MaterialPropertyData::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("idenCode").value(idenCode);
    out.key("propertyName").value(propertyName);
    out.key("propertyDescription").value(propertyDescription);
    out.key("isForced").value(isForced);
    out.key("canCompare").value(canCompare);
    out.key("isQuality").value(isQuality);
    out.key("valueType").value(valueType);
    out.key("minValue").value(minValue);
    out.key("maxValue").value(maxValue);
    out.key("unitCode").value(unitCode);
    out.key("propGroupCode").value(propGroupCode);
    out.key("canSearch").value(canSearch);
    out.key("isInSideBar").value(isInSideBar);
    out.key("isComboParam").value(isComboParam);
    out.key("materialCode").value(materialCode);
    out.key("materialPropDescValue").value(materialPropDescValue);
    out.key("materialPropDefault").value(materialPropDefault);
    out.key("materialPropDefaultPrice").value(materialPropDefaultPrice);
    out.key("materialPropValue").value(materialPropValue);
    out.key("matteredPrice").value(matteredPrice);
    out.key("matteredSelect").value(matteredSelect);
    out.endObject();
}
