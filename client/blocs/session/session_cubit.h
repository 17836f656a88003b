#pragma once

#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

#include "blocs/bloc.h"
#include "datamodel/accounting_fiscal_year.h"
#include "datamodel/orgchart_position.h"
#include "datamodel/permission_level.h"
#include "datamodel/tenant.h"
#include "datamodel/user_data.h"

using PermissionLevels = QList<std::shared_ptr<PermissionLevel>>;

// True when some level grants the permission (names compare case-blind, the
// asked name trimmed).
bool can(const PermissionLevels& levels, const QString& name);
// True when every name is granted; true for no names.
bool canAll(const PermissionLevels& levels, const QStringList& names);

// The role's tenant through department, person and tenant; null as soon as a
// link is missing.
std::shared_ptr<Tenant> tenantOfRole(const OrgChartPosition* role);
// The role tenant's books; empty when a link or the list is missing.
QList<std::shared_ptr<AccountingFiscalYear>> booksOfRole(const OrgChartPosition* role);

// Who works, in which role and book, with which permissions.
struct SessionState {
    std::optional<UserData> userData;
    std::shared_ptr<OrgChartPosition> role;
    std::shared_ptr<AccountingFiscalYear> year;
    PermissionLevels permissions;
    bool initialized = false;

    struct Patch {
        std::shared_ptr<OrgChartPosition> role;
        std::shared_ptr<AccountingFiscalYear> year;
        std::optional<PermissionLevels> permissions;
    };
    // A missing or null field keeps the present value; user and flag stay.
    SessionState copyWith(Patch patch = {}) const;

    std::shared_ptr<Tenant> tenant() const { return tenantOfRole(role.get()); }
    bool can(const QString& name) const { return ::can(permissions, name); }
    bool canAll(const QStringList& names) const { return ::canAll(permissions, names); }

    // Every change is a new state, even one that looks the same.
    friend bool operator==(const SessionState&, const SessionState&) { return false; }
};

// The app-wide session: set on sign-in, then by the role and book choices.
class SessionCubit : public Bloc<SessionState> {
public:
    SessionCubit() : Bloc<SessionState>(SessionState{}) {}

    void initialize(const UserData& userData);
    void changeRole(std::shared_ptr<OrgChartPosition> role, PermissionLevels permissions);
    void changeBook(std::shared_ptr<AccountingFiscalYear> year);
};
