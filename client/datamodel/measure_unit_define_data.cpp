#include "datamodel/measure_unit_define_data.h"

#include "datamodel/measure_unit_define_det_data.h"

MeasureUnitDefineData MeasureUnitDefineData::read(const JsonValue& o) {
    MeasureUnitDefineData r;
    r.idenCode = kjson::requiredInt(o, "idenCode");
    r.unitDefineName = kjson::requiredText(o, "unitDefineName");
    r.description = kjson::textOr(o, "description");
    r.measureUnitDefineDets = kjson::requiredList<MeasureUnitDefineDetData>(o, "measureUnitDefineDets",
                                                                            kjson::ListForm::arrayOrText);
    return r;
}

void MeasureUnitDefineData::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("idenCode").value(idenCode);
    out.key("unitDefineName").value(unitDefineName);
    out.key("description").value(description);
    out.key("measureUnitDefineDets").recordsAsText(measureUnitDefineDets);
    out.endObject();
}
