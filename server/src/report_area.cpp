// Month-end reports: the trial balance of every level, the ledger card of one
// account or group, and the profit and loss statement. Each counts lines by
// the one rule of counted_lines, so they agree with the browse, the tree and
// the balance sheet to the rial.

#include <algorithm>
#include <charconv>
#include <string>
#include <unordered_map>
#include <vector>

#include "account_store.h"
#include "areas.h"
#include "book_dispatch.h"
#include "book_store.h"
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

constexpr const char* kBadLevel = "سطح گزارش باید گروه یا یکی از سطح‌های ۱ تا ۴ باشد.";
constexpr const char* kNoSubject = "حساب یا گروه حساب دفتر معین را انتخاب کنید.";
constexpr const char* kBadCursor = "ادامه صفحه‌های دفتر معین نامعتبر است؛ گزارش را دوباره بگیرید.";
constexpr const char* kBadPageSize = "اندازه صفحه باید از ۱ تا ۱۰۰۰ باشد.";

bool flag(const Json& body, const char* key) {
  if (!body.contains(key) || body[key].is_null()) return false;
  return requireBool(body, key);
}

// One account of the chart with what the reports show of it.
struct ChartRow {
  long long id = 0;
  long long level = 0;
  long long parentId = 0;
  std::string code;
  std::string name;
  std::string path;
  long long groupCode = 0;
  long long entityType = 0;
  bool hasChild = false;
  std::string fullCode;
  std::string fullName;
};

struct Chart {
  std::vector<ChartRow> accounts;  // in the order of their full codes
  struct Group {
    long long code = 0;
    std::string name;
    long long entityType = 0;
  };
  std::vector<Group> groups;  // by code
};

