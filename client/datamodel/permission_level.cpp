#include "datamodel/permission_level.h"

#include "datamodel/permission_name.h"

PermissionLevel PermissionLevel::read(const JsonValue& o) {
    PermissionLevel r;
    r.idenCode = kjson::requiredInt(o, "idenCode");
    r.name = kjson::requiredText(o, "name");
    r.description = kjson::optionalText(o, "description");
    r.permissionNames = kjson::requiredList<PermissionName>(o, "permissionNames");
    return r;
}

void PermissionLevel::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("idenCode").value(idenCode);
    out.key("name").value(name);
    out.key("description").value(description);
    out.key("permissionNames").records(permissionNames);
    out.endObject();
}

QList<std::shared_ptr<PermissionName>> searchPermissions(
    const QList<std::shared_ptr<PermissionLevel>>& levels, const QString& name) {
    const QString wanted = name.trimmed().toLower();
    QList<std::shared_ptr<PermissionName>> found;
    for (const auto& level : levels) {
        if (!level) continue;
        for (const auto& permission : level->permissionNames) {
            if (permission && permission->permName.toLower() == wanted) found.append(permission);
        }
    }
    return found;
}
