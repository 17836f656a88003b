// The account group holder's kind choice, which needs no server.
#include "blocs/account_group/account_group_bloc.h"

#include <QtTest>

// The holder is built with a null API, so only its local handling of kind choices is exercised.
class AccountGroupBlocTest : public QObject {
    Q_OBJECT

private slots:
    void choosingAKindSetsTheEntityType_data();
    void choosingAKindSetsTheEntityType();
    void parentsOfEntityTypes();
};

// Each row gives a parent and an optional child choice and the expected entityType. changes says
// whether the shown data object is replaced.
void AccountGroupBlocTest::choosingAKindSetsTheEntityType_data() {
    QTest::addColumn<std::optional<int>>("parent");
    QTest::addColumn<std::optional<int>>("child");
    QTest::addColumn<int>("entityType");
    QTest::addColumn<bool>("changes");
    // A parent alone picks a default kind: 3 gives 31 and 1 gives 11.
    QTest::newRow("profit and loss: income") << std::optional<int>(3) << std::optional<int>() << 31 << true;
    QTest::newRow("balance sheet: current assets")
        << std::optional<int>(1) << std::optional<int>() << 11 << true;
    // A given child decides the kind, here 22.
    QTest::newRow("memorandum counter side") << std::optional<int>(2) << std::optional<int>(22) << 22 << true;
    // An unknown parent still replaces the data, but the kind stays 0.
    QTest::newRow("another parent keeps the kind")
        << std::optional<int>(9) << std::optional<int>() << 0 << true;
    // With nothing chosen, the same data object stays on show.
    QTest::newRow("nothing chosen") << std::optional<int>() << std::optional<int>() << 0 << false;
}

void AccountGroupBlocTest::choosingAKindSetsTheEntityType() {
    QFETCH(std::optional<int>, parent);
    QFETCH(std::optional<int>, child);
    QFETCH(int, entityType);
    QFETCH(bool, changes);
    auto bloc = std::make_shared<AccountGroupBloc>(nullptr);
    // Ignored while no group is shown.
    bloc->add(AccountGroupTypeChanged{3, std::nullopt});  // no group yet: nothing happens
    QVERIFY(!bloc->state().data);
    // QTRY is used because the new group may appear only after events are processed.
    bloc->add(NewAccountGroup{1});
    QTRY_VERIFY(bloc->state().data);
    const auto fresh = bloc->state().data;
    QCOMPARE(bloc->state().showState, FormShowState::insert);
    bloc->add(AccountGroupTypeChanged{parent, child});
    // Compares pointers, so it tells whether a new data object was made.
    QCOMPARE(bloc->state().data != fresh, changes);
    QCOMPARE(bloc->state().data->entityType, entityType);
    if (changes) QVERIFY(!bloc->state().mustSetData);  // the typed name and description stay
}

// Listed kinds map to their first digit: 11 to 1, 21 to 2, 31 to 3. 14, 18, 33 and 0 map to 0.
void AccountGroupBlocTest::parentsOfEntityTypes() {
    for (int type : {11, 12, 13, 15, 16, 17}) QCOMPARE(parentEntityType(type), 1);
    for (int type : {21, 22}) QCOMPARE(parentEntityType(type), 2);
    for (int type : {31, 32}) QCOMPARE(parentEntityType(type), 3);
    for (int type : {0, 14, 18, 33}) QCOMPARE(parentEntityType(type), 0);
}

QTEST_GUILESS_MAIN(AccountGroupBlocTest)
#include "account_group_bloc_test.moc"
