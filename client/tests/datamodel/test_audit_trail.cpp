// A page of the audit trail as the client reads it: every kind of field value
// as text, none for null, the accounts' names by id, and a value that is a
// record or a list refused.
#include <QtTest>

#include "datamodel/audit_trail.h"

using namespace Qt::StringLiterals;

class AuditTrailTest : public QObject {
    Q_OBJECT

private slots:
    void aPageReadsEveryValueAsText();
    void aValueThatIsARecordOrAListIsRefused_data();
    void aValueThatIsARecordOrAListIsRefused();
};

void AuditTrailTest::aPageReadsEveryValueAsText() {
    // The sample covers each value kind: integers, an empty and a non-empty string, a large
    // integer, booleans and a null; the accounts map has one key that is not a number.
    const QByteArray text =
        R"({"records": [{"recordID": 9007199254740000, "recordedAt": "2024-05-10T09:30:00.000",
        "userID": 4, "username": "maryam", "positionID": 2, "address": "10.0.0.7", "kind": "line.update",
        "entity": "line", "entityID": 77, "voucherID": 12, "changes": [
          {"field": "accountID", "before": 3, "after": 5},
          {"field": "lineDescription", "before": "", "after": "اجاره"},
          {"field": "debit", "before": 1000000000000000, "after": 0},
          {"field": "reality", "before": false, "after": true},
          {"field": "lineDateTime", "before": null, "after": "2024-05-10T00:00:00"}]}],
        "accounts": {"3": "1/01 صندوق", "5": "1/02/001 ملی", "x": "not an id"},
        "nextCursor": "9007199254740000"})";
    AuditTrailPage page;
    // parseObject hands the parsed root object to the callback, where the page is read into the
    // outer variable.
    kjson::parseObject(text, [&](const JsonValue& obj) { page = readAuditTrailPage(obj); });
    QCOMPARE(page.records.size(), 1);
    const AuditRecord& r = *page.records[0];
    // The record id is kept as a 64-bit integer and compared exactly.
    QCOMPARE(r.recordID, 9007199254740000LL);
    QCOMPARE(r.kind, u"line.update"_s);
    QCOMPARE(r.entityID, std::optional<qint64>(77));
    QCOMPARE(r.voucherID, std::optional<int>(12));
    QCOMPARE(r.recordedAt->date(), QDate(2024, 5, 10));
    // Each value becomes its JSON text: numbers in plain digits even at 1000000000000000, booleans
    // as "false" and "true"; a null becomes no value, while an empty string stays an empty string.
    const QList<AuditFieldChange> expected = {{u"accountID"_s, u"3"_s, u"5"_s},
                                              {u"lineDescription"_s, u""_s, u"اجاره"_s},
                                              {u"debit"_s, u"1000000000000000"_s, u"0"_s},
                                              {u"reality"_s, u"false"_s, u"true"_s},
                                              {u"lineDateTime"_s, std::nullopt, u"2024-05-10T00:00:00"_s}};
    QCOMPARE(r.changes, expected);
    // The key "x" is not an id, so it is dropped and two accounts remain.
    QCOMPARE(page.accounts.size(), 2);
    QCOMPARE(page.accounts.value(5), u"1/02/001 ملی"_s);
    QCOMPARE(page.nextCursor, std::optional<QString>(u"9007199254740000"_s));
}

void AuditTrailTest::aValueThatIsARecordOrAListIsRefused_data() {
    QTest::addColumn<QByteArray>("change");
    // Two rows carry nested values, one a change without its field name, and one a change that is
    // an array rather than an object.
    QTest::newRow("a record before") << QByteArray(R"({"field": "f", "before": {"a": 1}, "after": 1})");
    QTest::newRow("a list after") << QByteArray(R"({"field": "f", "before": 1, "after": [1]})");
    QTest::newRow("no field") << QByteArray(R"({"before": 1, "after": 2})");
    QTest::newRow("not a record") << QByteArray(R"(["f", 1, 2])");
}

void AuditTrailTest::aValueThatIsARecordOrAListIsRefused() {
    QFETCH(QByteArray, change);
    // Wraps the single change under test in an otherwise complete page with a null cursor, so only
    // the change can make reading fail.
    const QByteArray text = R"({"records": [{"recordID": 1, "kind": "voucher.update", "entity": "voucher",
        "changes": [)" + change +
                            "]}], \"nextCursor\": null}";
    // Reading a bad change throws JsonFormatError inside the callback, and the exception passes
    // out through parseObject.
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, kjson::parseObject(text, [](const JsonValue& obj) {
                                 (void)readAuditTrailPage(obj);
                             }));
}

QTEST_GUILESS_MAIN(AuditTrailTest)
#include "test_audit_trail.moc"
