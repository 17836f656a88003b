// The converter against an independent calendar: the Gregorian date of
// 1 Farvardin and the leap years of 1390-1450 as the Calendar Center of the
// Institute of Geophysics, University of Tehran, publishes them (leap years
// 1391, 1395, 1399, 1403, 1408, ... 1436, 1441, 1445, 1449: the 33-year
// pattern whose five-year gaps fall after 1403 and 1436). The table is checked
// here against the rule that defines the calendar: the year starts on the day
// of the March equinox when it falls before noon at 52.5 E (08:30 UT), else on
// the next day, with the equinox from J. Meeus, Astronomical Algorithms, 2nd
// ed., ch. 27 (table 27.C) and Delta T from Espenak & Meeus' polynomials.

#include <QCalendar>
#include <QTest>
#include <cmath>

#include "repository/extension_methods.h"
#include "repository/jalali_calendar.h"

// Registers JalaliDate with the meta-type system so it can serve as a QTest data column in
// addMonths_data.
Q_DECLARE_METATYPE(JalaliDate)

namespace {

// One row per Jalali year: the Gregorian date of its first day and whether the year has 366 days.
struct NowruzRow {
    int jalaliYear;
    int year, month, day;  // Gregorian date of 1 Farvardin
    bool leap;
};

// Rows are consecutive years, so each leap flag must match the gap to the next row's date, which
// the first test checks.
const NowruzRow kPublished[] = {
    {1390, 2011, 3, 21, false}, {1391, 2012, 3, 20, true},  {1392, 2013, 3, 21, false},
    {1393, 2014, 3, 21, false}, {1394, 2015, 3, 21, false}, {1395, 2016, 3, 20, true},
    {1396, 2017, 3, 21, false}, {1397, 2018, 3, 21, false}, {1398, 2019, 3, 21, false},
    {1399, 2020, 3, 20, true},  {1400, 2021, 3, 21, false}, {1401, 2022, 3, 21, false},
    {1402, 2023, 3, 21, false}, {1403, 2024, 3, 20, true},  {1404, 2025, 3, 21, false},
    {1405, 2026, 3, 21, false}, {1406, 2027, 3, 21, false}, {1407, 2028, 3, 20, false},
    {1408, 2029, 3, 20, true},  {1409, 2030, 3, 21, false}, {1410, 2031, 3, 21, false},
    {1411, 2032, 3, 20, false}, {1412, 2033, 3, 20, true},  {1413, 2034, 3, 21, false},
    {1414, 2035, 3, 21, false}, {1415, 2036, 3, 20, false}, {1416, 2037, 3, 20, true},
    {1417, 2038, 3, 21, false}, {1418, 2039, 3, 21, false}, {1419, 2040, 3, 20, false},
    {1420, 2041, 3, 20, true},  {1421, 2042, 3, 21, false}, {1422, 2043, 3, 21, false},
    {1423, 2044, 3, 20, false}, {1424, 2045, 3, 20, true},  {1425, 2046, 3, 21, false},
    {1426, 2047, 3, 21, false}, {1427, 2048, 3, 20, false}, {1428, 2049, 3, 20, true},
    {1429, 2050, 3, 21, false}, {1430, 2051, 3, 21, false}, {1431, 2052, 3, 20, false},
    {1432, 2053, 3, 20, true},  {1433, 2054, 3, 21, false}, {1434, 2055, 3, 21, false},
    {1435, 2056, 3, 20, false}, {1436, 2057, 3, 20, true},  {1437, 2058, 3, 21, false},
    {1438, 2059, 3, 21, false}, {1439, 2060, 3, 20, false}, {1440, 2061, 3, 20, false},
    {1441, 2062, 3, 20, true},  {1442, 2063, 3, 21, false}, {1443, 2064, 3, 20, false},
    {1444, 2065, 3, 20, false}, {1445, 2066, 3, 20, true},  {1446, 2067, 3, 21, false},
    {1447, 2068, 3, 20, false}, {1448, 2069, 3, 20, false}, {1449, 2070, 3, 20, true},
    {1450, 2071, 3, 21, false},
};

// The March equinox in UT as a Julian day (Meeus ch. 27, years 1000-3000).
double marchEquinoxUt(int year) {
    // Each term adds a cosine, weighted by a, of an angle in degrees that starts at b and grows by
    // c per century of t.
    struct Term {
        double a, b, c;
    };
    static const Term terms[] = {
        {485, 324.96, 1934.136}, {203, 337.23, 32964.467}, {199, 342.08, 20.186},   {182, 27.85, 445267.112},
        {156, 73.14, 45036.886}, {136, 171.52, 22518.443}, {77, 222.54, 65928.934}, {74, 296.72, 3034.906},
        {70, 243.58, 9037.513},  {58, 119.81, 33718.147},  {52, 297.17, 150.678},   {50, 21.02, 2281.226},
        {45, 247.54, 29929.562}, {44, 325.15, 31555.956},  {29, 60.93, 4443.417},   {18, 155.12, 67555.328},
        {17, 288.79, 4562.452},  {16, 198.04, 62894.029},  {14, 199.76, 31436.921}, {12, 95.39, 14577.848},
        {12, 287.11, 31931.756}, {12, 320.81, 34777.259},  {9, 227.73, 1222.114},   {8, 15.45, 16859.074}};
    const double deg = M_PI / 180.0;
    // y counts thousands of years from 2000 and is the variable of the mean-instant polynomial
    // below.
    const double y = (year - 2000) / 1000.0;
    const double jde0 =
        2451623.80984 + 365242.37404 * y + 0.05169 * y * y - 0.00411 * y * y * y - 0.00057 * y * y * y * y;
    // t is in Julian centuries of 36525 days and drives both the w angle and the periodic terms.
    const double t = (jde0 - 2451545.0) / 36525.0;
    const double w = (35999.373 * t - 2.47) * deg;
    const double dl = 1 + 0.0334 * std::cos(w) + 0.0007 * std::cos(2 * w);
    double s = 0;
    for (const Term& term : terms) s += term.a * std::cos((term.b + term.c * t) * deg);
    // The periodic sum, scaled by 0.00001 and divided by dl, corrects the mean instant in days;
    // the result is still in dynamical time.
    const double jde = jde0 + 0.00001 * s / dl;
    const double u = year - 2000;
    // Delta T, in seconds, uses one polynomial before 2050 and another from 2050 on; dividing by
    // 86400 and subtracting converts the instant to UT.
    const double deltaT = year < 2050
                              ? 62.92 + 0.32217 * u + 0.005589 * u * u
                              : -20 + 32 * std::pow((year - 1820) / 100.0, 2) - 0.5628 * (2150 - year);
    return jde - deltaT / 86400.0;
}

// 1 Farvardin by the equinox rule; minutesFromNoon tells how close the call was.
QDate nowruzByEquinox(int jalaliYear, double* minutesFromNoon) {
    // The Jalali year plus 621 is the Gregorian year in which its 1 Farvardin falls; adding half a
    // day moves the Julian day's noon start to midnight, so the floor is the civil day and the
    // fraction the time of day.
    const double jd = marchEquinoxUt(jalaliYear + 621) + 0.5;
    const double day = std::floor(jd);
    const double hoursUt = (jd - day) * 24.0;
    const QDate date = QDate::fromJulianDay(static_cast<qint64>(day));
    *minutesFromNoon = (hoursUt - 8.5) * 60.0;
    // Worked case: an equinox at 07:30 UT gives minutesFromNoon -60 and that same day; one at
    // 09:00 UT gives +30 and the next day.
    return hoursUt < 8.5 ? date : date.addDays(1);
}

QDate gregorian(const NowruzRow& row) {
    return QDate(row.year, row.month, row.day);
}

}  // namespace

