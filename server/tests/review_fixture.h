/*
 * Builds, through the server's HTTP API, a tenant with five account groups, a small chart, two
 * fiscal books and six vouchers, which the review and report tests then query. Construction starts
 * the test server, opens a client on it and registers the owner. SetUp then posts groups,
 * accounts, books and vouchers in that order, because each insert needs IDs that an earlier one
 * returned. The helpers group, account, book and voucher each wrap one insert and check its reply
 * with ok. browse, browseFigures and loadBalance read figures back, and sectionTotals folds
 * balance-sheet rows into one total per section.
 */
#pragma once

// A company of one signed-in user with a small chart, two books and
// vouchers posted through the API, for the tests of the review, the reports
// and the closing of a book.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support.h"

namespace kez::test {

// Debit and credit totals of one account, kept as a pair. The defaulted equality lets EXPECT_EQ
// compare whole Figures maps in one step.
struct Sums {
  long long debit = 0;
  long long credit = 0;
  bool operator==(const Sums&) const = default;
};

// Prints a Sums as, for example, D1800 C200, so that a failed comparison shows both sides in a
// readable form.
inline std::ostream& operator<<(std::ostream& out, const Sums& s) { return out << "D" << s.debit << " C" << s.credit; }

using Figures = std::map<std::string, Sums>;  // by account code

// A company of one signed-in user with a small chart, two books and
// vouchers posted through the API:
//
//   1 Cash (assets)        01 Box;  02 Bank: 001 Melli, 002 Mellat
//   2 Payables (current liabilities), 3 Capital (equity), 4 Sales (income),
//   5 Costs (expense), 6 Idle (assets, never posted to)
//
//   book 1  #1 opening   2024-03-20 00:00  certified  Box D1000 / Capital C1000
//           #2 normal    2024-05-10 09:00  certified  Melli D500 / Sales C500
//           #3 normal    2024-06-01 23:59  open       Costs D200 / Mellat C200
//           #4 closing   2024-07-15 12:00  certified  Mellat D300 / Payables C300
//           #5 normal    2024-08-01 10:00  voided     Box D9999 / Sales C9999
//   book 2  #1 normal    2025-04-01 10:00  open       Box D7777 / Capital C7777
class Review : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so server exists before http and owner ask it
  // for a client and an account. tenant is copied from the owner's account.
  Review() : http(server.client()), owner(server.registerAccount("owner", "pw")), tenant(owner.tenantId) {}

  // Every call goes out as a POST that carries the given account's access token, so the same
  // helper serves the owner and any other registered account.
  Response post(const std::string& path, const json& body, const TestServer::Account& who,
                const httplib::Headers& headers = {}) {
    return http.request("POST", path, body, who.accessToken, headers);
  }
  // Checks both the HTTP status and the body's succeded flag, then returns obj. A failure is
  // recorded with the reply text but does not stop the test, so callers may carry on with a null
  // or partial obj.
  json ok(const Response& r, const std::string& what) {
    EXPECT_EQ(r.status, 200) << what << ": " << r.text;
    EXPECT_EQ(r.body["succeded"], true) << what << ": " << r.text;
    return r.body["obj"];
  }

