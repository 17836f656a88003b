// Tenant scope by construction: the two route kinds, how a bookkeeping
// request finds its tenant, permissions, the tenant-bound database handle,
// and a matrix that sends every bookkeeping route as another tenant's user.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "account_store.h"
#include "book_closing.h"
#include "book_dispatch.h"
#include "voucher_store.h"
#include "book_store.h"
#include "json_input.h"
#include "material_store.h"
#include "messages.h"
#include "migrations.h"
#include "org_store.h"
#include "support.h"

namespace kez::test {
namespace {

using server::bookRoute;
using server::BookContext;
using server::Mode;
using server::RefusalForm;
using server::Reply;
using server::SampleIds;
using server::SampleRequest;
using server::TenantSource;
using server::Json;

// Builds the success envelope that the probe handlers return: `succeded` true, an empty message
// and the payload under `obj`. expectRefused and the tests read these same three keys, so the key
// spelling here must stay as it is.
Reply entityOk(Json obj) {
  Reply reply;
  reply.body = {{"succeded", true}, {"message", ""}, {"obj", std::move(obj)}};
  return reply;
}

// Bookkeeping routes as later areas declare them, one per way of naming the
// tenant. Each answers with the scope it was given and writes a note in the
// tenant's name where it writes.
server::Area probeArea() {
  // The probe area starts with no routes and gets one route for each way a bookkeeping route can
  // name its tenant. The tests pass it to TestServer as an extra area, beside the standard ones.
  server::Area area{"probe", server::Envelope::Entity, {}};
  // Echoes the scope the dispatcher resolved. The tests compare `obj.tenant` with the caller's
  // tenant to check that the request ran in the right tenant.
  auto scopeJson = [](BookContext& book) {
    return Json{{"tenant", book.scope().tenantId}, {"position", book.scope().positionId}};
  };
  // Leaves a row in server_state whose key starts with `probe-`. fingerprint and probeNotes find
  // these rows by that prefix, so any write a probe route makes, or fails to roll back, shows up
  // there.
  auto note = [](BookContext& book, const std::string& text) {
    // The counter is static, so every call of this lambda in the process shares it. Keys therefore
    // never repeat across requests, tenants or tests.
    static std::atomic<int> counter{0};
    // Tenant 7 on its third note, for example, gives the key `probe-7-3`.
    const std::string key = "probe-" + std::to_string(book.scope().tenantId) + "-" + std::to_string(++counter);
    // Several named values besides the tenant: the handle binds by name.
    book.db().once("INSERT INTO server_state (key, value) SELECT :k, :v WHERE :tenant > 0"), soci::use(key, "k"),
        soci::use(text, "v");
  };
  // The tenant comes from capture group 1 of the path. The group also admits a negative number, so
  // a sign reaches tenant resolution instead of failing the route match. The Envelope form turns
  // refusals into status 200 with `succeded` false.
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = R"(/api/probe/(-?\d+)/note)",
      .mode = Mode::Write,
      .tenant = TenantSource::path(1),
      .permission = "accounting_voucher.read",
      .refusal = RefusalForm::Envelope,
      .handler =
          [note, scopeJson](BookContext& book) {
            // The note text also steers the outcome below: `refuse` and `crash` fail the request
            // after the row is written.
            const auto text = server::requireString(book.body(), "text");
            // The note is written before either throw, so the transaction test can check that a
            // refusal or an exception leaves no `probe-` row behind.
            note(book, text);
            // A 409 refusal on this Envelope route still arrives as status 200, carrying this
            // refusal's message. The transaction test checks both.
            if (text == "refuse") throw server::Refusal(409, "نه");
            // An exception with a message the reply must not show; the transaction test expects a
            // 500 whose text lacks it.
            if (text == "crash") throw std::runtime_error("boom");
            return entityOk(scopeJson(book));
          },
      .sample = [](const SampleIds& ids) {
        // The sample puts the given tenant into the path. Fed Bob's ids, it makes Alice ask for
        // Bob's tenant.
        return SampleRequest{"/api/probe/" + std::to_string(ids.tenantId) + "/note", json{{"text", "x"}}};
      },
  }));
  // The tenant comes from the JSON key `tenantID`. The scope test expects 400 when the key is
  // missing or is a string, and 403 when an X-Tenant-ID header differs from it.
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/probe/bybody",
      .mode = Mode::Write,
      .tenant = TenantSource::body("tenantID"),
      .permission = "accounting_code.read",
      .refusal = RefusalForm::Status,
      .handler =
          [note, scopeJson](BookContext& book) {
            // The fixed text keeps every note of this route the same, so only the key tells two
            // calls apart.
            note(book, "body");
            return entityOk(scopeJson(book));
          },
      .sample = [](const SampleIds& ids) {
        // The body names the tenant with the number itself; a string of the same digits is refused
        // as the wrong type.
        return SampleRequest{"/api/probe/bybody", json{{"tenantID", ids.tenantId}}};
      },
  }));
  // The fiscal year names the tenant; the handler reads it by (tenant, id).
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = R"(/api/probe/year/([^/]*))",
      .mode = Mode::Read,
      .tenant = TenantSource::ownerInPath(server::kFiscalYearOwner, 1),
      .permission = "accounting_fiscal_year.read",
      .refusal = RefusalForm::Status,
      .handler =
          [scopeJson](BookContext& book) {
            // The `[^/]*` capture also admits text that is not a number. The scope test expects
            // such a path to end in 400, not in this conversion.
            const long long id = std::stoll(book.pathPart(1));
            std::string name;
            // Filtering on :tenant as well as the id means a year id of another tenant reads no
            // row here, even if its number is known.
            book.db().once("SELECT name FROM accounting_fiscal_years WHERE tenant_id = :tenant AND fiscal_year_id = :id"),
                soci::into(name), soci::use(id, "id");
            // No row gives the same 404 as a missing year, so another tenant's year and an unknown
            // id look alike to the caller.
            if (!book.db().gotData()) throw server::Refusal(404, "x");
            auto obj = scopeJson(book);
            obj["name"] = name;
            // The year's name is added to the scope echo, which shows that the tenant-bound read
            // found the row.
            return entityOk(obj);
          },
      .sample = [](const SampleIds& ids) {
        // A GET sample carries a null body; the year id alone names the tenant.
        return SampleRequest{"/api/probe/year/" + std::to_string(ids.fiscalYearId), nullptr};
      },
  }));
  // The tenant is the owner of the fiscal year named in the body. The scope test also sends a
  // `tenantID` beside it and expects a refusal when that names another tenant.
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/probe/yearbody",
      .mode = Mode::Write,
      .tenant = TenantSource::ownerInBody(server::kFiscalYearOwner, "fiscalYearID"),
      .permission = "accounting_fiscal_year.read",
      .refusal = RefusalForm::Envelope,
      .handler =
          [note, scopeJson](BookContext& book) {
            // This route writes, so a refused cross-tenant call must leave no `probe-` row from
            // it.
            note(book, "year");
            return entityOk(scopeJson(book));
          },
      .sample = [](const SampleIds& ids) {
        // Only the year id is sent. The tenant follows from it, so Bob's year id makes Alice's
        // request aim at Bob's tenant.
        return SampleRequest{"/api/probe/yearbody", json{{"fiscalYearID", ids.fiscalYearId}}};
      },
  }));
  // Names no tenant: the header, else the caller's only tenant.
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = "/api/probe/unnamed",
      .mode = Mode::Read,
      .tenant = TenantSource::unnamed(),
      .permission = "dashboard.show",
      .refusal = RefusalForm::Status,
      .handler = [scopeJson](BookContext& book) { return entityOk(scopeJson(book)); },
      .sample = [](const SampleIds&) { return SampleRequest{"/api/probe/unnamed", nullptr}; },
  }));
  // A read-only route that tries to write anyway.
  area.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = R"(/api/probe/(\d+)/sneakywrite)",
      .mode = Mode::Read,
      .tenant = TenantSource::path(1),
      .permission = "dashboard.show",
      .refusal = RefusalForm::Status,
      .handler =
          [note](BookContext& book) {
            // Mode::Read still runs the handler, but the scope and transaction tests expect this
            // write to fail with 500 and leave no note.
            note(book, "read-only?");
            // Reached only if the write above went through; the reply then carries a null payload.
            return entityOk(nullptr);
          },
      .sample = [](const SampleIds& ids) {
        return SampleRequest{"/api/probe/" + std::to_string(ids.tenantId) + "/sneakywrite", nullptr};
      },
  }));
  // Statements a handler must not run.
  area.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = R"(/api/probe/(\d+)/misuse)",
      .mode = Mode::Write,
      .tenant = TenantSource::path(1),
      .permission = "dashboard.show",
      .refusal = RefusalForm::Status,
      .handler =
          [](BookContext& book) {
            // Runs whatever statement the body supplies, so the transaction test can check which
            // statements the tenant-bound handle refuses.
            const auto what = server::requireString(book.body(), "sql");
            // Starts at zero so the echoed count has a value even if the statement writes none
            // into it.
            long long n = 0;
            // The statement goes straight to the handle with a single into(n), so it must return
            // at most one number.
            book.db().once(what), soci::into(n);
            // Echoes the tenant beside the count, the same check on `obj.tenant` that the other
            // probe routes allow.
            return entityOk(Json{{"tenant", book.scope().tenantId}, {"count", n}});
          },
      .sample = [](const SampleIds& ids) {
        // The sample statement names :tenant and filters on it, so Bob's own request in the
        // cross-tenant matrix is served.
        return SampleRequest{"/api/probe/" + std::to_string(ids.tenantId) + "/misuse",
                             json{{"sql", "SELECT COUNT(*) FROM accounting_fiscal_years WHERE tenant_id = :tenant"}}};
      },
  }));
  // The routes are only declared here; they are checked when TestServer starts with this area.
  return area;
}

