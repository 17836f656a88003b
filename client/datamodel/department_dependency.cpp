/*
 * Reads and writes a DepartmentDependency. idenCode is required and throws when missing, null or
 * out of int range. The type and code fields are optional integers. The department key may carry a
 * whole nested Department, which is why department.h is included here.
 */
#include "datamodel/department_dependency.h"

#include "datamodel/department.h"

DepartmentDependency DepartmentDependency::read(const JsonValue& o) {
    DepartmentDependency r;
    r.idenCode = kjson::requiredInt(o, "idenCode");
    r.dependencyType = kjson::optionalInt(o, "dependencyType");
    r.dependentType = kjson::optionalInt(o, "dependentType");
    r.dependentCode = kjson::optionalInt(o, "dependentCode");
    r.departmentCode = kjson::optionalInt(o, "departmentCode");
    r.department = kjson::optionalRecord<Department>(o, "department");
    return r;
}

void DepartmentDependency::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("idenCode").value(idenCode);
    out.key("dependencyType").value(dependencyType);
    out.key("dependentType").value(dependentType);
    out.key("dependentCode").value(dependentCode);
    out.key("departmentCode").value(departmentCode);
    out.key("department").record(department);
    out.endObject();
}
