// The sign-in journey over real HTTPS, the JSON forms of what it returns,
// token lifetimes and rotation, and the tenant check every bookkeeping
// request passes.

#include <gtest/gtest.h>

#include <set>

#include "json_input.h"
#include "org_store.h"
#include "support.h"

namespace kez::test {
namespace {

// The read and show permission names. Together with kWritePermissions they must equal exactly the
// set that /api/auth/perm grants a new tenant's position, so a permission added on the server has
// to be added to one of these sets too.
const std::set<std::string> kClientPermissions = {"dashboard.show",
                                                  "material.read",
                                                  "service.read",
                                                  "sales_invoice.read",
                                                  "accounting_voucher.read",
                                                  "accounting_code.read",
                                                  "accounting_code_group.read",
                                                  "accounting_fiscal_year.read",
                                                  "accounting_balance.show",
                                                  "accounting_profit_and_loss.show",
                                                  "brows_accounts.show",
                                                  "audit_trail.read"};
// The names that let a role write; a new tenant's position gets them too.
const std::set<std::string> kWritePermissions = {
    "accounting_voucher.write",    "accounting_voucher.delete",     "accounting_voucher.certify",
    "accounting_voucher.uncertify", "accounting_code.write",        "accounting_code_group.write",
    "accounting_code_group.delete", "accounting_fiscal_year.write", "accounting_fiscal_year.delete",
    "material.write",              "material.delete",               "service.write",
    "service.delete",              "accounting_balance.write",      "sales_invoice.write",
    "accounting_fiscal_year.close", "accounting_fiscal_year.reopen", "accounting_fiscal_year.lock"};

// Puts a newline after each error, so an empty vector gives "". Comparing the result with "" then
// prints every schema error when the check fails.
std::string joined(const std::vector<std::string>& errors) {
  std::string out;
  for (const auto& e : errors) out += e + "\n";
  return out;
}

// Starts from a record that passes, then breaks it one key at a time. The checker must flag
// fractional or textual ints, a null required int, dates with a zone or without a time, a missing
// key and an unknown key.
TEST(Schema, CheckerCatchesWhatTheClientRejects) {
  json good = {{"fiscalYearID", 1}, {"tenantID", 2}, {"name", "x"}, {"description", ""},
               {"startDate", "2024-03-20T00:00:00.000"}, {"endDate", nullptr}};
  // The good record has to pass first, so that each failure below comes only from the one key that
  // was changed.
  EXPECT_TRUE(schemaErrors(good, "AccountingFiscalYear").empty());
  struct Case {
    const char* what;
    const char* key;
    json value;
  };
  const std::vector<Case> cases = {
      {"an int with a fraction", "fiscalYearID", 1.0},
      {"an int as text", "tenantID", "2"},
      {"a null required int", "fiscalYearID", nullptr},
      {"a date with a zone", "startDate", "2024-03-20T00:00:00Z"},
      {"a bare date", "endDate", "2024-03-20"},
  };
  for (const auto& c : cases) {
    // Each case copies the good record, so faults from earlier cases don't pile up.
    auto bad = good;
    bad[c.key] = c.value;
    EXPECT_FALSE(schemaErrors(bad, "AccountingFiscalYear").empty()) << c.what;
  }
  auto missing = good;
  missing.erase("name");
  EXPECT_FALSE(schemaErrors(missing, "AccountingFiscalYear").empty());
  auto extra = good;
  // "Name" sits beside the real "name". Even a key that differs from a declared one only by case
  // must be reported.
  extra["Name"] = "x";
  EXPECT_FALSE(schemaErrors(extra, "AccountingFiscalYear").empty());
  // A fault deep in the nesting fails the whole record.
  json level = {{"idenCode", 1}, {"name", "n"}, {"description", nullptr},
                {"permissionNames", json::array({{{"idenCode", 1.5}, {"permissionNumber", nullptr},
                                                  {"permName", "a"}, {"permissionDescription", nullptr},
                                                  {"permissionType", nullptr}, {"isWorkShiftLimited", nullptr}}})}};
  // The fault here is the 1.5 in idenCode inside the first element of permissionNames, two levels
  // down.
  EXPECT_FALSE(schemaErrors(level, "PermissionLevel").empty());
}

// Every later step needs the one before it. The signup's personCode and registrationToken create
// the tenant, the login after that gives the token used to read positions, and the position id
// from /pos names the permission request.
TEST(AuthFlow, SignUpTenantLoginMePosPermRefreshChangePassword) {
  TestServer server;
  auto http = server.client();

  auto signup = http.post("/api/auth/signup", json{{"firstName", "مریم"},
                                                   {"lastName", "احمدی"},
                                                   {"phoneNumber", "09121111111"},
                                                   {"sexuality", false},
                                                   {"username", "maryam"},
                                                   {"password", "first-secret"}});
  ASSERT_EQ(signup.status, 200) << signup.text;
  ASSERT_EQ(signup.body["success"], true);
  ASSERT_TRUE(signup.body["personCode"].is_number_integer());
  // Kept both to name the representator of the tenant and to look up the tenant_id in the
  // database.
  const long long personCode = signup.body["personCode"].get<long long>();

  ASSERT_TRUE(signup.body["registrationToken"].is_string());
  // With representorIsOwner false and personType true, the department's person is a separate
  // record built from title. That is why the check further down expects the department person's
  // first name to be the title.
  auto tenant = http.post("/api/auth/tenant", json{{"representatorCode", personCode},
                                                   {"registrationToken", signup.body["registrationToken"]},
                                                   {"representorIsOwner", false},
                                                   {"title", "شرکت آزمون"},
                                                   {"name", "مدیرعامل"},
                                                   {"phoneNumber", "02188888888"},
                                                   {"personType", true},
                                                   {"sexuality", true}});
  ASSERT_EQ(tenant.status, 200) << tenant.text;
  EXPECT_EQ(tenant.body["success"], true);

  // The login comes after the tenant is made, so the person already holds a position when /pos is
  // asked.
  auto login = http.post("/api/auth/login", json{{"username", "maryam"}, {"password", "first-secret"}});
  ASSERT_EQ(login.status, 200);
  ASSERT_EQ(login.body["success"], true);
  ASSERT_TRUE(login.body["message"].is_string());
  ASSERT_TRUE(login.body["accessToken"].is_string());
  ASSERT_TRUE(login.body["refreshToken"].is_string());
  const auto access = login.body["accessToken"].get<std::string>();
  const auto refreshToken = login.body["refreshToken"].get<std::string>();

  auto me = http.get("/api/auth/me", access);
  ASSERT_EQ(me.status, 200) << me.text;
  EXPECT_EQ(joined(schemaErrors(me.body, "UserData")), "");
  // fullName is the first and last name joined by one space.
  EXPECT_EQ(me.body["fullName"], "مریم احمدی");
  EXPECT_EQ(me.body["usersSex"], false);

  // A fiscal year so that the tenant's list has an element to check.
  long long tenantId = 0;
  {
    // Goes straight to the database, because no reply so far carries the tenant id. The fiscal
    // year is added there so that accountingFiscalYears has one element to check.
    soci::session sql(server.database().pool());
    sql << "SELECT tenant_id FROM persons WHERE code = :c", soci::into(tenantId), soci::use(personCode);
    server::createFiscalYear(sql, tenantId, "سال مالی ۱۴۰۳", "2024-03-20T00:00:00.000", "2025-03-20T23:59:59.000");
  }

  auto pos = http.get("/api/auth/pos", access);
  ASSERT_EQ(pos.status, 200) << pos.text;
  ASSERT_EQ(pos.body["success"], true);
  ASSERT_TRUE(pos.body["list"].is_array());
  // A new tenant gives its representator exactly one position.
  ASSERT_EQ(pos.body["list"].size(), 1u);
  const auto& role = pos.body["list"][0];
  EXPECT_EQ(joined(schemaErrors(role, "OrgChartPosition", "list[0]")), "");
  // The paths the client walks are all there.
  const auto& tenantJson = role["department"]["person"]["tenant"];
  ASSERT_TRUE(tenantJson.is_object());
  EXPECT_EQ(tenantJson["tenantID"], tenantId);
  ASSERT_EQ(tenantJson["accountingFiscalYears"].size(), 1u);
  // The date comes back exactly as stored: with milliseconds and no zone, the form the schema
  // check requires.
  EXPECT_EQ(tenantJson["accountingFiscalYears"][0]["startDate"], "2024-03-20T00:00:00.000");
  EXPECT_EQ(tenantJson["accountingFiscalYears"][0]["tenantID"], tenantId);
  ASSERT_FALSE(role["orgChartPoints"].empty());
  EXPECT_EQ(role["orgChartPoints"][0]["personnel"]["person"]["code"], personCode);
  EXPECT_EQ(role["orgChartPoints"][0]["personnel"]["person"]["personFirstName"], "مریم");
  EXPECT_EQ(role["department"]["person"]["personFirstName"], "شرکت آزمون");

  auto perm = http.get("/api/auth/perm/" + std::to_string(role["positionID"].get<long long>()), access);
  ASSERT_EQ(perm.status, 200) << perm.text;
  ASSERT_EQ(perm.body["success"], true);
  ASSERT_TRUE(perm.body["list"].is_array());
  std::set<std::string> granted;
  // Collects the names across all permission levels. A name that appears in more than one level
  // counts once in the set.
  for (std::size_t i = 0; i < perm.body["list"].size(); ++i) {
    const auto& level = perm.body["list"][i];
    EXPECT_EQ(joined(schemaErrors(level, "PermissionLevel", "list[" + std::to_string(i) + "]")), "");
    for (const auto& name : level["permissionNames"]) granted.insert(name["permName"].get<std::string>());
  }
  auto everyName = kClientPermissions;
  everyName.insert(kWritePermissions.begin(), kWritePermissions.end());
  // The sets must be equal, so a missing name and an extra name both fail.
  EXPECT_EQ(granted, everyName);

  // Refresh rotates: the new pair works, the used refresh token is refused.
  auto renewed = http.post("/api/auth/refresh", json{{"refreshToken", refreshToken}});
  ASSERT_EQ(renewed.status, 200) << renewed.text;
  const auto access2 = renewed.body["accessToken"].get<std::string>();
  const auto refresh2 = renewed.body["refreshToken"].get<std::string>();
  // Rotation: the refresh call returns a new refresh token, not the one it was given.
  EXPECT_NE(refresh2, refreshToken);
  EXPECT_EQ(http.get("/api/auth/me", access2).status, 200);
  // The spent token is refused with 401, and the body still carries success false and a message.
  auto reused = http.post("/api/auth/refresh", json{{"refreshToken", refreshToken}});
  EXPECT_EQ(reused.status, 401);
  EXPECT_EQ(reused.body["success"], false);
  EXPECT_FALSE(reused.body["message"].get<std::string>().empty());
  // Reuse of a spent refresh token ends the session it belonged to.
  EXPECT_EQ(http.get("/api/auth/me", access2).status, 401);
  EXPECT_EQ(http.post("/api/auth/refresh", json{{"refreshToken", refresh2}}).status, 401);
  // A fresh login is needed because the session from the first login is now dead.
  auto again = http.post("/api/auth/login", json{{"username", "maryam"}, {"password", "first-secret"}});
  ASSERT_EQ(again.body["success"], true);
  const auto access3 = again.body["accessToken"].get<std::string>();
  const auto refresh3 = again.body["refreshToken"].get<std::string>();

  // Change of password: checks the caller's name and current password.
  auto wrongName = http.post("/api/auth/changepass",
                             json{{"userName", "someone"}, {"password", "first-secret"}, {"newPassword", "n"}}, access3);
  EXPECT_GE(wrongName.status, 400);
  EXPECT_LT(wrongName.status, 500);
  auto wrongPassword = http.post("/api/auth/changepass",
                                 json{{"userName", "maryam"}, {"password", "nope"}, {"newPassword", "n"}}, access3);
  EXPECT_GE(wrongPassword.status, 400);
  // With no token the answer is exactly 401, not just any 4xx.
  auto noToken = http.post("/api/auth/changepass",
                           json{{"userName", "maryam"}, {"password", "first-secret"}, {"newPassword", "n"}});
  EXPECT_EQ(noToken.status, 401);
  auto changed = http.post("/api/auth/changepass",
                           json{{"userName", "maryam"}, {"password", "first-secret"}, {"newPassword", "second-secret"}},
                           access3);
  ASSERT_EQ(changed.status, 200) << changed.text;

  auto oldLogin = http.post("/api/auth/login", json{{"username", "maryam"}, {"password", "first-secret"}});
  // A failed login still answers 200 and reports the failure in success and message. The refresh
  // endpoint, by contrast, answers 401.
  EXPECT_EQ(oldLogin.status, 200);
  EXPECT_EQ(oldLogin.body["success"], false);
  EXPECT_FALSE(oldLogin.body["message"].get<std::string>().empty());
  // Sign-ins made with the old password end with it.
  EXPECT_EQ(http.get("/api/auth/me", access3).status, 401);
  EXPECT_EQ(http.post("/api/auth/refresh", json{{"refreshToken", refresh3}}).status, 401);

  auto newLogin = http.post("/api/auth/login", json{{"username", "maryam"}, {"password", "second-secret"}});
  ASSERT_EQ(newLogin.status, 200);
  EXPECT_EQ(newLogin.body["success"], true);
  EXPECT_EQ(http.get("/api/auth/me", newLogin.body["accessToken"].get<std::string>()).status, 200);
}

// With representorIsOwner true and personType false, the signed-up person becomes the department's
// person, so its code and sex show up there.
TEST(AuthFlow, RealPersonWhoOwnsTheBooksIsTheDepartmentsPerson) {
  TestServer server;
  auto http = server.client();
  auto signup = http.post("/api/auth/signup", json{{"firstName", "رضا"}, {"lastName", "کریمی"},
                                                   {"phoneNumber", "0912"}, {"sexuality", true},
                                                   {"username", "reza"}, {"password", "pw"}});
  const long long personCode = signup.body.at("personCode").get<long long>();
  // Signed up but not yet placed anywhere: no roles.
  auto early = http.post("/api/auth/login", json{{"username", "reza"}, {"password", "pw"}});
  auto none = http.get("/api/auth/pos", early.body["accessToken"].get<std::string>());
  EXPECT_EQ(none.status, 200);
  EXPECT_EQ(none.body["list"], json::array());
  auto tenant = http.post("/api/auth/tenant", json{{"representatorCode", personCode},
                                                   {"registrationToken", signup.body["registrationToken"]},
                                                   {"representorIsOwner", true},
                                                   {"title", "رضا"}, {"name", "کریمی"}, {"phoneNumber", "0912"},
                                                   {"personType", false}, {"sexuality", true}});
  ASSERT_EQ(tenant.body["success"], true) << tenant.text;
  auto login = http.post("/api/auth/login", json{{"username", "reza"}, {"password", "pw"}});
  auto pos = http.get("/api/auth/pos", login.body["accessToken"].get<std::string>());
  ASSERT_EQ(pos.body["list"].size(), 1u);
  const auto& person = pos.body["list"][0]["department"]["person"];
  EXPECT_EQ(person["code"], personCode);
  EXPECT_EQ(person["sex"], true);
  EXPECT_EQ(person["tenant"]["accountingFiscalYears"], json::array());
  EXPECT_EQ(joined(schemaErrors(pos.body["list"][0], "OrgChartPosition")), "");
}

TEST(AuthFlow, TokensExpireByTheirLifetimes) {
  TestServer server;
  auto http = server.client();
  auto account = server.registerAccount("sara", "pw");
  EXPECT_EQ(http.get("/api/auth/me", account.accessToken).status, 200);

  // Access tokens live 15 minutes, so one second past that the token is refused.
  server.advanceClock(std::chrono::minutes(15) + std::chrono::seconds(1));
  auto expired = http.get("/api/auth/me", account.accessToken);
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.body["success"], false);
  EXPECT_FALSE(expired.body["message"].get<std::string>().empty());

