// Vouchers and their lines over HTTPS on both back ends: numbering, line
// placement and renumbering, totals, amounts, accounts, certification and
// void, pages, and what books and accounts with vouchers refuse.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "account_store.h"
#include "book_store.h"
#include "demo.h"
#include "jalali.h"
#include "messages.h"
#include "migrations.h"
#include "org_store.h"
#include "support.h"
#include "voucher_store.h"

namespace kez::test {
namespace {

// Each test gets its own TestServer with the per-voucher line cap lowered to kLinesCap, one
// registered owner whose tenant holds all the data, and, from SetUp, one fiscal year and three
// accounts in one group. Helpers either go through the HTTPS API as that owner or read the
// database directly, so a test can compare what the API answered with what was actually stored.
class Vouchers : public ::testing::Test {
 protected:
  // These initializers call into server. That works only because server is declared above http,
  // account and tenant, and members are built in declaration order. tenant copies
  // account.tenantId, so account must also stay declared above tenant.
  Vouchers() : http(server.client()), account(server.registerAccount("owner", "pw")), tenant(account.tenantId) {}

  void SetUp() override {
    soci::session sql(server.database().pool());
    // The book runs from 2024-03-20 to the end of 2025-03-20. The default voucher date,
    // 2024-05-01, falls inside it, and the date tests rely on 2024-03-19 and 2025-03-21 falling
    // outside it.
    book = server::createFiscalYear(sql, tenant, "سال ۱۴۰۳", "2024-03-20T00:00:00.000", "2025-03-20T23:59:59.000");
    server::TenantDb db(sql, tenant);
    const long long group = server::insertAccountGroup(db, {0, "دارایی", 11, ""});
    // cash and parent are top-level accounts with codes "1" and "2". bank, with code "01", sits
    // one level under parent, so its joined code is "2/01". Once bank names parent as its parent,
    // parent is refused on lines, which leaves cash and bank as the postable accounts.
    cash = leaf(db, "1", "صندوق", group, 0, 1);
    parent = leaf(db, "2", "بانک‌ها", group, 0, 1);
    bank = leaf(db, "01", "بانک ملی", group, parent, 2);
  }

  // Fills only the code, name, level, parent and group of an Account, inserts it into the given
  // tenant's database and returns the new id. It also builds parent, which stops being usable on
  // lines once bank names it as its parent.
  static long long leaf(server::TenantDb& db, const std::string& code, const std::string& name, long long group,
                        long long parentId, long long level) {
    server::Account a;
    a.code = code;
    a.name = name;
    a.level = level;
    a.parentId = parentId;
    a.groupCode = group;
    return server::insertAccount(db, a);
  }

  // Both helpers send the owner's access token. Requests made as another tenant's user go through
  // http directly with that user's token.
  Response get(const std::string& path) { return http.get(path, account.accessToken); }
  Response post(const std::string& path, const json& body) { return http.post(path, body, account.accessToken); }

  // Builds the full voucher object the client sends. An id of 0 asks for a new voucher. The fixed
  // voucherNumber of 77 is ignored on insert, because the server assigns numbers. A null date or
  // type lets tests check the missing-date refusal, and check that update keeps the stored values.
  json header(long long id, long long year, const json& date, const json& type = nullptr,
              const std::string& description = "سند") const {
    return {{"voucherID", id},          {"voucherNumber", 77},        {"tenantID", tenant},
            {"fiscalYearID", year},     {"voucherCreatorType", false}, {"description", description},
            {"longDescription", nullptr}, {"voucherType", type},      {"reality", nullptr},
            {"voucherOwner", 0},        {"createdPointId", nullptr},  {"certainedPointId", nullptr},
            {"deletedPointId", nullptr}, {"voucherDateTime", date},   {"certainedDateTime", nullptr},
            {"createdDateTime", nullptr}, {"deletedDateTime", nullptr}, {"createdPointData", nullptr},
            {"certainedPointData", nullptr}, {"deletedPointData", nullptr},
            {"accountingVoucherLines", json::array()}, {"accountingVoucherLinesCount", nullptr},
            {"sumCredit", nullptr},     {"sumDebit", nullptr}};
  }
  // Inserts a voucher into the given book, or into the fixture's book when year is 0, dated
  // 2024-05-01 10:00. EXPECT rather than ASSERT keeps the test running on failure, and obj is then
  // returned as it came back. The API spells the flag "succeded".
  json newVoucher(long long year = 0, const std::string& description = "سند") {
    auto r = post("/api/accvoucher/insert",
                  header(0, year ? year : book, "2024-05-01T10:00:00.000", nullptr, description));
    EXPECT_EQ(r.body["succeded"], true) << r.text;
    return r.body["obj"];
  }
  // One voucher line as the client sends it. An id of 0 adds a line, and a nonzero id changes that
  // line. For a new line, number picks its position: 0, a negative number or a number past the end
  // appends. debit and credit are json, so tests can send null, reals and strings.
  static json line(long long voucher, long long id, long long number, long long accountId, const json& debit,
                   const json& credit, const std::string& description = "") {
    return {{"voucherLineID", id},        {"voucherID", voucher},        {"lineNumber", number},
            {"accountID", accountId},     {"lineDescription", description}, {"debit", debit},
            {"credit", credit},           {"lineDateTime", nullptr},     {"referToLineGroup", 0},
            {"linePointId", 0},           {"accountingVoucher", nullptr}, {"accountingCode", nullptr},
            {"accountName", ""}};
  }
  // Posts one line through insertline and asks for a page of the voucher back. Page -1 asks for
  // the last page, so the reply shows a line that was just appended.
  Response store(const json& body, long long size = 20, long long page = -1) {
    return post("/api/accvoucher/insertline?detailPageSize=" + std::to_string(size) +
                    "&detailPageNumber=" + std::to_string(page),
                body);
  }
  // The server finds the line by its id alone, and every other field is zero. The id must belong
  // to the given voucher, or the reply is a line-not-found refusal.
  Response remove(long long voucher, long long lineId, long long size = 20, long long page = 1) {
    return post("/api/accvoucher/deleteline?detailPageSize=" + std::to_string(size) +
                    "&detailPageNumber=" + std::to_string(page),
                line(voucher, lineId, 0, 0, 0, 0));
  }
  // Loads a voucher with one page of its lines. Voucher id 0 loads the book's latest voucher, or a
  // null obj when the book has none.
  Response refresh(long long voucher, long long size, long long page, long long year = 0) {
    return get("/api/accvoucher/refresh/" + std::to_string(voucher) + "/" + std::to_string(year ? year : book) + "/" +
               std::to_string(size) + "/" + std::to_string(page));
  }
  // Posts the voucher key with pointID 0. "certainchange" flips certification each time it
  // succeeds. "delete" voids the voucher, which stays loadable afterwards.
  Response action(const std::string& what, long long voucher) {
    return post("/api/accvoucher/" + what,
                json{{"voucherID", voucher}, {"fiscalYearID", book}, {"pointID", 0}, {"tenantID", tenant}});
  }
  // The voucher's lines as stored: number -> (description, debit, credit).
  struct Stored {
    long long number;
    std::string description;
    long long debit;
    long long credit;
  };
  // Reads the lines straight from the database in line-number order, bypassing the API, so tests
  // see what was committed rather than what a reply claims.
  std::vector<Stored> storedLines(long long voucher) {
    soci::session sql(server.database().pool());
    std::vector<Stored> out;
    // s must outlive the statement because into binds its fields. Each fetch overwrites s, and
    // push_back keeps a copy.
    Stored s{};
    soci::statement st = (sql.prepare << "SELECT line_number, line_description, debit, credit FROM "
                                         "accounting_voucher_lines WHERE voucher_id = :v ORDER BY line_number",
                          soci::into(s.number), soci::into(s.description), soci::into(s.debit), soci::into(s.credit),
                          soci::use(voucher));
    st.execute();
    while (st.fetch()) out.push_back(s);
    return out;
  }
  // The voucher row's count and totals agree with its lines, numbered 1..n.
  void expectConsistent(long long voucher, const std::string& after) {
    const auto lines = storedLines(voucher);
    long long debit = 0, credit = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].number, static_cast<long long>(i + 1)) << after;
      debit += lines[i].debit;
      credit += lines[i].credit;
    }
    soci::session sql(server.database().pool());
    long long count = 0, sumDebit = 0, sumCredit = 0;
    // These are the count and totals kept on the voucher row itself, which the server must update
    // with every line change. They are compared here with what the lines actually add up to.
    sql << "SELECT line_count, sum_debit, sum_credit FROM accounting_vouchers WHERE voucher_id = :v",
        soci::into(count), soci::into(sumDebit), soci::into(sumCredit), soci::use(voucher);
    EXPECT_EQ(count, static_cast<long long>(lines.size())) << after;
    EXPECT_EQ(sumDebit, debit) << after;
    EXPECT_EQ(sumCredit, credit) << after;
  }
  // Tests give each line a one-character description, so the joined string spells the line order,
  // e.g. "axbc".
  std::string order(long long voucher) {
    std::string out;
    for (const auto& l : storedLines(voucher)) out += l.description;
    return out;
  }
  // Looks a line up by its current number, so after an insert or a delete the same number can name
  // a different line.
  long long lineId(long long voucher, long long number) {
    soci::session sql(server.database().pool());
    long long id = 0;
    sql << "SELECT voucher_line_id FROM accounting_voucher_lines WHERE voucher_id = :v AND line_number = :n",
        soci::into(id), soci::use(voucher), soci::use(number);
    return id;
  }
  // n balanced lines: debits and credits of 100 alternating.
  void fill(long long voucher, int n) {
    for (int i = 0; i < n; ++i) {
      auto r = store(line(voucher, 0, 0, cash, i % 2 ? 0 : 100, i % 2 ? 100 : 0, std::to_string(i + 1)));
      ASSERT_EQ(r.body["succeded"], true) << r.text;
    }
  }

  // Few lines a voucher, so that a test reaches the cap.
  static constexpr long long kLinesCap = 60;
  // The settings hook lowers maxLinesPerVoucher before the server starts. Every cap check in this
  // file counts against kLinesCap, so the two must stay tied.
  TestServer server{{}, [](server::Settings& s) { s.maxLinesPerVoucher = kLinesCap; }};
  HttpsClient http;
  TestServer::Account account;
  long long tenant;
  long long book = 0;
  long long cash = 0, parent = 0, bank = 0;
};

