// Goods and services, their groups and packaging patterns, and sales
// invoices, over HTTPS on both back ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "account_store.h"
#include "book_store.h"
#include "demo.h"
#include "material_store.h"
#include "messages.h"
#include "migrations.h"
#include "support.h"

namespace kez::test {
namespace {

// The standard groups every tenant starts with.
constexpr long long kHousehold = 1;       // goods, top level
// The numeric codes of the standard groups that registration seeds for every tenant; the tests
// compare replies against these numbers, so they must match the seeded codes.
constexpr long long kKitchen = 2;         // goods, under kHousehold
constexpr long long kCookware = 3;        // goods, under kKitchen
constexpr long long kStationery = 17;     // goods, level 3
constexpr long long kTechnical = 21;      // services, top level
constexpr long long kRepairs = 22;        // services, under kTechnical
constexpr long long kComputerRepair = 24;  // services, level 3
// This is a packaging pattern code, not a group code, so it sharing the value 2 with kKitchen is
// harmless: the two live in separate tables and are sent under different keys. The
// measureUnitDefine search in EachSearchKeyListsItsOwnKind expects idenCode "2" for this pattern.
constexpr long long kBoxOf12 = 2;         // packaging pattern: a box, then 12 pieces

// Two companies of one user each; requests in their names.
class Materials : public ::testing::Test {
 protected:
  // Each registerAccount call creates a user with a company of its own, so alice and bob always
  // hold different tenant ids. Members are initialised in declaration order, and server is
  // declared first, so it is running before client() and registerAccount are called on it.
  Materials()
      : http(server.client()),
        alice(server.registerAccount("alice", "pw")),
        bob(server.registerAccount("bob", "pw")) {}

  // Builds an insert or update body with every key the material routes read. Pattern 0 means no
  // packaging, and the reply then carries a null measureUnitDefine. Detail 0 means no step was
  // chosen, and the reply then carries the pattern's first step. The group is the only reference
  // that must always name a group the tenant has.
  static json material(const std::string& code, const std::string& name, long long group, long long pattern = 0,
                       long long detail = 0, const std::string& description = "") {
    // The descriptive texts default to empty. When a test fills one, it can then see whether that
    // text leaks to another tenant or into the shared catalogue.
    return {{"code", code},          {"name", name},           {"description", description},
            {"measureUnitDefineCode", pattern}, {"companyUnitDefineDetID", detail}, {"productName", ""},
            {"producerName", ""},    {"proName", ""},          {"scmCode", ""},
            {"irCode", ""},          {"gtItemNumber", ""},     {"supplierName", ""},
            {"imageIden", 0},        {"imageGroupID", 0},      {"materialGroupCode", group}};
  }
  // The client sends the chosen role's tenant with every request.
  Response post(const TestServer::Account& who, const std::string& path, const json& body) {
    // Every request made through the fixture names the account's tenant in the header. Requests
    // made directly through http or server.client() omit it and depend on the single-tenant
    // fallback.
    return http.request("POST", path, body, who.accessToken, {{"X-Tenant-ID", std::to_string(who.tenantId)}});
  }
  Response get(const TestServer::Account& who, const std::string& path) {
    // GET requests go out with a null body. Every parameter travels in the path or the query
    // string.
    return http.request("GET", path, nullptr, who.accessToken, {{"X-Tenant-ID", std::to_string(who.tenantId)}});
  }
  // Uses EXPECT rather than ASSERT so a failed insert is reported and the test carries on. In that
  // case the returned value is whatever obj held, usually null, and later lookups on it fail
  // visibly.
  json insert(const TestServer::Account& who, const json& body) {
    auto r = post(who, "/api/material/insert", body);
    EXPECT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(r.body["succeded"], true) << r.text;
    return r.body["obj"];
  }
  // The route takes the code, the caller's tenant id and a trailing numeric segment, fixed here at
  // 0. CheckTellsACodeHeldHereKnownElsewhereOrUnknown shows that a non-numeric last segment is
  // answered with 400.
  Response check(const TestServer::Account& who, const std::string& code) {
    return get(who, "/api/material/checkexists/" + pathSegment(code) + "/" + std::to_string(who.tenantId) + "/0");
  }
  // The query, such as "?materialType=2", is appended as given, right after the tenant segment.
  // The code "-" asks for the first record of the requested kind.
  Response refresh(const TestServer::Account& who, const std::string& code, const std::string& query = "") {
    return get(who, "/api/material/refresh/" + pathSegment(code) + "/" + std::to_string(who.tenantId) + query);
  }
  // Deletion is a GET on its own route. The reply carries the record shown next, or null when none
  // is left.
  Response remove(const TestServer::Account& who, const std::string& code) {
    return get(who, "/api/material/delete/" + pathSegment(code) + "/" + std::to_string(who.tenantId));
  }
  // An empty query is sent as "-", since the path segment cannot be empty. The tenant travels as a
  // tenantID query parameter here, not as a path segment.
  Response search(const TestServer::Account& who, const std::string& key, const std::string& query, int page = 1) {
    return get(who, "/api/search/" + key + "/" + std::to_string(page) + "/" + (query.empty() ? "-" : pathSegment(query)) +
                        "?tenantID=" + std::to_string(who.tenantId));
  }
  // The parent code is placed into the path as is, with no pathSegment. The page is fixed at 1,
  // which is enough for the small standard trees.
  Response children(const TestServer::Account& who, const std::string& key, const std::string& parent) {
    return get(who, "/api/search/loadchildren/" + key + "/1/" + parent + "?tenantID=" + std::to_string(who.tenantId));
  }
  // Reads one integer straight from the database, bypassing HTTP, on a fresh session from the
  // server's pool. A query with no tenant filter counts across every tenant, which the tests use
  // to prove that nothing was written anywhere.
  int rows(const std::string& query) {
    soci::session sql(server.database().pool());
    int n = 0;
    sql << query, soci::into(n);
    return n;
  }

