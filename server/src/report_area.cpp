// Month-end reports: the trial balance of every level, the ledger card of one
// account or group, the profit and loss statement, and the journal and
// general ledger books. Each counts lines by the one rule of counted_lines,
// so they agree with the browse, the tree and the balance sheet to the rial.

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "account_store.h"
#include "areas.h"
#include "book_dispatch.h"
#include "book_store.h"
#include "chart.h"
#include "counted_lines.h"
#include "json_input.h"
#include "messages.h"

namespace kez::server {

namespace {

constexpr const char* kPermission = "accounting_profit_and_loss.show";
constexpr long long kIncome = 31;
constexpr long long kExpense = 32;
constexpr long long kMaxLevel = 4;
constexpr long long kDefaultPage = 200;
constexpr long long kMaxPage = 1000;

constexpr const char* kBadLevel =
    "سطح گزارش باید گروه یا یکی از سطح‌های ۱ تا ۴ باشد.";
constexpr const char* kNoSubject = "حساب یا گروه حساب دفتر معین را انتخاب کنید.";
constexpr const char* kBadCursor =
    "ادامه صفحه‌های دفتر معین نامعتبر است؛ گزارش را دوباره بگیرید.";
constexpr const char* kBadPageSize = "اندازه صفحه باید از ۱ تا ۱۰۰۰ باشد.";

bool flag(const Json& body, const char* key) {
  if (!body.contains(key) || body[key].is_null()) return false;
  return requireBool(body, key);
}

// The report's level: 0 the account groups, 1 to 4 the levels of the chart.
long long requestLevel(const Json& body, long long fallback, long long lowest) {
  if (!body.contains("level") || body["level"].is_null()) return fallback;
  const long long level = requireInt(body, "level");
  if (level < lowest || level > kMaxLevel) throw Refusal(400, kBadLevel);
  return level;
}

// At level k the rows are the accounts of level k and the accounts above it
// without sub-accounts, so every line counts in exactly one row.
bool shownAt(const ChartRow& a, long long level) { return a.level == level || (a.level < level && !a.hasChild); }

Json sumsJson(const Turnover& t) { return Json{{"debit", t.debit}, {"credit", t.credit}}; }

Turnover total(const std::unordered_map<long long, Turnover>& posted) {
  Turnover t;
  for (const auto& [id, sums] : posted) t += sums;
  return t;
}

// ---- Trial balance ----

// Each account's sums rolled up its path: an account holds its own and all
// its descendants'.
std::unordered_map<long long, Turnover> rolledUp(const std::unordered_map<long long, Turnover>& posted,
                                                 const Chart& chart) {
  std::unordered_map<long long, const ChartRow*> byId;
  for (const auto& a : chart.accounts) byId[a.id] = &a;
  std::unordered_map<long long, Turnover> out;
  for (const auto& [id, sums] : posted) {
    const auto it = byId.find(id);
    if (it == byId.end()) continue;
    for (long long up : pathIds(it->second->path)) out[up] += sums;
  }
  return out;
}

// Each account group's sums (every account carries its group).
std::unordered_map<long long, Turnover> byGroup(const std::unordered_map<long long, Turnover>& posted,
                                                const Chart& chart) {
  std::unordered_map<long long, long long> groupOf;
  for (const auto& a : chart.accounts) groupOf[a.id] = a.groupCode;
  std::unordered_map<long long, Turnover> out;
  for (const auto& [id, sums] : posted) {
    if (const auto it = groupOf.find(id); it != groupOf.end()) out[it->second] += sums;
  }
  return out;
}

Reply trialBalance(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  const auto filter = requestFilter(book);
  const long long level = requestLevel(body, 1, 0);
  const bool includeEmpty = flag(body, "includeEmptyCodes");
  // One pass over the lines gives the opening and the range of every account.
  const auto split = splitTurnover(db, filter);
  const Turnover periodTotal = total(split.period);
  const Turnover openingTotal = total(split.opening);
  const auto chart = readChart(db);
  const auto turnover = level == 0 ? byGroup(split.period, chart) : rolledUp(split.period, chart);
  const auto opening = level == 0 ? byGroup(split.opening, chart) : rolledUp(split.opening, chart);
  Json rows = Json::array();
  auto add = [&](Json row, long long key) {
    const auto t = turnover.find(key);
    const auto o = opening.find(key);
    if (t == turnover.end() && o == opening.end() && !includeEmpty) return;
    const Turnover ts = t == turnover.end() ? Turnover{} : t->second;
    const Turnover os = o == opening.end() ? Turnover{} : o->second;
    row["openingDebit"] = os.debit;
    row["openingCredit"] = os.credit;
    row["debit"] = ts.debit;
    row["credit"] = ts.credit;
    rows.push_back(std::move(row));
  };
  if (level == 0) {
    for (const auto& g : chart.groups) {
      add(Json{{"level", 0},
               {"id", g.code},
               {"parentID", 0},
               {"code", std::to_string(g.code)},
               {"fullCode", std::to_string(g.code)},
               {"name", g.name},
               {"fullName", g.name},
               {"groupCode", g.code},
               {"entityType", g.entityType},
               {"hasChild", true}},
          g.code);
    }
  } else {
    for (const auto& a : chart.accounts) {
      if (!shownAt(a, level)) continue;
      add(Json{{"level", a.level},
               {"id", a.id},
               {"parentID", a.parentId},
               {"code", a.code},
               {"fullCode", a.fullCode},
               {"name", a.name},
               {"fullName", a.fullName},
               {"groupCode", a.groupCode},
               {"entityType", a.entityType},
               {"hasChild", a.hasChild}},
          a.id);
    }
  }
  Json obj = Json::object();
  obj["level"] = level;
  obj["rows"] = std::move(rows);
  obj["opening"] = sumsJson(openingTotal);
  obj["turnover"] = sumsJson(periodTotal);
  return entityReply(std::move(obj));
}

// ---- Ledger card ----

// Where a page ends: the order key of its last line and the running balance
// after it, so that the next page goes on from there without counting again.
struct Cursor {
  std::string date;
  long long number = 0;
  long long voucherId = 0;
  long long lineNumber = 0;
  long long balance = 0;
};

std::string cursorText(const Cursor& c) {
  return c.date + "|" + std::to_string(c.number) + "|" + std::to_string(c.voucherId) + "|" +
         std::to_string(c.lineNumber) + "|" + std::to_string(c.balance);
}

Cursor parseCursor(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto bar = text.find('|', start);
    parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (parts.size() != 5 || parts[0].size() > 40) throw Refusal(400, kBadCursor);
  auto number = [](const std::string& s) {
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) throw Refusal(400, kBadCursor);
    return v;
  };
  return Cursor{parts[0], number(parts[1]), number(parts[2]), number(parts[3]), number(parts[4])};
}

// The accounts whose lines a report reads, as a condition on the line `l`:
// an account's subtree (by the path prefix of its materialised path) or the
// accounts of a group; none reads every counted line.
struct LineSubject {
  std::string accountsIn;  // "" or " IN (SELECT ...)", the subject's accounts
  std::string condition;   // "" or " AND l.account_id IN (...)"
  std::string pathPrefix;
  long long groupCode = 0;

