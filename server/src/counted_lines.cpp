#include "counted_lines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>

#include "book_dispatch.h"
#include "book_store.h"
#include "jalali.h"
#include "json_input.h"
#include "messages.h"
#include "voucher_store.h"

namespace kez::server {

namespace {

std::string dayText(std::chrono::year_month_day day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return text;
}

std::chrono::year_month_day parseDay(const std::string& text) {
  return {std::chrono::year{std::stoi(text.substr(0, 4))},
          std::chrono::month{static_cast<unsigned>(std::stoi(text.substr(5, 2)))},
          std::chrono::day{static_cast<unsigned>(std::stoi(text.substr(8, 2)))}};
}

// The Jalali years the sums by month name month by month (migration 0022).
constexpr int kFirstMonthYear = 1300;
constexpr int kLastMonthYear = 1599;

}  // namespace

std::optional<long long> bookMonth(const std::string& day, MonthEdge edge) {
  const auto civil = civilOf(day);
  const auto jalali = toJalali(civil);
  if (jalali.year < kFirstMonthYear || jalali.year > kLastMonthYear) return std::nullopt;
  if (edge == MonthEdge::First && jalali.day != 1) return std::nullopt;
  if (edge == MonthEdge::Last && !endsJalaliMonth(civil)) return std::nullopt;
  return jalali.year * 100LL + jalali.month;
}

namespace {

// Whether a filter takes every voucher its dates take, as the sums by month
// hold them: no numbers, every type and either state, and a start no later
// than its end.
bool takesEveryVoucher(const LineFilter& filter) {
  if (filter.fromNumber || filter.toNumber || filter.certifiedOnly) return false;
  // An end before the start leaves the opening at the end (the lines know it).
  if (filter.fromDay && filter.toDay && *filter.toDay < *filter.fromDay) return false;
  // Every voucher is of a known type (its writes check it): a list of all of
  // them is no filter.
  return !filter.types || std::all_of(kVoucherTypes.begin(), kVoucherTypes.end(), [&](long long type) {
    return std::find(filter.types->begin(), filter.types->end(), type) != filter.types->end();
  });
}

}  // namespace

std::optional<std::pair<long long, long long>> wholeMonths(const LineFilter& filter) {
  if (!takesEveryVoucher(filter)) return std::nullopt;
  // A range without a start leaves out undated vouchers only when it has an end.
  const auto from = filter.fromDay ? bookMonth(*filter.fromDay, MonthEdge::First)
                                   : std::optional(filter.toDay ? kBeforeTheMonths : kUndatedMonth);
  const auto to = filter.toDay ? bookMonth(*filter.toDay, MonthEdge::Last) : std::optional(kAfterTheMonths);
  if (!from || !to) return std::nullopt;
  return std::pair(*from, *to);
}

std::string dayAfter(const std::string& day) {
  return dayText(std::chrono::sys_days(parseDay(day)) + std::chrono::days(1));
}

long long checkedAdd(long long a, long long b) {
  long long out = 0;
  if (__builtin_add_overflow(a, b, &out)) throw Refusal(409, msg::kSumTooLarge);
  return out;
}

Turnover& Turnover::operator+=(const Turnover& other) {
  debit = checkedAdd(debit, other.debit);
  credit = checkedAdd(credit, other.credit);
  return *this;
}

std::vector<long long> pathIds(const std::string& path) {
  std::vector<long long> ids;
  long long id = 0;
  bool any = false;
  for (char c : path) {
    if (c >= '0' && c <= '9') {
      id = id * 10 + (c - '0');
      any = true;
    } else if (any) {
      ids.push_back(id);
      id = 0;
      any = false;
    }
  }
  if (any) ids.push_back(id);
  return ids;
}

// The vouchers read first, then their lines: the aggregates over a book
// filter the vouchers (book, dates, types, state), and SQLite would otherwise
// walk every line of the tenant by account to skip the GROUP BY's sort, with a
// voucher lookup per line (several times slower). CROSS JOIN fixes SQLite's
// order; PostgreSQL plans it as any inner join.
constexpr const char* kVouchersThenLines =
    "accounting_vouchers v CROSS JOIN accounting_voucher_lines l WHERE l.tenant_id = v.tenant_id AND "
    "l.voucher_id = v.voucher_id AND ";

std::optional<std::string> filterDay(const nlohmann::json& body, const char* key, const char* badDate) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw Refusal(400, badDate);
  static const std::regex form(R"(^(\d{4})-(\d{2})-(\d{2})(T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?)?$)");
  const auto text = it->get<std::string>();
  if (!std::regex_match(text, form)) throw Refusal(400, badDate);
  const auto day = parseDay(text);
  if (!day.ok()) throw Refusal(400, badDate);
  // Days compare as text, which holds for four-digit years only (the day
  // after 9999-12-31 would sort first); no book lies outside these years.
  if (day.year() < std::chrono::year{1900} || day.year() > std::chrono::year{2200}) {
    throw Refusal(400, msg::kFilterDateRange);
  }
  return dayText(day);
}

