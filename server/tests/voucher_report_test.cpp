// The voucher journal of a date range over HTTPS on both back ends: which
// vouchers it holds (certified, of the book, dated in the range with the end
// date's whole day), the values read from the body or from the query, and the
// refusals, a request without a book among them. The reply is streamed: a
// book of any size is written a page at a time, and a client that stops
// reading frees its place.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <tuple>

#include "messages.h"
#include "org_store.h"
#include "support.h"

namespace kez::test {
namespace {

// Every test queries this one endpoint, and ask always targets it.
constexpr const char* kPath = "/api/accvoucherreport/monthlytaxfile";

// Each test gets its own server and an owner registered in the constructor. The members are
// declared as server, http, owner, tenant, which is the order the initializer list relies on.
// SetUp then adds the book and two accounts.
class VoucherReport : public ::testing::Test {
 protected:
  VoucherReport() : http(server.client()), owner(server.registerAccount("owner", "pw")), tenant(owner.tenantId) {}

  void SetUp() override {
    soci::session sql(server.database().pool());
    // The book runs from 20 March 2024 to the last second of 20 March 2025, so every date these
    // tests use falls inside it.
    book = server::createFiscalYear(sql, tenant, "1403", "2024-03-20T00:00:00.000", "2025-03-20T23:59:59.000");
    auto g = http.post("/api/accountgroup/insert",
                       json{{"code", 0}, {"tenantID", tenant}, {"accountGroupName", "دارایی"}, {"entityType", 11},
                            {"description", ""}, {"accountingCodes", nullptr}},
                       owner.accessToken);
    // The new group's code is read back from the reply and links both accounts to it.
    const long long group = g.body["obj"]["code"].get<long long>();
    // Accounts "1" and "2" are stored in that order; accounts[0] takes the debit lines and
    // accounts[1] the credits.
    for (const char* code : {"1", "2"}) {
      auto a = http.post("/api/account/insert",
                         json{{"accountID", 0}, {"accountCode", code}, {"accountName", std::string("حساب ") + code},
                              {"accountTypeCode", 1}, {"tenantID", tenant}, {"parentAccountID", 0},
                              {"formalType", 0}, {"relatedObjCode", 0}, {"description", ""},
                              {"accountGroupCode", group}, {"accountStateCode", 1},
                              {"parentAccountingCode", nullptr}, {"accountingCodeGroup", nullptr}},
                         owner.accessToken);
      // A failure here ends SetUp, and the test body is skipped.
      ASSERT_EQ(a.body["succeded"], true) << a.text;
      accounts.push_back(a.body["obj"]["accountID"].get<long long>());
    }
  }

  // A balanced voucher of two lines, certified or not.
  long long voucher(const std::string& date, bool certify, const std::string& description) {
    auto v = http.post("/api/accvoucher/insert",
                       json{{"voucherID", 0}, {"voucherNumber", 0}, {"tenantID", tenant}, {"fiscalYearID", book},
                            {"voucherCreatorType", false}, {"description", description}, {"voucherDateTime", date},
                            {"voucherType", 3}},
                       owner.accessToken);
    EXPECT_EQ(v.body["succeded"], true) << v.text;
    const long long id = v.body["obj"]["voucherID"].get<long long>();
    for (int n = 0; n < 2; ++n) {
      auto l = http.post("/api/accvoucher/insertline?detailPageSize=20&detailPageNumber=1",
                         json{{"voucherLineID", 0}, {"voucherID", id}, {"lineNumber", 0},
                              {"accountID", accounts[static_cast<std::size_t>(n)]}, {"lineDescription", "ردیف"},
                              {"debit", n == 0 ? 1500 : 0}, {"credit", n == 0 ? 0 : 1500}},
                         owner.accessToken);
      EXPECT_EQ(l.body["succeded"], true) << l.text;
    }
    // Only certified vouchers are meant to appear in the report, so a false here makes the voucher
    // one that the report must leave out.
    if (certify) {
      auto c = http.post("/api/accvoucher/certainchange",
                         json{{"voucherID", id}, {"fiscalYearID", book}, {"pointID", 0}, {"tenantID", tenant}},
                         owner.accessToken);
      EXPECT_EQ(c.status, 200) << c.text;
    }
    return id;
  }