TEST_F(Vouchers, TheServerNumbersVouchersPerBookAndConcurrentInsertsGetDistinctNumbers) {
  // An empty book: id 0 loads nothing; the template offers number 1 and type 3.
  auto none = refresh(0, 20, 1);
  EXPECT_EQ(none.status, 200);
  EXPECT_TRUE(none.body["obj"].is_null()) << none.text;
  // create returns an unsaved template carrying the next number and the default type, and it must
  // match the AccountingVoucher schema.
  auto fresh = get("/api/accvoucher/create/" + std::to_string(book));
  EXPECT_EQ(fresh.body["obj"]["voucherNumber"], 1);
  EXPECT_EQ(fresh.body["obj"]["voucherType"], 3);
  EXPECT_TRUE(schemaErrors(fresh.body["obj"], "AccountingVoucher").empty()) << fresh.text;

  const auto first = newVoucher();
  EXPECT_EQ(first["voucherNumber"], 1);  // the 77 sent is not taken
  EXPECT_EQ(first["voucherType"], 3);
  EXPECT_EQ(first["voucherDateTime"], "2024-05-01T10:00:00.000");
  EXPECT_TRUE(first["createdPointData"].is_object()) << first.dump();
  for (const auto& e : schemaErrors(first, "AccountingVoucher")) ADD_FAILURE() << e;

  // Six threads each insert four vouchers through their own client, all into the same book, so
  // that they race for numbers.
  constexpr int kThreads = 6, kEach = 4;
  std::vector<std::thread> threads;
  std::vector<std::vector<long long>> numbers(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto client = server.client();
      for (int i = 0; i < kEach; ++i) {
        auto r = client.post("/api/accvoucher/insert", header(0, book, "2024-06-01T00:00:00.000"),
                             account.accessToken);
        // A busy database may ask to come back; the client then sends again.
        while (r.status == 503 || r.status == 429) {
          r = client.post("/api/accvoucher/insert", header(0, book, "2024-06-01T00:00:00.000"), account.accessToken);
        }
        // A request that fails is simply not recorded, so a lost insert shows up in the count
        // check below.
        if (r.body["succeded"] == true) numbers[t].push_back(r.body["obj"]["voucherNumber"].get<long long>());
      }
    });
  }
  for (auto& t : threads) t.join();
  // The set starts with 1, the voucher made above. With 1 + 6 * 4 = 25 vouchers stored, a set of
  // 25 numbers means no number was handed out twice. A largest number of 25 then means the numbers
  // run 1..25 with no gap.
  std::set<long long> all{1};
  std::size_t stored = 1;
  for (const auto& list : numbers) {
    all.insert(list.begin(), list.end());
    stored += list.size();
  }
  EXPECT_EQ(stored, 1u + kThreads * kEach);
  EXPECT_EQ(all.size(), stored);
  EXPECT_EQ(*all.rbegin(), static_cast<long long>(stored));

  // Id 0 loads the latest; another book counts from 1 again.
  EXPECT_EQ(refresh(0, 20, 1).body["obj"]["voucherNumber"], static_cast<long long>(stored));
  long long other = 0;
  {
    soci::session sql(server.database().pool());
    other = server::createFiscalYear(sql, tenant, "سال دیگر", "2025-03-21T00:00:00.000", "2026-03-20T23:59:59.000");
  }
  // The other book starts on 2025-03-21, so this voucher's 2025-05-01 date lies inside it. The
  // voucher must be numbered 1 and keep the type 5 it was sent with.
  auto r = post("/api/accvoucher/insert", header(0, other, "2025-05-01T00:00:00.000", 5));
  EXPECT_EQ(r.body["obj"]["voucherNumber"], 1) << r.text;
  EXPECT_EQ(r.body["obj"]["voucherType"], 5);
}

TEST_F(Vouchers, LinesAreInsertedAtTheirNumberAndDeletedWithoutLeavingGaps) {
  const long long v = newVoucher()["voucherID"].get<long long>();
  struct Step {
    const char* what;
    std::function<Response()> run;
    const char* expected;  // descriptions in line order
  };
  // The returned closure copies v, number and text because it runs later, from the steps list.
  // this is captured so that the member store can be called.
  auto add = [&](long long number, const char* text, long long debit = 10) {
    return [=, this] { return store(line(v, 0, number, cash, debit, 0, text)); };
  };
  // The id is looked up only when the step runs. So drop(3) means the line numbered 3 after all
  // earlier steps, not at the time the list is built.
  auto drop = [&](long long number) { return [=, this] { return remove(v, lineId(v, number)); }; };
  // Trace: after "yaxbc" (5 lines), number 5 puts z just before c, giving "yaxbzc". Later, drop(3)
  // on "axbzcw" removes b, the third line. Each step also checks that the stored numbers and the
  // voucher row's totals stay in step.
  const std::vector<Step> steps = {
      {"append a", add(0, "a"), "a"},
      {"append b after the last", add(2, "b"), "ab"},
      {"a number past the end appends", add(99, "c"), "abc"},
      {"insert at 2 moves b and c down", add(2, "x"), "axbc"},
      {"insert at 1", add(1, "y"), "yaxbc"},
      {"insert at the last number", add(5, "z"), "yaxbzc"},
      {"a negative number appends", add(-3, "w"), "yaxbzcw"},
      {"delete the first", drop(1), "axbzcw"},
      {"delete in the middle", drop(3), "axzcw"},
      {"delete the last", drop(5), "axzc"},
  };
  for (const auto& step : steps) {
    auto r = step.run();
    ASSERT_EQ(r.body["succeded"], true) << step.what << ": " << r.text;
    EXPECT_EQ(order(v), step.expected) << step.what;
    expectConsistent(v, step.what);
    // Each description is one character, so the expected string's length is the line count the
    // reply must report.
    EXPECT_EQ(r.body["obj"]["accountingVoucherLinesCount"], static_cast<long long>(std::string(step.expected).size()));
  }

  // Changing a line keeps its number and moves the totals by the difference.
  const long long second = lineId(v, 2);
  auto changed = store(line(v, second, 4, cash, 0, 2500, "X"), 20, 1);
  ASSERT_EQ(changed.body["succeded"], true) << changed.text;
  EXPECT_EQ(order(v), "aXzc");
  EXPECT_EQ(changed.body["obj"]["sumCredit"], 2500);
  EXPECT_EQ(changed.body["obj"]["sumDebit"], 30);
  expectConsistent(v, "change");
  for (const auto& l : changed.body["obj"]["accountingVoucherLines"]) {
    for (const auto& e : schemaErrors(l, "AccountingVoucherLine")) ADD_FAILURE() << e;
    // Each returned line carries its account as a nested accountingCode object, here always cash.
    EXPECT_EQ(l["accountingCode"]["accountID"], cash);
  }

  // A line of another voucher is not this voucher's.
  const long long w = newVoucher()["voucherID"].get<long long>();
  // Both the delete and the change name v's line through voucher w, and both are refused. v is
  // then checked to be unchanged.
  EXPECT_EQ(remove(w, second).body["message"], server::msg::kLineNotFound);
  EXPECT_EQ(store(line(w, second, 1, cash, 5, 0)).body["message"], server::msg::kLineNotFound);
  expectConsistent(v, "foreign line");
}

TEST_F(Vouchers, AVoucherTakesLinesUpToTheCapAndThenRefusesNewOnes) {
  const long long v = newVoucher()["voucherID"].get<long long>();
  fill(v, kLinesCap);
  // Number 0 would append, and number 1 would shift all 60 lines down. Both are refused at the
  // cap.
  for (const long long number : {0LL, 1LL}) {  // appended, or inserted at the top
    auto r = store(line(v, 0, number, cash, 10, 0, "over"));
    EXPECT_EQ(r.body["succeded"], false) << r.text;
    EXPECT_EQ(r.body["message"], server::msg::kVoucherTooManyLines) << r.text;
  }
  expectConsistent(v, "refused");
  EXPECT_EQ(storedLines(v).size(), static_cast<std::size_t>(kLinesCap));
  // A line of a full voucher still changes; after a delete there is room again.
  const long long first = lineId(v, 1);
  // Changing a line adds none, so the cap does not apply. The delete then frees one slot, which
  // "back" takes.
  EXPECT_EQ(store(line(v, first, 1, cash, 70, 0, "changed")).body["succeded"], true);
  ASSERT_EQ(remove(v, first).body["succeded"], true);
  EXPECT_EQ(store(line(v, 0, 0, cash, 10, 0, "back")).body["succeded"], true);
  expectConsistent(v, "after a delete");
  // Another voucher is not held back.
  const long long w = newVoucher()["voucherID"].get<long long>();
  EXPECT_EQ(store(line(w, 0, 0, cash, 10, 0)).body["succeded"], true);
}

