#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database.h"
#include "http_api.h"
#include "settings.h"

namespace kez::server {

// One line per request reaches the sink: method, path, status, milliseconds.
using LogSink = std::function<void(const std::string&)>;

// The HTTPS server: declares every area's routes and wraps each handler in
// the common checks (bearer, tenant, body type), one transaction, the
// envelope on refusals and a 500 without details on anything unexpected.
class HttpServer {
 public:
  HttpServer(Database& database, const Settings& settings, const std::string& certFile,
             const std::string& keyFile, std::vector<Area> areas, LogSink log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens; port 0 picks a free port. Returns the port; throws on failure.
  int bind(const std::string& host, int port);
  // Serves until stop(); returns false when serving failed.
  bool run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The areas of the REST contract this server answers.
std::vector<Area> standardAreas();

}  // namespace kez::server
