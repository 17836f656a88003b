#pragma once

#include <string>

namespace kez::server {

struct CivilDate {
  int year;
  int month;
  int day;
  bool operator==(const CivilDate&) const = default;
};

// The Gregorian date of an ISO day or date-time ("2024-03-20",
// "2024-03-20T10:00:00"); the fields it cannot read stay 0.
CivilDate civilOf(const std::string& isoDay);

// The Gregorian date of 1 Farvardin (Nowruz) of a Jalali year, by Borkowski's
// 33-year-cycle rule with its break years (valid for Jalali years -61..3177).
CivilDate nowruz(int jalaliYear);
// The Jalali year that a Gregorian date falls in.
int jalaliYearOf(const CivilDate& gregorian);
// The Gregorian date one day before the given one.
CivilDate dayBefore(const CivilDate& date);
// The Gregorian date one day after the given one.
CivilDate dayAfter(const CivilDate& date);

// A date of the Jalali calendar.
struct JalaliDate {
  int year;
  int month;
  int day;
  bool operator==(const JalaliDate&) const = default;
};
// The Jalali date of a Gregorian one.
JalaliDate toJalali(const CivilDate& gregorian);
// Whether the Gregorian date is the last day of its Jalali month.
bool endsJalaliMonth(const CivilDate& gregorian);

}  // namespace kez::server
