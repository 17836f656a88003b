#pragma once

// Test support: a real kez_server over HTTPS on loopback with a temporary
// data folder, a client that trusts the server's own certificate authority,
// and a checker of the records' JSON forms.

#include <atomic>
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

// Cheap argon2id and a clock the test can move forward.
server::Settings testSettings(std::shared_ptr<std::atomic<std::int64_t>> offset);

struct Response {
  int status = 0;  // 0: no reply
  std::string text;
  json body;  // discarded when the reply is not JSON
};

class HttpsClient {
 public:
  HttpsClient(int port, const std::filesystem::path& caFile);
  Response get(const std::string& path, const std::string& token = {});
  Response getWithAuthorization(const std::string& path, const std::string& header);
  Response post(const std::string& path, const std::string& body, const std::string& token = {});
  Response post(const std::string& path, const json& body, const std::string& token = {}) {
    return post(path, body.dump(), token);
  }

 private:
  httplib::SSLClient client_;
};

class TestServer {
 public:
  explicit TestServer(std::vector<server::Area> extraAreas = {});
  ~TestServer();

  HttpsClient client() const { return HttpsClient(port_, tls_.caCertificate); }
  server::Database& database() { return *database_; }
  const std::filesystem::path& dataDir() const { return dir_.path(); }
  void advanceClock(std::chrono::seconds by) { *offset_ += by.count(); }
  std::vector<std::string> logLines();

  // sign-up → tenant → login; returns the person code and the tokens.
  struct Account {
    std::string username;
    std::string password;
    long long personCode = 0;
    std::string accessToken;
    std::string refreshToken;
  };
  Account registerAccount(const std::string& username, const std::string& password, bool legal = true);

 private:
  TempDir dir_;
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

// Every problem found in `value` read as the record `record`: a missing or
// extra key, a value of the wrong type (an integer written with a fraction
// included), a date that is not ISO-8601 local date-time text.
std::vector<std::string> schemaErrors(const json& value, const std::string& record, const std::string& where = "$");

std::string slurp(const std::filesystem::path& file);

}  // namespace kez::test
