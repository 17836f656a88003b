// Account groups, fiscal years and the search that finds them, over HTTPS on
// both back ends; the normalised search text as a table of pairs.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "account_store.h"
#include "book_store.h"
#include "demo.h"
#include "jalali.h"
#include "messages.h"
#include "org_store.h"
#include "search_text.h"
#include "support.h"

namespace kez::test {
namespace {

// Percent-encodes text for one path segment. ASCII letters, digits and - . _ ~ pass through; every
// other byte becomes % and two upper-case hex digits from its high and low four bits. So '/'
// (0x2F) becomes "%2F" and each byte of a Persian letter is encoded on its own. Slashes and
// percent signs in a query then cannot be read as path structure.
std::string segment(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A company of one signed-in user, and requests in its name.
class Books : public ::testing::Test {
 protected:
  // Members are built in declaration order, so server, declared first, exists before http and
  // account are made from it. The fixture registers "owner" and takes its tenant for every
  // request.
  Books() : http(server.client()), account(server.registerAccount("owner", "pw")), tenant(account.tenantId) {}

  // Both helpers send the owner's access token, so every request runs as the one signed-in user.
  Response get(const std::string& path) { return http.get(path, account.accessToken); }
  Response post(const std::string& path, const json& body) { return http.post(path, body, account.accessToken); }
  std::string t() const { return std::to_string(tenant); }

  // The JSON body of an account group in this tenant. Code 0 asks for a new record, and
  // accountingCodes is sent as null.
  json group(long long code, const std::string& name, long long type, const std::string& description = "") const {
    return {{"code", code}, {"tenantID", tenant}, {"accountGroupName", name}, {"entityType", type},
            {"description", description}, {"accountingCodes", nullptr}};
  }
  // Inserts through HTTP and returns the code the server assigned, recording a failure if the
  // envelope's succeded is not true.
  long long insertGroup(const std::string& name, long long type, const std::string& description = "") {
    auto r = post("/api/accountgroup/insert", group(0, name, type, description));
    EXPECT_EQ(r.body["succeded"], true) << r.text;
    return r.body["obj"]["code"].get<long long>();
  }
  // A fiscal-year body. Start and end are taken as JSON so tests can send null or malformed dates.
  json year(long long id, const std::string& name, const json& start, const json& end,
            const std::string& description = "") const {
    return {{"fiscalYearID", id}, {"tenantID", tenant}, {"name", name}, {"description", description},
            {"startDate", start}, {"endDate", end}};
  }
  // Builds /api/search/{key}/{page}/{query}?tenantID=…. An empty query is sent as "-", and params
  // must begin with "&" since it is appended after tenantID.
  Response search(const std::string& key, int page, const std::string& query, const std::string& params = "") {
    return get("/api/search/" + key + "/" + std::to_string(page) + "/" + (query.empty() ? "-" : segment(query)) +
               "?tenantID=" + t() + params);
  }
  // Runs raw SQL on a pooled session, used to revoke permissions or clear columns without going
  // through the server.
  void exec(const std::string& text) {
    soci::session sql(server.database().pool());
    sql << text;
  }

  TestServer server;
  HttpsClient http;
  TestServer::Account account;
  long long tenant;
};

// Collects one string field from each row of a search reply's results, in the server's order.
std::vector<std::string> names(const Response& r, const char* key) {
  std::vector<std::string> out;
  for (const auto& row : r.body["results"]) out.push_back(row[key].get<std::string>());
  return out;
}

// Both sides go through searchNormal, and a pair counts as found when the normalised typed text
// occurs inside the normalised stored text.
TEST(SearchText, PersianAndArabicFormsOfATextNormaliseAlike) {
  struct Pair {
    const char* stored;
    const char* typed;
    bool found;
  };
  const std::vector<Pair> pairs = {
      {"كيف", "کیف", true},                 // Arabic kaf and yeh stored, Persian typed
      {"کیف", "كيف", true},                 // and the other way round
      {"123", "۱۲۳", true},                 // Persian digits
      {"۱۲۳", "١٢٣", true},                 // Arabic-Indic digits
      {"می\u200cروم", "میروم", true},        // a ZWNJ stored
      {"میروم", "می\u200cروم", true},        // a ZWNJ typed
      {"کتـــاب", "کتاب", true},            // tatweel stored
      {"کتاب", "کتــاب", true},             // tatweel typed
      {"Bank  Melli", "bank melli", true},  // ASCII case and a run of blanks
      {"سال ۱۴۰۳", "1403", true},
      {"کیف", "کیک", false},
      {"123", "124", false},
  };
  for (const auto& p : pairs) {
    const auto stored = server::searchNormal(p.stored);
    const auto typed = server::searchNormal(p.typed);
    EXPECT_EQ(stored.find(typed) != std::string::npos, p.found) << p.stored << " / " << p.typed;
  }
  // Runs of whitespace, tabs and newlines included, collapse to one space, and the ends are
  // trimmed.
  EXPECT_EQ(server::searchNormal("  a\t\n b  "), "a b");
  // A control character is dropped, not replaced by a blank, so the two letters join.
  EXPECT_EQ(server::searchNormal("a\x01" "b"), "ab");
  // Each byte that cannot be part of a valid UTF-8 sequence becomes the three bytes EF BF BD,
  // while the valid "a" stays.
  EXPECT_EQ(server::searchNormal("\xff" "a\xc3"), "\xEF\xBF\xBD" "a\xEF\xBF\xBD");  // not UTF-8
  // The two bytes C0 AF are not decoded as a character; each is replaced on its own, giving two
  // replacement sequences.
  EXPECT_EQ(server::searchNormal("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");         // overlong '/'
  EXPECT_EQ(server::containsPattern("50%_a\\"), "%50\\%\\_a\\\\%");
}

TEST_F(Books, AccountGroupsAreInsertedUpdatedRefreshedAndDeleted) {
  // None yet: the first to show is null (a fresh record for the form).
  auto first = get("/api/accountgroup/refresh/0/" + t());
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.body["succeded"], true);
  EXPECT_TRUE(first.body["obj"].is_null());

  // The name is sent with blanks at both ends; the echoed object shows it trimmed while the
  // description is kept.
  auto inserted = post("/api/accountgroup/insert", group(0, "  دارایی های جاری  ", 11, "صندوق و بانک"));
  ASSERT_EQ(inserted.status, 200) << inserted.text;
  ASSERT_EQ(inserted.body["succeded"], true) << inserted.text;
  const auto& obj = inserted.body["obj"];
  const long long code = obj["code"];
  EXPECT_GT(code, 0);
  EXPECT_EQ(obj, json({{"code", code}, {"tenantID", tenant}, {"accountGroupName", "دارایی های جاری"},
                       {"entityType", 11}, {"description", "صندوق و بانک"}, {"accountingCodes", nullptr}}));
  const long long second = insertGroup("هزینه ها", 32);

  // Updating by code changes name, type and description; the empty description is allowed.
  auto updated = post("/api/accountgroup/update", group(code, "دارایی جاری", 12, ""));
  EXPECT_EQ(updated.body["succeded"], true) << updated.text;
  EXPECT_EQ(updated.body["obj"]["entityType"], 12);
  auto refreshed = get("/api/accountgroup/refresh/" + std::to_string(code) + "/" + t());
  EXPECT_EQ(refreshed.body["obj"]["accountGroupName"], "دارایی جاری");
  EXPECT_EQ(refreshed.body["obj"]["entityType"], 12);
  EXPECT_EQ(get("/api/accountgroup/refresh/0/" + t()).body["obj"]["code"], code);  // the lowest code first

  // A delete answers the group to show next, then null.
  auto deleted = get("/api/accountgroup/delete/" + std::to_string(code) + "/" + t());
  EXPECT_EQ(deleted.status, 200);
  EXPECT_EQ(deleted.body["obj"]["code"], second);
  auto last = get("/api/accountgroup/delete/" + std::to_string(second) + "/" + t());
  EXPECT_EQ(last.status, 200);
  EXPECT_TRUE(last.body["obj"].is_null());
}

TEST_F(Books, AccountGroupRefusals) {
  // One stored group; the refusals below must leave it and the count of groups unchanged.
  const long long code = insertGroup("درآمد", 31);
  struct Case {
    const char* what;
    json body;
  };
  // Saves refuse in the envelope with a Persian message.
  const std::vector<Case> saves = {
      {"empty name", group(0, "   ", 11)},
      {"entity type 0", group(0, "x", 0)},
      {"entity type 14 (not a type the form stores)", group(0, "x", 14)},
      {"no entity type", json{{"code", 0}, {"tenantID", tenant}, {"accountGroupName", "x"}}},
      {"name of the wrong type", json{{"code", 0}, {"tenantID", tenant}, {"accountGroupName", 5}, {"entityType", 11}}},
  };
  // Each invalid body is tried as insert and as update. For update the stored group's code is set,
  // so the refusal comes from the body and not from a missing record.
  for (const auto& c : saves) {
    for (const char* path : {"/api/accountgroup/insert", "/api/accountgroup/update"}) {
      auto body = c.body;
      if (std::string(path).find("update") != std::string::npos) body["code"] = code;
      auto r = post(path, body);
      EXPECT_EQ(r.status, 200) << c.what;
      EXPECT_EQ(r.body["succeded"], false) << c.what << ": " << r.text;
      EXPECT_FALSE(r.body["message"].get<std::string>().empty()) << c.what;
    }
  }
  // Updating a code that does not exist refuses in the envelope with status 200, unlike delete and
  // refresh below.
  auto missing = post("/api/accountgroup/update", group(999999, "x", 11));
  EXPECT_EQ(missing.status, 200);
  EXPECT_EQ(missing.body["succeded"], false);
  // Deletes and refreshes refuse by status, so the client shows the message.
  EXPECT_EQ(get("/api/accountgroup/delete/999999/" + t()).status, 404);
  EXPECT_EQ(get("/api/accountgroup/refresh/999999/" + t()).status, 404);
  // A code that is not a number is a 400, while an unknown number is a 404.
  EXPECT_EQ(get("/api/accountgroup/refresh/x/" + t()).status, 400);
  // Nothing of it was written.
  auto stored = get("/api/accountgroup/refresh/" + std::to_string(code) + "/" + t());
  EXPECT_EQ(stored.body["obj"]["accountGroupName"], "درآمد");
  // An allCount of 1 shows none of the ten refused saves stored a group.
  EXPECT_EQ(search("accountingCodeGroup", 1, "").body["allCount"], 1);
}

TEST_F(Books, FiscalYearsStartFromTheTemplateOfTheCurrentJalaliYear) {
  // Computed from the same settings clock as the server, so test and server agree on today's
  // Jalali year.
  const auto expected = server::jalaliYearTemplate(server.settings().now());
  // No book yet: the refresh answers `succeded` false with the template, no message.
  auto none = get("/api/fiscalyear/refresh/0/" + t());
  EXPECT_EQ(none.status, 200);
  EXPECT_EQ(none.body["succeded"], false);
  EXPECT_EQ(none.body["message"], "");
  // The template must match the AccountingFiscalYear schema even though succeded is false, with
  // fiscalYearID 0 marking it unsaved.
  EXPECT_TRUE(schemaErrors(none.body["obj"], "AccountingFiscalYear").empty()) << none.text;
  EXPECT_EQ(none.body["obj"]["fiscalYearID"], 0);
  EXPECT_EQ(none.body["obj"]["startDate"], *expected.start);
  auto created = get("/api/fiscalyear/create/" + t());
  EXPECT_EQ(created.body["succeded"], true);
  // create answers the same template as the empty refresh, with succeded true.
  EXPECT_EQ(created.body["obj"], none.body["obj"]);
  // 1 Farvardin 00:00:00 to the last day of Esfand 23:59:59 of the year today falls in.
  const auto today = server::isoLocal(server.settings().now());
  EXPECT_LE(*expected.start, today);
  EXPECT_GE(*expected.end, today);
  // isoLocal dates begin YYYY-MM-DD, ten characters, so substr(10) is the time part from the T on.
  EXPECT_EQ(expected.start->substr(10), "T00:00:00.000");
  EXPECT_EQ(expected.end->substr(10), "T23:59:59.000");
  // The name is the template prefix followed by the Jalali year of today's Gregorian date, parsed
  // from the year, month and day fields of isoLocal.
  EXPECT_EQ(expected.name, server::msg::kFiscalYearTemplatePrefix + std::to_string(server::jalaliYearOf({std::stoi(today.substr(0, 4)),
                                                                                std::stoi(today.substr(5, 2)),
                                                                                std::stoi(today.substr(8, 2))})));

  // Storing the template makes it the first to show.
  auto body = created.body["obj"];
  auto stored = post("/api/fiscalyear/insert", body);
  ASSERT_EQ(stored.body["succeded"], true) << stored.text;
  const long long id = stored.body["obj"]["fiscalYearID"];
  EXPECT_GT(id, 0);
  auto shown = get("/api/fiscalyear/refresh/0/" + t());
  EXPECT_EQ(shown.body["succeded"], true);
  EXPECT_EQ(shown.body["obj"]["fiscalYearID"], id);
  // The role selector lists it.
  auto pos = get("/api/auth/pos");
  // The role selector nests the tenant's fiscal years under list[0].department.person.tenant, and
  // the stored book comes first there.
  EXPECT_EQ(pos.body["list"][0]["department"]["person"]["tenant"]["accountingFiscalYears"][0]["fiscalYearID"], id);
}

TEST_F(Books, FiscalYearsAreCheckedAgainstTheTenantsOtherBooks) {
  auto first = post("/api/fiscalyear/insert", year(0, "سال ۱۴۰۳", "2024-03-20T00:00:00.000", "2025-03-20T23:59:59.000"));
  ASSERT_EQ(first.body["succeded"], true) << first.text;
  const long long id = first.body["obj"]["fiscalYearID"];
  // Another tenant's books are no obstacle.
  auto other = server.registerAccount("other", "pw");
  // The other tenant sends dates without milliseconds; the reply shows them stored with ".000".
  auto theirs = http.post("/api/fiscalyear/insert",
                          json{{"fiscalYearID", 0}, {"tenantID", other.tenantId}, {"name", "سال ۱۴۰۳"},
                               {"description", ""}, {"startDate", "2024-03-20T00:00:00"},
                               {"endDate", "2025-03-20T23:59:59"}},
                          other.accessToken);
  EXPECT_EQ(theirs.body["succeded"], true) << theirs.text;
  EXPECT_EQ(theirs.body["obj"]["startDate"], "2024-03-20T00:00:00.000");  // stored in one form

  struct Case {
    const char* what;
    json body;
  };
  // The first book runs from 2024-03-20T00:00 to 2025-03-20T23:59:59. One case starts at 10:00 on
  // that book's last day. Another ends exactly at its first instant, so sharing a single instant
  // counts as overlap. The second case repeats the name with Latin digits and is still a
  // duplicate; "not a date" is February 30.
  const std::vector<Case> refused = {
      {"same name", year(0, "سال ۱۴۰۳", "2030-01-01T00:00:00.000", "2030-12-31T00:00:00.000")},
      {"same name, other digits and letters", year(0, "سال 1403", "2030-01-01T00:00:00", "2030-12-31T00:00:00")},
      {"overlaps at its start", year(0, "الف", "2025-03-20T10:00:00.000", "2026-03-20T00:00:00.000")},
      {"overlaps at its end", year(0, "ب", "2023-03-21T00:00:00.000", "2024-03-20T00:00:00.000")},
      {"contains it", year(0, "پ", "2020-01-01T00:00:00.000", "2030-01-01T00:00:00.000")},
      {"end before start", year(0, "ت", "2031-01-01T00:00:00.000", "2030-01-01T00:00:00.000")},
      {"end equal to start", year(0, "ث", "2031-01-01T00:00:00.000", "2031-01-01T00:00:00.000")},
      {"no start", year(0, "ج", nullptr, "2031-01-01T00:00:00.000")},
      {"no end", year(0, "چ", "2031-01-01T00:00:00.000", nullptr)},
      {"not a date", year(0, "ح", "2031-02-30T00:00:00.000", "2032-01-01T00:00:00.000")},
      {"a zone", year(0, "خ", "2031-01-01T00:00:00Z", "2032-01-01T00:00:00.000")},
      {"empty name", year(0, "  ", "2031-01-01T00:00:00.000", "2032-01-01T00:00:00.000")},
  };
  for (const auto& c : refused) {
    auto r = post("/api/fiscalyear/insert", c.body);
    EXPECT_EQ(r.status, 200) << c.what;
    EXPECT_EQ(r.body["succeded"], false) << c.what << ": " << r.text;
    // A refused save answers a null obj as well as a message.
    EXPECT_TRUE(r.body["obj"].is_null()) << c.what;
    EXPECT_FALSE(r.body["message"].get<std::string>().empty()) << c.what;
  }
  // Sent again to read its message, which must name the book it collides with.
  auto overlap = post("/api/fiscalyear/insert", refused[2].body);
  EXPECT_NE(overlap.body["message"].get<std::string>().find("سال ۱۴۰۳"), std::string::npos) << overlap.text;

  // A book does not collide with itself; it does with another.
  auto moved = post("/api/fiscalyear/update", year(id, "سال ۱۴۰۳", "2024-03-20T00:00:00.000", "2025-03-19T23:59:59.000", "کوتاه"));
  EXPECT_EQ(moved.body["succeded"], true) << moved.text;
  auto second = post("/api/fiscalyear/insert", year(0, "سال ۱۴۰۴", "2025-03-21T00:00:00.000", "2026-03-20T23:59:59.000"));
  ASSERT_EQ(second.body["succeded"], true) << second.text;
  const long long secondId = second.body["obj"]["fiscalYearID"];
  // Renaming the second book to the first's name clashes on update as it would on insert.
  auto clash = post("/api/fiscalyear/update", year(secondId, "سال ۱۴۰۳", "2025-03-21T00:00:00.000", "2026-03-20T23:59:59.000"));
  EXPECT_EQ(clash.body["succeded"], false);
  auto missing = post("/api/fiscalyear/update", year(999999, "x", "2040-01-01T00:00:00.000", "2040-12-01T00:00:00.000"));
  EXPECT_EQ(missing.body["succeded"], false);
  EXPECT_EQ(get("/api/fiscalyear/refresh/" + std::to_string(id) + "/" + t()).body["obj"]["description"], "کوتاه");

  // Deleting answers the next book; the only book stays.
  auto deleted = get("/api/fiscalyear/delete/" + std::to_string(id) + "/" + t());
  EXPECT_EQ(deleted.status, 200);
  EXPECT_EQ(deleted.body["obj"]["fiscalYearID"], secondId);
  auto only = get("/api/fiscalyear/delete/" + std::to_string(secondId) + "/" + t());
  // With one book left, deleting it is refused with 409 and a message.
  EXPECT_EQ(only.status, 409);
  EXPECT_EQ(only.body["succeded"], false);
  EXPECT_FALSE(only.body["message"].get<std::string>().empty());
  // The deleted book is gone: delete and refresh by its id are both 404.
  EXPECT_EQ(get("/api/fiscalyear/delete/" + std::to_string(id) + "/" + t()).status, 404);
  EXPECT_EQ(get("/api/fiscalyear/refresh/" + std::to_string(id) + "/" + t()).status, 404);
}

TEST_F(Books, SearchPagesCountsAndFilters) {
  // 25 groups: 9 current assets, 8 expenses, 8 memorandum.
  std::map<long long, std::set<std::string>> byType;
  for (int i = 1; i <= 25; ++i) {
    // i % 3 picks the type. Remainder 0 gives 11 (i = 3, 6, …, 24: 8 groups), 1 gives 32 (i = 1,
    // 4, …, 25: 9 groups) and 2 gives 21 (8 groups).
    const long long type = i % 3 == 0 ? 11 : i % 3 == 1 ? 32 : 21;
    const auto name = "گروه " + std::to_string(100 + i);
    insertGroup(name, type);
    byType[type].insert(name);
  }
  auto other = server.registerAccount("other", "pw");
  {
    // Another tenant's group is written through the store directly; the counts of 25 below show it
    // never enters this tenant's search.
    soci::session sql(server.database().pool());
    server::TenantDb db(sql, other.tenantId);
    server::insertAccountGroup(db, {0, "گروه دیگران", 11, ""});
  }

  std::vector<std::string> seen;
  // Pages hold ten rows, so 25 groups give 10, 10 and 5.
  const std::vector<size_t> sizes = {10, 10, 5};
  for (int page = 1; page <= 3; ++page) {
    auto r = search("accountingCodeGroup", page, "");
    ASSERT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(r.body["succeded"], true);
    EXPECT_EQ(r.body["allCount"], 25);
    EXPECT_EQ(r.body["filteredCount"], 25);
    EXPECT_EQ(r.body["pageNumber"], page);
    EXPECT_EQ(r.body["results"].size(), sizes[static_cast<size_t>(page - 1)]);
    for (const auto& row : r.body["results"]) {
      EXPECT_TRUE(schemaErrors(row, "AccountingCodeGroup").empty()) << row.dump();
      EXPECT_EQ(row["tenantID"], tenant);
      seen.push_back(row["accountGroupName"]);
    }
  }
  // In code order, each once; row 25 is the 25th group.
  ASSERT_EQ(seen.size(), 25u);
  // Groups were inserted as 101 to 125, so code order equals name order here.
  EXPECT_EQ(seen.front(), "گروه 101");
  EXPECT_EQ(seen.back(), "گروه 125");
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 25u);
  // A page past the end answers an empty result list, not an error.
  EXPECT_EQ(search("accountingCodeGroup", 4, "").body["results"].size(), 0u);

  // A filter finds exactly the groups stored with that entity type.
  for (const auto& [type, expected] : byType) {
    // The filter narrows filteredCount to the groups of that type, while allCount stays the
    // tenant's 25.
    auto r = search("accountingCodeGroup", 1, "", "&entType=" + std::to_string(type));
    EXPECT_EQ(r.body["allCount"], 25);
    EXPECT_EQ(r.body["filteredCount"], expected.size());
    const auto got = names(r, "accountGroupName");
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), expected) << type;
  }
  EXPECT_EQ(search("accountingCodeGroup", 1, "", "&entType=12").body["filteredCount"], 0);
  // A filter of "null", an empty value and no filter at all each mean no filter.
  for (const char* none : {"&entType=null", "&entType=", ""}) {
    EXPECT_EQ(search("accountingCodeGroup", 1, "", none).body["filteredCount"], 25) << none;
  }
  // Text and filter together; digits typed in Persian.
  auto both = search("accountingCodeGroup", 1, "۱۱۵", "&entType=11");
  EXPECT_EQ(names(both, "accountGroupName"), (std::vector<std::string>{"گروه 115"}));
  EXPECT_EQ(search("accountingCodeGroup", 1, "۱۱۵", "&entType=21").body["filteredCount"], 0);
  // With the space in the query, 112 does not match, since its 12 does not follow the space.
  EXPECT_EQ(search("accountingCodeGroup", 1, "گروه 12").body["filteredCount"], 6);  // 120 to 125
}