  // A GET with a JSON body, as the client sends it.
  Response ask(const json& body, const std::string& query = "") {
    // httplib's plain Get sends no body, so a raw Request is built and sent, verified against the
    // test server's own CA.
    httplib::SSLClient client("127.0.0.1", server.port());
    client.set_ca_cert_path(server.caFile().string().c_str());
    client.enable_server_certificate_verification(true);
    httplib::Request request;
    request.method = "GET";
    // The values travel in the query as well, as the client sends them: the
    // server's HTTP library does not read the body of a GET.
    std::string q = query;
    // Given no query, ask builds one from the body's keys in json's sorted order. Strings go in
    // bare and other values as dump() text, so {"yearID": 5, "fromDate":
    // "2024-04-20T00:00:00.000"} gives "?fromDate=2024-04-20T00:00:00.000&yearID=5". Values are
    // not URL-encoded.
    if (q.empty() && body.is_object()) {
      for (const auto& [key, value] : body.items())
        q += (q.empty() ? "?" : "&") + key + "=" + (value.is_string() ? value.get<std::string>() : value.dump());
    }
    request.path = std::string(kPath) + q;
    request.headers = {{"Authorization", "Bearer " + owner.accessToken}, {"Content-Type", "application/json"}};
    request.body = body.dump();
    Response out;
    // If the connection fails, out keeps its defaults. The body is parsed without exceptions, so
    // text that is not JSON leaves a discarded value instead of throwing.
    if (auto result = client.send(request)) {
      out.status = result->status;
      out.headers = result->headers;
      out.text = result->body;
      out.body = json::parse(result->body, nullptr, false);
    }
    return out;
  }

  // Vouchers written straight into the database, certified and balanced:
  // voucher `number` on `date` with `lines` lines, alternately debit and
  // credit on the two accounts (lines 2k - 1 and 2k carry k × 10 rials).
  long long storedVoucher(long long number, const std::string& date, long long lines) {
    // Writing rows directly makes hundreds of vouchers and tens of thousands of lines quick to
    // create.
    soci::session sql(server.database().pool());
    // The totals are 10 × m(m + 1)/2 for m = lines/2, and m(m + 1) is always even, so the division
    // is exact. Two lines give 10, 5204 lines give 33,865,030, and 30000 lines give 1,125,075,000.
    const long long half = lines / 2 * (lines / 2 + 1) / 2 * 10;  // an even count: k × 10 for k = 1 .. lines / 2
    long long id = 0;
    const std::string insert =
        "INSERT INTO accounting_vouchers (tenant_id, fiscal_year_id, voucher_number, voucher_type, "
        "voucher_date_time, created_date_time, certained_date_time, voucher_state, line_count, sum_debit, "
        "sum_credit) VALUES (:t, :y, :n, 3, :d, :d2, :d3, 1, :c, :s, :s2)";
    // The same date is bound as voucher, creation and certification time, so the row counts as
    // certified on its own date.
    sql << insert, soci::use(tenant), soci::use(book), soci::use(number), soci::use(date), soci::use(date),
        soci::use(date), soci::use(lines), soci::use(half), soci::use(half);
    // The insert returns no id, so it is looked up by tenant, book and number; each test must
    // therefore use each number once in the book.
    sql << "SELECT voucher_id FROM accounting_vouchers WHERE tenant_id = :t AND fiscal_year_id = :y AND "
           "voucher_number = :n",
        soci::into(id), soci::use(tenant), soci::use(book), soci::use(number);
    sql << "INSERT INTO accounting_voucher_lines (tenant_id, voucher_id, line_number, account_id, debit, credit) "
           "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < " +
               std::to_string(lines) +
               ") SELECT CAST(:t AS BIGINT), CAST(:v AS BIGINT), n, CASE WHEN n % 2 = 0 THEN CAST(:a AS BIGINT) ELSE "
               "CAST(:b AS BIGINT) END, "
               "CASE WHEN n % 2 = 0 THEN n / 2 * 10 ELSE 0 END, CASE WHEN n % 2 = 1 THEN (n + 1) / 2 * 10 ELSE 0 END "
               "FROM k",
        soci::use(tenant), soci::use(id), soci::use(accounts[0]), soci::use(accounts[1]);
    return id;
  }