  static LineSubject subtree(const std::string& path) {
    return of(" IN (SELECT c.account_id FROM accounting_codes c WHERE c.tenant_id = :tenant AND c.path LIKE :subject)",
              path + "%", 0);
  }
  static LineSubject group(long long code) {
    return of(
        " IN (SELECT c.account_id FROM accounting_codes c WHERE c.tenant_id = :tenant AND "
        "c.account_group_code = :subject)",
        {}, code);
  }
  void bind(soci::statement& st) const {
    if (condition.empty()) return;
    if (groupCode != 0) {
      st.exchange(soci::use(groupCode, "subject"));
    } else {
      st.exchange(soci::use(pathPrefix, "subject"));
    }
  }

 private:
  static LineSubject of(const std::string& in, const std::string& prefix, long long code) {
    return {in, " AND l.account_id" + in, prefix, code};
  }
};

constexpr const char* kLinesFrom =
    " FROM accounting_vouchers v JOIN accounting_voucher_lines l ON l.tenant_id = v.tenant_id AND l.voucher_id = "
    "v.voucher_id";

// The sums of the subject's counted lines: from the rolled-up sums when the
// filter allows, as the account review reads them, else from the lines.
Turnover subjectSums(TenantDb& db, const CountedLines& counted, const LineSubject& subject) {
  Turnover t;
  std::string sql;
  if (counted.readsRolledUp()) {
    // The subject's accounts pick their slots through the slots' index;
    // grouping every account of the book first and matching the subject
    // after cost PostgreSQL a scan of the groups per account of the subject.
    sql = "SELECT COALESCE(SUM(t.debit), 0), COALESCE(SUM(t.credit), 0) FROM " + counted.rolledUpTable() + " t WHERE " +
          counted.rolledUpCondition();
    if (!subject.accountsIn.empty()) sql += " AND t.account_id" + subject.accountsIn;
  } else {
    sql = std::string("SELECT COALESCE(SUM(l.debit), 0), COALESCE(SUM(l.credit), 0)") + kLinesFrom + " WHERE " +
          counted.condition() + subject.condition;
  }
  auto st = db.statement(sql);
  counted.bindSums(st);
  subject.bind(st);
  st.exchange(soci::into(t.debit));
  st.exchange(soci::into(t.credit));
  st.define_and_bind();
  st.execute(true);
  return t;
}

// The sums of the subject's lines before the filter's start day (none
// without one) and within the filter, in one pass over the lines.
std::pair<Turnover, Turnover> openingAndPeriod(TenantDb& db, const LineFilter& filter, const LineSubject& subject) {
  if (!filter.fromDay) return {Turnover{}, subjectSums(db, CountedLines(filter), subject)};
  const SplitLines split(filter);
  auto st =
      db.statement("SELECT " + split.sumColumns() + kLinesFrom + " WHERE " + split.condition() + subject.condition);
  split.bind(st);
  subject.bind(st);
  Turnover opening, period;
  st.exchange(soci::into(opening.debit));
  st.exchange(soci::into(opening.credit));
  st.exchange(soci::into(period.debit));
  st.exchange(soci::into(period.credit));
  st.define_and_bind();
  st.execute(true);
  return {opening, period};
}

// How a page of a subject's lines is best read: the subject's lines through
// their accounts, then sorted (a few accounts), or a window of the book's
// vouchers in their order, each voucher's lines looked at (many accounts: the
// page fills within a few vouchers, and sorting all the subject's lines would
// cost far more). Neither engine's planner sees this by itself: the subject's
// share of the book is in the rolled-up sums only.
struct PageWalk {
  // Vouchers in the first window; 0: the order is left to the planner.
  long long window = 0;
  long long bookVouchers = 0;
};

// `bookVouchers`: the book's vouchers when already counted (a report that
// walks several subjects counts them once).
PageWalk pageWalk(TenantDb& db, const CountedLines& lines, const LineSubject& subject, long long pageSize,
                  std::optional<long long>* bookVouchersSeen = nullptr) {
  if (!lines.filter().fiscalYearId || subject.condition.empty()) return {};
  const long long year = *lines.filter().fiscalYearId;
  long long bookVouchers = 0;
  if (bookVouchersSeen && *bookVouchersSeen) {
    bookVouchers = **bookVouchersSeen;
  } else {
    auto count = db.statement(
        "SELECT COUNT(*) FROM accounting_vouchers b WHERE b.tenant_id = :tenant AND b.fiscal_year_id = :year");
    count.exchange(soci::use(year, "year"));
    count.exchange(soci::into(bookVouchers));
    count.define_and_bind();
    count.execute(true);
    if (bookVouchersSeen) *bookVouchersSeen = bookVouchers;
  }
  // The rolled-up sums count each account's lines in the book.
  long long bookLines = 0, subjectLines = 0;
  auto st =
      db.statement("SELECT COALESCE(SUM(t.line_count), 0), COALESCE(SUM(CASE WHEN t.account_id" + subject.accountsIn +
                   " THEN t.line_count ELSE 0 END), 0) FROM account_turnover t WHERE t.tenant_id = :tenant AND "
                   "t.fiscal_year_id = :year");
  subject.bind(st);
  st.exchange(soci::use(year, "year"));
  st.exchange(soci::into(bookLines));
  st.exchange(soci::into(subjectLines));
  st.define_and_bind();
  st.execute(true);
  if (subjectLines == 0) return {};
  // Walking the vouchers reads about pageSize * bookLines / subjectLines
  // lines; going through the accounts looks up and sorts all subjectLines,
  // each several times dearer than a line read in order.
  const double walked = double(pageSize + 1) * double(bookLines) / double(subjectLines);
  if (walked >= 16.0 * double(subjectLines)) return {};
  // Twice the vouchers that hold a page of the subject's lines on average.
  const double window = 2.0 * double(pageSize + 1) * double(bookVouchers) / double(subjectLines);
  return {std::max<long long>(64, static_cast<long long>(window)), bookVouchers};
}

// The FROM clause of a walk over a window of the book: the first :c_window
// vouchers the rule counts in the book's order (read through its order index)
// that meet `after` (a condition on `v`, or ""), each with its lines `l`.
std::string voucherWindowFrom(TenantDb& db, const CountedLines& lines, const std::string& after) {
  return " FROM (SELECT v.tenant_id, v.voucher_id, v.book_date, v.voucher_date_time, v.voucher_number, "
         "v.voucher_type, v.fiscal_year_id, v.description FROM accounting_vouchers v WHERE " +
         lines.condition() + after + " ORDER BY v.book_date, v.voucher_number, v.voucher_id LIMIT :c_window) v" +
         (db.onSqlite()
              ? " JOIN accounting_voucher_lines l ON l.tenant_id = v.tenant_id AND l.voucher_id = v.voucher_id"
              // PostgreSQL would go through the subject's accounts again: its
              // estimates under row security make them look few. The fenced
              // lateral subquery keeps it on each voucher's lines.
              : " CROSS JOIN LATERAL (SELECT l.* FROM accounting_voucher_lines l WHERE l.tenant_id = v.tenant_id AND "
                "l.voucher_id = v.voucher_id OFFSET 0) l");
}

// The page of linesPage() read from the first `window` vouchers from the
// cursor's voucher on (0: from all of them), and whether it holds every line
// the page needs.
std::tuple<Json, Json, bool> linesWindow(TenantDb& db, const CountedLines& lines, const LineSubject& subject,
                                         const std::optional<Cursor>& cursor, long long pageSize, long long balance,
                                         const std::function<void(Json&, long long accountId)>& extra,
                                         long long window) {
  // One more line than the page tells whether another page follows.
  const long long fetchCount = pageSize + 1;
  const std::string from =
      window > 0 ? voucherWindowFrom(db, lines,
                                     cursor ? " AND (v.book_date, v.voucher_number, v.voucher_id) >= (:c_date, "
                                              ":c_number, :c_voucher)"
                                            : "")
                 : std::string(kLinesFrom);
  std::string sql =
      "SELECT v.book_date, v.voucher_number, v.voucher_id, v.voucher_type, v.fiscal_year_id, "
      "v.description, l.voucher_line_id, l.line_number, l.line_description, l.debit, l.credit, a.account_id, "
      "a.account_code, a.account_name" +
      from + " JOIN accounting_codes a ON a.tenant_id = l.tenant_id AND a.account_id = l.account_id WHERE " +
      (window > 0 ? std::string("l.tenant_id = :tenant") : lines.condition()) + subject.condition;
  if (cursor) {
    sql +=
        " AND (v.book_date, v.voucher_number, v.voucher_id, l.line_number) > (:c_date, "
        ":c_number, :c_voucher, :c_line)";
  }
  sql += " ORDER BY v.book_date, v.voucher_number, v.voucher_id, l.line_number LIMIT :c_limit";
  auto st = db.statement(sql);
  lines.bind(st);
  subject.bind(st);
  if (window > 0) st.exchange(soci::use(window, "c_window"));
  if (cursor) {
    st.exchange(soci::use(cursor->date, "c_date"));
    st.exchange(soci::use(cursor->number, "c_number"));
    st.exchange(soci::use(cursor->voucherId, "c_voucher"));
    st.exchange(soci::use(cursor->lineNumber, "c_line"));
  }
  st.exchange(soci::use(fetchCount, "c_limit"));
  Cursor at;
  long long type = 0, year = 0, lineId = 0, debit = 0, credit = 0, lineAccount = 0;
  std::string voucherDescription, lineDescription, accountCode, accountName;
  st.exchange(soci::into(at.date));
  st.exchange(soci::into(at.number));
  st.exchange(soci::into(at.voucherId));
  st.exchange(soci::into(type));
  st.exchange(soci::into(year));
  st.exchange(soci::into(voucherDescription));
  st.exchange(soci::into(lineId));
  st.exchange(soci::into(at.lineNumber));
  st.exchange(soci::into(lineDescription));
  st.exchange(soci::into(debit));
  st.exchange(soci::into(credit));
  st.exchange(soci::into(lineAccount));
  st.exchange(soci::into(accountCode));
  st.exchange(soci::into(accountName));
  st.define_and_bind();
  st.execute();
  Json page = Json::array();
  Json next = nullptr;
  Cursor last;
  while (st.fetch()) {
    if (static_cast<long long>(page.size()) == pageSize) {
      next = cursorText(last);
      break;
    }
    balance = checkedAdd(balance, debit - credit);
    at.balance = balance;
    last = at;
    Json line = Json::object();
    line["voucherID"] = at.voucherId;
    line["voucherNumber"] = at.number;
    line["voucherType"] = type;
    line["fiscalYearID"] = year;
    line["voucherDateTime"] = at.date.empty() ? Json(nullptr) : Json(at.date);
    line["voucherDescription"] = voucherDescription;
    line["voucherLineID"] = lineId;
    line["lineNumber"] = at.lineNumber;
    line["lineDescription"] = lineDescription;
    line["accountID"] = lineAccount;
    line["accountCode"] = accountCode;
    line["accountName"] = accountName;
    line["debit"] = debit;
    line["credit"] = credit;
    line["balance"] = balance;
    if (extra) extra(line, lineAccount);
    page.push_back(std::move(line));
  }
  const bool full = !next.is_null();
  return {std::move(page), std::move(next), full};
}

// One page of counted lines of `subject` in the order date, voucher number,
// voucher, line number, from after `cursor`. Each line's running balance goes
// on from `balance`; `extra` adds to a line what the report shows beside it.
// Returns the lines and, when more follow, the cursor of the next page.
std::pair<Json, Json> linesPage(TenantDb& db, const CountedLines& lines, const LineSubject& subject,
                                const std::optional<Cursor>& cursor, long long pageSize, long long balance,
                                const std::function<void(Json&, long long accountId)>& extra = {}, PageWalk walk = {}) {
  // A window too narrow for the page is walked again four times as wide,
  // until the page is full or the window holds every voucher of the book.
  for (;;) {
    auto [page, next, full] = linesWindow(db, lines, subject, cursor, pageSize, balance, extra, walk.window);
    if (full || walk.window == 0 || walk.window >= walk.bookVouchers) return {std::move(page), std::move(next)};
    walk.window *= 4;
  }
}

long long requestPageSize(const Json& body) {
  const long long pageSize = optionalInt(body, "pageSize", kDefaultPage);
  if (pageSize < 1 || pageSize > kMaxPage) throw Refusal(400, kBadPageSize);
  return pageSize;
}

Reply ledgerCard(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  const auto filter = requestFilter(book);
  const long long accountId = optionalInt(body, "accountID", 0);
  const long long groupCode = optionalInt(body, "groupCode", 0);
  const long long pageSize = requestPageSize(body);
  std::optional<Cursor> cursor;
  if (body.contains("cursor") && !body["cursor"].is_null()) cursor = parseCursor(requireString(body, "cursor", 100));

  // The accounts of the card: the account and its sub-accounts, or the group's.
  LineSubject subject;
  if (accountId != 0) {
    const auto account = readAccount(db, accountId);
    if (!account) throw Refusal(404, msg::kAccountNotFound);
    subject = LineSubject::subtree(account->path);
  } else if (groupCode != 0) {
    if (!readAccountGroup(db, groupCode)) throw Refusal(404, msg::kGroupNotFound);
    subject = LineSubject::group(groupCode);
  } else {
    throw Refusal(400, kNoSubject);
  }
  const CountedLines lines(filter);

  // The opening balance and the totals come with the first page.
  Json opening = nullptr, totals = nullptr;
  long long balance = 0;
  if (!cursor) {
    const auto [open, period] = openingAndPeriod(db, filter, subject);
    opening = sumsJson(open);
    totals = sumsJson(period);
    balance = open.debit - open.credit;
  } else {
    balance = cursor->balance;
  }
  auto [page, next] =
      linesPage(db, lines, subject, cursor, pageSize, balance, {}, pageWalk(db, lines, subject, pageSize));
  Json obj = Json::object();
  obj["lines"] = std::move(page);
  obj["nextCursor"] = std::move(next);
  obj["opening"] = std::move(opening);
  obj["totals"] = std::move(totals);
  return entityReply(std::move(obj));
}

// ---- The journal ----

// Every counted line of the range in date and voucher order, each with its
// account's full code and name; the range's totals and voucher count come
// with the first page.
Reply journal(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  const auto filter = requestFilter(book);
  const long long pageSize = requestPageSize(body);
  std::optional<Cursor> cursor;
  if (body.contains("cursor") && !body["cursor"].is_null()) cursor = parseCursor(requireString(body, "cursor", 100));
  const CountedLines lines(filter);
  const LineSubject everyLine;
  Json totals = nullptr, vouchers = nullptr;
  if (!cursor) {
    totals = sumsJson(subjectSums(db, lines, everyLine));
    long long count = 0;
    // A voucher keeps the count of its lines.
    auto st =
        db.statement("SELECT COUNT(*) FROM accounting_vouchers v WHERE " + lines.condition() + " AND v.line_count > 0");
    lines.bind(st);
    st.exchange(soci::into(count));
    st.define_and_bind();
    st.execute(true);
    vouchers = count;
  }
  // The chart is read once a page: a line names its account by its full code.
  const auto chart = readChart(db);
  std::unordered_map<long long, const ChartRow*> byId;
  for (const auto& a : chart.accounts) byId[a.id] = &a;
  auto [page, next] = linesPage(db, lines, everyLine, cursor, pageSize, 0, [&](Json& line, long long accountId) {
    line.erase("balance");
    const auto it = byId.find(accountId);
    line["accountFullCode"] = it == byId.end() ? line["accountCode"] : Json(it->second->fullCode);
    line["accountFullName"] = it == byId.end() ? line["accountName"] : Json(it->second->fullName);
  });
  Json obj = Json::object();
  obj["lines"] = std::move(page);
  obj["nextCursor"] = std::move(next);
  obj["totals"] = std::move(totals);
  obj["voucherCount"] = std::move(vouchers);
  return entityReply(std::move(obj));
}

// ---- The general ledger ----

// Where a general ledger page ends: the level-1 account, how far into it
// (its opening row not yet drawn, its movements after `at`, or only its
// closing row left), the running balance and the range's totals, read with
// the opening, for the closing row.
struct LedgerCursor {
  enum Phase : long long { Start = 0, Movements = 1, Closing = 2 };
  long long accountId = 0;
  long long phase = Start;
  Turnover period;
  Cursor at;  // date, number and voucher of the last movement drawn
};

std::string ledgerCursorText(const LedgerCursor& c) {
  return std::to_string(c.accountId) + "|" + std::to_string(c.phase) + "|" + std::to_string(c.period.debit) + "|" +
         std::to_string(c.period.credit) + "|" + cursorText(c.at);
}

LedgerCursor parseLedgerCursor(const std::string& text) {
  // Four numbers, then a page cursor.
  std::vector<long long> head;
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const auto bar = text.find('|', start);
    if (bar == std::string::npos) throw Refusal(400, kBadCursor);
    const std::string s = text.substr(start, bar - start);
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) throw Refusal(400, kBadCursor);
    head.push_back(v);
    start = bar + 1;
  }
  LedgerCursor c;
  c.accountId = head[0];
  c.phase = head[1];
  if (c.phase < LedgerCursor::Start || c.phase > LedgerCursor::Closing) throw Refusal(400, kBadCursor);
  c.period = Turnover{head[2], head[3]};
  c.at = parseCursor(text.substr(start));
  return c;
}