// A registered user with a tenant, plus one fiscal year and one account group of that tenant, made
// at setup and used by several tests.
struct Company {
  TestServer::Account account;
  // Id of the fiscal year company() creates; the scope tests request it directly.
  long long fiscalYearId = 0;
  // Code returned by addGroup for the tenant's first group.
  long long groupCode = 0;
};

// Inserts an account group through a tenant-bound handle on its own pooled session and returns the
// group's code.
long long addGroup(TestServer& server, long long tenantId, const std::string& name) {
  soci::session sql(server.database().pool());
  server::TenantDb db(sql, tenantId);
  // The first field of the group is 0 here.
  return server::insertAccountGroup(db, {0, name, 11, ""});
}

// Registers a user named `name` with password "pw", then gives the tenant a fiscal year over the
// fixed range and a group.
Company company(TestServer& server, const std::string& name) {
  Company c{server.registerAccount(name, "pw"), 0, 0};
  {
    // This session is scoped to the braces, so it ends before addGroup opens a session of its own.
    soci::session sql(server.database().pool());
    // The new fiscal year's id is kept, for tests that name the year in a path or body.
    c.fiscalYearId = server::createFiscalYear(sql, c.account.tenantId, "سال " + name, "2024-03-20T00:00:00.000",
                                              "2025-03-20T23:59:59.000");
  }
  // The group name includes the company name, so two companies never add groups of the same name.
  c.groupCode = addGroup(server, c.account.tenantId, "گروه " + name);
  return c;
}

// A fiscal year (in a year of its own), a group and a level-1 account of the
// tenant, and, unless the route deletes books (a book with vouchers stays),
// a voucher of the book.
SampleIds freshObjects(TestServer& server, long long tenantId, int round, bool withVoucher) {
  // Only the tenant is known at this point; every other id is filled in below.
  SampleIds ids{tenantId, 0, 0};
  // Each round gets its own year, e.g. round 3 gives "2103". Fiscal year range, account code,
  // names and item codes ("M2103", "S2103") then never collide with an earlier round in the same
  // database.
  const auto year = std::to_string(2100 + round);
  {
    // The fiscal year is created on a session of its own, scoped to the braces, before the
    // tenant-bound session below is opened.
    soci::session sql(server.database().pool());
    ids.fiscalYearId = server::createFiscalYear(sql, tenantId, "سال " + year, year + "-01-01T00:00:00.000",
                                                year + "-12-31T23:59:59.000");
  }
  ids.accountGroupCode = addGroup(server, tenantId, "گروه " + year);
  // A second session, bound to the tenant, for the account, items and voucher.
  soci::session sql(server.database().pool());
  server::TenantDb db(sql, tenantId);
  // The account gets the round's year as its code and a name built from it, so it never repeats
  // between rounds.
  server::Account account;
  account.code = year;
  account.name = "حساب " + year;
  account.level = 1;
  // In a group of its own, so that the sample group stays deletable.
  account.groupCode = server::insertAccountGroup(db, {0, "گروه حساب " + year, 11, ""});
  // The account id is needed for the voucher lines below and by routes that take an account.
  ids.accountId = server::insertAccount(db, account);
  // A good and a service in the standard groups, and groups with children of both kinds.
  ids.materialGroupCode = 2;
  ids.serviceGroupCode = 22;
  // One pass per pair of item code and group: first the good M<year>, then the service S<year>.
  // Both go through the same insertHolding call with the same date.
  for (const auto& [code, group] : {std::pair<std::string, long long>{"M" + year, 3}, {"S" + year, 23}}) {
    server::MaterialValues material;
    material.code = code;
    material.name = "کالا " + code;
    material.groupCode = group;
    server::insertHolding(db, material, "2024-01-01T00:00:00.000", 0);
  }
  // The codes recorded here match the items just inserted; the permissions test builds its service
  // requests from them.
  ids.materialCode = "M" + year;
  ids.serviceCode = "S" + year;
  // The fiscal year delete, close and reopen routes ask for no voucher (see withVoucher), so their
  // rounds stop here with a voucher-free book.
  if (!withVoucher) return ids;
  // A balanced voucher of two lines on that account, in the middle of the year.
  ids.voucherDate = year + "-06-01T00:00:00.000";
  server::Voucher voucher;
  voucher.fiscalYearId = ids.fiscalYearId;
  voucher.date = ids.voucherDate;
  voucher.createdAt = ids.voucherDate;
  // insertVoucher fills voucher.id, which the next line reads.
  server::insertVoucher(db, voucher);
  ids.voucherId = voucher.id;
  server::VoucherLine line;
  line.accountId = ids.accountId;
  line.debit = 500;
  // The first line's id is kept, for routes that change or delete a single line.
  ids.voucherLineId = server::insertLine(db, voucher, line).id;
  // Re-read so that the second insertLine works from the voucher as stored after the first line.
  voucher = *server::readVoucher(db, voucher.id);
  line.debit = 0;
  // The credit of 500 matches the first line's debit of 500, so the voucher balances.
  line.credit = 500;
  server::insertLine(db, voucher, line);
  return ids;
}