TEST_F(Books, SearchFindsPersianTextHoweverItWasTyped) {
  struct Pair {
    const char* stored;
    const char* typed;
  };
  const std::vector<Pair> pairs = {
      {"كيف پول", "کیف"}, {"کیف چرمی", "كيف"},  {"انبار 123", "۱۲۳"}, {"انبار ۴۵۶", "456"},
      {"انبار ٧٨٩", "۷۸۹"}, {"هزینه\u200cها", "هزینهها"}, {"پیش\u200cپرداخت", "پیشپرداخت"},
      {"کتـــاب", "کتاب"},  {"Bank Melli", "bank  MELLI"},
  };
  // Each stored form becomes its own group of type 11 before any search.
  for (const auto& p : pairs) insertGroup(p.stored, 11);
  for (const auto& p : pairs) {
    auto r = search("accountingCodeGroup", 1, p.typed);
    const auto got = names(r, "accountGroupName");
    // Only membership is required, since one typed query may match several stored names.
    EXPECT_NE(std::find(got.begin(), got.end(), p.stored), got.end()) << p.stored << " not found by " << p.typed;
  }
  // The description is searched too; the query may span neither two texts nor nothing.
  insertGroup("صندوق", 11, "موجودی نقد");
  // The description "موجودی نقد" is searched, so "نقد" finds the group whose name lacks it.
  EXPECT_EQ(names(search("accountingCodeGroup", 1, "نقد"), "accountGroupName"), (std::vector<std::string>{"صندوق"}));
  // Name and description are matched separately, so a query taking a word from each finds nothing.
  EXPECT_EQ(search("accountingCodeGroup", 1, "صندوق موجودی").body["filteredCount"], 0);
  // A query of blanks normalises to nothing and counts every group.
  EXPECT_EQ(search("accountingCodeGroup", 1, "   ").body["filteredCount"], search("accountingCodeGroup", 1, "").body["allCount"]);
}