constexpr const char* kBadGrouping = "دفتر کل به تفکیک روز یا سند است.";

// Per level-1 account, in the chart's order: a row of its opening balance,
// its counted movements summed by day or by voucher with the running
// balance, and a row of the range's totals and the closing balance. Accounts
// without counted lines are left out.
Reply generalLedger(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  const auto filter = requestFilter(book);
  const long long pageSize = requestPageSize(body);
  const std::string by = body.contains("by") && !body["by"].is_null() ? requireString(body, "by", 10) : "voucher";
  if (by != "day" && by != "voucher") throw Refusal(400, kBadGrouping);
  const bool byDay = by == "day";
  LedgerCursor cursor;
  const bool resumed = body.contains("cursor") && !body["cursor"].is_null();
  if (resumed) cursor = parseLedgerCursor(requireString(body, "cursor", 240));

  const auto chart = readChart(db);
  std::vector<const ChartRow*> tops;
  for (const auto& a : chart.accounts) {
    if (a.level == 1) tops.push_back(&a);
  }
  std::size_t index = 0;
  if (resumed) {
    while (index < tops.size() && tops[index]->id != cursor.accountId) ++index;
    if (index == tops.size()) throw Refusal(400, kBadCursor);
  }
  const CountedLines lines(filter);
  std::optional<long long> bookVouchers;
  const std::string day = "substr(v.book_date, 1, 10)";
  Json rows = Json::array();
  auto full = [&] { return static_cast<long long>(rows.size()) >= pageSize; };
  auto row = [](const ChartRow& a, const char* kind) {
    return Json{{"kind", kind},     {"accountID", a.id},  {"accountCode", a.code}, {"accountName", a.name},
                {"voucherID", 0},   {"voucherNumber", 0}, {"voucherType", 0},      {"voucherDateTime", nullptr},
                {"description", ""}};
  };
  Json next = nullptr;
  while (index < tops.size()) {
    const ChartRow& account = *tops[index];
    const LineSubject subject = LineSubject::subtree(account.path);
    if (cursor.phase == LedgerCursor::Start) {
      if (full()) break;
      const auto [open, period] = openingAndPeriod(db, filter, subject);
      if (open.debit == 0 && open.credit == 0 && period.debit == 0 && period.credit == 0) {
        ++index;
        continue;
      }
      Json opening = row(account, "opening");
      opening["debit"] = open.debit;
      opening["credit"] = open.credit;
      opening["balance"] = open.debit - open.credit;
      rows.push_back(std::move(opening));
      cursor = LedgerCursor{account.id, LedgerCursor::Movements, period, Cursor{}};
      cursor.at.balance = open.debit - open.credit;
      cursor.at.date.clear();
      cursor.at.number = -1;  // before every voucher: the first movement is after it
      cursor.at.voucherId = -1;
      continue;
    }
    if (cursor.phase == LedgerCursor::Movements) {
      if (full()) break;
      const long long room = pageSize - static_cast<long long>(rows.size());
      const long long fetchCount = room + 1;
      // The first movement of an account is read from below every key.
      const bool first = cursor.at.number < 0;
      struct Movement {
        Cursor at;
        long long type = 0, debit = 0, credit = 0;
        std::string description;
      };
      // By voucher, a large account walks a window of the book's vouchers
      // as the ledger card does, widened until the page is full.
      const PageWalk walk = byDay ? PageWalk{} : pageWalk(db, lines, subject, room, &bookVouchers);
      std::vector<Movement> movements;
      for (long long window = walk.window;; window *= 4) {
        const std::string after =
            " AND (v.book_date, v.voucher_number, v.voucher_id) > (:c_date, :c_number, :c_voucher)";
        std::string sql;
        if (byDay) {
          sql = "SELECT " + day + ", 0, 0, 0, '', COALESCE(SUM(l.debit), 0), COALESCE(SUM(l.credit), 0)" + kLinesFrom +
                " WHERE " + lines.condition() + subject.condition + " AND " + day + (first ? " >= " : " > ") +
                ":c_date GROUP BY " + day + " ORDER BY 1 LIMIT :c_limit";
        } else {
          sql =
              "SELECT v.book_date, v.voucher_number, v.voucher_id, v.voucher_type, "
              "v.description, COALESCE(SUM(l.debit), 0), COALESCE(SUM(l.credit), 0)" +
              (window > 0 ? voucherWindowFrom(db, lines, after) + " WHERE l.tenant_id = :tenant"
                          : std::string(kLinesFrom) + " WHERE " + lines.condition()) +
              subject.condition + after +
              " GROUP BY v.voucher_id, v.book_date, v.voucher_date_time, v.voucher_number, v.voucher_type, "
              "v.description ORDER BY v.book_date, v.voucher_number, v.voucher_id LIMIT :c_limit";
        }
        // A day's cursor compares the day alone.
        std::string afterDate = cursor.at.date;
        auto st = db.statement(sql);
        lines.bind(st);
        subject.bind(st);
        st.exchange(soci::use(afterDate, "c_date"));
        if (!byDay) {
          st.exchange(soci::use(cursor.at.number, "c_number"));
          st.exchange(soci::use(cursor.at.voucherId, "c_voucher"));
        }
        if (window > 0) st.exchange(soci::use(window, "c_window"));
        st.exchange(soci::use(fetchCount, "c_limit"));
        Movement m;
        st.exchange(soci::into(m.at.date));
        st.exchange(soci::into(m.at.number));
        st.exchange(soci::into(m.at.voucherId));
        st.exchange(soci::into(m.type));
        st.exchange(soci::into(m.description));
        st.exchange(soci::into(m.debit));
        st.exchange(soci::into(m.credit));
        st.define_and_bind();
        st.execute();
        movements.clear();
        while (st.fetch()) movements.push_back(m);
        if (static_cast<long long>(movements.size()) == fetchCount || window == 0 || window >= walk.bookVouchers) {
          break;
        }
      }
      long long fetched = 0;
      bool more = false;
      for (const auto& m : movements) {
        if (++fetched > room) {
          more = true;
          break;
        }
        cursor.at.balance = checkedAdd(cursor.at.balance, m.debit - m.credit);
        cursor.at.date = m.at.date;
        cursor.at.number = m.at.number;
        cursor.at.voucherId = m.at.voucherId;
        Json movement = row(account, "movement");
        movement["voucherID"] = m.at.voucherId;
        movement["voucherNumber"] = m.at.number;
        movement["voucherType"] = m.type;
        // A day is sent as its midnight: every date of the API is a date-time.
        movement["voucherDateTime"] =
            m.at.date.empty() ? Json(nullptr) : Json(byDay ? m.at.date + "T00:00:00" : m.at.date);
        movement["description"] = m.description;
        movement["debit"] = m.debit;
        movement["credit"] = m.credit;
        movement["balance"] = cursor.at.balance;
        rows.push_back(std::move(movement));
      }
      if (more) break;
      cursor.phase = LedgerCursor::Closing;
      continue;
    }
    // Closing.
    if (full()) break;
    Json closing = row(account, "closing");
    closing["debit"] = cursor.period.debit;
    closing["credit"] = cursor.period.credit;
    closing["balance"] = cursor.at.balance;
    rows.push_back(std::move(closing));
    ++index;
    cursor = LedgerCursor{};
  }
  if (index < tops.size()) {
    if (cursor.phase == LedgerCursor::Start) cursor.accountId = tops[index]->id;
    next = ledgerCursorText(cursor);
  }
  Json obj = Json::object();
  obj["by"] = by;
  obj["rows"] = std::move(rows);
  obj["nextCursor"] = std::move(next);
  return entityReply(std::move(obj));
}