  TestServer server;
  HttpsClient http;
  TestServer::Account alice;
  TestServer::Account bob;
};

// Turns one key of every result row into a string. Numbers go through dump(), so a numeric group
// code 2 becomes "2", and codes and names can be compared as one kind of list.
std::vector<std::string> column(const Response& r, const char* key) {
  std::vector<std::string> out;
  for (const auto& row : r.body["results"]) {
    out.push_back(row[key].is_string() ? row[key].get<std::string>() : row[key].dump());
  }
  return out;
}

TEST_F(Materials, CheckTellsACodeHeldHereKnownElsewhereOrUnknown) {
  // Alice's record carries packaging, a description and every optional text. This lets the test
  // tell which fields another tenant is offered and which stay hers.
  auto alices = material("A-1/2", "قابلمه", kCookware, kBoxOf12, 0, "استیل");
  alices["productName"] = "قابلمه ۲۴";
  alices["producerName"] = "سازنده";
  alices["proName"] = "نام تجاری";
  alices["supplierName"] = "تامین‌کننده";
  alices["scmCode"] = "SCM-9";
  alices["irCode"] = "IR-123";
  alices["gtItemNumber"] = "6260000000017";
  const auto stored = insert(alice, alices);
  EXPECT_TRUE(schemaErrors(stored, "TenantMaterial").empty()) << stored.dump();

  struct Case {
    const char* what;
    const TestServer::Account* who;
    std::string typed;
    int result;
  };
  // Result 100 means the caller's tenant holds the code, 20 that the shared catalogue knows it but
  // only another tenant holds it, and 10 that nobody knows it. Blanks around the typed code are
  // trimmed before the lookup.
  const std::vector<Case> cases = {
      {"held by this tenant", &alice, "A-1/2", 100},
      {"held, typed with blanks around it", &alice, "  A-1/2 ", 100},
      {"held by another tenant only", &bob, "A-1/2", 20},
      {"unknown", &alice, "A-1", 10},
      {"unknown to everyone", &bob, "ZZ", 10},
  };
  for (const auto& c : cases) {
    auto r = check(*c.who, c.typed);
    ASSERT_EQ(r.status, 200) << c.what << ": " << r.text;
    EXPECT_EQ(r.body["succeded"], true) << c.what;
    EXPECT_EQ(r.body["result"], c.result) << c.what;
    // An unknown code carries no record at all. Every other result carries a record that must
    // match the schema.
    if (c.result == 10) {
      EXPECT_TRUE(r.body["obj"].is_null()) << c.what;
      continue;
    }
    const auto& obj = r.body["obj"];
    EXPECT_TRUE(schemaErrors(obj, "TenantMaterial").empty()) << c.what << ": " << obj.dump();
    // Even for result 20 the record is stamped with the caller's tenant: Bob is offered a record
    // of his own to save, not Alice's row.
    EXPECT_EQ(obj["tenantID"], c.who->tenantId) << c.what;
    EXPECT_EQ(obj["material"]["code"], "A-1/2") << c.what;
    EXPECT_EQ(obj["material"]["name"], "قابلمه") << c.what;
    // Alice's own texts are hers: another tenant gets none of them.
    EXPECT_EQ(obj["material"]["description"], c.result == 100 ? "استیل" : "") << c.what;
    EXPECT_EQ(obj["material"]["supplierName"], c.result == 100 ? "تامین‌کننده" : "") << c.what;
  }
  // What Bob is offered is his own new record with what identifies the good
  // (code, name, public product codes): nothing of Alice's description,
  // producer, supplier, group, packaging or date.
  const auto offered = check(bob, "A-1/2").body["obj"];
  // The create route gives a blank record for Bob. Only the identifying fields are set on it, and
  // the offer must equal it exactly, so any other field of Alice's leaking through would break the
  // equality.
  auto fresh = get(bob, "/api/material/create/" + std::to_string(bob.tenantId)).body["obj"];
  fresh["materialCode"] = "A-1/2";
  fresh["material"]["code"] = "A-1/2";
  fresh["material"]["name"] = "قابلمه";
  fresh["material"]["scmCode"] = "SCM-9";
  fresh["material"]["irCode"] = "IR-123";
  fresh["material"]["gtItemNumber"] = "6260000000017";
  EXPECT_EQ(offered, fresh);
  // Nor does the catalogue keep them.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM materials WHERE description <> '' OR product_name <> '' OR "
                 "producer_name <> '' OR pro_name <> '' OR supplier_name <> ''"),
            0);
  // The offer carries the create defaults, group 0 and pattern 1, rather than Alice's kCookware
  // and kBoxOf12.
  EXPECT_EQ(offered["material"]["materialGroupCode"], 0);
  EXPECT_EQ(offered["material"]["measureUnitDefineCode"], 1);

  // A code of only blanks is empty after trimming and is refused with 400. So is a last path
  // segment that is not a number.
  EXPECT_EQ(check(alice, " ").status, 400);
  EXPECT_EQ(get(alice, "/api/material/checkexists/A/" + std::to_string(alice.tenantId) + "/x").status, 400);
}

// Checking codes is limited per user and minute, so that another company's
// catalogue cannot be walked code by code.
TEST_F(Materials, CheckingCodesIsLimitedPerUserAndMinute) {
  // Exactly 30 checks fit in one user's minute. The thirty-first is refused, so changing the limit
  // means changing this loop and its count.
  for (int i = 0; i < 30; ++i) ASSERT_EQ(check(alice, "C" + std::to_string(i)).status, 200) << i;
  auto refused = check(alice, "C-last");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.body["succeded"], false);
  EXPECT_EQ(refused.body["message"], server::msg::kTooManyRequests);
  // Retry-After must be a whole number of seconds, from 1 to 60.
  ASSERT_TRUE(refused.headers.count("Retry-After"));
  const int wait = std::stoi(refused.headers.find("Retry-After")->second);
  EXPECT_GE(wait, 1);
  EXPECT_LE(wait, 60);
  // Another user, and other routes of the same user, are served.
  EXPECT_EQ(check(bob, "C-last").status, 200);
  // The limit is per user and per route. Bob's check and Alice's refresh both go through while
  // Alice's checks are refused.
  EXPECT_EQ(refresh(alice, "-").status, 200);
  // A minute later the user is served again.
  server.advanceClock(std::chrono::seconds(61));
  EXPECT_EQ(check(alice, "C-last").status, 200);
}