LineFilter requestFilter(BookContext& book) {
  const auto& body = book.body();
  LineFilter f;
  if (const auto header = book.header("X-Fiscal-Year-ID")) {
    const long long id = parseId(trimmed(*header));
    if (!readFiscalYear(book.db(), id)) throw Refusal(404, msg::kFiscalYearNotFound);
    f.fiscalYearId = id;
  }
  f.fromDay = filterDay(body, "fromDate", msg::kFilterBadDate);
  f.toDay = filterDay(body, "toDate", msg::kFilterBadDate);
  auto number = [&](const char* key) -> std::optional<long long> {
    if (!body.contains(key) || body[key].is_null()) return std::nullopt;
    return requireInt(body, key);
  };
  f.fromNumber = number("fromNumber");
  f.toNumber = number("toNumber");
  if (body.contains("voucherType") && !body["voucherType"].is_null()) {
    if (!body["voucherType"].is_array()) {
      throw Refusal(400, std::string(msg::kBadFieldPrefix) + "voucherType" + msg::kBadFieldSuffix);
    }
    // Each type becomes a bound value of the statement: only the known ones,
    // each once, so the list stays as short as the set of types.
    f.types.emplace();
    for (const auto& type : body["voucherType"]) {
      const long long value = requireInt(nlohmann::json{{"voucherType", type}}, "voucherType");
      if (!isVoucherType(value)) throw Refusal(400, msg::kVoucherTypeInvalid);
      if (std::find(f.types->begin(), f.types->end(), value) == f.types->end()) f.types->push_back(value);
    }
  }
  if (body.contains("voucherState") && !body["voucherState"].is_null()) {
    f.certifiedOnly = requireBool(body, "voucherState");
  }
  return f;
}

std::optional<LineFilter> beforeStart(const LineFilter& filter) {
  if (!filter.fromDay) return std::nullopt;
  LineFilter before = filter;
  before.fromDay.reset();
  before.toDay = dayText(std::chrono::sys_days(parseDay(*filter.fromDay)) - std::chrono::days(1));
  return before;
}

