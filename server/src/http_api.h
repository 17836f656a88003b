#pragma once

// What an area of the REST contract declares: its routes and how each is
// checked. The server (http_server) does the checking, the transaction and
// the envelope; a handler only does its work.
//
// There are exactly two kinds of route, each made by its own builder:
//   authRoute  "/api/auth/...": public or bearer, works on the whole database;
//   bookRoute  every bookkeeping path: declares where its tenant comes from and
//              the permission name it needs; its handler sees only a Scope and
//              a TenantDb bound to that tenant.
// The server refuses to start with a route made any other way.

#include <httplib.h>
#include <soci/soci.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "settings.h"

namespace kez::server {

using Json = nlohmann::ordered_json;

// The authentication endpoints answer {success, message, ...}; every other
// area answers {succeded, message, obj}.
enum class Envelope { Auth, Entity };

// A refusal with a message for the user. Status 200 is the envelope's
// refusal (success/succeded false); any other status is sent as is (a
// bookkeeping route refusing in its envelope turns 4xx into 200). Either way
// the request's transaction is rolled back.
class Refusal : public std::runtime_error {
 public:
  Refusal(int status, const std::string& message, int retryAfterSeconds = 0)
      : std::runtime_error(message), status_(status), retryAfter_(retryAfterSeconds) {}
  int status() const { return status_; }
  // Sent as Retry-After when above 0.
  int retryAfterSeconds() const { return retryAfter_; }

 private:
  int status_;
  int retryAfter_;
};

// A request refused for now: 429 or 503 whatever the route's refusal form,
// with the seconds after which to try again.
class TryLater : public Refusal {
 public:
  TryLater(int status, const std::string& message, long long retryAfter)
      : Refusal(status, message, static_cast<int>(retryAfter)) {}
};

struct Caller {
  long long userId = 0;
  long long personCode = 0;
  long long sessionId = 0;
  std::string username;
};

enum class Mode { Read, Write };

class Database;

// Everything a request carries, and its one database transaction. Auth
// handlers use it directly; bookkeeping handlers get a narrower BookContext.
class RequestContext {
 public:
  using Log = std::function<void(const std::string&)>;
  RequestContext(const httplib::Request& request, Database& database, const Settings& settings, Mode mode,
                 const Log& log);
  ~RequestContext();
  RequestContext(const RequestContext&) = delete;
  RequestContext& operator=(const RequestContext&) = delete;

  const httplib::Request& request() const { return request_; }
  const Settings& settings() const { return settings_; }
  Database& database() { return database_; }
  std::int64_t now() const { return settings_.now(); }
  // A line for the server's log (never a password or a token).
  void log(const std::string& line) const { log_(line); }

  // The signed-in caller; set for bearer and bookkeeping routes before the handler runs.
  const Caller& caller() const;
  bool hasCaller() const { return caller_.has_value(); }
  void setCaller(Caller caller) { caller_ = std::move(caller); }

  // The request body as a JSON object; a 400 refusal otherwise.
  const nlohmann::json& body();
  // A capture group of the route's pattern.
  std::string pathPart(std::size_t index) const;

  // The database, inside the request's one transaction, which starts on first
  // use (so that costly work such as password hashing can come before it).
  // Read routes run in a read-only transaction.
  soci::session& sql();
  // The same connection outside any transaction, for a read that must come
  // before the transaction (and is checked again inside it).
  soci::session& sqlBeforeTransaction();
  // From here on, every transaction of the request is held to the tenant's
  // rows (Database::bindTenant), the one now running and any that follows.
  void bindTenant(long long tenantId);

 private:
  friend class HttpServer;
  void commit();
  // After a commit: further statements run in a read transaction.
  void readAfterCommit();
  // A streamed reply's statements get the handler's budget again for each
  // piece the client has taken.
  void renewDeadline() { deadline_ = std::chrono::steady_clock::now() + settings_.handlerBudget; }
  void end();

