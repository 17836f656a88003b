#include "datamodel/permission_name.h"

PermissionName PermissionName::read(const JsonValue& o) {
    PermissionName r;
    r.idenCode = kjson::requiredInt(o, "idenCode");
    r.permissionNumber = kjson::optionalText(o, "permissionNumber");
    r.permName = kjson::requiredText(o, "permName");
    r.permissionDescription = kjson::optionalText(o, "permissionDescription");
    r.permissionType = kjson::optionalInt(o, "permissionType");
    r.isWorkShiftLimited = kjson::optionalBool(o, "isWorkShiftLimited");
    return r;
}

void PermissionName::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("idenCode").value(idenCode);
    out.key("permissionNumber").value(permissionNumber);
    out.key("permName").value(permName);
    out.key("permissionDescription").value(permissionDescription);
    out.key("permissionType").value(permissionType);
    out.key("isWorkShiftLimited").value(isWorkShiftLimited);
    out.endObject();
}
