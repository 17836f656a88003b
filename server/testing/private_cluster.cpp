/*
 * Runs a throwaway or kept PostgreSQL cluster for tests by shelling out to initdb and pg_ctl from
 * the first installed version found. Both constructors settle the folder and end in start, which
 * initialises the data directory only when asked, starts the server on a Unix socket inside the
 * folder, and records the stop command the destructor later runs. uri builds libpq URIs that point
 * at that socket, and database and createDatabase connect to the postgres database to make others.
 */
#include "private_cluster.h"

#include <pwd.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace kez::server {

namespace fs = std::filesystem;

namespace {

std::string binDir() {
  // Versions are tried in this order, not newest first; the first whose initdb exists wins.
  for (const char* version : {"15", "16", "17", "14", "13"}) {
    const auto dir = std::string("/usr/lib/postgresql/") + version + "/bin";
    if (fs::exists(dir + "/initdb")) return dir;
  }
  throw std::runtime_error("PostgreSQL's initdb is not installed (package postgresql)");
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

PrivateCluster::PrivateCluster() {
  std::string pattern = (fs::temp_directory_path() / "kez_pg_XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so pattern then holds the path of the folder it created.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  start(true);
}

PrivateCluster::PrivateCluster(const fs::path& folder) : dir_(fs::absolute(folder)), kept_(true) {
  fs::create_directories(dir_);
  // A kept folder is initialised only when no PG_VERSION file marks an existing data directory
  // there.
  start(!fs::exists(dir_ / "data" / "PG_VERSION"));
}

void PrivateCluster::start(bool initialise) {
  const auto bin = binDir();
  std::string as;
  // initdb refuses to run as root.
  if (geteuid() == 0) {
    const passwd* pw = getpwnam("postgres");
    if (!pw) throw std::runtime_error("no postgres user to run the private cluster as");
    if (chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) throw std::runtime_error("chown failed");
    as = "runuser -u postgres -- ";
  }
  const auto data = (dir_ / "data").string();
  if (initialise) {
    run(as + bin + "/initdb --no-sync -A trust -U postgres -E UTF8 --locale=C.UTF-8 -D " + data + " >" +
        (dir_ / "initdb.log").string() + " 2>&1");
  }
  // No TCP at all: the socket lives in the private folder.
  run(as + bin + "/pg_ctl -w -s -D " + data + " -l " + (dir_ / "server.log").string() +
      " -o \"-c listen_addresses='' -k " + dir_.string() +
      " -p 5432 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300\" start");
  started_ = true;
  // Immediate mode skips a clean shutdown; the destructor runs this only when start got past the
  // server's start.
  stopCommand_ = as + bin + "/pg_ctl -w -s -D " + data + " -m immediate stop >/dev/null 2>&1";
}

PrivateCluster::~PrivateCluster() {
  if (started_ && std::system(stopCommand_.c_str()) != 0) {
    // Nothing more to do: the folder goes below either way.
  }
  if (kept_) return;
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string PrivateCluster::uri(const std::string& database) const {
  return "postgresql:///" + database + "?host=" + dir_.string() + "&port=5432&user=postgres";
}

std::string PrivateCluster::database(const std::string& name) {
  soci::session sql(soci::postgresql, uri("postgres"));
  int present = 0;
  sql << "SELECT COUNT(*) FROM pg_database WHERE datname = :n", soci::into(present), soci::use(name);
  // CREATE DATABASE takes no bound parameters, so the name goes into the statement text as it is.
  if (!present) sql << "CREATE DATABASE " + name;
  return uri(name);
}

std::string PrivateCluster::createDatabase() {
  // The atomic counter gives concurrent callers distinct names kez_test_1, kez_test_2 and so on; a
  // name already present in the cluster makes CREATE DATABASE throw.
  const auto name = "kez_test_" + std::to_string(next_++);
  soci::session sql(soci::postgresql, uri("postgres"));
  sql << "CREATE DATABASE " + name;
  return uri(name);
}

}  // namespace kez::server
