// The authentication area: "/api/auth/...". Replies use {success, message}.

#include <algorithm>
#include <cctype>
#include <string>

#include "areas.h"
#include "audit_trail.h"
#include "crypto.h"
#include "database.h"
#include "json_input.h"
#include "messages.h"
#include "org_json.h"
#include "org_store.h"

namespace kez::server {

namespace {

constexpr std::size_t kMaxName = 200;
constexpr std::size_t kMaxPassword = 1024;

Json ok() {
  Json body;
  body["success"] = true;
  body["message"] = "";
  return body;
}

// Compared against when the user name is unknown, so that a wrong name costs
// as much time as a wrong password.
const std::string& dummyHash(const Settings& settings) {
  static const std::string hash = hashPassword("kez-dummy-password", settings);
  return hash;
}

struct TokenPair {
  std::string access;
  std::string refresh;
};

// Ends the user's sessions whose refresh token or absolute lifetime has run
// out, with their spent refresh tokens. Only the user's own rows: a purge of
// the whole table would make every sign-in conflict with every other session
// write under PostgreSQL's serializable transactions (the start-up purge takes
// the rest).
void purgeExpiredSessions(soci::session& sql, long long userId, long long now, long long maxLifetime) {
  const long long startedBefore = now - maxLifetime;
  sql << "DELETE FROM sessions WHERE user_id = :u AND (refresh_expires <= :n OR started_at <= :s)", soci::use(userId),
      soci::use(now), soci::use(startedBefore);
}

TokenPair issueTokens(RequestContext& ctx, long long userId, std::optional<long long> sessionId) {
  TokenPair tokens{newToken(), newToken()};
  const long long now = ctx.now();
  auto& sql = ctx.sql();
  long long startedAt = now;
  if (sessionId) sql << "SELECT started_at FROM sessions WHERE session_id = :s", soci::into(startedAt),
      soci::use(*sessionId);
  // No token outlives the session's absolute end.
  const long long sessionEnd = startedAt + ctx.settings().sessionMaxLifetime.count();
  const long long accessExpires = std::min(now + ctx.settings().accessTokenLifetime.count(), sessionEnd);
  const long long refreshExpires = std::min(now + ctx.settings().refreshTokenLifetime.count(), sessionEnd);
  // SOCI binds by reference and runs the statement at the end of the full
  // expression, so bound values must outlive it: no temporaries in use().
  const auto accessHash = tokenHash(tokens.access);
  const auto refreshHash = tokenHash(tokens.refresh);
  if (sessionId) {
    sql << "UPDATE sessions SET access_hash = :a, access_expires = :ae, refresh_hash = :r, "
           "refresh_expires = :re WHERE session_id = :s",
        soci::use(accessHash), soci::use(accessExpires), soci::use(refreshHash), soci::use(refreshExpires),
        soci::use(*sessionId);
  } else {
    purgeExpiredSessions(sql, userId, now, ctx.settings().sessionMaxLifetime.count());
    sql << "INSERT INTO sessions (user_id, access_hash, access_expires, refresh_hash, refresh_expires, started_at) "
           "VALUES (:u, :a, :ae, :r, :re, :st)",
        soci::use(userId), soci::use(accessHash), soci::use(accessExpires), soci::use(refreshHash),
        soci::use(refreshExpires), soci::use(now);
  }
  return tokens;
}

Json tokenReply(const TokenPair& tokens) {
  Json body = ok();
  body["accessToken"] = tokens.access;
  body["refreshToken"] = tokens.refresh;
  return body;
}

Json refusal(const char* message) {
  Json body;
  body["success"] = false;
  body["message"] = message;
  return body;
}

Reply signup(RequestContext& ctx) {
  const auto& body = ctx.body();
  NewPerson person;
  person.firstName = requireString(body, "firstName", kMaxName);
  person.name = requireString(body, "lastName", kMaxName);
  person.phone = requireString(body, "phoneNumber", kMaxName);
  person.male = requireBool(body, "sexuality");
  person.fromSignup = true;
  const auto username = trimmed(requireString(body, "username", kMaxName));
  const auto password = requireString(body, "password", kMaxPassword);
  if (username.empty() || trimmed(password).empty()) throw Refusal(200, msg::kEmptyCredentials);

  const auto hash = hashPassword(password, ctx.settings());  // before the write lock
  auto& sql = ctx.sql();
  int taken = 0;
  sql << "SELECT COUNT(*) FROM users WHERE lower(username) = lower(:u)", soci::into(taken), soci::use(username);
  if (taken) throw Refusal(200, msg::kUsernameTaken);

  const auto now = isoLocal(ctx.now());
  const long long personCode = insertPerson(sql, person, now);
  sql << "INSERT INTO users (username, password_hash, person_code, email, created_at) VALUES (:u, :h, :p, '', :c)",
      soci::use(username), soci::use(hash), soci::use(personCode), soci::use(now);

  // The tenant form that follows carries no sign-in: this one-time token,
  // bound to the new person, is what lets it name that person.
  const auto registrationToken = newToken();
  const auto tokenDigest = tokenHash(registrationToken);
  const long long expires = ctx.now() + ctx.settings().registrationTokenLifetime.count();
  sql << "INSERT INTO registration_tokens (token_hash, person_code, expires) VALUES (:h, :p, :e)",
      soci::use(tokenDigest), soci::use(personCode), soci::use(expires);
  Json reply = ok();
  reply["personCode"] = personCode;
  reply["registrationToken"] = registrationToken;
  return {200, reply};
}

Reply tenant(RequestContext& ctx) {
  const auto& body = ctx.body();
  const long long personCode = requireInt(body, "representatorCode");
  const bool ownerIsRegistrant = requireBool(body, "representorIsOwner");
  NewTenant tenant;
  tenant.title = trimmed(requireString(body, "title", kMaxName));
  tenant.name = trimmed(requireString(body, "name", kMaxName));
  tenant.phone = trimmed(requireString(body, "phoneNumber", kMaxName));
  tenant.legal = requireBool(body, "personType");
  tenant.male = requireBool(body, "sexuality");
  // A missing token gets the same refusal as a wrong one.
  std::string registrationToken;
  if (auto it = body.find("registrationToken"); it != body.end() && it->is_string()) {
    registrationToken = it->get<std::string>();
  }
  if (tenant.legal && ownerIsRegistrant) throw Refusal(200, msg::kLegalNotOwner);
  if (!ownerIsRegistrant && tenant.title.empty()) throw Refusal(200, msg::kTenantTitleMissing);

  // The request carries no sign-in: it is accepted only with the unspent,
  // unexpired token of the sign-up that made this person, for a person that
  // has no tenant yet.
  auto& sql = ctx.sql();
  const auto digest = tokenHash(registrationToken);
  const long long now = ctx.now();
  int eligible = 0;
  sql << "SELECT COUNT(*) FROM registration_tokens r "
         "JOIN persons p ON p.code = r.person_code JOIN users u ON u.person_code = p.code "
         "WHERE r.token_hash = :h AND r.person_code = :c AND r.expires > :n "
         "AND p.from_signup = 1 AND p.tenant_id IS NULL",
      soci::into(eligible), soci::use(digest), soci::use(personCode), soci::use(now);
  if (registrationToken.empty() || !eligible) throw Refusal(200, msg::kTenantRefused);

  sql << "DELETE FROM registration_tokens WHERE token_hash = :h", soci::use(digest);
  createTenant(sql, personCode, ownerIsRegistrant, tenant, isoLocal(ctx.now()));
  return {200, ok()};
}

// Failed sign-ins are counted per user name and per address over a window;
// past either limit the attempt is answered without checking the password.
struct Throttle {
  std::string userKey;
  std::string addressKey;
};

bool throttled(soci::session& sql, const Throttle& keys, const Settings& settings, long long now) {
  const long long since = now - settings.failedSignInWindow.count();
  int byUser = 0, byAddress = 0;
  sql << "SELECT COUNT(*) FROM sign_in_failures WHERE failure_key = :k AND at > :s", soci::into(byUser),
      soci::use(keys.userKey), soci::use(since);
  sql << "SELECT COUNT(*) FROM sign_in_failures WHERE failure_key = :k AND at > :s", soci::into(byAddress),
      soci::use(keys.addressKey), soci::use(since);
  return byUser >= settings.failedSignInsPerUser || byAddress >= settings.failedSignInsPerAddress;
}

void recordFailure(soci::session& sql, const Throttle& keys, const Settings& settings, long long now) {
  const long long before = now - settings.failedSignInWindow.count();
  sql << "DELETE FROM sign_in_failures WHERE failure_key IN (:u, :a) AND at <= :b", soci::use(keys.userKey),
      soci::use(keys.addressKey), soci::use(before);
  sql << "INSERT INTO sign_in_failures (failure_key, at) VALUES (:k, :n)", soci::use(keys.userKey), soci::use(now);
  sql << "INSERT INTO sign_in_failures (failure_key, at) VALUES (:k, :n)", soci::use(keys.addressKey), soci::use(now);
}

std::string lowerAscii(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

Reply login(RequestContext& ctx) {
  const auto& body = ctx.body();
  const auto username = trimmed(requireString(body, "username", kMaxName));
  const auto password = requireString(body, "password", kMaxPassword);
  const Throttle keys{"user:" + lowerAscii(username), "addr:" + ctx.request().remote_addr};
  const long long now = ctx.now();

  // The costly check runs before the write lock is taken, so that sign-ins
  // do not queue behind each other's argon2id.
  long long userId = 0;
  std::string hash;
  auto& before = ctx.sqlBeforeTransaction();
  if (throttled(before, keys, ctx.settings(), now)) {
    ctx.log("sign-in refused, too many failures: user " + nlohmann::json(username).dump(-1, ' ', true,
            nlohmann::json::error_handler_t::replace) + " from " + ctx.request().remote_addr);
    return {200, refusal(msg::kTooManyFailures)};
  }
  before << "SELECT user_id, password_hash FROM users WHERE lower(username) = lower(:u)", soci::into(userId),
      soci::into(hash), soci::use(username);
  const bool known = before.got_data();
  const bool valid = verifyPassword(known ? hash : dummyHash(ctx.settings()), password);

  // Inside the transaction: the password must still be the one just checked.
  std::string current;
  if (known && valid) {
    ctx.sql() << "SELECT password_hash FROM users WHERE user_id = :u", soci::into(current), soci::use(userId);
  }
  if (!known || !valid || !ctx.sql().got_data() || current != hash) {
    // Kept (the reply is not a refusal that rolls back), so that the count grows.
    recordFailure(ctx.sql(), keys, ctx.settings(), now);
    recordUserEvent(ctx, "user.signin_failed", known ? std::optional<long long>(userId) : std::nullopt, username);
    ctx.log("sign-in failed: user " +
            nlohmann::json(username).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + " from " +
            ctx.request().remote_addr);
    return {200, refusal(msg::kBadCredentials)};
  }
  recordUserEvent(ctx, "user.signin", userId, username);
  return {200, tokenReply(issueTokens(ctx, userId, std::nullopt))};
}

Reply refresh(RequestContext& ctx) {
  const auto token = requireString(ctx.body(), "refreshToken", 200);
  long long sessionId = 0, userId = 0, expires = 0, startedAt = 0;
  const auto hash = tokenHash(token);
  auto& sql = ctx.sql();
  sql << "SELECT session_id, user_id, refresh_expires, started_at FROM sessions WHERE refresh_hash = :h",
      soci::into(sessionId), soci::into(userId), soci::into(expires), soci::into(startedAt), soci::use(hash);
  if (!sql.got_data()) {
    // A refresh token used a second time: someone else may hold a copy, so the
    // session ends for both. Kept, although the request is refused.
    long long spentBy = 0;
    sql << "SELECT session_id FROM spent_refresh_tokens WHERE token_hash = :h", soci::into(spentBy), soci::use(hash);
    if (sql.got_data()) {
      sql << "DELETE FROM sessions WHERE session_id = :s", soci::use(spentBy);
      ctx.log("refresh token reused: session " + std::to_string(spentBy) + " ended");
      return {401, refusal(msg::kRefreshRefused), true};
    }
    throw Refusal(401, msg::kRefreshRefused);
  }
  if (expires <= ctx.now() || startedAt + ctx.settings().sessionMaxLifetime.count() <= ctx.now()) {
    throw Refusal(401, msg::kRefreshRefused);
  }
  sql << "INSERT INTO spent_refresh_tokens (token_hash, session_id) VALUES (:h, :s)", soci::use(hash),
      soci::use(sessionId);
  return {200, tokenReply(issueTokens(ctx, userId, sessionId))};
}

Reply logout(RequestContext& ctx) {
  // The body (with the refresh token) is optional: the access token names the session.
  ctx.sql() << "DELETE FROM sessions WHERE session_id = :s", soci::use(ctx.caller().sessionId);
  return {200, ok()};
}

Reply me(RequestContext& ctx) {
  const auto& caller = ctx.caller();
  std::string email;
  soci::indicator emailInd = soci::i_null, avatarInd = soci::i_null, sexInd = soci::i_null,
                  firstInd = soci::i_null, lastInd = soci::i_null;
  std::string avatar, firstName, lastName;
  int sex = 0;
  ctx.sql() << "SELECT u.email, u.avatar_url, p.first_name, p.name, p.sex FROM users u "
               "JOIN persons p ON p.code = u.person_code WHERE u.user_id = :u",
      soci::into(email, emailInd), soci::into(avatar, avatarInd), soci::into(firstName, firstInd),
      soci::into(lastName, lastInd), soci::into(sex, sexInd), soci::use(caller.userId);
  std::string position;
  soci::indicator positionInd = soci::i_null;
  ctx.sql() << "SELECT po.position_name FROM org_chart_points pt "
               "JOIN personnel pe ON pe.code = pt.personnel_code "
               "JOIN org_chart_positions po ON po.position_id = pt.position_id "
               "WHERE pe.person_code = :p ORDER BY pt.position_id LIMIT 1",
      soci::into(position, positionInd), soci::use(caller.personCode);

  const auto fullName = trimmed((firstInd == soci::i_ok ? firstName : "") + " " +
                                (lastInd == soci::i_ok ? lastName : ""));
  Json user = Json::object();
  user["userID"] = caller.userId;
  user["fullName"] = fullName;
  user["email"] = emailInd == soci::i_ok ? email : "";
  user["avatarUrl"] = avatarInd == soci::i_ok ? Json(avatar) : Json(nullptr);
  user["usersSex"] = sexInd == soci::i_ok ? Json(sex != 0) : Json(nullptr);
  user["position"] = ctx.sql().got_data() && positionInd == soci::i_ok ? position : "";
  return {200, user};
}

// The caller's own sign-ins, failed sign-ins and password changes: someone
// else trying the account shows here.
Reply ownEvents(RequestContext& ctx) {
  constexpr long long kShown = 50;
  Json body = ok();
  body["records"] = userEvents(ctx.sql(), ctx.caller().userId, kShown);
  return {200, body};
}

Reply positions(RequestContext& ctx) {
  Json body = ok();
  body["list"] = positionsJson(ctx.sql(), ctx.caller().personCode);
  return {200, body};
}

Reply permissions(RequestContext& ctx) {
  const auto text = ctx.pathPart(1);
  long long positionId = 0;
  try {
    std::size_t used = 0;
    positionId = std::stoll(text, &used);
    if (used != text.size()) throw std::invalid_argument("trailing");
  } catch (const std::exception&) {
    throw Refusal(400, msg::kBadRequest);
  }
  // An unknown position and another user's position get the same answer.
  if (!personHoldsPosition(ctx.sql(), ctx.caller().personCode, positionId)) {
    throw Refusal(403, msg::kPositionRefused);
  }
  Json body = ok();
  body["list"] = permissionLevelsJson(ctx.sql(), positionId);
  return {200, body};
}

Reply changePassword(RequestContext& ctx) {
  const auto& body = ctx.body();
  const auto username = trimmed(requireString(body, "userName", kMaxName));
  const auto password = requireString(body, "password", kMaxPassword);
  const auto newPassword = requireString(body, "newPassword", kMaxPassword);
  const auto& caller = ctx.caller();
  if (trimmed(newPassword).empty()) throw Refusal(400, msg::kNewPasswordEmpty);

  // Both argon2id runs come before the write lock, as in sign-in; inside the
  // transaction the stored hash must still be the one checked.
  std::string hash;
  auto& before = ctx.sqlBeforeTransaction();
  before << "SELECT password_hash FROM users WHERE user_id = :i AND lower(username) = lower(:u)", soci::into(hash),
      soci::use(caller.userId), soci::use(username);
  if (!before.got_data() || !verifyPassword(hash, password)) throw Refusal(403, msg::kChangePassRefused);
  const auto newHash = hashPassword(newPassword, ctx.settings());

  std::string current;
  ctx.sql() << "SELECT u.password_hash FROM users u JOIN sessions s ON s.user_id = u.user_id "
               "WHERE u.user_id = :i AND s.session_id = :s",
      soci::into(current), soci::use(caller.userId), soci::use(caller.sessionId);
  if (!ctx.sql().got_data()) throw Refusal(401, msg::kSignInFirst);
  if (current != hash) throw Refusal(403, msg::kChangePassRefused);
  ctx.sql() << "UPDATE users SET password_hash = :h WHERE user_id = :i", soci::use(newHash),
      soci::use(caller.userId);
  // Every sign-in made with the old password ends here.
  ctx.sql() << "DELETE FROM sessions WHERE user_id = :i", soci::use(caller.userId);
  recordUserEvent(ctx, "user.password", caller.userId, caller.username);
  return {200, ok()};
}

}  // namespace

void purgeExpired(Database& database, const Settings& settings) {
  soci::session sql(database.pool());
  Transaction tx(database, sql, Mode::Write);
  const long long now = settings.now();
  const long long startedBefore = now - settings.sessionMaxLifetime.count();
  const long long failuresBefore = now - settings.failedSignInWindow.count();
  sql << "DELETE FROM sessions WHERE refresh_expires <= :n OR started_at <= :s", soci::use(now),
      soci::use(startedBefore);
  sql << "DELETE FROM registration_tokens WHERE expires <= :n", soci::use(now);
  sql << "DELETE FROM sign_in_failures WHERE at <= :b", soci::use(failuresBefore);
  tx.commit();
}

Area authArea() {
  Area area{"auth", Envelope::Auth, {}};
  area.routes = {
      authRoute("POST", "/api/auth/signup", Access::Public, Mode::Write, signup),
      authRoute("POST", "/api/auth/tenant", Access::Public, Mode::Write, tenant),
      authRoute("POST", "/api/auth/login", Access::Public, Mode::Write, login),
      authRoute("POST", "/api/auth/refresh", Access::Public, Mode::Write, refresh),
      authRoute("POST", "/api/auth/logout", Access::Bearer, Mode::Write, logout),
      authRoute("GET", "/api/auth/me", Access::Bearer, Mode::Read, me),
      authRoute("GET", "/api/auth/pos", Access::Bearer, Mode::Read, positions),
      authRoute("GET", "/api/auth/trail", Access::Bearer, Mode::Read, ownEvents),
      authRoute("GET", R"(/api/auth/perm/([^/]*))", Access::Bearer, Mode::Read, permissions),
      authRoute("POST", "/api/auth/changepass", Access::Bearer, Mode::Write, changePassword),
  };
  return area;
}

}  // namespace kez::server
