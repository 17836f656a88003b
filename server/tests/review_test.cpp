// Account review over HTTPS on both back ends: the browse with its filters,
// the tree's sums, the balance sheet and its layout, on vouchers made through
// the API; and another tenant that neither sees nor moves these figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>

#include "demo.h"
#include "messages.h"
#include "review_fixture.h"
#include "support.h"

namespace kez::test {
namespace {

// Each case changes the default filters and compares book 1's top-level rows with sums added up by
// hand. For example, account 1 in all is Box 1000 + Melli 500 + Mellat 300 on the debit and Mellat
// 200 on the credit.
TEST_F(Review, TopLevelRowsAreTheHandComputedSumsOfEachFilter) {
  struct Case {
    const char* what;
    json changes;
    Figures expected;
  };
  // Counts certified and open vouchers of every type; the open #3 is where account 5's 200 and
  // account 1's credit of 200 come from.
  const Figures all = {{"1", {1800, 200}}, {"2", {0, 300}}, {"3", {0, 1000}}, {"4", {0, 500}}, {"5", {200, 0}}};
  // Vouchers #2 and #3 only: Melli 500 and Mellat's 200 credit in account 1, sales 500 and costs
  // 200.
  const Figures secondAndThird = {{"1", {500, 200}}, {"4", {0, 500}}, {"5", {200, 0}}};
  // A toDate reaches to the last second of its day, so #3 at 23:59:59 counts with a toDate of that
  // midnight. A fromDate of 18:00 on the day of #4 still takes #4 at 12:00. Type 5 named 40,000
  // times acts as the single type 5, an empty list counts nothing, and null means no type filter.
  const std::vector<Case> cases = {
      {"all of the book", {}, all},
      {"certified only", {{"voucherState", true}},
       {{"1", {1800, 0}}, {"2", {0, 300}}, {"3", {0, 1000}}, {"4", {0, 500}}}},
      {"to the day of #3, which counts to its last second", {{"toDate", "2024-06-01T00:00:00.000"}},
       {{"1", {1500, 200}}, {"3", {0, 1000}}, {"4", {0, 500}}, {"5", {200, 0}}}},
      {"to the day before #3", {{"toDate", "2024-05-31T00:00:00.000"}},
       {{"1", {1500, 0}}, {"3", {0, 1000}}, {"4", {0, 500}}}},
      {"from the day of #2 to the day of #3",
       {{"fromDate", "2024-05-10T00:00:00.000"}, {"toDate", "2024-06-01T00:00:00.000"}}, secondAndThird},
      {"a from date late in the day still takes the whole day", {{"fromDate", "2024-07-15T18:00:00.000"}},
       {{"1", {300, 0}}, {"2", {0, 300}}}},
      {"numbers 2 to 3", {{"fromNumber", 2}, {"toNumber", 3}}, secondAndThird},
      {"from number 4", {{"fromNumber", 4}}, {{"1", {300, 0}}, {"2", {0, 300}}}},
      {"closing vouchers only", {{"voucherType", {5}}}, {{"1", {300, 0}}, {"2", {0, 300}}}},
      {"opening and closing", {{"voucherType", {2, 5}}},
       {{"1", {1300, 0}}, {"2", {0, 300}}, {"3", {0, 1000}}}},
      {"closing named 40,000 times", {{"voucherType", std::vector<int>(40000, 5)}},
       {{"1", {300, 0}}, {"2", {0, 300}}}},
      {"closing named 40,000 times, with dates",
       {{"voucherType", std::vector<int>(40000, 5)}, {"fromDate", "2024-03-20T00:00:00"}},
       {{"1", {300, 0}}, {"2", {0, 300}}}},
      {"no type ticked", {{"voucherType", json::array()}}, {}},
      {"no type filter at all", {{"voucherType", nullptr}}, all},
      {"with accounts without turnover", {{"includeEmptyCodes", true}},
       [&] {
         // Account 6 joins with zero sums only because includeEmptyCodes is set.
         auto f = all;
         f["6"] = {};
         return f;
       }()},
      {"masterCode -1 is the top level too", {{"masterCode", -1}}, all},
      {"dates around the whole book", {{"fromDate", "2024-03-20T00:00:00"}, {"toDate", "2025-03-20T00:00:00"}}, all},
      {"certified, numbers around the whole book", {{"voucherState", true}, {"fromNumber", 1}, {"toNumber", 5}},
       {{"1", {1800, 0}}, {"2", {0, 300}}, {"3", {0, 1000}}, {"4", {0, 500}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(browseFigures(filters(c.changes), year1), c.expected) << c.what;
  }
  // Without a book every book of the tenant counts, within the dates given.
  auto bothBooks = all;
  // Without a header, book 2's open #1 (Box D7777 / Capital C7777) is added to book 1's figures.
  bothBooks["1"].debit += 7777;
  bothBooks["3"].credit += 7777;
  EXPECT_EQ(browseFigures(filters(), std::nullopt), bothBooks);
  // Dates that span only book 1 exclude book 2 again, even without a header.
  EXPECT_EQ(browseFigures(filters({{"fromDate", "2024-03-20T00:00:00.000"}, {"toDate", "2025-03-20T00:00:00.000"}}),
                          std::nullopt),
            all);
  // With book 2 in the header, only its single voucher counts.
  EXPECT_EQ(browseFigures(filters(), year2), (Figures{{"1", {7777, 0}}, {"3", {0, 7777}}}));

  // A level-1 row names its group as its parent.
  const auto rows = ok(browse(filters(), year1), "top");
  // Rows come back with cash first, so rows[0] is the cash row.
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0]["accountingCode"], cash);
  EXPECT_EQ(rows[0]["parentAccountName"], "دارایی");
  // parentTypeCode 0 marks a group as the parent. A detail row further down gives its parent
  // account's level instead, for example 2 under the bank.
  EXPECT_EQ(rows[0]["parentTypeCode"], 0);
  EXPECT_EQ(rows[0]["hasChild"], true);
}

// Without dates or numbers the sums come from the rolled-up sums, with them
// from the lines: after every kind of change both give the same figures.
TEST_F(Review, TheRolledUpSumsFollowEveryChangeOfALineOrAVoucher) {
  // around spans the whole book, so adding it changes no figure, while it makes the server read
  // from the lines instead of the rolled-up sums.
  const json around = {{"fromDate", "2024-03-20T00:00:00"}, {"toDate", "2025-03-20T00:00:00"}};
  // Compares the two readings under both certified settings, three type filters and two levels
  // (the top and the bank's children): 12 comparisons per call.
  auto agree = [&](const std::string& after) {
    for (const bool certified : {false, true}) {
      for (const json& types : {json{2, 3, 5, 7}, json{3}, json(nullptr)}) {
        auto plain = filters({{"voucherState", certified}, {"voucherType", types}, {"includeEmptyCodes", true}});
        auto withDates = plain;
        withDates.update(around);
        EXPECT_EQ(browseFigures(plain, year1), browseFigures(withDates, year1)) << after << " " << plain.dump();
        plain["masterCode"] = bank;
        plain["masterLevel"] = 1;
        withDates["masterCode"] = bank;
        withDates["masterLevel"] = 1;
        EXPECT_EQ(browseFigures(plain, year1), browseFigures(withDates, year1)) << after << " " << plain.dump();
      }
    }
  };
  // A new open voucher that moves 40 from Mellat to Melli, which the changes below then act on.
  const long long id = voucher(owner, year1, "2024-10-01T10:00:00", 3, {{melli, 40, 0}, {mellat, 0, 40}}, State::Open);
  const json key = {{"voucherID", id}, {"fiscalYearID", year1}, {"pointID", 0}, {"tenantID", tenant}};
  // Reads the stored lines back so that they can be changed under their own voucherLineIDs.
  const auto lines = ok(http.request("GET", "/api/accvoucher/refresh/" + std::to_string(id) + "/" +
                                                std::to_string(year1) + "/20/1",
                                     nullptr, owner.accessToken, {}),
                        "refresh")["accountingVoucherLines"];
  ASSERT_EQ(lines.size(), 2u);
  // Posting a line that keeps its voucherLineID changes that line: the first becomes Box D70, and
  // the second below becomes Mellat C70.
  auto line = lines[0];
  line["debit"] = 70;
  line["accountID"] = box;
  ok(post("/api/accvoucher/insertline", line, owner), "change a line");
  auto second = lines[1];
  second["credit"] = 70;
  ok(post("/api/accvoucher/insertline", second, owner), "change the other");
  agree("a changed line");
  // Box now holds 1000 from #1 plus the changed line's debit of 70.
  EXPECT_EQ(browseFigures(filters({{"masterCode", cash}, {"masterLevel", 1}}), year1).at("01"), (Sums{1070, 0}));
  // Deleting the credit line leaves the voucher at D70 alone; the two readings must still agree.
  ok(post("/api/accvoucher/deleteline", second, owner), "delete a line");
  agree("a deleted line");
  // With its ID cleared, the same line is inserted as a new one, which balances the voucher again.
  second["voucherLineID"] = 0;
  ok(post("/api/accvoucher/insertline", second, owner), "insert it again");
  // The same call is made twice: the first certifies and the second uncertifies.
  ok(post("/api/accvoucher/certainchange", key, owner), "certify");
  agree("certified");
  ok(post("/api/accvoucher/certainchange", key, owner), "uncertify");
  agree("uncertified");
  // The header is read again after the line changes so that the update carries current values;
  // only voucherType changes.
  auto header = ok(http.request("GET", "/api/accvoucher/refresh/" + std::to_string(id) + "/" +
                                           std::to_string(year1) + "/20/1",
                                nullptr, owner.accessToken, {}),
                   "refresh");
  // Type 7 is among the defaults in filters but used by no SetUp voucher, so a type-7 browse shows
  // this voucher alone.
  header["voucherType"] = 7;
  ok(post("/api/accvoucher/update", header, owner), "change the type");
  agree("a changed type");
  // Box D70 and Mellat C70 both roll up into account 1.
  EXPECT_EQ(browseFigures(filters({{"voucherType", {7}}}), year1), (Figures{{"1", {70, 70}}}));
  // Voiding takes the voucher out of every figure, so the type-7 browse is then empty.
  ok(post("/api/accvoucher/delete", key, owner), "void");
  agree("voided");
  EXPECT_EQ(browseFigures(filters({{"voucherType", {7}}}), year1), Figures{});
}

// For four filter sets, the children of cash, empty ones included, must add up to cash's top-level
// row. Where cash is missing from the top level, they must add up to zero.
TEST_F(Review, ChildrenAddUpToTheirMasterRowUnderTheSameFilters) {
  const std::vector<json> filterSets = {filters(), filters({{"voucherState", true}}),
                                        filters({{"toDate", "2024-06-01T00:00:00.000"}}),
                                        filters({{"voucherType", {5}}})};
  for (const auto& f : filterSets) {
    const auto top = browseFigures(f, year1);
    // Cash is the only level-1 account with sub-accounts in this chart, so it is the only parent
    // checked.
    for (const auto& [parent, code] : std::vector<std::pair<long long, std::string>>{{cash, "1"}}) {
      auto detail = f;
      detail["masterCode"] = parent;
      detail["masterLevel"] = 1;
      detail["includeEmptyCodes"] = true;
      Sums total;
      for (const auto& [childCode, sums] : browseFigures(detail, year1)) {
        total.debit += sums.debit;
        total.credit += sums.credit;
      }
      const auto it = top.find(code);
      EXPECT_EQ(total, it == top.end() ? Sums{} : it->second) << f.dump();
    }
  }
  auto detail = filters({{"masterCode", bank}, {"masterLevel", 1}});
  // Melli's D500 is from #2; Mellat's D300 is from #4 and its C200 from the open #3.
  EXPECT_EQ(browseFigures(detail, year1), (Figures{{"001", {500, 0}}, {"002", {300, 200}}}));
  const auto rows = ok(browse(detail, year1), "bank's children");
  ASSERT_EQ(rows.size(), 2u);
  // The second row is Mellat. Its full code joins its ancestors' codes with / and its full name
  // joins their names with " - ".
  EXPECT_EQ(rows[1]["fullAccountCode"], "1/02/002");
  EXPECT_EQ(rows[1]["fullAccountName"], "نقد - بانک - ملت");
  EXPECT_EQ(rows[1]["parentAccountName"], "بانک");
  EXPECT_EQ(rows[1]["parentTypeCode"], 2);
  EXPECT_EQ(rows[1]["hasChild"], false);
}

TEST_F(Review, TheTreeTheBrowseAndTheBalanceSheetAgreeOnEveryAccount) {
  // nodeType says what nodeCode names: false for a group, true for an account, and null with a
  // null code for the top.
  auto tree = [&](const json& nodeCode, const json& nodeType) {
    std::map<long long, Sums> out;
    const auto nodes = ok(post("/api/accvoucher/browstree",
                               {{"queryParam", ""}, {"tenantID", tenant}, {"fiscalYearID", year1},
                                {"nodeCode", nodeCode}, {"nodeType", nodeType}},
                               owner),
                          "tree");
    for (const auto& n : nodes) {
      out[n["nodeCode"].get<long long>()] = {n["sumDebit"].get<long long>(), n["sumCredit"].get<long long>()};
    }
    return out;
  };
  // Keys rows by accountingCode, the account ID, so that they can be compared with the tree's
  // nodeCode.
  auto browseById = [&](long long master) {
    std::map<long long, Sums> out;
    const auto rows = ok(browse(filters({{"masterCode", master}, {"masterLevel", 1}, {"includeEmptyCodes", true}}),
                                year1),
                         "browse");
    for (const auto& r : rows) {
      out[r["accountingCode"].get<long long>()] = {r["sumDebit"].get<long long>(), r["sumCredit"].get<long long>()};
    }
    return out;
  };
  // The level-1 accounts of the assets group, then one level down, then the leaves.
  const auto groups = ok(post("/api/accvoucher/browstree",
                              {{"queryParam", ""}, {"tenantID", tenant}, {"fiscalYearID", year1},
                               {"nodeCode", nullptr}, {"nodeType", nullptr}},
                              owner),
                         "tree top");
  ASSERT_FALSE(groups.empty());
  // The first top node is the assets group. Its sums are cash's 1800 and 200, since the idle
  // account has no lines.
  EXPECT_EQ(groups[0]["sumDebit"], 1800);
  EXPECT_EQ(groups[0]["sumCredit"], 200);
  const auto top = tree(groups[0]["nodeCode"], false);
  EXPECT_EQ(top.at(cash), (Sums{1800, 200}));
  // An account node's children in the tree must equal the browse's detail rows for the same
  // account, empty ones included.
  EXPECT_EQ(tree(cash, true), browseById(cash));
  EXPECT_EQ(tree(bank, true), browseById(bank));

  // Every balance row is a leaf whose sums are the tree's and the browse's.
  const auto balance = loadBalance(owner, year1);
  const auto leaves = browseById(bank);
  std::map<long long, Sums> rows;
  for (const auto& row : balance["rows"]) {
    EXPECT_TRUE(schemaErrors(row, "BalanceData").empty()) << row.dump();
    rows[row["accountID"].get<long long>()] = {row["sumDebit"].get<long long>(), row["sumCredit"].get<long long>()};
  }
  EXPECT_EQ(rows.at(melli), leaves.at(melli));
  EXPECT_EQ(rows.at(mellat), leaves.at(mellat));
  EXPECT_EQ(rows.at(box), browseById(cash).at(box));
}

TEST_F(Review, TheBalanceSheetListsLeavesOnceUnderTheirSectionAndBalancesWithTheCurrentResult) {
  const auto balance = loadBalance(owner, year1);
  // Each row becomes its section, full code, debit and credit, so that the whole list can be
  // compared in order.
  std::vector<std::tuple<long long, std::string, long long, long long>> rows;
  for (const auto& row : balance["rows"]) {
    // Every row carries the book and the tenant that were asked for.
    EXPECT_EQ(row["fiscalYearID"], year1);
    EXPECT_EQ(row["tenantID"], tenant);
    rows.emplace_back(row["groupEntityType"].get<long long>(), row["accountCode"].get<std::string>(),
                      row["sumDebit"].get<long long>(), row["sumCredit"].get<long long>());
  }
  // No income or expense rows, no parents; the result (sales 500 - costs 200) closes the equity.
  const decltype(rows) expected = {
      {11, "1/01", 1000, 0}, {11, "1/02/001", 500, 0}, {11, "1/02/002", 300, 200},
      {15, "2", 0, 300},     {17, "3", 0, 1000},       {17, "", 0, 300},
  };
  // The comparison is of an ordered vector, so sections must come in the order 11, 15, 17, with
  // the result row last and its code empty.
  EXPECT_EQ(rows, expected);
  const auto& last = balance["rows"].back();
  EXPECT_EQ(last["accountID"], 0);
  EXPECT_EQ(last["accountName"], server::msg::kCurrentResultName);
  const auto t = sectionTotals(balance["rows"]);
  // Assets: 1000 + 500 + (300 - 200) = 1600. The other side is payables 300 plus equity's 1000
  // capital and 300 result.
  EXPECT_EQ(t.at(11), 1600);
  EXPECT_EQ(t.at(11), t.at(15) + t.at(17));

  // A loss shows as a debit of the same row; once the result is closed into
  // equity the row goes.
  voucher(owner, year1, "2024-09-01T10:00:00", 3, {{costs, 1000, 0}, {box, 0, 1000}}, State::Open);
  // The new open loss of 1000 in costs turns the result from a 300 profit into 500 - 1200 = -700,
  // which shows as a debit.
  auto loss = loadBalance(owner, year1)["rows"].back();
  EXPECT_EQ(loss["accountName"], server::msg::kCurrentResultName);
  EXPECT_EQ(loss["sumDebit"], 700);
  EXPECT_EQ(loss["sumCredit"], 0);
  // The closing voucher moves the 700 loss into capital and clears the result accounts: costs 200
  // + 1000 = 1200 credited, and sales 500 debited.
  voucher(owner, year1, "2024-09-02T10:00:00", 5, {{capital, 700, 0}, {sales, 500, 0}, {costs, 0, 1200}},
          State::Open);
  const auto closed = loadBalance(owner, year1)["rows"];
  // With income and expense at zero, no row with accountID 0 remains.
  for (const auto& row : closed) EXPECT_NE(row["accountID"], 0) << row.dump();
  const auto tc = sectionTotals(closed);
  EXPECT_EQ(tc.at(11), tc.at(15) + tc.at(17));

  // Book 0 (none chosen yet) has no rows; another book its own.
  EXPECT_TRUE(loadBalance(owner, 0)["rows"].empty());
  // Book 2's single open voucher gives two rows, Box and Capital, and no result row, since it has
  // no income or expense.
  EXPECT_EQ(loadBalance(owner, year2)["rows"].size(), 2u);
}

TEST_F(Review, TheDemoBookBalancesInItsSixSections) {
  // The demo data is prepared directly on the server's database and settings, then read as the
  // demo's own user after a login.
  const auto demo = server::prepareDemo(server.database(), server.settings());
  const auto login = http.post("/api/auth/login", json{{"username", demo.user}, {"password", demo.password}});
  ASSERT_EQ(login.body["success"], true) << login.text;
  TestServer::Account user;
  user.accessToken = login.body["accessToken"].get<std::string>();
  // The tenant and its first fiscal year come from the first entry of the pos reply, through its
  // department, person and tenant.
  const auto years = http.get("/api/auth/pos", user.accessToken).body["list"][0]["department"]["person"]["tenant"];
  user.tenantId = years["tenantID"].get<long long>();
  const long long year = years["accountingFiscalYears"][0]["fiscalYearID"].get<long long>();
  const auto rows = loadBalance(user, year)["rows"];
  std::set<long long> sections;
  long long resultRows = 0;
  for (const auto& row : rows) {
    sections.insert(row["groupEntityType"].get<long long>());
    // Rows with accountID 0 are result rows; exactly one is expected.
    resultRows += row["accountID"] == 0;
  }
  EXPECT_EQ(sections, (std::set<long long>{11, 12, 13, 15, 16, 17}));
  EXPECT_EQ(resultRows, 1);
  const auto t = sectionTotals(rows);
  EXPECT_GT(t.at(11), 0);
  // The sections add up on both sides, with 13 taken away on the side of 11 and 12.
  EXPECT_EQ(t.at(11) + t.at(12) - t.at(13), t.at(15) + t.at(16) + t.at(17));
}

TEST_F(Review, TheLayoutIsSavedWholeAndAnEmptySaveIsRefused) {
  // Builds the items of one layout line as pairs of accountID and tenantID.
  auto ids = [&](std::vector<long long> accounts, long long tenantId) {
    json list = json::array();
    for (long long a : accounts) list.push_back({{"accountID", a}, {"tenantID", tenantId}});
    return list;
  };
  // Pads the given lines with empty ones to 11 in the first column and 10 in the second, so a case
  // names only the lines it fills.
  auto layout = [&](json first, json second) {
    json a = json::array(), b = json::array();
    for (int i = 0; i < 11; ++i) a.push_back(i < static_cast<int>(first.size()) ? first[i] : json::array());
    for (int i = 0; i < 10; ++i) b.push_back(i < static_cast<int>(second.size()) ? second[i] : json::array());
    return json{{"firstColumn", a}, {"secondColumn", b}};
  };
  const auto saved = layout(json::array({ids({box, melli}, tenant), json::array(), ids({mellat}, tenant)}),
                            json::array({ids({payables}, tenant)}));
  const auto reply = post("/api/account/savebalance", saved, owner, inBook(year1));
  const auto rows = ok(reply, "save");
  // A successful save replies with the same rows that the balance sheet then loads.
  EXPECT_EQ(rows, loadBalance(owner, year1)["rows"]);
  // The stored layout names each account by its full code and name, in the order saved.
  const auto named = [&](std::vector<std::tuple<long long, std::string, std::string>> accounts) {
    json list = json::array();
    for (const auto& [id, code, name] : accounts)
      list.push_back({{"accountID", id}, {"tenantID", tenant}, {"accountCode", code}, {"accountName", name}});
    return list;
  };
  // Empty lines keep their place, and each account is named by its full code.
  const auto shown = layout(json::array({named({{box, "1/01", "صندوق"}, {melli, "1/02/001", "ملی"}}),
                                         json::array(), named({{mellat, "1/02/002", "ملت"}})}),
                            json::array({named({{payables, "2", "پرداختنی"}})}));
  const auto loaded = loadBalance(owner, year1);
  EXPECT_EQ(loaded["firstColumn"], shown["firstColumn"]);
  EXPECT_EQ(loaded["secondColumn"], shown["secondColumn"]);

  // A second tenant with an account of its own gives the cross-tenant cases something to name.
  const auto other = server.registerAccount("other", "pw");
  const long long otherGroup = group(other, "دیگر", 11);
  const long long foreign = account(other, "9", "دیگر", 1, 0, otherGroup);
  // One line plus eleven empty ones makes twelve, one more than the 11 that layout pads the first
  // column to.
  json twelve = json::array({ids({box}, tenant)});
  while (twelve.size() < 12) twelve.push_back(json::array());
  struct Case {
    const char* what;
    json body;
    int status;
    std::string message;
  };
  // A foreign tenantID inside an item is refused with 403, while another tenant's account named
  // under the caller's tenantID is not found (404). An array in place of an item object is refused
  // with a message not fixed here, so only its presence is checked.
  const std::vector<Case> refused = {
      {"every list empty", layout(json::array(), json::array()), 400, server::msg::kBalanceLayoutEmpty},
      {"no lists at all", json::object(), 400, server::msg::kBalanceLayoutEmpty},
      {"an account twice", layout(json::array({ids({box}, tenant)}), json::array({ids({box}, tenant)})), 400,
       server::msg::kBalanceLayoutTwice},
      {"twelve lines in the first column", {{"firstColumn", twelve}, {"secondColumn", json::array()}}, 400,
       server::msg::kBalanceLayoutTooLong},
      {"another tenant named", layout(json::array({ids({box}, other.tenantId)}), json::array()), 403,
       server::msg::kTenantMismatch},
      {"another tenant's account", layout(json::array({ids({foreign}, tenant)}), json::array()), 404,
       server::msg::kAccountNotFound},
      {"an item that is not an object", layout(json::array({json::array({1})}), json::array()), 400, ""},
  };
  for (const auto& c : refused) {
    const auto r = post("/api/account/savebalance", c.body, owner, inBook(year1));
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.text;
    EXPECT_EQ(r.body["succeded"], false) << c.what;
    EXPECT_FALSE(r.body["message"].get<std::string>().empty()) << c.what;
    // An empty expected message means any non-empty message is accepted.
    if (!c.message.empty()) {
      EXPECT_EQ(r.body["message"], c.message) << c.what;
    }
  }
  // Nothing of the refused saves was stored.
  EXPECT_EQ(loadBalance(owner, year1)["firstColumn"], shown["firstColumn"]);
}

// Each bad field must fail the browse with its status and a non-empty message: 400 for a malformed
// value, 404 for an account or book outside the tenant.
TEST_F(Review, BadRequestsAreRefusedByStatus) {
  struct Case {
    const char* what;
    json changes;
    httplib::Headers headers;
    int status;
  };
  const auto other = server.registerAccount("other", "pw");
  // The other tenant's book has the same dates as book 1, so only its owner differs when it is
  // named in the header.
  const auto otherYear = book(other, "سال دیگر", "2024-03-20T00:00:00", "2025-03-20T23:59:59");
  // 2024-02-30 is refused because February has no 30th. Types are checked one by one, so 4 fails
  // beside 3, and 40,000 distinct numbers fail where 40,000 copies of 5 passed.
  const std::vector<Case> cases = {
      {"a date that is not one", {{"fromDate", "1403-13-01"}}, inBook(year1), 400},
      {"a day past the month's end", {{"toDate", "2024-02-30T00:00:00"}}, inBook(year1), 400},
      {"a date of the wrong type", {{"toDate", 20240101}}, inBook(year1), 400},
      {"a voucher number with a fraction", {{"fromNumber", 1.5}}, inBook(year1), 400},
      {"a type that is not a number", {{"voucherType", {"3"}}}, inBook(year1), 400},
      {"a number that is no voucher type", {{"voucherType", {3, 4}}}, inBook(year1), 400},
      {"40,000 different numbers as types", {{"voucherType", [] {
         std::vector<int> many(40000);
         std::iota(many.begin(), many.end(), 1);
         return many;
       }()}}, inBook(year1), 400},
      {"master level 0 with an account", {{"masterCode", cash}, {"masterLevel", 0}}, inBook(year1), 400},
      {"a master code below -1", {{"masterCode", -2}, {"masterLevel", 1}}, inBook(year1), 400},
      {"an account that is not the tenant's", {{"masterCode", 999999}, {"masterLevel", 1}}, inBook(year1), 404},
      {"another tenant's book in the header", {}, inBook(otherYear), 404},
      {"a header that is not a number", {}, {{"X-Fiscal-Year-ID", "1 OR 1=1"}}, 400},
  };
  for (const auto& c : cases) {
    auto body = filters(c.changes);
    body["tenantID"] = tenant;
    const auto r = post("/api/accvoucher/brows", body, owner, c.headers);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.text;
    EXPECT_EQ(r.body["succeded"], false) << c.what;
    EXPECT_FALSE(r.body["message"].get<std::string>().empty()) << c.what;
  }
  // loadbalance refuses another tenant's book named in the body with 404, as the browse does for
  // one named in the header.
  const auto r = post("/api/account/loadbalance", {{"tenantID", tenant}, {"fiscalYearID", otherYear}}, owner);
  EXPECT_EQ(r.status, 404) << r.text;
}

// Snapshots four of the owner's reads, lets a second tenant post under the same codes and dates,
// and requires identical replies afterwards.
TEST_F(Review, AnotherTenantSeesNothingAndItsPostingsMoveNothing) {
  const auto before = std::vector<json>{
      ok(browse(filters(), year1), "browse"),
      ok(browse(filters({{"masterCode", bank}, {"masterLevel", 1}}), year1), "detail"),
      loadBalance(owner, year1),
      ok(post("/api/accvoucher/browstree",
              {{"queryParam", ""}, {"tenantID", tenant}, {"fiscalYearID", year1}, {"nodeCode", cash},
               {"nodeType", true}},
              owner),
         "tree")};

  // Another company with the same codes posts in a book of the same dates.
  const auto other = server.registerAccount("other", "pw");
  const long long g = group(other, "دارایی", 11);
  const long long c = account(other, "1", "نقد", 1, 0, g);
  const long long b = account(other, "01", "صندوق", 2, c, 0);
  const long long e = account(other, "3", "سرمایه", 1, 0, group(other, "سرمایه", 17));
  const long long y = book(other, "سال ۱", "2024-03-20T00:00:00", "2025-03-20T23:59:59");
  // A certified voucher on the same date as #2, with an amount that appears nowhere in the owner's
  // figures.
  voucher(other, y, "2024-05-10T09:00:00", 3, {{b, 123, 0}, {e, 0, 123}}, State::Certified);

  const auto after = std::vector<json>{
      ok(browse(filters(), year1), "browse"),
      ok(browse(filters({{"masterCode", bank}, {"masterLevel", 1}}), year1), "detail"),
      loadBalance(owner, year1),
      ok(post("/api/accvoucher/browstree",
              {{"queryParam", ""}, {"tenantID", tenant}, {"fiscalYearID", year1}, {"nodeCode", cash},
               {"nodeType", true}},
              owner),
         "tree")};
  EXPECT_EQ(before, after);

  // The other tenant's user reaches none of these figures.
  auto body = filters();
  body["tenantID"] = tenant;
  // Each attempt names the owner's tenant, book or account from the other user's session in a
  // different place: the body's tenantID, the book header, masterCode or an X-Tenant-ID header.
  const std::vector<std::pair<std::string, Response>> attempts = {
      {"browse naming the owner's tenant", post("/api/accvoucher/brows", body, other)},
      {"browse of its tenant in the owner's book",
       post("/api/accvoucher/brows", filters({{"tenantID", other.tenantId}}), other, inBook(year1))},
      {"detail of the owner's account",
       post("/api/accvoucher/brows", filters({{"tenantID", other.tenantId}, {"masterCode", cash}, {"masterLevel", 1}}),
            other)},
      {"the owner's balance sheet",
       post("/api/account/loadbalance", {{"tenantID", tenant}, {"fiscalYearID", year1}}, other)},
      {"the owner's book as its own",
       post("/api/account/loadbalance", {{"tenantID", other.tenantId}, {"fiscalYearID", year1}}, other)},
      {"a save in the owner's tenant",
       post("/api/account/savebalance",
            {{"firstColumn", json::array({json::array({json{{"accountID", box}, {"tenantID", tenant}}})})},
             {"secondColumn", json::array()}},
            other, {{"X-Tenant-ID", std::to_string(tenant)}})},
  };
  for (const auto& [what, r] : attempts) {
    // Either refusal is accepted, but obj must be null and the reply must not contain 1/02/002, a
    // full code that exists only in the owner's chart.
    EXPECT_TRUE(r.status == 403 || r.status == 404) << what << ": " << r.status << " " << r.text;
    EXPECT_TRUE(r.body["obj"].is_null()) << what;
    EXPECT_EQ(r.text.find("1/02/002"), std::string::npos) << what;
  }
  // Its own figures are its own.
  EXPECT_EQ(ok(post("/api/accvoucher/brows", filters({{"tenantID", other.tenantId}}), other, inBook(y)), "own")
                .size(),
            2u);
}


// ---- Month-end reports on the same book ----

using Rows = std::map<std::string, std::pair<Sums, Sums>>;  // by full code: opening, turnover

// Adds report readers on the same fixture. Each request carries the owner's tenant and, when a
// year is given, that book's header, and is checked through ok.
class Reports : public Review {
 protected:
  // Overwrites tenantID with the owner's, whatever the caller put there.
  json report(const std::string& path, json body, const std::optional<long long>& year) {
    body["tenantID"] = tenant;
    return ok(post(path, body, owner, year ? inBook(*year) : httplib::Headers{}), path + " " + body.dump());
  }
  // Reads a trial balance at a level and keys its rows by full code as a pair of opening and
  // turnover. It also checks that the rows add up to the reply's totals and that debit equals
  // credit, which holds because every voucher here is balanced.
  Rows trial(const json& changes, long long level) {
    auto body = filters(changes);
    body["level"] = level;
    const auto obj = report("/api/accreport/trialbalance", body, year1);
    Rows out;
    Sums opening, turnover;
    for (const auto& r : obj["rows"]) {
      const Sums o{r["openingDebit"].get<long long>(), r["openingCredit"].get<long long>()};
      const Sums t{r["debit"].get<long long>(), r["credit"].get<long long>()};
      out[r["fullCode"].get<std::string>()] = {o, t};
      opening.debit += o.debit;
      opening.credit += o.credit;
      turnover.debit += t.debit;
      turnover.credit += t.credit;
    }
    // Every counted line is in exactly one row at every level.
    EXPECT_EQ(opening, (Sums{obj["opening"]["debit"].get<long long>(), obj["opening"]["credit"].get<long long>()}))
        << changes.dump() << " level " << level;
    EXPECT_EQ(turnover, (Sums{obj["turnover"]["debit"].get<long long>(), obj["turnover"]["credit"].get<long long>()}))
        << changes.dump() << " level " << level;
    EXPECT_EQ(turnover.debit, turnover.credit) << changes.dump();
    EXPECT_EQ(opening.debit, opening.credit) << changes.dump();
    return out;
  }
  // balance is the running balance after the line, opening included, as debit minus credit, so a
  // credit account runs negative.
  struct CardLine {
    long long number;
    long long debit;
    long long credit;
    long long balance;
    bool operator==(const CardLine&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const CardLine& l) {
      return out << "#" << l.number << " D" << l.debit << " C" << l.credit << " =" << l.balance;
    }
  };
  struct Card {
    Sums opening;
    Sums totals;
    std::vector<CardLine> lines;
    bool operator==(const Card&) const = default;
  };
  // Merges the subject (an accountID or a groupCode) into the filters and follows nextCursor for
  // at most 100 pages. Only the first page carries opening and totals; later pages must send a
  // null opening.
  Card card(json subject, const json& changes, long long pageSize) {
    auto body = filters(changes);
    body.update(subject);
    body["pageSize"] = pageSize;
    Card out;
    json cursor = nullptr;
    for (int page = 0; page < 100; ++page) {
      body["cursor"] = cursor;
      const auto obj = report("/api/accreport/ledgercard", body, year1);
      if (page == 0) {
        out.opening = {obj["opening"]["debit"].get<long long>(), obj["opening"]["credit"].get<long long>()};
        out.totals = {obj["totals"]["debit"].get<long long>(), obj["totals"]["credit"].get<long long>()};
      } else {
        EXPECT_TRUE(obj["opening"].is_null());
      }
      // A page never holds more lines than asked for.
      EXPECT_LE(static_cast<long long>(obj["lines"].size()), pageSize);
      for (const auto& l : obj["lines"]) {
        out.lines.push_back({l["voucherNumber"].get<long long>(), l["debit"].get<long long>(),
                             l["credit"].get<long long>(), l["balance"].get<long long>()});
      }
      cursor = obj["nextCursor"];
      if (cursor.is_null()) break;
    }
    return out;
  }
};

TEST_F(Reports, TheTrialBalanceOfEachLevelIsTheHandComputedSums) {
  const Sums none;
  struct Case {
    const char* what;
    json changes;
    long long level;
    Rows expected;
  };
  // An account without sub-accounts stays listed at every deeper level, as 2 to 5 do. With a start
  // date, earlier vouchers move into the opening columns. With a number range, the opening counts
  // only in-range vouchers before the start: #2 opens account 1 with 500, and #1 is out of range.
  const std::vector<Case> cases = {
      {"groups, whole book", {}, 0,
       {{"1", {none, {1800, 200}}}, {"2", {none, {0, 300}}}, {"3", {none, {0, 1000}}},
        {"4", {none, {0, 500}}}, {"5", {none, {200, 0}}}}},
      {"level 1, whole book", {}, 1,
       {{"1", {none, {1800, 200}}}, {"2", {none, {0, 300}}}, {"3", {none, {0, 1000}}},
        {"4", {none, {0, 500}}}, {"5", {none, {200, 0}}}}},
      // Level-1 accounts without sub-accounts stay, so that the columns still balance.
      {"level 2, whole book", {}, 2,
       {{"1/01", {none, {1000, 0}}}, {"1/02", {none, {800, 200}}}, {"2", {none, {0, 300}}},
        {"3", {none, {0, 1000}}}, {"4", {none, {0, 500}}}, {"5", {none, {200, 0}}}}},
      {"level 3, whole book", {}, 3,
       {{"1/01", {none, {1000, 0}}}, {"1/02/001", {none, {500, 0}}}, {"1/02/002", {none, {300, 200}}},
        {"2", {none, {0, 300}}}, {"3", {none, {0, 1000}}}, {"4", {none, {0, 500}}}, {"5", {none, {200, 0}}}}},
      {"level 4 is level 3 on this chart", {}, 4,
       {{"1/01", {none, {1000, 0}}}, {"1/02/001", {none, {500, 0}}}, {"1/02/002", {none, {300, 200}}},
        {"2", {none, {0, 300}}}, {"3", {none, {0, 1000}}}, {"4", {none, {0, 500}}}, {"5", {none, {200, 0}}}}},
      // From the day of #2: the opening voucher is the opening balance.
      {"level 1 from the day of #2", {{"fromDate", "2024-05-10T00:00:00"}}, 1,
       {{"1", {{1000, 0}, {800, 200}}}, {"2", {none, {0, 300}}}, {"3", {{0, 1000}, none}},
        {"4", {none, {0, 500}}}, {"5", {none, {200, 0}}}}},
      {"level 3 from the day of #2 to the day of #3",
       {{"fromDate", "2024-05-10T00:00:00"}, {"toDate", "2024-06-01T00:00:00"}}, 3,
       {{"1/01", {{1000, 0}, none}}, {"1/02/001", {none, {500, 0}}}, {"1/02/002", {none, {0, 200}}},
        {"3", {{0, 1000}, none}}, {"4", {none, {0, 500}}}, {"5", {none, {200, 0}}}}},
      {"groups, certified only, from the day of #2", {{"fromDate", "2024-05-10T00:00:00"}, {"voucherState", true}}, 0,
       {{"1", {{1000, 0}, {800, 0}}}, {"2", {none, {0, 300}}}, {"3", {{0, 1000}, none}}, {"4", {none, {0, 500}}}}},
      {"level 1, numbers 2 to 3 from the day of #3", {{"fromNumber", 2}, {"toNumber", 3}, {"fromDate", "2024-06-01"}},
       1, {{"1", {{500, 0}, {0, 200}}}, {"4", {{0, 500}, none}}, {"5", {none, {200, 0}}}}},
      {"closing vouchers only", {{"voucherType", {5}}}, 2,
       {{"1/02", {none, {300, 0}}}, {"2", {none, {0, 300}}}}},
      {"with accounts without turnover", {{"includeEmptyCodes", true}, {"voucherType", {5}}}, 1,
       {{"1", {none, {300, 0}}}, {"2", {none, {0, 300}}}, {"3", {none, none}}, {"4", {none, none}},
        {"5", {none, none}}, {"6", {none, none}}}},
  };
  // Each call to trial also checks that the rows add up to its totals and that both columns
  // balance.
  for (const auto& c : cases) EXPECT_EQ(trial(c.changes, c.level), c.expected) << c.what;
}

// Whole Jalali months of every voucher are read from the sums by month (and
// a trial balance's opening before the month of its start day), anything
// else from the lines (a number range that takes every voucher forces them):
// both give the same figures, on a month's first and last second too.
TEST_F(Reports, WholeMonthsReadFromTheSumsByMonthAgreeWithTheLines) {
  // The last second of Farvardin 1403 and the first of Ordibehesht.
  voucher(owner, year1, "2024-04-19T23:59:59", 3, {{box, 40, 0}, {sales, 0, 40}}, State::Open);
  // One voucher on each side of the Farvardin–Ordibehesht boundary, so a month edge that is off by
  // a second moves 40 or 60 between months.
  voucher(owner, year1, "2024-04-20T00:00:00", 3, {{costs, 60, 0}, {box, 0, 60}}, State::Certified);
  // A number range that covers every voucher changes no figure but forces the reading from the
  // lines.
  const json allNumbers = {{"fromNumber", 1}, {"toNumber", 1000000}};
  const std::vector<std::pair<const char*, json>> months = {
      {"Farvardin", {{"fromDate", "2024-03-20T00:00:00"}, {"toDate", "2024-04-19T00:00:00"}}},
      {"Ordibehesht and Khordad", {{"fromDate", "2024-04-20"}, {"toDate", "2024-06-20"}}},
      {"to the end of Ordibehesht", {{"toDate", "2024-05-20"}}},
      {"from Tir", {{"fromDate", "2024-06-21"}}},
      {"the whole year, every type named", {{"fromDate", "2024-03-20"}, {"toDate", "2025-03-20"}}},
      {"the whole year, no type filter",
       {{"fromDate", "2024-03-20"}, {"toDate", "2025-03-20"}, {"voucherType", nullptr}}},
  };
  for (const auto& [what, dates] : months) {
    auto byLines = dates;
    byLines.update(allNumbers);
    const auto browsed = browseFigures(filters(dates), year1);
    EXPECT_FALSE(browsed.empty()) << what;
    EXPECT_EQ(browsed, browseFigures(filters(byLines), year1)) << what;
    for (long long level : {0, 1, 3}) {
      const auto rows = trial(dates, level);
      EXPECT_FALSE(rows.empty()) << what;
      EXPECT_EQ(rows, trial(byLines, level)) << what << " level " << level;
    }
  }
  // A start inside a month: the months before it from the sums by month, its
  // month's days before the start from the lines.
  const std::vector<std::pair<const char*, json>> startsWithin = {
      {"from the day of #2", {{"fromDate", "2024-05-10"}}},
      {"from the last second of Farvardin's day to the day of #3",
       {{"fromDate", "2024-04-19T12:00:00"}, {"toDate", "2024-06-01"}}},
      {"from the first of Ordibehesht to a day inside Tir", {{"fromDate", "2024-04-20"}, {"toDate", "2024-07-15"}}},
      {"an end before the start", {{"fromDate", "2024-06-21"}, {"toDate", "2024-04-19"}}},
  };
  // Even an end before the start must give rows, and the same rows from both readings.
  for (const auto& [what, dates] : startsWithin) {
    auto byLines = dates;
    byLines.update(allNumbers);
    for (long long level : {0, 3}) {
      const auto rows = trial(dates, level);
      EXPECT_FALSE(rows.empty()) << what;
      EXPECT_EQ(rows, trial(byLines, level)) << what << " level " << level;
    }
  }
  const Sums none;
  // Account 1 opens at Box 1000 + 40 from the Farvardin voucher. Its turnover is 500 from #2, with
  // credits of 60 from the new voucher and 200 from #3; costs 60 + 200 = 260.
  EXPECT_EQ(trial(months[1].second, 1), (Rows{{"1", {{1040, 0}, {500, 260}}},
                                              {"3", {{0, 1000}, none}},
                                              {"4", {{0, 40}, {0, 500}}},
                                              {"5", {none, {260, 0}}}}));
}

// For five filter sets, level 1 turnover must equal the browse's top level, and level 3 under
// 1/02/ must equal the bank's detail browse.
TEST_F(Reports, TheTrialBalanceIsTheBrowseTheTreeAndTheBalanceSheet) {
  for (const json& changes : {json::object(), json{{"voucherState", true}}, json{{"toDate", "2024-06-01T00:00:00"}},
                              json{{"fromNumber", 2}, {"toNumber", 4}}, json{{"voucherType", {3, 5}}}}) {
    // Level 1 against the browse's top level, level 3 under the bank against its children.
    Figures top;
    for (const auto& [code, sums] : trial(changes, 1)) top[code] = sums.second;
    EXPECT_EQ(top, browseFigures(filters(changes), year1)) << changes.dump();
    auto detail = filters(changes);
    detail["masterCode"] = bank;
    detail["masterLevel"] = 1;
    Figures leaves;
    for (const auto& [code, sums] : trial(changes, 3)) {
      // Strips the 1/02/ prefix so that the leaf codes match the detail browse's short codes 001
      // and 002.
      if (code.rfind("1/02/", 0) == 0) leaves[code.substr(5)] = sums.second;
    }
    EXPECT_EQ(leaves, browseFigures(detail, year1)) << changes.dump();
  }
  // The groups against the tree's top nodes.
  const auto groups = ok(post("/api/accvoucher/browstree",
                              {{"queryParam", ""}, {"tenantID", tenant}, {"fiscalYearID", year1},
                               {"nodeCode", nullptr}, {"nodeType", nullptr}},
                              owner),
                         "tree top");
  const auto byGroup = report("/api/accreport/trialbalance", filters({{"level", 0}}), year1)["rows"];
  std::map<long long, Sums> tree, trialGroups;
  for (const auto& n : groups) {
    // Tree nodes without turnover are left out so that the comparison covers only groups that have
    // lines.
    if (n["sumDebit"] != 0 || n["sumCredit"] != 0) {
      tree[n["nodeCode"].get<long long>()] = {n["sumDebit"].get<long long>(), n["sumCredit"].get<long long>()};
    }
  }
  // Trial rows at level 0 are keyed by id, which must equal the tree's nodeCode for the same
  // group.
  for (const auto& r : byGroup) trialGroups[r["id"].get<long long>()] = {r["debit"].get<long long>(), r["credit"].get<long long>()};
  EXPECT_EQ(tree, trialGroups);
  // The balance sheet's rows are the deepest level's rows of the balance-sheet sections.
  const auto balance = loadBalance(owner, year1)["rows"];
  // With no type filter and the deepest level, each balance-sheet row's full code must appear as a
  // trial row with the same turnover.
  const auto deepest = trial({{"voucherType", nullptr}}, 4);
  for (const auto& row : balance) {
    // The result row has no account and is skipped.
    if (row["accountID"] == 0) continue;
    const auto code = row["accountCode"].get<std::string>();
    ASSERT_TRUE(deepest.count(code)) << code;
    EXPECT_EQ(deepest.at(code).second,
              (Sums{row["sumDebit"].get<long long>(), row["sumCredit"].get<long long>()}))
        << code;
  }
}

TEST_F(Reports, TheLedgerCardRunsItsBalanceFromTheOpeningAcrossPages) {
  struct Case {
    const char* what;
    json subject;
    json changes;
    Card expected;
  };
  // Running balances start from the opening. Cash from the day of #2 starts at 1000 and ends at
  // 1000 + 800 - 200 = 1600, while the certified-only card skips #3 and ends at 1800.
  const std::vector<Case> cases = {
      {"cash and its sub-accounts, whole book", {{"accountID", cash}}, {},
       {{0, 0}, {1800, 200}, {{1, 1000, 0, 1000}, {2, 500, 0, 1500}, {3, 0, 200, 1300}, {4, 300, 0, 1600}}}},
      {"cash from the day of #2: the opening voucher opens it", {{"accountID", cash}},
       {{"fromDate", "2024-05-10T00:00:00"}},
       {{1000, 0}, {800, 200}, {{2, 500, 0, 1500}, {3, 0, 200, 1300}, {4, 300, 0, 1600}}}},
      {"cash to the day of #3, its last second included", {{"accountID", cash}},
       {{"toDate", "2024-06-01T00:00:00"}},
       {{0, 0}, {1500, 200}, {{1, 1000, 0, 1000}, {2, 500, 0, 1500}, {3, 0, 200, 1300}}}},
      {"cash, certified only", {{"accountID", cash}}, {{"voucherState", true}},
       {{0, 0}, {1800, 0}, {{1, 1000, 0, 1000}, {2, 500, 0, 1500}, {4, 300, 0, 1800}}}},
      {"the bank, a level-2 account", {{"accountID", bank}}, {},
       {{0, 0}, {800, 200}, {{2, 500, 0, 500}, {3, 0, 200, 300}, {4, 300, 0, 600}}}},
      {"Mellat, a leaf, from number 4", {{"accountID", mellat}}, {{"fromNumber", 4}}, {{0, 0}, {300, 0}, {{4, 300, 0, 300}}}},
      {"payables: a credit balance runs negative", {{"accountID", payables}}, {}, {{0, 0}, {0, 300}, {{4, 0, 300, -300}}}},
      {"an account without lines", {{"accountID", capital}}, {{"voucherType", {3}}}, {{0, 0}, {0, 0}, {}}},
  };
  for (const auto& c : cases) {
    const auto whole = card(c.subject, c.changes, 1000);
    EXPECT_EQ(whole, c.expected) << c.what;
    // Pages of one and of three lines give the same card.
    EXPECT_EQ(card(c.subject, c.changes, 1), whole) << c.what;
    EXPECT_EQ(card(c.subject, c.changes, 3), whole) << c.what;
  }
  // A group's card: the income group holds the sales.
  const auto groups = report("/api/accreport/trialbalance", filters({{"level", 0}}), year1)["rows"];
  long long incomeGroup = 0;
  for (const auto& g : groups) {
    // The income group is found by its entity type, 31, as created in SetUp.
    if (g["entityType"] == 31) incomeGroup = g["id"].get<long long>();
  }
  // Sales is the income group's only account with lines, so its card holds the single credit of
  // 500 from #2.
  EXPECT_EQ(card({{"groupCode", incomeGroup}}, {}, 2), (Card{{0, 0}, {0, 500}, {{2, 0, 500, -500}}}));
  // The line carries its voucher for opening it.
  auto body = filters();
  body["accountID"] = mellat;
  // Mellat's first line in the book is the open #3's credit. The card gives its short code 002 and
  // the IDs needed to open the voucher.
  const auto first = report("/api/accreport/ledgercard", body, year1)["lines"][0];
  EXPECT_EQ(first["voucherNumber"], 3);
  EXPECT_EQ(first["accountCode"], "002");
  EXPECT_EQ(first["voucherDateTime"].get<std::string>().substr(0, 10), "2024-06-01");
  EXPECT_GT(first["voucherID"].get<long long>(), 0);
  EXPECT_GT(first["voucherLineID"].get<long long>(), 0);
}

// A card and a general ledger of accounts whose lines all come late in a long book:
// pages read through a window of the book's vouchers must widen it until the
// subject's lines are in it, and give what one page of all of them gives.
TEST_F(Reports, TheCardAndTheGeneralLedgerOfLateLinesInALongBookAreWholeOnEveryPageSize) {
  // A third book with 120 vouchers on Box and Capital early in the year and 10 on Mellat and Sales
  // months later, so the bank's lines all come after the first 120 vouchers.
  const long long year3 = book(owner, "سال ۳", "2026-03-21T00:00:00", "2027-03-20T23:59:59");
  char date[32];
  for (int i = 0; i < 120; ++i) {
    // i / 24 picks the day and i % 24 the hour: 120 vouchers, one an hour over five days.
    std::snprintf(date, sizeof date, "2026-04-%02dT%02d:00:00", 1 + i / 24, i % 24);
    voucher(owner, year3, date, 3, {{box, i + 1, 0}, {capital, 0, i + 1}}, State::Open);
  }
  for (int n = 1; n <= 10; ++n) {
    std::snprintf(date, sizeof date, "2026-09-%02dT10:00:00", n);
    // Mellat receives 1 to 10, so its running balance ends at 55.
    voucher(owner, year3, date, 3, {{mellat, n, 0}, {sales, 0, n}}, State::Open);
  }
  auto walk = [&](long long pageSize) {
    auto body = filters();
    body["accountID"] = bank;
    body["pageSize"] = pageSize;
    std::vector<std::pair<long long, long long>> lines;  // voucher number, balance
    json cursor = nullptr;
    for (int page = 0; page < 50; ++page) {
      body["cursor"] = cursor;
      const auto obj = report("/api/accreport/ledgercard", body, year3);
      EXPECT_LE(static_cast<long long>(obj["lines"].size()), pageSize);
      for (const auto& l : obj["lines"]) {
        lines.emplace_back(l["voucherNumber"].get<long long>(), l["balance"].get<long long>());
      }
      cursor = obj["nextCursor"];
      if (cursor.is_null()) break;
    }
    return lines;
  };
  const auto whole = walk(1000);
  ASSERT_EQ(whole.size(), 10u);
  EXPECT_EQ(whole.back().second, 55);
  // Pages of 1, 3 and 4 must give the same 10 lines and balances.
  for (long long pageSize : {1, 3, 4}) EXPECT_EQ(walk(pageSize), whole) << pageSize;

  // The general ledger by voucher walks each account the same way.
  auto ledger = [&](long long pageSize) {
    auto body = filters({{"by", "voucher"}});
    body["pageSize"] = pageSize;
    std::vector<std::string> rows;
    json cursor = nullptr;
    for (int page = 0; page < 400; ++page) {
      body["cursor"] = cursor;
      const auto obj = report("/api/accreport/generalledger", body, year3);
      for (const auto& r : obj["rows"]) {
        rows.push_back(r["kind"].get<std::string>() + " " + r["accountCode"].get<std::string>() + " #" +
                       std::to_string(r["voucherNumber"].get<long long>()) + " =" +
                       std::to_string(r["balance"].get<long long>()));
      }
      cursor = obj["nextCursor"];
      if (cursor.is_null()) break;
    }
    return rows;
  };
  const auto book = ledger(1000);
  // Cash, capital and sales: an opening, the movements and a closing each.
  ASSERT_EQ(book.size(), 130u + 120u + 10u + 6u);
  // The second-to-last row is sales' last movement, voucher 130, at -(1 + 2 + … + 10) = -55.
  EXPECT_EQ(book[book.size() - 2], "movement 4 #130 =-55");
  for (long long pageSize : {2, 7}) EXPECT_EQ(ledger(pageSize), book) << pageSize;
}

// Walks every page of a book from its first and returns its rows in a
// short form ("#2 1/02/001 D500 C0"), with what the first page carried.
struct BookWalk {
  std::vector<std::string> rows;
  json first;  // the first page's reply
};

TEST_F(Reports, TheJournalAndTheGeneralLedgerAreTheHandComputedLinesOnEveryPageSize) {
  // A second voucher on the day of #2: a day sums them, a voucher does not.
  voucher(owner, year1, "2024-05-10T15:00:00", 3, {{box, 50, 0}, {sales, 0, 50}}, State::Open);
  // Reads a journal's lines or a general ledger's rows, whichever the reply holds, for at most 200
  // pages, and keeps the first page for its totals and counts.
  auto walk = [&](const std::string& path, json changes, long long pageSize,
                  const std::function<std::string(const json&)>& shortForm) {
    auto body = filters(changes);
    body["pageSize"] = pageSize;
    BookWalk out;
    json cursor = nullptr;
    for (int page = 0; page < 200; ++page) {
      body["cursor"] = cursor;
      const auto obj = report(path, body, year1);
      if (page == 0) out.first = obj;
      const auto& rows = obj.contains("lines") ? obj["lines"] : obj["rows"];
      EXPECT_LE(static_cast<long long>(rows.size()), pageSize) << path;
      for (const auto& r : rows) out.rows.push_back(shortForm(r));
      cursor = obj["nextCursor"];
      if (cursor.is_null()) break;
    }
    return out;
  };
  auto journalLine = [](const json& l) {
    return "#" + std::to_string(l["voucherNumber"].get<long long>()) + " " + l["accountFullCode"].get<std::string>() +
           " D" + std::to_string(l["debit"].get<long long>()) + " C" + std::to_string(l["credit"].get<long long>());
  };
  // A movement shows its voucher number, or its date when the voucher number is 0, as in the
  // by-day ledger.
  auto ledgerRow = [](const json& r) {
    std::string text = r["kind"].get<std::string>() + " " + r["accountCode"].get<std::string>();
    if (r["kind"] == "movement") {
      text += r["voucherNumber"].get<long long>() ? " #" + std::to_string(r["voucherNumber"].get<long long>())
                                                  : " " + r["voucherDateTime"].get<std::string>().substr(0, 10);
    }
    return text + " D" + std::to_string(r["debit"].get<long long>()) + " C" +
           std::to_string(r["credit"].get<long long>()) + " =" + std::to_string(r["balance"].get<long long>());
  };

  struct JournalCase {
    const char* what;
    json changes;
    std::vector<std::string> lines;
    Sums totals;
    long long vouchers;
  };
  // The journal runs by date: the new voucher #6, on the day of #2 at 15:00, comes before #3. The
  // voided #5 is left out, which gives five vouchers and 2050 = 1000 + 500 + 50 + 200 + 300 on
  // each side.
  const std::vector<JournalCase> journals = {
      {"the whole book, the voided voucher left out",
       {},
       {"#1 1/01 D1000 C0", "#1 3 D0 C1000", "#2 1/02/001 D500 C0", "#2 4 D0 C500", "#6 1/01 D50 C0", "#6 4 D0 C50",
        "#3 5 D200 C0", "#3 1/02/002 D0 C200", "#4 1/02/002 D300 C0", "#4 2 D0 C300"},
       {2050, 2050},
       5},
      {"certified only, from the day of #2",
       {{"voucherState", true}, {"fromDate", "2024-05-10"}},
       {"#2 1/02/001 D500 C0", "#2 4 D0 C500", "#4 1/02/002 D300 C0", "#4 2 D0 C300"},
       {800, 800},
       2},
      {"a range without vouchers", {{"fromDate", "2024-12-01"}}, {}, {0, 0}, 0},
  };
  for (const auto& c : journals) {
    for (long long size : {1000, 1, 3}) {
      const auto got = walk("/api/accreport/journal", c.changes, size, journalLine);
      EXPECT_EQ(got.rows, c.lines) << c.what << ", pages of " << size;
      EXPECT_EQ((Sums{got.first["totals"]["debit"].get<long long>(), got.first["totals"]["credit"].get<long long>()}),
                c.totals)
          << c.what;
      EXPECT_EQ(got.first["voucherCount"], c.vouchers) << c.what;
    }
  }

  struct LedgerCase {
    const char* what;
    json changes;
    std::vector<std::string> rows;
  };
  // In the by-day ledger, #2 and #6 on the same day merge into one movement of 550 for accounts 1
  // and 4. A closing row's debit and credit are the range's turnover, and its balance is the
  // opening plus that turnover, so capital closes at -1000 with no movement.
  const std::vector<LedgerCase> ledgers = {
      {"by voucher, the whole book",
       {{"by", "voucher"}},
       {"opening 1 D0 C0 =0",         "movement 1 #1 D1000 C0 =1000", "movement 1 #2 D500 C0 =1500",
        "movement 1 #6 D50 C0 =1550", "movement 1 #3 D0 C200 =1350",  "movement 1 #4 D300 C0 =1650",
        "closing 1 D1850 C200 =1650", "opening 2 D0 C0 =0",           "movement 2 #4 D0 C300 =-300",
        "closing 2 D0 C300 =-300",    "opening 3 D0 C0 =0",           "movement 3 #1 D0 C1000 =-1000",
        "closing 3 D0 C1000 =-1000",  "opening 4 D0 C0 =0",           "movement 4 #2 D0 C500 =-500",
        "movement 4 #6 D0 C50 =-550", "closing 4 D0 C550 =-550",      "opening 5 D0 C0 =0",
        "movement 5 #3 D200 C0 =200", "closing 5 D200 C0 =200"}},
      {"by day from the day of #2: the opening carries #1, capital has no movement",
       {{"by", "day"}, {"fromDate", "2024-05-10"}},
       {"opening 1 D1000 C0 =1000", "movement 1 2024-05-10 D550 C0 =1550", "movement 1 2024-06-01 D0 C200 =1350",
        "movement 1 2024-07-15 D300 C0 =1650", "closing 1 D850 C200 =1650", "opening 2 D0 C0 =0",
        "movement 2 2024-07-15 D0 C300 =-300", "closing 2 D0 C300 =-300", "opening 3 D0 C1000 =-1000",
        "closing 3 D0 C0 =-1000", "opening 4 D0 C0 =0", "movement 4 2024-05-10 D0 C550 =-550",
        "closing 4 D0 C550 =-550", "opening 5 D0 C0 =0", "movement 5 2024-06-01 D200 C0 =200",
        "closing 5 D200 C0 =200"}},
      {"certified only to the day of #3",
       {{"voucherState", true}, {"toDate", "2024-06-01"}, {"by", "day"}},
       {"opening 1 D0 C0 =0", "movement 1 2024-03-20 D1000 C0 =1000", "movement 1 2024-05-10 D500 C0 =1500",
        "closing 1 D1500 C0 =1500", "opening 3 D0 C0 =0", "movement 3 2024-03-20 D0 C1000 =-1000",
        "closing 3 D0 C1000 =-1000", "opening 4 D0 C0 =0", "movement 4 2024-05-10 D0 C500 =-500",
        "closing 4 D0 C500 =-500"}},
  };
  for (const auto& c : ledgers) {
    for (long long size : {1000, 1, 2, 3}) {
      EXPECT_EQ(walk("/api/accreport/generalledger", c.changes, size, ledgerRow).rows, c.rows)
          << c.what << ", pages of " << size;
    }
  }
  // The closing balances of the general ledger are the level-1 trial balance.
  const auto byVoucher = walk("/api/accreport/generalledger", {{"by", "voucher"}}, 1000, ledgerRow);
  // Compares each level-1 turnover balance with the closing row of the whole-book ledger by
  // voucher.
  const auto level1 = trial({}, 1);
  for (const auto& [code, sums] : level1) {
    const long long balance = sums.second.debit - sums.second.credit;
    const auto closing = std::find_if(byVoucher.rows.begin(), byVoucher.rows.end(),
                                      [&](const std::string& r) { return r.rfind("closing " + code + " ", 0) == 0; });
    // An account without turnover must have no closing row in the ledger.
    if (sums.second.debit == 0 && sums.second.credit == 0) {
      EXPECT_EQ(closing, byVoucher.rows.end()) << code;
      continue;
    }
    ASSERT_NE(closing, byVoucher.rows.end()) << code;
    EXPECT_TRUE(closing->ends_with(" =" + std::to_string(balance))) << *closing;
  }
}

TEST_F(Reports, ProfitAndLossAgreesWithTheBalanceSheetsCurrentResult) {
  // Each call counts vouchers of the default types unless the changes name others.
  auto pl = [&](const json& changes) { return report("/api/accreport/profitloss", filters(changes), year1); };
  const auto whole = pl({{"voucherType", nullptr}});
  EXPECT_EQ(whole["income"], 500);
  EXPECT_EQ(whole["expense"], 200);
  // Net is the balance sheet's result row read as credit minus debit: 500 - 200 = 300.
  EXPECT_EQ(whole["net"], 300);
  std::map<std::string, long long> amounts;
  for (const auto& r : whole["rows"]) amounts[r["fullCode"].get<std::string>()] = r["amount"].get<long long>();
  EXPECT_EQ(amounts, (std::map<std::string, long long>{{"4", 500}, {"5", 200}}));
  const auto result = loadBalance(owner, year1)["rows"].back();
  EXPECT_EQ(result["accountID"], 0);
  EXPECT_EQ(whole["net"].get<long long>(), result["sumCredit"].get<long long>() - result["sumDebit"].get<long long>());

  // Certified only, or up to the end of May, leaves out the open #3's cost of 200; from June on,
  // only that cost counts, so the net is -200.
  EXPECT_EQ(pl({{"voucherState", true}})["net"], 500);
  EXPECT_EQ(pl({{"toDate", "2024-05-31"}})["net"], 500);
  EXPECT_EQ(pl({{"fromDate", "2024-06-01"}})["net"], -200);
  // A loss: the balance sheet's row turns to the debit, the statement's net below zero.
  voucher(owner, year1, "2024-09-01T10:00:00", 3, {{costs, 1000, 0}, {box, 0, 1000}}, State::Open);
  const auto loss = pl({});
  // -700 = 500 - 200 - 1000.
  EXPECT_EQ(loss["net"], -700);
  EXPECT_EQ(loadBalance(owner, year1)["rows"].back()["sumDebit"], 700);
}

TEST_F(Reports, BadRequestsAreRefusedByStatus) {
  const auto other = server.registerAccount("other", "pw");
  const long long foreignGroup = group(other, "دیگر", 11);
  const long long foreign = account(other, "9", "دیگر", 1, 0, foreignGroup);
  struct Case {
    const char* what;
    std::string path;
    json changes;
    int status;
  };
  // Levels run from 0 to 4, the statement takes no group level, and a ledger card needs an account
  // or a group of the caller's tenant. A page holds between 1 and 1000 lines, and a malformed
  // cursor, or one naming another tenant's account or an unknown phase, is refused with 400.
  const std::vector<Case> cases = {
      {"level 5", "/api/accreport/trialbalance", {{"level", 5}}, 400},
      {"level -1", "/api/accreport/trialbalance", {{"level", -1}}, 400},
      {"a bad date", "/api/accreport/trialbalance", {{"fromDate", "1403-13-01"}}, 400},
      {"groups on the statement", "/api/accreport/profitloss", {{"level", 0}}, 400},
      {"a card of nothing", "/api/accreport/ledgercard", {}, 400},
      {"a card of another tenant's account", "/api/accreport/ledgercard", {{"accountID", foreign}}, 404},
      {"a card of another tenant's group", "/api/accreport/ledgercard", {{"groupCode", foreignGroup}}, 404},
      {"a cursor that is not one", "/api/accreport/ledgercard", {{"accountID", cash}, {"cursor", "x|1"}}, 400},
      {"a cursor of numbers that are not", "/api/accreport/ledgercard",
       {{"accountID", cash}, {"cursor", "2024-01-01|a|1|1|0"}}, 400},
      {"a page of none", "/api/accreport/ledgercard", {{"accountID", cash}, {"pageSize", 0}}, 400},
      {"a page too long", "/api/accreport/ledgercard", {{"accountID", cash}, {"pageSize", 1001}}, 400},
      {"a journal page too long", "/api/accreport/journal", {{"pageSize", 1001}}, 400},
      {"a journal cursor that is not one", "/api/accreport/journal", {{"cursor", "2024|1"}}, 400},
      {"a ledger by month", "/api/accreport/generalledger", {{"by", "month"}}, 400},
      {"a ledger cursor of another account", "/api/accreport/generalledger",
       {{"cursor", std::to_string(foreign) + "|0||0|0|0|0"}}, 400},
      {"a ledger cursor of no phase", "/api/accreport/generalledger",
       {{"cursor", std::to_string(cash) + "|7||0|0|0|0"}}, 400},
  };
  for (const auto& c : cases) {
    auto body = filters(c.changes);
    body["tenantID"] = tenant;
    const auto r = post(c.path, body, owner, inBook(year1));
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.text;
    EXPECT_EQ(r.body["succeded"], false) << c.what;
    EXPECT_FALSE(r.body["message"].get<std::string>().empty()) << c.what;
  }
  // The other tenant's user reaches none of the owner's figures.
  for (const std::string path : {"/api/accreport/trialbalance", "/api/accreport/profitloss", "/api/accreport/ledgercard",
                                 "/api/accreport/journal", "/api/accreport/generalledger"}) {
    auto body = filters({{"accountID", cash}});
    body["tenantID"] = tenant;
    // Naming the owner's tenant gives 403; naming its own tenant together with the owner's book
    // header gives 404.
    const auto r = post(path, body, other);
    EXPECT_EQ(r.status, 403) << path << ": " << r.text;
    auto own = filters({{"accountID", cash}});
    own["tenantID"] = other.tenantId;
    EXPECT_EQ(post(path, own, other, inBook(year1)).status, 404) << path;
  }
}

}  // namespace
}  // namespace kez::test
