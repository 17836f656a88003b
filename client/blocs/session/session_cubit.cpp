#include "blocs/session/session_cubit.h"

#include "datamodel/department.h"
#include "datamodel/permission_name.h"
#include "datamodel/person.h"

bool can(const PermissionLevels& levels, const QString& name) {
    return !searchPermissions(levels, name).isEmpty();
}

bool canAll(const PermissionLevels& levels, const QStringList& names) {
    return std::all_of(names.begin(), names.end(), [&](const QString& name) { return can(levels, name); });
}

std::shared_ptr<Tenant> tenantOfRole(const OrgChartPosition* role) {
    if (!role || !role->department || !role->department->person) return nullptr;
    return role->department->person->tenant;
}

QList<std::shared_ptr<AccountingFiscalYear>> booksOfRole(const OrgChartPosition* role) {
    const auto tenant = tenantOfRole(role);
    if (!tenant || !tenant->accountingFiscalYears) return {};
    return *tenant->accountingFiscalYears;
}

SessionState SessionState::copyWith(Patch patch) const {
    SessionState next = *this;
    if (patch.role) next.role = std::move(patch.role);
    if (patch.year) next.year = std::move(patch.year);
    if (patch.permissions) next.permissions = std::move(*patch.permissions);
    return next;
}

void SessionCubit::initialize(const UserData& userData) {
    publish(
        SessionState{.userData = userData, .role = {}, .year = {}, .permissions = {}, .initialized = true});
}

void SessionCubit::changeRole(std::shared_ptr<OrgChartPosition> role, PermissionLevels permissions) {
    SessionState next = state();
    next.role = std::move(role);
    next.permissions = std::move(permissions);
    publish(std::move(next));
}

void SessionCubit::changeBook(std::shared_ptr<AccountingFiscalYear> year) {
    publish(state().copyWith({.role = {}, .year = std::move(year), .permissions = {}}));
}
