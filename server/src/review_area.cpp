// Account review: the browse of one level of the chart with its counted
// sums, and the balance sheet (its rows, and the layout it is saved with).
// Every sum comes from the one rule of counted_lines.

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include "account_store.h"
#include "areas.h"
#include "audit_trail.h"
#include "book_dispatch.h"
#include "book_store.h"
#include "counted_lines.h"
#include "json_input.h"
#include "messages.h"
#include "voucher_store.h"

namespace kez::server {

namespace {

// The permission each browse request is checked against, set on the browse route in reviewArea.
constexpr const char* kBrowsePermission = "brows_accounts.show";
constexpr const char* kBalancePermission = "accounting_balance.show";
// Saving the layout takes its own permission. Loading the sheet and layout needs only
// kBalancePermission.
constexpr const char* kLayoutWrite = "accounting_balance.write";
// These line counts size both columns: readLayout pre-sizes each column to this many lines, and
// layoutColumn refuses a save with more lines.
constexpr std::size_t kFirstColumnLines = 11;
constexpr std::size_t kSecondColumnLines = 10;

// A 400 refusal whose message wraps the offending key between the shared prefix and suffix texts.
Refusal badField(const char* key) {
  return Refusal(400, std::string(msg::kBadFieldPrefix) + key + msg::kBadFieldSuffix);
}

// An absent or null key reads as false. Any other value goes through requireBool, so only that
// case can refuse.
bool boolOrFalse(const Json& body, const char* key) {
  if (!body.contains(key) || body[key].is_null()) return false;
  return requireBool(body, key);
}

// The book the client has chosen, sent beside the tenant with every request.
std::optional<long long> headerBook(BookContext& book) {
  // Without the header the caller gets nullopt and picks its own book. saveBalance then falls back
  // to firstFiscalYear.
  const auto header = book.header("X-Fiscal-Year-ID");
  if (!header) return std::nullopt;
  const long long id = parseId(trimmed(*header));
  // A header naming no fiscal year of this tenant is refused with 404 rather than ignored.
  if (!readFiscalYear(book.db(), id)) throw Refusal(404, msg::kFiscalYearNotFound);
  return id;
}

// One row of a browse level, before its sums.
struct BrowseRow {
  long long id = 0;
  std::string code;
  std::string name;
  std::string description;
  bool hasChild = false;
  std::string fullCode;
  std::string fullName;
  // 0 for level-1 rows. For child rows it is the parent account's level.
  long long parentTypeCode = 0;
  // For level-1 rows this is the group code as text. For child rows it is the parent account's own
  // code.
  std::string parentCode;
  std::string parentName;
};

// An SQL fragment giving 1 when any account of the same tenant names this row as its parent. The
// outer table must be aliased `a`, and it is spliced into three queries.
constexpr const char* kHasChild =
    "CASE WHEN EXISTS (SELECT 1 FROM accounting_codes c WHERE c.tenant_id = a.tenant_id "
    "AND c.parent_account_id = a.account_id) THEN 1 ELSE 0 END";

// The tenant's level-1 accounts, each with its group as its parent.
std::vector<BrowseRow> topLevel(TenantDb& db) {
  std::vector<BrowseRow> out;
  // The statement fetches into these buffers. The row is reused on each fetch and copied into the
  // vector by push_back.
  BrowseRow row;
  long long groupCode = 0;
  int hasChild = 0;
  // The inner join leaves out level-1 accounts whose group code matches no group. Ties in the
  // numeric code order fall back to the account id, so the order is stable.
  soci::statement st =
      (db.prepare(std::string("SELECT a.account_id, a.account_code, a.account_name, a.description, ") + kHasChild +
                  ", g.code, g.account_group_name FROM accounting_codes a JOIN accounting_code_groups g "
                  "ON g.tenant_id = a.tenant_id AND g.code = a.account_group_code "
                  "WHERE a.tenant_id = :tenant AND a.account_type_code = 1 ORDER BY " +
                  numericCodeOrder("a.account_code") + ", a.account_id"),
       soci::into(row.id), soci::into(row.code), soci::into(row.name), soci::into(row.description),
       soci::into(hasChild), soci::into(groupCode), soci::into(row.parentName));
  st.execute();
  while (st.fetch()) {
    row.hasChild = hasChild != 0;
    // A level-1 account has no ancestors, so its full code and name are just its own.
    row.fullCode = row.code;
    row.fullName = row.name;
    row.parentTypeCode = 0;
    row.parentCode = std::to_string(groupCode);
    out.push_back(row);
  }
  return out;
}

// The child accounts of `parent`, whose full code and name come before theirs.
std::vector<BrowseRow> childrenOf(TenantDb& db, const Account& parent) {
  std::string parentFullCode, parentFullName;
  // Walks from the parent up through parentId until an account has none or cannot be read,
  // prefixing each ancestor. For example, parent "3" under "1" gives "1/3" after two passes, and a
  // child "05" then gets "1/3/05".
  for (std::optional<Account> at = parent; at; at = at->parentId ? readAccount(db, at->parentId) : std::nullopt) {
    parentFullCode = parentFullCode.empty() ? at->code : at->code + "/" + parentFullCode;
    parentFullName = parentFullName.empty() ? at->name : at->name + " - " + parentFullName;
  }
  std::vector<BrowseRow> out;
  BrowseRow row;
  int hasChild = 0;
  soci::statement st =
      (db.prepare(std::string("SELECT a.account_id, a.account_code, a.account_name, a.description, ") + kHasChild +
                  " FROM accounting_codes a WHERE a.tenant_id = :tenant AND a.parent_account_id = :parent "
                  "ORDER BY " +
                  numericCodeOrder("a.account_code") + ", a.account_id"),
       soci::into(row.id), soci::into(row.code), soci::into(row.name), soci::into(row.description),
       soci::into(hasChild), soci::use(parent.id, "parent"));
  st.execute();
  while (st.fetch()) {
    row.hasChild = hasChild != 0;
    row.fullCode = parentFullCode + "/" + row.code;
    row.fullName = parentFullName + " - " + row.name;
    // The level of the account being browsed, sent so the client knows which level it opened.
    row.parentTypeCode = parent.level;
    row.parentCode = parent.code;
    row.parentName = parent.name;
    out.push_back(row);
  }
  return out;
}

Json browseJson(const BrowseRow& row, const Turnover& sums) {
  Json record = Json::object();
  record["accountingCode"] = row.id;
  record["accountCode"] = row.code;
  record["accountName"] = row.name;
  record["accountDescription"] = row.description;
  record["hasChild"] = row.hasChild;
  record["fullAccountCode"] = row.fullCode;
  record["fullAccountName"] = row.fullName;
  record["parentTypeCode"] = row.parentTypeCode;
  record["parentAccountCode"] = row.parentCode;
  record["parentAccountName"] = row.parentName;
  record["sumDebit"] = sums.debit;
  record["sumCredit"] = sums.credit;
  return record;
}

// masterCode 0 or -1 opens the top level and ignores masterLevel. Any other code must be positive,
// sent with masterLevel 1, and name an existing account.
Reply browse(BookContext& book) {
  const auto& body = book.body();
  auto& db = book.db();
  const long long masterCode = requireInt(body, "masterCode");
  const long long masterLevel = requireInt(body, "masterLevel");
  const bool includeEmpty = boolOrFalse(body, "includeEmptyCodes");
  // All filtering of the request (dates, numbers, voucher kinds) lives in this CountedLines. The
  // sums below follow from it alone.
  const CountedLines lines(requestFilter(book));
  std::vector<BrowseRow> rows;
  if (masterCode == 0 || masterCode == -1) {
    rows = topLevel(db);
  } else {
    if (masterCode < -1 || masterLevel != 1) throw Refusal(400, msg::kBrowseLevelInvalid);
    const auto parent = readAccount(db, masterCode);
    if (!parent) throw Refusal(404, msg::kAccountNotFound);
    rows = childrenOf(db, *parent);
  }
  // A map from account id to its turnover, looked up per row. Accounts with no entry have no
  // counted lines.
  const auto sums = subtreeTurnover(db, lines);
  Json list = Json::array();
  for (const auto& row : rows) {
    const auto it = sums.find(row.id);
    // Without includeEmptyCodes, rows without counted lines are dropped. With it they are sent
    // with zero debit and credit.
    if (it == sums.end() && !includeEmpty) continue;
    list.push_back(browseJson(row, it == sums.end() ? Turnover{} : it->second));
  }
  return entityReply(std::move(list));
}

// ---- The balance sheet ----

constexpr long long kEquity = 17;
constexpr long long kIncome = 31;
constexpr long long kExpense = 32;

// Only these group entity types give rows on the sheet. Income and expense accounts feed the
// current result instead.
bool onBalanceSheet(long long entityType) {
  return entityType == 11 || entityType == 12 || entityType == 13 || entityType == 15 || entityType == 16 ||
         entityType == kEquity;
}

struct ChartAccount {
  std::string code;
  std::string name;
  std::string description;
  std::string path;
  long long groupCode = 0;
  std::string groupName;
  long long entityType = 0;
  bool hasChild = false;
};

// Every account of the tenant keyed by id, with its group's code, name and entity type. The inner
// join omits accounts whose group is missing, and balanceRows then skips those accounts.
std::unordered_map<long long, ChartAccount> wholeChart(TenantDb& db) {
  std::unordered_map<long long, ChartAccount> out;
  long long id = 0;
  ChartAccount a;
  int hasChild = 0;
  soci::statement st =
      (db.prepare(std::string("SELECT a.account_id, a.account_code, a.account_name, a.description, a.path, ") +
                  kHasChild +
                  ", g.code, g.account_group_name, g.entity_type FROM accounting_codes a "
                  "JOIN accounting_code_groups g ON g.tenant_id = a.tenant_id AND g.code = a.account_group_code "
                  "WHERE a.tenant_id = :tenant"),
       soci::into(id), soci::into(a.code), soci::into(a.name), soci::into(a.description), soci::into(a.path),
       soci::into(hasChild), soci::into(a.groupCode), soci::into(a.groupName), soci::into(a.entityType));
  st.execute();
  while (st.fetch()) {
    a.hasChild = hasChild != 0;
    out[id] = a;
  }
  return out;
}

// The codes of an account's chain joined by "/", as the tree's full code.
std::string fullCodeOf(const std::unordered_map<long long, ChartAccount>& chart, const ChartAccount& a) {
  std::string fullCode;
  // Takes the codes of the ids in the account's path in their order, skipping ids absent from the
  // chart. If none is found, the account's own code stands alone.
  for (long long ancestor : pathIds(a.path)) {
    if (const auto up = chart.find(ancestor); up != chart.end()) {
      fullCode += (fullCode.empty() ? "" : "/") + up->second.code;
    }
  }
  return fullCode.empty() ? a.code : fullCode;
}

struct BalanceRow {
  // Stays 0 on the current-result row, which belongs to no account.
  long long accountId = 0;
  std::string code;
  std::string name;
  std::string description;
  Turnover sums;
  long long entityType = 0;
  long long groupCode = 0;
  std::string groupName;
  bool leaf = true;
};

// The rows of a book's balance sheet: every account lines are posted to
// (only accounts without children take lines), under its level-1 ancestor's
// group, so each line counts in exactly one row; and, while the income and
// expense accounts do not net to zero, the current result in the equity.
std::vector<BalanceRow> balanceRows(TenantDb& db, long long fiscalYearId) {
  // Only the fiscal year narrows the lines: the sheet counts every line the one rule counts for
  // that book.
  const CountedLines lines(LineFilter{.fiscalYearId = fiscalYearId});
  const auto posted = postedTurnover(db, lines);
  // With nothing posted, there is neither an account row nor a result row.
  if (posted.empty()) return {};
  const auto chart = wholeChart(db);
  std::vector<BalanceRow> rows;
  long long result = 0;  // income - expense: credit minus debit of the profit and loss accounts
  for (const auto& [id, sums] : posted) {
    const auto it = chart.find(id);
    // Accounts missing from the chart (no group) count neither in the rows nor in the result.
    if (it == chart.end()) continue;
    const auto& a = it->second;
    if (a.entityType == kIncome || a.entityType == kExpense) {
      // Profit and loss accounts add to the result before the on-sheet test drops them. For
      // example, income credit 500 and expense debit 300 give 200.
      result = checkedAdd(result, checkedAdd(sums.credit, -sums.debit));
    }
    if (!onBalanceSheet(a.entityType)) continue;
    BalanceRow row;
    row.accountId = id;
    row.code = fullCodeOf(chart, a);
    row.name = a.name;
    row.description = a.description;
    row.sums = sums;
    row.entityType = a.entityType;
    row.groupCode = a.groupCode;
    row.groupName = a.groupName;
    row.leaf = !a.hasChild;
    rows.push_back(std::move(row));
  }
  // Sorted by entity type, then group, then full code as text. The text comparison puts "1/10"
  // before "1/2", and the id breaks ties.
  std::sort(rows.begin(), rows.end(), [](const BalanceRow& x, const BalanceRow& y) {
    return std::tie(x.entityType, x.groupCode, x.code, x.accountId) <
           std::tie(y.entityType, y.groupCode, y.code, y.accountId);
  });
  // Appended after the sort, so it follows every account row. When income and expense net to zero,
  // no row is added.
  if (result != 0) {
    BalanceRow row;
    row.name = msg::kCurrentResultName;
    row.groupName = msg::kCurrentResultGroup;
    row.entityType = kEquity;
    // The sign picks the side. A result of 200 becomes credit 200, and -150 becomes debit 150, so
    // neither side is ever negative.
    if (result > 0) {
      row.sums.credit = result;
    } else {
      row.sums.debit = -result;
    }
    // Last of the equity section, which ends the list.
    rows.push_back(std::move(row));
  }
  return rows;
}

// The tenant and book ids are repeated on every record, including the result row whose accountID
// is 0.
Json balanceJson(const std::vector<BalanceRow>& rows, long long tenantId, long long fiscalYearId) {
  Json list = Json::array();
  for (const auto& row : rows) {
    Json record = Json::object();
    record["accountID"] = row.accountId;
    record["accountCode"] = row.code;
    record["accountName"] = row.name;
    record["accountDescription"] = row.description;
    record["sumDebit"] = row.sums.debit;
    record["sumCredit"] = row.sums.credit;
    record["fiscalYearID"] = fiscalYearId;
    record["tenantID"] = tenantId;
    record["groupEntityType"] = row.entityType;
    record["accountGroupCode"] = row.groupCode;
    record["accountGroupName"] = row.groupName;
    record["isLeaf"] = row.leaf;
    list.push_back(std::move(record));
  }
  return list;
}

// The stored layout: per column, one list of accounts per line.
using Layout = std::vector<std::vector<long long>>;

// Each account with its full code and name, so that the layout can be shown
// without asking for every account.
Json layoutJson(const Layout& column, long long tenantId,
                const std::unordered_map<long long, ChartAccount>& chart) {
  // Empty lines stay as empty arrays, so line positions survive. An id no longer in the chart
  // keeps its id with an empty code and name.
  Json out = Json::array();
  for (const auto& line : column) {
    Json ids = Json::array();
    for (long long id : line) {
      const auto it = chart.find(id);
      ids.push_back(Json{{"accountID", id},
                         {"tenantID", tenantId},
                         {"accountCode", it == chart.end() ? std::string() : fullCodeOf(chart, it->second)},
                         {"accountName", it == chart.end() ? std::string() : it->second.name}});
    }
    out.push_back(std::move(ids));
  }
  return out;
}

std::pair<Layout, Layout> readLayout(TenantDb& db) {
  // Both columns start at full length, so unused lines come back as empty lists.
  std::pair<Layout, Layout> layout{Layout(kFirstColumnLines), Layout(kSecondColumnLines)};
  int column = 0;
  long long line = 0, account = 0;
  soci::statement st = (db.prepare("SELECT column_number, line_number, account_id FROM balance_layouts "
                                   "WHERE tenant_id = :tenant ORDER BY column_number, line_number, position"),
                        soci::into(column), soci::into(line), soci::into(account));
  st.execute();
  while (st.fetch()) {
    // Column number 1 fills the first column and any other number the second. Line numbers outside
    // the pre-sized range are dropped, and the ORDER BY keeps each line's accounts in their stored
    // position order.
    auto& target = column == 1 ? layout.first : layout.second;
    if (line >= 0 && static_cast<std::size_t>(line) < target.size()) target[static_cast<std::size_t>(line)].push_back(account);
  }
  return layout;
}

// The balance sheet's layout as the audit trail compares it: each column's
// lines of account ids, as JSON text.
Json layoutFields(const Layout& first, const Layout& second) {
  // Trailing empty lines are trimmed, so a stored 11-line column and a saved [[5]] compare equal.
  // For example, [[5],[],[]] becomes [[5]].
  const auto columnText = [](const Layout& column) {
    std::size_t used = column.size();
    while (used > 0 && column[used - 1].empty()) --used;  // trailing empty lines say nothing
    return jsonText(Json(Layout(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(used))));
  };
  return Json{{"firstColumn", columnText(first)}, {"secondColumn", columnText(second)}};
}

// A column of the save: a list of lines, each a list of AccountingCodeId.
Layout layoutColumn(BookContext& book, const char* key, std::size_t maxLines) {
  // An absent or null column is an empty layout. Any refusal throws before storeLayout runs, so
  // nothing partial is written.
  const auto& body = book.body();
  Layout column;
  if (!body.contains(key) || body[key].is_null()) return column;
  if (!body[key].is_array()) throw badField(key);
  if (body[key].size() > maxLines) throw Refusal(400, msg::kBalanceLayoutTooLong);
  for (const auto& line : body[key]) {
    column.emplace_back();
    // A null line is kept as an empty line, so the lines after it keep their numbers.
    if (line.is_null()) continue;
    if (!line.is_array()) throw badField(key);
    for (const auto& item : line) {
      if (!item.is_object()) throw badField(key);
      // Each item carries its tenant. One naming another tenant is refused with 403 before the
      // account is looked up.
      if (requireInt(item, "tenantID") != book.db().tenant()) throw Refusal(403, msg::kTenantMismatch);
      const long long id = requireInt(item, "accountID");
      if (!readAccount(book.db(), id)) throw Refusal(404, msg::kAccountNotFound);
      column.back().push_back(id);
    }
  }
  return column;
}

void storeLayout(TenantDb& db, const Layout& first, const Layout& second) {
  // The tenant's whole layout is replaced. Each id gets its column (1 or 2), its line index and
  // its position within the line.
  db.once("DELETE FROM balance_layouts WHERE tenant_id = :tenant");
  for (int column = 1; column <= 2; ++column) {
    const auto& lines = column == 1 ? first : second;
    // Empty lines insert no rows. readLayout restores them because it pre-sizes the columns.
    for (std::size_t line = 0; line < lines.size(); ++line) {
      for (std::size_t position = 0; position < lines[line].size(); ++position) {
        const long long lineNumber = static_cast<long long>(line);
        const long long positionNumber = static_cast<long long>(position);
        db.once("INSERT INTO balance_layouts (tenant_id, column_number, line_number, position, account_id) "
                "VALUES (:tenant, :col, :line, :pos, :account)"),
            soci::use(column, "col"), soci::use(lineNumber, "line"), soci::use(positionNumber, "pos"),
            soci::use(lines[line][position], "account");
      }
    }
  }
}

Reply loadBalance(BookContext& book) {
  auto& db = book.db();
  // fiscalYearID 0 asks for the layout alone. The sheet rows are then empty, but both columns are
  // still sent.
  const long long fiscalYearId = requireInt(book.body(), "fiscalYearID");
  std::vector<BalanceRow> rows;
  if (fiscalYearId != 0) {
    if (!readFiscalYear(db, fiscalYearId)) throw Refusal(404, msg::kFiscalYearNotFound);
    rows = balanceRows(db, fiscalYearId);
  }
  const auto layout = readLayout(db);
  Json obj = Json::object();
  obj["rows"] = balanceJson(rows, db.tenant(), fiscalYearId);
  // Loaded once so both columns can show full codes and names without further queries.
  const auto chart = wholeChart(db);
  obj["firstColumn"] = layoutJson(layout.first, db.tenant(), chart);
  obj["secondColumn"] = layoutJson(layout.second, db.tenant(), chart);
  return entityReply(std::move(obj));
}

Reply saveBalance(BookContext& book) {
  auto& db = book.db();
  const auto first = layoutColumn(book, "firstColumn", kFirstColumnLines);
  const auto second = layoutColumn(book, "secondColumn", kSecondColumnLines);
  // Ids must be unique across both columns together. The first repeat refuses the whole save.
  std::set<long long> seen;
  std::size_t placed = 0;
  for (const auto* column : {&first, &second}) {
    for (const auto& line : *column) {
      for (long long id : line) {
        if (!seen.insert(id).second) throw Refusal(400, msg::kBalanceLayoutTwice);
        ++placed;
      }
    }
  }
  // An empty save would erase the stored layout.
  if (placed == 0) throw Refusal(400, msg::kBalanceLayoutEmpty);
  auto fiscalYearId = headerBook(book);
  if (!fiscalYearId) fiscalYearId = firstFiscalYear(db);
  // The stored layout must be read before storeLayout replaces it, so the audit record holds the
  // old and new layout.
  const auto stored = readLayout(db);
  storeLayout(db, first, second);
  recordChange(book, {"balance.layout", 0, std::nullopt, layoutFields(stored.first, stored.second),
                      layoutFields(first, second)});
  // A tenant with no book gets an empty sheet after the layout is saved.
  if (!fiscalYearId) return entityReply(Json::array());
  // The sheet is read once the layout is committed.
  return afterCommit([year = *fiscalYearId](BookContext& after) {
    auto& db = after.db();
    return entityReply(balanceJson(balanceRows(db, year), db.tenant(), year));
  });
}

Json browseSample(const SampleIds& ids) {
  // A browse of one account's children with every voucher kind listed and empty codes included.
  // Its sums therefore come from the rolled-up path, not the heavy one.
  return Json{{"fromDate", nullptr},     {"toDate", nullptr},       {"fromNumber", nullptr},
              {"toNumber", nullptr},     {"voucherType", {2, 3, 5, 7}}, {"voucherState", false},
              {"tenantID", ids.tenantId}, {"masterCode", ids.accountId}, {"masterLevel", 1},
              {"slaveLevel", nullptr},    {"includeEmptyCodes", true}};
}

}  // namespace

Area reviewArea() {
  Area area{"account review", Envelope::Entity, {}};
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/accvoucher/brows",
      .mode = Mode::Read,
      .tenant = TenantSource::body("tenantID"),
      .permission = kBrowsePermission,
      .refusal = RefusalForm::Status,
      .handler = browse,
      .sample = [](const SampleIds& ids) { return SampleRequest{"/api/accvoucher/brows", browseSample(ids)}; },
      // Dates or numbers sum the lines themselves instead of the rolled-up sums.
      .heavy =
          [](RequestContext& ctx) {
            const auto& body = ctx.body();
            // Any one of the four keys present and not null marks the request heavy.
            for (const char* key : {"fromDate", "toDate", "fromNumber", "toNumber"}) {
              if (auto it = body.find(key); it != body.end() && !it->is_null()) return true;
            }
            return false;
          },
  }));
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/account/loadbalance",
      .mode = Mode::Read,
      .tenant = TenantSource::body("tenantID"),
      .permission = kBalancePermission,
      .refusal = RefusalForm::Status,
      .handler = loadBalance,
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/account/loadbalance",
                             Json{{"tenantID", ids.tenantId}, {"fiscalYearID", ids.fiscalYearId}}};
      },
  }));
  // Unlike the other two routes, this one does not take its tenant from a tenantID field of the
  // body. Each layout item instead carries its own, checked by layoutColumn.
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/account/savebalance",
      .mode = Mode::Write,
      .tenant = TenantSource::unnamed(),
      .permission = kLayoutWrite,
      .refusal = RefusalForm::Status,
      .handler = saveBalance,
      .sample = [](const SampleIds& ids) {
        // One line holding one account is the smallest layout that the placed == 0 check lets
        // through.
        Json first = Json::array();
        first.push_back(Json::array({Json{{"accountID", ids.accountId}, {"tenantID", ids.tenantId}}}));
        return SampleRequest{"/api/account/savebalance",
                             Json{{"firstColumn", std::move(first)}, {"secondColumn", Json::array()}}};
      },
  }));
  return area;
}

}  // namespace kez::server
