// The dashboard's figures over the review company: the chosen accounts'
// balances, the book's months in the Jalali calendar, the result, the
// vouchers waiting for certification and the latest vouchers, each agreeing
// with the report that shows the same figure; and the choice of accounts
// with its refusals.
#include "review_fixture.h"

namespace kez::test {
namespace {

class Dashboard : public Review {
 protected:
  json figures(const std::string& today, long long year) {
    return ok(post("/api/dashboard/figures", {{"tenantID", tenant}, {"today", today}}, owner, inBook(year)),
              "figures " + today);
  }
  Response choose(const json& choice, const TestServer::Account& who) {
    json body = choice;
    body["tenantID"] = who.tenantId;
    return post("/api/dashboard/accounts", body, who);
  }
  static std::vector<json> column(const json& months, const char* key) {
    std::vector<json> out;
    for (const auto& m : months) out.push_back(m[key]);
    return out;
  }
};

TEST_F(Dashboard, FiguresOfTheBookAgreeWithItsReports) {
  // Before a choice there is no cash, receivable or payable figure.
  const auto unchosen = figures("2024-08-01", year1);
  EXPECT_TRUE(unchosen["cash"].is_null());
  EXPECT_TRUE(unchosen["payable"].is_null());
  EXPECT_EQ(column(unchosen["months"], "cash"), std::vector<json>(12, nullptr));

  ok(choose({{"cash", {cash}}, {"payable", {payables}}}, owner), "choose");
  const auto f = figures("2024-08-01T10:00:00", year1);
  EXPECT_EQ(f["cash"], 1600);
  EXPECT_EQ(f["payable"], 300);
  EXPECT_TRUE(f["receivable"].is_null());
  EXPECT_EQ(f["income"], 500);
  EXPECT_EQ(f["expense"], 200);
  EXPECT_EQ(f["net"], 300);
  EXPECT_EQ(f["uncertified"], 1);  // #3; the voided #5 counts nowhere
  ASSERT_EQ(f["accounts"].size(), 2u);
  EXPECT_EQ(f["accounts"][0]["kind"], "cash");
  EXPECT_EQ(f["accounts"][0]["fullCode"], "1");

  // Farvardin 1403 starts on 2024-03-20; Mordad (the fifth month) holds today.
  const auto& months = f["months"];
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(f["currentMonth"], 4);
  EXPECT_EQ(months[0]["year"], 1403);
  EXPECT_EQ(months[0]["month"], 1);
  EXPECT_EQ(months[0]["fromDate"], "2024-03-20T00:00:00");
  EXPECT_EQ(months[0]["toDate"], "2024-04-19T00:00:00");
  EXPECT_EQ(months[6]["fromDate"], "2024-09-22T00:00:00");  // Mehr, after six months of 31 days
  EXPECT_EQ(months[11]["toDate"], "2025-03-20T00:00:00");   // 1403 is a leap year: Esfand has 30 days
  EXPECT_EQ(column(months, "income"), (std::vector<json>{0, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(column(months, "expense"), (std::vector<json>{0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The balance at each month's end up to today's month.
  EXPECT_EQ(column(months, "cash"), (std::vector<json>{1000, 1500, 1300, 1600, 1600, nullptr, nullptr, nullptr, nullptr,
                                                       nullptr, nullptr, nullptr}));

  // The same figures as the reports over the whole book.
  auto all = filters({{"voucherType", nullptr}});
  all["tenantID"] = tenant;
  all["accountID"] = cash;
  const auto card = ok(post("/api/accreport/ledgercard", all, owner, inBook(year1)), "card");
  EXPECT_EQ(f["cash"].get<long long>(),
            card["totals"]["debit"].get<long long>() - card["totals"]["credit"].get<long long>());
  all.erase("accountID");
  const auto pl = ok(post("/api/accreport/profitloss", all, owner, inBook(year1)), "profit and loss");
  EXPECT_EQ(f["net"], pl["net"]);
  // A month's bars are the statement of that month.
  all["fromDate"] = months[1]["fromDate"];
  all["toDate"] = months[1]["toDate"];
  EXPECT_EQ(months[1]["income"], ok(post("/api/accreport/profitloss", all, owner, inBook(year1)), "month")["income"]);

  // The latest vouchers stored, newest first, without the voided one.
  std::vector<long long> numbers;
  for (const auto& v : f["latest"]) numbers.push_back(v["voucherNumber"].get<long long>());
  EXPECT_EQ(numbers, (std::vector<long long>{4, 3, 2, 1}));
  EXPECT_EQ(f["latest"][1]["voucherID"], openVoucher1);
  EXPECT_EQ(f["latest"][1]["certified"], false);
  EXPECT_EQ(f["latest"][1]["total"], 200);
  EXPECT_EQ(f["latest"][0]["certified"], true);

  // A book that is over shows every month's balance; a loss turns the result below zero.
  voucher(owner, year1, "2024-09-01T10:00:00", 3, {{costs, 1000, 0}, {box, 0, 1000}}, State::Open);
  const auto later = figures("2025-06-01", year1);
  EXPECT_EQ(later["currentMonth"], -1);
  EXPECT_EQ(later["net"], -700);
  EXPECT_EQ(later["uncertified"], 2);
  EXPECT_EQ(column(later["months"], "cash"),
            (std::vector<json>{1000, 1500, 1300, 1600, 1600, 600, 600, 600, 600, 600, 600, 600}));
}

TEST_F(Dashboard, AnEmptyBookAndAMonthWithoutVouchers) {
  ok(choose({{"cash", {box, bank}}, {"receivable", {melli}}}, owner), "choose");
  const long long empty = book(owner, "خالی", "2026-03-21T00:00:00", "2027-03-20T23:59:59");
  const auto f = figures("2026-05-01", empty);
  EXPECT_EQ(f["cash"], 0);
  EXPECT_EQ(f["receivable"], 0);
  EXPECT_EQ(f["net"], 0);
  EXPECT_EQ(f["uncertified"], 0);
  EXPECT_TRUE(f["latest"].empty());
  EXPECT_EQ(f["currentMonth"], 1);
  EXPECT_EQ(column(f["months"], "cash"), (std::vector<json>{0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, nullptr, nullptr, nullptr}));
  // The second book: its one voucher in its first month, nothing after.
  const auto second = figures("2025-05-01", year2);
  EXPECT_EQ(second["months"][0]["fromDate"], "2025-03-21T00:00:00");
  EXPECT_EQ(second["cash"], 7777);
  EXPECT_EQ(second["receivable"], 0);  // melli moves only in the first book
  EXPECT_EQ(column(second["months"], "cash")[1], 7777);
}

TEST_F(Dashboard, TheChoiceIsReplacedWholeAndRefusedWhenWrong) {
  ok(choose({{"cash", {cash}}, {"payable", {payables}}}, owner), "choose");
  const auto replaced = ok(choose({{"receivable", {melli, mellat}}}, owner), "replace");
  ASSERT_EQ(replaced.size(), 2u);
  EXPECT_EQ(replaced[0], (json{{"kind", "receivable"}, {"accountID", melli}}));
  EXPECT_EQ(replaced[1], (json{{"kind", "receivable"}, {"accountID", mellat}}));
  EXPECT_TRUE(figures("2024-08-01", year1)["cash"].is_null());

  const auto other = server.registerAccount("other", "pw");
  const long long foreign = account(other, "9", "دیگر", 1, 0, group(other, "دیگر", 11));
  struct Case {
    const char* what;
    json choice;
    int status;
  };
  const std::vector<Case> cases = {
      {"an account twice", {{"cash", {box}}, {"receivable", {box}}}, 400},
      {"a kind that is not a list", {{"cash", box}}, 400},
      {"an id that is not a number", {{"cash", {"x"}}}, 400},
      {"no such account", {{"cash", {999999}}}, 404},
      {"another company's account", {{"payable", {foreign}}}, 404},
  };
  for (const auto& c : cases) {
    const auto r = choose(c.choice, owner);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.text;
    EXPECT_FALSE(r.body["message"].get<std::string>().empty()) << c.what;
  }
  // Nothing refused was stored.
  EXPECT_EQ(figures("2024-08-01", year1)["accounts"].size(), 2u);
  // The other company reaches neither the owner's figures nor its choice.
  EXPECT_EQ(post("/api/dashboard/figures", {{"tenantID", tenant}}, other).status, 403);
  EXPECT_EQ(post("/api/dashboard/accounts", {{"tenantID", tenant}, {"cash", {cash}}}, other).status, 403);
  EXPECT_EQ(post("/api/dashboard/figures", {{"tenantID", other.tenantId}}, other, inBook(year1)).status, 404);
  EXPECT_EQ(post("/api/dashboard/figures", {{"tenantID", tenant}, {"today", "1403-13-01"}}, owner).status, 400);
}

}  // namespace
}  // namespace kez::test
