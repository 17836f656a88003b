/*
 * Reads and writes a Department together with every related record it may carry. The included
 * headers give complete types for the classes that department.h only forward-declares; the nested
 * readers and writers need these. read can recurse into itself through parentDepartment and
 * childDepartments, and into related types that in turn may hold a Department. writeJson uses the
 * same key names as read.
 */
#include "datamodel/department.h"

#include "datamodel/department_dependency.h"
#include "datamodel/department_dependent.h"
#include "datamodel/department_workshift.h"
#include "datamodel/orgchart_point.h"
#include "datamodel/orgchart_position.h"
#include "datamodel/person.h"

Department Department::read(const JsonValue& o) {
    Department r;
    // Only the two codes are required: a missing or null value, or one that is not an int-range
    // integer, throws with the key's name.
    r.code = kjson::requiredInt(o, "code");
    r.personCode = kjson::requiredInt(o, "personCode");
    // The optional text readers give none for an absent or null key. Empty text stays an empty
    // string, and a non-text value throws.
    r.departmentTitle = kjson::optionalText(o, "departmentTitle");
    r.departmentName = kjson::optionalText(o, "departmentName");
    r.departmentType = kjson::optionalInt(o, "departmentType");
    r.departmentBusinessType = kjson::optionalInt(o, "departmentBusinessType");
    r.parentNode = kjson::optionalInt(o, "parentNode");
    r.address = kjson::optionalText(o, "address");
    r.phoneNo = kjson::optionalText(o, "phoneNo");
    r.faxNo = kjson::optionalText(o, "faxNo");
    r.description = kjson::optionalText(o, "description");
    r.workShiftTypeCode = kjson::optionalInt(o, "workShiftTypeCode");
    // Two keys, dependedDepartments and departmentDependents, are each read as a list of the same
    // DepartmentDependent type and kept apart.
    r.dependedDepartments = kjson::optionalList<DepartmentDependent>(o, "dependedDepartments");
    r.orgChartPositions = kjson::optionalList<OrgChartPosition>(o, "orgChartPositions");
    r.orgChartPoints = kjson::optionalList<OrgChartPoint>(o, "orgChartPoints");
    r.departmentDependencies = kjson::optionalList<DepartmentDependency>(o, "departmentDependencies");
    r.departmentDependents = kjson::optionalList<DepartmentDependent>(o, "departmentDependents");
    // A single nested record goes through optionalRecord, a list through optionalList; writeJson
    // mirrors this with record and records.
    r.person = kjson::optionalRecord<Person>(o, "person");
    r.parentDepartment = kjson::optionalRecord<Department>(o, "parentDepartment");
    r.childDepartments = kjson::optionalList<Department>(o, "childDepartments");
    r.departmentWorkShifts = kjson::optionalList<DepartmentWorkShift>(o, "departmentWorkShifts");
    return r;
}

// Every key is written, including those whose optional holds none, in the order read takes them.
void Department::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("code").value(code);
    out.key("personCode").value(personCode);
    out.key("departmentTitle").value(departmentTitle);
    out.key("departmentName").value(departmentName);
    out.key("departmentType").value(departmentType);
    out.key("departmentBusinessType").value(departmentBusinessType);
    out.key("parentNode").value(parentNode);
    out.key("address").value(address);
    out.key("phoneNo").value(phoneNo);
    out.key("faxNo").value(faxNo);
    out.key("description").value(description);
    out.key("workShiftTypeCode").value(workShiftTypeCode);
    out.key("dependedDepartments").records(dependedDepartments);
    out.key("orgChartPositions").records(orgChartPositions);
    out.key("orgChartPoints").records(orgChartPoints);
    out.key("departmentDependencies").records(departmentDependencies);
    out.key("departmentDependents").records(departmentDependents);
    // The nested person and parent department are written as whole records, not as codes.
    out.key("person").record(person);
    out.key("parentDepartment").record(parentDepartment);
    out.key("childDepartments").records(childDepartments);
    out.key("departmentWorkShifts").records(departmentWorkShifts);
    out.endObject();
}
