// The kez_server program itself: its command line, the lines it prints for
// the scripts that start it, the demo, durability when it is killed, and two
// processes on one database under load with one of them killed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "org_store.h"
#include "server_process.h"
#include "support.h"

namespace kez::test {
namespace {

namespace fs = std::filesystem;

// Returns what follows `prefix` when `line` starts with it (rfind at position 0 is a starts-with
// test), else an empty string. For example, "ca: /tmp/x/tls/ca.crt" with "ca: " gives
// "/tmp/x/tls/ca.crt". A line in an unexpected order gives "", which the tests catch with empty()
// or a comparison.
std::string after(const std::string& line, const std::string& prefix) {
  return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
}

int portOf(const std::string& listening) {
  const auto colon = listening.rfind(':');
  return std::stoi(listening.substr(colon + 1));
}

// Creates the folder first, because std::ofstream does not create directories. The Argon2 limits
// are set to minimal values, 1 pass and 8192 bytes, so the many sign-ups and logins in these tests
// stay fast.
void writeCheapSettings(const fs::path& dir) {
  fs::create_directories(dir);
  std::ofstream(dir / "settings.json") << R"({"argon2OpsLimit": 1, "argon2MemLimitBytes": 8192})";
}

// The arguments that start a server on `dir`, with its database on the back
// end under test (the same database for every call with the same `database`).
std::vector<std::string> serverArgs(const fs::path& dir, const std::string& database, std::vector<std::string> more = {}) {
  // Port 0 lets the system pick a free port. The real one is read back from the server's
  // "listening:" line. With an empty `database`, no --database flag is passed, and the server uses
  // the SQLite file kez.db inside `dir`, as the tests below rely on.
  std::vector<std::string> args = {"--data", dir.string(), "--listen", "127.0.0.1:0"};
  if (!database.empty()) {
    args.push_back("--database");
    args.push_back(database);
  }
  for (auto& a : more) args.push_back(std::move(a));
  return args;
}

// Only a PostgreSQL target becomes a URI. For SQLite the empty string makes serverArgs leave the
// flag off, so the database is the file in `dir`.
std::string databaseFor(const fs::path& dir) {
  const auto target = freshDatabase(dir);
  return target.backend == server::Backend::Postgresql ? target.uri : std::string();
}

// Collects output until readLine returns empty, which happens at the end of output or after 5 s
// with no line, and only then waits for the child. Returns the exit code, or -1 when the process
// ended by a signal instead of exiting.
int runToEnd(const std::vector<std::string>& args, std::string* out = nullptr) {
  Child child(args);
  std::string text;
  for (std::string line; !(line = child.readLine(std::chrono::seconds(5))).empty();) text += line + "\n";
  if (out) *out = text;
  const int status = child.wait();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Exit code 0 for --version and --help. Exit code 2 for an unknown flag, a --listen value without
// HOST:PORT, and --data with no value.
TEST(Process, HelpVersionAndBadArguments) {
  std::string out;
  EXPECT_EQ(runToEnd({"--version"}, &out), 0);
  EXPECT_EQ(out, "kez_server 1.0.0+1\n");
  EXPECT_EQ(runToEnd({"--help"}, &out), 0);
  EXPECT_NE(out.find("--listen HOST:PORT"), std::string::npos);
  EXPECT_EQ(runToEnd({"--frobnicate"}), 2);
  EXPECT_EQ(runToEnd({"--listen", "nowhere"}), 2);
  EXPECT_EQ(runToEnd({"--data"}), 2);
}

// The startup lines must come in the order ca, user, password, listening. Each readLine consumes
// one line, so reading out of order would hand the wrong line to after() and yield "".
TEST(Process, DemoPrintsTheLinesAndAFreshPasswordOnEveryStart) {
  TempDir dir;
  writeCheapSettings(dir.path());
  const auto database = databaseFor(dir.path());
  std::string user, firstPassword;
  int firstPort = 0;
  {
    Child server(serverArgs(dir.path(), database, {"--demo"}));
    const auto ca = after(server.readLine(), "ca: ");
    EXPECT_EQ(ca, (dir.path() / "tls" / "ca.crt").string());
    user = after(server.readLine(), "user: ");
    firstPassword = after(server.readLine(), "password: ");
    const auto listening = after(server.readLine(), "listening: ");
    // Checks the https scheme and the loopback host as a prefix. The port is whatever the system
    // chose for port 0.
    ASSERT_EQ(listening.rfind("https://127.0.0.1:", 0), 0u) << listening;
    firstPort = portOf(listening);
    ASSERT_FALSE(user.empty());
    ASSERT_GE(firstPassword.size(), 12u);

    // The client trusts the CA file the server just printed, the one under the data folder's tls
    // directory.
    HttpsClient http(firstPort, ca);
    auto login = http.post("/api/auth/login", json{{"username", user}, {"password", firstPassword}});
    ASSERT_EQ(login.body["success"], true) << login.text;
    auto pos = http.get("/api/auth/pos", login.body["accessToken"].get<std::string>());
    const auto& years = pos.body["list"][0]["department"]["person"]["tenant"]["accountingFiscalYears"];
    ASSERT_EQ(years.size(), 1u) << pos.text;
    EXPECT_TRUE(schemaErrors(years[0], "AccountingFiscalYear").empty());
    // SIGTERM must lead to a normal exit with code 0. The block scope ends this child before a
    // second server starts on the same folder and database.
    server.signal(SIGTERM);
    const int status = server.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Same folder and database: the demo user is kept, but its password is replaced, so the first
  // password must now fail.
  Child server(serverArgs(dir.path(), database, {"--demo"}));
  const auto ca = after(server.readLine(), "ca: ");
  EXPECT_EQ(after(server.readLine(), "user: "), user);
  const auto secondPassword = after(server.readLine(), "password: ");
  EXPECT_NE(secondPassword, firstPassword);
  HttpsClient http(portOf(server.readLine()), ca);
  EXPECT_EQ(http.post("/api/auth/login", json{{"username", user}, {"password", firstPassword}}).body["success"], false);
  auto login = http.post("/api/auth/login", json{{"username", user}, {"password", secondPassword}});
  ASSERT_EQ(login.body["success"], true);
  // Created once: still one company and one fiscal year.
  auto pos = http.get("/api/auth/pos", login.body["accessToken"].get<std::string>());
  // Demo data is created once: after two starts there is still one position and one fiscal year.
  EXPECT_EQ(pos.body["list"].size(), 1u);
  EXPECT_EQ(pos.body["list"][0]["department"]["person"]["tenant"]["accountingFiscalYears"].size(), 1u);
}

// Four writers sign up unique names as fast as they can. The server is SIGKILLed after 1.5 s.
// Every name whose sign-up was answered with success must then be in the file, with its person
// row.
TEST(Process, AcknowledgedSignUpsSurviveKillDuringABurst) {
  // The durability of SQLite's file; PostgreSQL's is its own.
  if (onPostgresql()) GTEST_SKIP() << "SQLite only";
  TempDir dir;
  writeCheapSettings(dir.path());
  std::vector<std::string> acknowledged;
  std::mutex mutex;
  {
    // No --database flag, so the data lands in dir/kez.db, which is opened directly below.
    Child server({"--data", dir.path().string(), "--listen", "127.0.0.1:0"});
    const auto ca = after(server.readLine(), "ca: ");
    const int port = portOf(server.readLine());
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
      writers.emplace_back([&, w] {
        HttpsClient http(port, ca);
        // Names are unique per writer and iteration, e.g. "user-2-17", so no sign-up fails as a
        // duplicate.
        for (int i = 0; !stop; ++i) {
          const auto name = "user-" + std::to_string(w) + "-" + std::to_string(i);
          auto reply = http.post("/api/auth/signup", json{{"firstName", "a"}, {"lastName", "b"},
                                                          {"phoneNumber", "1"}, {"sexuality", true},
                                                          {"username", name}, {"password", "p"}});
          // Status 0 means no HTTP answer came back. After the kill this ends the writer, even
          // before `stop` is set.
          if (reply.status == 0) break;  // the server is gone
          if (reply.status == 200 && reply.body.value("success", false)) {
            std::lock_guard lock(mutex);
            acknowledged.push_back(name);
          }
        }
      });
    }
    // Order matters: kill, then reap with wait, then set `stop`. Every acknowledgement recorded
    // before join happened while the server was alive.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    server.signal(SIGKILL);
    server.wait();
    stop = true;
    for (auto& t : writers) t.join();
  }
  // Fewer than 11 acknowledgements would make the check below too weak to mean anything.
  ASSERT_GT(acknowledged.size(), 10u);

  // A new server is started on the killed one's folder. The file is read only after it prints its
  // listening line.
  Child server({"--data", dir.path().string(), "--listen", "127.0.0.1:0"});
  const auto ca = after(server.readLine(), "ca: ");
  ASSERT_FALSE(after(server.readLine(), "listening: ").empty());

  soci::session sql(soci::sqlite3, "db=" + (dir.path() / "kez.db").string());
  std::string integrity;
  // SQLite's integrity_check returns the single row "ok" when it finds no problem.
  sql << "PRAGMA integrity_check", soci::into(integrity);
  EXPECT_EQ(integrity, "ok");
  int missing = 0;
  for (const auto& name : acknowledged) {
    int found = 0;
    // The join needs both the user row and its person row. Exactly one match counts as found, so
    // zero or a duplicate counts as missing.
    sql << "SELECT COUNT(*) FROM users u JOIN persons p ON p.code = u.person_code WHERE u.username = :u",
        soci::into(found), soci::use(name);
    missing += found == 1 ? 0 : 1;
  }
  EXPECT_EQ(missing, 0) << "of " << acknowledged.size();
}

// Two servers with separate folders and one database. Sessions started on one must be honoured,
// rotated and revoked on the other.
TEST(Process, TwoServersOnOneDatabaseShareTheSessions) {
  TempDir first, second;
  writeCheapSettings(first.path());
  writeCheapSettings(second.path());
  // One database: PostgreSQL, or for SQLite the first server's file.
  auto database = databaseFor(first.path());
  Child a(serverArgs(first.path(), database));
  const auto caA = after(a.readLine(), "ca: ");
  HttpsClient httpA(portOf(a.readLine()), caA);
  std::vector<std::string> argsB = serverArgs(second.path(), database);
  if (database.empty()) {
    // SQLite: the second server reads the first one's file through a link.
    std::filesystem::create_symlink(first.path() / "kez.db", second.path() / "kez.db");
  }
  Child b(argsB);
  const auto caB = after(b.readLine(), "ca: ");
  HttpsClient httpB(portOf(b.readLine()), caB);

  // The sign-up goes to A. Its registrationToken and personCode are then used on B.
  auto signup = httpA.post("/api/auth/signup", json{{"firstName", "a"}, {"lastName", "b"}, {"phoneNumber", "1"},
                                                    {"sexuality", true}, {"username", "shared"}, {"password", "pw"}});
  ASSERT_EQ(signup.body["success"], true) << signup.text;
  // The tenant is registered on the other server with the first one's token.
  auto tenant = httpB.post("/api/auth/tenant", json{{"representatorCode", signup.body["personCode"]},
                                                    {"registrationToken", signup.body["registrationToken"]},
                                                    {"representorIsOwner", false}, {"title", "t"}, {"name", "n"},
                                                    {"phoneNumber", "1"}, {"personType", true}, {"sexuality", true}});
  ASSERT_EQ(tenant.body["success"], true) << tenant.text;
  auto login = httpA.post("/api/auth/login", json{{"username", "shared"}, {"password", "pw"}});
  ASSERT_EQ(login.body["success"], true) << login.text;
  // A's access token is accepted by B.
  EXPECT_EQ(httpB.get("/api/auth/me", login.body["accessToken"].get<std::string>()).status, 200);
  // Refreshing on B rotates the pair. The new access token works on A, and the old access token is
  // refused on A.
  auto renewed = httpB.post("/api/auth/refresh", json{{"refreshToken", login.body["refreshToken"]}});
  ASSERT_EQ(renewed.status, 200) << renewed.text;
  const auto access = renewed.body["accessToken"].get<std::string>();
  EXPECT_EQ(httpA.get("/api/auth/me", access).status, 200);
  EXPECT_EQ(httpA.get("/api/auth/me", login.body["accessToken"].get<std::string>()).status, 401);
  // Reuse seen by one server ends the session on both.
  EXPECT_EQ(httpA.post("/api/auth/refresh", json{{"refreshToken", login.body["refreshToken"]}}).status, 401);
  EXPECT_EQ(httpB.get("/api/auth/me", access).status, 401);
}

// A pre-existing folder set to rwxr-x--- must keep that mode. A folder the server creates, here
// two levels deep, must be owner-only, and so must its tls subfolder.
TEST(Process, AnExistingDataFolderKeepsItsModeAndANewOneIsTheOwnersOnly) {
  TempDir dir;
  const auto existing = dir.path() / "existing";
  std::filesystem::create_directories(existing);
  writeCheapSettings(existing);
  std::filesystem::permissions(existing, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec,
                               std::filesystem::perm_options::replace);
  const auto fresh = dir.path() / "fresh" / "data";
  // Each server lives only for one loop iteration. Reading both startup lines shows it finished
  // creating its folders before the modes are checked.
  for (const auto& folder : {existing, fresh}) {
    Child server(serverArgs(folder, databaseFor(folder)));
    ASSERT_FALSE(after(server.readLine(), "ca: ").empty());
    ASSERT_FALSE(after(server.readLine(), "listening: ").empty());
  }
  using std::filesystem::perms;
  // Masking with perms::all drops set-uid, set-gid and sticky bits, so only the rwx bits are
  // compared.
  EXPECT_EQ(std::filesystem::status(existing).permissions() & perms::all,
            perms::owner_all | perms::group_read | perms::group_exec);
  EXPECT_EQ(std::filesystem::status(fresh).permissions() & perms::all, perms::owner_all);
  EXPECT_EQ(std::filesystem::status(fresh / "tls").permissions() & perms::all, perms::owner_all);
}

// Two server processes on one database, four companies and sixteen clients
// entering vouchers and lines, certifying, voiding and reading at random; one
// process is killed mid-run and started again. Then everything is read back:
// every acknowledged write is there, every voucher's totals are its lines',
// every rolled-up sum is the lines', numbers are unique in a book, no company
// reaches another's vouchers, and no request was answered 500.
// KEZ_SOAK_SECONDS sets the length (short by default; minutes as a load run),
// and the requests per second and p99 of each route are printed.
namespace soak {

// One tenant's fixture: the access token of its registered user, its tenant id, the id of its
// fiscal year (`book`), and two account ids. Index 0 takes debit lines and index 1 takes credit
// lines.
struct Company {
  std::string token;
  long long tenantId = 0;
  long long book = 0;
  std::vector<long long> accounts;
};

// Client threads read `port` and `generation` while the main thread restarts the server, hence the
// atomics. A changed generation tells a client to build a new connection.
struct ServerSlot {
  std::unique_ptr<Child> child;
  std::atomic<int> port{0};
  std::atomic<int> generation{0};
  std::string ca;
};

// Stores the port before incrementing `generation`. With these sequentially consistent atomics, a
// client that sees the new generation also sees the new port.
void start(ServerSlot& slot, const std::vector<std::string>& args) {
  slot.child = std::make_unique<Child>(args);
  slot.ca = after(slot.child->readLine(), "ca: ");
  slot.port = portOf(after(slot.child->readLine(), "listening: "));
  ++slot.generation;
}

// What the clients saw, per route: latencies and statuses.
struct Seen {
  std::mutex mutex;
  std::map<std::string, std::vector<double>> ms;
  std::map<int, int> statuses;
  std::map<long long, long long> vouchers;  // acknowledged voucher → tenant
  // A line that committed but whose reply was lost to the kill is attempted without being
  // acknowledged. The stored count must therefore lie between the two.
  std::map<long long, int> acknowledgedLines, attemptedLines;
  void add(const std::string& route, double elapsed, int status) {
    std::lock_guard lock(mutex);
    ms[route].push_back(elapsed);
    ++statuses[status];
  }
};

}  // namespace soak

TEST(Soak, TwoServersFourCompaniesAndAKilledProcessLoseNothing) {
  using namespace soak;
  // Defaults to 12 seconds when the variable is unset. A non-numeric value gives 0 from atoi.
  const char* seconds = std::getenv("KEZ_SOAK_SECONDS");
  const auto length = std::chrono::seconds(seconds ? std::atoi(seconds) : 12);
  TempDir first, second;
  writeCheapSettings(first.path());
  writeCheapSettings(second.path());
  const auto database = databaseFor(first.path());
  // For SQLite both servers work on the first folder's file through the link, as in the two-server
  // test.
  if (database.empty()) {
    std::filesystem::create_symlink(first.path() / "kez.db", second.path() / "kez.db");
  }
  ServerSlot servers[2];
  start(servers[0], serverArgs(first.path(), database));
  start(servers[1], serverArgs(second.path(), database));
  // Opens a session straight on the shared database, past both servers. It is used for setup steps
  // with no route here and for the final read-back.
  auto direct = [&] {
    return database.empty() ? soci::session(soci::sqlite3, "db=" + (first.path() / "kez.db").string())
                            : soci::session(soci::postgresql, database);
  };

  // Four companies, each with a book and two accounts.
  std::vector<Company> companies(4);
  {
    HttpsClient http(servers[0].port, servers[0].ca);
    soci::session sql = direct();
    for (std::size_t c = 0; c < companies.size(); ++c) {
      auto& company = companies[c];
      const auto account = registerThrough(http, "soak" + std::to_string(c), "pw");
      company.token = account.accessToken;
      // The fiscal year is written directly through server::createFiscalYear rather than through
      // an HTTP route.
      company.tenantId = tenantOfPerson(sql, account.personCode);
      company.book =
          server::createFiscalYear(sql, company.tenantId, "سال", "2024-03-20T00:00:00.000", "2025-03-20T23:59:59.000");
      auto g = http.post("/api/accountgroup/insert",
                         json{{"code", 0},
                              {"tenantID", company.tenantId},
                              {"accountGroupName", "دارایی"},
                              {"entityType", 11},
                              {"description", ""},
                              {"accountingCodes", nullptr}},
                         company.token);
      // These accounting routes report with the key "succeded", where the auth routes use
      // "success".
      ASSERT_EQ(g.body["succeded"], true) << g.text;
      for (const char* code : {"1", "2"}) {
        auto a = http.post("/api/account/insert",
                           json{{"accountID", 0},
                                {"accountCode", code},
                                {"accountName", std::string("حساب ") + code},
                                {"accountTypeCode", 1},
                                {"tenantID", company.tenantId},
                                {"parentAccountID", 0},
                                {"formalType", 0},
                                {"relatedObjCode", 0},
                                {"description", ""},
                                {"accountGroupCode", g.body["obj"]["code"]},
                                {"accountStateCode", 1},
                                {"parentAccountingCode", nullptr},
                                {"accountingCodeGroup", nullptr}},
                           company.token);
        ASSERT_EQ(a.body["succeded"], true) << a.text;
        company.accounts.push_back(a.body["obj"]["accountID"].get<long long>());
      }
    }
  }

  Seen seen;
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  // Sixteen clients: client k works for company k % 4, so four clients per company, and starts on
  // server k % 2.
  for (int k = 0; k < 16; ++k) {
    clients.emplace_back([&, k] {
      const Company& company = companies[static_cast<std::size_t>(k) % companies.size()];
      // A fixed, distinct seed per client makes each run's request mix repeatable; e.g. k = 2
      // gives 2·7919+1 = 15839.
      std::minstd_rand random(static_cast<unsigned>(k) * 7919u + 1u);
      int which = k % 2;
      int generation = -1;
      std::unique_ptr<HttpsClient> http;
      std::vector<long long> mine;
      const json inTenant = {{"tenantID", company.tenantId}};
      while (!stop) {
        ServerSlot& slot = servers[which];
        // Reconnects when the slot was restarted since the last connection, or after a failed
        // request reset `http`.
        if (generation != slot.generation || !http) {
          generation = slot.generation;
          http = std::make_unique<HttpsClient>(slot.port, slot.ca);
        }
        // pick ranges over 0–19: 0–2 insert (15%), 3–11 insertline (45%), 12–13 certainchange, 14
        // delete, 15–17 brows, 18–19 loadbalance. A client with no voucher of its own always
        // inserts.
        const int pick = static_cast<int>(random() % 20);
        std::string route;
        std::function<Response()> call;
        // Chosen before the branch. It stays 0 only when `mine` is empty, and then the insert
        // branch is taken, which ignores it.
        long long voucher = mine.empty() ? 0 : mine[random() % mine.size()];
        if (pick < 3 || mine.empty()) {
          route = "insert";
          // The lambdas capture by reference, which holds because each is called within the same
          // loop iteration as the locals it uses.
          call = [&] {
            return http->post("/api/accvoucher/insert",
                              json{{"voucherID", 0},
                                   {"voucherNumber", 0},
                                   {"tenantID", company.tenantId},
                                   {"fiscalYearID", company.book},
                                   {"voucherCreatorType", false},
                                   {"description", "سند"},
                                   {"voucherDateTime", "2024-05-01T10:00:00.000"},
                                   {"voucherType", 3}},
                              company.token);
          };
        } else if (pick < 12) {
          route = "insertline";
          // Amounts run from 100 to 5000 in steps of 100. Debit and credit are picked with equal
          // odds.
          const long long amount = 100 * static_cast<long long>(1 + random() % 50);
          const bool debit = random() % 2 == 0;
          call = [&, amount, debit] {
            {
              // Counted before sending, so a line that reaches the database while its reply is
              // lost still counts toward the upper bound.
              std::lock_guard lock(seen.mutex);
              ++seen.attemptedLines[voucher];
            }
            return http->post("/api/accvoucher/insertline?detailPageSize=20&detailPageNumber=1",
                              json{{"voucherLineID", 0},
                                   {"voucherID", voucher},
                                   {"lineNumber", 0},
                                   {"accountID", company.accounts[debit ? 0 : 1]},
                                   {"lineDescription", "ردیف"},
                                   {"debit", debit ? amount : 0},
                                   {"credit", debit ? 0 : amount}},
                              company.token);
          };
        } else if (pick < 15) {
          // Certify or uncertify, and now and then void.
          route = pick < 14 ? "certainchange" : "delete";
          call = [&] {
            return http->post("/api/accvoucher/" + route,
                              json{{"voucherID", voucher},
                                   {"fiscalYearID", company.book},
                                   {"pointID", 0},
                                   {"tenantID", company.tenantId}},
                              company.token);
          };
        } else if (pick < 18) {
          route = "brows";
          call = [&] {
            // brows is sent through request() so the fiscal year can travel in the
            // X-Fiscal-Year-ID header.
            return http->request("POST", "/api/accvoucher/brows",
                                 json{{"fromDate", nullptr},
                                      {"toDate", nullptr},
                                      {"fromNumber", nullptr},
                                      {"toNumber", nullptr},
                                      {"voucherType", nullptr},
                                      {"voucherState", false},
                                      {"tenantID", company.tenantId},
                                      {"masterCode", 0},
                                      {"masterLevel", 0},
                                      {"slaveLevel", nullptr},
                                      {"includeEmptyCodes", false}},
                                 company.token, {{"X-Fiscal-Year-ID", std::to_string(company.book)}});
          };
        } else {
          route = "loadbalance";
          call = [&] {
            return http->post("/api/account/loadbalance",
                              json{{"tenantID", company.tenantId}, {"fiscalYearID", company.book}}, company.token);
          };
        }
        const auto t0 = std::chrono::steady_clock::now();
        const Response reply = call();
        const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // The client moves to the other server and stays there until that one fails too. When it
        // comes back to the restarted slot, the bumped generation makes it reconnect.
        if (reply.status == 0) {
          // That process is gone: the other one serves until it is back.
          which = 1 - which;
          http.reset();
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          continue;
        }
        // Only answered requests are timed and counted. Connection failures are left out of the
        // statistics.
        seen.add(route, elapsed, reply.status);
        // A request counts as acknowledged only on status 200 with an object body whose "succeded"
        // is true.
        const bool acknowledged = reply.status == 200 && reply.body.is_object() && reply.body.value("succeded", false);
        if (!acknowledged) continue;
        // The shared maps are updated under the lock. `mine` is this client's own list and needs
        // none.
        std::lock_guard lock(seen.mutex);
        if (route == "insert") {
          const long long id = reply.body["obj"]["voucherID"].get<long long>();
          seen.vouchers[id] = company.tenantId;
          mine.push_back(id);
        } else if (route == "insertline") {
          ++seen.acknowledgedLines[voucher];
        }
      }
    });
  }
  // Server 0 is killed halfway through, given 300 ms, and restarted on the same folder and
  // database while server 1 keeps serving.
  std::this_thread::sleep_for(length / 2);
  servers[0].child->signal(SIGKILL);
  servers[0].child->wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  start(servers[0], serverArgs(first.path(), database));
  std::this_thread::sleep_for(length / 2);
  stop = true;
  for (auto& t : clients) t.join();

  // What the clients saw.
  for (auto& [route, times] : seen.ms) {
    // Sorted so percentiles are plain indexes. With 1000 samples, p50 is element 500 and p99 is
    // element 990. The rate divides by the whole run, including the time server 0 was down.
    std::sort(times.begin(), times.end());
    std::printf("soak %-14s %7zu requests %7.1f/s  p50 %6.1f ms  p99 %6.1f ms\n", route.c_str(), times.size(),
                static_cast<double>(times.size()) / std::chrono::duration<double>(length).count(),
                times[times.size() / 2], times[times.size() * 99 / 100]);
  }
  std::string statuses;
  for (const auto& [status, count] : seen.statuses)
    statuses += " " + std::to_string(status) + "×" + std::to_string(count);
  std::printf("soak statuses:%s\n", statuses.c_str());
  // Any 500 fails the test, whichever server answered it.
  EXPECT_EQ(seen.statuses.count(500), 0u) << seen.statuses[500] << " requests answered 500";
  // Minimum volumes, so the read-back checks cover real work.
  ASSERT_GT(seen.vouchers.size(), 20u);
  ASSERT_GT(seen.ms["insertline"].size(), 100u);

  // Read back.
  soci::session sql = direct();
  // Every acknowledged voucher must exist under the tenant that created it. Its stored line_count
  // must lie between its acknowledged and attempted lines. operator[] yields 0 for vouchers that
  // got no line.
  for (const auto& [id, tenant] : seen.vouchers) {
    long long stored = 0, lines = 0;
    sql << "SELECT tenant_id, line_count FROM accounting_vouchers WHERE voucher_id = :id", soci::into(stored),
        soci::into(lines), soci::use(id);
    ASSERT_TRUE(sql.got_data()) << "acknowledged voucher " << id << " is lost";
    EXPECT_EQ(stored, tenant) << "voucher " << id;
    EXPECT_GE(lines, seen.acknowledgedLines[id]) << "acknowledged lines of voucher " << id << " are lost";
    EXPECT_LE(lines, seen.attemptedLines[id]) << "voucher " << id << " has lines nobody sent";
  }
  int wrongTotals = 0, doubleNumbers = 0;
  // Counts vouchers whose stored line_count, sum_debit or sum_credit differs from what their lines
  // add up to. COALESCE makes a voucher with no lines compare against 0.
  sql << "SELECT COUNT(*) FROM accounting_vouchers v WHERE v.line_count <> (SELECT COUNT(*) FROM "
         "accounting_voucher_lines l WHERE l.voucher_id = v.voucher_id) OR v.sum_debit <> (SELECT COALESCE(SUM(debit), "
         "0) FROM accounting_voucher_lines l WHERE l.voucher_id = v.voucher_id) OR v.sum_credit <> (SELECT "
         "COALESCE(SUM(credit), 0) FROM accounting_voucher_lines l WHERE l.voucher_id = v.voucher_id)",
      soci::into(wrongTotals);
  EXPECT_EQ(wrongTotals, 0) << "vouchers whose totals are not their lines'";
  // Counts (tenant, fiscal year, number) groups held by more than one voucher.
  sql << "SELECT COUNT(*) FROM (SELECT 1 FROM accounting_vouchers GROUP BY tenant_id, fiscal_year_id, voucher_number "
         "HAVING COUNT(*) > 1) d",
      soci::into(doubleNumbers);
  EXPECT_EQ(doubleNumbers, 0);
  int rollUpsOff = 0;
  // Finds account_turnover rows with lines that match no group recomputed from the lines of
  // non-deleted vouchers. Groups are keyed by tenant, year, account, voucher type and certified
  // flag (1 when certained_date_time is set). The casts to BIGINT make the two sides compare by
  // type.
  sql << "SELECT COUNT(*) FROM (SELECT tenant_id, fiscal_year_id, account_id, voucher_type, certified, line_count, "
         "CAST(debit AS BIGINT) AS debit, CAST(credit AS BIGINT) AS credit FROM account_turnover WHERE line_count > 0 "
         "EXCEPT SELECT v.tenant_id, v.fiscal_year_id, l.account_id, v.voucher_type, "
         "CASE WHEN v.certained_date_time IS NULL THEN 0 ELSE 1 END, COUNT(*), SUM(l.debit), SUM(l.credit) "
         "FROM accounting_vouchers v JOIN accounting_voucher_lines l ON l.tenant_id = v.tenant_id "
         "AND l.voucher_id = v.voucher_id WHERE v.deleted_date_time IS NULL GROUP BY v.tenant_id, v.fiscal_year_id, "
         "l.account_id, v.voucher_type, CASE WHEN v.certained_date_time IS NULL THEN 0 ELSE 1 END) d",
      soci::into(rollUpsOff);
  EXPECT_EQ(rollUpsOff, 0) << "rolled-up sums that are not the lines'";
  int linesNotRolledUp = 0;
  // The other direction: every recomputed group must appear in account_turnover. Together with the
  // query above, the rolled-up rows with lines equal the recomputed ones.
  sql << "SELECT COUNT(*) FROM (SELECT v.tenant_id, v.fiscal_year_id, l.account_id, v.voucher_type, "
         "CASE WHEN v.certained_date_time IS NULL THEN 0 ELSE 1 END, COUNT(*), SUM(l.debit), SUM(l.credit) "
         "FROM accounting_vouchers v JOIN accounting_voucher_lines l ON l.tenant_id = v.tenant_id "
         "AND l.voucher_id = v.voucher_id WHERE v.deleted_date_time IS NULL GROUP BY v.tenant_id, v.fiscal_year_id, "
         "l.account_id, v.voucher_type, CASE WHEN v.certained_date_time IS NULL THEN 0 ELSE 1 END "
         "EXCEPT SELECT tenant_id, fiscal_year_id, account_id, voucher_type, certified, line_count, "
         "CAST(debit AS BIGINT), CAST(credit AS BIGINT) FROM account_turnover) d",
      soci::into(linesNotRolledUp);
  EXPECT_EQ(linesNotRolledUp, 0) << "lines missing from the rolled-up sums";

  // No company reaches another's voucher, through either process.
  for (std::size_t c = 0; c < companies.size(); ++c) {
    const auto& company = companies[c];
    const auto& other = companies[(c + 1) % companies.size()];
    const auto theirs = std::find_if(seen.vouchers.begin(), seen.vouchers.end(),
                                     [&](const auto& v) { return v.second == other.tenantId; });
    // Fails the test unless the other company got at least one voucher acknowledged.
    ASSERT_NE(theirs, seen.vouchers.end());
    for (auto& slot : servers) {
      HttpsClient http(slot.port, slot.ca);
      auto reply = http.get(
          "/api/accvoucher/refresh/" + std::to_string(theirs->first) + "/" + std::to_string(other.book) + "/20/1",
          company.token);
      EXPECT_FALSE(reply.status == 200 && reply.body.value("succeded", false)) << reply.text;
      EXPECT_EQ(reply.text.find("\"voucherID\":" + std::to_string(theirs->first)), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kez::test