TEST_F(Books, SearchTextReachesTheServerIntactAndIsNoPattern) {
  // Names carrying %, _, / and backslash sit beside look-alikes such as "500 تخفیف" and "axb",
  // which a pattern reading of the query would also match.
  for (const char* name : {"50% تخفیف", "500 تخفیف", "a_b", "axb", "اقساط 1403/01", "ضمانت\\نامه", "-"}) insertGroup(name, 11);
  struct Case {
    const char* query;
    std::vector<std::string> found;
  };
  // "50%" must not find "500 تخفیف", and "a_b" must not find "axb". "3/0" reaches the server
  // intact only because segment sends '/' as %2F.
  const std::vector<Case> cases = {
      {"50%", {"50% تخفیف"}},
      {"a_b", {"a_b"}},
      {"1403/01", {"اقساط 1403/01"}},
      {"3/0", {"اقساط 1403/01"}},
      {"ت\\ن", {"ضمانت\\نامه"}},
      {"%", {"50% تخفیف"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names(search("accountingCodeGroup", 1, c.query), "accountGroupName"), c.found) << c.query;
  }
  // "-" is the empty query.
  EXPECT_EQ(search("accountingCodeGroup", 1, "-").body["filteredCount"], 7);
  // A page or filter that is not a number: the search's own refusal, still a search reply.
  for (const std::string& path : {"/api/search/accountingCodeGroup/x/-?tenantID=" + t(),
                                 "/api/search/accountingCodeGroup/1/-?tenantID=" + t() + "&entType=abc"}) {
    auto r = get(path);
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_EQ(r.body["succeded"], false) << path;
    EXPECT_FALSE(r.body["message"].get<std::string>().empty());
    EXPECT_EQ(r.body["allCount"], 0);
    EXPECT_EQ(r.body["filteredCount"], 0);
    EXPECT_EQ(r.body["pageNumber"], 1);
    EXPECT_TRUE(r.body["results"].is_array() && r.body["results"].empty());
  }
  // An unknown search key is 404.
  EXPECT_EQ(get("/api/search/noSuchKey/1/-?tenantID=" + t()).status, 404);
}

// Queries of every length after each kind of write: long ones go through the
// search index on SQLite, short ones compare the rows; both must agree.
TEST_F(Books, SearchFollowsEveryWriteOfARecord) {
  // The description holds double quotes, which the queries below search as plain characters.
  const long long cash = insertGroup("صندوق ریالی", 11, "موجودی \"نقد\"");
  const long long bank = insertGroup("بانک ملت", 11);
  // A stranger's group using the same word "صندوق" is created, so the search must keep it out by
  // tenant.
  const long long other = [&] {
    auto stranger = server.registerAccount("stranger", "pw");
    return http
        .post("/api/accountgroup/insert",
              {{"code", 0},
               {"tenantID", stranger.tenantId},
               {"accountGroupName", "صندوق ارزی"},
               {"entityType", 11},
               {"description", ""},
               {"accountingCodes", nullptr}},
              stranger.accessToken)
        .body["obj"]["code"]
        .get<long long>();
  }();
  ASSERT_NE(other, cash);
  struct Case {
    const char* query;
    std::vector<long long> found;
  };
  // Runs each query and compares the codes returned, in order, with the expected list; step names
  // the preceding write in the failure message.
  auto check = [&](const char* step, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      std::vector<long long> got;
      const auto found = search("accountingCodeGroup", 1, c.query);
      for (const auto& row : found.body["results"]) got.push_back(row["code"]);
      EXPECT_EQ(got, c.found) << step << ": " << c.query;
    }
  };
  // Queries range from one letter to whole words; "ملت بانک" reverses the stored word order and
  // must find nothing.
  check("inserted", {{"صندوق", {cash}},  // another tenant's row of the same name stays out
                     {"ص", {cash}},
                     {"نک", {bank}},
                     {"\"نقد\"", {cash}},  // quotes are text, not a phrase of the index's syntax
                     {"نقد\"", {cash}},
                     {"ملت بانک", {}}});
  ASSERT_EQ(post("/api/accountgroup/update", group(cash, "تنخواه گردان", 11)).body["succeded"], true);
  // The rename replaced both name and description, since group sends an empty description, so
  // "نقد" no longer matches.
  check("renamed", {{"صندوق", {}}, {"تنخواه", {cash}}, {"نقد", {}}, {"خو", {cash}}});
  ASSERT_EQ(get("/api/accountgroup/delete/" + std::to_string(cash) + "/" + t()).body["succeded"], true);
  // After the delete the group's text is gone from the search, while the other group is still
  // found.
  check("deleted", {{"تنخواه", {}}, {"خو", {}}, {"بانک", {bank}}});
}

