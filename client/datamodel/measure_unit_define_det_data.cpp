#include "datamodel/measure_unit_define_det_data.h"

#include "datamodel/measure_unit_data.h"

MeasureUnitDefineDetData MeasureUnitDefineDetData::read(const JsonValue& o) {
    MeasureUnitDefineDetData r;
    r.idenCode = kjson::requiredInt(o, "idenCode");
    r.defineIdenCode = kjson::requiredInt(o, "defineIdenCode");
    r.measureUnitCode = kjson::requiredInt(o, "measureUnitCode");
    r.stepNo = kjson::optionalInt(o, "stepNo");
    r.relatedDefineDetID = kjson::optionalInt(o, "relatedDefineDetID");
    r.convertRate = kjson::optionalReal(o, "convertRate");
    r.description = kjson::textOr(o, "description");
    r.measureUnit = kjson::requiredRecord<MeasureUnitData>(o, "measureUnit");
    return r;
}

void MeasureUnitDefineDetData::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("idenCode").value(idenCode);
    out.key("defineIdenCode").value(defineIdenCode);
    out.key("measureUnitCode").value(measureUnitCode);
    out.key("stepNo").value(stepNo);
    out.key("relatedDefineDetID").value(relatedDefineDetID);
    out.key("convertRate").value(convertRate);
    out.key("description").value(description);
    out.key("measureUnit").record(measureUnit);
    out.endObject();
}
