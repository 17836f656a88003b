// Sessions: sign-out, reuse of a spent refresh token, the absolute lifetime and
// the purge of ended sessions; throttling of failed sign-ins.

#include <gtest/gtest.h>

#include "areas.h"
#include "support.h"

namespace kez::test {
namespace {

// Counts every row, ended or not, through a separate connection taken from the server's own pool.
int sessionRows(TestServer& server) {
  soci::session sql(server.database().pool());
  int n = 0;
  sql << "SELECT COUNT(*) FROM sessions", soci::into(n);
  return n;
}

// Returns only the body and ignores the status, so callers check "success".
json login(HttpsClient& http, const std::string& user, const std::string& password) {
  return http.post("/api/auth/login", json{{"username", user}, {"password", password}}).body;
}

TEST(Sessions, LogoutEndsOnlyItsOwnSession) {
  TestServer server;
  auto http = server.client();
  auto account = server.registerAccount("sara", "pw");
  const auto other = login(http, "sara", "pw");
  ASSERT_EQ(other["success"], true);

  // A missing token and a malformed token are both refused with 401 before any session is touched.
  EXPECT_EQ(http.post("/api/auth/logout", json::object()).status, 401);
  EXPECT_EQ(http.post("/api/auth/logout", json::object(), "not-a-token").status, 401);
  auto out = http.post("/api/auth/logout", json{{"refreshToken", account.refreshToken}}, account.accessToken);
  ASSERT_EQ(out.status, 200) << out.text;
  EXPECT_EQ(out.body, (json{{"success", true}, {"message", ""}}));
  EXPECT_EQ(http.get("/api/auth/me", account.accessToken).status, 401);
  // The refresh token of the signed-out session is dead as well, not just its access token.
  EXPECT_EQ(http.post("/api/auth/refresh", json{{"refreshToken", account.refreshToken}}).status, 401);
  // The other sign-in of the same user goes on; a body is optional.
  EXPECT_EQ(http.get("/api/auth/me", other["accessToken"].get<std::string>()).status, 200);
  EXPECT_EQ(http.post("/api/auth/logout", std::string(), other["accessToken"].get<std::string>()).status, 200);
  EXPECT_EQ(http.get("/api/auth/me", other["accessToken"].get<std::string>()).status, 401);
}

TEST(Sessions, ASpentRefreshTokenUsedAgainEndsTheSession) {
  TestServer server;
  auto http = server.client();
  auto account = server.registerAccount("sara", "pw");
  const auto bystander = login(http, "sara", "pw");
  auto renewed = http.post("/api/auth/refresh", json{{"refreshToken", account.refreshToken}});
  ASSERT_EQ(renewed.status, 200);
  const auto access = renewed.body["accessToken"].get<std::string>();
  const auto refresh = renewed.body["refreshToken"].get<std::string>();
  ASSERT_EQ(http.get("/api/auth/me", access).status, 200);

  // The original refresh token was already exchanged at the first refresh. Presenting it again
  // ends the session it led to, so both the renewed access token and the renewed refresh token
  // stop working. The separate sign-in in bystander is unaffected.
  auto reused = http.post("/api/auth/refresh", json{{"refreshToken", account.refreshToken}});
  EXPECT_EQ(reused.status, 401);
  EXPECT_EQ(reused.body["success"], false);
  EXPECT_EQ(http.get("/api/auth/me", access).status, 401);
  EXPECT_EQ(http.post("/api/auth/refresh", json{{"refreshToken", refresh}}).status, 401);
  EXPECT_EQ(http.get("/api/auth/me", bystander["accessToken"].get<std::string>()).status, 200);
}

TEST(Sessions, ASessionEndsAtItsAbsoluteLifetimeAndEndedOnesArePurged) {
  TestServer server({}, [](server::Settings& s) { s.sessionMaxLifetime = std::chrono::hours(1); });
  auto http = server.client();
  auto account = server.registerAccount("sara", "pw");
  auto refresh = account.refreshToken;
  std::string access;
  // Renewed every ten minutes, the session still ends an hour after its sign-in.
  for (int i = 0; i < 5; ++i) {
    server.advanceClock(std::chrono::minutes(10));
    auto renewed = http.post("/api/auth/refresh", json{{"refreshToken", refresh}});
    ASSERT_EQ(renewed.status, 200) << i;
    refresh = renewed.body["refreshToken"].get<std::string>();
    access = renewed.body["accessToken"].get<std::string>();
  }
  server.advanceClock(std::chrono::minutes(10) + std::chrono::seconds(1));
  EXPECT_EQ(http.get("/api/auth/me", access).status, 401);
  EXPECT_EQ(http.post("/api/auth/refresh", json{{"refreshToken", refresh}}).status, 401);

  // The ended session's row is still present. After the sign-in the count stays at 1 because one
  // row is removed and one is added.
  ASSERT_EQ(sessionRows(server), 1);
  ASSERT_EQ(login(http, "sara", "pw")["success"], true);
  EXPECT_EQ(sessionRows(server), 1) << "the ended session is purged at the next sign-in";

  // Sessions of users who do not come back go at the next start.
  server.registerAccount("omid", "pw");
  ASSERT_EQ(sessionRows(server), 2);
  // Both sessions were created at the same clock time, so one hour and one second later both are
  // past the lifetime and the purge removes both.
  server.advanceClock(std::chrono::hours(1) + std::chrono::seconds(1));
  server::purgeExpired(server.database(), server.settings());
  EXPECT_EQ(sessionRows(server), 0);
}

TEST(Throttle, FailedSignInsPerUserNameWaitWithAMessageAndAreLogged) {
  TestServer server;
  auto http = server.client();
  server.registerAccount("sara", "right-password");
  server.registerAccount("omid", "pw");
  json last;
  // Each attempt uses a different wrong password, so the lock counts failures per user name, not
  // repeats of one guess.
  for (int i = 0; i < 5; ++i) {
    last = login(http, "sara", "wrong-password-" + std::to_string(i));
    ASSERT_EQ(last["success"], false);
  }
  // The right password no longer helps; the message says to wait.
  auto locked = http.post("/api/auth/login", json{{"username", "SARA"}, {"password", "right-password"}});
  EXPECT_EQ(locked.status, 200);
  EXPECT_EQ(locked.body["success"], false);
  EXPECT_NE(locked.body["message"], last["message"]);
  EXPECT_FALSE(locked.body["message"].get<std::string>().empty());
  // Another user from the same address is not held up.
  EXPECT_EQ(login(http, "omid", "pw")["success"], true);
  // The window passes.
  server.advanceClock(std::chrono::minutes(15) + std::chrono::seconds(1));
  EXPECT_EQ(login(http, "sara", "right-password")["success"], true);

  std::string log;
  for (const auto& line : server.logLines()) log += line + "\n";
  EXPECT_NE(log.find("sign-in failed: user \"sara\" from 127.0.0.1"), std::string::npos) << log;
  // Every wrong password starts with "wrong-password", so this one search covers all five failed
  // attempts.
  EXPECT_EQ(log.find("wrong-password"), std::string::npos);
  EXPECT_EQ(log.find("right-password"), std::string::npos);
}

TEST(Throttle, FailedSignInsPerAddressWaitToo) {
  // Three failed sign-ins from one address, with three different names that have no account, are
  // enough to hold up a correct sign-in. The 16 minutes at 221 clear the window again.
  TestServer server({}, [](server::Settings& s) { s.failedSignInsPerAddress = 3; });
  auto http = server.client();
  server.registerAccount("sara", "pw");
  for (const char* name : {"a", "b", "c"}) ASSERT_EQ(login(http, name, "x")["success"], false);
  auto held = login(http, "sara", "pw");
  EXPECT_EQ(held["success"], false);
  server.advanceClock(std::chrono::minutes(16));
  EXPECT_EQ(login(http, "sara", "pw")["success"], true);
}

}  // namespace
}  // namespace kez::test
