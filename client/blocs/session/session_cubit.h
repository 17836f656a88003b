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
#include "repository/session_repository.h"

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

// What the last published state changed, so that a screen can tell a
// finished load from a role chosen in the role selector.
enum class SessionChange {
    none,
    initialized,   // a user signed in
    loading,       // roles and permissions are being loaded
    loaded,        // roles, role, book and permissions are in
    loadFailed,    // the load stopped; loadFailure says why
    roleChanged,   // changeRole, or a choice in the role selector
    bookChanged,   // changeBook
    choiceFailed,  // a choice in the role selector could not be applied
    menuChanged,   // the selected menu entry changed
};

// Who works, in which role and book, with which permissions.
struct SessionState {
    std::optional<UserData> userData;
    std::shared_ptr<OrgChartPosition> role;
    std::shared_ptr<AccountingFiscalYear> year;
    PermissionLevels permissions;
    bool initialized = false;

    // The user's roles, as the last load found them.
    QList<std::shared_ptr<OrgChartPosition>> roles;
    // True from the start of a load until it succeeded; a failed load leaves
    // it set and says why in loadFailure.
    bool isLoading = false;
    bool loaded = false;
    QString loadFailure;
    // Why the last choice of role or book failed.
    QString choiceFailure;
    // The menu entry chosen last (its key), restored from the preferences.
    QString menuKey;
    SessionChange change = SessionChange::none;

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

// Loads the user's roles and the chosen role's permissions and restores the
// last role and book.
struct LoadRolesAndPermissions {};

// The role (and, when given, the book) the user picked in the role selector.
struct ChooseRole {
    std::shared_ptr<OrgChartPosition> role;
    std::shared_ptr<AccountingFiscalYear> book;  // none: the role only
};

// The app-wide session: set on sign-in, then by the load and the role and
// book choices. It alone holds roles, role, book and permissions; the
// stored choices and the request scope follow it.
class SessionCubit : public Bloc<SessionState> {
public:
    // Without a repository the session only holds what it is given.
    explicit SessionCubit(std::shared_ptr<SessionRepository> repository = nullptr);

    void initialize(const UserData& userData);
    void changeRole(std::shared_ptr<OrgChartPosition> role, PermissionLevels permissions);
    void changeBook(std::shared_ptr<AccountingFiscalYear> year);
    // Stores the chosen menu entry for the next screen and start.
    void selectMenuEntry(const QString& key);

private:
    QCoro::Task<> _loadRolesAndPermissions(LoadRolesAndPermissions event);
    // Stores the choice, loads the role's permissions and publishes both.
    QCoro::Task<> _applyChoice(ChooseRole event);
    void publishChange(SessionState next, SessionChange change);
    void updateScope(const SessionState& of);

    std::shared_ptr<SessionRepository> repository_;
    // Bumped by every sign-in and load: an older load that ends late is dropped.
    quint64 generation_ = 0;
};
