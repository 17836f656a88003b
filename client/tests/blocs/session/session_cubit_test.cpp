// The session: permission tests, the role's tenant and books, and what each
// operation keeps.
#include "blocs/session/session_cubit.h"

#include <httplib.h>

#include <QSettings>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "datamodel/department.h"
#include "datamodel/permission_name.h"
#include "datamodel/person.h"
#include "repository/api_client.h"
#include "repository/client_settings.h"
#include "repository/session_repository.h"
#include "scripted_https_server.h"
#include "services/secure_store.h"
#include "test_certificates.h"
#include "test_environment.h"

using namespace Qt::StringLiterals;

namespace {

PermissionLevels levelsWith(const QStringList& names) {
    auto level = std::make_shared<PermissionLevel>();
    level->idenCode = 1;
    level->name = u"level"_s;
    for (const QString& name : names) {
        auto permission = std::make_shared<PermissionName>();
        permission->permName = name;
        level->permissionNames.append(permission);
    }
    return {level};
}

std::shared_ptr<OrgChartPosition> roleWithBooks(int id, std::optional<QList<int>> bookIds) {
    auto role = std::make_shared<OrgChartPosition>();
    role->positionID = id;
    role->department = std::make_shared<Department>();
    role->department->person = std::make_shared<Person>();
    role->department->person->tenant = std::make_shared<Tenant>();
    if (bookIds) {
        role->department->person->tenant->accountingFiscalYears.emplace();
        for (int bookId : *bookIds) {
            auto book = std::make_shared<AccountingFiscalYear>();
            book->fiscalYearID = bookId;
            role->department->person->tenant->accountingFiscalYears->append(book);
        }
    }
    return role;
}

}  // namespace

class SessionCubitTest : public QObject {
    Q_OBJECT

private slots:
    void permissionNamesCompare_data();
    void permissionNamesCompare();
    void canAllNeedsEveryName();
    void tenantNeedsEveryLink_data();
    void tenantNeedsEveryLink();
    void operationsKeepTheRest();
    void signingInAgainClearsThePreviousUser();
    void aLoadThatEndsAfterTheNextSignInIsDropped();
    void listenersOfANewBookSendWithItsScope();
};

void SessionCubitTest::permissionNamesCompare_data() {
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("same") << QStringList{u"dashboard.show"_s} << u"dashboard.show"_s << true;
    QTest::newRow("asked in other case, with blanks")
        << QStringList{u"dashboard.show"_s} << u" Dashboard.Show "_s << true;
    QTest::newRow("stored in other case") << QStringList{u"Dashboard.SHOW"_s} << u"dashboard.show"_s << true;
    QTest::newRow("stored with a trailing blank")
        << QStringList{u"dashboard.show "_s} << u"dashboard.show"_s << false;
    QTest::newRow("other name") << QStringList{u"material.read"_s} << u"dashboard.show"_s << false;
    QTest::newRow("no permissions") << QStringList{} << u"dashboard.show"_s << false;
}

void SessionCubitTest::permissionNamesCompare() {
    QFETCH(QStringList, granted);
    QFETCH(QString, asked);
    QFETCH(bool, allowed);
    QCOMPARE(can(levelsWith(granted), asked), allowed);
    SessionCubit cubit;
    cubit.changeRole(roleWithBooks(1, {}), levelsWith(granted));
    QCOMPARE(cubit.state().can(asked), allowed);
}

void SessionCubitTest::canAllNeedsEveryName() {
    const PermissionLevels levels = levelsWith({u"a.show"_s, u"b.show"_s});
    QVERIFY(canAll(levels, {}));
    QVERIFY(canAll({}, {}));
    QVERIFY(canAll(levels, {u"a.show"_s, u"B.show"_s}));
    QVERIFY(!canAll(levels, {u"a.show"_s, u"c.show"_s}));
    // Names from two levels together.
    PermissionLevels two = levelsWith({u"a.show"_s});
    two.append(levelsWith({u"c.show"_s}));
    QVERIFY(canAll(two, {u"a.show"_s, u"c.show"_s}));
}

void SessionCubitTest::tenantNeedsEveryLink_data() {
    QTest::addColumn<int>("cut");  // 0 none, 1 department, 2 person, 3 tenant
    QTest::newRow("all links") << 0;
    QTest::newRow("no department") << 1;
    QTest::newRow("no person") << 2;
    QTest::newRow("no tenant") << 3;
}

void SessionCubitTest::tenantNeedsEveryLink() {
    QFETCH(int, cut);
    auto role = roleWithBooks(1, QList<int>{4, 5});
    const auto tenant = role->department->person->tenant;
    if (cut == 3) role->department->person->tenant.reset();
    if (cut == 2) role->department->person.reset();
    if (cut == 1) role->department.reset();
    SessionCubit cubit;
    cubit.changeRole(role, {});
    QCOMPARE(cubit.state().tenant(), cut == 0 ? tenant : nullptr);
    QCOMPARE(booksOfRole(role.get()).size(), cut == 0 ? 2 : 0);
    QVERIFY(booksOfRole(roleWithBooks(2, std::nullopt).get()).isEmpty());
}

