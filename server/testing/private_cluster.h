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
  // A cluster kept in `folder` between runs: made there on first use, started
  // from it later, stopped but kept at the end.
  explicit PrivateCluster(const std::filesystem::path& folder);
  ~PrivateCluster();
  PrivateCluster(const PrivateCluster&) = delete;
  PrivateCluster& operator=(const PrivateCluster&) = delete;

  // The libpq URI of a database of the cluster.
  std::string uri(const std::string& database) const;
  // Creates a fresh, empty database and returns its URI.
  std::string createDatabase();
  // The URI of the named database, made empty when it does not exist.
  std::string database(const std::string& name);

 private:
  void start(bool initialise);

  std::filesystem::path dir_;
  bool started_ = false;
  bool kept_ = false;
  std::string stopCommand_;
  std::atomic<int> next_{1};
};

}  // namespace kez::server
