#include "http_server.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <openssl/ssl.h>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "areas.h"
#include "book_dispatch.h"
#include "crypto.h"
#include "json_input.h"
#include "messages.h"

namespace kez::server {

std::vector<Area> standardAreas() {
  return {authArea(),    accountArea(), accountGroupArea(), fiscalYearArea(), searchArea(),
          materialArea(), invoiceArea(), voucherArea(),      reviewArea(),     voucherReportArea(),
          reportArea()};
}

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

RequestContext::RequestContext(const httplib::Request& request, Database& database, const Settings& settings,
                               Mode mode, const Log& log)
    : request_(request), database_(database), settings_(settings), mode_(mode), log_(log) {}

RequestContext::~RequestContext() { end(); }

void RequestContext::end() {
  if (!session_) return;
  if (inTransaction_) {
    inTransaction_ = false;
    try {
      *session_ << "ROLLBACK";
    } catch (...) {
      // Nothing more to undo: the back end has already left the transaction.
    }
  }
  try {
    database_.afterEnd(*session_, mode_);
  } catch (...) {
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
  if (!session_) session_.emplace(database_.pool());
  if (!inTransaction_) {
    database_.begin(*session_, mode_);
    inTransaction_ = true;
  }
  return *session_;
}

soci::session& RequestContext::sqlBeforeTransaction() {
  if (inTransaction_) throw std::logic_error("the transaction has already begun");
  if (!session_) session_.emplace(database_.pool());
  return *session_;
}

void RequestContext::commit() {
  if (!inTransaction_) return;
  *session_ << "COMMIT";
  inTransaction_ = false;
}

namespace {

// What the request log says about the request being served on this thread.
struct LogInfo {
  std::optional<std::chrono::steady_clock::time_point> start;
  long long userId = 0;
  long long tenantId = 0;
};
thread_local LogInfo logInfo;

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
  // Before the request's transaction, so that a handler may still do costly
  // work (password hashing) ahead of its write lock; writers that depend on the
  // session check it again inside.
  auto& sql = ctx.sqlBeforeTransaction();
  sql << "SELECT s.session_id, s.user_id, s.access_expires, u.person_code, u.username "
         "FROM sessions s JOIN users u ON u.user_id = s.user_id WHERE s.access_hash = :h",
      soci::into(caller.sessionId, found), soci::into(caller.userId), soci::into(expires),
      soci::into(caller.personCode), soci::into(caller.username), soci::use(hash);
  if (!sql.got_data() || found == soci::i_null) throw Refusal(401, msg::kSignInFirst);
  if (expires <= ctx.now()) throw Refusal(401, msg::kSessionExpired);
  return caller;
}

const char* messageForStatus(int status) {
  switch (status) {
    case 404: return msg::kNotFound;
    case 411: return msg::kLengthRequired;
    case 413: return msg::kTooLarge;
    case 415: return msg::kEncodingRefused;
    case 500: return msg::kInternal;
    case 503: return msg::kBusy;
    default: return msg::kBadRequest;
  }
}

// Control characters (and the escape itself) written as \xNN, so that a path
// cannot forge or split a log line.
std::string escapeForLog(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Cuts connections that take longer than the request limit to deliver a
// request (a TLS handshake or headers trickled in a byte at a time), which a
// per-read time-out alone cannot stop. Each worker registers the socket of the
// connection it serves; the watchdog shuts a late one down, which ends the
// library's wait on it and frees the worker.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::milliseconds limit) : limit_(limit), thread_([this] { loop(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    for (auto& [id, entry] : entries_) close(entry.fd);
  }

  // On this worker thread a connection starts (its TLS handshake).
  void connectionStarted(int fd) {
    const int copy = dup(fd);  // ours to close, so no later socket can take its number
    if (copy < 0) return;
    std::lock_guard lock(mutex_);
    auto& entry = entries_[std::this_thread::get_id()];
    if (entry.fd >= 0) close(entry.fd);
    entry = {copy, Clock::now() + limit_, false};
  }
  // The request's handler runs: its own time is not the peer's.
  void handlerStarted() {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::this_thread::get_id());
    if (it != entries_.end()) it->second.inHandler = true;
  }
  // A reply went out; the next request on the connection starts now, unless
  // the connection is to end with it.
  void replied() {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::this_thread::get_id());
    if (it == entries_.end()) return;
    if (it->second.closeAfterReply) {
      shutdown(it->second.fd, SHUT_RDWR);
      it->second.deadline = Clock::time_point::max();
    } else {
      it->second.deadline = Clock::now() + limit_;
    }
    it->second.inHandler = false;
  }
  // The connection ends after the reply now being made: its reads see the end,
  // so what the peer sent beyond the request is never read.
  void closeAfterReply() {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::this_thread::get_id());
    if (it != entries_.end()) it->second.closeAfterReply = true;
  }
  // The worker is done with its connection.
  void connectionEnded() {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::this_thread::get_id());
    if (it == entries_.end()) return;
    close(it->second.fd);
    entries_.erase(it);
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    int fd = -1;
    Clock::time_point deadline;
    bool inHandler = false;
    bool closeAfterReply = false;
  };

  void loop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      wake_.wait_for(lock, std::chrono::milliseconds(100));
      const auto now = Clock::now();
      for (auto& [id, entry] : entries_) {
        if (!entry.inHandler && entry.deadline <= now) {
          shutdown(entry.fd, SHUT_RDWR);
          entry.deadline = Clock::time_point::max();
        }
      }
    }
  }

  std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::map<std::thread::id, Entry> entries_;
  std::thread thread_;
};