TEST_F(Materials, InsertTakesOverAKnownCodeAndEachTenantKeepsItsOwn) {
  // Alice introduces P-100 with pattern 1 and a description. This first insert also creates the
  // shared catalogue row.
  insert(alice, material("P-100", "پسته", kCookware, 1, 0, "اکبری"));
  // Bob takes the code over with values of his own.
  const auto adopted = insert(bob, material("P-100", "پسته ممتاز", kStationery));
  EXPECT_EQ(adopted["tenantID"], bob.tenantId);
  EXPECT_EQ(adopted["material"]["name"], "پسته ممتاز");
  EXPECT_EQ(check(bob, "P-100").body["result"], 100);
  // However many tenants hold the code, the catalogue keeps one row for it.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM materials WHERE code = 'P-100'"), 1);

  // Bob's update stays his; Alice's stays hers, and so does the catalogue.
  auto bobs = post(bob, "/api/material/update", material("P-100", "پسته بو داده", kStationery));
  ASSERT_EQ(bobs.body["succeded"], true) << bobs.text;
  EXPECT_EQ(refresh(alice, "P-100").body["obj"]["material"]["name"], "پسته");
  EXPECT_EQ(refresh(alice, "P-100").body["obj"]["material"]["materialGroupCode"], kCookware);
  // A third company is offered the name from the first insert. It gets neither Bob's insert nor
  // his update.
  auto carol = server.registerAccount("carol", "pw");
  EXPECT_EQ(check(carol, "P-100").body["obj"]["material"]["name"], "پسته");

  // Not even the tenant that introduced the code changes the catalogue with
  // its edits: others could follow them by polling the code.
  auto changed = material("P-100", "پسته اکبری", kCookware, 1, 0, "درجه یک");
  changed["irCode"] = "IR-NEW";
  auto alices = post(alice, "/api/material/update", changed);
  ASSERT_EQ(alices.body["succeded"], true) << alices.text;
  EXPECT_EQ(refresh(alice, "P-100").body["obj"]["material"]["name"], "پسته اکبری");
  const auto offered = check(carol, "P-100").body["obj"]["material"];
  EXPECT_EQ(offered["name"], "پسته");
  EXPECT_EQ(offered["description"], "");
  EXPECT_EQ(offered["irCode"], "");
  EXPECT_EQ(refresh(bob, "P-100").body["obj"]["material"]["name"], "پسته بو داده");
}

TEST_F(Materials, SavesAreRefusedInTheEnvelopeWithAMessageAndWriteNothing) {
  insert(alice, material("K1", "کتری", kCookware));
  // Counted across both tables and all tenants. After all the refusals below, the sum must be
  // unchanged.
  const auto before = rows("SELECT COUNT(*) FROM tenant_materials") + rows("SELECT COUNT(*) FROM materials");
  struct Case {
    const char* what;
    const char* path;
    json body;
    const char* message;
  };
  // Takes the body by value, so each case erases the key from its own copy.
  auto without = [](json body, const char* key) {
    body.erase(key);
    return body;
  };
  // Every material refusal returns HTTP 200, with succeded false, a fixed message and a null obj.
  // Invoices refuse with 400 instead. Detail 1 is not a step of pattern kBoxOf12, so the case that
  // sends it is refused as invalid packaging.
  const std::vector<Case> cases = {
      {"the same code again (a second save of one insert)", "/api/material/insert", material("K1", "کتری", kCookware),
       server::msg::kMaterialCodeTaken},
      {"the same code with blanks around it", "/api/material/insert", material(" K1 ", "کتری", kCookware),
       server::msg::kMaterialCodeTaken},
      {"an empty code", "/api/material/insert", material("  ", "x", kCookware), server::msg::kMaterialCodeEmpty},
      {"the placeholder as a code", "/api/material/insert", material("-", "x", kCookware),
       server::msg::kMaterialCodeDash},
      {"an empty name", "/api/material/insert", material("K2", " ", kCookware), server::msg::kMaterialNameEmpty},
      {"no group", "/api/material/insert", without(material("K2", "x", kCookware), "materialGroupCode"),
       server::msg::kMaterialGroupRequired},
      {"a group the tenant does not have", "/api/material/insert", material("K2", "x", 999),
       server::msg::kMaterialGroupRequired},
      {"a packaging pattern the tenant does not have", "/api/material/insert", material("K2", "x", kCookware, 99),
       server::msg::kMaterialPackagingInvalid},
      {"a detail of another pattern", "/api/material/insert", material("K2", "x", kCookware, kBoxOf12, 1),
       server::msg::kMaterialPackagingInvalid},
      {"an update of a code the tenant does not hold", "/api/material/update", material("K9", "x", kCookware),
       server::msg::kMaterialNotFound},
      {"an update of a group the tenant does not have", "/api/material/update", material("K1", "x", 999),
       server::msg::kMaterialGroupRequired},
  };
  for (const auto& c : cases) {
    auto r = post(alice, c.path, c.body);
    EXPECT_EQ(r.status, 200) << c.what;
    EXPECT_EQ(r.body["succeded"], false) << c.what << ": " << r.text;
    EXPECT_EQ(r.body["message"], c.message) << c.what;
    EXPECT_TRUE(r.body["obj"].is_null()) << c.what;
  }
  // Bad types are refused alike, naming the key.
  auto typed = post(alice, "/api/material/insert", [] {
    auto body = material("K3", "x", kCookware);
    body["measureUnitDefineCode"] = 1.5;
    return body;
  }());
  EXPECT_EQ(typed.body["succeded"], false);
  // The message must name the offending key, here measureUnitDefineCode.
  EXPECT_NE(typed.body["message"].get<std::string>().find("measureUnitDefineCode"), std::string::npos);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM tenant_materials") + rows("SELECT COUNT(*) FROM materials"), before);
  // The refused update with group 999 left Alice's stored record as it was.
  EXPECT_EQ(refresh(alice, "K1").body["obj"]["material"]["name"], "کتری");
}

TEST_F(Materials, TwoInsertsOfOneCodeAtOnceStoreOne) {
  const auto body = material("D1", "دوغ", kCookware);
  Response first, second;
  // The other thread uses a client of its own, so the two inserts travel on separate connections.
  // Neither request names a tenant, so both rely on Alice having only one.
  std::thread other([&] { first = server.client().request("POST", "/api/material/insert", body, alice.accessToken, {}); });
  second = http.request("POST", "/api/material/insert", body, alice.accessToken, {});
  other.join();
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(second.status, 200);
  // Exactly one of the two inserts succeeds: their succeded values must differ.
  EXPECT_NE(first.body["succeded"], second.body["succeded"]) << first.text << " / " << second.text;
  EXPECT_EQ(rows("SELECT COUNT(*) FROM tenant_materials WHERE material_code = 'D1'"), 1);
}

