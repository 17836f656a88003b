/*
 * Exercises the Jalali date-picker dialog: its month grid, window shape, labels, range limits and
 * month navigation, and the coroutine opener that shows it over a window and resumes the caller
 * with the choice. The grid checks start from each month's Gregorian first day. The helper below
 * turns that day into a Saturday-first column, and cellOf finds each day's cell in the dialog's
 * grid layout. The opener tests start a coroutine with run(), poll the event loop until the dialog
 * appears among the window's children, and drive it with clicks or keys. They then poll until the
 * coroutine has stored its result.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QRegion>
#include <QTest>

#include "app_style.h"
#include "components/widgets/persian_date_picker.h"

namespace {

// Saturday = 0 ... Friday = 6 of a Gregorian date.
int saturdayFirst(const QDate& date) {
    // Shifting by one and wrapping maps Saturday (6) to 0, Sunday (7) to 1 and Friday (5) to 6; a
    // Wednesday (3) gives 4.
    return (date.dayOfWeek() + 1) % 7;  // Qt: Monday = 1 ... Sunday = 7
}

// Builds the dialog with a default selectable range of 1390/1/1 to 1450/12/29, which covers every
// month the grid cases open.
struct Picker {
    explicit Picker(JalaliDate initial, JalaliDate first = {1390, 1, 1}, JalaliDate last = {1450, 12, 29})
        : dialog(initial, first, last) {}
    PersianDatePickerDialog dialog;
};

// The grid position (row, column) of a day's cell.
QPair<int, int> cellOf(PersianDatePickerDialog& dialog, int day) {
    // Assumes the dialog has one grid layout holding its day cells; the row and column spans are
    // read and discarded.
    auto* grid = dialog.findChild<QGridLayout*>();
    int row = -1, column = -1, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(dialog.dayButton(day)), &row, &column, &rs, &cs);
    return {row, column};
}

}  // namespace

class TestPersianDatePicker : public QObject {
    Q_OBJECT

private slots:
    // QTEST_MAIN creates a QApplication for this widget test, so the cast yields the running
    // application that the style is applied to.
    void initTestCase() { applyAppStyle(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    // Month lengths and the weekday of the first day, checked against the
    // Gregorian date of that day taken from a published calendar.
    void monthGrid_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("firstDayGregorian");
        // Worked case: 2025-02-19 is a Wednesday, so offset 4; with 30 days the last cell is at
        // row (4+29)/7 = 4, column 33%7 = 5.
        QTest::newRow("Esfand 1403, leap") << 1403 << 12 << 30 << QDate(2025, 2, 19);
        QTest::newRow("Esfand 1402") << 1402 << 12 << 29 << QDate(2024, 2, 20);
        QTest::newRow("Farvardin 1403") << 1403 << 1 << 31 << QDate(2024, 3, 20);
        QTest::newRow("Mehr 1403") << 1403 << 7 << 30 << QDate(2024, 9, 22);
        QTest::newRow("Dey 1402") << 1402 << 10 << 30 << QDate(2023, 12, 22);
    }

    void monthGrid() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QFETCH(QDate, firstDayGregorian);
        // The day of the initial date plays no part in the grid checks; only its year and month
        // choose the month shown.
        Picker p({year, month, 10});
        QCOMPARE(p.dialog.dayCount(), days);
        // Day buttons exist for 1..dayCount, so the number one past the end must yield no button.
        QVERIFY(p.dialog.dayButton(days));
        QVERIFY(!p.dialog.dayButton(days + 1));
        const int offset = saturdayFirst(firstDayGregorian);
        QCOMPARE(p.dialog.leadingBlankCount(), offset);
        // Day 1 sits after the blanks in the first row, Saturday in column 0;
        // the last day continues the count.
        QCOMPARE(cellOf(p.dialog, 1), qMakePair(0, offset));
        // Cells are filled row by row, seven to a row, so day d sits at linear index offset+d-1.
        QCOMPARE(cellOf(p.dialog, days), qMakePair((offset + days - 1) / 7, (offset + days - 1) % 7));
    }

    // The card's corners are outside the window, so nothing is drawn there
    // (no black corners without a compositor).
    void theWindowIsShapedAsTheRoundedCard() {
        Picker p({1403, 1, 5});
        p.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.dialog));
        // An empty mask region would mean the window has no shape set at all.
        const QRegion shape = p.dialog.mask();
        QVERIFY(!shape.isEmpty());
        const QRect r = p.dialog.rect();
        for (const QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            QVERIFY(!shape.contains(corner));
        QVERIFY(shape.contains(r.center()));
        // A point one pixel inside the top edge at the middle must still be inside, so only the
        // corners are cut away, not the whole edge.
        QVERIFY(shape.contains(QPoint(r.center().x(), r.top() + 1)));
        p.dialog.close();
    }

    void titleAndWeekdays() {
        Picker p({1403, 1, 5});
        QCOMPARE(p.dialog.title(), QString::fromUtf16(u"1403 / فروردين 01"));
        const QList<QLabel*> labels = p.dialog.findChildren<QLabel*>();
        QStringList texts;
        for (QLabel* l : labels) texts << l->text();
        QVERIFY(texts.contains(p.dialog.title()));
        const QString weekdays = QString::fromUtf16(u"ش ی د س چ پ ج");
        int last = -1;
        // Each letter is searched for only after the previous match, so the seven weekday labels
        // must appear in this order among the children, Saturday first.
        for (const QString& letter : weekdays.split(QLatin1Char(' '))) {
            const int at = texts.indexOf(letter, last + 1);
            QVERIFY2(at > last, qPrintable(letter));
            last = at;
        }
    }

    void onlyDatesInRangeCanBeChosen_data() {
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("selectable");
        QTest::newRow("day before the first") << 9 << false;
        QTest::newRow("the first date") << 10 << true;
        QTest::newRow("the last date") << 20 << true;
        QTest::newRow("day after the last") << 21 << false;
    }

    void onlyDatesInRangeCanBeChosen() {
        QFETCH(int, day);
        QFETCH(bool, selectable);
        // The range is days 10 to 20 of month 5; the data rows probe each bound and the day just
        // outside it.
        Picker p({1403, 5, 15}, {1403, 5, 10}, {1403, 5, 20});
        p.dialog.show();
        QAbstractButton* cell = p.dialog.dayButton(day);
        QCOMPARE(cell->isEnabled(), selectable);
        // Clicking a disabled cell does nothing, so the dialog stays shown with no date; an
        // enabled cell closes it and records the date.
        QTest::mouseClick(cell, Qt::LeftButton);
        QCOMPARE(p.dialog.isVisible(), !selectable);
        QCOMPARE(p.dialog.chosenDate().has_value(), selectable);
        if (selectable) QCOMPARE(*p.dialog.chosenDate(), (JalaliDate{1403, 5, day}));
    }

    void monthsChangeWithoutLimit() {
        // The selectable range crosses the year end and stops at 1404/1/31, but navigation is not
        // stopped by it.
        Picker p({1403, 12, 1}, {1403, 12, 1}, {1404, 1, 31});
        p.dialog.nextButton()->click();
        QCOMPARE(qMakePair(p.dialog.shownYear(), p.dialog.shownMonth()), qMakePair(1404, 1));
        QVERIFY(p.dialog.dayButton(31)->isEnabled());
        p.dialog.nextButton()->click();
        QCOMPARE(qMakePair(p.dialog.shownYear(), p.dialog.shownMonth()), qMakePair(1404, 2));
        // Outside the range: shown, every day disabled.
        for (int d = 1; d <= p.dialog.dayCount(); ++d) QVERIFY(!p.dialog.dayButton(d)->isEnabled());
        // Three steps back from 1404/2 pass 1404/1 and 1403/12 to reach 1403/11, a month before
        // the range starts.
        for (int i = 0; i < 3; ++i) p.dialog.previousButton()->click();
        QCOMPARE(qMakePair(p.dialog.shownYear(), p.dialog.shownMonth()), qMakePair(1403, 11));
    }

    void openerYieldsTheChoice() {
        QWidget window;
        window.show();
        // The outer optional is set only once the coroutine has finished; the inner one holds the
        // date, or nothing when none was chosen.
        std::optional<std::optional<JalaliDate>> result;
        auto run = [&]() -> QCoro::Task<> {
            result = co_await showPersianDatePicker(&window, {1403, 1, 1}, {1403, 2, 3}, {1403, 12, 30});
        };
        // run() starts the coroutine, which suspends while the dialog is open, so control returns
        // here before any result exists.
        run();
        PersianDatePickerDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<PersianDatePickerDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->layoutDirection(), Qt::RightToLeft);
        // The initial date 1403/1/1 lies before the first allowed date 1403/2/3, and the dialog
        // opens on the first allowed month instead.
        QCOMPARE(qMakePair(dialog->shownYear(), dialog->shownMonth()), qMakePair(1403, 2));
        QTest::mouseClick(dialog->dayButton(17), Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, (std::optional<JalaliDate>(JalaliDate{1403, 2, 17})));
    }

    void openerYieldsNoneWhenClosedWithoutChoice() {
        QWidget window;
        window.show();
        std::optional<std::optional<JalaliDate>> result;
        auto run = [&]() -> QCoro::Task<> {
            result = co_await showPersianDatePicker(&window, {1403, 1, 1}, {1403, 2, 3}, {1403, 12, 30});
        };
        run();
        PersianDatePickerDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<PersianDatePickerDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->cancelButton()->text(), QString::fromUtf16(u"لغو"));
        // A QPointer becomes null once the dialog is deleted, which tells deletion apart from
        // merely hiding it.
        QPointer<PersianDatePickerDialog> guard(dialog);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::optional<JalaliDate>());
        QTRY_VERIFY(!guard);  // deleted once closed

        // Escape closes it without a date too.
        result.reset();
        // result was reset above, so the waits below only pass on the second run's answer; the
        // first dialog is already gone, so findChild finds the new one.
        run();
        QTRY_VERIFY((dialog = window.findChild<PersianDatePickerDialog*>()) && dialog->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::optional<JalaliDate>());
    }

    // The window it was opened from goes away: the caller still gets an answer.
    void openerYieldsNoneWhenItsWindowGoes() {
        // Allocated on the heap so it can be deleted while the coroutine is still waiting on the
        // dialog.
        auto* window = new QWidget;
        window->show();
        std::optional<std::optional<JalaliDate>> result;
        auto run = [&]() -> QCoro::Task<> {
            result = co_await showPersianDatePicker(window, {1403, 1, 1}, {1403, 2, 3}, {1403, 12, 30});
        };
        run();
        QTRY_VERIFY(window->findChild<PersianDatePickerDialog*>());
        // Deleting the window also deletes the dialog it parents, and the awaiting coroutine must
        // still resume, with no date.
        delete window;
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::optional<JalaliDate>());
    }
};

QTEST_MAIN(TestPersianDatePicker)
#include "test_persian_date_picker.moc"