class TestJalaliCalendar : public QObject {
    Q_OBJECT

private slots:
    void publishedTableFollowsTheEquinox() {
        for (const NowruzRow& row : kPublished) {
            double margin = 0;
            // margin is filled by the call and checked on the next line.
            QCOMPARE(nowruzByEquinox(row.jalaliYear, &margin), gregorian(row));
            // Meeus' series is good to about a minute; no year here is close.
            QVERIFY2(std::abs(margin) > 10, qPrintable(QString::number(row.jalaliYear)));
        }
        // Gaps between consecutive rows must be 366 days after a leap year and 365 otherwise.
        for (std::size_t i = 0; i + 1 < std::size(kPublished); ++i)
            QCOMPARE(gregorian(kPublished[i]).daysTo(gregorian(kPublished[i + 1])),
                     kPublished[i].leap ? 366 : 365);
    }

    void nowruzAndLeapYears() {
        for (const NowruzRow& row : kPublished) {
            const int y = row.jalaliYear;
            // Each year is checked five ways: its first day, its leap flag, Esfand's length, its
            // first day converted back, and the day before landing on the last day of the previous
            // Esfand.
            QCOMPARE(JalaliDate::nowruz(y), gregorian(row));
            QCOMPARE(JalaliDate::isLeapYear(y), row.leap);
            QCOMPARE(JalaliDate::monthLength(y, 12), row.leap ? 30 : 29);
            QCOMPARE(JalaliDate::fromGregorian(gregorian(row)), (JalaliDate{y, 1, 1}));
            QCOMPARE(JalaliDate::fromGregorian(gregorian(row).addDays(-1)),
                     (JalaliDate{y - 1, 12, JalaliDate::monthLength(y - 1, 12)}));
        }
    }