TEST_F(Books, FiscalYearsAreSearchedUnderBothKeys) {
  for (int y = 1400; y <= 1402; ++y) {
    // Jalali year y runs from Gregorian y + 621 March 21 to y + 622 March 20: 1400 runs from
    // 2021-03-21 to 2022-03-20.
    auto r = post("/api/fiscalyear/insert", year(0, "سال " + std::to_string(y),
                                                 std::to_string(y + 621) + "-03-21T00:00:00.000",
                                                 std::to_string(y + 622) + "-03-20T23:59:59.000", "دفتر اصلی"));
    ASSERT_EQ(r.body["succeded"], true) << r.text;
  }
  // Both keys search the same fiscal years and must give the same three rows in the same order.
  for (const char* key : {"accountingFiscalYear", "accountingBook"}) {
    auto all = search(key, 1, "");
    EXPECT_EQ(all.body["allCount"], 3) << key;
    EXPECT_EQ(names(all, "name"), (std::vector<std::string>{"سال 1400", "سال 1401", "سال 1402"})) << key;
    for (const auto& row : all.body["results"]) EXPECT_TRUE(schemaErrors(row, "AccountingFiscalYear").empty());
    // The Persian digits ۱۴۰۱ match the stored 1401.
    auto one = search(key, 1, "۱۴۰۱");
    EXPECT_EQ(one.body["filteredCount"], 1) << key;
    EXPECT_EQ(names(one, "name"), (std::vector<std::string>{"سال 1401"}));
  }
  // A flat record has no children; the node must be the tenant's.
  const long long id = search("accountingFiscalYear", 1, "").body["results"][0]["fiscalYearID"];
  // A fiscal year has no children: the call succeeds with allCount 3 and filteredCount 0.
  auto children = get("/api/search/loadchildren/accountingFiscalYear/1/" + std::to_string(id) + "?tenantID=" + t());
  EXPECT_EQ(children.body["succeded"], true);
  EXPECT_EQ(children.body["allCount"], 3);
  EXPECT_EQ(children.body["filteredCount"], 0);
  EXPECT_TRUE(children.body["results"].empty());
  // An id not among the tenant's books refuses in the envelope with status 200.
  auto stranger = get("/api/search/loadchildren/accountingFiscalYear/1/999999?tenantID=" + t());
  EXPECT_EQ(stranger.status, 200);
  EXPECT_EQ(stranger.body["succeded"], false);
}