  // Inserts an account group with the given entity type and returns the code the server assigned.
  // The type is the section that balance-sheet rows later report as groupEntityType, for example
  // 11 for the assets group here.
  long long group(const TestServer::Account& who, const std::string& name, long long type) {
    return ok(post("/api/accountgroup/insert",
                   {{"code", 0}, {"tenantID", who.tenantId}, {"accountGroupName", name}, {"entityType", type},
                    {"description", ""}, {"accountingCodes", nullptr}},
                   who),
              "group " + name)["code"]
        .get<long long>();
  }
  // Inserts an account under parent, or under 0 for a level-1 account, at the given level, and
  // returns its accountID. In SetUp only level-1 accounts are given a group; the deeper ones pass
  // 0.
  long long account(const TestServer::Account& who, const std::string& code, const std::string& name, int level,
                    long long parent, long long groupCode) {
    return ok(post("/api/account/insert",
                   {{"accountID", 0}, {"accountCode", code}, {"accountName", name}, {"accountTypeCode", level},
                    {"tenantID", who.tenantId}, {"parentAccountID", parent}, {"formalType", 0},
                    {"relatedObjCode", 0}, {"description", "شرح " + name}, {"accountGroupCode", groupCode},
                    {"accountStateCode", 0}, {"parentAccountingCode", nullptr}, {"accountingCodeGroup", nullptr}},
                   who),
              "account " + name)["accountID"]
        .get<long long>();
  }
  // Inserts a fiscal year from start to end and returns its fiscalYearID. The two books in SetUp
  // abut: the second starts one second after the first ends.
  long long book(const TestServer::Account& who, const std::string& name, const std::string& start,
                 const std::string& end) {
    return ok(post("/api/fiscalyear/insert",
                   {{"fiscalYearID", 0}, {"tenantID", who.tenantId}, {"name", name}, {"description", ""},
                    {"startDate", start}, {"endDate", end}},
                   who),
              "book " + name)["fiscalYearID"]
        .get<long long>();
  }
  // One voucher line. The calls here set one of debit and credit and leave the other at 0.
  struct Line {
    long long account;
    long long debit;
    long long credit;
  };
  // The state the voucher is left in. Open leaves it uncertified, Certified calls certainchange
  // once, and Voided calls the delete endpoint.
  enum class State { Open, Certified, Voided };
  // A voucher with its lines, then certified or voided.
  long long voucher(const TestServer::Account& who, long long year, const std::string& date, int type,
                    const std::vector<Line>& lines, State state) {
    // The header is inserted with voucher number 0 and an empty line list. The lines follow with
    // one request each, so between calls the voucher exists with fewer lines than it will end
    // with.
    const json header = {{"voucherID", 0}, {"voucherNumber", 0}, {"tenantID", who.tenantId},
                         {"fiscalYearID", year}, {"voucherCreatorType", false}, {"description", "سند"},
                         {"longDescription", ""}, {"voucherType", type}, {"reality", true}, {"voucherOwner", 0},
                         {"voucherDateTime", date}, {"accountingVoucherLines", json::array()}};
    const long long id = ok(post("/api/accvoucher/insert", header, who), "voucher " + date)["voucherID"].get<long long>();
    for (const auto& l : lines) {
      // Each line is inserted against the new voucherID with line ID 0. The review test also uses
      // ID 0 to add a line anew rather than change an existing one.
      ok(post("/api/accvoucher/insertline",
              {{"voucherLineID", 0}, {"voucherID", id}, {"lineNumber", 0}, {"accountID", l.account},
               {"lineDescription", ""}, {"debit", l.debit}, {"credit", l.credit}, {"lineDateTime", nullptr},
               {"referToLineGroup", 0}, {"linePointId", 0}, {"accountingVoucher", nullptr},
               {"accountingCode", nullptr}},
              who),
         "line of " + date);
    }
    // The key names the voucher by its ID, book and tenant; pointID is 0 in every call made here.
    const json key = {{"voucherID", id}, {"fiscalYearID", year}, {"pointID", 0}, {"tenantID", who.tenantId}};
    // certainchange acts as a toggle: the review test certifies and then uncertifies with the same
    // call. It is therefore made only once here.
    if (state == State::Certified) ok(post("/api/accvoucher/certainchange", key, who), "certify " + date);
    // A voided voucher is left out of the figures; for example, the 9999 of #5 appears in no
    // expected sum.
    if (state == State::Voided) ok(post("/api/accvoucher/delete", key, who), "void " + date);
    return id;
  }

  // Voucher numbers #1 to #5 in book 1 follow the order of these calls rather than their dates.
  // Every test that names a voucher by its number depends on this order.
  void SetUp() override {
    const long long assets = group(owner, "دارایی", 11);
    const long long liabilities = group(owner, "بدهی", 15);
    const long long equity = group(owner, "سرمایه", 17);
    const long long income = group(owner, "درآمد", 31);
    const long long expense = group(owner, "هزینه", 32);
    cash = account(owner, "1", "نقد", 1, 0, assets);
    box = account(owner, "01", "صندوق", 2, cash, 0);
    bank = account(owner, "02", "بانک", 2, cash, 0);
    melli = account(owner, "001", "ملی", 3, bank, 0);
    mellat = account(owner, "002", "ملت", 3, bank, 0);
    payables = account(owner, "2", "پرداختنی", 1, 0, liabilities);
    capital = account(owner, "3", "سرمایه", 1, 0, equity);
    sales = account(owner, "4", "فروش", 1, 0, income);
    costs = account(owner, "5", "هزینه", 1, 0, expense);
    // The idle account receives no line. It shows up only when includeEmptyCodes asks for accounts
    // without turnover.
    account(owner, "6", "بی گردش", 1, 0, assets);
    year1 = book(owner, "سال ۱", "2024-03-20T00:00:00", "2025-03-20T23:59:59");
    year2 = book(owner, "سال ۲", "2025-03-21T00:00:00", "2026-03-20T23:59:59");
    // Going by the chart in the class comment, type 2 is an opening voucher, type 3 a normal one
    // and type 5 a closing one.
    voucher(owner, year1, "2024-03-20T00:00:00", 2, {{box, 1000, 0}, {capital, 0, 1000}}, State::Certified);
    voucher(owner, year1, "2024-05-10T09:00:00", 3, {{melli, 500, 0}, {sales, 0, 500}}, State::Certified);
    openVoucher1 =
        voucher(owner, year1, "2024-06-01T23:59:59", 3, {{costs, 200, 0}, {mellat, 0, 200}}, State::Open);
    voucher(owner, year1, "2024-07-15T12:00:00", 5, {{mellat, 300, 0}, {payables, 0, 300}}, State::Certified);
    voucher(owner, year1, "2024-08-01T10:00:00", 3, {{box, 9999, 0}, {sales, 0, 9999}}, State::Voided);
    openVoucher2 =
        voucher(owner, year2, "2025-04-01T10:00:00", 3, {{box, 7777, 0}, {capital, 0, 7777}}, State::Open);
  }

