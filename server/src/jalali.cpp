#include "jalali.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace kez::server {

namespace {

int floorDiv(int a, int b) { return (a - ((a % b + b) % b)) / b; }
int floorMod(int a, int b) { return (a % b + b) % b; }

constexpr std::array<int, 20> kBreaks = {-61,  9,    38,   199,  426,  686,  756,  818,  1111, 1181,
                                         1210, 1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178};

bool gregorianLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

CivilDate civilOf(const std::string& isoDay) {
  CivilDate d{0, 0, 0};
  std::sscanf(isoDay.c_str(), "%4d-%2d-%2d", &d.year, &d.month, &d.day);
  return d;
}

CivilDate nowruz(int jy) {
  if (jy < kBreaks.front() || jy >= kBreaks.back()) throw std::out_of_range("Jalali year out of range");
  const int gy = jy + 621;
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
  const int n = jy - jp;
  leapJ += floorDiv(n, 33) * 8 + floorDiv(floorMod(n, 33) + 3, 4);
  if (floorMod(jump, 33) == 4 && jump - n == 4) leapJ += 1;
  const int leapG = floorDiv(gy, 4) - floorDiv((floorDiv(gy, 100) + 1) * 3, 4) - 150;
  return {gy, 3, 20 + leapJ - leapG};
}

int jalaliYearOf(const CivilDate& g) {
  const int jy = g.year - 621;
  const auto start = nowruz(jy);
  const bool beforeNowruz = g.month < 3 || (g.month == 3 && g.day < start.day);
  return beforeNowruz ? jy - 1 : jy;
}

CivilDate dayBefore(const CivilDate& d) {
  static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.day > 1) return {d.year, d.month, d.day - 1};
  if (d.month == 1) return {d.year - 1, 12, 31};
  const int month = d.month - 1;
  const int length = month == 2 && gregorianLeap(d.year) ? 29 : days[static_cast<std::size_t>(month - 1)];
  return {d.year, month, length};
}

CivilDate dayAfter(const CivilDate& d) {
  using namespace std::chrono;
  const year_month_day next{sys_days{year{d.year} / d.month / d.day} + days{1}};
  return {static_cast<int>(next.year()), static_cast<int>(static_cast<unsigned>(next.month())),
          static_cast<int>(static_cast<unsigned>(next.day()))};
}

JalaliDate toJalali(const CivilDate& g) {
  using namespace std::chrono;
  const int jy = jalaliYearOf(g);
  const auto start = nowruz(jy);
  const auto since =
      (sys_days{year{g.year} / g.month / g.day} - sys_days{year{start.year} / start.month / start.day}).count();
  const int n = static_cast<int>(since);
  // Farvardin to Shahrivar have 31 days, Mehr to Bahman 30, Esfand the rest.
  if (n < 186) return {jy, n / 31 + 1, n % 31 + 1};
  return {jy, (n - 186) / 30 + 7, (n - 186) % 30 + 1};
}

bool endsJalaliMonth(const CivilDate& gregorian) { return toJalali(dayAfter(gregorian)).day == 1; }

}  // namespace kez::server
