#include "datamodel/orgchart_position.h"

#include "datamodel/department.h"
#include "datamodel/orgchart_point.h"
#include "datamodel/work_shift.h"

OrgChartPosition OrgChartPosition::read(const JsonValue& o) {
    OrgChartPosition r;
    r.positionID = kjson::requiredInt(o, "positionID");
    r.departmentCode = kjson::requiredInt(o, "departmentCode");
    r.workShiftCode = kjson::requiredInt(o, "workShiftCode");
    r.parentPositionId = kjson::optionalInt(o, "parentPositionId");
    r.templatePositionId = kjson::optionalInt(o, "templatePositionId");
    r.positionName = kjson::optionalText(o, "positionName");
    r.description = kjson::optionalText(o, "description");
    r.isShiftBoss = kjson::optionalBool(o, "isShiftBoss");
    r.isNecessary = kjson::optionalBool(o, "isNecessary");
    r.canHaveReplacement = kjson::optionalBool(o, "canHaveReplacement");
    r.canHaveWorkSchedule = kjson::optionalBool(o, "canHaveWorkSchedule");
    r.department = kjson::optionalRecord<Department>(o, "department");
    r.childOrgChartPositions = kjson::optionalList<OrgChartPosition>(o, "childOrgChartPositions");
    r.parentOrgChartPosition = kjson::optionalRecord<OrgChartPosition>(o, "parentOrgChartPosition");
    r.workShift = kjson::optionalRecord<WorkShift>(o, "workShift");
    r.orgChartPoints = kjson::optionalList<OrgChartPoint>(o, "orgChartPoints");
    return r;
}

void OrgChartPosition::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("positionID").value(positionID);
    out.key("departmentCode").value(departmentCode);
    out.key("workShiftCode").value(workShiftCode);
    out.key("parentPositionId").value(parentPositionId);
    out.key("templatePositionId").value(templatePositionId);
    out.key("positionName").value(positionName);
    out.key("description").value(description);
    out.key("isShiftBoss").value(isShiftBoss);
    out.key("isNecessary").value(isNecessary);
    out.key("canHaveReplacement").value(canHaveReplacement);
    out.key("canHaveWorkSchedule").value(canHaveWorkSchedule);
    out.key("department").record(department);
    out.key("childOrgChartPositions").records(childOrgChartPositions);
    out.key("parentOrgChartPosition").record(parentOrgChartPosition);
    out.key("workShift").record(workShift);
    out.key("orgChartPoints").records(orgChartPoints);
    out.endObject();
}