// Everything a bookkeeping route could have written.
std::string fingerprint(TestServer& server) {
  soci::session sql(server.database().pool());
  std::string out, row;
  // Each query returns one text column per row. Nullable columns go through COALESCE, because
  // concatenating NULL makes the whole row NULL and would hide what changed in it.
  for (const char* query :
       {"SELECT key || '=' || value FROM server_state WHERE key LIKE 'probe-%' ORDER BY key",
        "SELECT code || ':' || tenant_id || ':' || account_group_name || ':' || entity_type || ':' || description "
        "FROM accounting_code_groups ORDER BY code",
        "SELECT fiscal_year_id || ':' || tenant_id || ':' || name || ':' || description || ':' || "
        "COALESCE(start_date, '') || ':' || COALESCE(end_date, '') || ':' || COALESCE(lock_date, '') "
        "FROM accounting_fiscal_years ORDER BY fiscal_year_id",
        "SELECT tenant_id || ':' || fiscal_year_id || ':' || next_fiscal_year_id FROM book_closings "
        "ORDER BY tenant_id, fiscal_year_id",
        "SELECT account_id || ':' || tenant_id || ':' || account_code || ':' || account_name || ':' || "
        "account_type_code || ':' || COALESCE(parent_account_id, 0) || ':' || account_group_code || ':' || path "
        "FROM accounting_codes ORDER BY account_id",
        "SELECT code || ':' || name || ':' || description || ':' || introduced_by FROM materials ORDER BY code",
        "SELECT tenant_id || ':' || material_code || ':' || name || ':' || description || ':' || material_group_code || "
        "':' || COALESCE(measure_unit_define_code, 0) || ':' || COALESCE(company_unit_define_det_id, 0) "
        "FROM tenant_materials ORDER BY tenant_id, material_code",
        "SELECT tenant_id || ':' || invoice_number || ':' || invoice_date || ':' || total_amount FROM invoices "
        "ORDER BY tenant_id, invoice_number",
        "SELECT tenant_id || ':' || invoice_number || ':' || line_no || ':' || amount FROM invoice_lines "
        "ORDER BY line_id",
        "SELECT voucher_id || ':' || tenant_id || ':' || fiscal_year_id || ':' || voucher_number || ':' || "
        "description || ':' || voucher_type || ':' || COALESCE(voucher_date_time, '') || ':' || "
        "COALESCE(certained_date_time, '') || ':' || COALESCE(deleted_date_time, '') || ':' || line_count || ':' || "
        "sum_debit || ':' || sum_credit FROM accounting_vouchers ORDER BY voucher_id",
        "SELECT voucher_line_id || ':' || tenant_id || ':' || voucher_id || ':' || line_number || ':' || account_id "
        "|| ':' || line_description || ':' || debit || ':' || credit FROM accounting_voucher_lines "
        "ORDER BY voucher_line_id",
        "SELECT tenant_id || ':' || column_number || ':' || line_number || ':' || position || ':' || account_id "
        "FROM balance_layouts ORDER BY tenant_id, column_number, line_number, position"}) {
    // One row of each query is bound into `row` at a time and appended with a newline.
    soci::statement st = (sql.prepare << query, soci::into(row));
    st.execute();
    while (st.fetch()) out += row + "\n";
  }
  return out;
}

// Counts only the probe notes, the rows that note() writes.
int probeNotes(TestServer& server) {
  soci::session sql(server.database().pool());
  int n = 0;
  // The count sees only committed rows, since it runs on a session of its own.
  sql << "SELECT COUNT(*) FROM server_state WHERE key LIKE 'probe-%'", soci::into(n);
  return n;
}

// A refusal as the route declares it: 200 with `succeded` false, or a 4xx,
// with a message either way.
void expectRefused(const Response& r, const server::Route& route, const std::string& what) {
  // A reply that is not a JSON object stops this check at once, with the raw text shown.
  ASSERT_TRUE(r.body.is_object()) << what << ": " << r.text;
  EXPECT_EQ(r.body["succeded"], false) << what;
  // A refusal must carry no payload, so no data of the other tenant leaks through `obj`.
  EXPECT_TRUE(r.body["obj"].is_null()) << what;
  // value() returns an empty string when `message` is absent, so a missing message fails the same
  // way as an empty one.
  EXPECT_FALSE(r.body.value("message", std::string()).empty()) << what;
  // An Envelope route refuses with 200. A Status route may use 403 or 404, because a foreign
  // object can be refused either as forbidden or as not found.
  if (route.refusal == RefusalForm::Envelope) {
    EXPECT_EQ(r.status, 200) << what;
  } else {
    EXPECT_TRUE(r.status == 403 || r.status == 404) << what << ": " << r.status;
  }
}

// Keeps only the bookkeeping routes, in area order. Other kinds are left out because they have no
// tenant or sample.
std::vector<server::Route> bookkeepingRoutes(const std::vector<server::Area>& areas) {
  std::vector<server::Route> out;
  for (const auto& area : areas) {
    for (const auto& route : area.routes) {
      if (route.kind == server::RouteKind::Bookkeeping) out.push_back(route);
    }
  }
  return out;
}

// Checks that the standard areas pass validation, that each route has a kind and each bookkeeping
// route a sample, and that each route appears in the docs' refusal table.
TEST(Routes, EveryRouteOfTheServerIsOneOfTheTwoKindsAndComplete) {
  // Builds the same route list the server starts with.
  auto areas = server::standardAreas();
  EXPECT_NO_THROW(server::validateAreas(areas));
  for (const auto& area : areas) {
    for (const auto& route : area.routes) {
      EXPECT_NE(route.kind, server::RouteKind::Unset) << route.pattern;
      // The cross-tenant matrix needs a sample of every bookkeeping route.
      if (route.kind == server::RouteKind::Bookkeeping) {
        // A bookkeeping route without a sample would make the cross-tenant matrix call an empty
        // function.
        EXPECT_TRUE(route.sample) << route.pattern;
      }
    }
  }
  // The docs' refusal table names every route.
  const auto docs = slurp(std::filesystem::path(KEZ_SOURCE_DIR) / "docs/api.md");
  for (const auto& area : areas) {
    for (const auto& route : area.routes) {
      // Cuts the pattern at its first capture group, e.g. "/api/probe/(-?\d+)/note" becomes
      // "/api/probe/". A pattern with no '(' stays whole, since find returns npos.
      auto shown = route.pattern.substr(0, route.pattern.find('('));
      // Looks for a table cell that starts with a backquote, then the method and the cut pattern,
      // e.g. "| `POST /api/probe/".
      EXPECT_NE(docs.find("| `" + route.method + " " + shown), std::string::npos)
          << route.method << " " << shown << " missing from the refusal table of docs/api.md";
    }
  }
}

// Starts from one valid route and spoils one field per case; validateAreas and the server
// constructor must each then throw logic_error.
TEST(Routes, TheServerRefusesToStartWithARouteOfNoKindOrAnIncompleteOne) {
  struct Case {
    const char* what;
    std::function<void(server::Route&)> spoil;
    bool bookkeeping;
  };
  // The valid route has one capture group, so path(1) refers to a group that exists; the path(2)
  // case breaks exactly this.
  auto good = [] {
    return bookRoute({.method = "GET", .pattern = R"(/api/x/(\d+))", .mode = Mode::Read,
                      .tenant = TenantSource::path(1), .permission = "dashboard.show",
                      .handler = [](BookContext&) { return Reply{}; }});
  };
  // Cases with `bookkeeping` false spoil an auth route instead of the bookkeeping one.
  const std::vector<Case> cases = {
      {"a route of no kind", [](server::Route& r) { r.kind = server::RouteKind::Unset; }, true},
      {"no permission", [](server::Route& r) { r.permission.clear(); }, true},
      {"a path part the pattern lacks", [](server::Route& r) { r.tenant = TenantSource::path(2); }, true},
      {"a body key on GET", [](server::Route& r) { r.tenant = TenantSource::body("tenantID"); }, true},
      {"a bookkeeping route under /api/auth/", [](server::Route& r) { r.pattern = "/api/auth/x/(\\d+)"; }, true},
      {"an auth route outside /api/auth/", [](server::Route& r) { r.pattern = "/api/x"; }, false},
      {"an auth route with a bookkeeping handler",
       [](server::Route& r) { r.bookHandler = [](BookContext&) { return Reply{}; }; }, false},
      {"a method other than GET and POST", [](server::Route& r) { r.method = "DELETE"; }, true},
  };
  {
    // The unspoiled route must pass, so each throw below comes from its spoil alone.
    std::vector<server::Area> areas = {{"x", server::Envelope::Entity, {good()}}};
    EXPECT_NO_THROW(server::validateAreas(areas));
  }
  for (const auto& c : cases) {
    // Each case builds a fresh area, so no spoil carries over from an earlier case.
    std::vector<server::Area> areas;
    if (c.bookkeeping) {
      areas.push_back({"x", server::Envelope::Entity, {good()}});
    } else {
      // The auth route is valid as built (GET, under /api/auth/) until the spoil changes it.
      areas.push_back({"auth", server::Envelope::Auth,
                       {server::authRoute("GET", "/api/auth/y", server::Access::Bearer, Mode::Read,
                                          [](server::RequestContext&) { return Reply{}; })}});
    }
    // Each area holds exactly one route, so the spoil always reaches the route under test.
    c.spoil(areas[0].routes[0]);
    // Both checks expect the same error type, so the server constructor must fail exactly as
    // validation does.
    EXPECT_THROW(server::validateAreas(areas), std::logic_error) << c.what;
    // The server itself will not start with it.
    EXPECT_THROW(TestServer{areas}, std::logic_error) << c.what;
  }
}

