#pragma once

#include <QDateTime>
#include <QObject>
#include <QTime>
#include <optional>

#include "repository/jalali_calendar.h"

// Holds one Jalali date (with a time of day) or none. Every setter emits
// changed(), even when the stored date stays the same.
class PersianDateController : public QObject {
    Q_OBJECT

public:
    explicit PersianDateController(QObject* parent = nullptr);

    // Stores the date at 00:00 (a date typed or picked has no time of day).
    void setJalaliDate(std::optional<JalaliDate> date);
    // Stores the Jalali date of the date-time with its time of day; an
    // invalid date-time counts as none.
    void setDateTime(std::optional<QDateTime> dateTime);
    void clear();

    std::optional<JalaliDate> jalaliDate() const { return m_date; }
    std::optional<QDateTime> toDateTime() const;
    std::optional<QDate> toGregorian() const;
    // "" without a date, else "1403/01/05".
    QString text() const;

signals:
    void changed();

private:
    std::optional<JalaliDate> m_date;
    QTime m_time{0, 0};
};