CountedLines::CountedLines(LineFilter filter) : filter_(std::move(filter)) {
  // Dates are stored as ISO local text, so a day compares as the prefix of
  // its date-times: "2024-03-20" sorts before every time of that day. The
  // range is on the book's date (migration 0019), so that it reads only the
  // vouchers of its days through the book's order index; an undated voucher
  // is in no range.
  condition_ = "v.tenant_id = :tenant AND v.deleted_date_time IS NULL";
  if (filter_.fiscalYearId) condition_ += " AND v.fiscal_year_id = :cl_year";
  if (filter_.fromDay) condition_ += " AND v.book_date >= :cl_from";
  if (filter_.toDay) {
    toExclusive_ = dayAfter(*filter_.toDay);
    condition_ += " AND v.book_date < :cl_to AND v.voucher_date_time IS NOT NULL";
  }
  if (filter_.fromNumber) condition_ += " AND v.voucher_number >= :cl_nfrom";
  if (filter_.toNumber) condition_ += " AND v.voucher_number <= :cl_nto";
  if (filter_.types) {
    if (filter_.types->empty()) {
      condition_ += " AND 0 = 1";
    } else {
      condition_ += " AND v.voucher_type IN (";
      for (std::size_t i = 0; i < filter_.types->size(); ++i) {
        typeNames_.push_back("cl_type" + std::to_string(i));
        condition_ += (i ? ", :" : ":") + typeNames_.back();
      }
      condition_ += ")";
    }
  }
  if (filter_.certifiedOnly) condition_ += " AND v.certained_date_time IS NOT NULL";

  // The rolled-up sums (migration 0008) hold the book, the type and whether
  // certified, over the vouchers that are not voided: the same rule. The
  // sums by month (0022) hold the book and the month, every type and state
  // together: whole months of every voucher read them.
  if (filter_.fromDay || filter_.toDay) {
    if (const auto months = wholeMonths(filter_)) {
      monthFrom_ = months->first;
      monthTo_ = months->second;
      rolledUpTable_ = "account_month_turnover";
      rolledUpCondition_ = "t.tenant_id = :tenant";
      if (filter_.fiscalYearId) rolledUpCondition_ += " AND t.fiscal_year_id = :cl_year";
      rolledUpCondition_ += " AND t.book_month >= :cl_mfrom AND t.book_month <= :cl_mto";
    }
  }
  if (!filter_.fromDay && !filter_.toDay && !filter_.fromNumber && !filter_.toNumber) {
    rolledUpTable_ = "account_turnover";
    rolledUpCondition_ = "t.tenant_id = :tenant";
    if (filter_.fiscalYearId) rolledUpCondition_ += " AND t.fiscal_year_id = :cl_year";
    if (filter_.types) {
      if (filter_.types->empty()) {
        rolledUpCondition_ += " AND 0 = 1";
      } else {
        rolledUpCondition_ += " AND t.voucher_type IN (";
        for (std::size_t i = 0; i < typeNames_.size(); ++i) rolledUpCondition_ += (i ? ", :" : ":") + typeNames_[i];
        rolledUpCondition_ += ")";
      }
    }
    if (filter_.certifiedOnly) rolledUpCondition_ += " AND t.certified = 1";
  }
}

std::string CountedLines::sumsByAccount() const {
  if (!rolledUpCondition_.empty()) {
    return "SELECT t.tenant_id AS tenant_id, t.account_id AS account_id, SUM(t.debit) AS debit, SUM(t.credit) AS "
           "credit FROM " +
           rolledUpTable_ + " t WHERE " + rolledUpCondition_ +
           " GROUP BY t.tenant_id, t.account_id HAVING SUM(t.line_count) > 0";
  }
  return "SELECT l.tenant_id AS tenant_id, l.account_id AS account_id, SUM(l.debit) AS debit, SUM(l.credit) AS "
         "credit FROM " +
         std::string(kVouchersThenLines) + condition_ + " GROUP BY l.tenant_id, l.account_id";
}

void CountedLines::bindRolledUp(soci::statement& st) const {
  if (filter_.fiscalYearId) st.exchange(soci::use(*filter_.fiscalYearId, "cl_year"));
  if (monthFrom_ || monthTo_) {
    st.exchange(soci::use(monthFrom_, "cl_mfrom"));
    st.exchange(soci::use(monthTo_, "cl_mto"));
    return;
  }
  for (std::size_t i = 0; i < typeNames_.size(); ++i) st.exchange(soci::use((*filter_.types)[i], typeNames_[i]));
}

void CountedLines::bindSums(soci::statement& st) const {
  if (readsRolledUp()) {
    bindRolledUp(st);
  } else {
    bind(st);
  }
}

void CountedLines::bind(soci::statement& st) const {
  if (filter_.fiscalYearId) st.exchange(soci::use(*filter_.fiscalYearId, "cl_year"));
  if (filter_.fromDay) st.exchange(soci::use(*filter_.fromDay, "cl_from"));
  if (filter_.toDay) st.exchange(soci::use(toExclusive_, "cl_to"));
  if (filter_.fromNumber) st.exchange(soci::use(*filter_.fromNumber, "cl_nfrom"));
  if (filter_.toNumber) st.exchange(soci::use(*filter_.toNumber, "cl_nto"));
  for (std::size_t i = 0; i < typeNames_.size(); ++i) st.exchange(soci::use((*filter_.types)[i], typeNames_[i]));
}

