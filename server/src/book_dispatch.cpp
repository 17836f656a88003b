// The two route builders, the check of the area list, the tenant-bound
// database handle, and how a bookkeeping request finds its tenant and scope.

#include "book_dispatch.h"

#include <cctype>
#include <regex>

#include "database.h"
#include "json_input.h"
#include "messages.h"
#include "org_store.h"

namespace kez::server {

// Sets only the fields an auth route uses. validateAreas later requires that such a route lie
// under /api/auth/ in an area with the Auth envelope and carry the auth handler alone.
Route authRoute(std::string method, std::string pattern, Access access, Mode mode, AuthHandler handler) {
  Route route;
  route.kind = RouteKind::Auth;
  route.method = std::move(method);
  route.pattern = std::move(pattern);
  route.access = access;
  route.mode = mode;
  route.authHandler = std::move(handler);
  return route;
}

// Moves the whole spec into a Bookkeeping route. The route's access is not set here.
Route bookRoute(BookRouteSpec spec) {
  Route route;
  route.kind = RouteKind::Bookkeeping;
  route.method = std::move(spec.method);
  route.pattern = std::move(spec.pattern);
  route.mode = spec.mode;
  route.tenant = std::move(spec.tenant);
  route.permission = std::move(spec.permission);
  route.alsoPermitted = std::move(spec.alsoPermitted);
  route.refusal = spec.refusal;
  route.refusalExtras = std::move(spec.refusalExtras);
  route.perMinute = spec.perMinute;
  route.bookHandler = std::move(spec.handler);
  route.sample = std::move(spec.sample);
  route.heavy = std::move(spec.heavy);
  return route;
}

// Throws std::logic_error at the first bad route, naming its area, method and pattern. Checks that
// need only the route run first. Then each kind's own rules are checked against the area's
// envelope.
void validateAreas(const std::vector<Area>& areas) {
  static const std::regex permissionName(R"(^[a-z_]+\.[a-z_]+$)");
  for (const auto& area : areas) {
    for (const auto& route : area.routes) {
      const auto name = area.name + ": " + route.method + " " + route.pattern;
      auto fail = [&](const std::string& why) { throw std::logic_error("route " + name + ": " + why); };
      if (route.method != "GET" && route.method != "POST") fail("method must be GET or POST");
      // rfind from position 0 succeeds only on a prefix, so this is a starts-with test.
      const bool authPath = route.pattern.rfind("/api/auth/", 0) == 0;
      switch (route.kind) {
        case RouteKind::Auth:
          if (!authPath || area.envelope != Envelope::Auth) fail("an auth route must be under /api/auth/");
          if (!route.authHandler || route.bookHandler) fail("an auth route needs exactly an auth handler");
          break;
        case RouteKind::Bookkeeping: {
          if (authPath || area.envelope != Envelope::Entity) fail("a bookkeeping route must not be under /api/auth/");
          if (!route.bookHandler || route.authHandler) fail("a bookkeeping route needs exactly a bookkeeping handler");
          if (!std::regex_match(route.permission, permissionName)) fail("a bookkeeping route names its permission");
          for (const auto& also : route.alsoPermitted) {
            if (!std::regex_match(also, permissionName)) fail("a further permission is not a permission name");
          }
          // Extras are optional: either absent (null) or an object, never another JSON kind.
          if (!route.refusalExtras.is_null() && !route.refusalExtras.is_object()) fail("refusal extras must be an object");
          if (route.perMinute < 0) fail("a limit per minute cannot be negative");
          const auto& t = route.tenant;
          const bool inPath = t.kind == TenantSource::Kind::PathPart || t.kind == TenantSource::Kind::OwnerInPath;
          const bool inBody = t.kind == TenantSource::Kind::BodyKey || t.kind == TenantSource::Kind::OwnerInBody;
          const bool ownerKind = t.kind == TenantSource::Kind::OwnerInPath || t.kind == TenantSource::Kind::OwnerInBody;
          // pathIndex is a capture-group number. Group 0 is the whole match, so 0 is refused, and
          // so is any index above the pattern's group count. For example, "/api/x/(\d+)/y/(\d+)"
          // has mark_count 2, so indexes 1 and 2 pass and 3 fails.
          if (inPath && (t.pathIndex == 0 || std::regex(route.pattern).mark_count() < t.pathIndex)) {
            fail("the tenant's path part is not a group of the pattern");
          }
          if (inBody && (t.bodyKey.empty() || route.method != "POST")) fail("the tenant's body key needs a POST body");
          // The owner lookup is filled in exactly when the kind is OwnerInPath or OwnerInBody.
          if (ownerKind != t.owner.has_value()) fail("an owner source names its owner kind, and only it");
          // For QueryParam the parameter name is kept in bodyKey.
          if (t.kind == TenantSource::Kind::QueryParam && t.bodyKey.empty()) fail("the tenant's query parameter has no name");
          break;
        }
        default:
          // Catches any route whose kind was set by hand to neither Auth nor Bookkeeping.
          fail("not made by authRoute or bookRoute");
      }
    }
  }
}

namespace {

// Skips leading whitespace, then compares each character, upper-cased, with the upper-case word.
// The word must end there, at the end of the text or before a non-alphanumeric. So "  begin"
// matches BEGIN, while "ENDPOINTS" does not match END.
bool startsWithWord(const std::string& text, const char* word) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  std::size_t j = 0;
  for (; word[j]; ++j, ++i) {
    if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != word[j]) return false;
  }
  return i == text.size() || !std::isalnum(static_cast<unsigned char>(text[i]));
}

