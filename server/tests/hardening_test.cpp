// What a hostile or unlucky client meets: bodies the server would read without
// bound, stalled and trickling connections, a database that stays locked, a
// log line forged through the path, and the TLS set-up.

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "account_store.h"
#include "areas.h"
#include "book_store.h"
#include "messages.h"
#include "org_store.h"
#include "support.h"

namespace kez::test {
namespace {

namespace fs = std::filesystem;

// Takes the three digits after "HTTP/1.1 ", so "HTTP/1.1 415 Unsupported" gives 415; a reply that
// does not begin with a status line, or is shorter than 12 characters (an empty receive), gives 0
// and the expectation fails.
int statusOf(const std::string& reply) {
  if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
  return std::stoi(reply.substr(9, 3));
}

// Requests whose body the server cannot bound, or would have to decode, are refused from the
// headers alone: 415 for a chunked or compressed body, 411 when no length is given. The connection
// is then closed with the body still unread.
TEST(Hardening, BodiesOfUnknownLengthOrEncodedAreRefusedUnread) {
  TestServer server;
  struct Case {
    const char* what;
    std::string headers;
    int status;
  };
  const std::string start = "POST /api/auth/login HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n";
  // None of these sends its body: a server that waited for it would answer
  // only after its read time-out, and with another status.
  const std::vector<Case> cases = {
      {"chunked", start + "Transfer-Encoding: chunked\r\n\r\n", 415},
      {"gzip with a length", start + "Content-Encoding: gzip\r\nContent-Length: 100\r\n\r\n", 415},
      {"deflate, chunked", start + "Content-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n\r\n", 415},
      {"no length", start + "\r\n", 411},
  };
  for (const auto& c : cases) {
    // A fresh connection for each case, since each case expects the server to close its own.
    RawTls tls(server.port(), server.caFile());
    ASSERT_TRUE(tls.send(c.headers)) << c.what;
    const auto began = std::chrono::steady_clock::now();
    bool closed = false;
    // Waits up to 3 s so a late reply is still seen; the 900 ms bound below is what tells a
    // refusal from the headers apart from one sent after a read time-out.
    const auto reply = tls.receive(std::chrono::milliseconds(3000), &closed);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(statusOf(reply), c.status) << c.what << ": " << reply.substr(0, 200);
    EXPECT_LT(took, std::chrono::milliseconds(900)) << c.what << " waited for the body";
    EXPECT_TRUE(closed) << c.what << ": the connection stays open with an unread body";
    // The body starts after the first blank line; parsing without exceptions lets a non-JSON body
    // fail the is_object check instead of throwing.
    const auto body = json::parse(reply.substr(reply.find("\r\n\r\n") + 4), nullptr, false);
    ASSERT_TRUE(body.is_object()) << c.what;
    EXPECT_EQ(body["success"], false) << c.what;
    EXPECT_FALSE(body["message"].get<std::string>().empty()) << c.what;
  }
  // A GET needs no length, and a regular POST goes through.
  auto http = server.client();
  // Without a token the route answers 401, so a GET with no Content-Length is not refused with
  // 411.
  EXPECT_EQ(http.get("/api/auth/me").status, 401);
  // A POST with a JSON body and its length is read and answered 200.
  EXPECT_EQ(http.post("/api/auth/login", json{{"username", "x"}, {"password", "y"}}).status, 200);
}

// The header limits are 100 lines and 16 KiB: at each limit the request reaches the route (401
// without a token), and one past it the reply is 431 with the kHeadersTooLarge message and the
// connection closed.
TEST(Hardening, TooManyOrTooLargeHeadersAre431) {
  TestServer server;
  // Host plus `count` pads with `size`-byte values. Names repeat every ten (X-Pad-0 to X-Pad-9),
  // so the count limit has to take in repeated names. padded(get, 2, 8000) is about 16,030 bytes,
  // under 16,384; padded(get, 3, 6000) is about 18,045, over it.
  auto padded = [](const std::string& start, int count, std::size_t size) {
    std::string out = start + "Host: localhost\r\n";
    for (int i = 0; i < count; ++i) out += "X-Pad-" + std::to_string(i % 10) + ": " + std::string(size, 'a') + "\r\n";
    return out + "\r\n";
  };
  const std::string get = "GET /api/auth/me HTTP/1.1\r\n";
  // Host and the pads: 100 headers in all, then 101; 5,000 (158 KB); two
  // large ones within 16 KiB, then three beyond it.
  const std::string post = "POST /api/auth/login HTTP/1.1\r\nContent-Length: 100\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const std::vector<Case> cases = {
      {"100 headers", padded(get, 99, 10), 401},
      {"101 headers", padded(get, 100, 10), 431},
      {"5,000 headers", padded(get, 5000, 20), 431},
      {"16 KiB of headers", padded(get, 2, 8000), 401},
      {"more than 16 KiB of headers", padded(get, 3, 6000), 431},
      {"a POST whose body is never read", padded(post, 200, 10), 431},
  };
  for (const auto& c : cases) {
    RawTls tls(server.port(), server.caFile());
    ASSERT_TRUE(tls.send(c.request)) << c.what;
    bool closed = false;
    // A refusal gets the longer wait, so that its close can be seen too; for the passing cases
    // only the status is checked.
    const auto reply = tls.receive(std::chrono::milliseconds(c.status == 431 ? 3000 : 1500), &closed);
    EXPECT_EQ(statusOf(reply), c.status) << c.what << ": " << reply.substr(0, 200);
    // The POST case also sends Content-Length 100 and no body, so its 431 comes before any body is
    // read.
    if (c.status != 431) continue;
    EXPECT_TRUE(closed) << c.what;
    const auto body = json::parse(reply.substr(reply.find("\r\n\r\n") + 4), nullptr, false);
    ASSERT_TRUE(body.is_object()) << c.what;
    EXPECT_EQ(body["success"], false) << c.what;
    EXPECT_EQ(body["message"], server::msg::kHeadersTooLarge) << c.what;
  }
}

// A signed-in route that stays in its handler until the test lets it go.
struct Holder {
  // Guards inside and released, and backs the waits on changed on both sides.
  std::mutex mutex;
  std::condition_variable changed;
  // Counts the handler calls waiting at once; the test waits until it reaches 2.
  int inside = 0;
  // Set by the test under the mutex; every waiting handler then returns 200.
  bool released = false;
  server::Area area() {
    server::Area a{"hold", server::Envelope::Auth, {}};
    a.routes.push_back(server::authRoute("GET", "/api/auth/test-hold", server::Access::Bearer, server::Mode::Read,
                                         [this](server::RequestContext&) {
                                           std::unique_lock lock(mutex);
                                           ++inside;
                                           changed.notify_all();
                                           // The 20 s bound frees the held threads even if the
                                           // test fails before it releases them.
                                           changed.wait_for(lock, std::chrono::seconds(20), [this] { return released; });
                                           return server::Reply{200, server::Json{{"success", true}}};
                                         }));
    return a;
  }
};

// Limits of 2 requests in flight and 2 heavy ones per minute, counted per user. Past either limit
// the reply is 429 with its own message and a Retry-After header.
TEST(Hardening, EachUserHasAFewRequestsInFlightAndAFewHeavyOnesAMinute) {
  Holder holder;
  TestServer server({holder.area()}, [](server::Settings& s) {
    s.requestsInFlightPerUser = 2;
    s.heavyRequestsPerMinute = 2;
  });
  const auto sara = server.registerAccount("sara", "pw");
  const auto omid = server.registerAccount("omid", "pw");
  auto http = server.client();
  auto expectRefused = [](const Response& r, int status, const char* message, const std::string& what) {
    EXPECT_EQ(r.status, status) << what << ": " << r.text;
    EXPECT_EQ(r.body["message"], message) << what;
  };

  // Two of sara's requests are being served: a third waits for neither the
  // workers nor the database, whatever the route's refusal form.
  std::vector<std::thread> held;
  for (int i = 0; i < 2; ++i) {
    // Each thread takes one of sara's two in-flight slots and keeps it until released.
    held.emplace_back([&] { server.client().get("/api/auth/test-hold", sara.accessToken); });
  }
  {
    std::unique_lock lock(holder.mutex);
    // Both handlers must be inside before the third request is sent, or it could arrive while a
    // slot is still free.
    ASSERT_TRUE(holder.changed.wait_for(lock, std::chrono::seconds(10), [&] { return holder.inside == 2; }));
  }
  expectRefused(http.get("/api/auth/me", sara.accessToken), 429, server::msg::kTooManyInFlight, "me");
  // An envelope route answers in its own form (succeded false), but with the same status and
  // message.
  const auto envelope = http.post("/api/accvoucher/insert", json{{"tenantID", sara.tenantId}}, sara.accessToken);
  expectRefused(envelope, 429, server::msg::kTooManyInFlight, "an envelope route");
  EXPECT_EQ(envelope.body["succeded"], false);
  httplib::SSLClient raw("127.0.0.1", server.port());
  raw.set_ca_cert_path(server.caFile().c_str());
  // The raw client reads the Retry-After header of the same refusal.
  const auto rawReply = raw.Get("/api/auth/me", {{"Authorization", "Bearer " + sara.accessToken}});
  ASSERT_TRUE(rawReply);
  EXPECT_EQ(rawReply->get_header_value("Retry-After"), "1");
  EXPECT_EQ(http.get("/api/auth/me", omid.accessToken).status, 200);  // another user is not held back
  {
    std::lock_guard lock(holder.mutex);
    holder.released = true;
  }
  holder.changed.notify_all();
  for (auto& t : held) t.join();
  // Once both handlers have returned, sara's slots are free again.
  EXPECT_EQ(http.get("/api/auth/me", sara.accessToken).status, 200);

  // Heavy: the journal, a browse that sums lines (dates or numbers), a page of many lines.
  auto browse = [&](const TestServer::Account& who, const json& changes) {
    json body = json::object();
    body["tenantID"] = who.tenantId;
    body["masterCode"] = -1;
    body["masterLevel"] = 0;
    body["voucherType"] = nullptr;
    for (const auto& [key, value] : changes.items()) body[key] = value;
    return http.post("/api/accvoucher/brows", body, who.accessToken);
  };
  const json dated = {{"fromDate", "2024-03-20T00:00:00"}};
  // These two heavy browses, one by date and one by number, use up sara's two heavy requests for
  // this minute, so each case below is a third or later.
  EXPECT_EQ(browse(sara, dated).status, 200);
  EXPECT_EQ(browse(sara, {{"toNumber", 9}}).status, 200);
  struct Case {
    const char* what;
    std::function<Response()> run;
  };
  const std::vector<Case> heavy = {
      {"a browse with dates", [&] { return browse(sara, dated); }},
      {"the journal", [&] { return http.get("/api/accvoucherreport/monthlytaxfile?yearID=1", sara.accessToken); }},
      {"a page of 5,000 lines", [&] { return http.get("/api/accvoucher/refresh/0/1/5000/1", sara.accessToken); }},
      {"a line written with a reply of 5,000 lines",
       [&] {
         return http.post("/api/accvoucher/insertline?detailPageSize=5000&detailPageNumber=1", json{{"voucherID", 1}},
                          sara.accessToken);
       }},
  };
  for (const auto& c : heavy) {
    // Every kind of heavy request in the list is refused with kTooManyHeavy.
    const auto r = c.run();
    expectRefused(r, 429, server::msg::kTooManyHeavy, c.what);
  }
  // The same browse through the raw client shows Retry-After: a whole number of seconds, from 1 to
  // 60, for a one-minute window.
  const auto slow = raw.Post("/api/accvoucher/brows", {{"Authorization", "Bearer " + sara.accessToken}},
                             json{{"tenantID", sara.tenantId}, {"masterCode", -1}, {"masterLevel", 0},
                                  {"fromDate", "2024-03-20T00:00:00"}}
                                 .dump(),
                             "application/json");
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->status, 429);
  const int wait = std::stoi(slow->get_header_value("Retry-After"));
  EXPECT_GE(wait, 1);
  EXPECT_LE(wait, 60);
  // Light requests go on; so does another user's heavy one.
  EXPECT_EQ(browse(sara, {}).status, 200);
  EXPECT_NE(http.get("/api/accvoucher/refresh/0/1/20/1", sara.accessToken).status, 429);
  EXPECT_EQ(browse(omid, dated).status, 200);
  // A minute later sara may again.
  server.advanceClock(std::chrono::seconds(61));
  EXPECT_EQ(browse(sara, dated).status, 200);
}