  const httplib::Request& request_;
  Database& database_;
  const Settings& settings_;
  Mode mode_;
  const Log& log_;
  std::optional<Caller> caller_;
  std::optional<nlohmann::json> body_;
  std::optional<soci::session> session_;
  bool inTransaction_ = false;
  std::optional<long long> tenant_;
  // When the request's statements must have ended.
  std::chrono::steady_clock::time_point deadline_;
};

// Who acts in which tenant: built by the server after it has checked that the
// caller holds an active position there.
struct Scope {
  long long tenantId = 0;
  long long userId = 0;
  long long personCode = 0;
  long long positionId = 0;  // the caller's first active position in the tenant
  std::set<std::string> permissions;
  bool may(const std::string& permission) const { return permissions.count(permission) > 0; }
};

// The database as a bookkeeping handler sees it: every statement must name
// the tenant as the placeholder ":tenant", which is bound here, so a query
// that forgets the tenant fails in the first test that runs it. Further values
// are bound by name as well (soci::use(value, "name")); the back ends do not
// mix named and positional binding. Transaction control is the server's:
// statements that begin, end or change a transaction or the connection are
// refused.
class TenantDb {
 public:
  TenantDb(soci::session& sql, long long tenantId) : sql_(sql), tenantId_(tenantId) {}
  long long tenant() const { return tenantId_; }
  // One statement, run at the end of the full expression:
  //   db.once("SELECT name FROM t WHERE tenant_id = :tenant AND id = :id"), soci::into(name), soci::use(id, "id");
  soci::details::once_temp_type once(const std::string& text);
  // A statement to execute and fetch from (a named statement on PostgreSQL:
  // three round trips, where statement() takes one).
  soci::details::prepare_temp_type prepare(const std::string& text);
  // A statement for one execution that takes a varying number of further
  // values: add them with exchange(soci::use(value, "name")) and the results
  // with exchange(soci::into(...)), then define_and_bind() and execute(true).
  soci::statement statement(const std::string& text);
  // Whether the last once() returned a row.
  bool gotData() const { return sql_.got_data(); }
  // Whether the store is SQLite, for the few statements written per engine.
  bool onSqlite() const { return sql_.get_backend_name() == "sqlite3"; }

 private:
  static void check(const std::string& text);
  soci::session& sql_;
  const long long tenantId_;
};

// What a bookkeeping handler gets: the request's input, its scope and the
// tenant-bound database. No session, no commit.
class BookContext {
 public:
  BookContext(RequestContext& ctx, const Scope& scope, TenantDb& db) : ctx_(ctx), scope_(scope), db_(db) {}
  const Scope& scope() const { return scope_; }
  TenantDb& db() { return db_; }
  const Caller& caller() const { return ctx_.caller(); }
  // The address the request came from.
  const std::string& address() const { return ctx_.request().remote_addr; }
  const nlohmann::json& body() { return ctx_.body(); }
  std::string pathPart(std::size_t index) const { return ctx_.pathPart(index); }
  // A query parameter (its first value), if the request has it.
  std::optional<std::string> param(const std::string& name) const {
    const auto& request = ctx_.request();
    if (!request.has_param(name.c_str())) return std::nullopt;
    return request.get_param_value(name.c_str());
  }
  // A request header (its first value), if the request has it.
  std::optional<std::string> header(const std::string& name) const {
    const auto& request = ctx_.request();
    if (!request.has_header(name.c_str())) return std::nullopt;
    return request.get_header_value(name.c_str());
  }
  std::int64_t now() const { return ctx_.now(); }
  const Settings& settings() const { return ctx_.settings(); }