TEST_F(Materials, TheTechnicalSpecificationIsKeptPerTenantWithItsHolding) {
  auto body = material("K-1", "کتری برقی", kCookware);
  body["technicalSpec"] = "2200 W, 1.7 L";
  EXPECT_EQ(insert(alice, body)["material"]["technicalSpec"], "2200 W, 1.7 L");
  EXPECT_EQ(refresh(alice, "K-1").body["obj"]["material"]["technicalSpec"], "2200 W, 1.7 L");
  body["technicalSpec"] = "1800 W";
  ASSERT_EQ(post(alice, "/api/material/update", body).body["succeded"], true);
  // check on a code the caller holds returns the caller's own record, so the updated specification
  // shows there.
  EXPECT_EQ(check(alice, "K-1").body["obj"]["material"]["technicalSpec"], "1800 W");

  // Another company taking the code over starts without it and keeps its own.
  EXPECT_EQ(check(bob, "K-1").body["obj"]["material"]["technicalSpec"], "");
  body["technicalSpec"] = "220 V";
  // Bob saves the same code with a specification of his own. Alice's value stays as she left it.
  EXPECT_EQ(insert(bob, body)["material"]["technicalSpec"], "220 V");
  EXPECT_EQ(refresh(alice, "K-1").body["obj"]["material"]["technicalSpec"], "1800 W");

  // A body without the key stores "".
  body = material("K-2", "قوری", kCookware);
  EXPECT_EQ(insert(alice, body)["material"]["technicalSpec"], "");
}

TEST_F(Materials, PackagingAndGroupAreSavedAndComeBack) {
  const auto stored = insert(alice, material("B12", "خودکار آبی", kStationery, kBoxOf12, 0, "جعبه ۱۲ عددی"));
  const auto& m = stored["material"];
  EXPECT_TRUE(schemaErrors(stored, "TenantMaterial").empty()) << stored.dump();
  EXPECT_EQ(m["measureUnitDefineCode"], kBoxOf12);
  // No detail given: the pattern's first step.
  const auto& details = m["measureUnitDefine"]["measureUnitDefineDets"];
  ASSERT_EQ(details.size(), 2u) << m.dump();
  EXPECT_EQ(m["companyUnitDefineDetID"], details[0]["idenCode"]);
  EXPECT_EQ(details[0]["measureUnit"]["unitName"], "جعبه");
  EXPECT_EQ(details[1]["measureUnit"]["unitName"], "عدد");
  // Step two counts 12 of its unit per unit of step one, and it points back to step one through
  // relatedDefineDetID.
  EXPECT_EQ(details[1]["convertRate"], 12.0);
  EXPECT_EQ(details[1]["relatedDefineDetID"], details[0]["idenCode"]);
  EXPECT_EQ(m["materialGroupCode"], kStationery);
  EXPECT_EQ(m["materialGroup"]["code"], kStationery);
  EXPECT_EQ(m["materialGroup"]["materialType"], 1);
  // The group list holds just the chosen group, marked as the default, and tied to the material's
  // code.
  EXPECT_EQ(m["materialGroupList"], json::array({json{{"defaultMaterialGroup", true},
                                                      {"materialGroupCode", kStationery},
                                                      {"materialCode", "B12"}}}));
  // The server fills in the point and the date that the body never sent.
  EXPECT_GT(stored["addedPointID"], 0);
  EXPECT_FALSE(stored["addedDateTime"].is_null());

  // A service without packaging; a later update moves the good to a pattern's second step.
  const auto service = insert(alice, material("SRV", "تعمیر رایانه", kComputerRepair));
  EXPECT_EQ(service["material"]["measureUnitDefineCode"], 0);
  EXPECT_EQ(service["material"]["companyUnitDefineDetID"], 0);
  EXPECT_TRUE(service["material"]["measureUnitDefine"].is_null());
  const long long second = details[1]["idenCode"];
  // An update that names the second step explicitly keeps that step rather than falling back to
  // the first.
  auto updated = post(alice, "/api/material/update", material("B12", "خودکار آبی", kStationery, kBoxOf12, second));
  ASSERT_EQ(updated.body["succeded"], true) << updated.text;
  EXPECT_EQ(refresh(alice, "B12").body["obj"]["material"]["companyUnitDefineDetID"], second);

  // A new record to fill in: nothing stored, the first pattern preset.
  auto created = get(alice, "/api/material/create/" + std::to_string(alice.tenantId));
  ASSERT_EQ(created.status, 200);
  EXPECT_TRUE(schemaErrors(created.body["obj"], "TenantMaterial").empty()) << created.text;
  EXPECT_EQ(created.body["obj"]["materialCode"], "");
  EXPECT_EQ(created.body["obj"]["material"]["measureUnitDefine"]["unitDefineName"], "عدد");
}

