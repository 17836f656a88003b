#include "http_server.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "areas.h"
#include "crypto.h"
#include "json_input.h"
#include "messages.h"
#include "org_store.h"

namespace kez::server {

std::vector<Area> standardAreas() { return {authArea()}; }

Json refusalBody(Envelope envelope, const std::string& message) {
  Json body;
  if (envelope == Envelope::Auth) {
    body["success"] = false;
    body["message"] = message;
  } else {
    body["succeded"] = false;
    body["message"] = message;
    body["obj"] = nullptr;
  }
  return body;
}

RequestContext::RequestContext(const httplib::Request& request, soci::connection_pool& pool,
                               const Settings& settings, bool writes)
    : request_(request), pool_(pool), settings_(settings), writes_(writes) {}

RequestContext::~RequestContext() {
  if (!inTransaction_) return;
  try {
    *session_ << "ROLLBACK";
  } catch (...) {
    // Nothing more to undo: SQLite has already left the transaction.
  }
}

const Caller& RequestContext::caller() const {
  if (!caller_) throw std::logic_error("route without a caller asked for one");
  return *caller_;
}

const nlohmann::json& RequestContext::body() {
  if (!body_) body_ = parseObject(request_.body);
  return *body_;
}

std::string RequestContext::pathPart(std::size_t index) const {
  return index < request_.matches.size() ? std::string(request_.matches[index]) : std::string();
}

soci::session& RequestContext::sql() {
  if (!session_) session_.emplace(pool_);
  if (!inTransaction_) {
    *session_ << (writes_ ? "BEGIN IMMEDIATE" : "BEGIN");
    inTransaction_ = true;
  }
  return *session_;
}

soci::session& RequestContext::sqlBeforeTransaction() {
  if (inTransaction_) throw std::logic_error("the transaction has already begun");
  if (!session_) session_.emplace(pool_);
  return *session_;
}

void RequestContext::commit() {
  if (!inTransaction_) return;
  *session_ << "COMMIT";
  inTransaction_ = false;
}

namespace {

thread_local std::optional<std::chrono::steady_clock::time_point> requestStart;

Envelope envelopeForPath(const std::string& path) {
  return path.rfind("/api/auth/", 0) == 0 ? Envelope::Auth : Envelope::Entity;
}

std::string dumpJson(const Json& body) {
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Caller authenticate(RequestContext& ctx) {
  static const std::string scheme = "bearer ";
  const auto header = ctx.request().get_header_value("Authorization");
  if (header.size() <= scheme.size()) throw Refusal(401, msg::kSignInFirst);
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i]) throw Refusal(401, msg::kSignInFirst);
  }
  const auto token = trimmed(header.substr(scheme.size()));
  if (token.empty()) throw Refusal(401, msg::kSignInFirst);

  Caller caller;
  long long expires = 0;
  const auto hash = tokenHash(token);
  soci::indicator found = soci::i_null;
  ctx.sql() << "SELECT s.session_id, s.user_id, s.access_expires, u.person_code, u.username "
               "FROM sessions s JOIN users u ON u.user_id = s.user_id WHERE s.access_hash = :h",
      soci::into(caller.sessionId, found), soci::into(caller.userId), soci::into(expires),
      soci::into(caller.personCode), soci::into(caller.username), soci::use(hash);
  if (!ctx.sql().got_data() || found == soci::i_null) throw Refusal(401, msg::kSignInFirst);
  if (expires <= ctx.now()) throw Refusal(401, msg::kSessionExpired);
  return caller;
}

const char* messageForStatus(int status) {
  switch (status) {
    case 404: return msg::kNotFound;
    case 413: return msg::kTooLarge;
    case 500: return msg::kInternal;
    default: return msg::kBadRequest;
  }
}

}  // namespace

struct HttpServer::Impl {
  Database& database;
  Settings settings;
  httplib::SSLServer server;
  LogSink log;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> runStarted{false};
  std::atomic<bool> runFinished{false};

  Impl(Database& db, const Settings& s, const std::string& cert, const std::string& key, LogSink sink)
      : database(db), settings(s), server(cert.c_str(), key.c_str()), log(std::move(sink)) {}

