// Rows pasted from a spreadsheet: the cells of each row, amounts in any of
// the three digit scripts with their group separators, and what is refused.
#include <QtTest>

#include "datamodel/pasted_lines.h"

using namespace Qt::StringLiterals;

class PastedLinesTest : public QObject {
    Q_OBJECT

private slots:
    void rials_data();
    void rials();
    void rowsOfASheet();
};

void PastedLinesTest::rials_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<qint64>("value");  // -1: refused
    QTest::newRow("ascii") << u"1250000"_s << qint64(1250000);
    QTest::newRow("ascii commas") << u"1,250,000"_s << qint64(1250000);
    QTest::newRow("persian digits and separator") << u"۱٬۲۵۰٬۰۰۰"_s << qint64(1250000);
    QTest::newRow("arabic-indic digits and comma") << u"١،٢٥٠"_s << qint64(1250);
    QTest::newRow("spaces and a no-break space") << u" 12 500\u202f000 "_s << qint64(12500000);
    QTest::newRow("empty is zero") << u""_s << qint64(0);
    QTest::newRow("a fraction") << u"12.5"_s << qint64(-1);
    QTest::newRow("a sign") << u"-500"_s << qint64(-1);
    QTest::newRow("letters") << u"500 ریال"_s << qint64(-1);
    QTest::newRow("past the cap") << u"1000000000000001"_s << qint64(-1);
    QTest::newRow("at the cap") << u"1,000,000,000,000,000"_s << qint64(1'000'000'000'000'000LL);
}

void PastedLinesTest::rials() {
    QFETCH(QString, cell);
    QFETCH(qint64, value);
    const auto read = pastedRials(cell);
    if (value < 0)
        QVERIFY(!read);
    else
        QCOMPARE(read, std::optional<qint64>(value));
}

void PastedLinesTest::rowsOfASheet() {
    // As Excel copies: CRLF rows, a blank row, a row short of its credit cell,
    // Persian digits in a code, and the refusals of a row that cannot be read.
    const QString sheet =
        u"1/01/001\tفروش نقدی\t۱٬۰۰۰\t\r\n"
        u"\r\n"
        u"۴۰۱\tدرآمد\t\t1,000\r\n"
        u"5\tکوتاه\t300\r\n"
        u"\tبی‌حساب\t10\t\r\n"
        u"6\tبد\tده\t\r\n"
        u"7\tبد\t\t1.5\r\n"_s;
    const auto rows = parsePastedLines(sheet);
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows[0].row, 1);
    QCOMPARE(rows[0].accountCode, u"1/01/001"_s);
    QCOMPARE(rows[0].description, u"فروش نقدی"_s);
    QCOMPARE(rows[0].debit, 1000);
    QCOMPARE(rows[0].credit, 0);
    QCOMPARE(rows[1].row, 2);  // the blank row is left out, not counted
    QCOMPARE(rows[1].accountCode, u"401"_s);
    QCOMPARE(rows[1].credit, 1000);
    QCOMPARE(rows[2].debit, 300);
    QCOMPARE(rows[2].problem, PastedLine::Problem::none);
    const QList<PastedLine::Problem> problems = {
        PastedLine::Problem::none,      PastedLine::Problem::none,     PastedLine::Problem::none,
        PastedLine::Problem::noAccount, PastedLine::Problem::badDebit, PastedLine::Problem::badCredit};
    for (int i = 0; i < rows.size(); ++i) QCOMPARE(rows[i].problem, problems[i]);
    QVERIFY(parsePastedLines(u"\n \r\n\t\t\n"_s).isEmpty());  // blank rows, cells and all
}

QTEST_GUILESS_MAIN(PastedLinesTest)
#include "test_pasted_lines.moc"