std::unordered_map<long long, Turnover> postedTurnover(TenantDb& db, const CountedLines& lines) {
  std::unordered_map<long long, Turnover> out;
  long long account = 0;
  Turnover sums;
  auto st = db.statement("SELECT s.account_id, s.debit, s.credit FROM (" + lines.sumsByAccount() + ") s");
  lines.bindSums(st);
  st.exchange(soci::into(account));
  st.exchange(soci::into(sums.debit));
  st.exchange(soci::into(sums.credit));
  st.define_and_bind();
  st.execute();
  while (st.fetch()) out[account] = sums;
  return out;
}

SplitLines::SplitLines(const LineFilter& filter)
    : lines_(withoutStart(filter)),
      day_(filter.fromDay.value_or(std::string())),
      condition_(lines_.condition() + " AND v.voucher_date_time IS NOT NULL") {}

SplitLines::SplitLines(const LineFilter& filter, std::string day)
    : lines_(filter), day_(std::move(day)), condition_(lines_.condition() + " AND v.voucher_date_time IS NOT NULL") {}

LineFilter SplitLines::withoutStart(LineFilter filter) {
  filter.fromDay.reset();
  return filter;
}

std::string SplitLines::sumColumns() const {
  const std::string before = "v.voucher_date_time < :cl_split";
  return "COALESCE(SUM(CASE WHEN " + before + " THEN l.debit ELSE 0 END), 0), COALESCE(SUM(CASE WHEN " + before +
         " THEN l.credit ELSE 0 END), 0), COALESCE(SUM(CASE WHEN " + before +
         " THEN 0 ELSE l.debit END), 0), COALESCE(SUM(CASE WHEN " + before + " THEN 0 ELSE l.credit END), 0)";
}

void SplitLines::bind(soci::statement& st) const {
  lines_.bind(st);
  st.exchange(soci::use(day_, "cl_split"));
}

namespace {

// The sums by month of a filter's book (or every book) from one month to
// another, both counted, as a condition over the table aliased `t`; its
// values are bound by name (the prefix "mr_"), and the object must outlive
// the statement's execution.
class MonthRange {
 public:
  MonthRange(const LineFilter& filter, long long first, long long last)
      : year_(filter.fiscalYearId), first_(first), last_(last) {}
  std::string from() const {
    return std::string(" FROM account_month_turnover t WHERE t.tenant_id = :tenant") +
           (year_ ? " AND t.fiscal_year_id = :mr_year" : "") + " AND t.book_month >= :mr_first" +
           " AND t.book_month <= :mr_last";
  }
  void bind(soci::statement& st) const {
    if (year_) st.exchange(soci::use(*year_, "mr_year"));
    st.exchange(soci::use(first_, "mr_first"));
    st.exchange(soci::use(last_, "mr_last"));
  }

 private:
  std::optional<long long> year_;
  long long first_;
  long long last_;
};

// Reads rows of (account, opening debit, opening credit, range debit, range credit).
void readSplit(soci::statement& st, SplitTurnover& out) {
  long long account = 0;
  Turnover opening, period;
  st.exchange(soci::into(account));
  st.exchange(soci::into(opening.debit));
  st.exchange(soci::into(opening.credit));
  st.exchange(soci::into(period.debit));
  st.exchange(soci::into(period.credit));
  st.define_and_bind();
  st.execute();
  while (st.fetch()) {
    if (opening.debit != 0 || opening.credit != 0) out.opening[account] += opening;
    if (period.debit != 0 || period.credit != 0) out.period[account] += period;
  }
}

// The first day of the month a day lies in, and that month's key, when the
// sums by month name it.
std::optional<std::pair<std::string, long long>> monthOf(const std::string& day) {
  const auto key = bookMonth(day, MonthEdge::Any);
  if (!key) return std::nullopt;
  const int into = toJalali(civilOf(day)).day - 1;
  return std::pair(dayText(std::chrono::sys_days(parseDay(day)) - std::chrono::days(into)), *key);
}

}  // namespace

