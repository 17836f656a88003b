#pragma once

// Which voucher lines count in a sum: the one rule of the account tree, the
// account browse, the balance sheet and the monthly tax file. A line counts
// when its voucher is the tenant's, is not voided and passes the request's
// filters; every filter is a condition on the voucher, so a voucher counts
// whole or not at all.

#include <soci/soci.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "http_api.h"

namespace kez::server {

struct LineFilter {
  std::optional<long long> fiscalYearId;  // the book; absent: every book of the tenant
  std::optional<std::string> fromDay;     // "YYYY-MM-DD": vouchers dated that day or later
  std::optional<std::string> toDay;       // "YYYY-MM-DD": that day or earlier, the whole day included
  std::optional<long long> fromNumber;
  std::optional<long long> toNumber;
  std::optional<std::vector<long long>> types;  // absent: every type; empty: no voucher
  bool certifiedOnly = false;
};

// The day of an ISO local date-time of a request body ("2024-03-20T10:00:00"
// or "2024-03-20"): null or absent is no day; anything else that is not a
// date of the calendar is a 400 refusal with `badDate`.
std::optional<std::string> filterDay(const nlohmann::json& body, const char* key, const char* badDate);
// The day after a day of filterDay's form ("2024-03-20" gives "2024-03-21").
std::string dayAfter(const std::string& day);

// The filters of a review request: the book of the X-Fiscal-Year-ID header
// (404 when it is not the tenant's), "fromDate", "toDate", "fromNumber",
// "toNumber", "voucherType" (a list) and "voucherState" (certified only).
LineFilter requestFilter(BookContext& book);

// A day's Jalali month as the sums by month key it (year * 100 + month,
// 140301), when the day lies in the years they name month by month and is
// where `edge` asks (the first or last day of its month, or any).
enum class MonthEdge { Any, First, Last };
std::optional<long long> bookMonth(const std::string& day, MonthEdge edge = MonthEdge::Any);
// The keys of the months before and after the years named month by month,
// and of no date.
inline constexpr long long kBeforeTheMonths = 1;
inline constexpr long long kAfterTheMonths = 999999;
inline constexpr long long kUndatedMonth = 0;
// The months (first, last key, both counted) that a filter's lines fill
// whole, when it takes every voucher of every type and state in whole Jalali
// months (or no dates, which takes the undated vouchers too): its sums are
// those of the sums by month.
std::optional<std::pair<long long, long long>> wholeMonths(const LineFilter& filter);

// The lines the same filter counts before its start day (the opening
// balance at that day); none when the filter has no start day.
std::optional<LineFilter> beforeStart(const LineFilter& filter);

// The rule as SQL over the vouchers, aliased `v`:
//   db.statement("SELECT ... FROM accounting_vouchers v ... WHERE " + lines.condition())
// then lines.bind(st) before define_and_bind(). Its values are bound by name
// (the prefix "cl_"); the object must outlive the statement's execution.
class CountedLines {
 public:
  explicit CountedLines(LineFilter filter);
  CountedLines(const CountedLines&) = delete;
  CountedLines& operator=(const CountedLines&) = delete;

  const LineFilter& filter() const { return filter_; }
  // "v.tenant_id = :tenant AND v.deleted_date_time IS NULL AND ..."
  const std::string& condition() const { return condition_; }
  void bind(soci::statement& st) const;

  // The sums of each account the counted lines are posted to, as a query of
  // (tenant_id, account_id, debit, credit): from the rolled-up sums when the
  // filter names neither dates nor voucher numbers, from the sums by month
  // when its dates are whole Jalali months and it takes every type and
  // state, else from the lines. Bind with bindSums().
  std::string sumsByAccount() const;
  void bindSums(soci::statement& st) const;
  // Whether sumsByAccount reads rolled-up sums (by month or not).
  bool readsRolledUp() const { return !rolledUpCondition_.empty(); }
  // The rolled-up table it reads and the rule over it, aliased `t`, when it
  // reads one; bind with bindSums().
  const std::string& rolledUpTable() const { return rolledUpTable_; }
  const std::string& rolledUpCondition() const { return rolledUpCondition_; }