TEST_F(Books, SearchTenantAndPermission) {
  insertGroup("گروه", 11);
  // Without tenantID the header names the tenant, else the caller's only one.
  EXPECT_EQ(get("/api/search/accountingCodeGroup/1/-").body["allCount"], 1);
  // The same tenant named only by the X-Tenant-ID header.
  auto header = http.request("GET", "/api/search/accountingCodeGroup/1/-", nullptr, account.accessToken,
                             {{"X-Tenant-ID", t()}});
  EXPECT_EQ(header.body["allCount"], 1);
  // tenantID and the X-Tenant-ID header disagree, so the search refuses.
  auto mismatch = http.request("GET", "/api/search/accountingCodeGroup/1/-?tenantID=" + t(), nullptr,
                               account.accessToken, {{"X-Tenant-ID", std::to_string(tenant + 1000)}});
  EXPECT_EQ(mismatch.body["succeded"], false);

  // Deletes the level links of a named permission. The name is spliced into the SQL text, so only
  // the fixed names below are passed.
  auto revoke = [&](const std::string& name) {
    exec("DELETE FROM permission_level_names WHERE name_id IN "
         "(SELECT iden_code FROM permission_names WHERE perm_name = '" + name + "')");
  };
  // The account form's permission also reads groups; neither refuses.
  revoke("accounting_code_group.read");
  EXPECT_EQ(search("accountingCodeGroup", 1, "").body["succeded"], true);
  revoke("accounting_code_group.write");
  EXPECT_EQ(post("/api/accountgroup/insert", group(0, "x", 11)).body["succeded"], false);
  revoke("accounting_code.read");
  auto refused = search("accountingCodeGroup", 1, "");
  EXPECT_EQ(refused.body["succeded"], false);
  EXPECT_EQ(refused.body["results"], json::array());
  EXPECT_EQ(search("accountingFiscalYear", 1, "").body["succeded"], true);
}

TEST_F(Books, SearchColumnsLeftEmptyAreFilledAtStart) {
  const long long code = insertGroup("كيف", 11);
  // Clearing search_text on both tables hides the group from search until fillSearchColumns
  // computes it again from the stored text.
  exec("UPDATE accounting_code_groups SET search_text = NULL");
  exec("UPDATE accounting_fiscal_years SET search_text = NULL");
  // The stored name uses Arabic letters and the query Persian ones, so the match after filling
  // shows the normalisation was applied.
  EXPECT_EQ(search("accountingCodeGroup", 1, "کیف").body["filteredCount"], 0);
  server::fillSearchColumns(server.database());
  auto r = search("accountingCodeGroup", 1, "کیف");
  EXPECT_EQ(r.body["filteredCount"], 1);
  EXPECT_EQ(r.body["results"][0]["code"], code);
}

TEST_F(Books, TheDemoCompanyHasAGroupOfEveryEntityTypeAndAChart) {
  server::prepareDemo(server.database(), server.settings());
  // Running prepareDemo a second time must leave the demo data as the first run made it.
  server::prepareDemo(server.database(), server.settings());  // a second start adds nothing
  soci::session sql(server.database().pool());
  std::vector<std::string> rows;
  std::string row;
  // Reads the groups of every tenant other than this test's, ordered by type; each row is
  // type:name.
  soci::statement st = (sql.prepare << "SELECT g.entity_type || ':' || g.account_group_name FROM accounting_code_groups g "
                                       "JOIN tenants t ON t.tenant_id = g.tenant_id WHERE t.tenant_id <> :t "
                                       "ORDER BY g.entity_type",
                        soci::into(row), soci::use(tenant));
  st.execute();
  while (st.fetch()) rows.push_back(row);
  std::set<long long> types;
  for (const auto& r : rows) types.insert(std::stoll(r.substr(0, r.find(':'))));
  // Ten groups, one for each of the ten types listed; 14 and 0 are not entity types.
  EXPECT_EQ(rows.size(), 10u);
  EXPECT_EQ(types, (std::set<long long>{11, 12, 13, 15, 16, 17, 21, 22, 31, 32}));
  for (long long type : types) EXPECT_TRUE(server::isEntityType(type));
  EXPECT_FALSE(server::isEntityType(14));
  EXPECT_FALSE(server::isEntityType(0));

  // A chart over four levels on those groups, once; every account in the
  // group of its level-1 ancestor and one level below its parent.
  int accounts = 0, levels = 0, strays = 0;
  // 64 demo accounts spread over four distinct levels.
  sql << "SELECT COUNT(*), COUNT(DISTINCT account_type_code) FROM accounting_codes WHERE tenant_id <> :t",
      soci::into(accounts), soci::into(levels), soci::use(tenant);
  EXPECT_EQ(accounts, 64);  // the second start added none
  EXPECT_EQ(levels, 4);
  // Joins each account to its parent and counts those whose group differs from the parent's or
  // whose level is not the parent's plus one.
  sql << "SELECT COUNT(*) FROM accounting_codes c JOIN accounting_codes p ON p.account_id = c.parent_account_id "
         "WHERE c.account_group_code <> p.account_group_code OR c.account_type_code <> p.account_type_code + 1",
      soci::into(strays);
  EXPECT_EQ(strays, 0);
}

