// The trial balance's column forms and the report replies as the client
// reads them, on rows worked out by hand.
#include <QtTest>

#include "datamodel/month_report.h"

using namespace Qt::StringLiterals;

namespace {

// Builds a shared trial-balance row with only its opening and turnover sums set; the tests fill no
// other field, so every figure they check comes from these two pairs.
std::shared_ptr<TrialBalanceRow> row(ReportSums opening, ReportSums turnover) {
    auto r = std::make_shared<TrialBalanceRow>();
    r->opening = opening;
    r->turnover = turnover;
    return r;
}

}  // namespace

class MonthReportTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs each private slot as a test, and a slot ending in _data feeds the slot of the
    // same name once per newRow.
    void columnsOfEachForm_data();
    void columnsOfEachForm();
    void totalsBalanceAndNameTheDifference();
    void repliesReadWithWholeRials();
};

// Each row holds one account's opening debit and credit, the month's debit and credit, a form (its
// column count) and the columns that form must show.
void MonthReportTest::columnsOfEachForm_data() {
    QTest::addColumn<qint64>("openingDebit");
    QTest::addColumn<qint64>("openingCredit");
    QTest::addColumn<qint64>("debit");
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<int>("form");
    QTest::addColumn<QList<qint64>>("columns");
    // Cash: opened with 1,000 debit, then 800 in and 200 out.
    QTest::newRow("2: the balance on its side")
        << 1000LL << 0LL << 800LL << 200LL << 2 << QList<qint64>{1600, 0};
    // Form 4 drops the opening pair. It keeps the 800/200 turnover and the 1,000 + 800 − 200 =
    // 1,600 balance on the debit side.
    QTest::newRow("4: turnover and balance")
        << 1000LL << 0LL << 800LL << 200LL << 4 << QList<qint64>{800, 200, 1600, 0};
    QTest::newRow("6: opening, turnover, balance")
        << 1000LL << 0LL << 800LL << 200LL << 6 << QList<qint64>{1000, 0, 800, 200, 1600, 0};
    // The cumulative pair is opening plus turnover side by side: 1,000 + 800 = 1,800 debit and 0 +
    // 200 = 200 credit. The balance is then 1,800 − 200 = 1,600.
    QTest::newRow("8: opening, turnover, cumulative, balance")
        << 1000LL << 0LL << 800LL << 200LL << 8 << QList<qint64>{1000, 0, 800, 200, 1800, 200, 1600, 0};
    // An opening of both sides is shown net; a balance that turns goes to the credit.
    QTest::newRow("8: net opening, credit balance")
        << 700LL << 1000LL << 100LL << 500LL << 8 << QList<qint64>{0, 300, 100, 500, 100, 800, 0, 700};
    // With no figures at all, every column is zero rather than missing.
    QTest::newRow("6: nothing at all") << 0LL << 0LL << 0LL << 0LL << 6 << QList<qint64>{0, 0, 0, 0, 0, 0};
    // An opening of 500 credit cleared by 500 debit leaves a balance of zero, so neither side
    // carries it.
    QTest::newRow("2: settled to zero") << 0LL << 500LL << 500LL << 0LL << 2 << QList<qint64>{0, 0};
}

void MonthReportTest::columnsOfEachForm() {
    QFETCH(qint64, openingDebit);
    QFETCH(qint64, openingCredit);
    QFETCH(qint64, debit);
    QFETCH(qint64, credit);
    QFETCH(int, form);
    QFETCH(QList<qint64>, columns);
    // The two brace pairs become ReportSums in {debit, credit} order for the opening and the
    // turnover.
    QCOMPARE(TrialForms::columns(*row({openingDebit, openingCredit}, {debit, credit}), form), columns);
}