SplitTurnover splitTurnover(TenantDb& db, const LineFilter& filter) {
  SplitTurnover out;
  if (!filter.fromDay) {
    out.period = postedTurnover(db, CountedLines(filter));
    return out;
  }
  if (const auto months = wholeMonths(filter)) {
    // Whole months: the opening is the dated months before the first.
    const MonthRange range(filter, kBeforeTheMonths, months->second);
    long long from = months->first;
    const std::string before = "t.book_month < :mfrom";
    auto st = db.statement(
        "SELECT t.account_id, SUM(CASE WHEN " + before + " THEN t.debit ELSE 0 END), SUM(CASE WHEN " + before +
        " THEN t.credit ELSE 0 END), SUM(CASE WHEN " + before + " THEN 0 ELSE t.debit END), SUM(CASE WHEN " + before +
        " THEN 0 ELSE t.credit END)" + range.from() + " GROUP BY t.account_id");
    range.bind(st);
    st.exchange(soci::use(from, "mfrom"));
    readSplit(st, out);
    return out;
  }
  if (const auto start = takesEveryVoucher(filter) ? monthOf(*filter.fromDay) : std::nullopt) {
    // A start inside a month: the opening is the dated months before that
    // month, from the sums by month, and the month's days before the start,
    // read from the lines with the range (no month key lies between a
    // month's and the one below it).
    const MonthRange monthsBefore(filter, kBeforeTheMonths, start->second - 1);
    auto before = db.statement("SELECT t.account_id, SUM(t.debit), SUM(t.credit), 0, 0" + monthsBefore.from() +
                               " GROUP BY t.account_id");
    monthsBefore.bind(before);
    readSplit(before, out);
    LineFilter fromMonthStart = filter;
    fromMonthStart.fromDay = start->first;
    const SplitLines split(fromMonthStart, *filter.fromDay);
    auto st = db.statement("SELECT l.account_id, " + split.sumColumns() + " FROM " + kVouchersThenLines +
                           split.condition() + " GROUP BY l.account_id");
    split.bind(st);
    readSplit(st, out);
    return out;
  }
  const SplitLines split(filter);
  auto st = db.statement("SELECT l.account_id, " + split.sumColumns() + " FROM " + kVouchersThenLines +
                         split.condition() + " GROUP BY l.account_id");
  split.bind(st);
  readSplit(st, out);
  return out;
}

namespace {

// The scope as a condition on an account column, its values bound by name
// (the prefix "as_"); the object must outlive the statement's execution.
class ScopeCondition {
 public:
  explicit ScopeCondition(const AccountScope& scope) : scope_(scope) {
    for (const auto& path : scope.paths) patterns_.push_back(path + "%");
  }
  std::string on(const std::string& column) const {
    std::string any;
    for (std::size_t i = 0; i < scope_.groups.size(); ++i) {
      any += (any.empty() ? "" : " OR ") + std::string("a.account_group_code = :as_g") + std::to_string(i);
    }
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
      any += (any.empty() ? "" : " OR ") + std::string("a.path LIKE :as_p") + std::to_string(i);
    }
    if (any.empty()) return " AND 0 = 1";
    return " AND " + column + " IN (SELECT a.account_id FROM accounting_codes a WHERE a.tenant_id = :tenant AND (" +
           any + "))";
  }
  void bind(soci::statement& st) const {
    for (std::size_t i = 0; i < scope_.groups.size(); ++i) {
      st.exchange(soci::use(scope_.groups[i], "as_g" + std::to_string(i)));
    }
    for (std::size_t i = 0; i < patterns_.size(); ++i) st.exchange(soci::use(patterns_[i], "as_p" + std::to_string(i)));
  }

 private:
  const AccountScope& scope_;
  std::vector<std::string> patterns_;  // paths hold digits and slashes only: nothing LIKE reads as a wildcard
};

// The sums by month hold one row per book, account and month: each row is
// put in its period here, and an account's months of one period come
// together (the rows arrive in the slots' order, account then month).
std::vector<PeriodTurnover> periodTurnoverByMonth(TenantDb& db, const LineFilter& filter,
                                                  std::pair<long long, long long> months,
                                                  const std::vector<long long>& bounds, const ScopeCondition& scope) {
  const MonthRange range(filter, months.first, months.second);
  auto st =
      db.statement("SELECT t.account_id, t.book_month, t.debit, t.credit" + range.from() + scope.on("t.account_id"));
  range.bind(st);
  scope.bind(st);
  long long account = 0, month = 0;
  Turnover sums;
  st.exchange(soci::into(account));
  st.exchange(soci::into(month));
  st.exchange(soci::into(sums.debit));
  st.exchange(soci::into(sums.credit));
  st.define_and_bind();
  st.execute();
  std::vector<PeriodTurnover> out;
  while (st.fetch()) {
    const long long period =
        month == kUndatedMonth ? -1 : std::upper_bound(bounds.begin(), bounds.end(), month) - bounds.begin();
    if (!out.empty() && out.back().accountId == account && out.back().period == period) {
      out.back().sums += sums;
    } else {
      out.push_back({period, account, sums});
    }
  }
  return out;
}

}  // namespace

