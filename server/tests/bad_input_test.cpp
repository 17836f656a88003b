// Bad input of every kind gets a 4xx or the envelope's refusal with a
// message, leaves nothing half-written, and the server keeps serving.
// Secrets never reach the database file or the log in the clear.

#include <gtest/gtest.h>

#include "support.h"

namespace kez::test {
namespace {

// Row counts of the five tables a refused request could touch. The defaulted == compares all five
// fields, so one EXPECT_EQ shows that no row was added or removed anywhere.
struct Counts {
  int persons, users, tenants, sessions, departments;
  bool operator==(const Counts&) const = default;
};

// One statement of five scalar subqueries, so all five counts come from a single query rather than
// five separate reads.
Counts counts(server::Database& db) {
  soci::session sql(db.pool());
  Counts c{};
  sql << "SELECT (SELECT COUNT(*) FROM persons), (SELECT COUNT(*) FROM users), (SELECT COUNT(*) FROM tenants), "
         "(SELECT COUNT(*) FROM sessions), (SELECT COUNT(*) FROM departments)",
      soci::into(c.persons), soci::into(c.users), soci::into(c.tenants), soci::into(c.sessions),
      soci::into(c.departments);
  return c;
}

// Accepts either form of refusal: a 200 whose body has success false, or a status from 400 to 499.
// Both must carry a non-empty string message, and a status of 0 counts as no reply. The ASSERTs
// return only from this helper, so the calling test goes on to its next case.
void expectRefusal(const Response& r, const std::string& what) {
  ASSERT_NE(r.status, 0) << what << ": no reply";
  ASSERT_TRUE(r.body.is_object()) << what << ": " << r.text;
  if (r.status == 200) {
    EXPECT_EQ(r.body["success"], false) << what;
  } else {
    EXPECT_GE(r.status, 400) << what;
    EXPECT_LT(r.status, 500) << what << ": " << r.text;
  }
  ASSERT_TRUE(r.body["message"].is_string()) << what;
  EXPECT_FALSE(r.body["message"].get<std::string>().empty()) << what;
}

// A complete sign-up body. Each case below changes one key of a fresh copy, so every refusal has a
// single cause.
json validSignup() {
  return {{"firstName", "a"}, {"lastName", "b"}, {"phoneNumber", "1"},
          {"sexuality", true}, {"username", "u1"}, {"password", "p"}};
}

TEST(BadInput, MalformedWrongTypedOrMissingBodiesAreRefused) {
  TestServer server;
  auto http = server.client();
  auto account = server.registerAccount("owner", "pw");
  // Taken after the owner is registered, so the owner's own rows are part of the baseline that
  // every refused case must leave unchanged.
  const auto before = counts(server.database());

  struct Case {
    const char* path;
    std::string body;
  };
  // Both helpers take the JSON by value, so removing or replacing a key never alters validSignup()
  // or the tenant body shared by the later cases.
  auto without = [](json j, const char* key) {
    j.erase(key);
    return j.dump();
  };
  auto with = [](json j, const char* key, json value) {
    j[key] = std::move(value);
    return j.dump();
  };
  // A valid tenant body naming the owner's person. The cases vary representatorCode's type and
  // range: a double, a numeric string, an unknown code, -1 and the largest unsigned 64-bit value.
  // One case drops personType.
  const json tenant = {{"representatorCode", account.personCode}, {"representorIsOwner", false}, {"title", "t"},
                       {"name", "n"}, {"phoneNumber", "1"}, {"personType", true}, {"sexuality", true}};
  // Covers broken JSON, bodies that are not objects, and the bytes 0xFF 0xFE, which are not valid
  // UTF-8. It also covers missing keys, wrong types such as the string "true" for a boolean, blank
  // or empty values, a 5000-character name, and failed logins by wrong password or unknown user.
  const std::vector<Case> cases = {
      {"/api/auth/signup", "{"},
      {"/api/auth/signup", ""},
      {"/api/auth/signup", "[]"},
      {"/api/auth/signup", "null"},
      {"/api/auth/signup", "\"text\""},
      {"/api/auth/signup", "{\"username\": \"\xff\xfe\"}"},
      {"/api/auth/signup", without(validSignup(), "password")},
      {"/api/auth/signup", with(validSignup(), "sexuality", "true")},
      {"/api/auth/signup", with(validSignup(), "username", 5)},
      {"/api/auth/signup", with(validSignup(), "firstName", nullptr)},
      {"/api/auth/signup", with(validSignup(), "username", "   ")},
      {"/api/auth/signup", with(validSignup(), "password", "")},
      {"/api/auth/signup", with(validSignup(), "lastName", std::string(5000, 'x'))},
      {"/api/auth/login", "{]"},
      {"/api/auth/login", R"({"username": ["owner"], "password": "pw"})"},
      {"/api/auth/login", R"({"username": "owner"})"},
      {"/api/auth/login", R"({"username": "owner", "password": "wrong"})"},
      {"/api/auth/login", R"({"username": "nobody", "password": "pw"})"},
      {"/api/auth/refresh", R"({"refreshToken": 12})"},
      {"/api/auth/refresh", R"({"refreshToken": "not-a-token"})"},
      {"/api/auth/refresh", "{}"},
      {"/api/auth/tenant", with(tenant, "representatorCode", 7.0)},
      {"/api/auth/tenant", with(tenant, "representatorCode", std::to_string(account.personCode))},
      {"/api/auth/tenant", with(tenant, "representatorCode", 999999)},
      {"/api/auth/tenant", with(tenant, "representatorCode", -1)},
      {"/api/auth/tenant", with(tenant, "representatorCode", 18446744073709551615ull)},
      {"/api/auth/tenant", without(tenant, "personType")},
      // The same person a second time.
      {"/api/auth/tenant", tenant.dump()},
  };
  for (const auto& c : cases) {
    // The label keeps only the first 80 characters of the body, so the 5000-character case does
    // not flood the failure output.
    expectRefusal(http.post(c.path, c.body), std::string(c.path) + " " + c.body.substr(0, 80));
  }
  // Equal counts mean no case left a person, user, tenant, session or department behind. That
  // includes the failed logins, which must not open sessions.
  EXPECT_EQ(counts(server.database()), before);
  // Still serving.
  EXPECT_EQ(http.get("/api/auth/me", account.accessToken).status, 200);
}

TEST(BadInput, BearerHeaderVariantsAreRefusedWith401) {
  TestServer server;
  auto account = server.registerAccount("owner", "pw");
  auto http = server.client();
  // A Basic scheme, the bare word Bearer, Bearer followed only by blanks, and the token with no
  // scheme at all must each give 401 with a message.
  for (const auto& header : std::vector<std::string>{"Basic b3duZXI6cHc=", "Bearer", "Bearer    ", account.accessToken}) {
    auto reply = http.getWithAuthorization("/api/auth/me", header);
    EXPECT_EQ(reply.status, 401) << header;
    EXPECT_FALSE(reply.body["message"].get<std::string>().empty());
  }
  // The scheme name is matched without regard to case: the same token under "bEaReR" is accepted.
  EXPECT_EQ(http.getWithAuthorization("/api/auth/me", "bEaReR " + account.accessToken).status, 200);
  // These go through get()'s token argument: a short junk token, a refresh token used as an access
  // token, an access token with one extra character, and text shaped like SQL.
  for (const auto& token :
       std::vector<std::string>{"x", account.refreshToken, account.accessToken + "x", "' OR 1=1 --"}) {
    auto reply = http.get("/api/auth/me", token);
    EXPECT_EQ(reply.status, 401) << token;
    EXPECT_EQ(reply.body["success"], false);
    EXPECT_FALSE(reply.body["message"].get<std::string>().empty());
  }
  EXPECT_EQ(http.get("/api/auth/me").status, 401);
}

TEST(BadInput, OversizedBodyAndUnknownPathGetAMessage) {
  TestServer server;
  auto http = server.client();
  // 10 * 1024 * 1024 = 10,485,760 letters inside an otherwise well-formed login body, so only the
  // size can draw the 413.
  std::string big = "{\"username\": \"" + std::string(10 * 1024 * 1024, 'a') + "\", \"password\": \"p\"}";
  auto reply = http.post("/api/auth/login", big);
  EXPECT_EQ(reply.status, 413);
  ASSERT_TRUE(reply.body.is_object()) << reply.text.substr(0, 200);
  EXPECT_FALSE(reply.body["message"].get<std::string>().empty());

  auto unknown = http.get("/api/nothing/here");
  EXPECT_EQ(unknown.status, 404);
  // The 404 body is checked for `succeded`, the key the books routes' envelope uses, not the
  // `success` key of the auth replies.
  EXPECT_EQ(unknown.body["succeded"], false);
  EXPECT_FALSE(unknown.body["message"].get<std::string>().empty());

  // A sign-up and an authorised request after the oversized body show the server still accepts
  // work.
  auto account = server.registerAccount("after", "pw");
  EXPECT_EQ(http.get("/api/auth/me", account.accessToken).status, 200);
}

TEST(BadInput, NamesWithQuotesAndSqlAreKeptVerbatim) {
  TestServer server;
  auto http = server.client();
  const std::vector<std::string> names = {
      "o'brien", "x\"; DROP TABLE users; --", "'); DELETE FROM persons; --", "%_\\*", "نام‌کاربری"};
  for (const auto& name : names) {
    auto signup = http.post("/api/auth/signup", json{{"firstName", name}, {"lastName", "'"}, {"phoneNumber", "1"},
                                                     {"sexuality", true}, {"username", name}, {"password", name}});
    ASSERT_EQ(signup.status, 200) << name << signup.text;
    ASSERT_EQ(signup.body["success"], true) << name;
    auto login = http.post("/api/auth/login", json{{"username", name}, {"password", name}});
    ASSERT_EQ(login.body["success"], true) << name;
    auto me = http.get("/api/auth/me", login.body["accessToken"].get<std::string>());
    // fullName joins first and last name with one space, so a last name of a single quote must
    // come back as name + " '".
    EXPECT_EQ(me.body["fullName"], name + " '");
  }
  // Wildcards match only themselves, and a taken name is refused.
  expectRefusal(http.post("/api/auth/login", json{{"username", "%"}, {"password", "%_\\*"}}), "wildcard login");
  // "O'BRIEN" differs from the stored "o'brien" only in case and must still be refused as taken.
  auto again = http.post("/api/auth/signup", json{{"firstName", "a"}, {"lastName", "b"}, {"phoneNumber", "1"},
                                                  {"sexuality", true}, {"username", "O'BRIEN"}, {"password", "p"}});
  expectRefusal(again, "taken user name");
  // No other account was registered in this test, so the user count must equal the five names
  // exactly.
  EXPECT_EQ(counts(server.database()).users, static_cast<int>(names.size()));
}

TEST(BadInput, TenantNeedsTheUnspentTokenOfTheSignUpThatMadeItsPerson) {
  TestServer server;
  auto http = server.client();
  auto account = server.registerAccount("first", "pw");
  // The tenant's owner person was not made by a sign-up.
  long long ownerCode = 0;
  {
    soci::session sql(server.database().pool());
    // Only the tenant made by registerAccount exists at this point, so the single-row select has
    // exactly one owner to read.
    sql << "SELECT owner_person FROM tenants", soci::into(ownerCode);
  }
  ASSERT_NE(ownerCode, account.personCode);
  auto signup = http.post("/api/auth/signup", validSignup());
  // A sign-up answers the person it made and a registration token that the tenant request must
  // present.
  const long long fresh = signup.body["personCode"].get<long long>();
  const auto token = signup.body["registrationToken"].get<std::string>();
  auto other = http.post("/api/auth/signup", [] {
    auto j = validSignup();
    j["username"] = "u2";
    return j;
  }());
  const long long otherPerson = other.body["personCode"].get<long long>();
  const auto otherToken = other.body["registrationToken"].get<std::string>();
  const auto before = counts(server.database());

  const json base = {{"representorIsOwner", false}, {"title", "t"}, {"name", "n"},
                     {"phoneNumber", "1"},            {"personType", true},  {"sexuality", true}};
  struct Case {
    const char* what;
    json body;
  };
  // Builds a tenant body for the given person. A null tokenValue leaves the registrationToken key
  // out entirely, and patch overrides base keys through json::update.
  auto make = [&](long long code, json tokenValue, json patch = json::object()) {
    json j = base;
    j["representatorCode"] = code;
    if (!tokenValue.is_null()) j["registrationToken"] = tokenValue;
    j.update(patch);
    return j;
  };
  // Each case breaks one link between token, person and sign-up. They cover a missing, empty,
  // altered or numeric token, a token paired with the wrong person, and a person that owns or
  // already has a tenant. The rest are a legal person representing itself and a blank title.
  const std::vector<Case> cases = {
      {"no token", make(fresh, nullptr)},
      {"empty token", make(fresh, "")},
      {"wrong token", make(fresh, token + "x")},
      {"token as a number", make(fresh, 12)},
      {"another person's token", make(fresh, otherToken)},
      {"own token for another person", make(otherPerson, token)},
      {"owner person of a tenant", make(ownerCode, token)},
      {"person who already has a tenant", make(account.personCode, token)},
      {"legal person as its own representative", make(fresh, token, {{"representorIsOwner", true}})},
      {"no title", make(fresh, token, {{"title", "  "}})},
  };
  for (const auto& c : cases) expectRefusal(http.post("/api/auth/tenant", c.body), c.what);
  // None of the refusals may have written a row.
  EXPECT_EQ(counts(server.database()), before);
  // The fresh person with its own token succeeds, which shows each refusal above came from its one
  // change.
  auto ok = http.post("/api/auth/tenant", make(fresh, token));
  EXPECT_EQ(ok.body["success"], true) << ok.text << " " << fresh;
  // Spent with its use.
  expectRefusal(http.post("/api/auth/tenant", make(fresh, token)), "spent token");

  // A token lives registrationTokenSeconds (an hour).
  server.advanceClock(std::chrono::hours(1) + std::chrono::seconds(1));
  // otherToken was never used, so its refusal can only come from its age: the clock moved 3601
  // seconds, one past an hour.
  expectRefusal(http.post("/api/auth/tenant", make(otherPerson, otherToken)), "expired token");
}

TEST(BadInput, SecretsNeverReachTheDatabaseFileOrTheLogInTheClear) {
  TestServer server;
  auto http = server.client();
  const std::string password = "Unique-Password-8c1f";
  const std::string newPassword = "Another-Password-77d2";
  auto account = server.registerAccount("keeper", password);
  // Refreshing yields a second token pair, and the password change uses the renewed access token,
  // so tokens from three separate issues are checked.
  auto renewed = http.post("/api/auth/refresh", json{{"refreshToken", account.refreshToken}});
  ASSERT_EQ(renewed.status, 200);
  const auto access = renewed.body["accessToken"].get<std::string>();
  ASSERT_EQ(http.post("/api/auth/changepass", json{{"userName", "keeper"}, {"password", password},
                                                   {"newPassword", newPassword}}, access).status, 200);
  auto login = http.post("/api/auth/login", json{{"username", "keeper"}, {"password", newPassword}});
  ASSERT_EQ(login.body["success"], true);

  const std::vector<std::string> secrets = {password,
                                            newPassword,
                                            account.accessToken,
                                            account.refreshToken,
                                            access,
                                            renewed.body["refreshToken"].get<std::string>(),
                                            login.body["accessToken"].get<std::string>(),
                                            login.body["refreshToken"].get<std::string>()};
  std::string stored;
  // On PostgreSQL every row of six tables is cast to text and concatenated. Otherwise the SQLite
  // file and its write-ahead log are read as raw bytes, since recent writes may still sit only in
  // the log.
  if (onPostgresql()) {
    // Every text the database holds, table by table.
    soci::session sql(server.database().pool());
    for (const char* table : {"users", "sessions", "spent_refresh_tokens", "registration_tokens", "persons",
                              "sign_in_failures"}) {
      // The table name comes from the fixed list above; casting the whole row to text brings every
      // column into the search.
      soci::rowset<std::string> rows = (sql.prepare << "SELECT CAST(t.* AS TEXT) FROM " << table << " t");
      for (const auto& row : rows) stored += row + "\n";
    }
  } else {
    for (const char* file : {"kez.db", "kez.db-wal"}) stored += slurp(server.dataDir() / file);
  }
  // An empty dump would make every find below pass, so it is ruled out first.
  ASSERT_GT(stored.size(), 0u);
  // The user name is stored in the clear, so the search does find plain text.
  EXPECT_NE(stored.find("keeper"), std::string::npos);
  std::string log;
  for (const auto& line : server.logLines()) log += line + "\n";
  // Finding the login line shows the log really holds the requests, so the absence of each secret
  // below means something.
  EXPECT_NE(log.find("POST /api/auth/login 200"), std::string::npos) << log;
  for (const auto& secret : secrets) {
    EXPECT_EQ(stored.find(secret), std::string::npos) << "database holds " << secret;
    EXPECT_EQ(log.find(secret), std::string::npos) << "log holds " << secret;
  }
}

}  // namespace
}  // namespace kez::test
