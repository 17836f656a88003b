/*
 * Keeps the signed-in user's session. Free helpers test permissions and follow a role through
 * department and person to its tenant and books. SessionCubit changes the state through sign-in,
 * role, book and menu calls and two async events. Every change goes through publishChange, which
 * tags the state with its SessionChange and, for some kinds, hands tenant and book to the
 * repository as request scope. The async handlers compare generation_ after each await with the
 * value they started with, and drop their result when a sign-in or newer load came in between.
 */
#include "blocs/session/session_cubit.h"

#include "blocs/session/session_texts.h"
#include "datamodel/department.h"
#include "datamodel/permission_name.h"
#include "datamodel/person.h"

bool can(const PermissionLevels& levels, const QString& name) {
    return !searchPermissions(levels, name).isEmpty();
}

bool canAll(const PermissionLevels& levels, const QStringList& names) {
    // std::all_of is true on an empty range, so an empty list of names always passes.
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

// Example: a patch with only year set copies this state and swaps the book. An engaged but empty
// permissions list does replace the permissions, since only an absent optional is skipped.
SessionState SessionState::copyWith(Patch patch) const {
    SessionState next = *this;
    if (patch.role) next.role = std::move(patch.role);
    if (patch.year) next.year = std::move(patch.year);
    if (patch.permissions) next.permissions = std::move(*patch.permissions);
    return next;
}

SessionCubit::SessionCubit(std::shared_ptr<SessionRepository> repository)
    : Bloc<SessionState>(SessionState{}), repository_(std::move(repository)) {
    on<LoadRolesAndPermissions>([this](LoadRolesAndPermissions e) { return _loadRolesAndPermissions(e); });
    on<ChooseRole>([this](ChooseRole e) { return _applyChoice(std::move(e)); });
}

void SessionCubit::publishChange(SessionState next, SessionChange change) {
    next.change = change;
    // A new user, role or book: the requests a listener sends on this state
    // go with its role and book. A load, a failure or a menu entry keeps the
    // scope the requests have (after signing out, none).
    if (change == SessionChange::initialized || change == SessionChange::roleChanged ||
        change == SessionChange::bookChanged || change == SessionChange::loaded)
        updateScope(next);
    publish(std::move(next));
}

void SessionCubit::updateScope(const SessionState& of) {
    // Tenant and book are sent separately: a role without a tenant sends no tenant ID, yet the
    // state's book ID still goes along.
    if (!repository_) return;
    const auto tenant = of.tenant();
    repository_->setScope(tenant ? std::optional<int>(tenant->tenantID) : std::nullopt,
                          of.year ? std::optional<int>(of.year->fiscalYearID) : std::nullopt);
}

void SessionCubit::initialize(const UserData& userData) {
    // Bumped so that a load still awaiting its reply drops its result instead of writing into the
    // new user's session.
    ++generation_;
    // A fresh state, so roles, load flags and failures from the previous user are gone.
    SessionState next{.userData = userData, .role = {}, .year = {}, .permissions = {}, .initialized = true};
    next.menuKey = repository_ ? repository_->lastMenuKey() : QString();
    publishChange(std::move(next), SessionChange::initialized);
}

void SessionCubit::changeRole(std::shared_ptr<OrgChartPosition> role, PermissionLevels permissions) {
    SessionState next = state();
    next.role = std::move(role);
    next.permissions = std::move(permissions);
    publishChange(std::move(next), SessionChange::roleChanged);
}

void SessionCubit::changeBook(std::shared_ptr<AccountingFiscalYear> year) {
    // Only year is set in the patch, so role and permissions stay, and a null year keeps the book
    // that was already there.
    publishChange(state().copyWith({.role = {}, .year = std::move(year), .permissions = {}}),
                  SessionChange::bookChanged);
}

void SessionCubit::selectMenuEntry(const QString& key) {
    // Stored before the state is published, whatever the listeners then do.
    if (repository_) repository_->saveLastMenuKey(key);
    SessionState next = state();
    next.menuKey = key;
    publishChange(std::move(next), SessionChange::menuChanged);
}

QCoro::Task<> SessionCubit::_loadRolesAndPermissions(LoadRolesAndPermissions) {
    // Each load takes a new generation; every later await checks it.
    const quint64 generation = ++generation_;
    SessionState loading = state();
    loading.isLoading = true;
    loading.loaded = false;
    loading.loadFailure.clear();
    if (repository_) loading.menuKey = repository_->lastMenuKey();
    publishChange(std::move(loading), SessionChange::loading);

    const auto fail = [this](QString why) {
        SessionState failed = state();
        failed.loadFailure = std::move(why);
        publishChange(std::move(failed), SessionChange::loadFailed);
    };
    if (!repository_) {
        // Without a repository nothing can be loaded, and the failure carries no reason text.
        fail(QString());
        co_return;
    }

    QList<std::shared_ptr<OrgChartPosition>> roles;
    QString failure;
    try {
        roles = co_await repository_->fetchPositions();
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    // A sign-in or newer load began during the await, so this run publishes nothing more.
    if (generation != generation_) co_return;
    if (!failure.isEmpty()) {
        fail(failure);
        co_return;
    }
    // Null entries are dropped before the emptiness test, so a list of only nulls counts as no
    // roles.
    roles.removeAll(nullptr);
    if (roles.isEmpty()) {
        fail(QString::fromUtf16(SessionTexts::notAssigned));
        co_return;
    }

    const std::optional<int> lastRole = repository_->lastRoleID();
    const std::optional<int> lastBook = repository_->lastFiscalYearID();
    std::shared_ptr<OrgChartPosition> role = roles.first();
    // Example: roles with IDs 3 and 7 and a stored role 7 pick 7. A stored 9, or none at all,
    // keeps the first, 3.
    for (const auto& candidate : roles)
        if (lastRole && candidate->positionID == *lastRole) {
            role = candidate;
            break;
        }
    const auto books = booksOfRole(role.get());
    std::shared_ptr<AccountingFiscalYear> book = books.isEmpty() ? nullptr : books.first();
    // The book follows the same rule within the chosen role's tenant. It is stored again so the
    // next start finds it, even when it fell back to the first.
    for (const auto& candidate : books)
        if (candidate && lastBook && candidate->fiscalYearID == *lastBook) {
            book = candidate;
            break;
        }
    if (book) repository_->saveLastFiscalYearID(book->fiscalYearID);

    PermissionLevels permissions;
    try {
        // The roles and book found above reach the state only if this permission fetch succeeds
        // too.
        permissions = co_await repository_->fetchPermissions(role->positionID, true);
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    if (generation != generation_) co_return;
    if (!failure.isEmpty()) {
        fail(failure);
        co_return;
    }
    SessionState next = state();
    next.roles = roles;
    next.role = role;
    next.permissions = permissions;
    // A role without books keeps the year already in the state.
    if (book) next.year = book;
    next.isLoading = false;
    next.loaded = true;
    next.loadFailure.clear();
    publishChange(std::move(next), SessionChange::loaded);
}

QCoro::Task<> SessionCubit::_applyChoice(ChooseRole event) {
    if (!repository_ || !event.role) co_return;
    // Read but not bumped, so a choice does not cancel a running load. A sign-in or load begun
    // during the fetch makes this result stale.
    const quint64 generation = generation_;
    // The stored keys keep the choice for the next screen even when loading
    // its permissions fails.
    repository_->saveLastRoleID(event.role->positionID);
    if (event.book) repository_->saveLastFiscalYearID(event.book->fiscalYearID);
    PermissionLevels permissions;
    QString failure;
    try {
        permissions = co_await repository_->fetchPermissions(event.role->positionID, false);
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    if (generation != generation_) co_return;
    SessionState next = state();
    if (!failure.isEmpty()) {
        // Role, book and permissions stay as they were; only the reason and the choiceFailed tag
        // change.
        next.choiceFailure = failure;
        publishChange(std::move(next), SessionChange::choiceFailed);
        co_return;
    }
    next.role = event.role;
    next.permissions = permissions;
    if (event.book) next.year = event.book;
    next.choiceFailure.clear();
    publishChange(std::move(next), SessionChange::roleChanged);
}