// A handler that runs past handlerBudget (1 s here) has its statement ended and is answered 503
// with Retry-After: 1 and kBusy. Its transaction is rolled back and a timeout line is logged.
TEST(Hardening, ARequestPastItsTimeBudgetIsEndedWith503AndRolledBack) {
  // A write, then a statement that would run for minutes.
  server::Area slow{"slow", server::Envelope::Entity, {}};
  slow.routes.push_back(server::bookRoute({
      .method = "POST",
      .pattern = "/api/test/slow",
      .mode = server::Mode::Write,
      .tenant = server::TenantSource::unnamed(),
      .permission = "accounting_voucher.read",
      .handler =
          [](server::BookContext& book) {
            // The write comes first in the same transaction, so the rollback can be checked by
            // reading the name back afterwards.
            book.db().once("UPDATE accounting_fiscal_years SET name = 'changed' WHERE tenant_id = :tenant");
            long long n = 0;
            // A recursive count up to 4,000,000,000 runs far past the 1 s budget unless it is
            // stopped.
            book.db().once("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 4000000000) "
                           "SELECT COUNT(*) FROM c WHERE :tenant > 0"),
                soci::into(n);
            return server::Reply{200, server::Json{{"succeded", true}, {"obj", n}}};
          },
  }));
  TestServer server({slow}, [](server::Settings& s) { s.handlerBudget = std::chrono::milliseconds(1000); });
  const auto sara = server.registerAccount("sara", "pw");
  long long year = 0;
  {
    soci::session sql(server.database().pool());
    year = server::createFiscalYear(sql, sara.tenantId, "سال ۱۴۰۳", "2024-03-20T00:00:00.000",
                                    "2025-03-20T23:59:59.000");
  }
  httplib::SSLClient raw("127.0.0.1", server.port());
  raw.set_ca_cert_path(server.caFile().c_str());
  // The 20 s read time-out keeps the client waiting well past the 6 s bound below, so a slow reply
  // fails that bound and does not end as a client time-out.
  raw.set_read_timeout(20);
  const auto began = std::chrono::steady_clock::now();
  const auto reply = raw.Post("/api/test/slow", {{"Authorization", "Bearer " + sara.accessToken}}, "{}",
                              "application/json");
  ASSERT_TRUE(reply);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(6));
  EXPECT_EQ(reply->status, 503) << reply->body;
  EXPECT_EQ(reply->get_header_value("Retry-After"), "1");
  EXPECT_EQ(json::parse(reply->body)["message"], server::msg::kBusy);
  {
    soci::session sql(server.database().pool());
    std::string name;
    sql << "SELECT name FROM accounting_fiscal_years WHERE fiscal_year_id = :y", soci::into(name), soci::use(year);
    EXPECT_EQ(name, "سال ۱۴۰۳");  // the write before the slow statement was rolled back
  }
  bool logged = false;
  // Only a line that starts with the timeout marker and the method and path counts.
  for (const auto& line : server.logLines()) logged = logged || line.find("timeout: POST /api/test/slow") == 0;
  EXPECT_TRUE(logged);
  // The connections serve quick requests as before, reads and writes alike.
  auto http = server.client();
  // Twelve rounds of a read and a write show the connections still serve after the statement was
  // ended, and that none was left mid-transaction or holding a lock.
  for (int i = 0; i < 12; ++i) {
    const auto r = http.get("/api/accvoucher/create/" + std::to_string(year), sara.accessToken);
    EXPECT_EQ(r.status, 200) << r.text;
    const auto w = http.post("/api/accvoucher/insert",
                             json{{"tenantID", sara.tenantId}, {"fiscalYearID", year},
                                  {"voucherDateTime", "2024-05-01T10:00:00.000"}},
                             sara.accessToken);
    EXPECT_EQ(w.body["succeded"], true) << w.text;
  }
}