 private:
  void bindRolledUp(soci::statement& st) const;

  LineFilter filter_;
  std::string toExclusive_;  // the day after toDay
  std::vector<std::string> typeNames_;
  std::string condition_;
  std::string rolledUpTable_;
  std::string rolledUpCondition_;  // empty when the filter needs the lines
  long long monthFrom_ = 0;        // the months the sums by month are read for
  long long monthTo_ = 0;
};

// A filter with a start day read in one pass, split at that day: the lines
// the filter counts without its start day, those dated before it (the
// opening) apart from those on or after it (the range); an undated voucher
// is in neither. Used as
//   db.statement("SELECT " + split.sumColumns() + " FROM ... WHERE " + split.condition())
// then split.bind(st); the object must outlive the statement's execution.
class SplitLines {
 public:
  // `filter` must have a start day.
  explicit SplitLines(const LineFilter& filter);
  // The lines `filter` counts (its start day too), split at `day`.
  SplitLines(const LineFilter& filter, std::string day);

  // Opening debit, opening credit, range debit, range credit, 0 when none.
  std::string sumColumns() const;
  const std::string& condition() const { return condition_; }
  void bind(soci::statement& st) const;

 private:
  static LineFilter withoutStart(LineFilter filter);

  CountedLines lines_;
  std::string day_;
  std::string condition_;
};

struct Turnover {
  long long debit = 0;
  long long credit = 0;
  // Checked: a sum past 64 bits is a 409 refusal, never a wrong figure.
  Turnover& operator+=(const Turnover& other);
};

// a + b, or a 409 refusal when 64 bits do not hold it.
long long checkedAdd(long long a, long long b);

// The ids of an account's materialised path "/<level-1 id>/.../<own id>/",
// from the top down.
std::vector<long long> pathIds(const std::string& path);

// The counted sums of each account lines are posted to.
std::unordered_map<long long, Turnover> postedTurnover(TenantDb& db, const CountedLines& lines);
// The counted sums of each account lines are posted to before the filter's
// start day (its opening) and within the filter, read in one pass over the
// lines; the opening is empty without a start day.
struct SplitTurnover {
  std::unordered_map<long long, Turnover> opening;
  std::unordered_map<long long, Turnover> period;
};
SplitTurnover splitTurnover(TenantDb& db, const LineFilter& filter);

// The counted sums of each account in each period that rising days
// ("YYYY-MM-DD") bound, in one aggregate over the lines: period 0 is before
// bounds[0], period i (1 ≤ i < bounds.size()) from bounds[i - 1] to the day
// before bounds[i], the last period from the last bound on; the lines of an
// undated voucher are in period -1. An account may come more than once in a
// period (read from the sums by month): its rows add up.
struct PeriodTurnover {
  long long period = 0;
  long long accountId = 0;
  Turnover sums;
};
// The accounts a sum takes: those of the listed groups and those at or
// under the listed accounts (by their materialised paths), when it has any;
// none at all otherwise.
struct AccountScope {
  std::vector<long long> groups;
  std::vector<std::string> paths;
};
std::vector<PeriodTurnover> periodTurnover(TenantDb& db, const CountedLines& lines,
                                           const std::vector<std::string>& bounds, const AccountScope& scope);

// The counted sums of each account over itself and all its descendants, for
// every account with counted lines at or below it: one aggregate over the
// lines, added up the chart's paths.
std::unordered_map<long long, Turnover> subtreeTurnover(TenantDb& db, const CountedLines& lines);
// The counted sums of each account group (its accounts at every level).
std::unordered_map<long long, Turnover> groupTurnover(TenantDb& db, const CountedLines& lines);

}  // namespace kez::server
