#include <QSignalSpy>
#include <QTest>
#include <limits>

#include "components/widgets/persian_date_controller.h"
#include "components/widgets/table_paging_controller.h"
#include "datamodel/text_runs.h"
#include "repository/extension_methods.h"

class TestTextAndControllers : public QObject {
    Q_OBJECT

private slots:
    void commaSeparated_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("millions") << 1234567.0 << "1,234,567";
        QTest::newRow("three digits") << 999.0 << "999";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("fraction rounds up") << 1234.5 << "1,235";
        QTest::newRow("negative") << -1234.0 << "-1,234";
        // A half goes away from zero, also for even neighbours.
        QTest::newRow("0.5") << 0.5 << "1";
        QTest::newRow("-0.5") << -0.5 << "-1";
        QTest::newRow("2.5") << 2.5 << "3";
        QTest::newRow("-2.5") << -2.5 << "-3";
        QTest::newRow("just below a half") << 0.49999999999999994 << "0";
        QTest::newRow("negative rounding to zero") << -0.4 << "0";
        QTest::newRow("1e15") << 1e15 << "1,000,000,000,000,000";
        QTest::newRow("1e20") << 1e20 << "100,000,000,000,000,000,000";
    }

    void commaSeparated() {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(toCommaSeparated(value), expected);
    }

    void commaSeparatedIntegers() {
        QCOMPARE(toCommaSeparated(1234567), QStringLiteral("1,234,567"));
        QCOMPARE(toCommaSeparated(qint64(-1000)), QStringLiteral("-1,000"));
        QCOMPARE(toCommaSeparated(std::numeric_limits<qint64>::min()),
                 QStringLiteral("-9,223,372,036,854,775,808"));
        QCOMPARE(toCommaSeparated(std::numeric_limits<double>::quiet_NaN()), QString());
    }

    void emptyTexts() {
        QVERIFY(isNullEmptyOrWhitespace(QString()));
        QVERIFY(isNullEmptyOrWhitespace(QStringLiteral("")));
        QVERIFY(isNullEmptyOrWhitespace(QStringLiteral("   ")));
        QVERIFY(!isNullEmptyOrWhitespace(QStringLiteral(" a ")));
        QVERIFY(isNullOrEmpty(QString()));
        QVERIFY(!isNullOrEmpty(QStringLiteral(" ")));
    }

    void digitsOfEveryKeyboardReadAsAscii_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("read");
        QTest::newRow("Persian") << QString::fromUtf16(u"۱۲۳۴۵۶۷۸۹۰") << QStringLiteral("1234567890");
        QTest::newRow("Arabic-Indic") << QString::fromUtf16(u"٤٥") << QStringLiteral("45");
        QTest::newRow("Arabic decimal separator") << QString::fromUtf16(u"۱٫۵") << QStringLiteral("1.5");
        QTest::newRow("other text unchanged") << QString::fromUtf16(u"a-۲ b") << QStringLiteral("a-2 b");
    }
    void digitsOfEveryKeyboardReadAsAscii() {
        QFETCH(QString, typed);
        QFETCH(QString, read);
        QCOMPARE(withAsciiDigits(typed), read);
    }

    // A run wrapped in a left-to-right isolate: LRI, the run, PDI.
    void leftToRightRunsAreIsolated() {
        QCOMPARE(leftToRightRun(QStringLiteral("1.0.0+1")),
                 QString(QChar(0x2066)) + QStringLiteral("1.0.0+1") + QChar(0x2069));
    }

    void pagingNotifiesOnlyOnChange() {
        TablePagingController paging;
        QCOMPARE(paging.pageSize(), 20);
        QCOMPARE(paging.pageIndex(), 0);
        QCOMPARE(paging.rowCount(), 0);
        QSignalSpy spy(&paging, &TablePagingController::changed);
        paging.setPageIndex(0);
        paging.setPageSize(20);
        paging.setRowCount(0);
        QCOMPARE(spy.count(), 0);
        paging.setPageIndex(3);
        paging.setRowCount(57);
        paging.setPageSize(50);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(paging.pageIndex(), 3);
        QCOMPARE(paging.rowCount(), 57);
        QCOMPARE(paging.pageSize(), 50);
    }

    void dateControllerHoldsADate() {
        PersianDateController controller;
        QCOMPARE(controller.text(), QString());
        QVERIFY(!controller.toDateTime());
        QSignalSpy spy(&controller, &PersianDateController::changed);

        controller.setJalaliDate(JalaliDate::fromYmd(1403, 1, 5));
        QCOMPARE(controller.text(), QStringLiteral("1403/01/05"));
        QCOMPARE(controller.toGregorian(), QDate(2024, 3, 24));
        QCOMPARE(controller.toDateTime(), QDateTime(QDate(2024, 3, 24), QTime(0, 0)));

        // The same date again still notifies.
        controller.setJalaliDate(JalaliDate::fromYmd(1403, 1, 5));
        QCOMPARE(spy.count(), 2);

        const QDateTime dt(QDate(2024, 3, 23), QTime(15, 45, 12, 250));
        controller.setDateTime(dt);
        QCOMPARE(controller.text(), QStringLiteral("1403/01/04"));
        QCOMPARE(controller.toDateTime(), dt);

        controller.clear();
        QCOMPARE(controller.text(), QString());
        QVERIFY(!controller.jalaliDate());
        controller.setDateTime(std::nullopt);
        QCOMPARE(spy.count(), 5);
        QVERIFY(!controller.toGregorian());
    }
};

QTEST_GUILESS_MAIN(TestTextAndControllers)
#include "test_text_and_controllers.moc"
