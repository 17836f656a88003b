// The session: permission tests, the role's tenant and books, and what each
// operation keeps.
#include "blocs/session/session_cubit.h"

#include <QtTest>

#include "datamodel/department.h"
#include "datamodel/permission_name.h"
#include "datamodel/person.h"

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

QTEST_GUILESS_MAIN(SessionCubitTest)
#include "session_cubit_test.moc"