// Every voucher write whose reply is read after its commit is checked from a second session. The
// line count and the certified and voided state in the database must match the reply.
TEST(Hardening, VoucherWritesAreCommittedBeforeTheirReplyIsRead) {
  // The voucher routes again under /api/test, each reply checked against what
  // another connection sees while the reply is being read: the same state, so
  // the write was committed (and its lock let go) before.
  std::atomic<int> checked{0};
  std::vector<std::string> differences;
  std::mutex mutex;
  // Set only after the server is built; the wrapped handlers capture it by reference and run only
  // once requests come, by which time it points at the server.
  TestServer* running = nullptr;
  auto wrapped = server::voucherArea();
  for (auto& route : wrapped.routes) {
    route.pattern = "/api/test" + route.pattern;
    // Each voucher route is re-registered under /api/test with its handler wrapped; replies with
    // no afterCommit reader go out unchanged.
    route.bookHandler = [&, original = route.bookHandler, path = route.pattern](server::BookContext& book) {
      auto reply = original(book);
      if (!reply.afterCommit) return reply;
      // The original after-commit reader runs first. Its reply is then compared with the row as a
      // separate pooled session sees it.
      reply.afterCommit = [&, read = reply.afterCommit, path](server::BookContext& after) {
        auto out = read(after);
        const auto& obj = out.body["obj"];
        long long count = 0;
        int certified = 0, voided = 0;
        soci::session sql(running->database().pool());
        sql << "SELECT line_count, CASE WHEN certained_date_time IS NULL THEN 0 ELSE 1 END, "
               "CASE WHEN deleted_date_time IS NULL THEN 0 ELSE 1 END FROM accounting_vouchers WHERE voucher_id = :v",
            soci::into(count), soci::into(certified), soci::into(voided), soci::use(obj["voucherID"].get<long long>());
        // certified is 1 exactly when certained_date_time is set, so it must agree with whether
        // certainedDateTime in the reply is null; voided likewise with deletedDateTime.
        if (count == obj["accountingVoucherLinesCount"] && (certified == 1) == !obj["certainedDateTime"].is_null() &&
            (voided == 1) == !obj["deletedDateTime"].is_null()) {
          ++checked;
        } else {
          std::lock_guard lock(mutex);
          // Differences are only collected here, under the mutex, and reported once all the
          // requests have finished.
          differences.push_back(path + ": " + obj.dump().substr(0, 300));
        }
        return out;
      };
      return reply;
    };
  }
  TestServer server({wrapped});
  running = &server;
  const auto sara = server.registerAccount("sara", "pw");
  long long year = 0, cash = 0;
  {
    soci::session sql(server.database().pool());
    year = server::createFiscalYear(sql, sara.tenantId, "سال ۱۴۰۳", "2024-03-20T00:00:00.000",
                                    "2025-03-20T23:59:59.000");
    server::TenantDb db(sql, sara.tenantId);
    server::Account account;
    account.code = "1";
    account.name = "صندوق";
    account.level = 1;
    account.groupCode = server::insertAccountGroup(db, {0, "دارایی", 11, ""});
    cash = server::insertAccount(db, account);
  }
  auto http = server.client();
  auto post = [&](const std::string& path, const json& body) {
    const auto r = http.post("/api/test/api/accvoucher/" + path, body, sara.accessToken);
    EXPECT_EQ(r.status, 200) << path << ": " << r.text;
    EXPECT_EQ(r.body["succeded"], true) << path << ": " << r.text;
    return r.body["obj"];
  };
  const json header = {{"voucherID", 0},      {"tenantID", sara.tenantId}, {"fiscalYearID", year},
                       {"description", "سند"}, {"voucherDateTime", "2024-05-01T10:00:00.000"}};
  const long long v = post("insert", header)["voucherID"].get<long long>();
  auto line = [&](long long id, long long debit, long long credit) {
    return json{{"voucherLineID", id}, {"voucherID", v}, {"lineNumber", 0}, {"accountID", cash},
                {"debit", debit},      {"credit", credit}};
  };
  // Three lines: a debit of 100, a credit of 100 and a credit of 5.
  const auto first = post("insertline?detailPageSize=20&detailPageNumber=-1", line(0, 100, 0));
  post("insertline?detailPageSize=20&detailPageNumber=-1", line(0, 0, 100));
  post("insertline?detailPageSize=20&detailPageNumber=-1", line(0, 0, 5));
  // The id of the line to delete is taken from the first insertline reply.
  post("deleteline?detailPageSize=20&detailPageNumber=1",
       line(first["accountingVoucherLines"][0]["voucherLineID"].get<long long>(), 0, 0));
  // A debit of 105 takes the place of the deleted 100 debit.
  post("insertline?detailPageSize=20&detailPageNumber=-1", line(0, 105, 0));
  auto changed = header;
  changed["voucherID"] = v;
  changed["description"] = "سند دیگر";
  post("update", changed);
  const json action = {{"voucherID", v}, {"fiscalYearID", year}, {"tenantID", sara.tenantId}};
  // certainchange is sent twice with the same body, then the voucher is deleted.
  post("certainchange", action);
  post("certainchange", action);
  post("delete", action);
  // 10 = 1 insert + 4 insertline + 1 deleteline + 1 update + 2 certainchange + 1 delete.
  EXPECT_EQ(checked, 10);  // every write above
  for (const auto& d : differences) ADD_FAILURE() << d;
}