TEST_F(Materials, DeleteShowsTheNextOfItsKindAndNeverTakesThePlaceholder) {
  for (const char* code : {"A1", "A2", "A3"}) insert(alice, material(code, std::string("کالا ") + code, kCookware));
  // A25 sorts between A2 and A3 as a string. Because it is a service, the goods' next-record logic
  // has to skip it.
  insert(alice, material("A25", "خدمت", kComputerRepair));  // a service between the goods

  // "-" is what refresh shows first; a delete of it is refused and deletes nothing.
  auto placeholder = remove(alice, "-");
  EXPECT_EQ(placeholder.status, 400);
  EXPECT_EQ(placeholder.body["message"], server::msg::kMaterialDeletePlaceholder);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM tenant_materials"), 4);

  struct Step {
    const char* code;
    const char* next;  // "" for none left
  };
  // Deleting A2 shows A3, skipping the service A25. Deleting A3 finds no later good, so it shows
  // the first one, A1. Deleting A1 leaves no goods, so the reply carries null.
  for (const auto& step : std::vector<Step>{{"A2", "A3"}, {"A3", "A1"}, {"A1", ""}}) {
    auto r = remove(alice, step.code);
    ASSERT_EQ(r.status, 200) << step.code << ": " << r.text;
    if (*step.next) {
      EXPECT_EQ(r.body["obj"]["materialCode"], step.next) << step.code;
      // And refresh agrees: the deleted one is gone, the next is there.
      EXPECT_EQ(refresh(alice, step.next).status, 200);
    } else {
      EXPECT_TRUE(r.body["obj"].is_null()) << r.text;
    }
    // The deleted code is no longer held, so refresh answers 404.
    EXPECT_EQ(refresh(alice, step.code).status, 404) << step.code;
    // Deleted here, the code stays known: it can be taken over again.
    EXPECT_EQ(check(alice, step.code).body["result"], 20) << step.code;
  }
  EXPECT_EQ(remove(alice, "A1").status, 404);
  // Delete is scoped to the caller's tenant: Bob cannot remove Alice's service, and it still
  // refreshes for her.
  EXPECT_EQ(remove(bob, "A25").status, 404);  // Bob does not hold Alice's service
  EXPECT_EQ(refresh(alice, "A25").status, 200);
}

TEST_F(Materials, RefreshShowsTheFirstOfTheKindOrARecordToInsert) {
  // With nothing held, refresh returns succeded false with an empty message, but still sends a
  // blank record that matches the schema.
  auto none = refresh(alice, "-");
  EXPECT_EQ(none.status, 200);
  EXPECT_EQ(none.body["succeded"], false);
  EXPECT_EQ(none.body["message"], "");
  EXPECT_TRUE(schemaErrors(none.body["obj"], "TenantMaterial").empty()) << none.text;
  insert(alice, material("Z9", "خدمت", kComputerRepair));
  insert(alice, material("M5", "کالا", kCookware));
  struct Case {
    std::string query;
    std::string first;
  };
  // Without materialType, refresh shows goods (type 1). Type 2 shows services, which is why Z9
  // appears only there even though it was inserted first.
  for (const auto& c : std::vector<Case>{{"", "M5"}, {"?materialType=1", "M5"}, {"?materialType=2", "Z9"}}) {
    auto r = refresh(alice, "-", c.query);
    EXPECT_EQ(r.body["succeded"], true) << c.query;
    EXPECT_EQ(r.body["obj"]["materialCode"], c.first) << c.query;
  }
  // Only types 1 and 2 are accepted; any other type is answered with 400.
  EXPECT_EQ(refresh(alice, "-", "?materialType=3").status, 400);
  // Bob holds no services, so refresh has nothing to show.
  EXPECT_EQ(refresh(bob, "-", "?materialType=2").body["succeded"], false);
  EXPECT_EQ(refresh(alice, "M5 ").body["obj"]["materialCode"], "M5");  // trimmed
}

TEST_F(Materials, EachSearchKeyListsItsOwnKind) {
  insert(alice, material("G1", "کتری برقی", kCookware, 1, 0, "دو لیتری"));
  insert(alice, material("G2", "مداد", kStationery, kBoxOf12));
  insert(alice, material("S1", "تعمیر کتری", kComputerRepair));
  // Bob's G3 would match the kettle query, but Alice's results must never include another tenant's
  // rows.
  insert(bob, material("G3", "کتری", kCookware));  // another tenant's

  struct Case {
    const char* key;
    std::string query;
    std::vector<std::string> codes;
    long long all;
  };
  // allCount is the number of records of that kind the tenant holds, whatever the query. codes
  // lists only the matches. The query text is matched against the name, the description and the
  // code, case-insensitively, so "g2" finds G2.
  const std::vector<Case> cases = {
      {"material", "", {"G1", "G2"}, 2},
      {"material", "کتری", {"G1"}, 2},
      {"material", "لیتری", {"G1"}, 2},  // the description
      {"material", "g2", {"G2"}, 2},     // the code
      {"service", "", {"S1"}, 1},
      {"service", "کتری", {"S1"}, 1},
      {"service", "مداد", {}, 1},
  };
  for (const auto& c : cases) {
    auto r = search(alice, c.key, c.query);
    ASSERT_EQ(r.status, 200) << c.key << " " << c.query;
    EXPECT_EQ(r.body["succeded"], true) << r.text;
    EXPECT_EQ(column(r, "code"), c.codes) << c.key << " " << c.query;
    EXPECT_EQ(r.body["allCount"], c.all) << c.key;
    for (const auto& row : r.body["results"]) EXPECT_TRUE(schemaErrors(row, "MaterialOrService").empty()) << row.dump();
  }
  // Flat: a held code answers no children; another kind's is refused.
  EXPECT_EQ(children(alice, "material", "G1").body["filteredCount"], 0);
  EXPECT_EQ(children(alice, "material", "S1").body["succeded"], false);
  EXPECT_EQ(children(alice, "service", "G1").body["succeded"], false);

  // The six standard patterns come back in this fixed order, the first being the one create
  // presets.
  auto patterns = search(alice, "measureUnitDefine", "");
  EXPECT_EQ(column(patterns, "unitDefineName"),
            (std::vector<std::string>{"عدد", "جعبه ۱۲ عددی", "کارتن", "کیلوگرم", "متر", "لیتر"}));
  for (const auto& row : patterns.body["results"]) {
    EXPECT_TRUE(schemaErrors(row, "MeasureUnitDefineData").empty()) << row.dump();
  }
  // The text query matches only pattern 2, which is kBoxOf12.
  EXPECT_EQ(column(search(alice, "measureUnitDefine", "۱۲"), "idenCode"), (std::vector<std::string>{"2"}));
}