std::vector<PeriodTurnover> periodTurnover(TenantDb& db, const CountedLines& lines,
                                           const std::vector<std::string>& bounds, const AccountScope& accounts) {
  const ScopeCondition scope(accounts);
  // Bounds on the first days of months read the sums by month when the
  // filter takes whole months of every voucher.
  if (const auto months = wholeMonths(lines.filter())) {
    std::vector<long long> monthBounds;
    for (const auto& bound : bounds) {
      const auto key = bookMonth(bound, MonthEdge::First);
      if (!key) break;
      monthBounds.push_back(*key);
    }
    if (monthBounds.size() == bounds.size()) {
      return periodTurnoverByMonth(db, lines.filter(), *months, monthBounds, scope);
    }
  }
  // A date-time compares below its day's bound only when it is on an earlier day.
  std::string period = "CASE WHEN v.book_date = '' THEN -1";
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    period += " WHEN v.book_date < :pb" + std::to_string(i) + " THEN " + std::to_string(i);
  }
  period += " ELSE " + std::to_string(bounds.size()) + " END";
  auto st =
      db.statement("SELECT " + period + ", l.account_id, COALESCE(SUM(l.debit), 0), COALESCE(SUM(l.credit), 0) FROM " +
                   kVouchersThenLines + lines.condition() + scope.on("l.account_id") + " GROUP BY 1, l.account_id");
  lines.bind(st);
  scope.bind(st);
  for (std::size_t i = 0; i < bounds.size(); ++i) st.exchange(soci::use(bounds[i], "pb" + std::to_string(i)));
  PeriodTurnover row;
  st.exchange(soci::into(row.period));
  st.exchange(soci::into(row.accountId));
  st.exchange(soci::into(row.sums.debit));
  st.exchange(soci::into(row.sums.credit));
  st.define_and_bind();
  st.execute();
  std::vector<PeriodTurnover> out;
  while (st.fetch()) out.push_back(row);
  return out;
}

std::unordered_map<long long, Turnover> subtreeTurnover(TenantDb& db, const CountedLines& lines) {
  std::unordered_map<long long, Turnover> out;
  std::string path;
  Turnover sums;
  auto st = db.statement("SELECT a.path, s.debit, s.credit FROM (" + lines.sumsByAccount() +
                         ") s JOIN accounting_codes a ON a.tenant_id = s.tenant_id AND a.account_id = s.account_id");
  lines.bindSums(st);
  st.exchange(soci::into(path));
  st.exchange(soci::into(sums.debit));
  st.exchange(soci::into(sums.credit));
  st.define_and_bind();
  st.execute();
  while (st.fetch()) {
    for (long long id : pathIds(path)) out[id] += sums;
  }
  return out;
}

std::unordered_map<long long, Turnover> groupTurnover(TenantDb& db, const CountedLines& lines) {
  std::unordered_map<long long, Turnover> out;
  long long group = 0;
  Turnover sums;
  // Every account carries its level-1 ancestor's group.
  auto st = db.statement("SELECT a.account_group_code, SUM(s.debit), SUM(s.credit) FROM (" + lines.sumsByAccount() +
                         ") s JOIN accounting_codes a ON a.tenant_id = s.tenant_id AND a.account_id = s.account_id "
                         "GROUP BY a.account_group_code");
  lines.bindSums(st);
  st.exchange(soci::into(group));
  st.exchange(soci::into(sums.debit));
  st.exchange(soci::into(sums.credit));
  st.define_and_bind();
  st.execute();
  while (st.fetch()) out[group] = sums;
  return out;
}

}  // namespace kez::server