// Five stalled connections are one more than the worker threads. If each took a worker until it
// ended, the sign-in would queue behind them past the 2 s bound.
TEST(Hardening, StalledConnectionsDoNotStopASignIn) {
  TestServer server;  // 4 worker threads
  server.registerAccount("sara", "pw");
  std::vector<int> stalled;
  for (int i = 0; i < 4 + 1; ++i) stalled.push_back(stalledConnection(server.port()));
  // Each has reached a worker (or the queue) before the sign-in is sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto http = server.client();
  const auto began = std::chrono::steady_clock::now();
  auto reply = http.post("/api/auth/login", json{{"username", "sara"}, {"password", "pw"}});
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(reply.body["success"], true) << reply.text;
  EXPECT_LT(took, std::chrono::seconds(2));
  for (int fd : stalled) close(fd);
}

// With requestLimit at 2 s, a request sent one byte at a time is cut once 2 s have passed, even
// though no single read is slow.
TEST(Hardening, ARequestTrickledInIsCutAtTheRequestLimit) {
  TestServer server({}, [](server::Settings& s) { s.requestLimit = std::chrono::seconds(2); });
  RawTls tls(server.port(), server.caFile());
  // The headers never end, since no blank line is sent, so only the request limit can end this
  // request.
  const std::string request = "GET /api/auth/me HTTP/1.1\r\nHost: localhost\r\nX-Padding: " + std::string(200, 'a');
  const auto began = std::chrono::steady_clock::now();
  bool cut = false;
  // One byte every 200 ms: each read is quick, the whole is not.
  for (std::size_t i = 0; i < request.size(); ++i) {
    // A failed send also counts as a cut, since the server has already closed.
    if (!tls.send(request.substr(i, 1))) {
      cut = true;
      break;
    }
    bool closed = false;
    tls.receive(std::chrono::milliseconds(200), &closed);
    if (closed) {
      cut = true;
      break;
    }
    if (std::chrono::steady_clock::now() - began > std::chrono::seconds(8)) break;
  }
  EXPECT_TRUE(cut);
  // The cut has to come close to the 2 s limit; 3.5 s leaves room for the 200 ms steps.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(3500));
  // Requests at a normal pace are not cut.
  auto http = server.client();
  EXPECT_EQ(http.get("/api/auth/me").status, 401);
}