// A book is deleted or closed only without a voucher of its own left open.
bool withVoucher(const server::Route& route) {
  return route.pattern.find("/api/fiscalyear/delete/") != 0 && route.pattern != "/api/fiscalyear/close" &&
         route.pattern != "/api/fiscalyear/reopen";
}

// Closes the sample's book on a tenant-bound handle inside a transaction, so the reopen route has
// a closed book to work on.
void closeBookOf(TestServer& server, const SampleIds& ids) {
  soci::session sql(server.database().pool());
  // If closeBook throws, the transaction is rolled back when it goes out of scope without the
  // commit below.
  soci::transaction tx(sql);
  server::TenantDb db(sql, ids.tenantId);
  // The book is closed with the given date and no values in the two optional arguments.
  server::closeBook(db, *server::readFiscalYear(db, ids.fiscalYearId), std::nullopt, "2024-01-01T00:00:00.000",
                    std::nullopt);
  tx.commit();
}

// For each bookkeeping route, Alice asks for fresh objects of Bob's: each attempt must be refused
// in the route's declared form and write nothing. Bob's own request must then be served.
TEST(CrossTenant, EveryBookkeepingRouteRefusesAnotherTenantsUserAndWritesNothing) {
  auto extra = std::vector<server::Area>{probeArea()};
  TestServer server(extra);
  auto http = server.client();
  const auto alice = company(server, "alice");
  const auto bob = company(server, "bob");
  // The standard routes plus the probe routes, so every way of naming a tenant is covered.
  auto routes = bookkeepingRoutes(server::standardAreas());
  for (const auto& r : bookkeepingRoutes(extra)) routes.push_back(r);
  // An empty list would let the loop pass without checking anything.
  ASSERT_FALSE(routes.empty());

  // Round numbers feed freshObjects, so each route's objects are distinct from earlier ones.
  int round = 0;
  for (const auto& route : routes) {
    // Objects of Bob's of their own for each route, since Bob's own requests
    // below change or delete them.
    const SampleIds bobIds = freshObjects(server, bob.account.tenantId, ++round, withVoucher(route));
    // Reopening needs a closed book.
    if (route.pattern == "/api/fiscalyear/reopen") closeBookOf(server, bobIds);
    // Only the tenant of these ids is read below.
    const SampleIds aliceIds{alice.account.tenantId, alice.fiscalYearId, alice.groupCode};
    // Built from Bob's ids, so every request of the loop below names Bob's objects.
    const auto sample = route.sample(bobIds);
    const std::string what = route.method + " " + sample.path;
    // Taken after setup, so the comparison after the loop sees only writes by the three refused
    // requests.
    const auto before = fingerprint(server);
    // Bob's objects as Alice: without a header, with her own tenant in the
    // header, and with Bob's tenant in the header.
    for (const auto& headers : std::vector<httplib::Headers>{
             {}, {{"X-Tenant-ID", std::to_string(aliceIds.tenantId)}}, {{"X-Tenant-ID", std::to_string(bobIds.tenantId)}}}) {
      // An unnamed route without a header resolves to Alice's only tenant and would rightly serve
      // her own data, so that variant is skipped.
      if (route.tenant.kind == TenantSource::Kind::Unnamed && headers.empty()) continue;  // her own, rightly
      // The same holds when the header names Alice's tenant, so for unnamed routes only Bob's
      // tenant in the header is checked.
      if (route.tenant.kind == TenantSource::Kind::Unnamed &&
          headers.begin()->second == std::to_string(aliceIds.tenantId)) {
        continue;
      }
      auto reply = http.request(route.method, sample.path, sample.body, alice.account.accessToken, headers);
      // The failure message adds the header, so a failure shows which of the variants was served.
      expectRefused(reply, route, what + (headers.empty() ? "" : " X-Tenant-ID " + headers.begin()->second));
      // The reply text must not contain Bob's tenant id followed by a comma, e.g. "12," for tenant
      // 12.
      EXPECT_EQ(reply.text.find(std::to_string(bobIds.tenantId) + ","), std::string::npos) << what;
    }
    // One check after all header variants: none of them may have written anything.
    EXPECT_EQ(fingerprint(server), before) << what << " wrote for another tenant";
    // Bob himself is served.
    auto own = http.request(route.method, sample.path, sample.body, bob.account.accessToken, {});
    // The sneakywrite route fails for its owner too, so only its refusal to Alice is checked.
    if (route.pattern.find("sneakywrite") == std::string::npos) {
      EXPECT_TRUE(own.status == 200 || own.status == 201) << what << ": " << own.status << " " << own.text;
      EXPECT_EQ(own.body["succeded"], true) << what << ": " << own.text;
      // Probe routes echo their scope, which must be Bob's tenant.
      if (route.pattern.find("/api/probe/") == 0) {
        EXPECT_EQ(own.body["obj"]["tenant"], bobIds.tenantId) << what;
      }
    }
  }
}

// The names the client's menu tests: each lets a role read an area.
const std::vector<std::string> kReadNames = {"dashboard.show",
                                             "material.read",
                                             "service.read",
                                             "sales_invoice.read",
                                             "accounting_voucher.read",
                                             "accounting_code.read",
                                             "accounting_code_group.read",
                                             "accounting_fiscal_year.read",
                                             "accounting_balance.show",
                                             "accounting_profit_and_loss.show",
                                             "brows_accounts.show",
                                             "audit_trail.read"};

// The tenant's permission levels grant exactly these names.
void grantOnly(TestServer& server, long long tenantId, const std::vector<std::string>& names) {
  // Drops every name from each of the tenant's levels, then gives every level each listed name. A
  // name missing from permission_names matches no row and is added nowhere.
  soci::session sql(server.database().pool());
  sql << "DELETE FROM permission_level_names WHERE level_id IN "
         "(SELECT iden_code FROM permission_levels WHERE tenant_id = :t)",
      soci::use(tenantId);
  for (const auto& name : names) {
    // The join of levels and names pairs each of the tenant's levels with the name, so each level
    // gets the same set.
    sql << "INSERT INTO permission_level_names (level_id, name_id) SELECT l.iden_code, n.iden_code "
           "FROM permission_levels l, permission_names n WHERE l.tenant_id = :t AND n.perm_name = :n",
        soci::use(tenantId), soci::use(name);
  }
}

// Takes the first list by value, so the caller's list, e.g. kReadNames, is never changed.
std::vector<std::string> plus(std::vector<std::string> names, const std::vector<std::string>& more) {
  names.insert(names.end(), more.begin(), more.end());
  return names;
}