Chart readChart(TenantDb& db) {
  Chart chart;
  {
    Chart::Group g;
    soci::statement st = (db.prepare("SELECT code, account_group_name, entity_type FROM accounting_code_groups "
                                     "WHERE tenant_id = :tenant ORDER BY code"),
                          soci::into(g.code), soci::into(g.name), soci::into(g.entityType));
    st.execute();
    while (st.fetch()) chart.groups.push_back(g);
  }
  std::unordered_map<long long, long long> groupType;
  for (const auto& g : chart.groups) groupType[g.code] = g.entityType;
  ChartRow a;
  long long parent = 0;
  soci::indicator parentInd = soci::i_ok;
  soci::statement st = (db.prepare("SELECT a.account_id, a.account_type_code, a.parent_account_id, a.account_code, "
                                   "a.account_name, a.path, a.account_group_code FROM accounting_codes a "
                                   "WHERE a.tenant_id = :tenant"),
                        soci::into(a.id), soci::into(a.level), soci::into(parent, parentInd), soci::into(a.code),
                        soci::into(a.name), soci::into(a.path), soci::into(a.groupCode));
  st.execute();
  std::unordered_map<long long, std::size_t> at;
  while (st.fetch()) {
    a.parentId = parentInd == soci::i_ok ? parent : 0;
    a.entityType = groupType.count(a.groupCode) ? groupType[a.groupCode] : 0;
    at[a.id] = chart.accounts.size();
    chart.accounts.push_back(a);
  }
  for (auto& row : chart.accounts) {
    if (const auto p = at.find(row.parentId); p != at.end()) chart.accounts[p->second].hasChild = true;
    for (long long id : pathIds(row.path)) {
      const auto up = at.find(id);
      if (up == at.end()) continue;
      const auto& ancestor = chart.accounts[up->second];
      row.fullCode += (row.fullCode.empty() ? "" : "/") + ancestor.code;
      row.fullName += (row.fullName.empty() ? "" : " - ") + ancestor.name;
    }
    if (row.fullCode.empty()) {
      row.fullCode = row.code;
      row.fullName = row.name;
    }
  }
  // The tree's order: each account after its ancestors, siblings by the
  // number their code reads as (as the account review lists them), then by id.
  auto numericKey = [](const std::string& code) {
    const auto digits = code.find_first_not_of('0');
    const std::string trimmed = digits == std::string::npos ? std::string() : code.substr(digits);
    return std::make_pair(trimmed.size(), trimmed);
  };
  using Key = std::vector<std::pair<std::pair<std::size_t, std::string>, long long>>;
  std::vector<std::pair<Key, std::size_t>> keys;
  for (std::size_t i = 0; i < chart.accounts.size(); ++i) {
    Key key;
    const auto& row = chart.accounts[i];
    for (long long id : pathIds(row.path)) {
      if (const auto up = at.find(id); up != at.end()) {
        key.emplace_back(numericKey(chart.accounts[up->second].code), chart.accounts[up->second].id);
      }
    }
    keys.emplace_back(std::move(key), i);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<ChartRow> ordered;
  ordered.reserve(keys.size());
  for (const auto& k : keys) ordered.push_back(chart.accounts[k.second]);
  chart.accounts = std::move(ordered);
  return chart;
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

Reply trialBalance(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  const auto filter = requestFilter(book);
  const long long level = requestLevel(body, 1, 0);
  const bool includeEmpty = flag(body, "includeEmptyCodes");
  const CountedLines period(filter);
  const auto before = beforeStart(filter);
  std::unordered_map<long long, Turnover> turnover, opening;
  Turnover periodTotal, openingTotal;
  if (level == 0) {
    turnover = groupTurnover(db, period);
  } else {
    turnover = subtreeTurnover(db, period);
  }
  periodTotal = total(postedTurnover(db, period));
  if (before) {
    const CountedLines earlier(*before);
    opening = level == 0 ? groupTurnover(db, earlier) : subtreeTurnover(db, earlier);
    openingTotal = total(postedTurnover(db, earlier));
  }
  const auto chart = readChart(db);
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

Reply ledgerCard(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  const auto filter = requestFilter(book);
  const long long accountId = optionalInt(body, "accountID", 0);
  const long long groupCode = optionalInt(body, "groupCode", 0);
  const long long pageSize = optionalInt(body, "pageSize", kDefaultPage);
  if (pageSize < 1 || pageSize > kMaxPage) throw Refusal(400, kBadPageSize);
  std::optional<Cursor> cursor;
  if (body.contains("cursor") && !body["cursor"].is_null()) cursor = parseCursor(requireString(body, "cursor", 100));

  // The accounts of the card: the account and its sub-accounts, or the group's.
  std::string subject;
  std::string pathPrefix;
  if (accountId != 0) {
    const auto account = readAccount(db, accountId);
    if (!account) throw Refusal(404, msg::kAccountNotFound);
    pathPrefix = account->path + "%";
    subject = "l.account_id IN (SELECT c.account_id FROM accounting_codes c WHERE c.tenant_id = :tenant AND c.path "
              "LIKE :subject)";
  } else if (groupCode != 0) {
    if (!readAccountGroup(db, groupCode)) throw Refusal(404, msg::kGroupNotFound);
    subject = "l.account_id IN (SELECT c.account_id FROM accounting_codes c WHERE c.tenant_id = :tenant AND "
              "c.account_group_code = :subject)";
  } else {
    throw Refusal(400, kNoSubject);
  }
  auto bindSubject = [&](soci::statement& st) {
    if (accountId != 0) {
      st.exchange(soci::use(pathPrefix, "subject"));
    } else {
      st.exchange(soci::use(groupCode, "subject"));
    }
  };
  const CountedLines lines(filter);

  // The opening balance and the totals come with the first page.
  Json opening = nullptr, totals = nullptr;
  long long balance = 0;
  if (!cursor) {
    auto sums = [&](const CountedLines& counted) {
      Turnover t;
      auto st = db.statement("SELECT COALESCE(SUM(l.debit), 0), COALESCE(SUM(l.credit), 0) FROM accounting_vouchers v "
                             "JOIN accounting_voucher_lines l ON l.tenant_id = v.tenant_id AND l.voucher_id = "
                             "v.voucher_id WHERE " +
                             counted.condition() + " AND " + subject);
      counted.bind(st);
      bindSubject(st);
      st.exchange(soci::into(t.debit));
      st.exchange(soci::into(t.credit));
      st.define_and_bind();
      st.execute(true);
      return t;
    };
    Turnover open;
    if (const auto before = beforeStart(filter)) open = sums(CountedLines(*before));
    const Turnover period = sums(lines);
    opening = sumsJson(open);
    totals = sumsJson(period);
    balance = open.debit - open.credit;
  } else {
    balance = cursor->balance;
  }

  // One more line than the page tells whether another page follows.
  const long long fetchCount = pageSize + 1;
  std::string sql =
      "SELECT COALESCE(v.voucher_date_time, ''), v.voucher_number, v.voucher_id, v.voucher_type, v.fiscal_year_id, "
      "v.description, l.voucher_line_id, l.line_number, l.line_description, l.debit, l.credit, a.account_id, "
      "a.account_code, a.account_name FROM accounting_vouchers v JOIN accounting_voucher_lines l ON l.tenant_id = "
      "v.tenant_id AND l.voucher_id = v.voucher_id JOIN accounting_codes a ON a.tenant_id = l.tenant_id AND "
      "a.account_id = l.account_id WHERE " +
      lines.condition() + " AND " + subject;
  if (cursor) {
    sql += " AND (COALESCE(v.voucher_date_time, ''), v.voucher_number, v.voucher_id, l.line_number) > (:c_date, "
           ":c_number, :c_voucher, :c_line)";
  }
  sql += " ORDER BY COALESCE(v.voucher_date_time, ''), v.voucher_number, v.voucher_id, l.line_number LIMIT :c_limit";
  auto st = db.statement(sql);
  lines.bind(st);
  bindSubject(st);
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
    balance += debit - credit;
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
    page.push_back(std::move(line));
  }
  Json obj = Json::object();
  obj["lines"] = std::move(page);
  obj["nextCursor"] = std::move(next);
  obj["opening"] = std::move(opening);
  obj["totals"] = std::move(totals);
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
  return Json{{"fromDate", nullptr},       {"toDate", nullptr},        {"fromNumber", nullptr},
              {"toNumber", nullptr},       {"voucherType", {2, 3, 5, 7}}, {"voucherState", false},
              {"tenantID", ids.tenantId}};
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
      .pattern = "/api/accreport/profitloss",
      .mode = Mode::Read,
      .tenant = TenantSource::body("tenantID"),
      .permission = kPermission,
      .refusal = RefusalForm::Status,
      .handler = profitAndLoss,
      .sample = [](const SampleIds& ids) { return SampleRequest{"/api/accreport/profitloss", filterSample(ids)}; },
  }));
  return area;
}

}  // namespace kez::server
