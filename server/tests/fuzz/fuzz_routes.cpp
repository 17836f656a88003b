/*
 * Runs the server's bookkeeping routes against fuzz input over a throwaway database seeded with
 * one company. setUp must run first: it makes the temporary folder and database, seeds the
 * company, compiles each bookkeeping route's pattern and writes one seed file per route sample.
 * serve then parses each input as a request line, header lines, a blank line and a body, and hands
 * it to the first route whose method and pattern match. Any 5xx reply, refusal outside 4xx,
 * refusal without a message, non-busy database error or other exception aborts as a finding.
 */
#include "fuzz_routes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <unistd.h>

#include "account_store.h"
#include "book_dispatch.h"
#include "book_store.h"
#include "database.h"
#include "material_store.h"
#include "org_store.h"
#include "voucher_store.h"

namespace kez::fuzz {

namespace {

namespace fs = std::filesystem;
using namespace kez::server;

// The pattern is compiled once in setUp, so serve only matches it for each input.
struct CompiledRoute {
  Route route;
  std::regex pattern;
};

// All state shared between inputs; built once by setUp and reached through the global below.
struct World {
  fs::path dir;
  Settings settings;
  std::unique_ptr<Database> database;
  Caller caller;
  SampleIds ids;
  std::vector<CompiledRoute> routes;
};

// Null until setUp runs; removeDir checks it.
World* world = nullptr;

// Registered with atexit; the error code keeps remove_all from throwing during exit.
void removeDir() {
  if (world) {
    std::error_code ignored;
    fs::remove_all(world->dir, ignored);
  }
}

// A user, a company of its own with every permission, and in it a book, an
// account group, a level-1 account, a good, a service and a balanced voucher
// of two lines: the objects the routes' samples address.
void seedCompany(World& w) {
  // One write transaction for the whole seed; nothing is stored until the commit at the end.
  soci::session sql(w.database->pool());
  Transaction tx(*w.database, sql, Mode::Write);
  const auto now = isoLocal(w.settings.now());
  NewPerson person;
  person.firstName = "کاربر";
  person.name = "آزمون";
  person.male = true;
  w.caller.personCode = insertPerson(sql, person, now);
  w.caller.username = "fuzz";
  sql << "INSERT INTO users (username, password_hash, person_code, email, created_at) VALUES ('fuzz', '-', :p, '', :c) "
         "RETURNING user_id",
      soci::into(w.caller.userId), soci::use(w.caller.personCode), soci::use(now);
  NewTenant tenant;
  tenant.title = "شرکت آزمون";
  tenant.name = "مدیر";
  const auto created = createTenant(sql, w.caller.personCode, false, tenant, now);
  // About a hundred years in seconds: 100 × 365 × 24 × 3600 = 3,153,600,000, which is beyond a
  // 32-bit int, hence the LL.
  const long long far = w.settings.now() + 100LL * 365 * 24 * 3600;
  sql << "INSERT INTO sessions (user_id, access_hash, access_expires, refresh_hash, refresh_expires, started_at) "
         "VALUES (:u, 'fuzz-access', :e, 'fuzz-refresh', :e2, :s) RETURNING session_id",
      soci::into(w.caller.sessionId), soci::use(w.caller.userId), soci::use(far), soci::use(far),
      soci::use(w.settings.now());

  auto& ids = w.ids;
  ids.tenantId = created.tenantId;
  ids.fiscalYearId = createFiscalYear(sql, ids.tenantId, "سال ۱۴۰۳", "2024-03-20T00:00:00.000", "2025-03-20T23:59:59.000");
  TenantDb db(sql, ids.tenantId);
  ids.accountGroupCode = insertAccountGroup(db, {0, "دارایی", 11, ""});
  Account account;
  account.code = "1";
  account.name = "صندوق";
  account.level = 1;
  account.groupCode = ids.accountGroupCode;
  ids.accountId = insertAccount(db, account);
  ids.materialGroupCode = 2;
  ids.serviceGroupCode = 22;
  for (const auto& [code, group] : {std::pair<std::string, long long>{"M1", 3}, {"S1", 23}}) {
    MaterialValues material;
    material.code = code;
    material.name = "کالا " + code;
    material.groupCode = group;
    insertHolding(db, material, now, 0);
  }
  ids.materialCode = "M1";
  ids.serviceCode = "S1";
  ids.voucherDate = "2024-06-01T00:00:00.000";
  Voucher voucher;
  voucher.fiscalYearId = ids.fiscalYearId;
  voucher.date = ids.voucherDate;
  voucher.createdAt = ids.voucherDate;
  insertVoucher(db, voucher);
  ids.voucherId = voucher.id;
  VoucherLine line;
  line.accountId = ids.accountId;
  line.debit = 500;
  ids.voucherLineId = insertLine(db, voucher, line).id;
  // Read back after the first line so the second insertLine is given the voucher as stored, not
  // its state from before the first line.
  voucher = *readVoucher(db, voucher.id);
  line.debit = 0;
  line.credit = 500;
  insertLine(db, voucher, line);
  tx.commit();
}

// The first corpus folder named on the command line, where the seeds go.
const char* corpusDir(int argc, char** argv) {
  // Arguments starting with '-' are options; the first other argument is taken as the folder.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') return argv[i];
  }
  return nullptr;
}

// Aborting makes the fuzzer keep the input that caused it.
[[noreturn]] void finding(const std::string& what, const std::string& request) {
  std::fprintf(stderr, "finding: %s\nrequest: %s\n", what.c_str(), request.c_str());
  std::abort();
}

}  // namespace