// ---- Profit and loss ----

Reply profitAndLoss(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  const long long level = requestLevel(body, 1, 1);
  const CountedLines lines(requestFilter(book));
  const auto turnover = subtreeTurnover(db, lines);
  const auto chart = readChart(db);
  Json rows = Json::array();
  long long income = 0, expense = 0;
  for (const auto& a : chart.accounts) {
    if (a.entityType != kIncome && a.entityType != kExpense) continue;
    const auto it = turnover.find(a.id);
    if (it == turnover.end()) continue;
    const Turnover& t = it->second;
    // Revenue is shown as credit less debit, expense as debit less credit.
    const long long amount = a.entityType == kIncome ? t.credit - t.debit : t.debit - t.credit;
    if (a.level == 1) (a.entityType == kIncome ? income : expense) += amount;
    if (!shownAt(a, level)) continue;
    rows.push_back(Json{{"id", a.id},
                        {"level", a.level},
                        {"parentID", a.parentId},
                        {"code", a.code},
                        {"fullCode", a.fullCode},
                        {"name", a.name},
                        {"fullName", a.fullName},
                        {"entityType", a.entityType},
                        {"debit", t.debit},
                        {"credit", t.credit},
                        {"amount", amount}});
  }
  Json obj = Json::object();
  obj["level"] = level;
  obj["rows"] = std::move(rows);
  obj["income"] = income;
  obj["expense"] = expense;
  obj["net"] = income - expense;
  return entityReply(std::move(obj));
}

