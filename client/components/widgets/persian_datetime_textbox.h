#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <optional>

#include "components/widgets/outlined_frame.h"
#include "components/widgets/persian_date_controller.h"
#include "repository/jalali_calendar.h"

class QAbstractButton;
class QLineEdit;

// A Jalali date input over a PersianDateController: digits typed into the
// mask "####/##/##", a clear button and a calendar button that opens the
// picker. A date being typed is left as it stands; it is stored once the
// mask is full and the date exists, or when editing ends (Enter, focus
// leaving) on any text that reads as an existing date, which then shows in
// its normal form ("1403/11/1" becomes "1403/11/01"). A full mask, or text
// left on ending the edit, that names no date ("1405/13/40") is refused
// where it is typed: a notice names it and the field shows the stored date
// again, so that what is shown is always what is stored. A field emptied by
// hand leaves the stored date alone.
class PersianDateField : public OutlinedFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    // firstDate and lastDate limit what the picker offers (1390/1/1 and
    // 1450/12/29 when not given).
    PersianDateField(const QString& label, PersianDateController* controller,
                     std::optional<QDateTime> firstDate = std::nullopt,
                     std::optional<QDateTime> lastDate = std::nullopt, QWidget* parent = nullptr);

    PersianDateController* controller() const { return m_controller; }
    void setDateRange(std::optional<QDateTime> firstDate, std::optional<QDateTime> lastDate);
    JalaliDate firstDate() const;
    JalaliDate lastDate() const;

    // What the field shows, typed or copied from the controller.
    QString text() const;
    QLineEdit* lineEdit() const { return m_edit; }
    QAbstractButton* clearButton() const { return m_clear; }
    QAbstractButton* calendarButton() const { return m_calendar; }

    static JalaliDate defaultFirstDate() { return JalaliDate{1390, 1, 1}; }
    static JalaliDate defaultLastDate() { return JalaliDate{1450, 12, 29}; }

signals:
    void textChanged(const QString& text);
    // The user stored a date or none: by typing, picking or the clear button.
    void dateEdited();
    // Typed text that names no date was refused; `message` says so.
    void dateRefused(const QString& message);

private:
    void copyFromController();
    void storeTyped(const QString& text);
    void refuse(const QString& text);
    QCoro::Task<> pickDate();

    QPointer<PersianDateController> m_controller;
    std::optional<QDateTime> m_firstDate;
    std::optional<QDateTime> m_lastDate;
    QLineEdit* m_edit;
    QAbstractButton* m_clear;
    QAbstractButton* m_calendar;
    bool m_picking = false;
};