// The library's pool, telling the watchdog when a worker is done with a connection.
class WatchedPool : public httplib::TaskQueue {
 public:
  WatchedPool(std::size_t threads, Watchdog& watchdog) : pool_(threads), watchdog_(watchdog) {}
  void enqueue(std::function<void()> fn) override {
    pool_.enqueue([fn = std::move(fn), this] {
      fn();
      watchdog_.connectionEnded();
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  Watchdog& watchdog_;
};

void tlsInfo(const SSL* ssl, int where, int) {
  if (!(where & SSL_CB_HANDSHAKE_START)) return;
  auto* watchdog = static_cast<Watchdog*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
  if (watchdog) watchdog->connectionStarted(SSL_get_fd(ssl));
}

}  // namespace

struct HttpServer::Impl {
  Database& database;
  Settings settings;
  LogSink log;
  Watchdog watchdog;
  std::string certFile, keyFile;
  bool tlsReady = false;
  httplib::SSLServer server;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> runStarted{false};
  std::atomic<bool> runFinished{false};

  Impl(Database& db, const Settings& s, const std::string& cert, const std::string& key, LogSink sink)
      : database(db),
        settings(s),
        log(std::move(sink)),
        watchdog(std::chrono::duration_cast<std::chrono::milliseconds>(s.requestLimit)),
        certFile(cert),
        keyFile(key),
        server([this](SSL_CTX& ctx) { return setUpTls(ctx); }) {}

  bool setUpTls(SSL_CTX& ctx) {
    // TLS 1.2 at least, whatever the system's OpenSSL defaults to.
    if (SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION) != 1) return false;
    SSL_CTX_set_options(&ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION |
                                  SSL_OP_CIPHER_SERVER_PREFERENCE);
    if (SSL_CTX_use_certificate_chain_file(&ctx, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(&ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(&ctx) != 1) {
      return false;
    }
    SSL_CTX_set_app_data(&ctx, &watchdog);
    SSL_CTX_set_info_callback(&ctx, tlsInfo);
    tlsReady = true;
    return true;
  }

  Reply run(const Route& route, const httplib::Request& req) {
    RequestContext ctx(req, database, settings, route.mode, log);
    Reply reply;
    if (route.kind == RouteKind::Auth) {
      if (route.access == Access::Bearer) {
        ctx.setCaller(authenticate(ctx));
        logInfo.userId = ctx.caller().userId;
      }
      reply = route.authHandler(ctx);
    } else {
      ctx.setCaller(authenticate(ctx));
      logInfo.userId = ctx.caller().userId;
      const Scope scope = resolveScope(ctx, route);
      logInfo.tenantId = scope.tenantId;
      TenantDb db(ctx.sql(), scope.tenantId);
      BookContext book(ctx, scope, db);
      reply = route.bookHandler(book);
    }
    if ((reply.status >= 200 && reply.status < 300) || reply.keep) ctx.commit();
    return reply;
  }

  void dispatch(Envelope envelope, const Route& route, const httplib::Request& req, httplib::Response& res) {
    watchdog.handlerStarted();
    Reply reply;
    // PostgreSQL may end a serializable transaction on a conflict; it is
    // tried again a few times before the client is asked to.
    const int attempts = database.backend() == Backend::Postgresql ? 4 : 1;
    for (int attempt = 1;; ++attempt) {
      try {
        reply = run(route, req);
      } catch (const Refusal& refusal) {
        int status = refusal.status();
        // Where the client reads `succeded`, a refusal is the envelope's; a
        // missing sign-in stays 401 so that the client renews its token.
        if (route.kind == RouteKind::Bookkeeping && route.refusal == RefusalForm::Envelope && status != 401) {
          status = 200;
        }
        reply = {status, refusalBody(envelope, refusal.what())};
        if (route.kind == RouteKind::Bookkeeping && route.refusalExtras.is_object()) {
          for (const auto& [key, value] : route.refusalExtras.items()) reply.body[key] = value;
        }
      } catch (const soci::soci_error& e) {
        if (database.isBusy(e)) {
          if (attempt < attempts) continue;
          reply = {503, refusalBody(envelope, msg::kBusy)};
        } else {
          // The bare backend message: the full text may quote bound values.
          log("error: database: " + escapeForLog(e.get_error_message()));
          reply = {500, refusalBody(envelope, msg::kInternal)};
        }
      } catch (const std::exception& e) {
        log("error: " + escapeForLog(e.what()));
        reply = {500, refusalBody(envelope, msg::kInternal)};
      }
      break;
    }
    res.status = reply.status;
    if (reply.status == 401) res.set_header("WWW-Authenticate", "Bearer");
    if (reply.status == 503) res.set_header("Retry-After", "1");
    res.set_content(dumpJson(reply.body), "application/json; charset=utf-8");
  }
};

HttpServer::HttpServer(Database& database, const Settings& settings, const std::string& certFile,
                       const std::string& keyFile, std::vector<Area> areas, LogSink log)
    : impl_(std::make_unique<Impl>(database, settings, certFile, keyFile, std::move(log))) {
  validateAreas(areas);
  auto& server = impl_->server;
  if (!server.is_valid() || !impl_->tlsReady) {
    throw std::runtime_error("the TLS certificate or key could not be loaded, or they do not match");
  }

  const auto threads = static_cast<std::size_t>(settings.threads);
  auto* impl = impl_.get();
  server.new_task_queue = [threads, impl] { return new WatchedPool(threads, impl->watchdog); };
  server.set_payload_max_length(settings.maxBodyBytes);
  // Replies are small and written in pieces (headers, body): without this,
  // Nagle's algorithm and the peer's delayed ACK add 40 ms to each.
  server.set_tcp_nodelay(true);
  // Idle or slow connections must not hold the worker threads for long.
  server.set_keep_alive_max_count(100);
  server.set_keep_alive_timeout(settings.keepAliveIdle.count());
  const auto io = settings.ioTimeout.count();
  server.set_read_timeout(io / 1000, (io % 1000) * 1000);
  server.set_write_timeout(10);

  for (auto& area : areas) {
    for (auto& route : area.routes) {
      auto handler = [impl, envelope = area.envelope, route](const httplib::Request& req, httplib::Response& res) {
        impl->dispatch(envelope, route, req, res);
      };
      if (route.method == "GET") {
        server.Get(route.pattern, handler);
      } else {
        server.Post(route.pattern, handler);
      }
    }
  }

  // Runs once the headers are in and before any of the body is read: a body
  // the server would read without bound (chunked, or up to the end of the
  // connection) or inflate is refused unread.
  server.set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response& res) {
    logInfo = LogInfo{std::chrono::steady_clock::now(), 0, 0};
    int status = 0;
    if (req.has_header("Transfer-Encoding") || req.has_header("Content-Encoding")) {
      status = 415;
    } else if ((req.method == "POST" || req.method == "PUT" || req.method == "PATCH") &&
               !req.has_header("Content-Length")) {
      status = 411;
    }
    if (!status) return httplib::Server::HandlerResponse::Unhandled;
    res.status = status;
    res.set_header("Connection", "close");
    impl->watchdog.closeAfterReply();
    res.set_content(dumpJson(refusalBody(envelopeForPath(req.path), messageForStatus(status))),
                    "application/json; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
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
    if (logInfo.start) {
      ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *logInfo.start)
               .count();
    }
    std::ostringstream line;
    line << req.method << ' ' << escapeForLog(req.path) << ' ' << res.status << ' ' << ms << " ms user="
         << (logInfo.userId ? std::to_string(logInfo.userId) : "-")
         << " tenant=" << (logInfo.tenantId ? std::to_string(logInfo.tenantId) : "-")
         << " from=" << escapeForLog(req.remote_addr);
    logInfo = LogInfo{};
    impl->watchdog.replied();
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