TEST_F(Materials, GroupTreesOpenLevelByLevel) {
  struct Case {
    const char* what;
    Response reply;
    std::vector<std::string> codes;
  };
  // A search with no text returns only the top level. children returns the direct children of one
  // node. A text search matches groups of the requested kind at every level.
  const std::vector<Case> cases = {
      {"goods top level", search(alice, "materialGroup", ""), {"1", "8", "15"}},
      {"services top level", search(alice, "serviceGroup", ""), {"21", "27", "32"}},
      {"a goods branch", children(alice, "materialGroup", std::to_string(kHousehold)), {"2", "5"}},
      {"a goods branch one level down", children(alice, "materialGroup", std::to_string(kKitchen)), {"3", "4"}},
      {"a leaf", children(alice, "materialGroup", std::to_string(kCookware)), {}},
      {"a services branch", children(alice, "serviceGroup", std::to_string(kRepairs)), {"23", "24"}},
      // A text finds groups of the kind at every level.
      {"text at any level", search(alice, "materialGroup", "آشپزخانه"), {"2", "4"}},
      {"text of the other kind", search(alice, "serviceGroup", "آشپزخانه"), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.reply.status, 200) << c.what;
    EXPECT_EQ(c.reply.body["succeded"], true) << c.what << ": " << c.reply.text;
    EXPECT_EQ(column(c.reply, "code"), c.codes) << c.what;
    for (const auto& row : c.reply.body["results"]) {
      EXPECT_TRUE(schemaErrors(row, "MaterialGroupData").empty()) << row.dump();
    }
  }
  // hasChild tells a branch from a leaf; the counts are of the kind.
  const auto top = search(alice, "materialGroup", "");
  EXPECT_EQ(top.body["allCount"], 20);
  EXPECT_EQ(top.body["filteredCount"], 3);
  EXPECT_EQ(top.body["results"][0]["hasChild"], true);
  EXPECT_EQ(top.body["results"][0]["materialType"], 1);
  EXPECT_EQ(top.body["results"][0]["tenantID"], alice.tenantId);
  const auto leaves = children(alice, "materialGroup", std::to_string(kKitchen));
  EXPECT_EQ(leaves.body["results"][0]["hasChild"], false);
  EXPECT_EQ(search(alice, "serviceGroup", "").body["allCount"], 15);
  // A node of the other kind, or one that does not exist, is refused.
  for (const auto& [key, node] : std::vector<std::pair<std::string, long long>>{
           {"materialGroup", kTechnical}, {"serviceGroup", kHousehold}, {"materialGroup", 999}}) {
    auto r = children(alice, key, std::to_string(node));
    EXPECT_EQ(r.body["succeded"], false) << key << " " << node;
    EXPECT_EQ(r.body["results"], json::array());
  }
}

TEST_F(Materials, EveryTenantStartsWithTheStandardSet) {
  for (const auto* who : {&alice, &bob}) {
    const auto t = std::to_string(who->tenantId);
    // Each tenant gets its own copy: 35 groups, 6 patterns and 9 steps.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM material_groups WHERE tenant_id = " + t), 35);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM measure_unit_defines WHERE tenant_id = " + t), 6);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM measure_unit_define_dets WHERE tenant_id = " + t), 9);
    // Three levels of each kind, every group findable by text.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM material_groups g JOIN material_groups p ON p.tenant_id = g.tenant_id AND "
                   "p.code = g.parent_code JOIN material_groups q ON q.tenant_id = p.tenant_id AND "
                   "q.code = p.parent_code WHERE g.tenant_id = " + t + " AND q.parent_code IS NULL AND "
                   "g.material_type = q.material_type"),
              rows("SELECT COUNT(*) FROM material_groups g WHERE tenant_id = " + t +
                   " AND NOT EXISTS (SELECT 1 FROM material_groups c WHERE c.tenant_id = g.tenant_id "
                   "AND c.parent_code = g.code)"));
    // No tenant filter here: the search text must be filled for every group in the database.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM material_groups WHERE search_text IS NULL"), 0);
  }
  // A text search reaches down to level 3 and finds kCookware.
  EXPECT_EQ(search(alice, "materialGroup", "ظروف").body["results"][0]["code"], kCookware);
}

TEST_F(Materials, ANewCompanyFillsTheSearchTextOfItsOwnRowsOnly) {
  // Rows of another company still waiting for their search text (as a
  // migration leaves them) are not the registration's to read or write.
  const auto a = std::to_string(alice.tenantId);
  {
    soci::session sql(server.database().pool());
    // Clears Alice's search text, as a migration leaves new rows, and so sets up the state the
    // registration must not touch.
    sql << "UPDATE material_groups SET search_text = NULL WHERE tenant_id = " + a;
    sql << "UPDATE measure_unit_defines SET search_text = NULL WHERE tenant_id = " + a;
  }
  const auto carol = server.registerAccount("carol", "pw");
  const auto c = std::to_string(carol.tenantId);
  // Registering Carol filled none of Alice's 35 groups and 6 patterns. Carol's own rows are all
  // filled, and her level-3 group is found by text.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM material_groups WHERE search_text IS NULL AND tenant_id = " + a), 35);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM measure_unit_defines WHERE search_text IS NULL AND tenant_id = " + a), 6);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM material_groups WHERE search_text IS NULL AND tenant_id = " + c), 0);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM measure_unit_defines WHERE search_text IS NULL AND tenant_id = " + c), 0);
  EXPECT_EQ(search(carol, "materialGroup", "ظروف").body["results"][0]["code"], kCookware);
}