TEST_F(Vouchers, ABatchOfLinesIsStoredWholeAfterTheLastLineOrNotAtAll) {
  const long long v = newVoucher()["voucherID"].get<long long>();
  fill(v, 2);
  // Sends all lines in one insertlines call. Page -1 asks for the last page, which with 5 lines
  // and a size of 20 is the whole voucher.
  auto batch = [&](const json& lines, long long size = 20, long long page = -1) {
    return post("/api/accvoucher/insertlines?detailPageSize=" + std::to_string(size) +
                    "&detailPageNumber=" + std::to_string(page),
                json{{"voucherID", v}, {"fiscalYearID", book}, {"lines", lines}});
  };
  auto item = [&](long long accountId, const json& debit, const json& credit, const std::string& description) {
    return line(v, 0, 0, accountId, debit, credit, description);
  };
  // Three lines after the two there: numbered on, totals and page as one insert answers.
  auto r = batch(json::array({item(cash, 500, 0, "a"), item(bank, 0, 300, "b"), item(bank, 0, 200, "c")}));
  ASSERT_EQ(r.body["succeded"], true) << r.text;
  EXPECT_EQ(r.body["obj"]["accountingVoucherLinesCount"], 5);
  EXPECT_EQ(r.body["obj"]["accountingVoucherLines"].size(), 5u);
  EXPECT_EQ(r.body["obj"]["sumDebit"], 600);
  EXPECT_EQ(order(v), "12abc");
  expectConsistent(v, "a batch");

  // One bad line stores none, and the refusal names its row.
  struct Case {
    const char* what;
    json lines;
    int row;  // 0: the whole batch
    const char* message;
  };
  // An account in a second tenant's own tree, used to show that a line cannot name another
  // tenant's account.
  const long long foreign = [&] {
    const auto other = server.registerAccount("other", "pw");
    soci::session sql(server.database().pool());
    server::TenantDb db(sql, other.tenantId);
    return leaf(db, "9", "دیگر", server::insertAccountGroup(db, {0, "دیگر", 11, ""}), 0, 1);
  }();
  // row is the 1-based position of the bad line in the batch. In the fraction case, rows 1 and 3
  // are valid, so row 2 is named.
  const std::vector<Case> cases = {
      {"both sides", json::array({item(cash, 10, 0, "x"), item(cash, 10, 10, "y")}), 2, server::msg::kLineOneSide},
      {"no amount", json::array({item(cash, 0, 0, "x")}), 1, server::msg::kLineOneSide},
      {"a fraction", json::array({item(cash, 10, 0, "x"), item(cash, 1.5, 0, "y"), item(cash, 10, 0, "z")}), 2,
       server::msg::kLineAmountInvalid},
      {"a parent account", json::array({item(parent, 10, 0, "x")}), 1, server::msg::kLineAccountInvalid},
      {"another tenant's account", json::array({item(cash, 10, 0, "x"), item(foreign, 10, 0, "y")}), 2,
       server::msg::kLineAccountInvalid},
      {"past the voucher's cap", json::array(), 0, server::msg::kVoucherTooManyLines},
      {"empty", json::array(), 0, server::msg::kBatchEmpty},
  };
  // c is a copy, so the cap case can fill its lines here. 56 lines on top of the 5 stored make 61,
  // one past the cap of 60, and the whole batch must be refused.
  for (auto c : cases) {
    if (std::string(c.what) == "past the voucher's cap") {
      for (long long i = 0; i < kLinesCap - 4; ++i) c.lines.push_back(item(cash, 1, 0, "x"));
    }
    const auto refused = batch(c.lines);
    EXPECT_EQ(refused.body["succeded"], false) << c.what << ": " << refused.text;
    const std::string message = refused.body["message"].get<std::string>();
    // A row-level refusal is kBatchRow, the row number, ": " and the line's own message. A
    // whole-batch refusal is the message alone.
    const std::string expected =
        c.row ? std::string(server::msg::kBatchRow) + std::to_string(c.row) + ": " + c.message : c.message;
    EXPECT_EQ(message, expected) << c.what;
    EXPECT_EQ(order(v), "12abc") << c.what;
    expectConsistent(v, c.what);
  }
  // Up to the cap is taken.
  json rest = json::array();
  // i runs from 5 to 59, which is 55 lines. That brings the voucher from 5 lines to exactly 60.
  for (long long i = 5; i < kLinesCap; ++i) rest.push_back(item(cash, 1, 0, "."));
  ASSERT_EQ(batch(rest).body["succeded"], true);
  EXPECT_EQ(storedLines(v).size(), static_cast<std::size_t>(kLinesCap));
  expectConsistent(v, "to the cap");
  // A certified voucher takes no batch.
  const long long w = newVoucher()["voucherID"].get<long long>();
  fill(w, 2);
  // fill(w, 2) balances w, so certification succeeds. The batch is then refused and w keeps its
  // two lines.
  ASSERT_EQ(action("certainchange", w).body["succeded"], true);
  const auto certified = post("/api/accvoucher/insertlines",
                              json{{"voucherID", w}, {"fiscalYearID", book}, {"lines", json::array({item(cash, 1, 0, "x")})}});
  EXPECT_EQ(certified.body["message"], server::msg::kVoucherCertified) << certified.text;
  EXPECT_EQ(storedLines(w).size(), 2u);
}

TEST_F(Vouchers, PastedLinesAreCheckedRowByRowByTheirFullCodeAndNothingIsStored) {
  const long long v = newVoucher()["voucherID"].get<long long>();
  fill(v, 2);
  // A row names its account either by a code string (accountCode) or by an id (accountID).
  auto row = [&](const json& code, const json& debit, const json& credit) {
    json item = {{"lineDescription", "شرح"}, {"debit", debit}, {"credit", credit}};
    if (code.is_string()) item["accountCode"] = code;
    if (code.is_number()) item["accountID"] = code;
    return item;
  };
  // Rows in order: bank by its joined code with spaces around it, bank by its digits only, an
  // unknown code, the parent account, cash with both sides filled, and cash by id with 1.5. The
  // last four are refused, hence refused is 4.
  const auto r = post("/api/accvoucher/checklines",
                      json{{"voucherID", v},
                           {"fiscalYearID", book},
                           {"lines", json::array({row(" 2/01 ", 100, 0), row("201", 0, 100), row("9/99", 5, 0),
                                                  row("2", 5, 0), row("1", 5, 5), row(cash, 1.5, 0)})}});
  ASSERT_EQ(r.body["succeded"], true) << r.text;
  const auto& rows = r.body["obj"]["lines"];
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(r.body["obj"]["refused"], 4);
  EXPECT_EQ(rows[0]["accountID"], bank);
  // The code is trimmed and reported in its joined form.
  EXPECT_EQ(rows[0]["fullCode"], "2/01");
  EXPECT_TRUE(rows[0]["problem"].is_null());
  EXPECT_EQ(rows[1]["accountID"], bank);  // its digits alone
  const std::vector<std::string> problems = {std::string(server::msg::kLineAccountCodeUnknown) + "9/99",
                                             server::msg::kLineAccountInvalid, server::msg::kLineOneSide,
                                             server::msg::kLineAmountInvalid};
  for (std::size_t i = 0; i < problems.size(); ++i) {
    // The reply's row field is 1-based, so the problem at index 2 belongs to row 3.
    EXPECT_EQ(rows[i + 2]["row"], i + 3);
    EXPECT_EQ(rows[i + 2]["problem"], problems[i]) << i;
  }
  // An unknown code resolves to no account, so accountID is null.
  EXPECT_TRUE(rows[2]["accountID"].is_null());
  EXPECT_EQ(storedLines(v).size(), 2u);
  expectConsistent(v, "after a check");
}