  // An expired access token does not affect the refresh token, which still yields a working pair.
  auto renewed = http.post("/api/auth/refresh", json{{"refreshToken", account.refreshToken}});
  ASSERT_EQ(renewed.status, 200) << renewed.text;
  EXPECT_EQ(http.get("/api/auth/me", renewed.body["accessToken"].get<std::string>()).status, 200);

  // A refresh token lives 30 days from its issue.
  server.advanceClock(std::chrono::hours(24 * 30) + std::chrono::seconds(1));
  auto late = http.post("/api/auth/refresh", json{{"refreshToken", renewed.body["refreshToken"].get<std::string>()}});
  EXPECT_EQ(late.status, 401);
}

TEST(AuthFlow, PermissionsOnlyForThePositionsTheCallerHolds) {
  TestServer server;
  auto http = server.client();
  auto alice = server.registerAccount("alice", "pw");
  auto bob = server.registerAccount("bob", "pw");
  // Each registered account gets its own tenant and position, which the ASSERT_NE below relies on.
  const auto bobPosition = http.get("/api/auth/pos", bob.accessToken).body["list"][0]["positionID"].get<long long>();
  const auto alicePosition =
      http.get("/api/auth/pos", alice.accessToken).body["list"][0]["positionID"].get<long long>();
  ASSERT_NE(alicePosition, bobPosition);

  struct Case {
    std::string path;
    int status;
  };
  // Another user's position, one that doesn't exist and a negative id all get the same 403. Text,
  // an empty id and 99999999999999999999999 get 400; the last has 23 digits, beyond the 19 that a
  // signed 64-bit integer holds.
  const std::vector<Case> cases = {
      {"/api/auth/perm/" + std::to_string(bobPosition), 403},
      {"/api/auth/perm/999999", 403},
      {"/api/auth/perm/-1", 403},
      {"/api/auth/perm/abc", 400},
      {"/api/auth/perm/", 400},
      {"/api/auth/perm/99999999999999999999999", 400},
  };
  // Every refusal, whether 400 or 403, carries success false and a non-empty message.
  for (const auto& c : cases) {
    auto reply = http.get(c.path, alice.accessToken);
    EXPECT_EQ(reply.status, c.status) << c.path;
    EXPECT_EQ(reply.body["success"], false) << c.path;
    EXPECT_FALSE(reply.body["message"].get<std::string>().empty()) << c.path;
  }
  EXPECT_EQ(http.get("/api/auth/perm/" + std::to_string(alicePosition), alice.accessToken).status, 200);
  // Even the caller's own position needs a token: without one the answer is 401.
  EXPECT_EQ(http.get("/api/auth/perm/" + std::to_string(alicePosition)).status, 401);
}

}  // namespace
}  // namespace kez::test
