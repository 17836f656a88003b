#include "repository/extension_methods.h"

#include <array>
#include <cmath>

#include "repository/jalali_calendar.h"

namespace {

const std::array<const char16_t*, 12> kMonthNames = {u"فروردین", u"اردیبهشت", u"خرداد", u"تیر",
                                                     u"مرداد",   u"شهریور",   u"مهر",   u"آبان",
                                                     u"آذر",     u"دی",       u"بهمن",  u"اسفند"};
// Saturday first.
const std::array<const char16_t*, 7> kWeekdayNames = {u"شنبه",      u"یک شنبه",  u"دو شنبه", u"سه شنبه",
                                                      u"چهار شنبه", u"پنج شنبه", u"جمعه"};
constexpr const char16_t* kMonthYearJoin = u" ماه سال ";

// Inserts "," between groups of three digits of an unsigned digit string.
QString groupDigits(const QString& digits) {
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString fourDigits(int value) {
    return QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
}

std::optional<JalaliDate> jalaliOf(const QDateTime& dateTime) {
    if (!dateTime.isValid()) return std::nullopt;
    const JalaliDate date = JalaliDate::fromGregorian(dateTime.date());
    if (!date.isValid()) return std::nullopt;
    return date;
}

}  // namespace

QString toCommaSeparated(qint64 value) {
    // Through the unsigned magnitude so that the smallest qint64 has one too.
    const quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    const QString grouped = groupDigits(QString::number(magnitude));
    return value < 0 ? QLatin1Char('-') + grouped : grouped;
}

QString toCommaSeparated(double value) {
    if (!std::isfinite(value)) return {};
    // std::round takes a half away from zero (2.5 -> 3, -2.5 -> -3).
    const double rounded = std::round(value);
    if (rounded == 0) return QStringLiteral("0");  // also for -0.4, which must not read "-0"
    const QString grouped = groupDigits(QString::number(std::fabs(rounded), 'f', 0));
    return rounded < 0 ? QLatin1Char('-') + grouped : grouped;
}

bool isNullEmptyOrWhitespace(const QString& text) {
    return text.trimmed().isEmpty();
}

bool isNullOrEmpty(const QString& text) {
    return text.isEmpty();
}

QString toPersianDate(const QDateTime& dateTime) {
    const auto date = jalaliOf(dateTime);
    if (!date) return {};
    return twoDigits(date->day) + QStringLiteral(" / ") + twoDigits(date->month) + QStringLiteral(" / ") +
           fourDigits(date->year);
}

QString toPersianDateWithDash(const QDateTime& dateTime) {
    const auto date = jalaliOf(dateTime);
    if (!date) return {};
    return twoDigits(date->day) + QLatin1Char('-') + twoDigits(date->month) + QLatin1Char('-') +
           fourDigits(date->year);
}

QString toPersianDateReverse(const QDateTime& dateTime) {
    const auto date = jalaliOf(dateTime);
    if (!date) return {};
    return fourDigits(date->year) + QLatin1Char('/') + twoDigits(date->month) + QLatin1Char('/') +
           twoDigits(date->day);
}

QString toPersianDateTime(const QDateTime& dateTime) {
    const QString date = toPersianDateReverse(dateTime);
    return date.isEmpty() ? date : date + QLatin1Char(' ') + dateTime.toString(QStringLiteral("HH:mm"));
}

QString toPersianDateFullDescription(const QDateTime& dateTime) {
    const auto date = jalaliOf(dateTime);
    if (!date) return {};
    return QString::fromUtf16(kWeekdayNames[static_cast<std::size_t>(date->weekday())]) + QLatin1Char(' ') +
           QString::number(date->day) + QLatin1Char(' ') +
           QString::fromUtf16(kMonthNames[static_cast<std::size_t>(date->month - 1)]) +
           QString::fromUtf16(kMonthYearJoin) + fourDigits(date->year);
}

QString jalaliMonthName(int month) {
    if (month < 1 || month > 12) return {};
    return QString::fromUtf16(kMonthNames[static_cast<std::size_t>(month - 1)]);
}

QString toPersianMonthYear(const QDateTime& dateTime) {
    const auto date = jalaliOf(dateTime);
    if (!date) return {};
    return QString::fromUtf16(kMonthNames[static_cast<std::size_t>(date->month - 1)]) +
           QString::fromUtf16(kMonthYearJoin) + fourDigits(date->year);
}
