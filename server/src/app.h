#pragma once

#include <memory>
#include <ostream>

#include "cli.h"
#include "http_server.h"

namespace kez::server {

// The program: data folder, settings, certificates, database, demo, server.
// The constructor prepares everything and binds, printing the lines other
// programs read ("ca:", "user:", "password:", "listening:") on `out`.
class Application {
 public:
  Application(const CliOptions& options, std::ostream& out, LogSink log);
  ~Application();
  int port() const { return port_; }
  bool run() { return server_->run(); }
  void stop() { server_->stop(); }

 private:
  Settings settings_;
  std::unique_ptr<Database> database_;
  std::unique_ptr<HttpServer> server_;
  int port_ = 0;
};

}  // namespace kez::server