  void dispatch(Envelope envelope, const Route& route, const httplib::Request& req, httplib::Response& res) {
    Reply reply;
    try {
      RequestContext ctx(req, database.pool(), settings, route.writes);
      if (route.access == Access::Bearer) ctx.setCaller(authenticate(ctx));
      if (route.tenantOf) {
        std::optional<long long> tenant;
        try {
          tenant = route.tenantOf(ctx);
        } catch (const std::invalid_argument&) {
          throw Refusal(400, msg::kBadRequest);
        } catch (const std::out_of_range&) {
          throw Refusal(400, msg::kBadRequest);
        }
        if (tenant && !userReachesTenant(ctx.sql(), ctx.caller().userId, *tenant)) {
          throw Refusal(403, msg::kTenantForbidden);
        }
      }
      reply = route.handler(ctx);
      if (reply.status >= 200 && reply.status < 300) ctx.commit();
    } catch (const Refusal& refusal) {
      reply = {refusal.status(), refusalBody(envelope, refusal.what())};
    } catch (const soci::soci_error& e) {
      // The bare backend message: the full text may quote bound values.
      log("error: database: " + e.get_error_message());
      reply = {500, refusalBody(envelope, msg::kInternal)};
    } catch (const std::exception& e) {
      log(std::string("error: ") + e.what());
      reply = {500, refusalBody(envelope, msg::kInternal)};
    }
    res.status = reply.status;
    if (reply.status == 401) res.set_header("WWW-Authenticate", "Bearer");
    res.set_content(dumpJson(reply.body), "application/json; charset=utf-8");
  }
};

HttpServer::HttpServer(Database& database, const Settings& settings, const std::string& certFile,
                       const std::string& keyFile, std::vector<Area> areas, LogSink log)
    : impl_(std::make_unique<Impl>(database, settings, certFile, keyFile, std::move(log))) {
  auto& server = impl_->server;
  if (!server.is_valid()) throw std::runtime_error("the TLS certificate or key could not be loaded");

  const auto threads = static_cast<std::size_t>(settings.threads);
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_payload_max_length(settings.maxBodyBytes);
  // Idle or slow connections must not hold the worker threads for long.
  server.set_keep_alive_max_count(100);
  server.set_keep_alive_timeout(5);
  server.set_read_timeout(10);
  server.set_write_timeout(10);

  auto* impl = impl_.get();
  for (auto& area : areas) {
    for (auto& route : area.routes) {
      auto handler = [impl, envelope = area.envelope, route](const httplib::Request& req, httplib::Response& res) {
        impl->dispatch(envelope, route, req, res);
      };
      if (route.method == "GET") {
        server.Get(route.pattern, handler);
      } else if (route.method == "POST") {
        server.Post(route.pattern, handler);
      } else {
        throw std::logic_error("unsupported method " + route.method);
      }
    }
  }

  server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    requestStart = std::chrono::steady_clock::now();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    res.set_content(dumpJson(refusalBody(envelopeForPath(req.path), messageForStatus(res.status))),
                    "application/json; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_exception_handler([impl](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
    impl->log("error: unexpected exception");
    res.status = 500;
    res.set_content(dumpJson(refusalBody(envelopeForPath(req.path), msg::kInternal)),
                    "application/json; charset=utf-8");
  });
  // Never the body, the query or a header: they may carry passwords or tokens.
  server.set_logger([impl](const httplib::Request& req, const httplib::Response& res) {
    long long ms = 0;
    if (requestStart) {
      ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *requestStart)
               .count();
      requestStart.reset();
    }
    std::ostringstream line;
    line << req.method << ' ' << req.path << ' ' << res.status << ' ' << ms << " ms";
    impl->log(line.str());
  });
}

HttpServer::~HttpServer() { stop(); }

int HttpServer::bind(const std::string& host, int port) {
  auto& server = impl_->server;
  if (port == 0) {
    const int bound = server.bind_to_any_port(host);
    if (bound <= 0) throw std::runtime_error("cannot listen on " + host);
    return bound;
  }
  if (!server.bind_to_port(host, port)) {
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  }
  return port;
}

bool HttpServer::run() {
  impl_->runStarted = true;
  bool ok = true;
  if (!impl_->stopRequested) ok = impl_->server.listen_after_bind();
  impl_->runFinished = true;
  return ok;
}

void HttpServer::stop() {
  impl_->stopRequested = true;
  // A stop that races the start of run() waits until the loop is up, since
  // the library can only stop a running loop.
  while (impl_->runStarted && !impl_->runFinished && !impl_->server.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (impl_->server.is_running()) impl_->server.stop();
}

}  // namespace kez::server
