// The paged search every form finds records with, and the children of a tree
// node. One registry row per record kind: the keys the client names it by,
// the permission that reads it, its table, its order and its filters. Each
// key gets its own routes, so that the tenant scope and the permission are
// checked as for every other bookkeeping route.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "account_store.h"
#include "areas.h"
#include "book_dispatch.h"
#include "book_store.h"
#include "material_store.h"
#include "messages.h"
#include "search_text.h"
#include "voucher_store.h"

namespace kez::server {

namespace {

constexpr long long kPageRows = 10;
// Pages beyond this are empty anyway; it keeps the offset from overflowing.
constexpr long long kLastPage = 100'000'000'000LL;

// A query parameter that narrows the search to rows whose column equals it
// (an integer; "null", empty or absent: no filter).
struct SearchFilter {
  const char* param;
  const char* column;
  bool zeroIsAll = false;  // 0 also means no filter
};

struct SearchKind {
  std::vector<std::string> keys;
  std::string permission;
  std::vector<std::string> alsoPermitted;
  std::string table;
  std::string idColumn;
  std::string orderBy;
  std::vector<SearchFilter> filters;
  // The record of an id (given as text: ids of some kinds are codes).
  std::function<Json(TenantDb&, const std::string&)> record;
  // A record of the kind among the given ones, for the cross-tenant tests.
  std::function<std::string(const SampleIds&)> sampleId;
  // The column naming a row's parent, for a kind that is a tree; none: flat.
  std::string parentColumn;
  // A fixed condition every row of the kind meets (kinds sharing a table).
  std::string condition;
  // A tree's top level, which the empty query answers; a text finds rows at any level.
  std::string topLevel;
  // The ids are texts (codes), not integers.
  bool textIds = false;
  // A further text the query may match, normalised as the search column.
  std::string extraText;
};

// An account without child accounts: the only kind a voucher line may name.
const std::string kPostable =
    "NOT EXISTS (SELECT 1 FROM accounting_codes c WHERE c.tenant_id = accounting_codes.tenant_id "
    "AND c.parent_account_id = accounting_codes.account_id)";

// The codes of an account's chain joined without "/" (at most four levels),
// so that a code typed without its slashes finds the account.
std::string ancestorCode(int up) {
  std::string from = "accounting_codes p1";
  for (int i = 2; i <= up; ++i) {
    const auto n = std::to_string(i), prev = std::to_string(i - 1);
    from += " JOIN accounting_codes p" + n + " ON p" + n + ".tenant_id = p" + prev + ".tenant_id AND p" + n +
            ".account_id = p" + prev + ".parent_account_id";
  }
  return "COALESCE((SELECT p" + std::to_string(up) + ".account_code FROM " + from +
         " WHERE p1.tenant_id = accounting_codes.tenant_id AND p1.account_id = accounting_codes.parent_account_id), '')";
}
const std::string kJoinedFullCode = ancestorCode(3) + " || " + ancestorCode(2) + " || " + ancestorCode(1) +
                                    " || accounting_codes.account_code";
// Accounts by level, then as the chart lists them: by the numbers of their
// ancestors' codes from the top, then of their own, so that "2" comes before
// "10" on every page.
const std::string kAccountOrder = "account_type_code, " + numericCodeOrder(ancestorCode(3)) + ", " +
                                  numericCodeOrder(ancestorCode(2)) + ", " + numericCodeOrder(ancestorCode(1)) +
                                  ", " + numericCodeOrder("accounting_codes.account_code") + ", account_id";

long long idOf(const std::string& id) { return std::stoll(id); }

// The tenant's goods or services: materials saved in a group of that type.
std::string ofMaterialType(int type) {
  return "material_group_code IN (SELECT g.code FROM material_groups g WHERE g.tenant_id = tenant_materials.tenant_id "
         "AND g.material_type = " +
         std::to_string(type) + ")";
}

Json heldMaterial(TenantDb& db, const std::string& code) { return materialJson(db, readHolding(db, code)->values); }

const std::vector<SearchKind>& registry() {
  static const std::vector<SearchKind> kinds = {
      {{"accountingCodeGroup"},
       "accounting_code_group.read",
       {"accounting_code.read"},  // the account form picks its group
       "accounting_code_groups",
       "code",
       "code",
       {{"entType", "entity_type"}},
       [](TenantDb& db, const std::string& id) { return accountGroupJson(db.tenant(), *readAccountGroup(db, idOf(id))); },
       [](const SampleIds& ids) { return std::to_string(ids.accountGroupCode); }},
      {{"accountingFiscalYear", "accountingBook"},
       "accounting_fiscal_year.read",
       {},
       "accounting_fiscal_years",
       "fiscal_year_id",
       "start_date IS NULL, start_date, fiscal_year_id",  // a book without dates last, on both engines
       {},
       [](TenantDb& db, const std::string& id) { return fiscalYearRecordJson(db.tenant(), *readFiscalYear(db, idOf(id))); },
       [](const SampleIds& ids) { return std::to_string(ids.fiscalYearId); }},
      {{"accountingCode"},
       "accounting_code.read",
       {},
       "accounting_codes",
       "account_id",
       kAccountOrder,
       // acountType is the level the parent search of the form asks for (0: any).
       {{"acountType", "account_type_code", true},
        {"accType", "account_type_code"},
        {"accState", "account_state_code"}},
       [](TenantDb& db, const std::string& id) { return accountJson(db, *readAccount(db, idOf(id))); },
       [](const SampleIds& ids) { return std::to_string(ids.accountId); },
       "parent_account_id"},
      {{"accountingVoucher"},
       "accounting_voucher.read",
       {},
       "accounting_vouchers",
       "voucher_id",
       "fiscal_year_id DESC, voucher_number DESC",
       {{"fiscalYearID", "fiscal_year_id"}, {"voucherType", "voucher_type", true}, {"voucherState", "voucher_state"}},
       [](TenantDb& db, const std::string& id) { return voucherJson(db, *readVoucher(db, idOf(id)), {}); },
       [](const SampleIds& ids) { return std::to_string(ids.voucherId); }},
      {{"accountingCodeVoucher"},
       "accounting_voucher.read",
       {"accounting_code.read"},
       "accounting_codes",
       "account_id",
       kAccountOrder,
       {{"accType", "account_type_code"}, {"accState", "account_state_code"}},
       [](TenantDb& db, const std::string& id) { return accountJson(db, *readAccount(db, idOf(id))); },
       [](const SampleIds& ids) { return std::to_string(ids.accountId); },
       "",
       kPostable,
       "",
       false,
       kJoinedFullCode},
      {{"materialGroup"},
       "material.read",
       {},
       "material_groups",
       "code",
       "code",
       {},
       [](TenantDb& db, const std::string& id) { return materialGroupJson(db, *readMaterialGroup(db, idOf(id))); },
       [](const SampleIds& ids) { return std::to_string(ids.materialGroupCode); },
       "parent_code",
       "material_type = 1",
       "parent_code IS NULL"},
      {{"serviceGroup"},
       "service.read",
       {},
       "material_groups",
       "code",
       "code",
       {},
       [](TenantDb& db, const std::string& id) { return materialGroupJson(db, *readMaterialGroup(db, idOf(id))); },
       [](const SampleIds& ids) { return std::to_string(ids.serviceGroupCode); },
       "parent_code",
       "material_type = 2",
       "parent_code IS NULL"},
      {{"measureUnitDefine"},
       "material.read",
       {},
       "measure_unit_defines",
       "iden_code",
       "iden_code",
       {},
       [](TenantDb& db, const std::string& id) { return measureUnitDefineJson(db, idOf(id)); },
       [](const SampleIds&) { return std::string("1"); }},  // every tenant has the standard patterns
      {{"material"},
       "material.read",
       {},
       "tenant_materials",
       "material_code",
       "material_code",
       {},
       heldMaterial,
       [](const SampleIds& ids) { return ids.materialCode; },
       "",
       ofMaterialType(1),
       "",
       true},
      {{"service"},
       "service.read",
       {},
       "tenant_materials",
       "material_code",
       "material_code",
       {},
       heldMaterial,
       [](const SampleIds& ids) { return ids.serviceCode; },
       "",
       ofMaterialType(2),
       "",
       true},
  };
  return kinds;
}

Json page(long long allCount, long long pageNumber, long long filteredCount, Json results) {
  Json body = Json::object();
  body["succeded"] = true;
  body["message"] = "";
  body["allCount"] = allCount;
  body["pageNumber"] = pageNumber;
  body["filteredCount"] = filteredCount;
  body["results"] = std::move(results);
  return body;
}

long long count(TenantDb& db, const SearchKind& kind) {
  long long n = 0;
  db.once("SELECT COUNT(*) FROM " + kind.table + " WHERE tenant_id = :tenant" +
          (kind.condition.empty() ? "" : " AND " + kind.condition)),
      soci::into(n);
  return n;
}

long long pageNumberOf(const BookContext& book) { return std::clamp(pathId(book, 1), 1LL, kLastPage); }

// One page of the kind's rows matching the text and the filters; under a
// parent when one is given.
Reply listing(BookContext& book, const SearchKind& kind, const std::string& text,
              std::optional<long long> parent) {
  auto& db = book.db();
  const long long pageNumber = pageNumberOf(book);
  const auto normal = searchNormal(text);
  const bool byText = !normal.empty();
  // On SQLite a query of a trigram or more finds its rows through the table's
  // trigram index (a phrase of the query's trigrams, which is the query as a
  // substring); a shorter one looks for its bytes in each of the tenant's
  // search texts, read from their own index (both sides are normalised, so
  // that is the same match as the LIKE pattern, several times faster).
  // PostgreSQL compares every row of the tenant with the pattern.
  const bool onSqlite = db.onSqlite();
  const bool byIndex = byText && onSqlite && holdsTrigram(normal);
  const auto phrase = byIndex ? containsPhrase(normal) : std::string();
  auto contains = [&](const std::string& column, const char* name) {
    return onSqlite ? "instr(" + column + ", :" + name + ") > 0" : column + " LIKE :" + name + " ESCAPE '\\'";
  };
  const auto needle = onSqlite ? normal : containsPattern(normal);

  // Every value is bound; the SQL is made only of the registry's names.
  std::string where = " WHERE tenant_id = :tenant";
  if (!kind.condition.empty()) where += " AND " + kind.condition;
  // The extra text is matched on its own, so a match never spans the two.
  std::string textMatch =
      byIndex ? "rowid IN (SELECT rowid FROM " + kind.table + "_search WHERE " + kind.table + "_search MATCH :phrase)"
              : contains("search_text", "text");
  const bool byExtra = byText && !kind.extraText.empty();
  if (byExtra) textMatch = "(" + textMatch + " OR " + contains(kind.extraText, "extra") + ")";
  if (byText) where += " AND " + textMatch;
  if (parent) where += " AND " + kind.parentColumn + " = :parent";
  if (!parent && !byText && !kind.topLevel.empty()) where += " AND " + kind.topLevel;
  std::vector<std::pair<std::string, long long>> filters;
  for (const auto& filter : kind.filters) {
    const auto value = book.param(filter.param);
    if (!value || value->empty() || *value == "null") continue;
    const long long number = parseId(*value);
    if (filter.zeroIsAll && number == 0) continue;
    std::string name = "f";
    name += std::to_string(filters.size());
    filters.emplace_back(name, number);
    where += std::string(" AND ") + filter.column + " = :" + name;
  }
  auto bind = [&](soci::statement& st) {
    if (byIndex) st.exchange(soci::use(phrase, "phrase"));
    if (byText && !byIndex) st.exchange(soci::use(needle, "text"));
    if (byExtra) st.exchange(soci::use(needle, "extra"));
    if (parent) st.exchange(soci::use(*parent, "parent"));
    for (const auto& [name, value] : filters) st.exchange(soci::use(value, name));
  };

  long long filtered = 0;
  {
    auto st = db.statement("SELECT COUNT(*) FROM " + kind.table + where);
    bind(st);
    st.exchange(soci::into(filtered));
    st.define_and_bind();
    st.execute(true);
  }
  std::vector<std::string> ids;
  {
    const long long offset = (pageNumber - 1) * kPageRows;
    std::string id;
    // Named apart from the table's columns, so that ORDER BY sorts by the
    // column itself (PostgreSQL would take an output of the same name).
    auto st = db.statement("SELECT CAST(" + kind.idColumn + " AS TEXT) AS row_key FROM " + kind.table + where + " ORDER BY " + kind.orderBy +
                           " LIMIT " + std::to_string(kPageRows) + " OFFSET :offset");
    bind(st);
    st.exchange(soci::use(offset, "offset"));
    st.exchange(soci::into(id));
    st.define_and_bind();
    st.execute();
    while (st.fetch()) ids.push_back(id);
  }
  Json results = Json::array();
  for (const auto& id : ids) results.push_back(kind.record(db, id));
  Reply reply;
  reply.body = page(count(db, kind), pageNumber, filtered, std::move(results));
  return reply;
}

Reply search(BookContext& book, const SearchKind& kind) {
  auto text = book.pathPart(2);
  if (text == "-") text.clear();
  return listing(book, kind, text, std::nullopt);
}

// The children of a node of a tree kind; a flat kind's node has none. The
// node must be one of the tenant's records either way.
Reply children(BookContext& book, const SearchKind& kind) {
  auto& db = book.db();
  const auto node = book.pathPart(2);
  const long long parent = kind.textIds ? 0 : pathId(book, 2);
  const std::string condition = kind.condition.empty() ? "" : " AND " + kind.condition;
  int found = 0;
  if (kind.textIds) {
    db.once("SELECT COUNT(*) FROM " + kind.table + " WHERE tenant_id = :tenant AND " + kind.idColumn + " = :parent" +
            condition),
        soci::into(found), soci::use(node, "parent");
  } else {
    db.once("SELECT COUNT(*) FROM " + kind.table + " WHERE tenant_id = :tenant AND " + kind.idColumn + " = :parent" +
            condition),
        soci::into(found), soci::use(parent, "parent");
  }
  if (!found) throw Refusal(404, msg::kObjectNotFound);
  if (!kind.parentColumn.empty()) return listing(book, kind, "", parent);
  Reply reply;
  reply.body = page(count(db, kind), pageNumberOf(book), 0, Json::array());
  return reply;
}

Json refusalExtras() {
  Json extras = Json::object();
  extras["allCount"] = 0;
  extras["pageNumber"] = 1;
  extras["filteredCount"] = 0;
  extras["results"] = Json::array();
  return extras;
}

}  // namespace

Area searchArea() {
  Area area{"search", Envelope::Entity, {}};
  for (const auto& kind : registry()) {
    for (const auto& key : kind.keys) {
      area.routes.push_back(bookRoute({
          .method = "GET",
          .pattern = "/api/search/" + key + R"(/([^/]+)/(.*))",
          .mode = Mode::Read,
          .tenant = TenantSource::query("tenantID"),
          .permission = kind.permission,
          .alsoPermitted = kind.alsoPermitted,
          .refusal = RefusalForm::Envelope,
          .refusalExtras = refusalExtras(),
          .handler = [&kind](BookContext& book) { return search(book, kind); },
          .sample = [key](const SampleIds& ids) {
            return SampleRequest{"/api/search/" + key + "/1/-?tenantID=" + std::to_string(ids.tenantId), nullptr};
          },
      }));
      area.routes.push_back(bookRoute({
          .method = "GET",
          .pattern = "/api/search/loadchildren/" + key + R"(/([^/]+)/([^/]+))",
          .mode = Mode::Read,
          .tenant = TenantSource::query("tenantID"),
          .permission = kind.permission,
          .alsoPermitted = kind.alsoPermitted,
          .refusal = RefusalForm::Envelope,
          .refusalExtras = refusalExtras(),
          .handler = [&kind](BookContext& book) { return children(book, kind); },
          .sample = [key, &kind](const SampleIds& ids) {
            return SampleRequest{"/api/search/loadchildren/" + key + "/1/" + kind.sampleId(ids) +
                                     "?tenantID=" + std::to_string(ids.tenantId),
                                 nullptr};
          },
      }));
    }
  }
  return area;
}

}  // namespace kez::server