// Returns the first route, in area order, whose pattern starts with patternStart; rfind from
// position 0 is a prefix test. It throws logic_error when no route matches, so a case with a wrong
// name fails loudly.
const server::Route& routeOf(const std::vector<server::Area>& areas, const std::string& patternStart) {
  for (const auto& area : areas) {
    for (const auto& route : area.routes) {
      if (route.pattern.rfind(patternStart, 0) == 0) return route;
    }
  }
  throw std::logic_error("no route " + patternStart);
}

// With only the read names, each write route must be refused with the permission message and write
// nothing, and each read route must be served.
TEST(Permissions, AReadOnlyRoleReadsEveryAreaAndWritesNothing) {
  TestServer server;
  auto http = server.client();
  const auto alice = company(server, "alice");
  const long long tenant = alice.account.tenantId;
  // Replaces the default grants of Alice's levels with the read names only.
  grantOnly(server, tenant, kReadNames);
  std::set<std::string> refusedAreas;
  int round = 0;
  for (const auto& area : server::standardAreas()) {
    for (const auto& route : area.routes) {
      if (route.kind != server::RouteKind::Bookkeeping) continue;
      // Fresh objects per route, so a read route is never run against objects an earlier request
      // deleted or changed.
      const auto ids = freshObjects(server, tenant, ++round, withVoucher(route));
      const auto sample = route.sample(ids);
      const std::string what = area.name + ": " + route.method + " " + sample.path;
      const auto before = fingerprint(server);
      const auto reply = http.request(route.method, sample.path, sample.body, alice.account.accessToken, {});
      if (route.mode == Mode::Write) {
        // The refusal form decides the status: 200 for an Envelope route, 403 otherwise.
        EXPECT_EQ(reply.status, route.refusal == RefusalForm::Envelope ? 200 : 403) << what << ": " << reply.text;
        EXPECT_EQ(reply.body["succeded"], false) << what;
        EXPECT_EQ(reply.body["message"], server::msg::kPermissionDenied) << what;
        EXPECT_EQ(fingerprint(server), before) << what << " wrote for a read-only role";
        // Records each area with a refused write, for the set check at the end.
        refusedAreas.insert(area.name);
      } else {
        EXPECT_TRUE(reply.status == 200 || reply.status == 201) << what << ": " << reply.status << " " << reply.text;
        EXPECT_EQ(reply.body["succeded"], true) << what << ": " << reply.text;
      }
    }
  }
  // The areas that must have at least one write route; a write route added to another area, or an
  // area left without one, changes this set.
  EXPECT_EQ(refusedAreas, (std::set<std::string>{"account groups", "accounts", "account review", "dashboard",
                                                 "fiscal years", "invoices", "materials", "vouchers"}));
}

// Each write name opens its own writes and no others; certifying and taking
// a certification back are apart, and goods and services each have theirs.
TEST(Permissions, EachWriteNameOpensItsOwnWritesOnly) {
  // Grants one write name beside the read names and sends one write. The write is served, and
  // changes the fingerprint, only when the name is the one the write needs.
  TestServer server;
  auto http = server.client();
  const auto alice = company(server, "alice");
  const long long tenant = alice.account.tenantId;
  const auto areas = server::standardAreas();
  // Marks the sample voucher certified directly in the database, so the certainchange request
  // becomes a taking-back of certification.
  const auto certified = [&](const SampleIds& ids) {
    soci::session sql(server.database().pool());
    server::TenantDb db(sql, ids.tenantId);
    server::setVoucherCertified(db, ids.voucherId, ids.voucherDate, std::nullopt);
  };
  // Gives the sample book a lock date, so the lock request is about unlocking.
  const auto locked = [&](const SampleIds& ids) {
    soci::session sql(server.database().pool());
    server::TenantDb db(sql, ids.tenantId);
    server::setFiscalYearLock(db, ids.fiscalYearId, "2000-01-31");
  };
  // Turns the material insert sample into a service: new code NEW-S<year> in the service group.
  const auto asService = [](SampleRequest& r, const SampleIds& ids) {
    r.body["code"] = "NEW-" + ids.serviceCode;
    r.body["materialGroupCode"] = ids.serviceGroupCode;
  };
  // Points the delete sample at the service S<year> instead of the good.
  const auto deleteService = [](SampleRequest& r, const SampleIds& ids) {
    r.path = "/api/material/delete/" + ids.serviceCode + "/" + std::to_string(ids.tenantId);
  };
  struct Case {
    const char* what;
    std::vector<std::string> granted;  // beside the read names
    std::string route;
    std::function<void(const SampleIds&)> before;
    std::function<void(SampleRequest&, const SampleIds&)> adjust;
    // Whether the request must be served; when false, it must be refused with the permission
    // message and write nothing.
    bool served;
  };
  const std::vector<Case> cases = {
      {"certify with the certify name", {"accounting_voucher.certify"}, "/api/accvoucher/certainchange", {}, {}, true},
      {"certify with the uncertify name", {"accounting_voucher.uncertify"}, "/api/accvoucher/certainchange", {}, {},
       false},
      {"uncertify with the certify name", {"accounting_voucher.certify"}, "/api/accvoucher/certainchange", certified,
       {}, false},
      {"uncertify with the uncertify name", {"accounting_voucher.uncertify"}, "/api/accvoucher/certainchange",
       certified, {}, true},
      {"uncertify with the entry name", {"accounting_voucher.write"}, "/api/accvoucher/certainchange", certified, {},
       false},
      {"enter a line with the entry name", {"accounting_voucher.write"}, "/api/accvoucher/insertline", {}, {}, true},
      {"void with the entry name", {"accounting_voucher.write"}, "/api/accvoucher/delete", {}, {}, false},
      {"void with the void name", {"accounting_voucher.delete"}, "/api/accvoucher/delete", {}, {}, true},
      {"enter a line with the void name", {"accounting_voucher.delete"}, "/api/accvoucher/insertline", {}, {}, false},
      {"a good with the goods name", {"material.write"}, "/api/material/insert", {}, {}, true},
      {"a service with the goods name", {"material.write"}, "/api/material/insert", {}, asService, false},
      {"a good with the services name", {"service.write"}, "/api/material/insert", {}, {}, false},
      {"a service with the services name", {"service.write"}, "/api/material/insert", {}, asService, true},
      {"delete a good with the goods write name", {"material.write"}, "/api/material/delete/", {}, {}, false},
      {"delete a good with the goods delete name", {"material.delete"}, "/api/material/delete/", {}, {}, true},
      {"delete a service with the goods delete name", {"material.delete"}, "/api/material/delete/", {},
       deleteService, false},
      {"delete a group with the group write name", {"accounting_code_group.write"}, "/api/accountgroup/delete/", {},
       {}, false},
      {"delete a group with the group delete name", {"accounting_code_group.delete"}, "/api/accountgroup/delete/",
       {}, {}, true},
      {"unlock a book with the book write name", {"accounting_fiscal_year.write"}, "/api/fiscalyear/lock", locked, {},
       false},
      {"unlock a book with the lock name", {"accounting_fiscal_year.lock"}, "/api/fiscalyear/lock", locked, {}, true},
      {"close a book with the reopen name", {"accounting_fiscal_year.reopen"}, "/api/fiscalyear/close", {}, {},
       false},
      {"reopen a book with the close name", {"accounting_fiscal_year.close"}, "/api/fiscalyear/reopen", {}, {},
       false},
  };
  int round = 0;
  for (const auto& c : cases) {
    // routeOf matches by prefix, so "/api/material/delete/" finds the delete route whatever its
    // capture groups.
    const auto& route = routeOf(areas, c.route);
    // Each case gets its round's objects, with a voucher, so one case never sees another's
    // changes.
    const auto ids = freshObjects(server, tenant, ++round, true);
    // The state hooks write directly through a handle of their own and are not part of the
    // request.
    if (c.before) c.before(ids);
    auto sample = route.sample(ids);
    if (c.adjust) c.adjust(sample, ids);
    // Grants are replaced every round, so the previous case's extra name never carries over.
    grantOnly(server, tenant, plus(kReadNames, c.granted));
    // Taken after the hooks and the grants, so only the request's writes count.
    const auto before = fingerprint(server);
    const auto reply = http.request(route.method, sample.path, sample.body, alice.account.accessToken, {});
    EXPECT_EQ(reply.body["succeded"], c.served) << c.what << ": " << reply.text;
    if (c.served) {
      // A served write must change at least one row in the fingerprint.
      EXPECT_NE(fingerprint(server), before) << c.what;
    } else {
      // A refused case must fail on permission, not on the object's state. For example, reopening
      // a book that is not closed must still fail first on the missing name.
      EXPECT_EQ(reply.body["message"], server::msg::kPermissionDenied) << c.what;
      EXPECT_EQ(fingerprint(server), before) << c.what;
    }
  }
}