// A lock held longer than busyTimeoutSeconds (1 s here) turns a write into 503 with Retry-After: 1
// and a message, not a hang.
TEST(Hardening, ADatabaseThatStaysLockedAnswers503WithRetryAfter) {
  TestServer server({}, [](server::Settings& s) { s.busyTimeoutSeconds = 1; });
  auto http = server.client();
  auto account = server.registerAccount("sara", "pw");
  // Another writer holds the lock past the server's waiting time.
  soci::session holder;
  // In PostgreSQL, ACCESS EXCLUSIVE on users blocks even reads of the table; in SQLite, BEGIN
  // IMMEDIATE takes the write lock.
  if (onPostgresql()) {
    holder.open(soci::postgresql, server.target().uri);
    holder << "BEGIN";
    holder << "LOCK TABLE users IN ACCESS EXCLUSIVE MODE";
  } else {
    holder.open(soci::sqlite3, "db=" + server.target().file.string());
    holder << "BEGIN IMMEDIATE";
  }
  httplib::SSLClient raw("127.0.0.1", server.port());
  raw.set_ca_cert_path(server.caFile().c_str());
  // The read time-out is well past the 1 s busy time-out, so the 503 comes from the server.
  raw.set_read_timeout(30);
  auto reply = raw.Post("/api/auth/signup", json{{"firstName", "a"}, {"lastName", "b"}, {"phoneNumber", "1"},
                                                 {"sexuality", true}, {"username", "new"}, {"password", "p"}}
                                                .dump(),
                        "application/json");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 503) << reply->body;
  EXPECT_EQ(reply->get_header_value("Retry-After"), "1");
  const auto body = json::parse(reply->body);
  EXPECT_EQ(body["success"], false);
  EXPECT_FALSE(body["message"].get<std::string>().empty());
  // After the lock is let go the same sign-up succeeds, so the refused one left no user "new"
  // behind.
  holder << "ROLLBACK";
  auto again = http.post("/api/auth/signup", json{{"firstName", "a"}, {"lastName", "b"}, {"phoneNumber", "1"},
                                                  {"sexuality", true}, {"username", "new"}, {"password", "p"}});
  EXPECT_EQ(again.body["success"], true) << again.text;
}

