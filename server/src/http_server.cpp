#include "http_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <openssl/ssl.h>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unordered_map>
#include <unistd.h>

#include "areas.h"
#include "book_dispatch.h"
#include "crypto.h"
#include "json_input.h"
#include "messages.h"
#include "watchdog.h"

namespace kez::server {

std::vector<Area> standardAreas() {
  return {authArea(),     accountArea(), accountGroupArea(), fiscalYearArea(), searchArea(),
          materialArea(), invoiceArea(), voucherArea(),      reviewArea(),     voucherReportArea(),
          reportArea(),   auditArea(),   dashboardArea()};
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
    : request_(request),
      database_(database),
      settings_(settings),
      mode_(mode),
      log_(log),
      deadline_(std::chrono::steady_clock::now() + settings.handlerBudget) {}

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
    database_.beginRequest(*session_, mode_, &deadline_, tenant_);
    inTransaction_ = true;
  }
  return *session_;
}

void RequestContext::bindTenant(long long tenantId) {
  tenant_ = tenantId;
  if (inTransaction_) database_.bindTenant(*session_, tenantId);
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

void RequestContext::readAfterCommit() {
  if (inTransaction_) throw std::logic_error("the write has not been committed");
  if (mode_ == Mode::Read) return;
  // What the write set on the connection ends before the read begins.
  if (session_) database_.afterEnd(*session_, mode_);
  mode_ = Mode::Read;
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
    case 431: return msg::kHeadersTooLarge;
    case 500: return msg::kInternal;
    case 503: return msg::kBusy;
    default: return msg::kBadRequest;
  }
}

// The headers a request may carry: past these it is refused with 431 before
// any handler runs.
constexpr std::size_t kMaxHeaders = 100;
constexpr std::size_t kMaxHeaderBytes = 16 * 1024;

// Whether the client's headers stay within the limits. The library adds the
// peer's and its own address and port as headers of its own; one of each is
// not the client's.
bool headersWithinLimits(const httplib::Headers& headers) {
  static const std::array<const char*, 4> added = {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};
  std::array<bool, 4> seen{};
  std::size_t count = 0, bytes = 0;
  for (const auto& [name, value] : headers) {
    bool ours = false;
    for (std::size_t i = 0; i < added.size() && !ours; ++i) {
      if (!seen[i] && name == added[i]) ours = seen[i] = true;
    }
    if (ours) continue;
    ++count;
    bytes += name.size() + value.size() + 4;  // ": " and the line's end
    if (count > kMaxHeaders || bytes > kMaxHeaderBytes) return false;
  }
  return true;
}

// Per user: the requests being served and the times of the heavy ones of the
// last minute, so that one user cannot take every worker or the database.
class UserLimits {
 public:
  UserLimits(int inFlight, int heavyPerMinute) : maxInFlight_(inFlight), maxHeavy_(heavyPerMinute) {}

  // Counts a request of the user in until the guard ends; a 429 refusal
  // when the user already has the most in flight.
  class Guard {
   public:
    Guard(UserLimits& limits, long long user) : limits_(limits), user_(user) {}
    ~Guard() { limits_.leave(user_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    UserLimits& limits_;
    long long user_;
  };
  [[nodiscard]] std::unique_ptr<Guard> enter(long long user) {
    std::lock_guard lock(mutex_);
    auto& state = users_[user];
    if (state.inFlight >= maxInFlight_) {
      forgetIfIdle(user);
      throw TryLater(429, msg::kTooManyInFlight, 1);
    }
    ++state.inFlight;
    return std::make_unique<Guard>(*this, user);
  }
  // Counts a heavy request at `now` (seconds); a 429 refusal, naming when
  // the oldest of the minute ends, when the user has had the most.
  void heavy(long long user, std::int64_t now) {
    std::lock_guard lock(mutex_);
    auto& times = users_[user].heavy;
    while (!times.empty() && times.front() + 60 <= now) times.pop_front();
    if (static_cast<int>(times.size()) >= maxHeavy_) {
      throw TryLater(429, msg::kTooManyHeavy, std::max<std::int64_t>(1, times.front() + 60 - now));
    }
    times.push_back(now);
  }

 private:
  struct State {
    int inFlight = 0;
    std::deque<std::int64_t> heavy;
  };
  void leave(long long user) {
    std::lock_guard lock(mutex_);
    auto it = users_.find(user);
    if (it == users_.end()) return;
    --it->second.inFlight;
    forgetIfIdle(user);
  }
  // Entries of users without requests in flight and heavy requests of the
  // last minute are only kept while they count.
  void forgetIfIdle(long long user) {
    auto it = users_.find(user);
    if (it != users_.end() && it->second.inFlight == 0 && it->second.heavy.empty()) users_.erase(it);
  }

  const int maxInFlight_;
  const int maxHeavy_;
  std::mutex mutex_;
  std::unordered_map<long long, State> users_;
};


}  // namespace

struct HttpServer::Impl {
  Database& database;
  Settings settings;
  LogSink log;
  Watchdog watchdog;
  UserLimits userLimits;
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
        userLimits(s.requestsInFlightPerUser, s.heavyRequestsPerMinute),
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
    watchTlsHandshakes(ctx, watchdog);
    tlsReady = true;
    return true;
  }