Json filterSample(const SampleIds& ids) {
  return Json{{"fromDate", nullptr},         {"toDate", nullptr},     {"fromNumber", nullptr},   {"toNumber", nullptr},
              {"voucherType", {2, 3, 5, 7}}, {"voucherState", false}, {"tenantID", ids.tenantId}};
}

}  // namespace

Area reportArea() {
  Area area{"month reports", Envelope::Entity, {}};
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accreport/trialbalance",
      .mode = Mode::Read,
      .tenant = TenantSource::body("tenantID"),
      .permission = kPermission,
      .refusal = RefusalForm::Status,
      .handler = trialBalance,
      .sample =
          [](const SampleIds& ids) {
            auto body = filterSample(ids);
            body["level"] = 1;
            body["includeEmptyCodes"] = true;
            return SampleRequest{"/api/accreport/trialbalance", body};
          },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accreport/ledgercard",
      .mode = Mode::Read,
      .tenant = TenantSource::body("tenantID"),
      .permission = kPermission,
      .alsoPermitted = {"brows_accounts.show"},
      .refusal = RefusalForm::Status,
      .handler = ledgerCard,
      .sample =
          [](const SampleIds& ids) {
            auto body = filterSample(ids);
            body["accountID"] = ids.accountId;
            return SampleRequest{"/api/accreport/ledgercard", body};
          },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accreport/journal",
      .mode = Mode::Read,
      .tenant = TenantSource::body("tenantID"),
      .permission = kPermission,
      .refusal = RefusalForm::Status,
      .handler = journal,
      .sample =
          [](const SampleIds& ids) {
            return SampleRequest{"/api/accreport/journal", filterSample(ids)};
          },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accreport/generalledger",
      .mode = Mode::Read,
      .tenant = TenantSource::body("tenantID"),
      .permission = kPermission,
      .refusal = RefusalForm::Status,
      .handler = generalLedger,
      .sample =
          [](const SampleIds& ids) {
            auto body = filterSample(ids);
            body["by"] = "day";
            return SampleRequest{"/api/accreport/generalledger", body};
          },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accreport/profitloss",
      .mode = Mode::Read,
      .tenant = TenantSource::body("tenantID"),
      .permission = kPermission,
      .refusal = RefusalForm::Status,
      .handler = profitAndLoss,
      .sample =
          [](const SampleIds& ids) {
            return SampleRequest{"/api/accreport/profitloss", filterSample(ids)};
          },
  }));
  return area;
}

}  // namespace kez::server
