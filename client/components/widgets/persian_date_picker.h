#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QFuture>
#include <QPromise>
#include <optional>

#include "repository/jalali_calendar.h"

class QAbstractButton;
class QGridLayout;
class QLabel;

// A month grid of the Jalali calendar, Saturday first. Days outside
// [first, last] are disabled; the initial date is marked. Choosing a day
// closes it with that date; "لغو", Escape or a click outside close it without.
class PersianDatePickerDialog : public QDialog {
    Q_OBJECT

public:
    PersianDatePickerDialog(const JalaliDate& initial, const JalaliDate& first, const JalaliDate& last,
                            QWidget* parent = nullptr);
    ~PersianDatePickerDialog() override;

    // Resolves once, with the chosen date or none, when the dialog closes or
    // goes away.
    QFuture<std::optional<JalaliDate>> answer() { return m_promise.future(); }
    std::optional<JalaliDate> chosenDate() const { return m_chosen; }

    int shownYear() const { return m_year; }
    int shownMonth() const { return m_month; }
    QString title() const;
    // Empty cells before day 1: the weekday of the month's first day.
    int leadingBlankCount() const;
    int dayCount() const;
    // The cell of a day of the shown month, or null.
    QAbstractButton* dayButton(int day) const;
    QAbstractButton* previousButton() const { return m_previous; }
    QAbstractButton* nextButton() const { return m_next; }
    QAbstractButton* cancelButton() const { return m_cancel; }

    void showMonth(int year, int month);
    void showPreviousMonth();
    void showNextMonth();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The window's shape is the rounded card: without a compositor a
    // translucent window's corners would show black.
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildGrid();
    void choose(const JalaliDate& date);
    void settle();
    void playScale(QWidget* target);

    JalaliDate m_initial;
    JalaliDate m_first;
    JalaliDate m_last;
    int m_year;
    int m_month;
    std::optional<JalaliDate> m_chosen;
    QPromise<std::optional<JalaliDate>> m_promise;
    bool m_settled = false;

    QWidget* m_content;
    QWidget* m_monthPanel;
    QLabel* m_title;
    QGridLayout* m_grid;
    QAbstractButton* m_previous;
    QAbstractButton* m_next;
    QAbstractButton* m_cancel;
    QList<QAbstractButton*> m_days;
};

// Opens the picker over the context's window, right to left, and yields the
// chosen date, or none when it was closed without one (or its window went).
QCoro::Task<std::optional<JalaliDate>> showPersianDatePicker(QWidget* context, JalaliDate firstDate,
                                                             JalaliDate initialDate, JalaliDate lastDate);