// Tries every occurrence of ":tenant" and accepts the first one not followed by a letter, digit or
// underscore. So ":tenant_id" or ":tenants" alone do not count as naming the placeholder.
bool namesTenant(const std::string& text) {
  static const std::string placeholder = ":tenant";
  // Searching again from at + 1 moves past the occurrence just rejected.
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + 1)) {
    const auto after = at + placeholder.size();
    if (after == text.size() || !(std::isalnum(static_cast<unsigned char>(text[after])) || text[after] == '_')) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Runs before every statement the handle sends. Transaction and session control words at the start
// are refused. So is any ';' anywhere in the text, including inside a literal. A statement that
// does not bind :tenant is also refused, which keeps every query scoped to the handle's tenant.
void TenantDb::check(const std::string& text) {
  for (const char* word : {"BEGIN", "COMMIT", "ROLLBACK", "END", "SAVEPOINT", "RELEASE", "PRAGMA", "SET", "ATTACH",
                           "DETACH", "VACUUM", "START", "LOCK", "RESET"}) {
    if (startsWithWord(text, word)) throw std::logic_error("a handler may not run " + std::string(word));
  }
  if (text.find(';') != std::string::npos) throw std::logic_error("one statement at a time");
  if (!namesTenant(text)) throw std::logic_error("statement does not name :tenant: " + text);
}

soci::details::once_temp_type TenantDb::once(const std::string& text) {
  check(text);
  // The tenant binding is attached here. Callers append their own into/use items after this with
  // the comma operator.
  return (sql_ << text, soci::use(tenantId_, "tenant"));
}

soci::details::prepare_temp_type TenantDb::prepare(const std::string& text) {
  check(text);
  return (sql_.prepare << text, soci::use(tenantId_, "tenant"));
}

soci::statement TenantDb::statement(const std::string& text) {
  check(text);
  // The tenant is bound by exchange. The caller adds its other bindings and runs the statement
  // itself.
  auto st = singleUseStatement(sql_, text);
  st.exchange(soci::use(tenantId_, "tenant"));
  return st;
}

// std::stoll itself skips leading whitespace and stops at the first non-digit. The extra check
// turns both of those cases into failures. "12" gives 12; "12a", " 12" and "" give 400; a value
// past the long long range makes stoll throw out_of_range, which also becomes 400.
long long parseId(const std::string& text) {
  long long value = 0;
  try {
    std::size_t used = 0;
    value = std::stoll(text, &used);
    if (used != text.size() || text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
      throw std::invalid_argument("trailing");
    }
  } catch (const std::exception&) {
    throw Refusal(400, msg::kBadRequest);
  }
  return value;
}

long long pathId(const BookContext& book, std::size_t index) { return parseId(book.pathPart(index)); }

// The message is always empty here; succeded defaults to true.
Reply entityReply(Json obj, bool succeded) {
  Reply reply;
  reply.body = Json::object();
  reply.body["succeded"] = succeded;
  reply.body["message"] = "";
  reply.body["obj"] = std::move(obj);
  return reply;
}

namespace {

// A missing header gives none. A header that is present, after trimming, must be a plain decimal,
// or the request gets 400.
std::optional<long long> headerTenant(const RequestContext& ctx) {
  if (!ctx.request().has_header("X-Tenant-ID")) return std::nullopt;
  return parseId(trimmed(ctx.request().get_header_value("X-Tenant-ID")));
}

// Uses the raw session because the tenant is not known yet. The table and column names come from
// the OwnerKind; only the id is bound. No row gives none.
std::optional<long long> ownerTenant(soci::session& sql, const OwnerKind& owner, long long id) {
  long long tenant = 0;
  sql << "SELECT tenant_id FROM " << owner.table << " WHERE " << owner.idColumn << " = :id", soci::into(tenant),
      soci::use(id);
  if (!sql.got_data()) return std::nullopt;
  return tenant;
}

}  // namespace

// First confirms the session is still live, then finds the tenant from the route's source. Next it
// checks that the tenant agrees with the header and with a POST body's tenantID. Last, it loads
// the caller's positions and permissions in that tenant and requires the route's permission or one
// of its alternatives.
Scope resolveScope(RequestContext& ctx, const Route& route) {
  const auto& caller = ctx.caller();
  auto& sql = ctx.sql();
  const auto now = isoLocal(ctx.now());
  const auto& source = route.tenant;
  const auto header = headerTenant(ctx);

  // The session may have ended since it was looked up outside the transaction.
  int live = 0;
  // ctx.now() is cast to whole seconds to compare with access_expires. A session whose expiry
  // equals now already counts as ended.
  const auto nowSeconds = static_cast<long long>(ctx.now());
  sql << "SELECT COUNT(*) FROM sessions WHERE session_id = :s AND access_expires > :n", soci::into(live),
      soci::use(caller.sessionId), soci::use(nowSeconds);
  if (!live) throw Refusal(401, msg::kSignInFirst);

  std::optional<long long> tenant;
  std::optional<TenantRights> rights;
  // Marks a tenant taken from an object's row, so its rights are already loaded and a body
  // tenantID must be checked.
  bool fromObject = false;
  switch (source.kind) {
    case TenantSource::Kind::PathPart:
      tenant = parseId(ctx.pathPart(source.pathIndex));
      break;
    case TenantSource::Kind::BodyKey:
      tenant = requireInt(ctx.body(), source.bodyKey.c_str());
      break;
    case TenantSource::Kind::OwnerInPath:
    case TenantSource::Kind::OwnerInBody: {
      const long long id = source.kind == TenantSource::Kind::OwnerInPath
                               ? parseId(ctx.pathPart(source.pathIndex))
                               : requireInt(ctx.body(), source.bodyKey.c_str());
      tenant = ownerTenant(sql, *source.owner, id);
      // Rights are loaded here so that a tenant the caller holds no position in can be reported as
      // 404 rather than 403. The same rights are then reused below.
      if (tenant) rights = rightsIn(sql, caller.userId, *tenant, now);
      // Another tenant's object and a missing one look the same.
      if (!tenant || rights->positions.empty()) throw Refusal(404, msg::kObjectNotFound);
      fromObject = true;
      break;
    }
    case TenantSource::Kind::QueryParam:
      // With the parameter present, its value decides. Without it, the request is handled like an
      // unnamed one.
      if (ctx.request().has_param(source.bodyKey.c_str())) {
        tenant = parseId(ctx.request().get_param_value(source.bodyKey.c_str()));
        break;
      }
      [[fallthrough]];
    case TenantSource::Kind::Unnamed:
      if (header) {
        tenant = header;
      } else {
        const auto tenants = activeTenants(sql, caller.userId, now);
        // Without a header, the caller must hold exactly one active tenant. Zero or several gives
        // 400.
        if (tenants.size() != 1) throw Refusal(400, msg::kTenantUnknown);
        tenant = tenants.front();
      }
      break;
  }

  // A request that names its tenant twice must name the same one.
  if (header && *header != *tenant) throw Refusal(403, msg::kTenantMismatch);
  // Only object-resolved POSTs check the body. A tenantID that is absent or null is ignored; any
  // other value must equal the object's tenant.
  if (fromObject && ctx.request().method == "POST") {
    const auto& body = ctx.body();
    if (auto it = body.find("tenantID"); it != body.end() && !it->is_null()) {
      if (requireInt(body, "tenantID") != *tenant) throw Refusal(403, msg::kTenantMismatch);
    }
  }

  Scope scope;
  scope.tenantId = *tenant;
  scope.userId = caller.userId;
  scope.personCode = caller.personCode;
  // Loaded only when the owner case did not already load it.
  if (!rights) rights = rightsIn(sql, caller.userId, *tenant, now);
  if (rights->positions.empty()) throw Refusal(403, msg::kTenantForbidden);
  // The scope carries the first position returned by rightsIn.
  scope.positionId = rights->positions.front();
  scope.permissions = std::move(rights->permissions);
  bool permitted = scope.may(route.permission);
  // Any one of the route's permission or its further permissions is enough.
  for (const auto& also : route.alsoPermitted) permitted = permitted || scope.may(also);
  if (!permitted) throw Refusal(403, msg::kPermissionDenied);
  return scope;
}

}  // namespace kez::server