// The lock here blocks writers only: EXCLUSIVE in PostgreSQL still lets plain reads through, and
// in SQLite the write lock of BEGIN IMMEDIATE leaves readers free.
TEST(Hardening, PasswordChecksOfChangePassDoNotWaitForTheWriteLock) {
  TestServer server({}, [](server::Settings& s) { s.busyTimeoutSeconds = 1; });
  auto http = server.client();
  auto account = server.registerAccount("sara", "pw");
  // Another writer holds the write lock; reads go on.
  soci::session holder;
  if (onPostgresql()) {
    holder.open(soci::postgresql, server.target().uri);
    holder << "BEGIN";
    holder << "LOCK TABLE users IN EXCLUSIVE MODE";
  } else {
    holder.open(soci::sqlite3, "db=" + server.target().file.string());
    holder << "BEGIN IMMEDIATE";
  }
  // The current password is checked (argon2id) before the transaction: a
  // wrong one is answered at once, not after waiting for the lock.
  auto wrong = http.post("/api/auth/changepass", json{{"userName", "sara"}, {"password", "nope"}, {"newPassword", "n"}},
                         account.accessToken);
  EXPECT_EQ(wrong.status, 403) << wrong.text;
  // The right one gets as far as the write, which waits and gives up.
  auto right = http.post("/api/auth/changepass", json{{"userName", "sara"}, {"password", "pw"}, {"newPassword", "n"}},
                         account.accessToken);
  EXPECT_EQ(right.status, 503) << right.text;
  holder << "ROLLBACK";
  // The old password still signs in, so the refused change wrote nothing.
  EXPECT_EQ(http.post("/api/auth/login", json{{"username", "sara"}, {"password", "pw"}}).body["success"], true);
}

