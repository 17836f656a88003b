#pragma once

#include <QDate>
#include <QDateTime>
#include <compare>
#include <optional>

// A date of the Jalali (Persian solar) calendar. The year starts on the day of
// the vernal equinox when that falls before noon at the Tehran meridian
// (52.5 degrees east), otherwise on the day after; leap years follow from that.
// Valid for Jalali years 1 .. 3177 (the range of the equinox table in use).
struct JalaliDate {
    int year = 0;
    int month = 0;
    int day = 0;

    // The date, or nothing when it does not exist (month 13, Esfand 30 of a
    // common year, day 0 ...).
    static std::optional<JalaliDate> fromYmd(int y, int m, int d);
    static JalaliDate fromGregorian(const QDate& date);
    static JalaliDate today();

    QDate toGregorian() const;
    // Local date-time of this date at the given time of day.
    QDateTime toDateTime(QTime time = QTime(0, 0)) const;

    // Whole months later (or earlier for n < 0), the year carried over. The
    // day is kept when the target month has it, otherwise it is clamped to the
    // month's last day (31 Shahrivar + 1 month = 30 Mehr).
    JalaliDate addMonths(int n) const;
    // Saturday = 0 ... Friday = 6.
    int weekday() const;

    bool isValid() const { return fromYmd(year, month, day).has_value(); }

    static bool isLeapYear(int year);
    // 31 for months 1-6, 30 for 7-11, 30 or 29 for month 12; 0 for a month
    // that does not exist.
    static int monthLength(int year, int month);
    // Gregorian date of 1 Farvardin of the year.
    static QDate nowruz(int year);

    friend auto operator<=>(const JalaliDate&, const JalaliDate&) = default;
    friend bool operator==(const JalaliDate&, const JalaliDate&) = default;
};