TEST(MaterialsMigration, TenantsThatExistedBeforeGetTheStandardSet) {
  TempDir dir;
  // The shared offset feeds the settings' clock. It starts at zero, since this test never moves
  // time.
  auto offset = std::make_shared<std::atomic<std::int64_t>>(0);
  server::Database database(freshDatabase(dir.path()), testSettings(offset));
  const auto& list = server::migrations(database.backend());
  // The migration is found by a fragment of its file name. The test fails cleanly if no migration
  // matches.
  const auto migration = std::find_if(list.begin(), list.end(), [](const server::Migration& m) { return std::string_view(m.fileName).find("materials_and_invoices") != std::string_view::npos; });
  ASSERT_NE(migration, list.end());
  {
    // The database as it was before goods and services, with two tenants;
    // then the migration, as an upgrade runs it.
    soci::session sql(database.pool());
    // Removes every table the migration creates, putting the database back to its earlier shape.
    database.execScript(sql, "DROP TABLE invoice_lines; DROP TABLE invoices; DROP TABLE tenant_materials; "
                             "DROP TABLE materials; DROP TABLE material_groups; DROP TABLE measure_unit_define_dets; "
                             "DROP TABLE measure_unit_defines; DROP TABLE measure_units; "
                             "DROP TABLE standard_material_groups; DROP TABLE standard_measure_unit_define_dets; "
                             "DROP TABLE standard_measure_unit_defines; DROP TABLE standard_measure_units;");
    // Two tenants that exist before the migration runs, with no groups or patterns of their own.
    database.execScript(sql, "INSERT INTO tenants (name, is_legal, created_at) VALUES ('a', 1, '2024-01-01T00:00:00.000');"
                             "INSERT INTO tenants (name, is_legal, created_at) VALUES ('b', 0, '2024-01-01T00:00:00.000');");
    // The migration runs inside a write transaction that is committed, the way an upgrade applies
    // it.
    server::Transaction tx(database, sql, server::Mode::Write);
    database.execScript(sql, migration->sql);
    tx.commit();
  }
  // The start fills the search columns the migration could not.
  server::fillSearchColumns(database);
  soci::session sql(database.pool());
  std::vector<long long> tenants;
  long long id = 0;
  // Collects every tenant id, so the counts below are checked per tenant.
  soci::statement st = (sql.prepare << "SELECT tenant_id FROM tenants ORDER BY tenant_id", soci::into(id));
  st.execute();
  while (st.fetch()) tenants.push_back(id);
  ASSERT_EQ(tenants.size(), 2u);
  // Both pre-existing tenants must now hold the same standard set a new registration gets.
  for (long long tenant : tenants) {
    int groups = 0, patterns = 0, details = 0, unsearchable = 0;
    sql << "SELECT COUNT(*) FROM material_groups WHERE tenant_id = :t", soci::into(groups), soci::use(tenant);
    sql << "SELECT COUNT(*) FROM measure_unit_defines WHERE tenant_id = :t", soci::into(patterns), soci::use(tenant);
    sql << "SELECT COUNT(*) FROM measure_unit_define_dets WHERE tenant_id = :t", soci::into(details), soci::use(tenant);
    sql << "SELECT COUNT(*) FROM material_groups WHERE tenant_id = :t AND search_text IS NULL", soci::into(unsearchable),
        soci::use(tenant);
    EXPECT_EQ(groups, 35) << tenant;
    EXPECT_EQ(patterns, 6) << tenant;
    EXPECT_EQ(details, 9) << tenant;
    EXPECT_EQ(unsearchable, 0) << tenant;
  }
}

TEST_F(Materials, TheDemoCompanyHasGoodsAndServices) {
  // The demo is prepared twice. The counts below prove the second run added no goods or services.
  server::prepareDemo(server.database(), server.settings());
  // A second start adds nothing; the password it printed is the one that works.
  const auto latest = server::prepareDemo(server.database(), server.settings());
  // Logs in with the credentials from the second run, which shows that its password is the current
  // one.
  auto login = http.post("/api/auth/login", json{{"username", latest.user}, {"password", latest.password}});
  ASSERT_EQ(login.body["success"], true) << login.text;
  // The account is built by hand: the token comes from the login, the tenant from the user's
  // person row.
  TestServer::Account user;
  user.accessToken = login.body["accessToken"];
  soci::session sql(server.database().pool());
  sql << "SELECT p.tenant_id FROM users u JOIN persons p ON p.code = u.person_code WHERE u.username = :u",
      soci::into(user.tenantId), soci::use(latest.user);
  // Exactly 50 goods and 10 services; a second run that duplicated the demo would double these.
  EXPECT_EQ(search(user, "material", "").body["allCount"], 50);
  EXPECT_EQ(search(user, "service", "").body["allCount"], 10);
  // Persian names, found by text; goods carry a packaging pattern.
  const auto found = search(user, "material", "پسته");
  ASSERT_EQ(found.body["filteredCount"], 1) << found.text;
  // A demo good carries a packaging pattern, so its pattern code is not 0.
  EXPECT_NE(found.body["results"][0]["measureUnitDefineCode"], 0);
}

// Sales invoices.
class Invoices : public Materials {
 protected:
  // date and due are json, so tests can send null, malformed strings or strings with zones.
  // Passing nullptr as due leaves the due date null.
  static json invoice(const json& date, const json& lines, const json& due = "2024-02-09T20:00:00.000Z") {
    return {{"date", date}, {"dueDate", due}, {"memo", "فروش نقدی"}, {"lines", lines}};
  }
  // accountId is null by default. A test that sets it is checked against the caller's own
  // accounts.
  static json line(const json& quantity, const json& price, const std::string& description = "کالا") {
    return {{"description", description}, {"quantity", quantity}, {"unitPrice", price}, {"accountId", nullptr}};
  }
};