// Blank and whitespace-only new passwords are refused, both by changepass (400) and by sign-up.
TEST(Hardening, BlankNewPasswordsAreRefused) {
  TestServer server;
  auto http = server.client();
  auto account = server.registerAccount("sara", "pw");
  for (const char* blank : {"", "   ", "\t \n"}) {
    auto reply = http.post("/api/auth/changepass", json{{"userName", "sara"}, {"password", "pw"}, {"newPassword", blank}},
                           account.accessToken);
    EXPECT_EQ(reply.status, 400) << "'" << blank << "'";
    EXPECT_FALSE(reply.body["message"].get<std::string>().empty());
    auto signup = http.post("/api/auth/signup", json{{"firstName", "a"}, {"lastName", "b"}, {"phoneNumber", "1"},
                                                     {"sexuality", true}, {"username", "u"}, {"password", blank}});
    // Sign-up refuses inside its body, 200 with success false, while changepass answers 400.
    EXPECT_EQ(signup.status, 200);
    EXPECT_EQ(signup.body["success"], false) << "'" << blank << "'";
  }
  // None of the blank passwords replaced the stored one.
  EXPECT_EQ(http.post("/api/auth/login", json{{"username", "sara"}, {"password", "pw"}}).body["success"], true);
}

TEST(Hardening, TheRequestLogEscapesThePathAndNamesUserTenantAndAddress) {
  TestServer server;
  auto http = server.client();
  auto account = server.registerAccount("sara", "pw");
  http.get("/api/auth/me", account.accessToken);
  // The encoded path carries a newline, a fake status line and a terminal escape; written raw into
  // the log, these would forge a second line and colour the output.
  http.get("/api/x%0AGET%20/api/auth/me%20200%201%20ms%1b[31m");
  const auto lines = server.logLines();
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  const auto me = "GET /api/auth/me 200 ";
  bool found = false;
  for (const auto& line : lines) {
    // The line of the signed-in request must name a user (not "-"), give "-" for the tenant, and
    // show the client address.
    if (line.rfind(me, 0) == 0) {
      EXPECT_NE(line.find(" user="), std::string::npos) << line;
      EXPECT_NE(line.find(" tenant=-"), std::string::npos) << line;
      EXPECT_NE(line.find(" from=127.0.0.1"), std::string::npos) << line;
      EXPECT_EQ(line.find(" user=-"), std::string::npos) << line;
      found = true;
    }
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  }
  EXPECT_TRUE(found) << all;
  // The forged path is kept on one line with its control bytes written as \x0a and \x1b, followed
  // by its real status, 404.
  EXPECT_NE(all.find("GET /api/x\\x0aGET /api/auth/me 200 1 ms\\x1b[31m 404"), std::string::npos) << all;
}

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
// Reads the first PEM certificate in the file into an owning pointer; a missing file or a bad PEM
// gives a null pointer for the caller to check.
X509Ptr readCert(const fs::path& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  X509* cert = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
  if (f) std::fclose(f);
  return {cert, X509_free};
}

