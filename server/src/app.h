#pragma once

#include <memory>
#include <ostream>

#include "backup.h"
#include "cli.h"
#include "data_folder_lock.h"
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
  // Held while the server runs: a restore waits for every server to stop.
  std::optional<DataFolderLock> lock_;
  Settings settings_;
  std::unique_ptr<Database> database_;
  std::unique_ptr<BackupSchedule> backups_;
  std::unique_ptr<HttpServer> server_;
  int port_ = 0;
};

// `kez_server backup` and `kez_server restore`: they print what they did on
// `out` and return the process's exit code; errors are thrown.
int runBackupCommand(const CliOptions& options, std::ostream& out);

}  // namespace kez::server
