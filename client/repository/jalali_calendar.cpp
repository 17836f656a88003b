#include "repository/jalali_calendar.h"

#include <array>

// Conversion after K. M. Borkowski, "The Persian calendar for 3000 years",
// Earth, Moon and Planets 74 (1996) 223-230: the years in which the 33-year
// pattern of leap years breaks were found from the computed instants of the
// vernal equinox against noon at 52.5 E. Between two breaks the leap years
// follow the 33-year pattern exactly. Qt's Jalali calendar uses Birashk's
// 2820-year arithmetic instead, which drifts from the equinox (1403 is a leap
// year, not 1404), so it is not used here.
namespace {

constexpr std::array<int, 20> kBreaks = {-61,  9,    38,   199,  426,  686,  756,  818,  1111, 1181,
                                         1210, 1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178};

constexpr int floorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
constexpr int floorMod(int a, int b) {
    return a - floorDiv(a, b) * b;
}

struct YearInfo {
    int leap = 0;  // years since the last leap year; 0 means this year is one
    int gregorianYear = 0;
    int march = 0;  // day of March (Gregorian) of 1 Farvardin
};

bool yearInRange(int jy) {
    return jy >= 1 && jy < kBreaks.back();
}

YearInfo yearInfo(int jy) {
    int leapJ = -14;
    int jp = kBreaks[0];
    int jump = 0;
    for (std::size_t i = 1; i < kBreaks.size(); ++i) {
        const int jm = kBreaks[i];
        jump = jm - jp;
        if (jy < jm) break;
        leapJ += floorDiv(jump, 33) * 8 + floorDiv(floorMod(jump, 33), 4);
        jp = jm;
    }
    int n = jy - jp;
    leapJ += floorDiv(n, 33) * 8 + floorDiv(floorMod(n, 33) + 3, 4);
    if (floorMod(jump, 33) == 4 && jump - n == 4) leapJ += 1;
    const int gy = jy + 621;
    const int leapG = floorDiv(gy, 4) - floorDiv((floorDiv(gy, 100) + 1) * 3, 4) - 150;
    YearInfo info;
    info.gregorianYear = gy;
    info.march = 20 + leapJ - leapG;
    if (jump - n < 6) n = n - jump + floorDiv(jump + 4, 33) * 33;
    int leap = floorMod(floorMod(n + 1, 33) - 1, 4);
    if (leap == -1) leap = 4;
    info.leap = leap;
    return info;
}

// Days of the year before the first day of the month.
int daysBeforeMonth(int month) {
    return month <= 7 ? (month - 1) * 31 : 6 * 31 + (month - 7) * 30;
}

}  // namespace

bool JalaliDate::isLeapYear(int year) {
    return yearInRange(year) && yearInfo(year).leap == 0;
}

int JalaliDate::monthLength(int year, int month) {
    if (!yearInRange(year) || month < 1 || month > 12) return 0;
    if (month <= 6) return 31;
    if (month <= 11) return 30;
    return isLeapYear(year) ? 30 : 29;
}

QDate JalaliDate::nowruz(int year) {
    if (!yearInRange(year)) return {};
    const YearInfo info = yearInfo(year);
    return QDate(info.gregorianYear, 3, 1).addDays(info.march - 1);
}

std::optional<JalaliDate> JalaliDate::fromYmd(int y, int m, int d) {
    if (d < 1 || d > monthLength(y, m)) return std::nullopt;
    return JalaliDate{y, m, d};
}

JalaliDate JalaliDate::fromGregorian(const QDate& date) {
    if (!date.isValid()) return {};
    // The Jalali year that starts in this Gregorian year, or the one before.
    int jy = date.year() - 621;
    QDate start = nowruz(jy);
    if (!start.isValid()) return {};
    if (date < start) {
        --jy;
        start = nowruz(jy);
        if (!start.isValid()) return {};
    }
    int dayOfYear = static_cast<int>(start.daysTo(date));
    int month = 1;
    while (month < 12 && dayOfYear >= monthLength(jy, month)) {
        dayOfYear -= monthLength(jy, month);
        ++month;
    }
    return JalaliDate{jy, month, dayOfYear + 1};
}

JalaliDate JalaliDate::today() {
    return fromGregorian(QDate::currentDate());
}

QDate JalaliDate::toGregorian() const {
    if (!isValid()) return {};
    return nowruz(year).addDays(daysBeforeMonth(month) + day - 1);
}

QDateTime JalaliDate::toDateTime(QTime time) const {
    const QDate date = toGregorian();
    if (!date.isValid()) return {};
    return QDateTime(date, time.isValid() ? time : QTime(0, 0));
}

JalaliDate JalaliDate::addMonths(int n) const {
    const int index = year * 12 + (month - 1) + n;
    JalaliDate result{floorDiv(index, 12), floorMod(index, 12) + 1, day};
    const int length = monthLength(result.year, result.month);
    if (result.day > length) result.day = length;
    return result;
}

int JalaliDate::weekday() const {
    const QDate date = toGregorian();
    if (!date.isValid()) return -1;
    // Qt: Monday = 1 ... Sunday = 7; Saturday is 6.
    return (date.dayOfWeek() + 1) % 7;
}
