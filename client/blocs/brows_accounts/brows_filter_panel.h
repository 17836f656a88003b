#pragma once

#include <QScrollArea>

#include "blocs/brows_accounts/brows_filters.h"

class CustomDropdown;
class LabeledTextBox;
class PersianDateController;
class PersianDateField;
class QCheckBox;

// The filters of the account review screens: date range, voucher number
// range, voucher state, whether accounts without turnover are listed, and
// the voucher types. Changing a filter sends nothing; the screen reads
// filters() when it asks.
class BrowsFilterPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit BrowsFilterPanel(QWidget* parent = nullptr);

    BrowsFilters filters() const;

    PersianDateField* fromDateField() const { return fromDate_; }
    PersianDateField* toDateField() const { return toDate_; }
    LabeledTextBox* fromNumberBox() const { return fromNumber_; }
    LabeledTextBox* toNumberBox() const { return toNumber_; }
    CustomDropdown* stateBox() const { return state_; }
    QCheckBox* showEmptyBox() const { return showEmpty_; }
    // The box of a voucher type code, or null.
    QCheckBox* typeBox(int code) const;
    // What a tap on a type's label does: ticks or clears it.
    void toggleType(int code);
    // Shows a date range (none: open on that side) over every voucher,
    // certified or not, as another screen opens a report for it.
    void setPeriod(std::optional<QDateTime> from, std::optional<QDateTime> to);

private:
    void redrawTypes();

    BrowsFilters filters_;
    PersianDateController* fromController_;
    PersianDateController* toController_;
    PersianDateField* fromDate_;
    PersianDateField* toDate_;
    LabeledTextBox* fromNumber_;
    LabeledTextBox* toNumber_;
    CustomDropdown* state_;
    QCheckBox* showEmpty_;
    QList<QCheckBox*> typeBoxes_;
};
