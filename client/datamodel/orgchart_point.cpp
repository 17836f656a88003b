#include "datamodel/orgchart_point.h"

#include "datamodel/department.h"
#include "datamodel/orgchart_position.h"
#include "datamodel/personnel.h"

OrgChartPoint OrgChartPoint::read(const JsonValue& o) {
    OrgChartPoint r;
    r.idenCode = kjson::requiredInt(o, "idenCode");
    r.positionId = kjson::optionalInt(o, "positionId");
    r.departmentCode = kjson::optionalInt(o, "departmentCode");
    r.workShiftCode = kjson::optionalInt(o, "workShiftCode");
    r.personnelCode = kjson::optionalInt(o, "personnelCode");
    r.pointStartDate = kjson::optionalDate(o, "pointStartDate");
    r.pointEndDate = kjson::optionalDate(o, "pointEndDate");
    r.description = kjson::optionalText(o, "description");
    r.isSubstitute = kjson::optionalBool(o, "isSubstitute");
    r.personnel = kjson::optionalRecord<Personnel>(o, "personnel");
    r.department = kjson::optionalRecord<Department>(o, "department");
    r.orgChartPosition = kjson::optionalRecord<OrgChartPosition>(o, "orgChartPosition");
    return r;
}

void OrgChartPoint::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("idenCode").value(idenCode);
    out.key("positionId").value(positionId);
    out.key("departmentCode").value(departmentCode);
    out.key("workShiftCode").value(workShiftCode);
    out.key("personnelCode").value(personnelCode);
    out.key("pointStartDate").value(pointStartDate);
    out.key("pointEndDate").value(pointEndDate);
    out.key("description").value(description);
    out.key("isSubstitute").value(isSubstitute);
    out.key("personnel").record(personnel);
    out.key("department").record(department);
    out.key("orgChartPosition").record(orgChartPosition);
    out.endObject();
}