// Removes every name outside kReadNames to recreate the older set of names, builds levels that
// read some areas, runs the write-permission migration, and compares each level's names with the
// expected set.
TEST(Permissions, TheUpgradeGivesEveryLevelTheWriteNamesOfWhatItReads) {
  TempDir dir;
  auto offset = std::make_shared<std::atomic<std::int64_t>>(0);
  // The database is freshly created in a temporary directory, so the deletions below touch no
  // other test.
  server::Database database(freshDatabase(dir.path()), testSettings(offset));
  const auto& list = server::migrations(database.backend());
  // Finds the migration whose file name contains "write_permissions"; the assert fails if there is
  // none.
  const auto migration = std::find_if(list.begin(), list.end(), [](const server::Migration& m) {
    return std::string_view(m.fileName).find("write_permissions") != std::string_view::npos;
  });
  ASSERT_NE(migration, list.end());
  soci::session sql(database.pool());
  // The names as they were before, and levels that read some areas.
  const std::string writeNames = "(SELECT iden_code FROM permission_names WHERE perm_name NOT IN ('" +
                                 [] {
                                   std::string joined;
                                   // Joins the names with "', '". Together with the surrounding
                                   // quotes this gives, for two names, ('dashboard.show',
                                   // 'material.read').
                                   for (const auto& n : kReadNames) joined += (joined.empty() ? "" : "', '") + n;
                                   return joined;
                                 }() +
                                 "'))";
  // Links are deleted before the names they point at.
  sql << "DELETE FROM permission_level_names WHERE name_id IN " + writeNames;
  sql << "DELETE FROM permission_names WHERE iden_code IN " + writeNames;
  long long tenant = 0;
  // A tenant row is made directly, with no user, since levels only need a tenant id.
  sql << "INSERT INTO tenants (name, is_legal, created_at) VALUES ('a', 1, '2024-01-01T00:00:00.000') "
         "RETURNING tenant_id",
      soci::into(tenant);
  // Each pair is the names a level has before the migration and the exact set it must have after.
  // The last level has none before and must still have none.
  const std::vector<std::pair<std::vector<std::string>, std::set<std::string>>> levels = {
      {{"accounting_voucher.read", "material.read"},
       {"accounting_voucher.read", "accounting_voucher.write", "accounting_voucher.delete",
        "accounting_voucher.certify", "accounting_voucher.uncertify", "material.read", "material.write",
        "material.delete"}},
      {{"accounting_balance.show", "dashboard.show", "brows_accounts.show"},
       {"accounting_balance.show", "accounting_balance.write", "dashboard.show", "brows_accounts.show"}},
      {{"accounting_code.read", "accounting_code_group.read", "accounting_fiscal_year.read", "service.read",
        "sales_invoice.read"},
       {"accounting_code.read", "accounting_code.write", "accounting_code_group.read", "accounting_code_group.write",
        "accounting_code_group.delete", "accounting_fiscal_year.read", "accounting_fiscal_year.write",
        "accounting_fiscal_year.delete", "service.read", "service.write", "service.delete", "sales_invoice.read",
        "sales_invoice.write"}},
      {{}, {}},
  };
  std::vector<long long> levelIds;
  for (const auto& [names, expected] : levels) {
    long long level = 0;
    // Each level is inserted for the same tenant, and its id is kept in the same order as
    // `levels`.
    sql << "INSERT INTO permission_levels (tenant_id, name, description) VALUES (:t, 'l', '') RETURNING iden_code",
        soci::into(level), soci::use(tenant);
    for (const auto& name : names) {
      sql << "INSERT INTO permission_level_names (level_id, name_id) SELECT :l, iden_code FROM permission_names "
             "WHERE perm_name = :n",
          soci::use(level), soci::use(name);
    }
    levelIds.push_back(level);
  }
  {
    // The script runs in a write transaction and is committed before the levels are read back.
    server::Transaction tx(database, sql, server::Mode::Write);
    database.execScript(sql, migration->sql);
    tx.commit();
  }
  // levelIds and levels share their order, so index i compares a level with its own expected set.
  for (std::size_t i = 0; i < levels.size(); ++i) {
    std::set<std::string> granted;
    std::string name;
    soci::statement st = (sql.prepare << "SELECT n.perm_name FROM permission_level_names ln "
                                         "JOIN permission_names n ON n.iden_code = ln.name_id WHERE ln.level_id = :l",
                          soci::into(name), soci::use(levelIds[i]));
    st.execute();
    while (st.fetch()) granted.insert(name);
    // Set equality fails both on a write name missing from the level and on a name it should not
    // have gained.
    EXPECT_EQ(granted, levels[i].second) << "level " << i;
  }
}

// Sends Alice's requests to each probe route and checks each status and outcome: tenant in path,
// body or fiscal year, header agreeing or not, malformed values, and the unnamed route.
TEST(TenantScope, WhereTheTenantComesFromAndWhenItIsRefused) {
  auto extra = std::vector<server::Area>{probeArea()};
  TestServer server(extra);
  auto http = server.client();
  const auto alice = company(server, "alice");
  const auto bob = company(server, "bob");
  const auto aliceTenant = std::to_string(alice.account.tenantId);
  const auto bobTenant = std::to_string(bob.account.tenantId);
  const auto& token = alice.account.accessToken;

  // One request and its expected status and `succeded` value.
  struct Case {
    const char* what;
    std::string method, path;
    json body;
    httplib::Headers headers;
    int status;
    bool succeded;
  };
  const std::string year = "/api/probe/year/";
  // Where a tenant or a fiscal year is named in the request, a number the server does not know
  // (999999 here) is refused the same way as another tenant's.
  const std::vector<Case> cases = {
      {"own tenant in the path", "POST", "/api/probe/" + aliceTenant + "/note", {{"text", "a"}}, {}, 200, true},
      {"own tenant and the same header", "POST", "/api/probe/" + aliceTenant + "/note", {{"text", "a"}},
       {{"X-Tenant-ID", aliceTenant}}, 200, true},
      {"header differs from the path (envelope route)", "POST", "/api/probe/" + aliceTenant + "/note",
       {{"text", "a"}}, {{"X-Tenant-ID", bobTenant}}, 200, false},
      {"header differs from the body", "POST", "/api/probe/bybody", {{"tenantID", alice.account.tenantId}},
       {{"X-Tenant-ID", bobTenant}}, 403, false},
      {"a header that is not a number", "POST", "/api/probe/bybody", {{"tenantID", alice.account.tenantId}},
       {{"X-Tenant-ID", "1 OR 1=1"}}, 400, false},
      {"unknown tenant in the path", "POST", "/api/probe/999999/note", {{"text", "a"}}, {}, 200, false},
      {"body without its tenant key", "POST", "/api/probe/bybody", json::object(), {}, 400, false},
      {"tenant key of the wrong type", "POST", "/api/probe/bybody", {{"tenantID", aliceTenant}}, {}, 400, false},
      {"own fiscal year", "GET", year + std::to_string(alice.fiscalYearId), nullptr, {}, 200, true},
      {"missing fiscal year", "GET", year + "999999", nullptr, {}, 404, false},
      {"another tenant's fiscal year", "GET", year + std::to_string(bob.fiscalYearId), nullptr, {}, 404, false},
      {"fiscal year id not a number", "GET", year + "x", nullptr, {}, 400, false},
      {"own fiscal year, header of another tenant", "GET", year + std::to_string(alice.fiscalYearId), nullptr,
       {{"X-Tenant-ID", bobTenant}}, 403, false},
      {"own fiscal year, body names another tenant", "POST", "/api/probe/yearbody",
       {{"fiscalYearID", alice.fiscalYearId}, {"tenantID", bob.account.tenantId}}, {}, 200, false},
      {"own fiscal year, body names its tenant", "POST", "/api/probe/yearbody",
       {{"fiscalYearID", alice.fiscalYearId}, {"tenantID", alice.account.tenantId}}, {}, 200, true},
      {"unnamed: the only tenant", "GET", "/api/probe/unnamed", nullptr, {}, 200, true},
      {"unnamed: the header", "GET", "/api/probe/unnamed", nullptr, {{"X-Tenant-ID", aliceTenant}}, 200, true},
      {"unnamed: another tenant in the header", "GET", "/api/probe/unnamed", nullptr, {{"X-Tenant-ID", bobTenant}},
       403, false},
  };
  // Every case uses Alice's token, so a served reply must carry her tenant in `obj.tenant`.
  for (const auto& c : cases) {
    auto r = http.request(c.method, c.path, c.body, token, c.headers);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.text;
    EXPECT_EQ(r.body["succeded"], c.succeded) << c.what << ": " << r.text;
    // A message is required on every reply, success included; the success envelope sets it to an
    // empty string.
    EXPECT_FALSE(r.body["message"].is_null()) << c.what;
    if (c.succeded) {
      EXPECT_EQ(r.body["obj"]["tenant"], alice.account.tenantId) << c.what;
    } else {
      EXPECT_FALSE(r.body["message"].get<std::string>().empty()) << c.what;
    }
  }
  // Without a token the request is refused with 401, before any tenant is resolved.
  EXPECT_EQ(http.request("GET", "/api/probe/unnamed", nullptr, "", {}).status, 401);
}

