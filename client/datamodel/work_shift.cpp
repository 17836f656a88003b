#include "datamodel/work_shift.h"

WorkShift WorkShift::read(const JsonValue& o) {
    WorkShift r;
    r.code = kjson::requiredInt(o, "code");
    r.shiftName = kjson::optionalText(o, "shiftName");
    r.startTime = kjson::optionalTime(o, "startTime");
    r.endTime = kjson::optionalTime(o, "endTime");
    r.description = kjson::optionalText(o, "description");
    return r;
}

void WorkShift::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("code").value(code);
    out.key("shiftName").value(shiftName);
    out.key("startTime").value(formatDuration(startTime));
    out.key("endTime").value(formatDuration(endTime));
    out.key("description").value(description);
    out.endObject();
}