void MonthReportTest::totalsBalanceAndNameTheDifference() {
    // The account review's book from the day of its second voucher: cash,
    // payables, capital, sales, costs.
    const QList<std::shared_ptr<TrialBalanceRow>> rows{row({1000, 0}, {800, 200}), row({}, {0, 300}),
                                                       row({0, 1000}, {}), row({}, {0, 500}),
                                                       row({}, {200, 0})};
    // Whatever the form, the balanced sample book must give one total per column and a difference
    // of zero.
    for (int form : TrialForms::kForms) {
        const auto totals = TrialForms::totals(rows, form);
        QCOMPARE(totals.size(), qsizetype(form));
        QCOMPARE(TrialForms::difference(totals), qint64(0));
    }
    // Form 8 totals, worked by hand: the opening is 1,000 of cash against 1,000 of capital. The
    // turnover is 800 + 200 debit against 200 + 300 + 500 credit. The cumulative pair is 2,000 on
    // each side. The balance is cash 1,600 + costs 200 = 1,800 debit against payables 300 +
    // capital 1,000 + sales 500 = 1,800 credit.
    QCOMPARE(TrialForms::totals(rows, 8), (QList<qint64>{1000, 1000, 1000, 1000, 2000, 2000, 1800, 1800}));
    // A line missing from a row: the first pair that does not balance says by how much.
    auto broken = rows;
    // An added credit of 75 with no matching debit unbalances the turnover, cumulative and balance
    // pairs.
    broken.append(row({}, {0, 75}));
    // In form 4 the turnover pair comes first: 1,000 − 1,075 = −75. In form 2 only the balance
    // pair is left: 1,800 − 1,875 = −75.
    QCOMPARE(TrialForms::difference(TrialForms::totals(broken, 4)), qint64(-75));
    QCOMPARE(TrialForms::difference(TrialForms::totals(broken, 2)), qint64(-75));
    // Only the column counts in TrialForms::kForms are valid forms, so 3 is refused.
    QVERIFY(!TrialForms::isForm(3));
}

void MonthReportTest::repliesReadWithWholeRials() {
    // A turnover debit of 9,007,199,254,740 is used to check that the reader keeps it as the same
    // whole qint64. The name is non-ASCII text that must come back unchanged.
    const QByteArray trial =
        R"({"level":1,"rows":[{"level":1,"id":7,"parentID":0,"code":"1","fullCode":"1","name":"نقد","fullName":"نقد",)"
        R"("groupCode":1,"entityType":11,"hasChild":true,"openingDebit":1000,"openingCredit":0,"debit":9007199254740,)"
        R"("credit":200}],"opening":{"debit":1000,"credit":1000},"turnover":{"debit":1800,"credit":1800}})";
    TrialBalance t;
    // t is assigned inside the callback handed to kjson::parseObject, so the checks below see
    // whatever that callback stored.
    kjson::parseObject(trial, [&](const JsonValue& obj) { t = readTrialBalance(obj); });
    QCOMPARE(t.rows.size(), qsizetype(1));
    QCOMPARE(t.rows[0]->turnover.debit, qint64(9007199254740LL));
    QCOMPARE(t.rows[0]->name, u"نقد"_s);
    // The report-wide turnover is read into its own ReportSums, apart from the row sums.
    QCOMPARE(t.turnover, (ReportSums{1800, 1800}));

    // A ledger page whose opening and totals are JSON null, with one line carrying a negative
    // running balance and a cursor for the next page.
    const QByteArray page =
        R"({"lines":[{"voucherID":3,"voucherNumber":2,"voucherType":3,"fiscalYearID":1,)"
        R"("voucherDateTime":"2024-05-10T09:00:00.000","voucherDescription":"سند","voucherLineID":9,"lineNumber":1,)"
        R"("lineDescription":"","accountID":4,"accountCode":"001","accountName":"ملی","debit":500,"credit":0,)"
        R"("balance":-1500}],"nextCursor":"x","opening":null,"totals":null})";
    LedgerPage p;
    kjson::parseObject(page, [&](const JsonValue& obj) { p = readLedgerPage(obj); });
    QCOMPARE(p.lines.size(), qsizetype(1));
    // A negative balance is kept with its sign.
    QCOMPARE(p.lines[0]->balance, qint64(-1500));
    QCOMPARE(p.nextCursor, std::optional<QString>(u"x"_s));
    // A null opening reads as absent, not as zero sums.
    QVERIFY(!p.opening);
    // The date-time text has no zone, and its calendar date is read as written.
    QCOMPARE(p.lines[0]->voucherDateTime->date(), QDate(2024, 5, 10));
}

QTEST_GUILESS_MAIN(MonthReportTest)
#include "test_month_report.moc"