// Removes one permission name to show that a route needs its own name. It then ends org chart
// points and deactivates personnel to show that only an active position gives access.
TEST(TenantScope, OnlyActivePositionsCountAndPermissionsArePerRoute) {
  auto extra = std::vector<server::Area>{probeArea()};
  TestServer server(extra);
  auto http = server.client();
  const auto alice = company(server, "alice");
  const auto path = "/api/probe/" + std::to_string(alice.account.tenantId) + "/note";
  const auto& token = alice.account.accessToken;
  // Runs raw SQL on a session of its own. These statements change rows of every tenant, though
  // Alice's is the only one here.
  auto exec = [&](const std::string& text) {
    soci::session sql(server.database().pool());
    sql << text;
  };
  // Sends one note as Alice without a header; it must be served before anything is taken away.
  auto noteStatus = [&] { return http.request("POST", path, json{{"text", "a"}}, token, {}); };
  ASSERT_EQ(noteStatus().body["succeded"], true);

  // Without the route's permission: refused, other routes still served.
  exec("DELETE FROM permission_level_names WHERE name_id IN "
       "(SELECT iden_code FROM permission_names WHERE perm_name = 'accounting_voucher.read')");
  // The note route needs accounting_voucher.read and is an Envelope route, so the refusal comes as
  // 200 with `succeded` false.
  auto denied = noteStatus();
  EXPECT_EQ(denied.status, 200);
  EXPECT_EQ(denied.body["succeded"], false);
  // The unnamed route needs dashboard.show, which is still granted, so it is still served.
  EXPECT_EQ(http.request("GET", "/api/probe/unnamed", nullptr, token, {}).status, 200);

  // An ended chart point or an inactive personnel record holds no position.
  exec("UPDATE org_chart_points SET end_date = '2000-01-01T00:00:00.000'");
  // With every chart point ended, no tenant is left to pick without a header, and the reply is
  // 400.
  EXPECT_EQ(http.request("GET", "/api/probe/unnamed", nullptr, token, {}).status, 400);
  // Naming her own tenant in the header does not help while she holds no active position there;
  // the reply is 403.
  EXPECT_EQ(http.request("GET", "/api/probe/unnamed", nullptr, token,
                         {{"X-Tenant-ID", std::to_string(alice.account.tenantId)}}).status, 403);
  // Clearing the end dates restores the position, and the unnamed route is served again.
  exec("UPDATE org_chart_points SET end_date = NULL");
  EXPECT_EQ(http.request("GET", "/api/probe/unnamed", nullptr, token, {}).status, 200);
  exec("UPDATE personnel SET is_active = 0");
  // An inactive personnel record also takes away the position, even with the chart point open
  // again.
  EXPECT_EQ(http.request("GET", "/api/probe/unnamed", nullptr, token,
                         {{"X-Tenant-ID", std::to_string(alice.account.tenantId)}}).status, 403);
  // A tenant named through the fiscal year is refused as 404 when the caller holds no position in
  // it.
  EXPECT_EQ(http.request("GET", "/api/probe/year/" + std::to_string(alice.fiscalYearId), nullptr, token, {}).status,
            404);
}

// Refusals, exceptions and writes in read routes must leave no row behind, and the handle must
// refuse statements that leave or change the transaction, or that do not bind the tenant.
TEST(TenantScope, HandlersRunInTheirTransactionOnlyAndReadRoutesCannotWrite) {
  auto extra = std::vector<server::Area>{probeArea()};
  TestServer server(extra);
  auto http = server.client();
  const auto alice = company(server, "alice");
  const auto tenant = std::to_string(alice.account.tenantId);
  const auto& token = alice.account.accessToken;

  // A refusal or a failure after a write leaves nothing behind.
  auto refused = http.request("POST", "/api/probe/" + tenant + "/note", json{{"text", "refuse"}}, token, {});
  EXPECT_EQ(refused.status, 200);
  EXPECT_EQ(refused.body["succeded"], false);
  // The refusal's own message reaches the caller unchanged.
  EXPECT_EQ(refused.body["message"], "نه");
  auto crashed = http.request("POST", "/api/probe/" + tenant + "/note", json{{"text", "crash"}}, token, {});
  EXPECT_EQ(crashed.status, 500);
  // The 500 reply must not contain the exception's message.
  EXPECT_EQ(crashed.text.find("boom"), std::string::npos);
  auto sneaky = http.request("GET", "/api/probe/" + tenant + "/sneakywrite", nullptr, token, {});
  EXPECT_EQ(sneaky.status, 500) << sneaky.text;
  // Zero notes shows that each of the three writes above was rolled back.
  EXPECT_EQ(probeNotes(server), 0);
  // The connection that refused the write serves writes again afterwards.
  for (int i = 0; i < 8; ++i) {
    // All eight writes must succeed, so no connection is left unable to write after the refusals
    // above.
    EXPECT_EQ(http.request("POST", "/api/probe/" + tenant + "/note", json{{"text", "x"}}, token, {}).status, 200);
  }
  EXPECT_EQ(probeNotes(server), 8);

  // Statements the handle must refuse with a 500: ending, starting or nesting transactions,
  // changing the session's write state, leaving out :tenant, naming a longer name such as
  // :tenants, or appending a second statement.
  const std::vector<std::string> forbidden = {
      "COMMIT",
      "ROLLBACK",
      "  begin",
      "PRAGMA query_only = 0",
      "SAVEPOINT s",
      "SET TRANSACTION READ WRITE",
      "SELECT COUNT(*) FROM accounting_fiscal_years",  // no :tenant
      "SELECT COUNT(*) FROM accounting_fiscal_years WHERE tenant_id = :tenants",
      "SELECT 1 WHERE :tenant > 0; DELETE FROM users",
  };
  for (const auto& text : forbidden) {
    auto r = http.request("POST", "/api/probe/" + tenant + "/misuse", json{{"sql", text}}, token, {});
    // Each statement must end in 500, whether the handle refuses its text or the database fails
    // it.
    EXPECT_EQ(r.status, 500) << text << ": " << r.text;
  }
  int users = 0;
  {
    soci::session sql(server.database().pool());
    sql << "SELECT COUNT(*) FROM users", soci::into(users);
  }
  // Alice is the only registered user, so a count of 1 shows the appended DELETE never ran.
  EXPECT_EQ(users, 1);
}

