// The authentication area: "/api/auth/...". Replies use {success, message}.

#include <string>

#include "areas.h"
#include "crypto.h"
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

TokenPair issueTokens(RequestContext& ctx, long long userId, std::optional<long long> sessionId) {
  TokenPair tokens{newToken(), newToken()};
  const long long now = ctx.now();
  const long long accessExpires = now + ctx.settings().accessTokenLifetime.count();
  const long long refreshExpires = now + ctx.settings().refreshTokenLifetime.count();
  // SOCI binds by reference and runs the statement at the end of the full
  // expression, so bound values must outlive it: no temporaries in use().
  const auto accessHash = tokenHash(tokens.access);
  const auto refreshHash = tokenHash(tokens.refresh);
  if (sessionId) {
    ctx.sql() << "UPDATE sessions SET access_hash = :a, access_expires = :ae, refresh_hash = :r, "
                 "refresh_expires = :re WHERE session_id = :s",
        soci::use(accessHash), soci::use(accessExpires), soci::use(refreshHash),
        soci::use(refreshExpires), soci::use(*sessionId);
  } else {
    ctx.sql() << "DELETE FROM sessions WHERE user_id = :u AND refresh_expires <= :n", soci::use(userId),
        soci::use(now);
    ctx.sql() << "INSERT INTO sessions (user_id, access_hash, access_expires, refresh_hash, refresh_expires) "
                 "VALUES (:u, :a, :ae, :r, :re)",
        soci::use(userId), soci::use(accessHash), soci::use(accessExpires), soci::use(refreshHash),
        soci::use(refreshExpires);
  }
  return tokens;
}

Json tokenReply(const TokenPair& tokens) {
  Json body = ok();
  body["accessToken"] = tokens.access;
  body["refreshToken"] = tokens.refresh;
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
  if (username.empty() || password.empty()) throw Refusal(200, msg::kEmptyCredentials);

  const auto hash = hashPassword(password, ctx.settings());  // before the write lock
  auto& sql = ctx.sql();
  int taken = 0;
  sql << "SELECT COUNT(*) FROM users WHERE username = :u", soci::into(taken), soci::use(username);
  if (taken) throw Refusal(200, msg::kUsernameTaken);

  const auto now = isoLocal(ctx.now());
  const long long personCode = insertPerson(sql, person, now);
  sql << "INSERT INTO users (username, password_hash, person_code, email, created_at) VALUES (:u, :h, :p, '', :c)",
      soci::use(username), soci::use(hash), soci::use(personCode), soci::use(now);
  Json reply = ok();
  reply["personCode"] = personCode;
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
  if (tenant.legal && ownerIsRegistrant) throw Refusal(200, msg::kLegalNotOwner);
  if (!ownerIsRegistrant && tenant.title.empty()) throw Refusal(200, msg::kTenantTitleMissing);

  // The request carries no token: it is accepted only for a person made by a
  // sign-up that has no tenant yet, so it can neither add a second tenant nor
  // attach anyone else's person.
  auto& sql = ctx.sql();
  int eligible = 0;
  sql << "SELECT COUNT(*) FROM persons p JOIN users u ON u.person_code = p.code "
         "WHERE p.code = :c AND p.from_signup = 1 AND p.tenant_id IS NULL",
      soci::into(eligible), soci::use(personCode);
  if (!eligible) throw Refusal(200, msg::kTenantRefused);

  createTenant(sql, personCode, ownerIsRegistrant, tenant, isoLocal(ctx.now()));
  return {200, ok()};
}

Reply login(RequestContext& ctx) {
  const auto& body = ctx.body();
  const auto username = trimmed(requireString(body, "username", kMaxName));
  const auto password = requireString(body, "password", kMaxPassword);

  // The costly check runs before the write lock is taken, so that sign-ins
  // do not queue behind each other's argon2id.
  long long userId = 0;
  std::string hash;
  auto& before = ctx.sqlBeforeTransaction();
  before << "SELECT user_id, password_hash FROM users WHERE username = :u", soci::into(userId), soci::into(hash),
      soci::use(username);
  const bool known = before.got_data();
  const bool valid = verifyPassword(known ? hash : dummyHash(ctx.settings()), password);
  if (!known || !valid) throw Refusal(200, msg::kBadCredentials);

  // Inside the transaction: the password must still be the one just checked.
  std::string current;
  ctx.sql() << "SELECT password_hash FROM users WHERE user_id = :u", soci::into(current), soci::use(userId);
  if (!ctx.sql().got_data() || current != hash) throw Refusal(200, msg::kBadCredentials);
  return {200, tokenReply(issueTokens(ctx, userId, std::nullopt))};
}

Reply refresh(RequestContext& ctx) {
  const auto token = requireString(ctx.body(), "refreshToken", 200);
  long long sessionId = 0, userId = 0, expires = 0;
  const auto hash = tokenHash(token);
  ctx.sql() << "SELECT session_id, user_id, refresh_expires FROM sessions WHERE refresh_hash = :h",
      soci::into(sessionId), soci::into(userId), soci::into(expires), soci::use(hash);
  if (!ctx.sql().got_data() || expires <= ctx.now()) throw Refusal(401, msg::kRefreshRefused);
  return {200, tokenReply(issueTokens(ctx, userId, sessionId))};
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

  std::string hash;
  ctx.sql() << "SELECT password_hash FROM users WHERE user_id = :i AND username = :u", soci::into(hash),
      soci::use(caller.userId), soci::use(username);
  if (!ctx.sql().got_data() || !verifyPassword(hash, password)) throw Refusal(403, msg::kChangePassRefused);
  if (newPassword.empty()) throw Refusal(400, msg::kNewPasswordEmpty);

  const auto newHash = hashPassword(newPassword, ctx.settings());
  ctx.sql() << "UPDATE users SET password_hash = :h WHERE user_id = :i", soci::use(newHash),
      soci::use(caller.userId);
  // Every sign-in made with the old password ends here.
  ctx.sql() << "DELETE FROM sessions WHERE user_id = :i", soci::use(caller.userId);
  return {200, ok()};
}

}  // namespace

Area authArea() {
  Area area{"auth", Envelope::Auth, {}};
  area.routes = {
      {"POST", "/api/auth/signup", Access::Public, true, signup, {}},
      {"POST", "/api/auth/tenant", Access::Public, true, tenant, {}},
      {"POST", "/api/auth/login", Access::Public, true, login, {}},
      {"POST", "/api/auth/refresh", Access::Public, true, refresh, {}},
      {"GET", "/api/auth/me", Access::Bearer, false, me, {}},
      {"GET", "/api/auth/pos", Access::Bearer, false, positions, {}},
      {"GET", R"(/api/auth/perm/([^/]*))", Access::Bearer, false, permissions, {}},
      {"POST", "/api/auth/changepass", Access::Bearer, true, changePassword, {}},
  };
  return area;
}

}  // namespace kez::server