  // Ids come back in reply order, so tests compare order as well as membership.
  static std::vector<long long> ids(const Response& r) {
    std::vector<long long> out;
    for (const auto& v : r.body["obj"]) out.push_back(v["voucherID"].get<long long>());
    return out;
  }

  // Declaration order is construction order: the server must exist before http and owner are built
  // from it.
  TestServer server;
  HttpsClient http;
  TestServer::Account owner;
  long long tenant = 0;
  long long book = 0;
  std::vector<long long> accounts;
};

TEST_F(VoucherReport, CertifiedVouchersOfTheRangeWithTheEndDatesWholeDay) {
  // The range is 20 April to 20 May. Only first and last should come back: before is a minute
  // early, open is uncertified, after starts at 21 May, and last at 18:45 shows the end date
  // counts as a whole day.
  const long long before = voucher("2024-04-19T23:59:00.000", true, "پیش از بازه");
  const long long first = voucher("2024-04-20T00:00:00.000", true, "روز اول");
  const long long open = voucher("2024-04-25T10:00:00.000", false, "قطعی نشده");
  const long long last = voucher("2024-05-20T18:45:00.000", true, "روز آخر");
  const long long after = voucher("2024-05-21T00:00:00.000", true, "پس از بازه");
  (void)before, (void)open, (void)after;
  const json range{{"fromDate", "2024-04-20T00:00:00.000"}, {"toDate", "2024-05-20T00:00:00.000"},
                   {"yearID", book}, {"preview", true}};
  auto r = ask(range);
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["succeded"], true);
  EXPECT_EQ(ids(r), (std::vector<long long>{first, last}));
  // Whole vouchers: every line, the count and the totals.
  for (const auto& v : r.body["obj"]) {
    EXPECT_TRUE(schemaErrors(v, "AccountingVoucher").empty()) << v.dump();
    EXPECT_EQ(v["accountingVoucherLines"].size(), 2u);
    EXPECT_EQ(v["accountingVoucherLinesCount"], 2);
    EXPECT_EQ(v["sumDebit"], 1500);
    EXPECT_FALSE(v["certainedDateTime"].is_null());
  }

  // The same values as query parameters only, without a body.
  auto q = http.get(std::string(kPath) +
                        "?fromDate=2024-04-20T00:00:00.000&toDate=2024-05-20T00:00:00.000&yearID=" +
                        std::to_string(book) + "&preview=false",
                    owner.accessToken);
  ASSERT_EQ(q.status, 200) << q.text;
  EXPECT_EQ(ids(q), (std::vector<long long>{first, last}));