    void qtCalendarDisagreesWithThePublishedOne() {
        // Why the converter is our own: Qt's arithmetic Jalali calendar starts
        // some of these years a day off.
        const QCalendar qt(QCalendar::System::Jalali);
        int differing = 0;
        // Builds 1 Farvardin with Qt's own Jalali calendar and counts the years where it differs
        // from the table.
        for (const NowruzRow& row : kPublished)
            differing += QDate(row.jalaliYear, 1, 1, qt) != gregorian(row) ? 1 : 0;
        QVERIFY(differing > 0);
    }

    void everyDayRoundTrips() {
        // Walks every day from 1 Farvardin 1390 to the end of 1450 while stepping a Gregorian date
        // by one, so each conversion must agree in both directions.
        QDate expected = JalaliDate::nowruz(1390);
        int days = 0;
        for (int y = 1390; y <= 1450; ++y) {
            for (int m = 1; m <= 12; ++m) {
                for (int d = 1; d <= JalaliDate::monthLength(y, m); ++d) {
                    const auto date = JalaliDate::fromYmd(y, m, d);
                    QVERIFY(date);
                    QCOMPARE(date->toGregorian(), expected);
                    QCOMPARE(JalaliDate::fromGregorian(expected), *date);
                    expected = expected.addDays(1);
                    ++days;
                }
            }
        }
        // Ending exactly on the next year's first day, with the count equal to the span, shows
        // that no day was skipped or repeated.
        QCOMPARE(expected, JalaliDate::nowruz(1451));
        QCOMPARE(days, JalaliDate::nowruz(1390).daysTo(JalaliDate::nowruz(1451)));
    }

    void monthLengthsAndRefusedDates_data() {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("d");
        QTest::addColumn<bool>("exists");
        // Months 1-6 have 31 days, 7-11 have 30 and Esfand 29 or 30; the rows probe each boundary
        // and parts out of range.
        QTest::newRow("31 Farvardin") << 1403 << 1 << 31 << true;
        QTest::newRow("31 Shahrivar") << 1403 << 6 << 31 << true;
        QTest::newRow("31 Mehr") << 1403 << 7 << 31 << false;
        QTest::newRow("30 Bahman") << 1403 << 11 << 30 << true;
        QTest::newRow("30 Esfand of a leap year") << 1403 << 12 << 30 << true;
        QTest::newRow("30 Esfand of a common year") << 1402 << 12 << 30 << false;
        QTest::newRow("month 13") << 1403 << 13 << 1 << false;
        QTest::newRow("month 0") << 1403 << 0 << 1 << false;
        QTest::newRow("day 0") << 1403 << 1 << 0 << false;
        QTest::newRow("year 0") << 0 << 1 << 1 << false;
    }

