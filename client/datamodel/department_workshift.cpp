/*
 * Reads and writes a department's work shift. The department and shift codes are required, and the
 * template, audit and time fields are optional. Start and end times come from text through
 * optionalTime as microsecond durations and go back out through formatDuration. The department and
 * workShift keys may carry whole nested records.
 */
#include "datamodel/department_workshift.h"

#include "datamodel/department.h"
#include "datamodel/work_shift.h"

DepartmentWorkShift DepartmentWorkShift::read(const JsonValue& o) {
    DepartmentWorkShift r;
    r.departmentCode = kjson::requiredInt(o, "departmentCode");
    r.workShiftCode = kjson::requiredInt(o, "workShiftCode");
    r.orgChartTemplateID = kjson::optionalInt(o, "orgChartTemplateID");
    r.orgChartTemplateEnforce = kjson::optionalInt(o, "orgChartTemplateEnforce");
    r.shiftDeletedUserId = kjson::optionalInt(o, "shiftDeletedUserId");
    r.shiftCreateDateTime = kjson::optionalDate(o, "shiftCreateDateTime");
    r.shiftDeletedDateTime = kjson::optionalDate(o, "shiftDeletedDateTime");
    // optionalTime returns none for text with fewer than two colon-separated parts, rather than
    // throwing. "8:30" gives 30,600,000,000 microseconds, and seconds with a fraction such as
    // "30.5" throw.
    r.startTime = kjson::optionalTime(o, "startTime");
    r.endTime = kjson::optionalTime(o, "endTime");
    r.isTemporaryShift = kjson::optionalBool(o, "isTemporaryShift");
    // The nested Department may itself carry departmentWorkShifts, so reading can recurse back
    // into this type.
    r.department = kjson::optionalRecord<Department>(o, "department");
    r.workShift = kjson::optionalRecord<WorkShift>(o, "workShift");
    return r;
}

void DepartmentWorkShift::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("departmentCode").value(departmentCode);
    out.key("workShiftCode").value(workShiftCode);
    out.key("orgChartTemplateID").value(orgChartTemplateID);
    out.key("orgChartTemplateEnforce").value(orgChartTemplateEnforce);
    out.key("shiftDeletedUserId").value(shiftDeletedUserId);
    out.key("shiftCreateDateTime").value(shiftCreateDateTime);
    out.key("shiftDeletedDateTime").value(shiftDeletedDateTime);
    out.key("startTime").value(formatDuration(startTime));
    out.key("endTime").value(formatDuration(endTime));
    out.key("isTemporaryShift").value(isTemporaryShift);
    out.key("department").record(department);
    out.key("workShift").record(workShift);
    out.endObject();
}