  // Requests of limited routes per route and user over the last minute, by
  // the server's clock.
  std::mutex perMinuteMutex;
  std::map<std::pair<std::string, long long>, std::deque<std::int64_t>> perMinuteSeen;

  void countPerMinute(const Route& route, long long userId) {
    const std::int64_t now = settings.now();
    std::lock_guard lock(perMinuteMutex);
    auto& seen = perMinuteSeen[{route.method + " " + route.pattern, userId}];
    while (!seen.empty() && seen.front() <= now - 60) seen.pop_front();
    if (static_cast<int>(seen.size()) >= route.perMinute) {
      throw Refusal(429, msg::kTooManyRequests, static_cast<int>(std::max<std::int64_t>(1, seen.front() + 60 - now)));
    }
    seen.push_back(now);
    // Users who went quiet leave no entries behind.
    for (auto it = perMinuteSeen.begin(); it != perMinuteSeen.end();) {
      const auto& times = it->second;
      it = !times.empty() && times.back() <= now - 60 ? perMinuteSeen.erase(it) : std::next(it);
    }
  }

  // What a request holds while it is served; a streamed reply keeps it until
  // the last piece is written.
  struct Served {
    Served(const httplib::Request& req, Database& db, const Settings& s, Mode mode, const LogSink& log)
        : ctx(req, db, s, mode, log) {}
    RequestContext ctx;
    std::unique_ptr<UserLimits::Guard> inFlight;
    std::optional<Scope> scope;
    std::optional<TenantDb> db;
    std::optional<BookContext> book;
  };

  // Serves the request; a streamed reply comes back with what it needs in `kept`.
  Reply run(const Route& route, const httplib::Request& req, bool firstAttempt, std::shared_ptr<Served>& kept) {
    auto served = std::make_shared<Served>(req, database, settings, route.mode, log);
    RequestContext& ctx = served->ctx;
    Reply reply;
    if (route.kind == RouteKind::Auth) {
      if (route.access == Access::Bearer) {
        ctx.setCaller(authenticate(ctx));
        logInfo.userId = ctx.caller().userId;
        served->inFlight = userLimits.enter(ctx.caller().userId);
      }
      reply = route.authHandler(ctx);
    } else {
      ctx.setCaller(authenticate(ctx));
      logInfo.userId = ctx.caller().userId;
      served->inFlight = userLimits.enter(ctx.caller().userId);
      if (firstAttempt && route.perMinute > 0) countPerMinute(route, ctx.caller().userId);
      if (firstAttempt && route.heavy && route.heavy(ctx)) userLimits.heavy(ctx.caller().userId, ctx.now());
      const Scope& scope = served->scope.emplace(resolveScope(ctx, route));
      logInfo.tenantId = scope.tenantId;
      ctx.bindTenant(scope.tenantId);
      TenantDb& db = served->db.emplace(ctx.sql(), scope.tenantId);
      BookContext& book = served->book.emplace(ctx, scope, db);
      reply = route.bookHandler(book);
      if (reply.afterCommit) {
        ctx.commit();
        ctx.readAfterCommit();
        ctx.sql();  // the read transaction
        reply = reply.afterCommit(book);
      }
      if (reply.stream) {
        if (route.mode != Mode::Read) throw std::logic_error("only a read's reply may be streamed");
        kept = std::move(served);
        return reply;
      }
    }
    if ((reply.status >= 200 && reply.status < 300) || reply.keep) ctx.commit();
    return reply;
  }

  // The pieces of a streamed reply, sent as chunks of about 64 KiB.
  class ChunkedReply : public ReplyStream {
   public:
    ChunkedReply(httplib::DataSink& sink, RequestContext& ctx) : sink_(sink), ctx_(ctx) {}
    void write(std::string_view text) override {
      buffer_.append(text);
      if (buffer_.size() >= kChunk) flush();
    }
    void flush() {
      if (buffer_.empty()) return;
      if (!sink_.is_writable() || !sink_.write(buffer_.data(), buffer_.size())) {
        throw std::runtime_error("the client stopped reading");
      }
      buffer_.clear();
      ctx_.renewDeadline();
    }

   private:
    static constexpr std::size_t kChunk = 64 * 1024;
    httplib::DataSink& sink_;
    RequestContext& ctx_;
    std::string buffer_;
  };

