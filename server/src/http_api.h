#pragma once

// What an area of the REST contract declares: its routes and how each is
// checked. The server (http_server) does the checking, the transaction and
// the envelope; a handler only does its work.

#include <cstdint>
#include <functional>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <soci/soci.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings.h"

namespace kez::server {

using Json = nlohmann::ordered_json;

// The authentication endpoints answer {success, message, ...}; every other
// area answers {succeded, message, obj}.
enum class Envelope { Auth, Entity };

// A refusal with a message for the user. Status 200 is the envelope's
// refusal (success/succeded false); any other status is sent as is. Either
// way the request's transaction is rolled back.
class Refusal : public std::runtime_error {
 public:
  Refusal(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

struct Caller {
  long long userId = 0;
  long long personCode = 0;
  long long sessionId = 0;
  std::string username;
};

class RequestContext {
 public:
  RequestContext(const httplib::Request& request, soci::connection_pool& pool, const Settings& settings,
                 bool writes);
  ~RequestContext();
  RequestContext(const RequestContext&) = delete;
  RequestContext& operator=(const RequestContext&) = delete;

  const httplib::Request& request() const { return request_; }
  const Settings& settings() const { return settings_; }
  std::int64_t now() const { return settings_.now(); }

  // The signed-in caller; set for Bearer routes before the handler runs.
  const Caller& caller() const;
  void setCaller(Caller caller) { caller_ = std::move(caller); }

  // The request body as a JSON object; a 400 refusal otherwise.
  const nlohmann::json& body();
  // A capture group of the route's pattern.
  std::string pathPart(std::size_t index) const;

  // The database, inside the request's one transaction, which starts on first
  // use (so that costly work such as password hashing can come before it).
  soci::session& sql();
  void commit();
  // The same connection outside any transaction, for a read that must come
  // before the transaction (and is checked again inside it).
  soci::session& sqlBeforeTransaction();

 private:
  const httplib::Request& request_;
  soci::connection_pool& pool_;
  const Settings& settings_;
  bool writes_;
  std::optional<Caller> caller_;
  std::optional<nlohmann::json> body_;
  std::optional<soci::session> session_;
  bool inTransaction_ = false;
};

struct Reply {
  int status = 200;
  Json body;
};

using Handler = std::function<Reply(RequestContext&)>;

enum class Access { Public, Bearer };

struct Route {
  std::string method;   // "GET" or "POST"
  std::string pattern;  // a regular expression over the path
  Access access = Access::Bearer;
  bool writes = false;
  Handler handler;
  // For bookkeeping routes: the tenant the request addresses, checked against
  // the caller's positions before the handler runs.
  std::function<std::optional<long long>(RequestContext&)> tenantOf;
};

struct Area {
  std::string name;
  Envelope envelope = Envelope::Entity;
  std::vector<Route> routes;
};

// Body of a refusal in the given envelope.
Json refusalBody(Envelope envelope, const std::string& message);

}  // namespace kez::server