// The chart of accounts: a group, then accounts level by level.
class Accounts : public Books {
 protected:
  // An account body; state defaults to 1. This method hides the Books::account member, so the
  // fixture's account is reached as Books::account below.
  json account(long long id, const std::string& code, const std::string& name, long long level, long long parent,
               long long group, long long state = 1) const {
    return {{"accountID", id}, {"accountCode", code}, {"accountName", name}, {"accountTypeCode", level},
            {"tenantID", tenant}, {"parentAccountID", parent}, {"formalType", 0}, {"relatedObjCode", 0},
            {"description", ""}, {"accountGroupCode", group}, {"accountStateCode", state},
            {"parentAccountingCode", nullptr}, {"accountingCodeGroup", nullptr}};
  }
  // Posts an insert, records a failure unless it succeeds, and returns the accountID the server
  // assigned.
  long long insert(const json& body) {
    auto r = post("/api/account/insert", body);
    EXPECT_EQ(r.body["succeded"], true) << r.text;
    return r.body["obj"].value("accountID", 0LL);
  }
  // Posts a browstree request for one node in the fixture's book; null for both node fields means
  // the top level.
  Response tree(const json& nodeCode, const json& nodeType) {
    return post("/api/accvoucher/browstree", json{{"queryParam", ""}, {"tenantID", tenant}, {"fiscalYearID", book},
                                                  {"nodeCode", nodeCode}, {"nodeType", nodeType}});
  }
  // Runs after the constructor, so the tenant already exists; the book is made through the store,
  // not over HTTP.
  void SetUp() override {
    soci::session sql(server.database().pool());
    book = server::createFiscalYear(sql, tenant, "سال", "2024-03-20T00:00:00.000", "2025-03-20T23:59:59.000");
  }
  long long book = 0;
};

// The codes up the chain and the group of every account in it.
std::string chain(const json& account) {
  std::string out;
  // Walks up through parentAccountingCode until it reaches a non-object, the null above level 1,
  // prepending each code@group. The result therefore reads from level 1 down: for C,
  // "1@g/01@g/005@g".
  for (const json* at = &account; at->is_object(); at = &(*at)["parentAccountingCode"]) {
    out = at->at("accountCode").get<std::string>() + "@" + std::to_string(at->at("accountingCodeGroup").at("code").get<long long>()) +
          (out.empty() ? "" : "/" + out);
  }
  return out;
}

TEST_F(Accounts, FourLevelsCarryTheirChainAndTheGroupOfTheirLevelOneAncestor) {
  const long long g = insertGroup("دارایی", 11);
  const long long other = insertGroup("بدهی", 15);
  const long long a = insert(account(0, "1", "A", 1, 0, g));
  const long long b = insert(account(0, "01", "B", 2, a, other));  // the group sent below level 1 is ignored
  const long long c = insert(account(0, "005", "C", 3, b, 0));
  const long long d = insert(account(0, "7", "D", 4, c, 0));
  const auto gs = std::to_string(g);
  auto r = get("/api/account/refresh/" + std::to_string(c) + "/" + t());
  ASSERT_EQ(r.status, 200);
  // Every account in C's chain carries g, A's group, even B, which was sent with other.
  EXPECT_EQ(chain(r.body["obj"]), "1@" + gs + "/01@" + gs + "/005@" + gs);
  EXPECT_EQ(r.body["obj"]["accountGroupCode"], g);
  EXPECT_EQ(r.body["obj"]["parentAccountID"], b);
  // Two steps up from C is A, whose parentAccountID of 0 marks level 1.
  EXPECT_EQ(r.body["obj"]["parentAccountingCode"]["parentAccountingCode"]["parentAccountID"], 0);
  EXPECT_EQ(r.body["obj"]["accountingCodeGroup"]["accountGroupName"], "دارایی");
  // The refreshed account has exactly the 13 keys the account() body sends.
  EXPECT_EQ(r.body["obj"].size(), 13u);
  EXPECT_TRUE(get("/api/account/refresh/0/" + t()).body["obj"].is_null());
  EXPECT_EQ(get("/api/account/refresh/999999/" + t()).status, 404);
  EXPECT_EQ(get("/api/account/refresh/x/" + t()).status, 400);

  // The update answers the stored account with its chain; moving a level-1
  // account to another group moves its subtree too.
  auto u = post("/api/account/update", account(a, "1", "A2", 1, 0, other));
  ASSERT_EQ(u.body["succeded"], true) << u.text;
  EXPECT_EQ(u.body["obj"]["accountName"], "A2");
  const auto os = std::to_string(other);
  auto deep = get("/api/account/refresh/" + std::to_string(d) + "/" + t());
  EXPECT_EQ(chain(deep.body["obj"]), "1@" + os + "/01@" + os + "/005@" + os + "/7@" + os);

  // A leaf may move under another parent of the right level; its path follows.
  const long long b2 = insert(account(0, "02", "B2", 2, a, 0));
  // Keeping D under its current parent is accepted; then it moves under C2, a level-3 account
  // under B2.
  auto moved = post("/api/account/update", account(d, "7", "D", 4, c, 0));
  EXPECT_EQ(moved.body["succeded"], true);
  const long long c2 = insert(account(0, "006", "C2", 3, b2, 0));
  moved = post("/api/account/update", account(d, "7", "D", 4, c2, 0));
  ASSERT_EQ(moved.body["succeded"], true) << moved.text;
  EXPECT_EQ(chain(moved.body["obj"]), "1@" + os + "/02@" + os + "/006@" + os + "/7@" + os);
  soci::session sql(server.database().pool());
  std::string path;
  // The stored path lists the ids from level 1 down to the account itself between slashes, and it
  // is rewritten when the leaf moves.
  sql << "SELECT path FROM accounting_codes WHERE account_id = :d", soci::into(path), soci::use(d);
  EXPECT_EQ(path, "/" + std::to_string(a) + "/" + std::to_string(b2) + "/" + std::to_string(c2) + "/" +
                      std::to_string(d) + "/");
}

