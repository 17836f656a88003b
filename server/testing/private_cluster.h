#pragma once

// A private PostgreSQL cluster for tests and benchmarks: initdb into a
// temporary folder (as the unprivileged "postgres" user when run as root),
// listening only on a Unix socket in that folder, stopped and removed when
// the object goes. Needs the Debian package postgresql.

#include <atomic>
#include <filesystem>
#include <string>

namespace kez::server {

class PrivateCluster {
 public:
  PrivateCluster();
  ~PrivateCluster();
  PrivateCluster(const PrivateCluster&) = delete;
  PrivateCluster& operator=(const PrivateCluster&) = delete;

  // The libpq URI of a database of the cluster.
  std::string uri(const std::string& database) const;
  // Creates a fresh, empty database and returns its URI.
  std::string createDatabase();

 private:
  std::filesystem::path dir_;
  bool started_ = false;
  std::string stopCommand_;
  std::atomic<int> next_{1};
};

}  // namespace kez::server