  // A range without vouchers answers an empty list.
  auto none = ask({{"fromDate", "2024-12-01T00:00:00.000"}, {"toDate", "2024-12-02T00:00:00.000"},
                   {"yearID", book}, {"preview", true}});
  ASSERT_EQ(none.status, 200) << none.text;
  EXPECT_TRUE(none.body["obj"].empty());
}

TEST_F(VoucherReport, StreamsEveryVoucherAndLineInTheBooksOrder) {
  // More vouchers than a page of them, several on one day (the number
  // decides), and one voucher of more lines than one read of lines takes.
  struct Stored {
    std::string date;
    long long number;
    long long id;
    long long lines;
  };
  std::vector<Stored> stored;
  for (long long n = 1; n <= 230; ++n) {
    char date[32];
    // Days run 30 − n mod 29, from 2 to 30, at hour (n mod 3) × 7. Numbers 87 apart share the
    // exact date, for example n = 1 and n = 88 on 29 April at 07:00, so only the number orders
    // them.
    std::snprintf(date, sizeof date, "2024-04-%02lldT%02lld:00:00.000", 30 - n % 29, n % 3 * 7);
    // Voucher 117 carries 5204 lines; every other voucher has two.
    const long long lines = n == 117 ? 5204 : 2;
    stored.push_back({date, n, storedVoucher(n, date, lines), lines});
  }
  // An uncertified voucher inside the range, which must not appear.
  const long long open = voucher("2024-04-10T09:00:00.000", false, "قطعی نشده");
  // The dates are fixed-width ISO strings, so comparing them as strings orders them by time, and
  // the number breaks ties as the reply must.
  std::sort(stored.begin(), stored.end(),
            [](const Stored& a, const Stored& b) { return std::tie(a.date, a.number) < std::tie(b.date, b.number); });

  auto r = ask({{"fromDate", "2024-04-01T00:00:00.000"},
                {"toDate", "2024-04-30T00:00:00.000"},
                {"yearID", book},
                {"preview", true}});
  ASSERT_EQ(r.status, 200) << r.text.substr(0, 300);
  // A body that was cut short fails to parse, and its tail shows where the stream stopped.
  ASSERT_TRUE(r.body.is_object()) << "not whole JSON: "
                                  << r.text.substr(r.text.size() - std::min<std::size_t>(300, r.text.size()));
  // Transfer-Encoding shows a chunked reply that was streamed, not sent whole with a
  // Content-Length.
  EXPECT_NE(r.headers.find("Transfer-Encoding"), r.headers.end()) << "written whole before it was sent";
  EXPECT_EQ(r.body["succeded"], true);
  std::vector<long long> want;
  for (const auto& v : stored) want.push_back(v.id);
  const auto got = ids(r);
  EXPECT_EQ(got, want);
  EXPECT_EQ(std::count(got.begin(), got.end(), open), 0);
  const auto& obj = r.body["obj"];
  // The loop is bounded by both sizes so a short reply is not read past its end; a count mismatch
  // is already reported by the comparison above.
  for (std::size_t i = 0; i < obj.size() && i < stored.size(); ++i) {
    const auto& v = obj[i];
    const auto& lines = v["accountingVoucherLines"];
    ASSERT_EQ(static_cast<long long>(lines.size()), stored[i].lines) << "voucher " << stored[i].number;
    long long debit = 0, credit = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      // Line numbers must run 1, 2, … in order, and the summed lines must equal the voucher's
      // totals, so no line is lost or repeated across reads.
      EXPECT_EQ(lines[k]["lineNumber"], static_cast<long long>(k) + 1) << "voucher " << stored[i].number;
      debit += lines[k]["debit"].get<long long>();
      credit += lines[k]["credit"].get<long long>();
    }
    EXPECT_EQ(debit, v["sumDebit"].get<long long>()) << "voucher " << stored[i].number;
    EXPECT_EQ(credit, v["sumCredit"].get<long long>()) << "voucher " << stored[i].number;
  }

  // A voucher in the stream is the record the voucher's own page sends.
  const auto& firstRecord = obj[0];
  auto page = http.get("/api/accvoucher/refresh/" + std::to_string(stored[0].id) + "/" + std::to_string(book) + "/20/1",
                       owner.accessToken);
  ASSERT_EQ(page.status, 200) << page.text;
  json pageRecord = page.body["obj"];
  // Removing lockDate, which only the page sends, makes the two records comparable as whole JSON
  // values.
  pageRecord.erase("lockDate");  // the page's own field beside the voucher's
  EXPECT_EQ(firstRecord, pageRecord);
}

TEST_F(VoucherReport, AClientThatStopsReadingFreesItsPlace) {
  // A reply of megabytes, far beyond what the sockets hold.
  storedVoucher(1, "2024-04-02T10:00:00.000", 30000);
  const std::string path =
      std::string(kPath) +
      "?fromDate=2024-04-01T00:00:00.000&toDate=2024-04-30T00:00:00.000&yearID=" + std::to_string(book);
  const int places = server.settings().requestsInFlightPerUser;
  // The loop runs one more time than the user's limit of places. Returning false from the receiver
  // abandons each reply after its first piece, and the client closes when it leaves scope.
  for (int i = 0; i <= places; ++i) {
    httplib::SSLClient client("127.0.0.1", server.port());
    client.set_ca_cert_path(server.caFile().string().c_str());
    client.enable_server_certificate_verification(true);
    std::size_t got = 0;
    auto result = client.Get(path.c_str(), {{"Authorization", "Bearer " + owner.accessToken}},
                             [&](const char*, std::size_t length) {
                               got += length;
                               return false;  // stop after the first piece
                             });
    EXPECT_GT(got, 0u) << "attempt " << i;
  }
  // Every stopped reply gave back the user's place: a request of the same
  // user is served (429 while places are still held).
  Response after;
  // A freed place may be noticed only later, so the request is retried every 100 ms, about 10
  // seconds in all. Any status other than 429 ends the wait.
  for (int wait = 0; wait < 100; ++wait) {
    after = http.get(std::string(kPath) + "?fromDate=2024-05-01T00:00:00.000&toDate=2024-05-02T00:00:00.000&yearID=" +
                         std::to_string(book),
                     owner.accessToken);
    if (after.status != 429) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(after.status, 200) << after.text;
  // May has no vouchers, so the reply that proves the place was freed stays small.
  EXPECT_TRUE(after.body["obj"].empty());
  // The server must log that a reply "ended part way", which shows it saw the client leave.
  const auto log = server.logLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const std::string& line) { return line.find("ended part way") != std::string::npos; }));
}