TEST_F(Accounts, RefusalsComeInTheEnvelopeWithAPersianMessageAndWriteNothing) {
  const long long g = insertGroup("دارایی", 11);
  const long long a = insert(account(0, "1", "A", 1, 0, g));
  const long long b = insert(account(0, "01", "B", 2, a, 0));
  // Another company's group and account: never nameable here.
  auto stranger = server.registerAccount("stranger", "pw");
  long long theirGroup = 0, theirAccount = 0;
  {
    // The stranger's group and level-1 account are written through the store directly.
    soci::session sql(server.database().pool());
    server::TenantDb db(sql, stranger.tenantId);
    theirGroup = server::insertAccountGroup(db, {0, "گروه", 11, ""});
    server::Account x;
    x.code = "5";
    x.name = "X";
    x.level = 1;
    x.groupCode = theirGroup;
    theirAccount = server::insertAccount(db, x);
  }
  struct Case {
    const char* what;
    json body;
    const char* message;
  };
  // Each refusal is expected with its exact message constant, so each reason is told apart from
  // the others.
  const std::vector<Case> cases = {
      {"the same code twice under one parent", account(0, "01", "B again", 2, a, 0), server::msg::kAccountCodeTaken},
      {"the same level-1 code twice", account(0, "1", "A again", 1, 0, g), server::msg::kAccountCodeTaken},
      {"level 2 without a parent", account(0, "02", "x", 2, 0, g), server::msg::kAccountParentInvalid},
      {"a parent two levels up", account(0, "003", "x", 3, a, 0), server::msg::kAccountParentInvalid},
      {"a parent on the same level", account(0, "02", "x", 2, b, 0), server::msg::kAccountParentInvalid},
      {"level 1 without a group", account(0, "2", "x", 1, 0, 0), server::msg::kAccountGroupRequired},
      {"another tenant's group", account(0, "2", "x", 1, 0, theirGroup), server::msg::kAccountGroupRequired},
      {"another tenant's parent", account(0, "02", "x", 2, theirAccount, 0), server::msg::kAccountParentInvalid},
      {"level 5", account(0, "2", "x", 5, 0, g), server::msg::kAccountLevelInvalid},
      {"nature 9", account(0, "2", "x", 1, 0, g, 9), server::msg::kAccountStateInvalid},
      {"an empty code", account(0, "  ", "x", 1, 0, g), server::msg::kAccountCodeEmpty},
      {"an empty name", account(0, "2", "", 1, 0, g), server::msg::kAccountNameEmpty},
  };
  for (const auto& c : cases) {
    auto r = post("/api/account/insert", c.body);
    EXPECT_EQ(r.status, 200) << c.what;
    EXPECT_EQ(r.body["succeded"], false) << c.what << ": " << r.text;
    EXPECT_EQ(r.body["message"], c.message) << c.what;
    EXPECT_TRUE(r.body["obj"].is_null()) << c.what;
  }
  // An account with children keeps its level and parent; a rename is fine.
  const long long a2 = insert(account(0, "2", "A2", 1, 0, g));
  // A2 is a second level-1 account; B, still a leaf, may move under it.
  auto moved = post("/api/account/update", account(b, "01", "B", 2, a2, 0));
  EXPECT_EQ(moved.body["succeded"], true) << "a leaf moves";
  insert(account(0, "005", "C", 3, b, 0));
  // Once B has a child, moving it back under A and turning it into a level-1 account are both
  // refused.
  for (const auto& body : {account(b, "01", "B", 2, a, 0), account(b, "01", "B", 1, 0, g)}) {
    auto r = post("/api/account/update", body);
    EXPECT_EQ(r.body["succeded"], false) << r.text;
    EXPECT_EQ(r.body["message"], server::msg::kAccountHasChildren);
  }
  // A change of name alone, on the same parent, is accepted.
  EXPECT_EQ(post("/api/account/update", account(b, "01", "B renamed", 2, a2, 0)).body["succeded"], true);
  auto missing = post("/api/account/update", account(999999, "9", "x", 1, 0, g));
  EXPECT_EQ(missing.body["succeded"], false);
  EXPECT_EQ(missing.body["message"], server::msg::kAccountNotFound);
  // The other tenant's account is not this tenant's: not found.
  EXPECT_EQ(get("/api/account/refresh/" + std::to_string(theirAccount) + "/" + t()).status, 404);
  soci::session sql(server.database().pool());
  int n = 0;
  sql << "SELECT COUNT(*) FROM accounting_codes WHERE tenant_id = :t", soci::into(n), soci::use(tenant);
  // Only A, B, A2 and C were stored, so the twelve refused inserts wrote nothing.
  EXPECT_EQ(n, 4);
}

TEST_F(Accounts, TwoInsertsOfTheSameAccountAtOnceStoreOne) {
  const long long g = insertGroup("دارایی", 11);
  const auto body = account(0, "1", "A", 1, 0, g);
  Response first, second;
  // The same body is posted from two threads at once with separate clients; Books::account is
  // spelled out because Accounts::account hides it.
  std::thread other([&] { first = server.client().post("/api/account/insert", body, Books::account.accessToken); });
  second = server.client().post("/api/account/insert", body, Books::account.accessToken);
  other.join();
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(second.status, 200);
  // Exactly one succeeds and one is refused, and the search counts one account.
  EXPECT_NE(first.body["succeded"], second.body["succeded"]) << first.text << " / " << second.text;
  EXPECT_EQ(search("accountingCode", 1, "").body["allCount"], 1);
}

TEST_F(Accounts, AGroupWithAccountsIsNotDeleted) {
  const long long g = insertGroup("دارایی", 11);
  const long long a = insert(account(0, "1", "A", 1, 0, g));
  // A group still holding an account cannot be deleted: 409 with the message, and both the group
  // and the account stay.
  auto r = get("/api/accountgroup/delete/" + std::to_string(g) + "/" + t());
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.body["message"], server::msg::kGroupHasAccounts);
  EXPECT_EQ(get("/api/accountgroup/refresh/" + std::to_string(g) + "/" + t()).status, 200);
  EXPECT_EQ(get("/api/account/refresh/" + std::to_string(a) + "/" + t()).status, 200);
  // A group with no accounts deletes normally.
  const long long empty = insertGroup("خالی", 12);
  EXPECT_EQ(get("/api/accountgroup/delete/" + std::to_string(empty) + "/" + t()).status, 200);
}

TEST_F(Accounts, TheTreeAnswersOneLevelARequest) {
  const long long g = insertGroup("دارایی", 11);
  const long long bare = insertGroup("بدون حساب", 12);
  const long long a = insert(account(0, "1", "A", 1, 0, g));
  const long long b = insert(account(0, "01", "B", 2, a, 0));
  const long long c = insert(account(0, "005", "C", 3, b, 0));
  insert(account(0, "2", "Z", 1, 0, g));

  // With both fields null the tree answers the tenant's groups, nodeType false and level 0,
  // including a group without accounts.
  auto top = tree(nullptr, nullptr);
  ASSERT_EQ(top.status, 200) << top.text;
  ASSERT_EQ(top.body["obj"].size(), 2u);
  const auto& group = top.body["obj"][0];
  EXPECT_EQ(group["nodeCode"], g);
  EXPECT_EQ(group["nodeType"], false);
  EXPECT_EQ(group["nodeLevel"], 0);
  EXPECT_EQ(group["accountName"], "دارایی");
  EXPECT_EQ(group["hasChild"], true);
  EXPECT_EQ(group["fiscalYearID"], book);
  EXPECT_EQ(group["sumDebit"], 0.0);
  EXPECT_EQ(group["sumCredit"], 0.0);
  // A node carries 13 fields; the sums are 0 since no vouchers exist.
  EXPECT_EQ(group.size(), 13u);
  EXPECT_EQ(top.body["obj"][1]["nodeCode"], bare);
  EXPECT_EQ(top.body["obj"][1]["hasChild"], false);

  // Under group g are its two level-1 accounts: A has child B, Z has none. Accounts have nodeType
  // true.
  auto ones = tree(g, false);
  ASSERT_EQ(ones.body["obj"].size(), 2u);
  EXPECT_EQ(ones.body["obj"][0]["nodeCode"], a);
  EXPECT_EQ(ones.body["obj"][0]["nodeType"], true);
  EXPECT_EQ(ones.body["obj"][0]["nodeLevel"], 1);
  EXPECT_EQ(ones.body["obj"][0]["hasChild"], true);
  EXPECT_EQ(ones.body["obj"][1]["hasChild"], false);
  auto twos = tree(a, true);
  ASSERT_EQ(twos.body["obj"].size(), 1u);
  EXPECT_EQ(twos.body["obj"][0]["nodeCode"], b);
  auto threes = tree(b, true);
  ASSERT_EQ(threes.body["obj"].size(), 1u);
  const auto& leaf = threes.body["obj"][0];
  EXPECT_EQ(leaf["nodeCode"], c);
  EXPECT_EQ(leaf["nodeLevel"], 3);
  // fullAccountCode joins the codes from level 1 down with "/", and fullAccountName joins the
  // names with " - ".
  EXPECT_EQ(leaf["fullAccountCode"], "1/01/005");
  EXPECT_EQ(leaf["fullAccountName"], "A - B - C");
  EXPECT_EQ(leaf["hasChild"], false);
  // A leaf gives an empty array, not an error.
  EXPECT_EQ(tree(c, true).body["obj"], json::array());

  // Nodes and books that are not the tenant's are not found; a node needs its type.
  EXPECT_EQ(tree(999999, true).status, 404);
  EXPECT_EQ(tree(999999, false).status, 404);
  // A node code without its type is 400.
  EXPECT_EQ(tree(a, nullptr).status, 400);
  auto otherBook = post("/api/accvoucher/browstree", json{{"queryParam", ""}, {"tenantID", tenant},
                                                          {"fiscalYearID", 999999}, {"nodeCode", nullptr},
                                                          {"nodeType", nullptr}});
  // A book id that is not the tenant's is 404.
  EXPECT_EQ(otherBook.status, 404);
}

