#include "components/widgets/persian_date_controller.h"

PersianDateController::PersianDateController(QObject* parent) : QObject(parent) {}

void PersianDateController::setJalaliDate(std::optional<JalaliDate> date) {
    m_date = (date && date->isValid()) ? date : std::nullopt;
    m_time = QTime(0, 0);
    emit changed();
}

void PersianDateController::setDateTime(std::optional<QDateTime> dateTime) {
    if (dateTime && dateTime->isValid()) {
        const JalaliDate date = JalaliDate::fromGregorian(dateTime->date());
        m_date = date.isValid() ? std::optional(date) : std::nullopt;
        m_time = dateTime->time();
    } else {
        m_date.reset();
        m_time = QTime(0, 0);
    }
    emit changed();
}

void PersianDateController::clear() {
    m_date.reset();
    m_time = QTime(0, 0);
    emit changed();
}

std::optional<QDateTime> PersianDateController::toDateTime() const {
    if (!m_date) return std::nullopt;
    return m_date->toDateTime(m_time);
}

std::optional<QDate> PersianDateController::toGregorian() const {
    if (!m_date) return std::nullopt;
    return m_date->toGregorian();
}

QString PersianDateController::text() const {
    if (!m_date) return {};
    return QStringLiteral("%1/%2/%3")
        .arg(m_date->year)
        .arg(m_date->month, 2, 10, QLatin1Char('0'))
        .arg(m_date->day, 2, 10, QLatin1Char('0'));
}