// Over one kept-alive connection, a GET with a JSON body is followed by a plain GET. If the body
// were left unread, it would be parsed as the start of the second request, and that request would
// fail. A second round checks that the connection stays usable.
TEST_F(VoucherReport, TheBodyOfAGetIsNeverReadAsTheNextRequest) {
  voucher("2024-04-20T10:00:00.000", true, "روز اول");
  const json range{{"fromDate", "2024-04-20T00:00:00.000"},
                   {"toDate", "2024-05-20T00:00:00.000"},
                   {"yearID", book},
                   {"preview", true}};
  httplib::SSLClient client("127.0.0.1", server.port());
  client.set_ca_cert_path(server.caFile().string().c_str());
  client.enable_server_certificate_verification(true);
  client.set_keep_alive(true);
  const httplib::Headers bearer{{"Authorization", "Bearer " + owner.accessToken}};
  httplib::Request request;
  request.method = "GET";
  request.path = std::string(kPath) +
                 "?fromDate=2024-04-20T00:00:00.000&toDate=2024-05-20T00:00:00.000&yearID=" + std::to_string(book);
  request.headers = bearer;
  request.headers.emplace("Content-Type", "application/json");
  request.body = range.dump();
  for (int round = 0; round < 2; ++round) {
    auto journal = client.send(request);
    ASSERT_TRUE(journal) << "round " << round;
    EXPECT_EQ(journal->status, 200) << "round " << round << ": " << journal->body;
    auto next = client.Get(request.path, bearer);
    ASSERT_TRUE(next) << "round " << round;
    EXPECT_EQ(next->status, 200) << "round " << round << ": " << next->body;
  }
}

TEST_F(VoucherReport, Refusals) {
  struct Case {
    const char* what;
    json body;
    std::string query;
    int status;
  };
  const std::vector<Case> cases = {
      {"no book", {{"fromDate", "2024-04-01T00:00:00"}, {"toDate", "2024-04-02T00:00:00"}, {"yearID", 0}}, "", 400},
      {"no book in the query", nullptr, "?fromDate=2024-04-01T00:00:00&toDate=2024-04-02T00:00:00&yearID=0", 400},
      {"a book of no one in the query", nullptr, "?fromDate=2024-04-01T00:00:00&toDate=2024-04-02T00:00:00&yearID=999",
       404},
      {"book missing", {{"fromDate", "2024-04-01T00:00:00"}, {"toDate", "2024-04-02T00:00:00"}}, "", 400},
      {"only the start", {{"fromDate", "2024-04-01T00:00:00"}, {"yearID", book}}, "", 400},
      {"start after end",
       {{"fromDate", "2024-04-03T00:00:00"}, {"toDate", "2024-04-02T00:00:00"}, {"yearID", book}},
       "",
       400},
      {"not a date", {{"fromDate", "1403/01/01"}, {"toDate", "2024-04-02T00:00:00"}, {"yearID", book}}, "", 400},
      {"a book of no one", {{"fromDate", "2024-04-01T00:00:00"}, {"toDate", "2024-04-02T00:00:00"}, {"yearID", 999}},
       "",
       404},
  };
  for (const auto& c : cases) {
    // Cases with a null body are sent as plain GETs with their own query. The others go through
    // ask, which copies the body into the query when no query is given.
    auto r = c.body.is_null() ? http.get(std::string(kPath) + c.query, owner.accessToken) : ask(c.body, c.query);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.text;
    EXPECT_EQ(r.body["succeded"], false) << c.what;
    // get<std::string> throws if the message is missing or is not a string, so such a reply fails
    // the test too.
    EXPECT_FALSE(r.body["message"].get<std::string>().empty()) << c.what;
  }
}

}  // namespace
}  // namespace kez::test
