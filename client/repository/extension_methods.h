#pragma once

#include <QDateTime>
#include <QString>
#include <concepts>

// Whole number with "," between groups of three digits, a leading "-" for
// negatives. Fractions are rounded to the nearest whole number, a half away
// from zero (0.5 -> "1", -2.5 -> "-3"). NaN and infinities give "".
QString toCommaSeparated(double value);
QString toCommaSeparated(qint64 value);
template <std::integral T>
QString toCommaSeparated(T value) {
    return toCommaSeparated(static_cast<qint64>(value));
}

// True for "" and for text made of whitespace only.
bool isNullEmptyOrWhitespace(const QString& text);
// True for "".
bool isNullOrEmpty(const QString& text);

// The Jalali date of a date-time as text:
//   toPersianDate                "04 / 01 / 1403"
//   toPersianDateWithDash        "04-01-1403"
//   toPersianDateReverse         "1403/01/04"
//   toPersianDateTime            "1403/01/04 14:05"
//   toPersianDateFullDescription weekday, day, month name, year in Persian
// An invalid date-time gives "".
QString toPersianDate(const QDateTime& dateTime);
QString toPersianDateWithDash(const QDateTime& dateTime);
QString toPersianDateReverse(const QDateTime& dateTime);
QString toPersianDateTime(const QDateTime& dateTime);
QString toPersianDateFullDescription(const QDateTime& dateTime);
// The Jalali month and year: "فروردین ماه سال 1403".
QString toPersianMonthYear(const QDateTime& dateTime);
// The name of a Jalali month, 1 to 12 ("فروردین"); "" for any other number.
QString jalaliMonthName(int month);