  void sendStreamed(httplib::Response& res, const httplib::Request& req, std::shared_ptr<Served> served,
                    std::function<void(BookContext&, ReplyStream&)> write) {
    res.status = 200;
    res.set_chunked_content_provider(
        "application/json; charset=utf-8",
        [this, served, write = std::move(write), what = req.method + " " + escapeForLog(req.path)](
            std::size_t, httplib::DataSink& sink) mutable {
          if (!served) return false;
          std::string failure;
          try {
            ChunkedReply out(sink, served->ctx);
            write(*served->book, out);
            out.flush();
          } catch (const soci::soci_error& e) {
            failure = std::string(database.isTimeout(e) ? "timeout" : "error: database") + ": " +
                      escapeForLog(e.get_error_message());
          } catch (const std::exception& e) {
            failure = "error: " + escapeForLog(e.what());
          }
          // The read transaction, the connection and the user's place end now.
          served.reset();
          if (!failure.empty()) {
            log(failure + " (streamed reply to " + what + " ended part way)");
            return false;
          }
          sink.done();
          return true;
        });
  }

  void dispatch(Envelope envelope, const Route& route, const httplib::Request& req, httplib::Response& res) {
    watchdog.handlerStarted();
    Reply reply;
    // PostgreSQL may end a serializable transaction on a conflict; it is
    // tried again a few times, after a growing random pause so that the
    // conflicting requests do not meet again, before the client is asked to.
    const int attempts = database.backend() == Backend::Postgresql ? 6 : 1;
    int retryAfter = 1;
    std::shared_ptr<Served> kept;
    for (int attempt = 1;; ++attempt) {
      try {
        reply = run(route, req, attempt == 1, kept);
      } catch (const Refusal& refusal) {
        int status = refusal.status();
        retryAfter = std::max(1, refusal.retryAfterSeconds());
        // Where the client reads `succeded`, a refusal is the envelope's; a
        // missing sign-in stays 401 so that the client renews its token, and
        // "try later" stays 429 so that it waits.
        if (route.kind == RouteKind::Bookkeeping && route.refusal == RefusalForm::Envelope && status != 401 &&
            status != 429 && status != 503) {
          status = 200;
        }
        reply = {status, refusalBody(envelope, refusal.what())};
        if (route.kind == RouteKind::Bookkeeping && route.refusalExtras.is_object()) {
          for (const auto& [key, value] : route.refusalExtras.items()) reply.body[key] = value;
        }
      } catch (const soci::soci_error& e) {
        if (database.isTimeout(e)) {
          // Rolled back as the request's context ended.
          log("timeout: " + req.method + " " + escapeForLog(req.path) + " ran past " +
              std::to_string(settings.handlerBudget.count()) + " ms; rolled back");
          reply = {503, refusalBody(envelope, msg::kBusy)};
        } else if (database.isBusy(e)) {
          if (attempt < attempts) {
            thread_local std::minstd_rand random(std::random_device{}());
            const int ceiling = 5 << std::min(attempt, 5);  // 10 to 160 ms
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(1, ceiling)(random)));
            continue;
          }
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
    if (reply.stream && kept) {
      sendStreamed(res, req, std::move(kept), std::move(reply.stream));
      return;
    }
    res.status = reply.status;
    if (reply.status == 401) res.set_header("WWW-Authenticate", "Bearer");
    if (reply.status == 503 || reply.status == 429) res.set_header("Retry-After", std::to_string(retryAfter));
    res.set_content(jsonText(reply.body), "application/json; charset=utf-8");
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
    if (!headersWithinLimits(req.headers)) {
      status = 431;
    } else if (req.has_header("Transfer-Encoding") || req.has_header("Content-Encoding")) {
      status = 415;
    } else if ((req.method == "POST" || req.method == "PUT" || req.method == "PATCH") &&
               !req.has_header("Content-Length")) {
      status = 411;
    }
    if (!status) {
      // The library reads no body of a GET: left on the connection, it would
      // be taken for the start of the next request. The voucher journal's
      // client sends one, so such a connection ends with its reply.
      if ((req.method == "GET" || req.method == "HEAD") && req.has_header("Content-Length") &&
          req.get_header_value("Content-Length") != "0") {
        res.set_header("Connection", "close");
        impl->watchdog.closeAfterReply();
      }
      return httplib::Server::HandlerResponse::Unhandled;
    }
    res.status = status;
    res.set_header("Connection", "close");
    impl->watchdog.closeAfterReply();
    res.set_content(jsonText(refusalBody(envelopeForPath(req.path), messageForStatus(status))),
                    "application/json; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    res.set_content(jsonText(refusalBody(envelopeForPath(req.path), messageForStatus(res.status))),
                    "application/json; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_exception_handler([impl](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
    impl->log("error: unexpected exception");
    res.status = 500;
    res.set_content(jsonText(refusalBody(envelopeForPath(req.path), msg::kInternal)),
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