TEST(Hardening, TlsCertificatesNameIpv6AndAreRenewedWhenKeyAndCertificateDisagree) {
  TempDir dir;
  const auto files = server::ensureTls(dir.path());
  auto cert = readCert(files.certificate);
  ASSERT_TRUE(cert);
  EXPECT_EQ(X509_check_ip_asc(cert.get(), "::1", 0), 1);
  EXPECT_EQ(X509_check_ip_asc(cert.get(), "127.0.0.1", 0), 1);
  EXPECT_EQ(X509_check_host(cert.get(), "localhost", 0, 0, nullptr), 1);
  // A key left from another certificate (a torn write) is replaced at start.
  fs::copy_file(dir.path() / "tls/ca.key", files.privateKey, fs::copy_options::overwrite_existing);
  server::ensureTls(dir.path());
  auto renewed = readCert(files.certificate);
  FILE* f = std::fopen(files.privateKey.c_str(), "rb");
  EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  EXPECT_EQ(X509_check_private_key(renewed.get(), key), 1);
  EVP_PKEY_free(key);
  // The key file is left readable and writable by its owner only, with no temporary file
  // remaining.
  EXPECT_EQ(fs::status(files.privateKey).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(files.privateKey.string() + ".tmp"));

  // A server handed a key that is not its certificate's does not start.
  const auto settings = testSettings(std::make_shared<std::atomic<std::int64_t>>(0));
  server::Database database(freshDatabase(dir.path()), settings);
  // The server is given its valid certificate with the CA key, so it must throw from its
  // constructor.
  EXPECT_THROW(server::HttpServer(database, settings, files.certificate.string(), (dir.path() / "tls/ca.key").string(),
                                  server::standardAreas(), [](const std::string&) {}),
               std::runtime_error);
}

// The server refuses handshakes at TLS 1.0 and 1.1 but still answers a client that offers a newer
// version.
TEST(Hardening, OnlyTls12AndNewerAreSpoken) {
  TestServer server;
  for (int version : {TLS1_VERSION, TLS1_1_VERSION}) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    // Security level 0 and every cipher let this client offer the old version at all, so a failed
    // handshake is the server's refusal.
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_cipher_list(ctx, "ALL:@SECLEVEL=0");
    SSL_CTX_set_min_proto_version(ctx, version);
    SSL_CTX_set_max_proto_version(ctx, version);
    SSL* ssl = SSL_new(ctx);
    // A plain socket to the port carries the handshake.
    const int fd = stalledConnection(server.port());
    SSL_set_fd(ssl, fd);
    EXPECT_NE(SSL_connect(ssl), 1) << "version " << version;
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    close(fd);
  }
  // A default client still completes its handshake and gets 401.
  RawTls modern(server.port(), server.caFile());
  EXPECT_TRUE(modern.send("GET /api/auth/me HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(statusOf(modern.receive(std::chrono::seconds(3))), 401);
}

}  // namespace
}  // namespace kez::test