 private:
  RequestContext& ctx_;
  const Scope& scope_;
  TenantDb& db_;
};

// A reply's JSON text: compact, invalid UTF-8 replaced rather than thrown on.
inline std::string jsonText(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The body of a streamed reply, written in pieces that go out as they fill,
// so that a reply of any length is made in bounded memory. A write throws
// when the client has gone.
class ReplyStream {
 public:
  virtual ~ReplyStream() = default;
  virtual void write(std::string_view text) = 0;
  void writeJson(const Json& value) { write(jsonText(value)); }
};

struct Reply {
  int status = 200;
  Json body;
  // Keep what the handler wrote although the reply is not a success (a
  // refusal that must leave a trace, such as a counted failure).
  bool keep = false;
  // A write's reply read after its commit, in a read transaction of its own,
  // so that building a large reply never holds the write lock; its result
  // replaces this reply.
  std::function<Reply(BookContext&)> afterCommit;
  // A read's reply written after the handler returns, in the handler's
  // transaction, while the client reads it (status 200, chunked). A failure
  // part way ends the connection without the closing chunk, so the client
  // sees an incomplete reply, never a short success. `body` is not sent.
  std::function<void(BookContext&, ReplyStream&)> stream;
};

// A read's reply too large to hold, written as the client reads it.
inline Reply streamedReply(std::function<void(BookContext&, ReplyStream&)> write) {
  Reply reply;
  reply.stream = std::move(write);
  return reply;
}

// A write's reply, read once what the handler wrote is committed.
inline Reply afterCommit(std::function<Reply(BookContext&)> read) {
  Reply reply;
  reply.afterCommit = std::move(read);
  return reply;
}

using AuthHandler = std::function<Reply(RequestContext&)>;
using BookHandler = std::function<Reply(BookContext&)>;

enum class RouteKind { Unset, Auth, Bookkeeping };
enum class Access { Public, Bearer };

// How a bookkeeping route refuses: in its envelope (status 200, `succeded`
// false) where the client reads `succeded`, or with the 4xx status.
enum class RefusalForm { Envelope, Status };

// Objects that belong to a tenant and name it for requests that do not.
struct OwnerKind {
  const char* name;      // as the docs say it
  const char* table;
  const char* idColumn;
};
inline constexpr OwnerKind kFiscalYearOwner{"fiscal year", "accounting_fiscal_years", "fiscal_year_id"};
inline constexpr OwnerKind kVoucherOwner{"voucher", "accounting_vouchers", "voucher_id"};

// Where a bookkeeping request's tenant comes from.
struct TenantSource {
  enum class Kind { Unnamed, PathPart, BodyKey, OwnerInPath, OwnerInBody, QueryParam };
  Kind kind = Kind::Unnamed;
  std::size_t pathIndex = 0;
  std::string bodyKey;  // or the query parameter's name
  std::optional<OwnerKind> owner;

  // The request names no tenant: the X-Tenant-ID header, else the caller's only tenant.
  static TenantSource unnamed() { return {}; }
  static TenantSource path(std::size_t index) { return {Kind::PathPart, index, {}, {}}; }
  static TenantSource body(std::string key) { return {Kind::BodyKey, 0, std::move(key), {}}; }
  static TenantSource ownerInPath(OwnerKind owner, std::size_t index) {
    return {Kind::OwnerInPath, index, {}, owner};
  }
  static TenantSource ownerInBody(OwnerKind owner, std::string key) {
    return {Kind::OwnerInBody, 0, std::move(key), owner};
  }
  // A query parameter names the tenant; without it, as unnamed.
  static TenantSource query(std::string key) { return {Kind::QueryParam, 0, std::move(key), {}}; }
};

// A request of a route for the cross-tenant tests: given another tenant's
// objects, the path and body that address them.
struct SampleIds {
  long long tenantId = 0;
  long long fiscalYearId = 0;
  long long accountGroupCode = 0;
  long long accountId = 0;  // a level-1 account of the group
  std::string materialCode;      // a material held as goods
  std::string serviceCode;       // a material held as a service
  long long materialGroupCode = 0;  // a goods group with children
  long long serviceGroupCode = 0;   // a services group with children
  long long voucherId = 0;  // a balanced voucher of the book, on that account
  long long voucherLineId = 0;  // its first line
  std::string voucherDate;      // a date within the book
};
struct SampleRequest {
  std::string path;
  nlohmann::json body;  // null for GET
};

struct Route {
  RouteKind kind = RouteKind::Unset;
  std::string method;   // "GET" or "POST"
  std::string pattern;  // a regular expression over the path
  Mode mode = Mode::Read;
  // Auth routes.
  Access access = Access::Bearer;
  AuthHandler authHandler;
  // Bookkeeping routes.
  TenantSource tenant;
  std::string permission;
  // Further permission names any one of which serves as well.
  std::vector<std::string> alsoPermitted;
  RefusalForm refusal = RefusalForm::Status;
  // Keys added to this route's refusal body, for a client that decodes its
  // reply whole (a search reply).
  Json refusalExtras;
  // At most this many requests of the route a minute per user (0: no
  // limit); beyond it 429 with Retry-After.
  int perMinute = 0;
  BookHandler bookHandler;
  std::function<SampleRequest(const SampleIds&)> sample;
  // Whether this request is a heavy one, counted against the caller's heavy
  // requests per minute; none: never.
  std::function<bool(RequestContext&)> heavy;
};

Route authRoute(std::string method, std::string pattern, Access access, Mode mode, AuthHandler handler);

struct BookRouteSpec {
  std::string method;
  std::string pattern;
  Mode mode = Mode::Read;
  TenantSource tenant;
  std::string permission;
  std::vector<std::string> alsoPermitted;
  RefusalForm refusal = RefusalForm::Status;
  Json refusalExtras;
  int perMinute = 0;
  BookHandler handler;
  std::function<SampleRequest(const SampleIds&)> sample;
  std::function<bool(RequestContext&)> heavy;
};
Route bookRoute(BookRouteSpec spec);

// A page of at least this many lines makes a request heavy.
inline constexpr long long kHeavyPageLines = 1'000;

struct Area {
  std::string name;
  Envelope envelope = Envelope::Entity;
  std::vector<Route> routes;
};

// Throws std::logic_error naming the first route that is not one of the two
// kinds or misses what its kind needs.
void validateAreas(const std::vector<Area>& areas);

// Body of a refusal in the given envelope.
Json refusalBody(Envelope envelope, const std::string& message);

}  // namespace kez::server
