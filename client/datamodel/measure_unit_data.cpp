#include "datamodel/measure_unit_data.h"

MeasureUnitData MeasureUnitData::read(const JsonValue& o) {
    MeasureUnitData r;
    r.code = kjson::requiredInt(o, "code");
    r.unitName = kjson::requiredText(o, "unitName");
    r.description = kjson::textOr(o, "description");
    r.parentUnitCode = kjson::optionalInt(o, "parentUnitCode");
    r.parentConvertRate = kjson::optionalReal(o, "parentConvertRate");
    r.engBriefName = kjson::textOr(o, "engBriefName");
    r.engName = kjson::textOr(o, "engName");
    r.isScientificUnit = kjson::boolOr(o, "isScientificUnit", false);
    return r;
}

void MeasureUnitData::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("code").value(code);
    out.key("unitName").value(unitName);
    out.key("description").value(description);
    out.key("parentUnitCode").value(parentUnitCode);
    out.key("parentConvertRate").value(parentConvertRate);
    out.key("engBriefName").value(engBriefName);
    out.key("engName").value(engName);
    out.key("isScientificUnit").value(isScientificUnit);
    out.endObject();
}