    void monthLengthsAndRefusedDates() {
        QFETCH(int, y);
        QFETCH(int, m);
        QFETCH(int, d);
        QFETCH(bool, exists);
        QCOMPARE(JalaliDate::fromYmd(y, m, d).has_value(), exists);
    }

    void addMonths_data() {
        QTest::addColumn<JalaliDate>("from");
        QTest::addColumn<int>("n");
        QTest::addColumn<JalaliDate>("expected");
        // Adding months carries across year ends in both directions and clamps the day to the
        // target month's length: 31 Shahrivar plus one month is 30 Mehr.
        QTest::newRow("next month") << JalaliDate{1403, 1, 15} << 1 << JalaliDate{1403, 2, 15};
        QTest::newRow("into the next year") << JalaliDate{1403, 12, 1} << 1 << JalaliDate{1404, 1, 1};
        QTest::newRow("back into the last year") << JalaliDate{1404, 1, 1} << -1 << JalaliDate{1403, 12, 1};
        QTest::newRow("day clamped to 30") << JalaliDate{1403, 6, 31} << 1 << JalaliDate{1403, 7, 30};
        QTest::newRow("day clamped to a common Esfand")
            << JalaliDate{1402, 11, 30} << 1 << JalaliDate{1402, 12, 29};
        QTest::newRow("two years on") << JalaliDate{1403, 5, 10} << 24 << JalaliDate{1405, 5, 10};
    }

    void addMonths() {
        QFETCH(JalaliDate, from);
        QFETCH(int, n);
        QFETCH(JalaliDate, expected);
        QCOMPARE(from.addMonths(n), expected);
    }

    void weekdayAndOrder() {
        // Weekdays run from Saturday 0 to Friday 6, the numbering the picker's grid uses;
        // 2024-03-20 is 1 Farvardin 1403, a Wednesday, giving 4.
        QCOMPARE(JalaliDate::fromGregorian(QDate(2024, 3, 23)).weekday(), 0);  // Saturday
        QCOMPARE(JalaliDate::fromGregorian(QDate(2024, 3, 22)).weekday(), 6);  // Friday
        QCOMPARE(JalaliDate::fromGregorian(QDate(2024, 3, 20)).weekday(), 4);  // Wednesday
        // Ordering compares year, then month, then day, so it holds across month and year ends.
        QVERIFY((JalaliDate{1403, 1, 31}) < (JalaliDate{1403, 2, 1}));
        QVERIFY((JalaliDate{1402, 12, 29}) < (JalaliDate{1403, 1, 1}));
        QCOMPARE(JalaliDate::today().toGregorian(), QDate::currentDate());
    }

    void theFourFormats() {
        const QDateTime dt(QDate(2024, 3, 23), QTime(15, 45));
        // 2024-03-23 is 4 Farvardin 1403; the short formats pad day and month to two digits, the
        // full one spells out weekday and month, the time is ignored, and a null QDateTime gives
        // an empty string.
        QCOMPARE(toPersianDate(dt), QStringLiteral("04 / 01 / 1403"));
        QCOMPARE(toPersianDateWithDash(dt), QStringLiteral("04-01-1403"));
        QCOMPARE(toPersianDateReverse(dt), QStringLiteral("1403/01/04"));
        QCOMPARE(toPersianDateFullDescription(dt), QString::fromUtf16(u"شنبه 4 فروردین ماه سال 1403"));
        QCOMPARE(toPersianDate(QDateTime()), QString());
    }
};

QTEST_GUILESS_MAIN(TestJalaliCalendar)
#include "test_jalali_calendar.moc"