// Lists every table with a tenant_id column except persons and tenants. Each must refuse a row
// with a NULL tenant and have exactly one unique index on (tenant_id, one column); on PostgreSQL
// it must also be forced under the tenant_rows policy.
TEST(TenantSchema, EveryTenantTableHasTheTenantKey) {
  TestServer server;
  soci::session sql(server.database().pool());
  // Tables that carry tenant_id; persons is the one shared table (a person
  // who signed up has no tenant yet).
  std::vector<std::string> tables;
  std::string name;
  if (onPostgresql()) {
    soci::statement st = (sql.prepare << "SELECT table_name FROM information_schema.columns "
                                         "WHERE column_name = 'tenant_id' AND table_schema = 'public' "
                                         "AND table_name NOT IN ('persons', 'tenants') ORDER BY table_name",
                          soci::into(name));
    st.execute();
    while (st.fetch()) tables.push_back(name);
  } else {
    soci::statement st = (sql.prepare << "SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) c "
                                         "WHERE m.type = 'table' AND c.name = 'tenant_id' "
                                         "AND m.name NOT IN ('persons', 'tenants') ORDER BY m.name",
                          soci::into(name));
    st.execute();
    while (st.fetch()) tables.push_back(name);
  }
  // Fewer than five tables means the listing query itself went wrong, not that the schema is
  // small.
  ASSERT_GE(tables.size(), 5u);
  for (const auto& table : tables) {
    // A row without a tenant is refused.
    bool refused = false;
    try {
      sql << "INSERT INTO " + table + " (tenant_id) VALUES (NULL)";
    } catch (const soci::soci_error&) {
      refused = true;
    }
    EXPECT_TRUE(refused) << table << " takes a row without tenant_id";
    // Unique on (tenant_id, id).
    int keys = 0;
    if (onPostgresql()) {
      // The regular expression asks for an index definition that ends in a two-column list with
      // tenant_id first.
      sql << "SELECT COUNT(*) FROM pg_indexes WHERE tablename = :t AND indexdef ~ '^CREATE UNIQUE INDEX .*\\(tenant_id, [a-z_]+\\)$'",
          soci::into(keys), soci::use(table);
    } else {
      // On SQLite the index must be unique, must have tenant_id as its first column, and must have
      // exactly two columns.
      sql << "SELECT COUNT(*) FROM pragma_index_list(:t) l, pragma_index_info(l.name) i "
             "WHERE l.\"unique\" = 1 AND i.seqno = 0 AND i.name = 'tenant_id' "
             "AND (SELECT COUNT(*) FROM pragma_index_info(l.name)) = 2",
          soci::into(keys), soci::use(table);
    }
    // Exactly one such index per table; a second unique index of that shape fails this just as a
    // missing one does.
    EXPECT_EQ(keys, 1) << table << " is not unique on (tenant_id, id)";
    if (onPostgresql()) {
      // Row security holds the table, its owner too.
      int held = 0;
      // relforcerowsecurity applies the policy to the table's owner too, so the server's own role
      // is held by it.
      sql << "SELECT COUNT(*) FROM pg_class c JOIN pg_policies p ON p.tablename = c.relname "
             "WHERE c.relname = :t AND c.relrowsecurity AND c.relforcerowsecurity AND p.policyname = 'tenant_rows'",
          soci::into(held), soci::use(table);
      EXPECT_EQ(held, 1) << table << " is not held by row security";
    }
  }
}

// On PostgreSQL, row security stands behind the tenant-bound statements: a
// statement that names the tenant but does not filter on it still reads and
// changes only the request's tenant, in the handler's transaction and in the
// read after a write's commit.
TEST(RowSecurity, AStatementThatForgetsItsTenantSeesOnlyTheRequests) {
  // Row security exists only on PostgreSQL; SQLite runs skip this test.
  if (!onPostgresql()) GTEST_SKIP() << "row security is PostgreSQL's";
  // `:tenant = :tenant` satisfies the handle's need to bind :tenant but filters nothing, so only
  // row security can limit the count.
  const auto countBooks = [](BookContext& book) {
    long long n = 0;
    book.db().once("SELECT COUNT(*) FROM accounting_fiscal_years WHERE :tenant = :tenant"), soci::into(n);
    return n;
  };
  server::Area careless{"careless", server::Envelope::Entity, {}};
  careless.routes.push_back(bookRoute({
      .method = "GET",
      .pattern = "/api/test/careless-read",
      .mode = Mode::Read,
      .tenant = TenantSource::unnamed(),
      .permission = "accounting_voucher.read",
      .handler = [countBooks](BookContext& book) { return server::entityReply(countBooks(book)); },
  }));
  careless.routes.push_back(bookRoute({
      .method = "POST",
      .pattern = "/api/test/careless-write",
      .mode = Mode::Write,
      .tenant = TenantSource::unnamed(),
      .permission = "accounting_voucher.read",
      .handler =
          [countBooks](BookContext& book) {
            // Updates every year the statement can see; row security must limit it to the
            // request's tenant.
            book.db().once("UPDATE accounting_fiscal_years SET name = 'changed' WHERE :tenant > 0");
            // The reply is computed after the commit, so the count tests row security again on the
            // read that follows the write.
            return server::afterCommit(
                [countBooks](BookContext& after) { return server::entityReply(countBooks(after)); });
          },
  }));
  // Sara and Omid register with a tenant each. Sara gets one fiscal year and Omid two, so a count
  // of 1 can only be Sara's.
  TestServer server({careless});
  const auto sara = server.registerAccount("sara", "pw");
  const auto omid = server.registerAccount("omid", "pw");
  {
    soci::session sql(server.database().pool());
    for (const auto tenant : {sara.tenantId, omid.tenantId, omid.tenantId}) {
      server::createFiscalYear(sql, tenant, "سال", "2024-03-20T00:00:00.000", "2025-03-20T23:59:59.000");
    }
  }
  // Without row security the counts below would reflect every tenant, so the test stops here.
  ASSERT_TRUE(server.database().rowSecurity());
  auto http = server.client();
  auto read = http.get("/api/test/careless-read", sara.accessToken);
  ASSERT_EQ(read.status, 200) << read.text;
  // The unfiltered count sees one year, Sara's only.
  EXPECT_EQ(read.body["obj"], 1);
  auto write = http.post("/api/test/careless-write", json::object(), sara.accessToken);
  ASSERT_EQ(write.status, 200) << write.text;
  // The count after the commit is also 1.
  EXPECT_EQ(write.body["obj"], 1);
  soci::session sql(server.database().pool());
  int changed = 0, others = 0;
  sql << "SELECT COUNT(*) FROM accounting_fiscal_years WHERE name = 'changed'", soci::into(changed);
  sql << "SELECT COUNT(*) FROM accounting_fiscal_years WHERE tenant_id = :t AND name = 'سال'", soci::into(others),
      soci::use(omid.tenantId);
  // Only Sara's year was renamed.
  EXPECT_EQ(changed, 1);
  // Both of Omid's years keep their original name.
  EXPECT_EQ(others, 2);
}

}  // namespace
}  // namespace kez::test