TEST_F(Vouchers, EntryAndCertificationAtOnceOnABusyAccountAreNeverTurnedAway) {
  // A balanced voucher on both accounts is certified and uncertified while
  // lines go into it and into another voucher on the same accounts.
  const long long certified = newVoucher()["voucherID"].get<long long>();
  const long long other = newVoucher()["voucherID"].get<long long>();
  // A debit of 100 on cash and a credit of 100 on bank balance the voucher, so the first certify
  // can succeed.
  for (const auto& [side, debit, credit] : {std::tuple{cash, 100, 0}, {bank, 0, 100}}) {
    ASSERT_EQ(store(line(certified, 0, 0, side, debit, credit)).body["succeded"], true);
  }
  constexpr int kRounds = 20;
  std::atomic<int> turnedAway{0}, done{0};
  std::vector<std::string> unexpected;
  std::mutex mutex;
  // Answered: done, or refused for the state the other requests left (a
  // certified voucher takes no lines, an unbalanced one is not certified).
  auto note = [&](const Response& r, const std::string& what) {
    // Status 0 means no response arrived. Together with 503 and 429 it counts as being turned
    // away, which the test forbids.
    if (r.status == 503 || r.status == 429 || r.status == 0) {
      ++turnedAway;
    } else if ((r.status == 200 && (r.body["succeded"] == true || r.body["message"] == server::msg::kVoucherCertified)) ||
               (r.status == 409 && r.body["message"] == server::msg::kVoucherCertifyUnbalanced)) {
      ++done;
    } else {
      std::lock_guard lock(mutex);
      unexpected.push_back(what + ": " + r.text.substr(0, 200));
    }
  };
  std::vector<std::thread> threads;
  // One thread flips certification 20 times. Two others add 20 lines each, one into the certified
  // voucher and one into other.
  threads.emplace_back([&] {
    auto client = server.client();
    for (int i = 0; i < kRounds; ++i) {
      note(client.post("/api/accvoucher/certainchange",
                       json{{"voucherID", certified}, {"fiscalYearID", book}, {"pointID", 0}, {"tenantID", tenant}},
                       account.accessToken),
           "certify");
    }
  });
  for (const long long voucher : {certified, other}) {
    threads.emplace_back([&, voucher] {
      auto client = server.client();
      for (int i = 0; i < kRounds; ++i) {
        // Bank then cash, then the two again: both accounts' sums, in both orders.
        const long long side = (i % 4 < 2) == (voucher == other) ? bank : cash;
        // Even rounds debit 7 and odd rounds credit 7 on the same account. Each voucher is
        // therefore unbalanced after an even round and balanced again after the next one. A
        // certify in between may get the unbalanced refusal, and a line sent into the certified
        // voucher may get the certified refusal.
        note(client.post("/api/accvoucher/insertline?detailPageSize=20&detailPageNumber=-1",
                         line(voucher, 0, 0, side, i % 2 ? 0 : 7, i % 2 ? 7 : 0), account.accessToken),
             "entry");
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(turnedAway, 0);
  // Every one of the 3 * 20 requests must land in note's accepted branch.
  EXPECT_EQ(done, 3 * kRounds);
  for (const auto& u : unexpected) ADD_FAILURE() << u;
  expectConsistent(certified, "after the race");
  expectConsistent(other, "after the race");
  // The rolled-up sums are the lines' sums.
  soci::session sql(server.database().pool());
  // For each account, the net of all lines of vouchers that are not voided must equal the net kept
  // in account_turnover, whatever order the racing writes took.
  for (const long long a : {cash, bank}) {
    long long lines = 0, rolled = 0;
    sql << "SELECT COALESCE(SUM(l.debit - l.credit), 0) FROM accounting_voucher_lines l JOIN accounting_vouchers v "
           "ON v.voucher_id = l.voucher_id WHERE l.account_id = :a AND v.deleted_date_time IS NULL",
        soci::into(lines), soci::use(a);
    sql << "SELECT CAST(COALESCE(SUM(debit - credit), 0) AS BIGINT) FROM account_turnover WHERE account_id = :a",
        soci::into(rolled), soci::use(a);
    EXPECT_EQ(rolled, lines) << a;
  }
}

TEST_F(Vouchers, AmountsAreWholeRialsOnOneSideAndTotalsDoNotOverflow) {
  const long long v = newVoucher()["voucherID"].get<long long>();
  struct Case {
    json debit;
    json credit;
    const char* refusal;  // null: stored
  };
  // big is the largest long long. The case after it sends one more as an unsigned number, which no
  // signed 64-bit value can hold.
  const auto big = std::numeric_limits<long long>::max();
  // The stored cases are a debit of 1000, a credit of 1500000.0, a null debit with a credit of 7,
  // and the 10^15 cap as an integer and as a real. Every other case must be refused with the
  // message shown.
  const std::vector<Case> cases = {
      {1000, 0, nullptr},
      {0, 1500000.0, nullptr},  // the client writes reals
      {nullptr, 7, nullptr},
      {0, 0, server::msg::kLineOneSide},
      {nullptr, nullptr, server::msg::kLineOneSide},
      {5, 5, server::msg::kLineOneSide},
      {-5, 0, server::msg::kLineAmountInvalid},
      {0, -5, server::msg::kLineAmountInvalid},
      {10.5, 0, server::msg::kLineAmountInvalid},
      {"100", 0, server::msg::kLineAmountInvalid},
      {1000000000000000LL, 0, nullptr},  // the cap
      {0, 1000000000000000.0, nullptr},
      {1000000000000001LL, 0, server::msg::kLineAmountTooLarge},
      {0, 1000000000000001.0, server::msg::kLineAmountTooLarge},
      {9007199254740992.0, 0, server::msg::kLineAmountTooLarge},
      {big, 0, server::msg::kLineAmountTooLarge},
      {json(static_cast<unsigned long long>(big) + 1), 0, server::msg::kLineAmountTooLarge},
  };
  long long stored = 0;
  for (const auto& c : cases) {
    // dump labels each case with the values sent, e.g. "1000/0".
    const auto what = c.debit.dump() + "/" + c.credit.dump();
    auto r = store(line(v, 0, 0, cash, c.debit, c.credit));
    EXPECT_EQ(r.status, 200) << what;
    if (c.refusal) {
      EXPECT_EQ(r.body["succeded"], false) << what;
      EXPECT_EQ(r.body["message"], c.refusal) << what << ": " << r.text;
      // A refusal carries no voucher in obj.
      EXPECT_TRUE(r.body["obj"].is_null()) << what;
    } else {
      EXPECT_EQ(r.body["succeded"], true) << what << ": " << r.text;
      ++stored;
    }
    // After each case, the stored count must equal the number of accepted cases so far, so a
    // refused line leaves nothing behind.
    EXPECT_EQ(static_cast<long long>(storedLines(v).size()), stored) << what;
  }
  expectConsistent(v, "amounts");

  // A total up to the limit fits; one more rial on the same side does not,
  // and neither does changing a line to push the total over. (The first
  // voucher is voided so that the book's sums leave room.)
  ASSERT_EQ(action("delete", v).body["succeded"], true);
  const long long w = newVoucher(0, "بزرگ")["voucherID"].get<long long>();
  // Nine lines of kMaxLineAmount plus one line of rest - 10 bring the debit total to kMaxSum - 10.
  // A further 11 would pass kMaxSum by 1, while 10 reaches it exactly.
  const long long rest = server::kMaxSum - 9 * server::kMaxLineAmount;
  for (int i = 0; i < 9; ++i) ASSERT_EQ(store(line(w, 0, 0, cash, server::kMaxLineAmount, 0)).body["succeded"], true);
  ASSERT_EQ(store(line(w, 0, 0, bank, rest - 10, 0)).body["succeded"], true);
  auto over = store(line(w, 0, 0, bank, 11, 0));
  EXPECT_EQ(over.status, 200);
  EXPECT_EQ(over.body["succeded"], false);
  EXPECT_EQ(over.body["message"], server::msg::kVoucherTotalOverflow);
  ASSERT_EQ(store(line(w, 0, 0, bank, 10, 0)).body["succeded"], true);
  EXPECT_EQ(store(line(w, lineId(w, 11), 0, bank, 11, 0)).body["message"], server::msg::kVoucherTotalOverflow);
  // A credit line of the maximum amount leaves the debit total, already at the limit, untouched.
  ASSERT_EQ(store(line(w, 0, 0, cash, 0, server::kMaxLineAmount)).body["succeded"], true);
  expectConsistent(w, "overflow");
  EXPECT_EQ(refresh(w, 20, 1).body["obj"]["sumDebit"], server::kMaxSum);
}

// The rolled-up sums of the book (per account, voucher type and certified or
// not) equal the lines after every kind of change, stay whole numbers, and
// refuse a change that would take one past the limit.
TEST_F(Vouchers, RolledUpSumsStayExactAndWithinTheLimit) {
  const long long big = server::kMaxLineAmount;
  // Runs a query that yields one string column per row, with the tenant bound to :t. Each query
  // joins its fields with ':' so two result sets compare as plain vectors.
  auto rows = [&](const std::string& query) {
    soci::session sql(server.database().pool());
    std::vector<std::string> out;
    std::string row;
    soci::statement st = (sql.prepare << query, soci::into(row), soci::use(tenant));
    st.execute();
    while (st.fetch()) out.push_back(row);
    return out;
  };
  auto expectRollUpsMatchLines = [&](const std::string& after) {
    // Compares the stored rows with the same grouping recomputed from the lines: book, account,
    // type and certified flag, with voided vouchers left out. Both sides are ordered by the same
    // keys, so a missing, extra or wrong row shows up as a mismatch.
    const auto stored = rows(
        "SELECT fiscal_year_id || ':' || account_id || ':' || voucher_type || ':' || certified || ':' || "
        "line_count || ':' || debit || ':' || credit FROM account_turnover WHERE tenant_id = :t "
        "ORDER BY fiscal_year_id, account_id, voucher_type, certified");
    const auto fromLines = rows(
        "SELECT v.fiscal_year_id || ':' || l.account_id || ':' || v.voucher_type || ':' || "
        "(CASE WHEN v.certained_date_time IS NULL THEN 0 ELSE 1 END) || ':' || COUNT(*) || ':' || SUM(l.debit) || "
        "':' || SUM(l.credit) FROM accounting_vouchers v JOIN accounting_voucher_lines l "
        "ON l.tenant_id = v.tenant_id AND l.voucher_id = v.voucher_id "
        "WHERE v.tenant_id = :t AND v.deleted_date_time IS NULL GROUP BY v.fiscal_year_id, l.account_id, "
        "v.voucher_type, CASE WHEN v.certained_date_time IS NULL THEN 0 ELSE 1 END "
        "ORDER BY v.fiscal_year_id, l.account_id, v.voucher_type, CASE WHEN v.certained_date_time IS NULL THEN 0 "
        "ELSE 1 END");
    EXPECT_EQ(stored, fromLines) << after;
    // The sums by month hold the same lines by each voucher's Jalali month.
    const auto byMonth = rows(
        "SELECT fiscal_year_id || ':' || account_id || ':' || book_month || ':' || line_count || ':' || debit || "
        "':' || credit FROM account_month_turnover WHERE tenant_id = :t ORDER BY fiscal_year_id, account_id, "
        "book_month");
    const auto byMonthFromLines = rows(
        "SELECT v.fiscal_year_id || ':' || l.account_id || ':' || v.book_month || ':' || COUNT(*) || ':' || "
        "SUM(l.debit) || ':' || SUM(l.credit) FROM accounting_vouchers v JOIN accounting_voucher_lines l "
        "ON l.tenant_id = v.tenant_id AND l.voucher_id = v.voucher_id "
        "WHERE v.tenant_id = :t AND v.deleted_date_time IS NULL GROUP BY v.fiscal_year_id, l.account_id, "
        "v.book_month ORDER BY v.fiscal_year_id, l.account_id, v.book_month");
    EXPECT_EQ(byMonth, byMonthFromLines) << after;
    for (const auto& row : rows("SELECT substr(voucher_date_time, 1, 10) || ':' || book_month "
                                "FROM accounting_vouchers WHERE tenant_id = :t AND voucher_date_time IS NOT NULL")) {
      // book_month is the Jalali year times 100 plus the month. A date in month 2 of year 1403
      // must therefore have a book_month of 140302.
      const auto month = server::toJalali(server::civilOf(row.substr(0, 10)));
      EXPECT_EQ(row.substr(11), std::to_string(month.year * 100 + month.month)) << after << ": " << row;
    }
    // typeof is asked only on SQLite. The query finds any turnover row whose debit or credit is
    // stored as something other than an integer.
    if (!onPostgresql()) {
      EXPECT_TRUE(rows("SELECT turnover_id || '' FROM account_turnover WHERE tenant_id = :t AND "
                       "(typeof(debit) <> 'integer' OR typeof(credit) <> 'integer')")
                      .empty())
          << after;
    }
    // The browse with dates sums the lines, without dates the rolled-up rows: both agree.
    json filter = {{"fromDate", nullptr}, {"toDate", nullptr}, {"fromNumber", nullptr}, {"toNumber", nullptr},
                   {"voucherType", nullptr}, {"voucherState", false}, {"tenantID", tenant}, {"masterCode", 0},
                   {"masterLevel", 0}, {"slaveLevel", nullptr}, {"includeEmptyCodes", true}};
    // The header selects the book. The dated filter spans the book's whole range, so both browses
    // cover the same lines and must return the same obj.
    const httplib::Headers inBook = {{"X-Fiscal-Year-ID", std::to_string(book)}};
    auto plain = http.request("POST", "/api/accvoucher/brows", filter, account.accessToken, inBook);
    filter["fromDate"] = "2024-03-20T00:00:00";
    filter["toDate"] = "2025-03-20T00:00:00";
    auto dated = http.request("POST", "/api/accvoucher/brows", filter, account.accessToken, inBook);
    EXPECT_EQ(plain.status, 200) << after << ": " << plain.text;
    EXPECT_EQ(dated.status, 200) << after << ": " << dated.text;
    EXPECT_EQ(plain.body["obj"], dated.body["obj"]) << after;
  };
  auto typed = [&](long long type) {
    auto r = post("/api/accvoucher/insert", header(0, book, "2024-05-01T10:00:00.000", type));
    EXPECT_EQ(r.body["succeded"], true) << r.text;
    return r.body["obj"]["voucherID"].get<long long>();
  };
  // Each round adds a cash debit and a bank credit of amount, keeping the voucher balanced so it
  // can be certified.
  auto balanced = [&](long long voucher, int lines, long long amount) {
    for (int i = 0; i < lines; ++i) {
      ASSERT_EQ(store(line(voucher, 0, 0, cash, amount, 0)).body["succeded"], true);
      ASSERT_EQ(store(line(voucher, 0, 0, bank, 0, amount)).body["succeded"], true);
    }
  };
  auto refused = [&](const Response& r, const char* message, const std::string& what) {
    EXPECT_EQ(r.body["succeded"], false) << what << ": " << r.text;
    EXPECT_EQ(r.body["message"], message) << what;
    // Line refusals come with 200 and certification refusals with 409, so either is allowed.
    EXPECT_TRUE(r.status == 200 || r.status == 409) << what << ": " << r.status;
  };

  // Nine of the largest lines on each side of one voucher: each account's
  // slot holds 9 * 10^15, below the limit of 2^53 - 1.
  const long long first = typed(3);
  balanced(first, 9, big);
  expectRollUpsMatchLines("inserted");
  // Another voucher of the type on the same account would pass it.
  const long long second = typed(3);
  // The open type-3 row for cash already holds 9 * big. Another big would make 10 * big, past the
  // limit, so the line is refused.
  refused(store(line(second, 0, 0, cash, big, 0)), server::msg::kBookSumOverflow, "a line past the book's sum");
  // A voucher of another type counts in other rows; moving it to the full
  // type is refused.
  const long long closing = typed(5);
  // Type 5 lands in separate rows, so its big fits.
  balanced(closing, 1, big);
  auto closingHeader = refresh(closing, 20, 1).body["obj"];
  closingHeader["voucherType"] = 3;
  // Retyping closing to 3 would add its big to the full type-3 rows, so the update is refused.
  refused(post("/api/accvoucher/update", closingHeader), server::msg::kBookSumOverflow, "a type change");
  // Certifying moves the first voucher's lines to the certified rows, which
  // leaves room for the second among the open ones.
  ASSERT_EQ(action("certainchange", first).body["succeded"], true);
  expectRollUpsMatchLines("certified");
  balanced(second, 1, big);
  expectRollUpsMatchLines("room after certifying");
  // Certifying second would add its big to certified rows already holding 9 * big. Uncertifying
  // first would add 9 * big to open rows holding second's big. Both are refused.
  refused(action("certainchange", second), server::msg::kBookSumOverflow, "certify past the certified sum");
  refused(action("certainchange", first), server::msg::kBookSumOverflow, "uncertify past the open sum");
  // Lines change on the same account, move to another and go.
  const long long changed = lineId(second, 1);
  ASSERT_EQ(store(line(second, changed, 0, cash, big - 5, 0)).body["succeded"], true);
  expectRollUpsMatchLines("a changed amount");
  ASSERT_EQ(store(line(second, changed, 0, bank, big - 5, 0)).body["succeded"], true);
  expectRollUpsMatchLines("a changed account");
  ASSERT_EQ(remove(second, changed).body["succeded"], true);
  expectRollUpsMatchLines("a deleted line");
  ASSERT_EQ(store(line(second, 0, 0, cash, big, 0)).body["succeded"], true);
  expectRollUpsMatchLines("refusals changed nothing");
  // Dated anew, a voucher's lines move to its new month, on the month's
  // first and last day alike.
  for (const char* date : {"2024-06-21T00:00:00.000", "2024-07-21T23:59:59.000", "2025-03-20T12:00:00.000"}) {
    auto redated = refresh(second, 20, 1).body["obj"];
    redated["voucherDateTime"] = date;
    ASSERT_EQ(post("/api/accvoucher/update", redated).body["succeded"], true) << date;
    expectRollUpsMatchLines(std::string("dated ") + date);
  }
  // Voiding frees the rows: once the open voucher is gone the first one is
  // uncertified again, and voided in turn.
  ASSERT_EQ(action("delete", closing).body["succeded"], true);
  expectRollUpsMatchLines("voided another type");
  ASSERT_EQ(action("delete", second).body["succeded"], true);
  ASSERT_EQ(action("certainchange", first).body["succeded"], true);
  expectRollUpsMatchLines("uncertified");
  ASSERT_EQ(action("delete", first).body["succeded"], true);
  expectRollUpsMatchLines("voided the largest");
  // A batch adds its lines to the rows once a statement: more lines than one
  // statement carries, on both accounts, into rows that already hold some.
  const long long batched = typed(3);
  balanced(batched, 1, 7);
  json lines = json::array();
  // i runs from 1 to 29, giving 58 lines, which with the 2 from balanced reach the cap of 60. Each
  // i adds a debit of i and a credit of i: cash then bank, or the reverse when i is a multiple of
  // 3.
  for (int i = 1; 2 * i + 2 <= kLinesCap; ++i) {
    lines.push_back(line(batched, 0, 0, i % 3 ? cash : bank, i, 0));
    lines.push_back(line(batched, 0, 0, i % 3 ? bank : cash, 0, i));
  }
  auto stored =
      post("/api/accvoucher/insertlines", json{{"voucherID", batched}, {"fiscalYearID", book}, {"lines", lines}});
  ASSERT_EQ(stored.body["succeded"], true) << stored.text;
  expectRollUpsMatchLines("a batch");
  // Certifying moves all 60 lines to the certified rows at once.
  ASSERT_EQ(action("certainchange", batched).body["succeded"], true);
  expectRollUpsMatchLines("a batch certified");
}

// The database itself never stores a rolled-up sum past 64 bits, and the
// upgrade rebuilds rows that an earlier overflow left wrong (SQLite).
TEST_F(Vouchers, TheDatabaseKeepsRolledUpSumsWhole) {
  const long long v = newVoucher()["voucherID"].get<long long>();
  ASSERT_EQ(store(line(v, 0, 0, cash, 700, 0)).body["succeded"], true);
  ASSERT_EQ(store(line(v, 0, 0, bank, 0, 700)).body["succeded"], true);
  soci::session sql(server.database().pool());
  // Adding the largest long long to 700 would pass 64 bits. The database must raise an error and
  // leave debit at 700.
  EXPECT_THROW(sql << "UPDATE account_turnover SET debit = debit + 9223372036854775807", soci::soci_error);
  long long debit = 0;
  sql << "SELECT debit FROM account_turnover WHERE account_id = :a", soci::into(debit), soci::use(cash);
  EXPECT_EQ(debit, 700);
  // The remaining steps use SQLite triggers and typeof, so the PostgreSQL run stops here.
  if (onPostgresql()) return;
  // A row as an overflow and its void left it: an integer again, but wrong.
  const auto& list = server::migrations(server.database().backend());
  // The rebuilding migration is found by the "exact_rollups" part of its file name. If that file
  // is renamed, the ASSERT_NE fails.
  const auto migration = std::find_if(list.begin(), list.end(), [](const server::Migration& m) {
    return std::string_view(m.fileName).find("exact_rollups") != std::string_view::npos;
  });
  ASSERT_NE(migration, list.end());
  // With the guarding triggers dropped, debit is set to the largest long long, pushed past it by
  // 10 and then brought back down. Afterwards the row no longer reads back as integer 700.
  server.database().execScript(sql, "DROP TRIGGER account_turnover_whole_insert; "
                                    "DROP TRIGGER account_turnover_whole_update; "
                                    "UPDATE account_turnover SET debit = 9223372036854775807 WHERE debit = 700; "
                                    "UPDATE account_turnover SET debit = debit + 10; "
                                    "UPDATE account_turnover SET debit = debit - 9223372036854775807;");
  std::string type;
  sql << "SELECT typeof(debit) || ':' || debit FROM account_turnover WHERE account_id = :a", soci::into(type),
      soci::use(cash);
  EXPECT_NE(type, "integer:700");
  {
    // The migration runs in a write transaction and commits. It must rebuild the row from the
    // lines and restore the triggers, so that the same overflow throws again.
    server::Transaction tx(server.database(), sql, server::Mode::Write);
    server.database().execScript(sql, migration->sql);
    tx.commit();
  }
  sql << "SELECT typeof(debit) || ':' || debit FROM account_turnover WHERE account_id = :a", soci::into(type),
      soci::use(cash);
  EXPECT_EQ(type, "integer:700");
  EXPECT_THROW(sql << "UPDATE account_turnover SET debit = debit + 9223372036854775807", soci::soci_error);
}

// A book's dates lie within 1900-2200 and around its vouchers; so do a
// filter's days.
TEST_F(Vouchers, BookDatesStayWithinTheYearsAndAroundTheirVouchers) {
  // The cases below move the book around this voucher, which is dated 2024-05-01 10:00.
  newVoucher();  // dated 2024-05-01
  auto save = [&](const std::string& path, long long id, const std::string& name, const std::string& start,
                  const std::string& end) {
    return post(path, json{{"fiscalYearID", id}, {"tenantID", tenant}, {"name", name}, {"description", ""},
                           {"startDate", start}, {"endDate", end}});
  };
  struct Case {
    const char* what;
    std::string path;
    long long id;
    std::string start, end;
    const char* refusal;  // null: stored
  };
  // Each case uses a distinct book name numbered by n. The insert cases make new books with id 0,
  // and the update cases move the fixture's book. 1900-01-01 and 2200-12-31 are accepted as the
  // range's ends. The last case starts exactly at the voucher's time, so a voucher on the start
  // instant counts as inside.
  const std::vector<Case> cases = {
      {"before 1900", "/api/fiscalyear/insert", 0, "1899-12-31T00:00:00", "1900-06-01T00:00:00",
       server::msg::kFiscalYearDateRange},
      {"after 2200", "/api/fiscalyear/insert", 0, "2200-06-01T00:00:00", "2201-01-01T00:00:00",
       server::msg::kFiscalYearDateRange},
      {"the year 9999", "/api/fiscalyear/insert", 0, "9999-01-01T00:00:00", "9999-12-31T23:59:59",
       server::msg::kFiscalYearDateRange},
      {"the first year", "/api/fiscalyear/insert", 0, "1900-01-01T00:00:00", "1900-12-31T23:59:59", nullptr},
      {"the last year", "/api/fiscalyear/insert", 0, "2200-01-01T00:00:00", "2200-12-31T23:59:59", nullptr},
      {"a book moved past its voucher", "/api/fiscalyear/update", book, "2024-06-01T00:00:00",
       "2025-05-31T23:59:59", server::msg::kFiscalYearPastVouchers},
      {"a book ending before its voucher", "/api/fiscalyear/update", book, "2024-03-20T00:00:00",
       "2024-04-30T23:59:59", server::msg::kFiscalYearPastVouchers},
      {"a book that still holds its voucher", "/api/fiscalyear/update", book, "2024-05-01T10:00:00",
       "2025-03-20T23:59:59", nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    auto r = save(c.path, c.id, "دفتر " + std::to_string(++n), c.start, c.end);
    EXPECT_EQ(r.status, 200) << c.what;
    if (c.refusal) {
      EXPECT_EQ(r.body["succeded"], false) << c.what << ": " << r.text;
      EXPECT_EQ(r.body["message"], c.refusal) << c.what;
    } else {
      EXPECT_EQ(r.body["succeded"], true) << c.what << ": " << r.text;
    }
  }
  // The stored range is the last one accepted.
  EXPECT_EQ(get("/api/fiscalyear/refresh/" + std::to_string(book) + "/" + std::to_string(tenant))
                .body["obj"]["startDate"],
            "2024-05-01T10:00:00.000");
  // A filter's last day of 9999 would compare before every date.
  json filter = {{"fromDate", nullptr}, {"toDate", "9999-12-31T00:00:00"}, {"voucherType", nullptr},
                 {"voucherState", false}, {"tenantID", tenant}, {"masterCode", 0}, {"masterLevel", 0},
                 {"includeEmptyCodes", true}};
  auto far = post("/api/accvoucher/brows", filter);
  EXPECT_EQ(far.status, 400);
  EXPECT_EQ(far.body["message"], server::msg::kFilterDateRange);
  // 2200-12-31 is within the range a filter may take, so the browse is accepted.
  filter["toDate"] = "2200-12-31T00:00:00";
  EXPECT_EQ(post("/api/accvoucher/brows", filter).status, 200);
}

TEST_F(Vouchers, ALineNamesAPostableAccountOfTheVouchersTenant) {
  const long long v = newVoucher()["voucherID"].get<long long>();
  const auto other = server.registerAccount("other", "pw");
  long long theirs = 0;
  {
    soci::session sql(server.database().pool());
    server::TenantDb db(sql, other.tenantId);
    const long long group = server::insertAccountGroup(db, {0, "گروه", 11, ""});
    theirs = leaf(db, "9", "حساب دیگری", group, 0, 1);
  }
  // The refused ids are an account of another tenant, parent (which has bank as a child), 0, and
  // an id with no account.
  const std::vector<std::pair<const char*, long long>> refused = {
      {"another tenant's account", theirs}, {"an account with children", parent}, {"no account", 0}, {"none such", 999999}};
  for (const auto& [what, id] : refused) {
    auto r = store(line(v, 0, 0, id, 10, 0));
    EXPECT_EQ(r.body["succeded"], false) << what;
    EXPECT_EQ(r.body["message"], server::msg::kLineAccountInvalid) << what;
  }
  EXPECT_TRUE(storedLines(v).empty());
  // bank is a leaf of this tenant, so it is accepted.
  EXPECT_EQ(store(line(v, 0, 0, bank, 10, 0)).body["succeded"], true);

  // The other tenant's user reaches neither the voucher nor its lines.
  auto theirStore = http.post("/api/accvoucher/insertline?detailPageSize=20&detailPageNumber=1",
                              line(v, 0, 0, theirs, 10, 0), other.accessToken);
  EXPECT_EQ(theirStore.body["succeded"], false);
  EXPECT_EQ(storedLines(v).size(), 1u);
}

TEST_F(Vouchers, CertifiedAndVoidedVouchersRefuseChangesAndOnlyABalancedVoucherIsCertified) {
  const long long v = newVoucher()["voucherID"].get<long long>();
  // A voucher with no lines cannot be certified, and the refusal comes as a 409.
  auto empty = action("certainchange", v);
  EXPECT_EQ(empty.status, 409);
  EXPECT_EQ(empty.body["message"], server::msg::kVoucherCertifyEmpty);
  ASSERT_EQ(store(line(v, 0, 0, cash, 1000, 0)).body["succeded"], true);
  ASSERT_EQ(store(line(v, 0, 0, bank, 0, 600)).body["succeded"], true);
  // A debit of 1000 against a credit of 600 is unbalanced. The extra credit of 400 balances it at
  // 1000 on each side.
  auto unbalanced = action("certainchange", v);
  EXPECT_EQ(unbalanced.status, 409);
  EXPECT_EQ(unbalanced.body["message"], server::msg::kVoucherCertifyUnbalanced);
  ASSERT_EQ(store(line(v, 0, 0, bank, 0, 400)).body["succeded"], true);

  auto certified = action("certainchange", v);
  ASSERT_EQ(certified.status, 200) << certified.text;
  EXPECT_TRUE(certified.body["obj"]["certainedDateTime"].is_string());
  EXPECT_TRUE(certified.body["obj"]["certainedPointData"].is_object());
  // The certify reply returns the whole voucher with its three lines.
  EXPECT_EQ(certified.body["obj"]["accountingVoucherLines"].size(), 3u);

  // Every change of a certified voucher is refused, and nothing is written.
  const auto before = storedLines(v).size();
  struct Refused {
    const char* what;
    std::function<Response()> run;
    int status;
  };
  // Changes to a certified voucher are refused with 200, and voiding it is refused with 409.
  const std::vector<Refused> refusals = {
      {"header", [&] { return post("/api/accvoucher/update", header(v, book, "2024-05-02T00:00:00.000", 3, "تغییر")); }, 200},
      {"new line", [&] { return store(line(v, 0, 0, cash, 5, 0)); }, 200},
      {"changed line", [&] { return store(line(v, lineId(v, 1), 0, cash, 5, 0)); }, 200},
      {"deleted line", [&] { return remove(v, lineId(v, 1)); }, 200},
      {"void", [&] { return action("delete", v); }, 409},
  };
  for (const auto& r : refusals) {
    auto reply = r.run();
    EXPECT_EQ(reply.status, r.status) << r.what;
    EXPECT_EQ(reply.body["succeded"], false) << r.what;
    EXPECT_EQ(reply.body["message"], server::msg::kVoucherCertified) << r.what << ": " << reply.text;
  }
  EXPECT_EQ(storedLines(v).size(), before);
  // The refused header update left the description as it was inserted.
  EXPECT_EQ(refresh(v, 20, 1).body["obj"]["description"], "سند");

  // Uncertified, it can be voided; voided, it stays loadable and refuses everything.
  auto uncertified = action("certainchange", v);
  ASSERT_EQ(uncertified.status, 200);
  EXPECT_TRUE(uncertified.body["obj"]["certainedDateTime"].is_null());
  auto voided = action("delete", v);
  ASSERT_EQ(voided.status, 200) << voided.text;
  EXPECT_TRUE(voided.body["obj"]["deletedDateTime"].is_string());
  EXPECT_EQ(voided.body["obj"]["voucherID"], v);
  // The same changes on a voided voucher are refused with kVoucherVoided instead.
  for (const auto& r : refusals) {
    auto reply = r.run();
    EXPECT_EQ(reply.body["message"], server::msg::kVoucherVoided) << r.what << ": " << reply.text;
  }
  auto certify = action("certainchange", v);
  EXPECT_EQ(certify.status, 409);
  EXPECT_EQ(certify.body["message"], server::msg::kVoucherVoided);
  auto loaded = refresh(v, 20, 1);
  EXPECT_EQ(loaded.status, 200);
  EXPECT_TRUE(loaded.body["obj"]["deletedDateTime"].is_string());

  // A voucher of another book is not found through this one.
  EXPECT_EQ(action("delete", 999999).status, 404);
}

TEST_F(Vouchers, PagesAreRangesOfLineNumbersClampedToTheVoucher) {
  const long long v = newVoucher()["voucherID"].get<long long>();
  fill(v, 45);
  struct Case {
    long long size;
    long long page;
    int status;
    long long first;  // first line number on the page
    std::size_t rows;
  };
  // With 45 lines: page 0 acts as page 1. Pages past the end, and page -1, give the last page,
  // 41..45. Size 10, page 5 covers 41..50, cut to 45. Size 50, page -1 holds all 45. Page -2 and
  // sizes below 1 or above 10000 answer 400.
  const std::vector<Case> cases = {
      {20, 1, 200, 1, 20},  {20, 0, 200, 1, 20},     {20, 2, 200, 21, 20},   {20, 3, 200, 41, 5},
      {20, 4, 200, 41, 5},  {20, -1, 200, 41, 5},    {20, 99999999999, 200, 41, 5}, {10, 5, 200, 41, 5},
      {10000, 1, 200, 1, 45}, {50, -1, 200, 1, 45},  {20, -2, 400, 0, 0},    {0, 1, 400, 0, 0},
      {-1, 1, 400, 0, 0},   {10001, 1, 400, 0, 0},   {3000000, 1, 400, 0, 0},
  };
  for (const auto& c : cases) {
    const auto what = std::to_string(c.size) + "/" + std::to_string(c.page);
    auto r = refresh(v, c.size, c.page);
    EXPECT_EQ(r.status, c.status) << what << ": " << r.text;
    if (c.status != 200) {
      EXPECT_FALSE(r.body.value("message", std::string()).empty()) << what;
      // Only sizes outside 1..10000 are checked for the page-size message. Page -2 only needs some
      // message.
      if (c.size > 10000 || c.size < 1) {
        EXPECT_EQ(r.body["message"], server::msg::kPageSizeInvalid) << what;
      }
      continue;
    }
    const auto& lines = r.body["obj"]["accountingVoucherLines"];
    ASSERT_EQ(lines.size(), c.rows) << what;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i]["lineNumber"], c.first + static_cast<long long>(i)) << what;
    }
    EXPECT_EQ(r.body["obj"]["accountingVoucherLinesCount"], 45);
  }
  // The line calls answer the page they are asked for, by the same rules.
  auto appended = store(line(v, 0, 0, cash, 100, 0, "46"), 20, -1);
  ASSERT_EQ(appended.body["succeded"], true);
  EXPECT_EQ(appended.body["obj"]["accountingVoucherLines"].size(), 6u);
  EXPECT_EQ(appended.body["obj"]["accountingVoucherLines"][5]["lineNumber"], 46);
  EXPECT_EQ(store(line(v, 0, 0, cash, 100, 0), 10001, 1).body["message"], server::msg::kPageSizeInvalid);
  auto deleted = remove(v, lineId(v, 21), 20, 9);
  ASSERT_EQ(deleted.body["succeded"], true);
  EXPECT_EQ(deleted.body["obj"]["accountingVoucherLines"][0]["lineNumber"], 41);
  // A voucher without lines has the one empty page 1.
  const long long w = newVoucher()["voucherID"].get<long long>();
  auto empty = refresh(w, 20, -1);
  EXPECT_EQ(empty.status, 200);
  EXPECT_TRUE(empty.body["obj"]["accountingVoucherLines"].empty());
}

TEST_F(Vouchers, UpdateStoresTheDateAndTypeSentAndKeepsThemWhenLeftOut) {
  const long long v = newVoucher()["voucherID"].get<long long>();
  auto r = post("/api/accvoucher/update", header(v, book, "2024-07-15T00:00:00.000", 7, "تغییر یافته"));
  ASSERT_EQ(r.body["succeded"], true) << r.text;
  EXPECT_EQ(r.body["obj"]["voucherDateTime"], "2024-07-15T00:00:00.000");
  EXPECT_EQ(r.body["obj"]["voucherType"], 7);
  // Update keeps the number given on insert, not the 77 sent.
  EXPECT_EQ(r.body["obj"]["voucherNumber"], 1);
  // A null date and a null type keep the stored 2024-07-15 and type 7.
  auto kept = post("/api/accvoucher/update", header(v, book, nullptr, nullptr, "بدون تاریخ"));
  ASSERT_EQ(kept.body["succeded"], true) << kept.text;
  EXPECT_EQ(kept.body["obj"]["voucherDateTime"], "2024-07-15T00:00:00.000");
  EXPECT_EQ(kept.body["obj"]["voucherType"], 7);
  EXPECT_EQ(kept.body["obj"]["description"], "بدون تاریخ");

  struct Case {
    const char* what;
    json body;
    const char* message;
  };
  // Types 2, 3, 5 and 7 are accepted elsewhere in this file; 4 is not. The first date is one hour
  // before the book's first instant, and the second is just after its end.
  const std::vector<Case> cases = {
      {"a type not in the list", header(v, book, nullptr, 4), server::msg::kVoucherTypeInvalid},
      {"a date before the book", header(v, book, "2024-03-19T23:00:00.000"), server::msg::kVoucherDateOutsideBook},
      {"a date after the book", header(v, book, "2025-03-21T00:00:00.000"), server::msg::kVoucherDateOutsideBook},
      {"not a date", header(v, book, "1403/01/01"), server::msg::kVoucherBadDate},
      {"another book", header(v, 999999, nullptr), server::msg::kFiscalYearNotFound},
      {"no such voucher", header(999999, book, nullptr), server::msg::kVoucherNotFound},
  };
  for (const auto& c : cases) {
    auto reply = post("/api/accvoucher/update", c.body);
    EXPECT_EQ(reply.status, 200) << c.what;
    EXPECT_EQ(reply.body["succeded"], false) << c.what;
    EXPECT_EQ(reply.body["message"], c.message) << c.what << ": " << reply.text;
  }
  // An insert needs a date, while an update may leave it out.
  auto noDate = post("/api/accvoucher/insert", header(0, book, nullptr));
  EXPECT_EQ(noDate.body["message"], server::msg::kVoucherDateMissing);
  // None of the refused updates changed the stored date.
  EXPECT_EQ(refresh(v, 20, 1).body["obj"]["voucherDateTime"], "2024-07-15T00:00:00.000");
}

TEST_F(Vouchers, BooksAndAccountsWithVouchersKeepWhatTheVouchersNeed) {
  long long spare = 0;
  {
    // spare is a second book with no vouchers, so it can be deleted.
    soci::session sql(server.database().pool());
    spare = server::createFiscalYear(sql, tenant, "سال بعد", "2025-03-21T00:00:00.000", "2026-03-20T23:59:59.000");
  }
  const long long v = newVoucher()["voucherID"].get<long long>();
  // v is voided but still tied to the book, so deleting the book is refused with 409.
  ASSERT_EQ(action("delete", v).status, 200);  // a voided voucher counts too
  auto refused = get("/api/fiscalyear/delete/" + std::to_string(book) + "/" + std::to_string(tenant));
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["message"], server::msg::kFiscalYearHasVouchers);
  EXPECT_EQ(get("/api/fiscalyear/delete/" + std::to_string(spare) + "/" + std::to_string(tenant)).status, 200);

  // An account with lines keeps its level and parent and gets no children.
  const long long w = newVoucher()["voucherID"].get<long long>();
  ASSERT_EQ(store(line(w, 0, 0, bank, 10, 0)).body["succeded"], true);
  // The same bank account, but with parentAccountID 0 it would move to the top level. Because bank
  // has a line, the update is refused.
  json moved = {{"accountID", bank}, {"accountCode", "01"}, {"accountName", "بانک ملی"}, {"accountTypeCode", 1},
                {"tenantID", tenant}, {"parentAccountID", 0}, {"formalType", 0}, {"relatedObjCode", 0},
                {"description", ""}, {"accountGroupCode", nullptr}, {"accountStateCode", 1}};
  soci::session sql(server.database().pool());
  long long group = 0;
  // The group is read from the database so that the update body names bank's real group.
  sql << "SELECT account_group_code FROM accounting_codes WHERE account_id = :a", soci::into(group), soci::use(bank);
  moved["accountGroupCode"] = group;
  auto r = post("/api/account/update", moved);
  EXPECT_EQ(r.body["message"], server::msg::kAccountHasLines) << r.text;
  auto renamed = moved;
  // Changing the type and the name while keeping the same parent is accepted, even on an account
  // with lines.
  renamed["accountTypeCode"] = 2;
  renamed["parentAccountID"] = parent;
  renamed["accountName"] = "بانک ملی مرکزی";
  EXPECT_EQ(post("/api/account/update", renamed).body["succeded"], true);
  json child = {{"accountID", 0}, {"accountCode", "001"}, {"accountName", "شعبه"}, {"accountTypeCode", 3},
                {"tenantID", tenant}, {"parentAccountID", bank}, {"formalType", 0}, {"relatedObjCode", 0},
                {"description", ""}, {"accountGroupCode", group}, {"accountStateCode", 1}};
  // bank has lines, so it cannot take a child account.
  EXPECT_EQ(post("/api/account/insert", child).body["message"], server::msg::kAccountParentHasLines);
}

TEST_F(Vouchers, TheAccountTreeSumsTheLinesOfTheBooksVouchersThatAreNotVoided) {
  const long long v = newVoucher()["voucherID"].get<long long>();
  ASSERT_EQ(store(line(v, 0, 0, bank, 700, 0)).body["succeded"], true);
  ASSERT_EQ(store(line(v, 0, 0, cash, 0, 700)).body["succeded"], true);
  const long long voided = newVoucher()["voucherID"].get<long long>();
  // The voided voucher's 5 on bank must not appear in any sum.
  ASSERT_EQ(store(line(voided, 0, 0, bank, 5, 0)).body["succeded"], true);
  ASSERT_EQ(action("delete", voided).status, 200);
  auto tree = [&](const json& node, const json& type) {
    return post("/api/accvoucher/browstree", json{{"queryParam", ""}, {"tenantID", tenant}, {"fiscalYearID", book},
                                                  {"nodeCode", node}, {"nodeType", type}});
  };
  // With no node given, the tree answers the groups. The single group sums 700 on each side.
  auto groups = tree(nullptr, nullptr);
  ASSERT_EQ(groups.body["obj"].size(), 1u) << groups.text;
  EXPECT_EQ(groups.body["obj"][0]["sumDebit"], 700.0);
  EXPECT_EQ(groups.body["obj"][0]["sumCredit"], 700.0);
  // Level-1 nodes are keyed by their nodeCode, which for these accounts is the account id, so cash
  // and parent are looked up directly.
  std::map<long long, std::pair<double, double>> sums;
  const auto level1 = tree(groups.body["obj"][0]["nodeCode"], false);
  ASSERT_EQ(level1.body["obj"].size(), 2u) << level1.text;
  for (const auto& n : level1.body["obj"]) {
    sums[n["nodeCode"].get<long long>()] = {n["sumDebit"].get<double>(), n["sumCredit"].get<double>()};
  }
  EXPECT_EQ(sums[cash], std::make_pair(0.0, 700.0));
  // parent has no lines of its own. Its 700 debit comes from bank under it.
  EXPECT_EQ(sums[parent], std::make_pair(700.0, 0.0));  // its child's line
  auto children = tree(parent, true);
  EXPECT_EQ(children.body["obj"][0]["sumDebit"], 700.0);
}

TEST_F(Vouchers, SearchFindsVouchersByFiltersAndPostableAccountsByTheirJoinedCode) {
  const long long a = newVoucher(0, "خرید کالا")["voucherID"].get<long long>();
  const long long b = newVoucher(0, "فروش")["voucherID"].get<long long>();
  // b becomes type 2 through update, and a is balanced and certified, so the state and type
  // filters split the two vouchers.
  post("/api/accvoucher/update", header(b, book, nullptr, 2, "فروش"));
  ASSERT_EQ(store(line(a, 0, 0, cash, 10, 0)).body["succeded"], true);
  ASSERT_EQ(store(line(a, 0, 0, bank, 0, 10)).body["succeded"], true);
  ASSERT_EQ(action("certainchange", a).status, 200);
  // The search path is the key, page 1 and the query text. params adds filters.
  auto search = [&](const std::string& key, const std::string& query, const std::string& params) {
    return get("/api/search/" + key + "/1/" + query + "?tenantID=" + std::to_string(tenant) + params);
  };
  auto ids = [](const Response& r) {
    std::vector<long long> out;
    for (const auto& row : r.body["results"]) {
      out.push_back(row.contains("voucherID") ? row["voucherID"].get<long long>() : row["accountID"].get<long long>());
    }
    return out;
  };
  struct Case {
    const char* key;
    std::string query;
    std::string params;
    std::vector<long long> expected;
  };
  // The expected lists are in the order the results must come back: with both vouchers, b comes
  // before a. voucherType=0 returns both, so 0 filters by no type. A book id of book + 1000 holds
  // neither voucher. The account search lists only the postable accounts, cash and bank, not
  // parent.
  const std::vector<Case> cases = {
      {"accountingVoucher", "-", "", {b, a}},
      {"accountingVoucher", "-", "&voucherState=1", {a}},
      {"accountingVoucher", "-", "&voucherState=0", {b}},
      {"accountingVoucher", "-", "&voucherType=2", {b}},
      {"accountingVoucher", "-", "&voucherType=0", {b, a}},
      {"accountingVoucher", "-", "&fiscalYearID=" + std::to_string(book + 1000), {}},
      {"accountingVoucher", "%D8%AE%D8%B1%DB%8C%D8%AF", "", {a}},  // "خرید"
      {"accountingCodeVoucher", "-", "", {cash, bank}},
      {"accountingCodeVoucher", "201", "", {bank}},  // 2/01 typed without the slash
      {"accountingCodeVoucher", "-", "&accType=2&voucherType=0&fiscalYearID=" + std::to_string(book), {bank}},
  };
  for (const auto& c : cases) {
    auto r = search(c.key, c.query, c.params);
    EXPECT_EQ(r.body["succeded"], true) << c.key << c.params << ": " << r.text;
    EXPECT_EQ(ids(r), c.expected) << c.key << " " << c.query << c.params;
  }
  // The certified row is checked against the voucher schema and carries a's debit total of 10.
  auto row = search("accountingVoucher", "-", "&voucherState=1").body["results"][0];
  for (const auto& e : schemaErrors(row, "AccountingVoucher")) ADD_FAILURE() << e;
  EXPECT_EQ(row["sumDebit"], 10);
  EXPECT_EQ(search("accountingCodeVoucher", "-", "").body["allCount"], 2);
  // parent is not postable, so loading its children through the postable-account search is
  // refused.
  auto notPostable = get("/api/search/loadchildren/accountingCodeVoucher/1/" + std::to_string(parent) +
                         "?tenantID=" + std::to_string(tenant));
  EXPECT_EQ(notPostable.body["succeded"], false);
}

TEST_F(Vouchers, TheDemoCompanyHasAYearOfBalancedVouchers) {
  // prepareDemo runs twice. The counts below would grow if the second run added data.
  server::prepareDemo(server.database(), server.settings());
  server::prepareDemo(server.database(), server.settings());  // a second start adds nothing
  soci::session sql(server.database().pool());
  // All counts exclude the test tenant, so they cover only the demo data.
  long long vouchers = 0, certified = 0, voided = 0, longest = 0, unbalanced = 0, wrongTotals = 0, books = 0;
  sql << "SELECT COUNT(*), SUM(CASE WHEN certained_date_time IS NOT NULL THEN 1 ELSE 0 END), "
         "SUM(CASE WHEN deleted_date_time IS NOT NULL THEN 1 ELSE 0 END), MAX(line_count), "
         "SUM(CASE WHEN sum_debit <> sum_credit THEN 1 ELSE 0 END), COUNT(DISTINCT fiscal_year_id) "
         "FROM accounting_vouchers WHERE tenant_id <> :t",
      soci::into(vouchers), soci::into(certified), soci::into(voided), soci::into(longest), soci::into(unbalanced),
      soci::into(books), soci::use(tenant);
  EXPECT_GE(vouchers, 200);
  EXPECT_GE(certified, 1);
  EXPECT_EQ(voided, 1);
  // The demo's largest voucher has 2000 lines, far above the kLinesCap set on this server.
  EXPECT_EQ(longest, 2000);
  EXPECT_EQ(unbalanced, 0);
  EXPECT_EQ(books, 1);
  // The kept totals and counts are those of the lines, numbered 1..n, each on one side of a leaf account.
  sql << "SELECT COUNT(*) FROM accounting_vouchers v WHERE v.tenant_id <> :t AND (v.line_count <> "
         "(SELECT COUNT(*) FROM accounting_voucher_lines l WHERE l.voucher_id = v.voucher_id) OR v.sum_debit <> "
         "(SELECT COALESCE(SUM(debit), 0) FROM accounting_voucher_lines l WHERE l.voucher_id = v.voucher_id) OR "
         "v.line_count <> (SELECT COALESCE(MAX(line_number), 0) FROM accounting_voucher_lines l "
         "WHERE l.voucher_id = v.voucher_id))",
      soci::into(wrongTotals), soci::use(tenant);
  EXPECT_EQ(wrongTotals, 0);
  long long onParents = 0;
  // Finds lines on any account that another account names as its parent, i.e. on a non-postable
  // account.
  sql << "SELECT COUNT(*) FROM accounting_voucher_lines l WHERE l.tenant_id <> :t AND EXISTS (SELECT 1 FROM "
         "accounting_codes c WHERE c.parent_account_id = l.account_id)",
      soci::into(onParents), soci::use(tenant);
  EXPECT_EQ(onParents, 0);
  long long numbers = 0;
  sql << "SELECT MAX(voucher_number) FROM accounting_vouchers WHERE tenant_id <> :t", soci::into(numbers),
      soci::use(tenant);
  // With one book, the highest voucher number must equal the number of vouchers, the voided one
  // included.
  EXPECT_EQ(numbers, vouchers);
}

}  // namespace
}  // namespace kez::test