// Codes sort by their number, in the database, so that every page of the
// search holds the right rows: "2" before "10", leading zeros ignored.
TEST_F(Accounts, CodesSortByTheirNumberOnEveryPageOfTheSearchTheTreeAndTheBrowse) {
  const long long g = insertGroup("دارایی", 11);
  std::map<std::string, long long> top;
  // Inserted out of order, so the order seen can only come from the server's sort; "05" sorts as
  // 5.
  for (const char* code : {"12", "3", "10", "1", "11", "2", "05", "4", "9", "7", "6", "8"})
    top[code] = insert(account(0, code, std::string("حساب ") + code, 1, 0, g));
  insert(account(0, "10", "ده زیر دو", 2, top["2"], 0));
  insert(account(0, "9", "نه زیر دو", 2, top["2"], 0));
  insert(account(0, "1", "یک زیر ده", 2, top["10"], 0));

  const std::vector<std::string> levelOne = {"1", "2", "3", "4", "05", "6", "7", "8", "9", "10", "11", "12"};
  // Level 1 by number, a page of ten at a time; level 2 by its parent's
  // number, then its own.
  EXPECT_EQ(names(search("accountingCode", 1, ""), "accountCode"),
            std::vector<std::string>(levelOne.begin(), levelOne.begin() + 10));
  // There are 15 accounts, so page 1 holds level-1 codes 1 to 10. Page 2 holds 11 and 12, then
  // level 2 by parent number: "9" and "10" under 2, then "1" under 10.
  EXPECT_EQ(names(search("accountingCode", 2, ""), "accountCode"),
            (std::vector<std::string>{"11", "12", "9", "10", "1"}));
  // acountType=2 keeps only level 2, in the same parent-then-own order.
  EXPECT_EQ(names(search("accountingCode", 1, "", "&acountType=2"), "accountCode"),
            (std::vector<std::string>{"9", "10", "1"}));

  const auto codesOf = [](const json& rows, const char* key) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row[key].get<std::string>());
    return out;
  };
  EXPECT_EQ(codesOf(tree(g, false).body["obj"], "accountCode"), levelOne);
  EXPECT_EQ(codesOf(tree(top["2"], true).body["obj"], "accountCode"), (std::vector<std::string>{"9", "10"}));

  // With masterCode and masterLevel 0 the browse lists level-1 accounts; includeEmptyCodes is set,
  // and none of these accounts has vouchers.
  json filters = {{"fromDate", nullptr},   {"toDate", nullptr},     {"fromNumber", nullptr},
                  {"toNumber", nullptr},   {"voucherType", {2, 3, 5, 7}}, {"voucherState", false},
                  {"tenantID", tenant},    {"masterCode", 0},       {"masterLevel", 0},
                  {"slaveLevel", nullptr}, {"includeEmptyCodes", true}};
  // The fiscal year is named by the X-Fiscal-Year-ID header rather than in the body.
  auto browse = http.request("POST", "/api/accvoucher/brows", filters, Books::account.accessToken,
                             {{"X-Fiscal-Year-ID", std::to_string(book)}});
  ASSERT_EQ(browse.status, 200) << browse.text;
  EXPECT_EQ(codesOf(browse.body["obj"], "accountCode"), levelOne);
  // Master code of account 2 at level 1 lists its two children in number order.
  filters["masterCode"] = top["2"];
  filters["masterLevel"] = 1;
  browse = http.request("POST", "/api/accvoucher/brows", filters, Books::account.accessToken,
                        {{"X-Fiscal-Year-ID", std::to_string(book)}});
  ASSERT_EQ(browse.status, 200) << browse.text;
  EXPECT_EQ(codesOf(browse.body["obj"], "accountCode"), (std::vector<std::string>{"9", "10"}));
}

TEST_F(Accounts, SearchFindsAccountsByTextLevelAndNature) {
  const long long g = insertGroup("دارایی", 11);
  const long long a = insert(account(0, "1", "دارایی جاری", 1, 0, g, 1));
  const long long b = insert(account(0, "01", "موجودی نقد", 2, a, 0, 1));
  insert(account(0, "02", "حساب‌های دریافتنی", 2, a, 0, 3));
  insert(account(0, "005", "بانک ملی", 3, b, 0, 2));
  // Results run by level, then by code number: 1, then 01 and 02, then 005.
  auto all = search("accountingCode", 1, "");
  EXPECT_EQ(all.body["allCount"], 4);
  EXPECT_EQ(names(all, "accountCode"), (std::vector<std::string>{"1", "01", "02", "005"}));
  // Persian-aware: Arabic letters and a missing joiner still find it.
  auto arabic = search("accountingCode", 1, "حسابهاي");
  ASSERT_EQ(arabic.body["filteredCount"], 1) << arabic.text;
  EXPECT_EQ(arabic.body["results"][0]["accountCode"], "02");
  // The found account carries its whole chain, every level in group g.
  EXPECT_EQ(chain(search("accountingCode", 1, "بانک").body["results"][0]), "1@" + std::to_string(g) +
                                                                                "/01@" + std::to_string(g) +
                                                                                "/005@" + std::to_string(g));
  struct Case {
    const char* params;
    long long filtered;
  };
  // The accounts are A (level 1, state 1), B (level 2, state 1), 02 (level 2, state 3) and 005
  // (level 3, state 2). acountType counts by level, with 0 meaning no filter. accType=2 also gives
  // the two level-2 accounts, but accType=0 gives none. accState=3 picks 02, and accType=2 with
  // accState=1 picks B.
  for (const auto& c : std::vector<Case>{{"&acountType=1", 1},
                                         {"&acountType=0", 4},
                                         {"&acountType=2", 2},
                                         {"&accType=2", 2},
                                         {"&accType=0", 0},
                                         {"&accState=3", 1},
                                         {"&accType=2&accState=1", 1},
                                         {"&accState=null", 4}}) {
    EXPECT_EQ(search("accountingCode", 1, "", c.params).body["filteredCount"], c.filtered) << c.params;
  }
  // loadchildren of A lists its direct children only, not 005 below them.
  auto kids = get("/api/search/loadchildren/accountingCode/1/" + std::to_string(a) + "?tenantID=" + t());
  EXPECT_EQ(names(kids, "accountCode"), (std::vector<std::string>{"01", "02"}));
  // An unknown parent refuses in the envelope.
  EXPECT_EQ(get("/api/search/loadchildren/accountingCode/1/999999?tenantID=" + t()).body["succeded"], false);
}

}  // namespace
}  // namespace kez::test