TEST_F(Invoices, AreStoredForTheCallersTenantNumberedPerTenantWithDatesInUtc) {
  struct Case {
    const char* sent;
    const char* stored;
  };
  // Every offset is converted to UTC with millisecond precision. 23:30 at +03:30 is 20:00 the same
  // day. 01:00 at +0330 falls back to 21:30 the previous day and year. 22:00 at -05:00 is 03:00 on
  // 29 February 2024. A time with no designator is taken as UTC, and extra digits beyond
  // milliseconds are cut, not rounded.
  const std::vector<Case> dates = {
      {"2024-01-10T20:00:00.000Z", "2024-01-10T20:00:00.000Z"},
      {"2024-01-10T20:00:00Z", "2024-01-10T20:00:00.000Z"},
      {"2024-01-10T23:30:00+03:30", "2024-01-10T20:00:00.000Z"},  // 23:30 in Tehran, that evening in UTC
      {"2024-01-01T01:00:00+0330", "2023-12-31T21:30:00.000Z"},   // across the year
      {"2024-02-28T22:00:00-05:00", "2024-02-29T03:00:00.000Z"},  // into a leap day
      {"2024-01-10T20:00:00", "2024-01-10T20:00:00.000Z"},        // no designator: UTC
      {"2024-01-10T20:00:00.123456Z", "2024-01-10T20:00:00.123Z"},
  };
  long long number = 0;
  for (const auto& d : dates) {
    // Each invoice has two lines, 2 x 1500 + 1 x 250 = 3250, which is the total checked for
    // invoice 1 further down.
    auto r = post(alice, "/api/invoices", invoice(d.sent, json::array({line(2, 1500.0), line(1, 250)}), d.sent));
    ASSERT_EQ(r.status, 201) << d.sent << ": " << r.text;
    EXPECT_EQ(r.body["succeded"], true);
    EXPECT_TRUE(schemaErrors(r.body["obj"], "Invoice").empty()) << r.text;
    EXPECT_EQ(r.body["obj"]["date"], d.stored) << d.sent;
    EXPECT_EQ(r.body["obj"]["dueDate"], d.stored) << d.sent;
    // Alice's invoices are numbered 1 to 7 in the order they were saved.
    EXPECT_EQ(r.body["obj"]["invoiceNumber"], ++number);
    EXPECT_EQ(r.body["obj"]["tenantID"], alice.tenantId);
  }
  // 3 x 1200 = 3600 plus 0 x 5 = 0 gives a total of 3600. As the eighth invoice it brings Alice to
  // 8 invoices and 7 x 2 + 2 = 16 lines.
  const auto last = post(alice, "/api/invoices", invoice("2024-03-01T10:00:00Z", json::array({line(3, 1200), line(0, 5)}), nullptr));
  ASSERT_EQ(last.status, 201) << last.text;
  EXPECT_EQ(last.body["obj"]["totalAmount"], 3600);
  EXPECT_EQ(last.body["obj"]["lines"][0]["amount"], 3600);
  EXPECT_EQ(last.body["obj"]["lines"][1]["lineNo"], 2);
  EXPECT_TRUE(last.body["obj"]["dueDate"].is_null());
  // Another company numbers its own from 1; the rows are where the replies say.
  EXPECT_EQ(post(bob, "/api/invoices", invoice("2024-01-10T20:00:00Z", json::array({line(1, 10)}))).body["obj"]["invoiceNumber"], 1);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM invoices WHERE tenant_id = " + std::to_string(alice.tenantId)), 8);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM invoice_lines WHERE tenant_id = " + std::to_string(alice.tenantId)), 16);
  EXPECT_EQ(rows("SELECT total_amount FROM invoices WHERE tenant_id = " + std::to_string(alice.tenantId) +
                 " AND invoice_number = 1"),
            3250);
  // Without the header, the caller's only tenant.
  auto plain = http.post("/api/invoices", invoice("2024-01-10T20:00:00Z", json::array({line(1, 10)})), bob.accessToken);
  EXPECT_EQ(plain.status, 201);
  EXPECT_EQ(plain.body["obj"]["tenantID"], bob.tenantId);
}

TEST_F(Invoices, RefusalsAre4xxWithAPersianMessageAndStoreNothing) {
  long long theirAccount = 0;
  {
    soci::session sql(server.database().pool());
    server::TenantDb db(sql, bob.tenantId);
    server::Account a;
    a.code = "1";
    a.name = "فروش";
    a.level = 1;
    a.groupCode = server::insertAccountGroup(db, {0, "درآمد", 31, ""});
    theirAccount = server::insertAccount(db, a);
  }
  auto withAccount = line(1, 10);
  withAccount["accountId"] = theirAccount;
  const json fine = "2024-01-10T20:00:00Z";
  struct Case {
    const char* what;
    json body;
    const char* message;  // null: a message naming a bad key
  };
  // A null message means the reply must name the bad key, lines. 1000000 x 1e12 = 1e18 exceeds the
  // amount limit. 2023 has no 29 February. +25:00 is outside the valid zone offsets.
  const std::vector<Case> cases = {
      {"no lines", invoice(fine, json::array()), server::msg::kInvoiceNoLines},
      {"lines missing", json{{"date", fine}, {"memo", ""}}, server::msg::kInvoiceNoLines},
      {"a quantity below zero", invoice(fine, json::array({line(1, 10), line(-1, 10)})),
       server::msg::kInvoiceQuantityInvalid},
      {"a quantity with a fraction", invoice(fine, json::array({line(2.5, 10)})), server::msg::kInvoiceQuantityInvalid},
      {"a price below zero", invoice(fine, json::array({line(1, -0.5)})), server::msg::kInvoicePriceInvalid},
      {"a price with a fraction", invoice(fine, json::array({line(1, 12.5)})), server::msg::kInvoicePriceInvalid},
      {"a price in letters", invoice(fine, json::array({line(1, "abc")})), server::msg::kInvoicePriceInvalid},
      {"an amount beyond the limit", invoice(fine, json::array({line(1000000, 1e12)})),
       server::msg::kInvoiceAmountTooLarge},
      {"a day that does not exist", invoice("2023-02-29T10:00:00Z", json::array({line(1, 10)})),
       server::msg::kInvoiceBadDate},
      {"a date that is no date", invoice("10/01/2024", json::array({line(1, 10)})), server::msg::kInvoiceBadDate},
      {"a zone out of range", invoice("2024-01-10T20:00:00+25:00", json::array({line(1, 10)})),
       server::msg::kInvoiceBadDate},
      {"no date", invoice(nullptr, json::array({line(1, 10)})), server::msg::kInvoiceBadDate},
      {"a bad due date", invoice(fine, json::array({line(1, 10)}), "tomorrow"), server::msg::kInvoiceBadDate},
      {"another tenant's account", invoice(fine, json::array({withAccount})), server::msg::kInvoiceAccountInvalid},
      {"a line that is not an object", invoice(fine, json::array({1})), nullptr},
  };
  // Invoice refusals are HTTP 400, unlike the 200 envelope used for materials, and always carry a
  // null obj.
  for (const auto& c : cases) {
    auto r = post(alice, "/api/invoices", c.body);
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.text;
    EXPECT_EQ(r.body["succeded"], false) << c.what;
    EXPECT_TRUE(r.body["obj"].is_null()) << c.what;
    if (c.message) {
      EXPECT_EQ(r.body["message"], c.message) << c.what;
    } else {
      EXPECT_NE(r.body["message"].get<std::string>().find("lines"), std::string::npos) << c.what;
    }
  }
  // Counted across all tenants: no refused invoice left a header or a line anywhere.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM invoices"), 0);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM invoice_lines"), 0);
  // Zero is not below zero; a whole price written with a fraction is whole.
  auto zero = post(alice, "/api/invoices", invoice(fine, json::array({line(0, 0.0), line(1, 1500.0)})));
  EXPECT_EQ(zero.status, 201) << zero.text;
  EXPECT_EQ(zero.body["obj"]["totalAmount"], 1500);
}

}  // namespace
}  // namespace kez::test
