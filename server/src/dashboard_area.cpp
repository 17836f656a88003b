// The dashboard's figures in one request: the balances of the accounts the
// company chose as its cash and bank, receivables and payables, the book's
// income and expense month by month with the cash and bank balance at each
// month's end, its result so far, the vouchers waiting for certification and
// the latest vouchers stored. Every figure counts lines by the one rule of
// counted_lines, so it agrees with the trial balance and the ledger card of
// the same book and dates.

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "account_store.h"
#include "areas.h"
#include "audit_trail.h"
#include "book_dispatch.h"
#include "book_store.h"
#include "chart.h"
#include "counted_lines.h"
#include "jalali.h"
#include "json_input.h"
#include "messages.h"
#include "nullable_column.h"
#include "org_store.h"

namespace kez::server {

namespace {

constexpr const char* kPermission = "accounting_profit_and_loss.show";
// Choosing the dashboard's accounts is laying out a report, as the balance sheet's layout is.
constexpr const char* kChoose = "accounting_balance.write";
constexpr std::array<const char*, 3> kKinds = {"cash", "receivable", "payable"};
constexpr long long kIncome = 31;
constexpr long long kExpense = 32;
constexpr int kMonths = 12;
constexpr int kLatest = 10;

using std::chrono::sys_days;

sys_days daysOf(const CivilDate& d) {
  return sys_days{std::chrono::year_month_day{std::chrono::year{d.year}, std::chrono::month{unsigned(d.month)},
                                              std::chrono::day{unsigned(d.day)}}};
}

std::string dayText(sys_days d) {
  const std::chrono::year_month_day ymd{d};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
  return text;
}

// The first day of a Jalali month (a month past Esfand runs into the next
// year): Farvardin to Shahrivar have 31 days, Mehr to Bahman 30, Esfand the
// rest of the year up to the next Nowruz.
sys_days monthStart(int year, int month) {
  while (month > 12) {
    month -= 12;
    ++year;
  }
  const int offset = month <= 7 ? 31 * (month - 1) : 186 + 30 * (month - 7);
  return daysOf(nowruz(year)) + std::chrono::days{offset};
}

struct Month {
  JalaliDate first{};
  std::string from;  // its first day
  std::string to;    // the first day of the next month
  long long income = 0;
  long long expense = 0;
  long long cashMoved = 0;
};

struct Chosen {
  std::string kind;
  long long accountId = 0;
};

std::vector<Chosen> readChosen(TenantDb& db) {
  std::vector<Chosen> out;
  Chosen row;
  soci::statement st = (db.prepare("SELECT kind, account_id FROM dashboard_accounts WHERE tenant_id = :tenant "
                                   "ORDER BY kind, position"),
                        soci::into(row.kind), soci::into(row.accountId));
  st.execute();
  while (st.fetch()) out.push_back(row);
  return out;
}

Json choiceJson(const std::vector<Chosen>& chosen) {
  Json out = Json::array();
  for (const auto& c : chosen) out.push_back(Json{{"kind", c.kind}, {"accountID", c.accountId}});
  return out;
}

// The choice as the audit trail compares it: each kind's account ids.
Json choiceFields(const std::vector<Chosen>& chosen) {
  Json fields = Json::object();
  for (const char* kind : kKinds) {
    std::string ids;
    for (const auto& c : chosen) {
      if (c.kind == kind) ids += (ids.empty() ? "" : ", ") + std::to_string(c.accountId);
    }
    fields[kind] = ids;
  }
  return fields;
}

// Replaces the company's choice: {"cash": [accountID...], "receivable": [...],
// "payable": [...]}; a kind left out or empty is not chosen.
Reply chooseAccounts(BookContext& book) {
  auto& db = book.db();
  const auto& body = book.body();
  std::vector<Chosen> choice;
  std::set<long long> seen;
  for (const char* kind : kKinds) {
    if (!body.contains(kind) || body[kind].is_null()) continue;
    if (!body[kind].is_array()) {
      throw Refusal(400, std::string(msg::kBadFieldPrefix) + kind + msg::kBadFieldSuffix);
    }
    for (const auto& item : body[kind]) {
      const long long id = requireInt(Json{{kind, item}}, kind);
      if (!readAccount(db, id)) throw Refusal(404, msg::kAccountNotFound);
      if (!seen.insert(id).second) throw Refusal(400, msg::kDashboardAccountTwice);
      choice.push_back({kind, id});
    }
  }
  const auto before = readChosen(db);
  db.once("DELETE FROM dashboard_accounts WHERE tenant_id = :tenant");
  std::map<std::string, long long> positions;
  for (const auto& c : choice) {
    const long long position = positions[c.kind]++;
    db.once(
        "INSERT INTO dashboard_accounts (tenant_id, kind, position, account_id) "
        "VALUES (:tenant, :kind, :position, :account)"),
        soci::use(c.kind, "kind"), soci::use(position, "position"), soci::use(c.accountId, "account");
  }
  recordChange(book, {"balance.dashboard", 0, std::nullopt, choiceFields(before), choiceFields(choice)});
  return entityReply(choiceJson(readChosen(db)));
}

// The day the figures are read for: the request's "today", else the server's.
std::string todayOf(BookContext& book) {
  if (auto day = filterDay(book.body(), "today", msg::kFilterBadDate)) return *day;
  return isoLocal(book.now()).substr(0, 10);
}

Json latestVouchers(TenantDb& db, const CountedLines& lines) {
  // A book numbers its vouchers as they are stored (the next number, never
  // changed), so its newest are its highest numbers: the book's number index
  // reads just them on both engines, where PostgreSQL would walk the primary
  // key down through the newer vouchers of every other company.
  const std::string newest = lines.filter().fiscalYearId ? "v.voucher_number DESC" : "v.voucher_id DESC";
  auto st = db.statement(
      "SELECT v.voucher_id, v.voucher_number, v.voucher_date_time, v.description, v.sum_debit, "
      "v.certained_date_time FROM accounting_vouchers v WHERE " +
      lines.condition() + " ORDER BY " + newest + " LIMIT " + std::to_string(kLatest));
  lines.bind(st);
  long long id = 0, number = 0, total = 0;
  Nullable<std::string> date, certified;
  std::string description;
  st.exchange(soci::into(id));
  st.exchange(soci::into(number));
  st.exchange(soci::into(date.value, date.ind));
  st.exchange(soci::into(description));
  st.exchange(soci::into(total));
  st.exchange(soci::into(certified.value, certified.ind));
  st.define_and_bind();
  st.execute();
  Json out = Json::array();
  while (st.fetch()) {
    out.push_back(Json{{"voucherID", id},
                       {"voucherNumber", number},
                       {"voucherDateTime", date.json()},
                       {"description", description},
                       {"total", total},
                       {"certified", certified.ind == soci::i_ok}});
  }
  return out;
}

long long uncertifiedVouchers(TenantDb& db, const CountedLines& lines) {
  auto st = db.statement("SELECT COUNT(*) FROM accounting_vouchers v WHERE " + lines.condition() +
                         " AND v.certained_date_time IS NULL");
  lines.bind(st);
  long long count = 0;
  st.exchange(soci::into(count));
  st.define_and_bind();
  st.execute(true);
  return count;
}

Reply figures(BookContext& book) {
  auto& db = book.db();
  // The whole book: every voucher that counts, whatever its type or state.
  LineFilter filter;
  filter.fiscalYearId = requestFilter(book).fiscalYearId;
  const std::string today = todayOf(book);
  std::string start = today;
  if (filter.fiscalYearId) {
    if (const auto year = readFiscalYear(db, *filter.fiscalYearId); year && year->start && year->start->size() >= 10)
      start = year->start->substr(0, 10);
  }
  const JalaliDate first = toJalali(civilOf(start));
  std::vector<Month> months(kMonths);
  for (int i = 0; i < kMonths; ++i) {
    months[i].from = dayText(monthStart(first.year, first.month + i));
    months[i].to = dayText(monthStart(first.year, first.month + i + 1));
    months[i].first = toJalali(civilOf(months[i].from));
  }
  int current = -1;
  for (int i = 0; i < kMonths; ++i) {
    if (months[i].from <= today && today < months[i].to) current = i;
  }

  const auto chart = readChart(db);
  std::unordered_map<long long, const ChartRow*> byId;
  for (const auto& a : chart.accounts) byId[a.id] = &a;
  // Each chosen account stands for itself and every account under it.
  const auto chosen = readChosen(db);
  std::unordered_map<long long, std::string> chosenKind;
  for (const auto& c : chosen) chosenKind[c.accountId] = c.kind;
  std::map<std::string, bool> kindChosen;
  for (const auto& c : chosen) kindChosen[c.kind] = true;

  const CountedLines lines(filter);
  // Period 0 is before the first month, period i + 1 the month i, period 13 after the last.
  std::vector<std::string> bounds;
  for (const auto& m : months) bounds.push_back(m.from);
  bounds.push_back(months.back().to);
  long long income = 0, expense = 0, cash = 0, receivable = 0, payable = 0, cashBefore = 0;
  // What an account counts in: its level-1 account's type and the nearest
  // chosen kind above it, found once per account (its rows are many).
  struct Role {
    long long type = 0;
    std::string kind;
  };
  std::unordered_map<long long, Role> roles;
  const auto roleOf = [&](long long accountId) -> const Role* {
    if (const auto known = roles.find(accountId); known != roles.end()) return &known->second;
    const auto it = byId.find(accountId);
    if (it == byId.end()) return nullptr;
    Role role;
    const auto path = pathIds(it->second->path);
    const auto top = path.empty() ? byId.end() : byId.find(path.front());
    role.type = top == byId.end() ? 0 : top->second->entityType;
    for (long long up : path) {
      if (const auto c = chosenKind.find(up); c != chosenKind.end()) role.kind = c->second;
    }
    return &roles.emplace(accountId, std::move(role)).first->second;
  };
  // Only income and expense accounts and the chosen ones count here.
  AccountScope counted;
  for (const auto& g : chart.groups) {
    if (g.entityType == kIncome || g.entityType == kExpense) counted.groups.push_back(g.code);
  }
  for (const auto& c : chosen) {
    if (const auto it = byId.find(c.accountId); it != byId.end()) counted.paths.push_back(it->second->path);
  }
  for (const auto& row : periodTurnover(db, lines, bounds, counted)) {
    const Role* role = roleOf(row.accountId);
    if (!role) continue;
    const long long type = role->type;
    const std::string& kind = role->kind;
    const long long balance = checkedAdd(row.sums.debit, -row.sums.credit);
    Month* month = row.period >= 1 && row.period <= kMonths ? &months[row.period - 1] : nullptr;
    if (type == kIncome) {
      income = checkedAdd(income, -balance);
      if (month) month->income = checkedAdd(month->income, -balance);
    } else if (type == kExpense) {
      expense = checkedAdd(expense, balance);
      if (month) month->expense = checkedAdd(month->expense, balance);
    }
    if (kind == "cash") {
      cash = checkedAdd(cash, balance);
      if (month) {
        month->cashMoved = checkedAdd(month->cashMoved, balance);
      } else if (row.period == 0) {
        cashBefore = checkedAdd(cashBefore, balance);
      }
    } else if (kind == "receivable") {
      receivable = checkedAdd(receivable, balance);
    } else if (kind == "payable") {
      payable = checkedAdd(payable, -balance);
    }
  }

  Json monthRows = Json::array();
  long long cashAtEnd = cashBefore;
  // The balance is drawn up to the month of today; a book already over has all twelve.
  const int lastDrawn = current >= 0 ? current : (today >= months.back().to ? kMonths - 1 : -1);
  for (int i = 0; i < kMonths; ++i) {
    const Month& m = months[i];
    cashAtEnd = checkedAdd(cashAtEnd, m.cashMoved);
    const bool drawn = kindChosen.count("cash") && i <= lastDrawn;
    monthRows.push_back(Json{{"year", m.first.year},
                             {"month", m.first.month},
                             {"fromDate", m.from + "T00:00:00"},
                             {"toDate", dayText(sys_days{daysOf(civilOf(m.to)) - std::chrono::days{1}}) + "T00:00:00"},
                             {"income", m.income},
                             {"expense", m.expense},
                             {"cash", drawn ? Json(cashAtEnd) : Json(nullptr)}});
  }
  Json accounts = Json::array();
  for (const auto& c : chosen) {
    const auto it = byId.find(c.accountId);
    accounts.push_back(Json{{"kind", c.kind},
                            {"accountID", c.accountId},
                            {"fullCode", it == byId.end() ? std::string() : it->second->fullCode},
                            {"name", it == byId.end() ? std::string() : it->second->fullName}});
  }
  const auto figure = [&](const char* kind, long long value) {
    return kindChosen.count(kind) ? Json(value) : Json(nullptr);
  };
  Json obj = Json::object();
  obj["accounts"] = std::move(accounts);
  obj["cash"] = figure("cash", cash);
  obj["receivable"] = figure("receivable", receivable);
  obj["payable"] = figure("payable", payable);
  obj["income"] = income;
  obj["expense"] = expense;
  obj["net"] = checkedAdd(income, -expense);
  obj["uncertified"] = uncertifiedVouchers(db, lines);
  obj["currentMonth"] = current;
  obj["months"] = std::move(monthRows);
  obj["latest"] = latestVouchers(db, lines);
  return entityReply(std::move(obj));
}

}  // namespace

Area dashboardArea() {
  Area area{"dashboard", Envelope::Entity, {}};
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/dashboard/figures",
      .mode = Mode::Read,
      .tenant = TenantSource::body("tenantID"),
      .permission = kPermission,
      .refusal = RefusalForm::Status,
      .handler = figures,
      .sample =
          [](const SampleIds& ids) {
            return SampleRequest{"/api/dashboard/figures",
                                 Json{{"tenantID", ids.tenantId}, {"today", "2024-05-10T00:00:00"}}};
          },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/dashboard/accounts",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = kChoose,
      .refusal = RefusalForm::Status,
      .handler = chooseAccounts,
      .sample =
          [](const SampleIds& ids) {
            return SampleRequest{"/api/dashboard/accounts",
                                 Json{{"tenantID", ids.tenantId}, {"cash", Json::array({ids.accountId})}}};
          },
  }));
  return area;
}

}  // namespace kez::server