  // Returns a browse body with no date or number bounds, the types 2, 3, 5 and 7, voucherState
  // false and the top level (masterCode 0). changes overwrite any of these keys, and tenantID 0 is
  // replaced by browse with the fixture's tenant.
  static json filters(const json& changes = json::object()) {
    json body = {{"fromDate", nullptr},    {"toDate", nullptr},      {"fromNumber", nullptr},
                 {"toNumber", nullptr},    {"voucherType", {2, 3, 5, 7}}, {"voucherState", false},
                 {"tenantID", 0},          {"masterCode", 0},       {"masterLevel", 0},
                 {"slaveLevel", nullptr},  {"includeEmptyCodes", false}};
    // update replaces top-level keys. A change of voucherType therefore replaces the whole list
    // rather than adding to it.
    if (!changes.is_null()) body.update(changes);
    return body;
  }
  // Names the book in a request header; the browse and the reports take the book from here, not
  // from the body.
  httplib::Headers inBook(long long year) const { return {{"X-Fiscal-Year-ID", std::to_string(year)}}; }
  // With no year, no header is sent, and the browse then counts every book of the tenant, as the
  // both-books check shows.
  Response browse(json body, const std::optional<long long>& year) {
    body["tenantID"] = tenant;
    return post("/api/accvoucher/brows", body, owner, year ? inBook(*year) : httplib::Headers{});
  }
  // Turns a browse reply into sums keyed by account code and checks each row against the
  // AccountBrows schema. The codes are the rows' own short codes, so a detail browse of the bank
  // gives 001 and 002.
  Figures browseFigures(const json& body, const std::optional<long long>& year) {
    const auto r = browse(body, year);
    Figures out;
    // The request body's dump labels any failure, so a failing case shows which filter produced
    // it.
    for (const auto& row : ok(r, body.dump())) {
      EXPECT_TRUE(schemaErrors(row, "AccountBrows").empty()) << row.dump();
      out[row["accountCode"].get<std::string>()] = {row["sumDebit"].get<long long>(), row["sumCredit"].get<long long>()};
    }
    return out;
  }
  // Reads a book's balance sheet for the given account's tenant. Besides rows, the reply carries
  // the saved layout in firstColumn and secondColumn.
  json loadBalance(const TestServer::Account& who, long long year) {
    return ok(post("/api/account/loadbalance", {{"tenantID", who.tenantId}, {"fiscalYearID", year}}, who),
              "loadbalance");
  }

  TestServer server;
  HttpsClient http;
  TestServer::Account owner;
  long long tenant;
  // Account IDs that SetUp fills in; they are 0 until it runs.
  long long cash = 0, box = 0, bank = 0, melli = 0, mellat = 0, payables = 0, capital = 0, sales = 0, costs = 0;
  long long year1 = 0, year2 = 0;
  long long openVoucher1 = 0;  // book 1's #3, not certified
  long long openVoucher2 = 0;  // book 2's #1, not certified
};

// T(section) = |sum of its rows' debit - credit|.
inline std::map<long long, long long> sectionTotals(const json& rows) {
  // Nets each section's debit minus credit first and takes the absolute value only at the end, so
  // rows of opposite sign cancel. For assets, 1000 + 500 + (300 - 200) gives 1600.
  std::map<long long, long long> balance;
  for (const auto& row : rows) {
    balance[row["groupEntityType"].get<long long>()] += row["sumDebit"].get<long long>() - row["sumCredit"].get<long long>();
  }
  std::map<long long, long long> totals;
  // The absolute value lets a credit-heavy section be compared with a debit-heavy one. Equity's
  // -1000 - 300 becomes 1300, which with payables' 300 matches assets' 1600.
  for (const auto& [type, sum] : balance) totals[type] = sum < 0 ? -sum : sum;
  return totals;
}

}  // namespace kez::test
