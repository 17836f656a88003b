// Closing a book's year and locking its dates, on both back ends, over the
// API: the closing vouchers and the next book's opening by hand-computed
// figures, the refusals, reopening back to the state before, and the lock
// against every kind of voucher change.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "review_fixture.h"
#include "support.h"

namespace kez::test {
namespace {

class Closing : public Review {
 protected:
  json yearBody(long long year, const json& more = json::object()) const {
    json body = {{"tenantID", tenant}, {"fiscalYearID", year}};
    body.update(more);
    return body;
  }
  Response preview(long long year, const json& more = json::object()) {
    return post("/api/fiscalyear/closingpreview", yearBody(year, more), owner);
  }
  Response close(long long year) {
    return post("/api/fiscalyear/close", yearBody(year, {{"resultAccountID", capital}}), owner);
  }
  Response reopen(long long year) { return post("/api/fiscalyear/reopen", yearBody(year), owner); }
  Response lock(long long year, const json& day) { return post("/api/fiscalyear/lock", yearBody(year, {{"lockDate", day}}), owner); }
  json readYear(long long year) {
    return ok(http.get("/api/fiscalyear/refresh/" + std::to_string(year) + "/" + std::to_string(tenant),
                       owner.accessToken),
              "refresh book");
  }
  json readVoucher(long long id, long long year) {
    return ok(http.get("/api/accvoucher/refresh/" + std::to_string(id) + "/" + std::to_string(year) + "/100/1",
                       owner.accessToken),
              "refresh voucher");
  }
  json key(long long voucher, long long year) const {
    return {{"voucherID", voucher}, {"fiscalYearID", year}, {"pointID", 0}, {"tenantID", tenant}};
  }
  // Each account's lines of a voucher: debit minus credit, by account id.
  std::map<long long, long long> linesOf(const json& voucher) {
    std::map<long long, long long> out;
    for (const auto& l : voucher["accountingVoucherLines"]) {
      out[l["accountID"].get<long long>()] += l["debit"].get<long long>() - l["credit"].get<long long>();
    }
    return out;
  }
  // The certified figures of the book's top-level accounts.
  Figures certified(long long year) { return browseFigures(filters({{"voucherState", true}}), year); }
};

// A refusal either way a route answers one, with its message.
std::string refusal(const Response& r) {
  EXPECT_EQ(r.body["succeded"], false) << r.text;
  EXPECT_TRUE(r.status == 200 || r.status == 409) << r.status << " " << r.text;
  return r.body.value("message", std::string());
}

TEST_F(Closing, TheYearClosesIntoTheResultAccountAndTheNextBookOpensWithItsBalances) {
  // The uncertified #3 stands in the way, by number.
  const auto first = ok(preview(year1), "preview");
  EXPECT_EQ(first["uncertifiedVouchers"], json::array({{{"voucherID", openVoucher1}, {"voucherNumber", 3}}}));
  EXPECT_EQ(first["uncertifiedCount"], 1);
  ASSERT_EQ(first["resultAccounts"].size(), 1u);
  EXPECT_EQ(first["resultAccounts"][0]["accountID"], capital);
  EXPECT_NE(refusal(close(year1)).find("3"), std::string::npos);
  EXPECT_EQ(readYear(year1)["closed"], false);

  ok(post("/api/accvoucher/certainchange", key(openVoucher1, year1), owner), "certify #3");
  const auto balanceBefore = loadBalance(owner, year1);
  const auto figuresBefore = certified(year1);

  // Sales 500 - costs 200 = a profit of 300 into capital. By account
  // (debit minus credit): box 1000, melli 500, mellat 100, payables -300,
  // capital -1000 and then -1300.
  const auto plan = ok(preview(year1, {{"resultAccountID", capital}}), "preview with capital");
  EXPECT_TRUE(plan["uncertifiedVouchers"].empty());
  EXPECT_EQ(plan["nextFiscalYear"]["fiscalYearID"], year2);
  std::map<long long, std::pair<long long, long long>> balances;
  for (const auto& b : plan["balances"]) {
    balances[b["accountID"].get<long long>()] = {b["before"].get<long long>(), b["after"].get<long long>()};
  }
  const std::map<long long, std::pair<long long, long long>> expectedBalances = {
      {box, {1000, 1000}},    {melli, {500, 500}}, {mellat, {100, 100}}, {payables, {-300, -300}},
      {capital, {-1000, -1300}}, {sales, {-500, 0}}, {costs, {200, 0}}};
  EXPECT_EQ(balances, expectedBalances);
  ASSERT_EQ(plan["vouchers"].size(), 3u);
  const std::vector<std::tuple<long long, long long, long long>> expectedVouchers = {
      {5, 3, 500}, {7, 5, 1600}, {2, 5, 1600}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& v = plan["vouchers"][i];
    EXPECT_EQ(std::make_tuple(v["voucherType"].get<long long>(), v["lineCount"].get<long long>(),
                              v["debit"].get<long long>()),
              expectedVouchers[i]);
    EXPECT_EQ(v["debit"], v["credit"]);
  }

  const auto done = ok(close(year1), "close");
  EXPECT_EQ(done["fiscalYear"]["closed"], true);
  EXPECT_EQ(done["fiscalYear"]["lockDate"], "2025-03-20");
  EXPECT_EQ(done["nextFiscalYear"]["fiscalYearID"], year2);

  // Every account of the closed book nets to zero.
  for (const auto& [code, sums] : certified(year1)) EXPECT_EQ(sums.debit, sums.credit) << code;
  const auto closingVoucher = readVoucher(done["closingVoucherID"].get<long long>(), year1);
  EXPECT_EQ(linesOf(closingVoucher), (std::map<long long, long long>{{sales, 500}, {costs, -200}, {capital, -300}}));
  EXPECT_FALSE(closingVoucher["certainedDateTime"].is_null());
  EXPECT_EQ(closingVoucher["voucherDateTime"], "2025-03-20T23:59:59.000");
  EXPECT_EQ(closingVoucher["lockDate"], "2025-03-20");

  // The opening carries each permanent balance, on the next book's first day.
  const auto opening = readVoucher(done["openingVoucherID"].get<long long>(), year2);
  EXPECT_EQ(opening["voucherType"], 2);
  EXPECT_EQ(opening["voucherDateTime"], "2025-03-21T00:00:00.000");
  EXPECT_FALSE(opening["certainedDateTime"].is_null());
  EXPECT_EQ(linesOf(opening), (std::map<long long, long long>{
                                  {box, 1000}, {melli, 500}, {mellat, 100}, {payables, -300}, {capital, -1300}}));

  // Closing again, or writing into the closed year, is refused; its lock stays.
  EXPECT_FALSE(refusal(close(year1)).empty());
  EXPECT_FALSE(refusal(lock(year1, nullptr)).empty());
  const auto late = post("/api/accvoucher/insert",
                         {{"voucherID", 0}, {"tenantID", tenant}, {"fiscalYearID", year1}, {"voucherType", 3},
                          {"description", "دیر"}, {"voucherDateTime", "2024-12-01T10:00:00"}},
                         owner);
  EXPECT_NE(refusal(late).find("۱۴۰۳/۱۲/۳۰"), std::string::npos) << late.text;

  // The next book's balance sheet on its first day is the closed one's.
  EXPECT_FALSE(refusal(reopen(year1)).empty()) << "book 2 has a voucher of its own";
  ok(post("/api/accvoucher/delete", key(openVoucher2, year2), owner), "void book 2's voucher");
  EXPECT_EQ(sectionTotals(loadBalance(owner, year2)["rows"]), sectionTotals(balanceBefore["rows"]));

  // Reopening puts the book back as it was before the closing.
  const auto reopened = ok(reopen(year1), "reopen");
  EXPECT_EQ(reopened["closed"], false);
  EXPECT_TRUE(reopened["lockDate"].is_null());
  EXPECT_EQ(certified(year1), figuresBefore);
  EXPECT_EQ(loadBalance(owner, year1), balanceBefore);
  EXPECT_FALSE(readVoucher(done["openingVoucherID"].get<long long>(), year2)["deletedDateTime"].is_null());
  EXPECT_TRUE(certified(year2).empty());
  EXPECT_FALSE(refusal(reopen(year1)).empty()) << "reopened twice";

  // And it closes again, into the same next book.
  const auto again = ok(close(year1), "close again");
  EXPECT_EQ(again["nextFiscalYear"]["fiscalYearID"], year2);
  EXPECT_EQ(linesOf(readVoucher(again["openingVoucherID"].get<long long>(), year2)), linesOf(opening));
}

TEST_F(Closing, ANextBookIsMadeWhenNoneFollowsAndAResultAccountMustBeEquity) {
  ok(post("/api/accvoucher/certainchange", key(openVoucher2, year2), owner), "certify book 2's voucher");
  for (const long long notEquity : {sales, box, cash, 999999LL}) {
    EXPECT_FALSE(refusal(preview(year2, {{"resultAccountID", notEquity}})).empty()) << notEquity;
  }
  // A book in the way of the year that would follow.
  const long long stray = book(owner, "سال ناجور", "2026-04-01T00:00:00", "2026-12-31T23:59:59");
  EXPECT_NE(refusal(close(year2)).find("سال ناجور"), std::string::npos);
  ok(http.get("/api/fiscalyear/delete/" + std::to_string(stray) + "/" + std::to_string(tenant), owner.accessToken),
     "delete the stray book");

  const auto done = ok(close(year2), "close");
  const auto next = done["nextFiscalYear"];
  // 1405 begins on 2026-03-21, the day after book 2 ends.
  EXPECT_EQ(next["startDate"], "2026-03-21T00:00:00.000");
  EXPECT_EQ(next["endDate"], "2027-03-20T23:59:59.000");
  EXPECT_EQ(next["closed"], false);
  const long long nextId = next["fiscalYearID"].get<long long>();
  const auto opening = readVoucher(done["openingVoucherID"].get<long long>(), nextId);
  EXPECT_EQ(linesOf(opening), (std::map<long long, long long>{{box, 7777}, {capital, -7777}}));
  // Nothing to close into the result: book 2 had no income or expense.
  EXPECT_TRUE(done["closingVoucherID"].is_null());
}

TEST_F(Closing, TheLockRefusesEveryChangeOnAndBeforeItsDayAndAllowsAfter) {
  // Not a month's end, outside the book, not a date at all.
  for (const json& bad : {json("2024-06-19"), json("2026-01-20"), json("2024-02-29"), json("پایان")}) {
    EXPECT_FALSE(refusal(lock(year1, bad)).empty()) << bad;
    EXPECT_TRUE(readYear(year1)["lockDate"].is_null()) << bad;
  }
  // 2024-06-20 ends Khordad 1403: #1 (03-20), #2 (05-10) and the open #3
  // (06-01) are locked; #4 (07-15) is not.
  EXPECT_EQ(ok(lock(year1, "2024-06-20T00:00:00"), "lock")["lockDate"], "2024-06-20");
  EXPECT_EQ(readVoucher(openVoucher1, year1)["lockDate"], "2024-06-20");

  auto header = [&](long long id, const std::string& date) {
    return json{{"voucherID", id}, {"tenantID", tenant}, {"fiscalYearID", year1}, {"voucherType", 3},
                {"description", "قفل"}, {"voucherDateTime", date}};
  };
  // A voucher after the lock, to move into it.
  const long long free = ok(post("/api/accvoucher/insert", header(0, "2024-06-21T00:00:00"), owner),
                            "insert the day after")["voucherID"]
                             .get<long long>();
  const auto firstLine = readVoucher(openVoucher1, year1)["accountingVoucherLines"][0]["voucherLineID"];
  const json line = {{"voucherLineID", 0}, {"voucherID", openVoucher1}, {"lineNumber", 0}, {"accountID", box},
                     {"debit", 1}, {"credit", 0}};
  struct Attempt {
    const char* what;
    std::string path;
    json body;
  };
  const std::vector<Attempt> refused = {
      {"insert on the lock day", "/api/accvoucher/insert", header(0, "2024-06-20T23:00:00")},
      {"insert before it", "/api/accvoucher/insert", header(0, "2024-04-01T10:00:00")},
      {"change a locked voucher", "/api/accvoucher/update", header(openVoucher1, "2024-09-01T10:00:00")},
      {"move a free voucher into the lock", "/api/accvoucher/update", header(free, "2024-06-01T10:00:00")},
      {"add a line", "/api/accvoucher/insertline", line},
      {"add lines", "/api/accvoucher/insertlines", {{"voucherID", openVoucher1}, {"lines", json::array({line})}}},
      {"delete a line", "/api/accvoucher/deleteline", {{"voucherID", openVoucher1}, {"voucherLineID", firstLine}}},
      {"void", "/api/accvoucher/delete", key(openVoucher1, year1)},
      {"certify", "/api/accvoucher/certainchange", key(openVoucher1, year1)},
  };
  for (const auto& a : refused) {
    const auto r = post(a.path, a.body, owner);
    EXPECT_NE(refusal(r).find("۱۴۰۳/۰۳/۳۱"), std::string::npos) << a.what << ": " << r.text;
  }
  EXPECT_EQ(readVoucher(openVoucher1, year1)["accountingVoucherLinesCount"], 2);
  EXPECT_TRUE(readVoucher(openVoucher1, year1)["certainedDateTime"].is_null());

  EXPECT_TRUE(readVoucher(free, year1)["lockDate"].is_null());
  ok(post("/api/accvoucher/update", header(free, "2024-09-01T10:00:00"), owner), "change a free voucher");

  // Unlocked, the voucher is certified; locked again, it is not uncertified.
  EXPECT_TRUE(ok(lock(year1, nullptr), "unlock")["lockDate"].is_null());
  ok(post("/api/accvoucher/certainchange", key(openVoucher1, year1), owner), "certify after the unlock");
  ok(lock(year1, "2024-06-20"), "lock again");
  EXPECT_NE(refusal(post("/api/accvoucher/certainchange", key(openVoucher1, year1), owner)).find("۱۴۰۳/۰۳/۳۱"),
            std::string::npos);
}

}  // namespace
}  // namespace kez::test