void SessionCubitTest::operationsKeepTheRest() {
    SessionCubit cubit;
    QObject context;
    int delivered = 0;
    cubit.subscribe(&context, [&](const SessionState&, const SessionState&) { ++delivered; });
    QVERIFY(!cubit.state().initialized);

    UserData user;
    user.userID = 9;
    cubit.initialize(user);
    const auto role = roleWithBooks(1, QList<int>{4});
    cubit.changeRole(role, levelsWith({u"dashboard.show"_s}));
    const auto book = booksOfRole(role.get()).first();
    cubit.changeBook(book);
    QCOMPARE(cubit.state().role, role);
    QCOMPARE(cubit.state().year, book);
    QVERIFY(cubit.state().initialized);
    QCOMPARE(cubit.state().userData->userID, 9);

    const auto other = roleWithBooks(2, {});
    cubit.changeRole(other, {});
    QCOMPARE(cubit.state().year, book);  // the book stays with a new role
    QVERIFY(cubit.state().permissions.isEmpty());
    QCOMPARE(cubit.state().userData->userID, 9);

    // copyWith replaces, never clears.
    const SessionState same = cubit.state().copyWith({});
    QCOMPARE(same.role, other);
    QCOMPARE(same.year, book);
    // Every change is delivered, even one that changes nothing.
    cubit.changeBook(book);
    QCOMPARE(delivered, 5);
}

void SessionCubitTest::signingInAgainClearsThePreviousUser() {
    SessionCubit cubit;
    UserData first;
    first.userID = 1;
    cubit.initialize(first);
    cubit.changeRole(roleWithBooks(1, QList<int>{4}), levelsWith({u"dashboard.show"_s}));
    cubit.changeBook(std::make_shared<AccountingFiscalYear>());
    UserData second;
    second.userID = 2;
    cubit.initialize(second);
    QCOMPARE(cubit.state().userData->userID, 2);
    QVERIFY(!cubit.state().role);
    QVERIFY(!cubit.state().year);
    QVERIFY(cubit.state().permissions.isEmpty());
    QVERIFY(cubit.state().initialized);
}

void SessionCubitTest::aLoadThatEndsAfterTheNextSignInIsDropped() {
    TestEnvironment environment;
    SecureStore::setShared(std::make_shared<InMemorySecureStore>());
    TestCertificates certificates;
    QVERIFY(certificates.isValid());
    ScriptedHttpsServer server(certificates.serverCertificate(), certificates.serverKey());
    // The first user's roles answer only once released, after the second
    // user has signed in and loaded.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        std::atomic<int> calls{0};
    };
    auto gate = std::make_shared<Gate>();
    server.routes().Get("/api/auth/pos", [gate](const httplib::Request&, httplib::Response& response) {
        const int call = ++gate->calls;
        if (call == 1) {
            std::unique_lock lock(gate->mutex);
            gate->changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate->released; });
        }
        response.set_content(R"({"success":true,"list":[{"positionID":)" + std::to_string(call) +
                                 R"(,"departmentCode":1,"workShiftCode":1,"positionName":"r"}]})",
                             "application/json");
    });
    server.routes().Get(R"(/api/auth/perm/\d+)", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"success":true,"list":[]})", "application/json");
    });
    QVERIFY(server.start());
    QSettings().setValue(client_settings::baseUrlKey, server.baseUrl());
    QSettings().setValue(client_settings::caCertificatesKey, certificates.caCertificate());
    ApiClient::reset();
    ApiClient::init();

    auto cubit =
        std::make_shared<SessionCubit>(std::make_shared<SessionRepository>(ApiClient::sharedPointer()));
    UserData first;
    first.userID = 1;
    cubit->initialize(first);
    cubit->add(LoadRolesAndPermissions{});
    QTRY_COMPARE(gate->calls.load(), 1);

    UserData second;
    second.userID = 2;
    cubit->initialize(second);
    cubit->add(LoadRolesAndPermissions{});
    QTRY_VERIFY(cubit->state().loaded);
    QCOMPARE(cubit->state().role->positionID, 2);

    {
        std::lock_guard lock(gate->mutex);
        gate->released = true;
    }
    gate->changed.notify_all();
    QTest::qWait(500);
    // The first user's roles never reach the second user's session.
    QCOMPARE(cubit->state().userData->userID, 2);
    QCOMPARE(cubit->state().role->positionID, 2);
    QCOMPARE(cubit->state().roles.size(), 1);
    ApiClient::reset();
}

// A screen that reads its figures again when the book changes sends them
// with the new book: the requests' scope is set before the state goes out.
void SessionCubitTest::listenersOfANewBookSendWithItsScope() {
    TestEnvironment environment;
    ApiClient::reset();
    ApiClient::init();
    const auto api = ApiClient::sharedPointer();
    SessionCubit cubit(std::make_shared<SessionRepository>(api));
    QList<std::optional<int>> seenBooks;
    QObject context;
    cubit.subscribe(&context, [&](const SessionState&, const SessionState&) {
        seenBooks.append(api->scopeFiscalYearID());
    });
    UserData user;
    user.userID = 3;
    cubit.initialize(user);
    const auto role = roleWithBooks(1, QList<int>{4, 7});
    cubit.changeRole(role, {});
    cubit.changeBook(booksOfRole(role.get()).last());
    cubit.changeBook(booksOfRole(role.get()).first());
    QCOMPARE(seenBooks, (QList<std::optional<int>>{std::nullopt, std::nullopt, 7, 4}));
    ApiClient::reset();
}

QTEST_GUILESS_MAIN(SessionCubitTest)
#include "session_cubit_test.moc"
