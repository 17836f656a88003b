#pragma once

// Test support: a real kez_server over HTTPS on loopback with a temporary
// data folder, a client that trusts the server's own certificate authority,
// and a checker of the records' JSON forms.

#include <atomic>
#include <chrono>
#include <functional>
#include <filesystem>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "database.h"
#include "http_server.h"
#include "settings.h"
#include "tls_setup.h"

namespace kez::test {

using nlohmann::json;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The back end the tests run on: SQLite, or PostgreSQL when the environment
// variable KEZ_TEST_BACKEND is "postgresql". For PostgreSQL the test program
// starts a private cluster of its own on first use (stopped at its end) and
// every call gives a fresh, empty database in it.
bool onPostgresql();
server::DatabaseTarget freshDatabase(const std::filesystem::path& dataDir);

// Cheap argon2id and a clock the test can move forward.
server::Settings testSettings(std::shared_ptr<std::atomic<std::int64_t>> offset);

struct Response {
  int status = 0;  // 0: no reply
  std::string text;
  json body;  // discarded when the reply is not JSON
  httplib::Headers headers;
};

class HttpsClient {
 public:
  HttpsClient(int port, const std::filesystem::path& caFile);
  Response get(const std::string& path, const std::string& token = {});
  Response getWithAuthorization(const std::string& path, const std::string& header);
  Response post(const std::string& path, const std::string& body, const std::string& token = {});
  Response request(const std::string& method, const std::string& path, const json& body, const std::string& token,
                   const httplib::Headers& headers);
  Response post(const std::string& path, const json& body, const std::string& token = {}) {
    return post(path, body.dump(), token);
  }

 private:
  httplib::SSLClient client_;
};

class TestServer {
 public:
  explicit TestServer(std::vector<server::Area> extraAreas = {},
                      std::function<void(server::Settings&)> adjust = {});
  ~TestServer();

  HttpsClient client() const { return HttpsClient(port_, tls_.caCertificate); }
  server::Database& database() { return *database_; }
  const server::DatabaseTarget& target() const { return target_; }
  const server::Settings& settings() const { return settings_; }
  int port() const { return port_; }
  const std::filesystem::path& caFile() const { return tls_.caCertificate; }
  const std::filesystem::path& dataDir() const { return dir_.path(); }
  void advanceClock(std::chrono::seconds by) { *offset_ += by.count(); }
  std::vector<std::string> logLines();

  // sign-up → tenant → login; returns the person code and the tokens.
  struct Account {
    std::string username;
    std::string password;
    long long personCode = 0;
    long long tenantId = 0;
    std::string accessToken;
    std::string refreshToken;
  };
  Account registerAccount(const std::string& username, const std::string& password, bool legal = true);

 private:
  TempDir dir_;
  server::DatabaseTarget target_;
  std::shared_ptr<std::atomic<std::int64_t>> offset_;
  server::Settings settings_;
  server::TlsFiles tls_;
  std::unique_ptr<server::Database> database_;
  std::unique_ptr<server::HttpServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

// sign-up → tenant → login on any server; the account without its tenant id.
TestServer::Account registerThrough(HttpsClient& http, const std::string& username, const std::string& password,
                                    bool legal = true);
// The tenant a person registered.
long long tenantOfPerson(soci::session& sql, long long personCode);

// Every problem found in `value` read as the record `record`: a missing or
// extra key, a value of the wrong type (an integer written with a fraction
// included), a date that is not ISO-8601 local date-time text.
std::vector<std::string> schemaErrors(const json& value, const std::string& record, const std::string& where = "$");

std::string slurp(const std::filesystem::path& file);

// The text percent-encoded as one path segment (UTF-8; unreserved characters kept).
std::string pathSegment(const std::string& text);

// A TLS connection that writes exactly the bytes given, for requests a
// regular client will not send.
class RawTls {
 public:
  RawTls(int port, const std::filesystem::path& caFile);
  ~RawTls();
  bool send(const std::string& bytes);
  // Everything the server sends until it closes or `wait` passes; sets
  // `closed` when the server closed the connection.
  std::string receive(std::chrono::milliseconds wait, bool* closed = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A plain TCP connection that sends nothing (a stalled client).
int stalledConnection(int port);

}  // namespace kez::test
