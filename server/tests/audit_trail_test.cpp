// The audit trail on both back ends, over the API: each kind of change to the
// books leaves one record with the changed fields before and after, a refused
// change leaves none, a voucher's trail shows its steps in order, the pages
// follow their cursor, rows cannot be changed or removed, and a user's own
// sign-ins and password changes are kept outside every company's trail.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "review_fixture.h"
#include "support.h"

namespace kez::test {
namespace {

// Builds on the Review fixture's owner, tenant, books, accounts and open vouchers, adding helpers
// that change the books through the API and read back the records each step writes.
class AuditTrail : public Review {
 protected:
  // Sends the filter merged over the caller's tenant id; a filter carrying its own tenantID
  // replaces it, since update overwrites existing keys.
  Response trail(const json& filter, const TestServer::Account& who) {
    json body = {{"tenantID", who.tenantId}};
    body.update(filter);
    return post("/api/audittrail", body, who);
  }
  json records(const json& filter = json::object()) { return ok(trail(filter, owner), "trail")["records"]; }
  long long newestId() {
    // A page of one holds the newest record, since pages run newest first; 0 when the trail is
    // empty, so since(0) then keeps every record.
    const auto r = records({{"pageSize", 1}});
    return r.empty() ? 0 : r[0]["recordID"].get<long long>();
  }
  // The records written since `after`, oldest first.
  std::vector<json> since(long long after) {
    std::vector<json> out;
    // Only the newest 500 are looked at, which covers the few records one change writes; inserting
    // each at the front turns the newest-first page into oldest first.
    for (const auto& r : records({{"pageSize", 500}})) {
      if (r["recordID"].get<long long>() > after) out.insert(out.begin(), r);
    }
    return out;
  }
  // field -> [before, after] of a record.
  static std::map<std::string, std::pair<json, json>> changes(const json& record) {
    std::map<std::string, std::pair<json, json>> out;
    // A field named twice in one record keeps its last entry.
    for (const auto& c : record["changes"]) out[c["field"].get<std::string>()] = {c["before"], c["after"]};
    return out;
  }
  json key(long long voucher, long long year) const {
    // The body that certainchange and delete take to name one voucher of a book.
    return {{"voucherID", voucher}, {"fiscalYearID", year}, {"pointID", 0}, {"tenantID", tenant}};
  }
  json voucherHeader(long long id, const std::string& description) const {
    // Sent with id 0 to insert a voucher, whose reply carries the new id, and with a real id to
    // save that voucher's header; the lines always go as an empty array.
    return {{"voucherID", id},
            {"voucherNumber", 0},
            {"tenantID", tenant},
            {"fiscalYearID", year1},
            {"voucherCreatorType", false},
            {"description", description},
            {"longDescription", ""},
            {"voucherType", 3},
            {"reality", true},
            {"voucherOwner", 0},
            {"voucherDateTime", "2024-09-01T10:00:00"},
            {"accountingVoucherLines", json::array()}};
  }
  json lineBody(long long voucher, long long lineId, long long account, long long debit, long long credit) const {
    // lineId 0 stores a new line, a real id changes that line; lineNumber 0 is outside 1..n, so a
    // new line goes after the voucher's last.
    return {{"voucherLineID", lineId}, {"voucherID", voucher},         {"lineNumber", 0},
            {"accountID", account},    {"lineDescription", ""},        {"debit", debit},
            {"credit", credit},        {"lineDateTime", nullptr},      {"referToLineGroup", 0},
            {"linePointId", 0},        {"accountingVoucher", nullptr}, {"accountingCode", nullptr}};
  }
  // Inserts an empty voucher in book 1 and returns the id its reply gives.
  long long newVoucher(const std::string& description) {
    return ok(post("/api/accvoucher/insert", voucherHeader(0, description), owner), "insert")["voucherID"]
        .get<long long>();
  }
  // The account group of a level-1 account.
  long long readGroupOf(long long account) {
    // Used to give a new account the same group as cash, and to try deleting a group that cash
    // still uses.
    return ok(http.get("/api/account/refresh/" + std::to_string(account) + "/" + std::to_string(tenant),
                       owner.accessToken),
              "account")["accountGroupCode"]
        .get<long long>();
  }
  // Posts one line, new or changed by its voucherLineID, and returns the reply body whose
  // accountingVoucherLines the callers read.
  json storeLine(const json& body) { return ok(post("/api/accvoucher/insertline", body, owner), "line"); }
};

TEST_F(AuditTrail, EachKindOfChangeLeavesOneRecordWithTheChangedFieldsBeforeAndAfter) {
  const long long v = newVoucher("پیش‌نویس");
  // 700 on each side balances the voucher, so the certify case below is accepted; the first line's
  // id is kept for the change and delete cases.
  const long long line = storeLine(lineBody(v, 0, box, 700, 0))["accountingVoucherLines"][0]["voucherLineID"];
  storeLine(lineBody(v, 0, capital, 0, 700));
  // Every voucher of book 1 certified, so that it may be closed at the end.
  ok(post("/api/accvoucher/certainchange", key(openVoucher1, year1), owner), "certify #3");

  // One change and the single record it must leave: expected checks a subset of its fields, only
  // when not empty the whole set.
  struct Case {
    std::string what;
    std::function<void()> change;
    std::string kind;
    std::function<long long()> entityId;                    // 0: none
    std::map<std::string, std::pair<json, json>> expected;  // changed field -> before, after (a subset)
    std::set<std::string> only;                             // when not empty: exactly these fields changed
  };
  // Filled in by the add cases and read by later cases through lambdas capturing by reference, so
  // each entityId is called only after its change has run.
  long long newAccount = 0, newGroup = 0, newBook = 0;
  // The cases run in this order and rely on it: uncertify undoes the certify before it, the line
  // is changed before it is deleted, the group and book are added before being renamed or deleted,
  // and book 1 is locked and closed last.
  const std::vector<Case> cases = {
      {"voucher header saved",
       [&] { ok(post("/api/accvoucher/update", voucherHeader(v, "سند اجاره"), owner), "update"); },
       "voucher.update",
       [&] { return v; },
       {{"description", {"پیش‌نویس", "سند اجاره"}}},
       {"description"}},
      {"line changed",
       [&] { storeLine(lineBody(v, line, melli, 700, 0)); },
       "line.update",
       [&] { return line; },
       {{"accountID", {box, melli}}},
       {"accountID"}},
      {"voucher certified",
       [&] { ok(post("/api/accvoucher/certainchange", key(v, year1), owner), "certify"); },
       "voucher.certify",
       [&] { return v; },
       {{"certainedDateTime", {nullptr, json()}}},
       {"certainedDateTime"}},
      {"voucher uncertified",
       [&] { ok(post("/api/accvoucher/certainchange", key(v, year1), owner), "uncertify"); },
       "voucher.uncertify",
       [&] { return v; },
       {},
       {"certainedDateTime"}},
      {"line deleted",
       [&] { ok(post("/api/accvoucher/deleteline", lineBody(v, line, melli, 700, 0), owner), "delete line"); },
       "line.delete",
       [&] { return line; },
       {{"debit", {700, nullptr}}, {"accountID", {melli, nullptr}}},
       {}},
      {"voucher voided",
       [&] { ok(post("/api/accvoucher/delete", key(v, year1), owner), "void"); },
       "voucher.void",
       [&] { return v; },
       {},
       {"deletedDateTime"}},
      {"account added",
       [&] { newAccount = account(owner, "7", "تازه", 1, 0, readGroupOf(cash)); },
       "account.insert",
       [&] { return newAccount; },
       {{"accountName", {nullptr, "تازه"}}, {"accountCode", {nullptr, "7"}}},
       {}},
      {"group added",
       [&] { newGroup = group(owner, "گروه تازه", 11); },
       "group.insert",
       [&] { return newGroup; },
       {{"accountGroupName", {nullptr, "گروه تازه"}}},
       {}},
      {"group renamed",
       [&] {
         // The group's code as newGroup, its name changed and nothing else; only accountGroupName
         // may show as changed.
         ok(post("/api/accountgroup/update",
                 {{"code", newGroup},
                  {"tenantID", tenant},
                  {"accountGroupName", "گروه دیگر"},
                  {"entityType", 11},
                  {"description", ""},
                  {"accountingCodes", nullptr}},
                 owner),
            "rename group");
       },
       "group.update",
       [&] { return newGroup; },
       {{"accountGroupName", {"گروه تازه", "گروه دیگر"}}},
       {"accountGroupName"}},
      {"group deleted",
       [&] {
         ok(http.get("/api/accountgroup/delete/" + std::to_string(newGroup) + "/" + std::to_string(tenant),
                     owner.accessToken),
            "delete group");
       },
       "group.delete",
       [&] { return newGroup; },
       {{"accountGroupName", {"گروه دیگر", nullptr}}},
       {}},
      {"book added",
       [&] { newBook = book(owner, "سال ۳", "2026-03-21T00:00:00", "2027-03-20T23:59:59"); },
       "book.insert",
       [&] { return newBook; },
       {{"name", {nullptr, "سال ۳"}}},
       {}},
      {"book locked",
       [&] {
         // Locks book 1 up to 2024-04-19; lockDate goes from null to that day and is the record's
         // only change.
         ok(post("/api/fiscalyear/lock", {{"tenantID", tenant}, {"fiscalYearID", year1}, {"lockDate", "2024-04-19"}},
                 owner),
            "lock");
       },
       "book.lock",
       [&] { return year1; },
       {{"lockDate", {nullptr, "2024-04-19"}}},
       {"lockDate"}},
      {"book deleted",
       [&] {
         ok(http.get("/api/fiscalyear/delete/" + std::to_string(newBook) + "/" + std::to_string(tenant),
                     owner.accessToken),
            "delete book");
       },
       "book.delete",
       [&] { return newBook; },
       {{"name", {"سال ۳", nullptr}}},
       {}},
      {"account renamed",
       [&] {
         ok(post("/api/account/update",
                 {{"accountID", box},
                  {"accountCode", "01"},
                  {"accountName", "صندوق مرکزی"},
                  {"accountTypeCode", 2},
                  {"tenantID", tenant},
                  {"parentAccountID", cash},
                  {"formalType", 0},
                  {"relatedObjCode", 0},
                  {"description", "شرح صندوق"},
                  {"accountGroupCode", 0},
                  {"accountStateCode", 0},
                  {"parentAccountingCode", nullptr},
                  {"accountingCodeGroup", nullptr}},
                 owner),
            "rename account");
       },
       "account.update",
       [&] { return box; },
       {{"accountName", {"صندوق", "صندوق مرکزی"}}},
       {}},
      {"book renamed",
       [&] {
         ok(post("/api/fiscalyear/update",
                 {{"fiscalYearID", year2},
                  {"tenantID", tenant},
                  {"name", "سال دوم"},
                  {"description", ""},
                  {"startDate", "2025-03-21T00:00:00"},
                  {"endDate", "2026-03-20T23:59:59"}},
                 owner),
            "rename book");
       },
       "book.update",
       [&] { return year2; },
       {{"name", {"سال ۲", "سال دوم"}}},
       {"name"}},
      {"balance sheet laid out",
       [&] {
         // The record keeps the layout as text of nested ids: one column holding one row with box
         // gives "[[box]]", the empty layout "[]".
         ok(post("/api/account/savebalance",
                 {{"firstColumn", json::array({json::array({{{"accountID", box}, {"tenantID", tenant}}})})},
                  {"secondColumn", json::array()}},
                 owner),
            "save layout");
       },
       "balance.layout",
       [] { return 0LL; },
       {{"firstColumn", {"[]", "[[" + std::to_string(box) + "]]"}}},
       {"firstColumn"}},
      {"good added",
       [&] {
         json good = {{"code", "AUD-1"},
                      {"name", "کالای نمونه"},
                      {"description", ""},
                      {"measureUnitDefineCode", 1},
                      {"companyUnitDefineDetID", 0},
                      {"productName", ""},
                      {"producerName", ""},
                      {"proName", ""},
                      {"scmCode", ""},
                      {"irCode", ""},
                      {"gtItemNumber", ""},
                      {"supplierName", ""},
                      {"imageIden", 0},
                      {"imageGroupID", 0},
                      {"materialGroupCode", 3}};
         ok(post("/api/material/insert", good, owner), "insert good");
       },
       "material.insert",
       [] { return 0LL; },
       {{"code", {nullptr, "AUD-1"}}, {"name", {nullptr, "کالای نمونه"}}},
       {}},
      {"good deleted",
       [&] { ok(http.get("/api/material/delete/AUD-1/" + std::to_string(tenant), owner.accessToken), "delete good"); },
       "material.delete",
       [] { return 0LL; },
       {{"code", {"AUD-1", nullptr}}},
       {}},
      {"invoice stored",
       [&] {
         const auto r = post(
             "/api/invoices",
             {{"date", "2024-01-10T20:00:00.000Z"},
              {"dueDate", nullptr},
              {"memo", "فاکتور"},
              {"lines",
               json::array({{{"description", "کالا"}, {"quantity", 2}, {"unitPrice", 1500}, {"accountId", nullptr}}})}},
             owner);
         // The invoice endpoint answers 201, not checked through ok; its one line of 2 at 1500
         // gives the totalAmount 3000 expected, and entityId 1 expects the tenant's first invoice.
         EXPECT_EQ(r.status, 201) << r.text;
       },
       "invoice.insert",
       [] { return 1LL; },
       {{"memo", {nullptr, "فاکتور"}}, {"totalAmount", {nullptr, 3000}}},
       {}},
      {"book closed",
       [&] {
         // Closes book 1 into capital; the record shows it closed and pointing on to year2.
         ok(post("/api/fiscalyear/close", {{"tenantID", tenant}, {"fiscalYearID", year1}, {"resultAccountID", capital}},
                 owner),
            "close");
       },
       "book.close",
       [&] { return year1; },
       {{"closed", {false, true}}, {"nextFiscalYearID", {nullptr, year2}}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The newest id before the change bounds what the change writes; exactly one record is
    // expected after it.
    const long long before = newestId();
    c.change();
    const auto written = since(before);
    ASSERT_EQ(written.size(), 1u);
    const auto& r = written[0];
    EXPECT_EQ(r["kind"], c.kind);
    // The entity is the kind's text before the dot: voucher.update gives voucher.
    EXPECT_EQ(r["entity"], c.kind.substr(0, c.kind.find('.')));
    // A case returning 0 expects a record with no entity id, as the layout and goods records have.
    if (c.entityId() == 0) {
      EXPECT_TRUE(r["entityID"].is_null()) << r.dump();
    } else {
      EXPECT_EQ(r["entityID"], c.entityId());
    }
    EXPECT_TRUE(r["userID"].is_number_integer()) << r.dump();
    EXPECT_EQ(r["username"], "owner");
    EXPECT_FALSE(r["address"].get<std::string>().empty());
    // 23 characters fits a date and time to the millisecond, such as 2024-09-01T10:00:00.000.
    EXPECT_EQ(r["recordedAt"].get<std::string>().size(), 23u) << r["recordedAt"];
    const auto got = changes(r);
    for (const auto& [field, values] : c.expected) {
      ASSERT_TRUE(got.count(field)) << field << " in " << r.dump();
      EXPECT_EQ(got.at(field).first, values.first) << field;
      // A null `after` expected with a time: any text.
      if (values.second.is_null() && field == "certainedDateTime") {
        EXPECT_TRUE(got.at(field).second.is_string()) << r.dump();
      } else {
        EXPECT_EQ(got.at(field).second, values.second) << field;
      }
    }
    // When only is given, no field beyond it may appear among the record's changes.
    if (!c.only.empty()) {
      std::set<std::string> fields;
      for (const auto& [field, values] : got) fields.insert(field);
      EXPECT_EQ(fields, c.only) << r.dump();
    }
    // Line and voucher records carry the voucher's id, every other kind a null one; rfind at 0
    // tests the "voucher." prefix.
    if (c.kind == "line.update" || c.kind == "line.delete" || c.kind.rfind("voucher.", 0) == 0) {
      EXPECT_EQ(r["voucherID"], v);
    } else {
      EXPECT_TRUE(r["voucherID"].is_null());
    }
  }
  // A page names the accounts its line changes name.
  const auto page = ok(trail({{"voucherID", v}}, owner), "voucher trail");
  // An account is named by its own and its parents' codes joined by slashes, then its name.
  EXPECT_EQ(page["accounts"][std::to_string(melli)], "1/02/001 ملی");
  // Accounts are named as they are now: the box was renamed above.
  EXPECT_EQ(page["accounts"][std::to_string(box)], "1/01 صندوق مرکزی");
}

TEST_F(AuditTrail, ManyLinesStoredAtOnceLeaveARecordEachWithItsId) {
  const long long v = newVoucher("سند گروهی");
  const long long before = newestId();
  json lines = json::array();
  // Three new lines on one account, each with lineNumber 0, so they go after the voucher's lines,
  // of which it has none.
  for (long long debit : {100, 200, 300}) lines.push_back(lineBody(v, 0, box, debit, 0));
  const auto stored =
      ok(post("/api/accvoucher/insertlines", {{"voucherID", v}, {"fiscalYearID", year1}, {"lines", lines}}, owner),
         "insertlines")["accountingVoucherLines"];
  // One record per line, oldest first, so in the order sent; lineNumber 1..3 shows they were
  // numbered from the empty voucher's end.
  const auto written = since(before);
  ASSERT_EQ(written.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(written[i]["kind"], "line.insert");
    EXPECT_EQ(written[i]["entityID"], stored[i]["voucherLineID"]);
    EXPECT_EQ(changes(written[i])["debit"].second, stored[i]["debit"]);
    EXPECT_EQ(changes(written[i])["lineNumber"].second, static_cast<long long>(i + 1));
  }
}

TEST_F(AuditTrail, ARefusedChangeLeavesNoRecord) {
  const long long v = newVoucher("نابرابر");
  storeLine(lineBody(v, 0, box, 500, 0));
  // Taken after the one accepted line, so any record the refused calls write shows as a newer id.
  const long long before = newestId();
  struct Refused {
    std::string what;
    std::function<Response()> send;
  };
  // Each case breaks a different rule: the voucher holds only a 500 debit, a line has both sides,
  // the batch's second line names cash, which has box below it, and the group is still cash's.
  const std::vector<Refused> refused = {
      {"certify an unbalanced voucher", [&] { return post("/api/accvoucher/certainchange", key(v, year1), owner); }},
      {"a line on both sides", [&] { return post("/api/accvoucher/insertline", lineBody(v, 0, box, 5, 5), owner); }},
      {"a batch with one bad line",
       [&] {
         return post("/api/accvoucher/insertlines",
                     {{"voucherID", v},
                      {"fiscalYearID", year1},
                      {"lines", json::array({lineBody(v, 0, box, 5, 0), lineBody(v, 0, cash, 5, 0)})}},
                     owner);
       }},
      {"a group that has accounts deleted",
       [&] {
         return http.get("/api/accountgroup/delete/" + std::to_string(readGroupOf(cash)) + "/" + std::to_string(tenant),
                         owner.accessToken);
       }},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    const auto reply = r.send();
    // Either a non-200 status or a 200 whose succeded flag is not true counts as refused.
    EXPECT_FALSE(reply.status == 200 && reply.body["succeded"] == true) << reply.text;
    // A batch refused for its second line must leave no record for its first line either.
    EXPECT_EQ(newestId(), before);
  }
}

TEST_F(AuditTrail, AVoucherUncertifiedEditedAndCertifiedAgainShowsEachStepNewestFirst) {
  const long long v = openVoucher1;
  // certainchange toggles: the first call certifies openVoucher1, the second uncertifies it.
  ok(post("/api/accvoucher/certainchange", key(v, year1), owner), "certify");
  ok(post("/api/accvoucher/certainchange", key(v, year1), owner), "uncertify");
  ok(post("/api/accvoucher/update", voucherHeader(v, "اصلاح شده"), owner), "edit");
  ok(post("/api/accvoucher/certainchange", key(v, year1), owner), "certify again");

  std::vector<std::string> kinds;
  for (const auto& r : records({{"voucherID", v}})) kinds.push_back(r["kind"]);
  // Its two lines and its insert came first, when the fixture wrote it.
  const std::vector<std::string> expected = {"voucher.certify", "voucher.update", "voucher.uncertify",
                                             "voucher.certify", "line.insert",    "line.insert",
                                             "voucher.insert"};
  EXPECT_EQ(kinds, expected);
  // Each names the voucher's number and book.
  for (const auto& r : records({{"voucherID", v}})) {
    EXPECT_EQ(r["voucherNumber"], 3) << r.dump();
    EXPECT_EQ(r["fiscalYearID"], year1) << r.dump();
  }
  // Newest first, index 1 is the header edit, just below the second certify.
  const auto edit = records({{"voucherID", v}})[1];
  EXPECT_EQ(changes(edit)["description"], (std::pair<json, json>{"سند", "اصلاح شده"}));
}

TEST_F(AuditTrail, PagesFollowTheCursorAndFiltersNarrowTheTrail) {
  // Every record of the fixture's set-up, page by page, newest first.
  const auto all = records({{"pageSize", 500}});
  // More than 20 records, so the small page sizes take several rounds.
  ASSERT_GT(all.size(), 20u);
  for (long long size : {1, 3, 7}) {
    SCOPED_TRACE(size);
    std::vector<json> paged;
    json cursor = nullptr;
    // Starts with a null cursor and follows nextCursor until it is null; the pages joined must
    // equal the one page of 500, so none repeats or skips a record.
    do {
      const auto page = ok(trail({{"pageSize", size}, {"cursor", cursor}}, owner), "page");
      EXPECT_LE(page["records"].size(), static_cast<std::size_t>(size));
      for (const auto& r : page["records"]) paged.push_back(r);
      cursor = page["nextCursor"];
    } while (!cursor.is_null());
    EXPECT_EQ(json(paged), all);
  }

  struct Filter {
    json filter;
    std::function<bool(const json&)> holds;
  };
  const std::vector<Filter> filters = {
      {{{"entity", "account"}}, [](const json& r) { return r["entity"] == "account"; }},
      {{{"entity", "account"}, {"entityID", box}}, [&](const json& r) { return r["entity"] == "account" && r["entityID"] == box; }},
      {{{"voucherID", openVoucher2}}, [&](const json& r) { return r["voucherID"] == openVoucher2; }},
      {{{"userID", all[0]["userID"]}}, [&](const json& r) { return r["userID"] == all[0]["userID"]; }},
  };
  // Each filter's result is checked against the same test run over all records: equal count and
  // every returned record matching.
  for (const auto& f : filters) {
    SCOPED_TRACE(f.filter.dump());
    const auto got = records(f.filter);
    EXPECT_FALSE(got.empty());
    std::size_t matching = 0;
    for (const auto& r : all) matching += f.holds(r) ? 1 : 0;
    EXPECT_EQ(got.size(), matching);
    for (const auto& r : got) EXPECT_TRUE(f.holds(r)) << r.dump();
  }
  // Days: the records are today's (the server's clock).
  const auto today = all[0]["recordedAt"].get<std::string>().substr(0, 10);
  EXPECT_EQ(records({{"fromDate", today}, {"toDate", today}, {"pageSize", 500}}).size(), all.size());
  // A range ending before any record gives an empty page.
  EXPECT_TRUE(records({{"toDate", "2000-01-01"}}).empty());

  // Another company's trail holds none of these.
  const auto other = server.registerAccount("other", "pw");
  const auto theirs = ok(trail(json::object(), other), "other trail")["records"];
  for (const auto& r : theirs) EXPECT_NE(r["username"], "owner");
  // Nor may it ask for this company's.
  json body = {{"tenantID", tenant}};
  // Asking with another tenant's id is refused with 403, not answered with an empty page.
  EXPECT_EQ(post("/api/audittrail", body, other).status, 403);

  // Each is invalid alone: page size 0 or 501 outside 1..500, an entity the trail does not take, a
  // malformed cursor, an entityID given without an entity, and month 13.
  for (const json& bad : {json{{"pageSize", 0}}, json{{"pageSize", 501}}, json{{"entity", "users"}},
                          json{{"cursor", "x1"}}, json{{"entityID", 3}}, json{{"fromDate", "2024-13-01"}}}) {
    EXPECT_EQ(trail(bad, owner).status, 400) << bad.dump();
  }
}

TEST_F(AuditTrail, RecordsCannotBeChangedOrRemoved) {
  // A direct session on the server's pool, past the API, so any refusal must come from the
  // database itself.
  soci::session sql(server.database().pool());
  for (const std::string statement :
       {"UPDATE audit_trail SET changes = '[]'", "DELETE FROM audit_trail", "UPDATE audit_trail SET username = 'x'"}) {
    // Every attempt to rewrite or delete rows must throw on both engines.
    EXPECT_THROW(sql << statement, soci::soci_error) << statement;
  }
  long long count = 0;
  // The records with changes are still there after the attempts.
  sql << "SELECT COUNT(*) FROM audit_trail WHERE changes <> '[]'", soci::into(count);
  EXPECT_GT(count, 20);
  if (onPostgresql()) {
    // The role bookkeeping requests take may read and add, nothing more.
    for (const auto& [privilege, held] : std::vector<std::pair<std::string, bool>>{
             {"SELECT", true}, {"INSERT", true}, {"UPDATE", false}, {"DELETE", false}, {"TRUNCATE", false}}) {
      for (const std::string table : {"audit_trail", "user_trail"}) {
        int has = -1;
        // has_table_privilege answers for the named role; table and privilege come from the fixed
        // lists above.
        sql << "SELECT CASE WHEN has_table_privilege('kez_tenant_rows', '" + table + "', '" + privilege +
                   "') THEN 1 ELSE 0 END",
            soci::into(has);
        EXPECT_EQ(has, held ? 1 : 0) << table << " " << privilege;
      }
    }
  }
}

TEST_F(AuditTrail, SignInsFailedSignInsAndPasswordChangesAreTheUsersOwnEvents) {
  const long long before = newestId();
  // A wrong password for a known user and a sign-in under an unknown name both fail.
  EXPECT_EQ(http.post("/api/auth/login", json{{"username", "owner"}, {"password", "wrong-one"}}).body["success"],
            false);
  EXPECT_EQ(http.post("/api/auth/login", json{{"username", "nobody"}, {"password", "secret-typed"}}).body["success"],
            false);
  const auto login = http.post("/api/auth/login", json{{"username", "owner"}, {"password", "pw"}});
  ASSERT_EQ(login.body["success"], true);
  // This sign-in's token authorises the password change.
  const auto token = login.body["accessToken"].get<std::string>();
  ASSERT_EQ(http.post("/api/auth/changepass",
                      json{{"userName", "owner"}, {"password", "pw"}, {"newPassword", "new-secret"}}, token)
                .body["success"],
            true);

  soci::session sql(server.database().pool());
  std::vector<std::string> kinds, names;
  std::string kind, name, address;
  // Read straight from user_trail in record order, oldest first.
  soci::statement st = (sql.prepare << "SELECT kind, username, address FROM user_trail ORDER BY record_id",
                        soci::into(kind), soci::into(name), soci::into(address));
  st.execute();
  while (st.fetch()) {
    kinds.push_back(kind);
    names.push_back(name);
    EXPECT_FALSE(address.empty());
  }
  EXPECT_THROW(sql << "DELETE FROM user_trail", soci::soci_error);
  // The fixture's own sign-in of "owner" came first.
  ASSERT_GE(kinds.size(), 4u);
  // The four newest must be the two failures, the good sign-in and the password change, in the
  // order sent.
  const std::vector<std::string> last(kinds.end() - 4, kinds.end());
  EXPECT_EQ(last,
            (std::vector<std::string>{"user.signin_failed", "user.signin_failed", "user.signin", "user.password"}));
  // Third from the end is the unknown name's failed attempt, kept under the name typed.
  EXPECT_EQ(names[names.size() - 3], "nobody");
  // None of them is in the company's trail (read in a new sign-in: the
  // password change ended the others).
  const auto again = http.post("/api/auth/login", json{{"username", "owner"}, {"password", "new-secret"}});
  ASSERT_EQ(again.body["success"], true);
  owner.accessToken = again.body["accessToken"].get<std::string>();
  // No company record since before: sign-ins and password changes write to user_trail only.
  EXPECT_EQ(newestId(), before);

  // The user reads their own events, newest first; the unknown name's
  // attempt is no one's.
  const auto own = http.get("/api/auth/trail", owner.accessToken);
  ASSERT_EQ(own.body["success"], true) << own.text;
  std::vector<std::string> shown;
  for (const auto& e : own.body["records"]) {
    shown.push_back(e["kind"]);
    EXPECT_FALSE(e["address"].get<std::string>().empty());
    EXPECT_EQ(e["recordedAt"].get<std::string>().size(), 23u);
  }
  ASSERT_GE(shown.size(), 4u);
  // Newest first: the new sign-in, the password change, the earlier sign-in and the wrong-password
  // failure; the unknown name's failure is absent, so only one failure shows.
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 4),
            (std::vector<std::string>{"user.signin", "user.password", "user.signin", "user.signin_failed"}));
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "user.signin_failed"), 1);
  const auto stranger = server.registerAccount("stranger", "pw");
  const auto theirs = http.get("/api/auth/trail", stranger.accessToken);
  ASSERT_EQ(theirs.body["records"].size(), 1u);  // their own sign-in only
  // Without a token the user's trail is refused with 401.
  EXPECT_EQ(http.get("/api/auth/trail").status, 401);
}

}  // namespace
}  // namespace kez::test
