/*
 * Reads and writes DepartmentDependent, and on reading picks the subclass to build. Both codes are
 * required, and the type code is optional.
 */
#include "datamodel/department_dependent.h"

DepartmentDependent DepartmentDependent::read(const JsonValue& o) {
    DepartmentDependent r;
    r.dependentCode = kjson::requiredInt(o, "dependentCode");
    r.departmentCode = kjson::requiredInt(o, "departmentCode");
    r.dependencyTypeCode = kjson::optionalInt(o, "dependencyTypeCode");
    return r;
}

void DepartmentDependent::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("dependentCode").value(dependentCode);
    out.key("departmentCode").value(departmentCode);
    out.key("dependencyTypeCode").value(dependencyTypeCode);
    out.endObject();
}

// The record is read once as a plain DepartmentDependent and then copied into the chosen class.
// The subclasses add no fields, so writeJson gives the same output whichever was built.
std::shared_ptr<DepartmentDependent> DepartmentDependent::readShared(const JsonValue& object) {
    const DepartmentDependent plain = read(object);
    // An absent or null type code counts as 0 and yields the plain kind, as does any code other
    // than 1 or 2, such as 3.
    switch (plain.dependencyTypeCode.value_or(0)) {
        case 1:
            return std::make_shared<MasterDepartmentDependent>(plain);
        case 2:
            return std::make_shared<ObserverDepartmentDependent>(plain);
        default:
            return std::make_shared<DepartmentDependent>(plain);
    }
}