void setUp(int* argc, char*** argv, std::vector<Area> areas) {
  world = new World;
  char pattern[] = "/tmp/kez-fuzz-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so pattern then holds the folder's real path.
  if (!mkdtemp(pattern)) std::abort();
  world->dir = pattern;
  std::atexit(removeDir);
  world->settings.threads = 1;
  world->settings.busyTimeoutSeconds = 1;
  DatabaseTarget target;
  target.file = world->dir / "kez.db";
  world->database = std::make_unique<Database>(target, world->settings);
  seedCompany(*world);
  validateAreas(areas);
  // Only bookkeeping routes are kept; serve never reaches the others.
  for (auto& area : areas) {
    for (auto& route : area.routes) {
      if (route.kind != RouteKind::Bookkeeping) continue;
      world->routes.push_back({route, std::regex(route.pattern)});
    }
  }

  const char* dir = corpusDir(*argc, *argv);
  if (!dir) return;
  int n = 0;
  for (const auto& [route, pattern] : world->routes) {
    if (!route.sample) continue;
    const auto sample = route.sample(world->ids);
    std::ofstream out(fs::path(dir) / ("sample-" + std::to_string(++n)), std::ios::binary);
    // The same layout serve parses, e.g. "POST /api/x\nX-Fiscal-Year-ID: 1\n\n{...}"; a null
    // sample body leaves nothing after the blank line.
    out << route.method << ' ' << sample.path << "\nX-Fiscal-Year-ID: " << world->ids.fiscalYearId << "\n\n";
    if (!sample.body.is_null()) out << sample.body.dump();
  }
}

void serve(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto space = input.find(' ');
  const auto end = input.find('\n');
  // Inputs without a space before the first newline, e.g. "GET\n x", are ignored.
  if (space == std::string::npos || end == std::string::npos || space > end) return;

  httplib::Request req;
  req.method = input.substr(0, space);
  const auto target = input.substr(space + 1, end - space - 1);
  // Header lines up to a blank line, if there is one; then the body.
  auto bodyAt = end + 1;
  // Without a blank line, no headers are read and the body starts right after the request line.
  if (const auto blank = input.find("\n\n", end); blank != std::string::npos) {
    for (auto at = end + 1; at < blank;) {
      // Never npos: the blank line's own newline comes before the loop's limit is reached.
      const auto next = input.find('\n', at);
      const auto line = input.substr(at, next - at);
      // Lines without ": " are skipped rather than refused.
      if (const auto colon = line.find(": "); colon != std::string::npos) {
        req.set_header(line.substr(0, colon), line.substr(colon + 2));
      }
      at = next + 1;
    }
    bodyAt = blank + 2;
  }
  req.body = input.substr(bodyAt);
  const auto question = target.find('?');
  // As the library reads a request line: the path decoded, the query parsed.
  req.path = httplib::detail::decode_url(target.substr(0, question), false);
  if (question != std::string::npos) httplib::detail::parse_query_text(target.substr(question + 1), req.params);
  req.set_header("Content-Type", "application/json");

  const CompiledRoute* found = nullptr;
  // The first match in area order wins; regex_match must cover the whole decoded path, and its
  // captures go to req.matches for the handler.
  for (const auto& candidate : world->routes) {
    if (candidate.route.method == req.method && std::regex_match(req.path, req.matches, candidate.pattern)) {
      found = &candidate;
      break;
    }
  }
  if (!found) return;
  const auto& route = found->route;

  // Log lines are discarded, so the fuzzer's output holds only findings.
  const RequestContext::Log log = [](const std::string&) {};
  try {
    // Rolled back when the context ends: the company stays as seeded.
    RequestContext ctx(req, *world->database, world->settings, route.mode, log);
    ctx.setCaller(world->caller);
    const Scope scope = resolveScope(ctx, route);
    TenantDb db(ctx.sql(), scope.tenantId);
    BookContext book(ctx, scope, db);
    Reply reply = route.bookHandler(book);
    // Read in the same (never committed) transaction.
    if (reply.afterCommit) reply = reply.afterCommit(book);
    // A 5xx status counts as a finding even when the handler returned normally.
    if (reply.status >= 500) finding("status " + std::to_string(reply.status), input);
    // The replace handler keeps invalid UTF-8 in a reply from throwing; the text itself is
    // discarded.
    reply.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const Refusal& refusal) {
    // A refusal must carry a 4xx status and a non-empty message.
    if (refusal.status() < 400 || refusal.status() >= 500) finding("refusal " + std::to_string(refusal.status()), input);
    if (std::string(refusal.what()).empty()) finding("a refusal without a message", input);
  } catch (const soci::soci_error& e) {
    // A busy database is a timing condition of the one-second timeout, not a finding.
    if (world->database->isBusy(e)) return;
    finding(std::string("database: ") + e.get_error_message(), input);
  } catch (const std::exception& e) {
    finding(std::string("exception: ") + e.what(), input);
  }
}

}  // namespace kez::fuzz
