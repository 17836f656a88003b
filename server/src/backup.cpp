#include "backup.h"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "child_process.h"
#include "data_folder_lock.h"
#include "migrations.h"

namespace kez::server {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSqlite = "sqlite";
constexpr const char* kPostgresql = "postgresql";

std::string utcStamp() { return utcTime("%Y%m%d-%H%M%S"); }

// `base` with the time and `extension` after it, and a number after the time
// when a file of that name is already there.
fs::path unusedName(const fs::path& base, const std::string& extension) {
  const std::string stamp = "-" + utcStamp();
  fs::path name = base.string() + stamp + extension;
  for (int n = 2; fs::exists(name); ++n) name = base.string() + stamp + "-" + std::to_string(n) + extension;
  return name;
}

// A file removed when the object goes, unless it was renamed away before.
struct TemporaryFile {
  fs::path path;
  ~TemporaryFile() {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
};

// The database's bytes of a checked backup, written to `destination` (the
// owner's only) and flushed to the disk; throws BackupError for a bad file.
void extractBackup(const fs::path& file, const std::optional<std::string>& passphrase, const fs::path& destination) {
  std::ofstream out(destination, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + destination.string());
  fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  readBackup(file, passphrase,
             [&out](const char* data, std::size_t size) { out.write(data, static_cast<std::streamsize>(size)); });
  out.close();
  if (!out) throw std::runtime_error("cannot write " + destination.string());
  syncToDisk(destination);
}

// ---- SQLite -------------------------------------------------------------

class SqliteFile {
 public:
  SqliteFile(const fs::path& file, int flags) {
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + file.string() + ": " + message);
    }
    sqlite3_busy_timeout(db_, 10000);
  }
  ~SqliteFile() { sqlite3_close(db_); }
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  // The first column of the first row, as text; `bound` is bound to ?1.
  std::string value(const char* statement, const std::string* bound = nullptr) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, statement, -1, &st, nullptr) != SQLITE_OK) fail(statement);
    if (bound) sqlite3_bind_text(st, 1, bound->c_str(), static_cast<int>(bound->size()), SQLITE_TRANSIENT);
    const int step = sqlite3_step(st);
    std::string text;
    if (step == SQLITE_ROW && sqlite3_column_text(st, 0)) {
      text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    if (step != SQLITE_ROW && step != SQLITE_DONE) fail(statement);
    return text;
  }

 private:
  [[noreturn]] void fail(const char* statement) {
    throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_) + " (" + statement + ")");
  }
  sqlite3* db_ = nullptr;
};

// Whether a SQLite file is whole; its schema version.
int checkSqliteCopy(const fs::path& file) {
  SqliteFile db(file, SQLITE_OPEN_READONLY);
  const std::string verdict = db.value("PRAGMA integrity_check");
  if (verdict != "ok") throw BackupError("the database copy is damaged: " + verdict);
  return std::stoi(db.value("PRAGMA user_version"));
}

void copyFileInto(const fs::path& from, BackupWriter& writer) {
  std::ifstream in(from, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + from.string());
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    writer.write(buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
}

BackupHeader backupSqlite(const DatabaseTarget& target, const fs::path& file,
                          const std::optional<std::string>& passphrase) {
  if (!fs::exists(target.file)) throw std::runtime_error("there is no database at " + target.file.string());
  // VACUUM INTO reads one snapshot: writers go on, and the copy holds every
  // transaction committed before it began.
  fs::path copy = file;
  copy += ".copy";
  fs::remove(copy);
  const TemporaryFile removeCopy{copy};
  {
    SqliteFile live(target.file, SQLITE_OPEN_READWRITE);
    const std::string destination = copy.string();
    live.value("VACUUM INTO ?1", &destination);
  }
  const int version = checkSqliteCopy(copy);
  BackupWriter writer(file, BackupHeader{.engine = kSqlite, .schemaVersion = version}, passphrase);
  copyFileInto(copy, writer);
  writer.finish();
  return writer.header();
}

// Folds the write-ahead log into the file, so that the file alone is the
// database; refuses when it cannot.
void settleSqlite(const fs::path& file) {
  {
    SqliteFile db(file, SQLITE_OPEN_READWRITE);
    db.value("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path side = file;
    side += suffix;
    if (!fs::exists(side)) continue;
    if (std::string(suffix) == "-wal" && fs::file_size(side) != 0) {
      throw BackupError("the database's log could not be folded in; is a server still running on it?");
    }
    fs::remove(side);
  }
}

RestoreOutcome restoreSqlite(const DatabaseTarget& target, const Settings& settings, const BackupHeader& header,
                             const fs::path& file, const std::optional<std::string>& passphrase) {
  const fs::path live = target.file;
  fs::path incoming = live;
  incoming += ".restoring";
  fs::remove(incoming);
  const TemporaryFile removeIncoming{incoming};
  extractBackup(file, passphrase, incoming);
  if (checkSqliteCopy(incoming) != header.schemaVersion) {
    throw BackupError("the backup's database is not of the schema its header names");
  }

  RestoreOutcome outcome{.header = header};
  const fs::path folder = live.parent_path().empty() ? fs::path(".") : live.parent_path();
  if (fs::exists(live)) {
    settleSqlite(live);
    outcome.previous = unusedName(live.string() + ".before-restore", "");
    // A second name for the present file: the rename below then swaps the
    // database in one step, and at every moment the database is whole.
    std::error_code linked;
    fs::create_hard_link(live, outcome.previous, linked);
    if (linked) fs::copy_file(live, outcome.previous);
    syncToDisk(outcome.previous);
  }
  fs::rename(incoming, live);
  syncToDisk(folder);
  try {
    Database upgraded(target, settings);
    outcome.schemaVersion = upgraded.schemaVersion();
  } catch (...) {
    // As it was: the previous database back, or none when there was none.
    for (const char* suffix : {"-wal", "-shm"}) {
      fs::path side = live;
      side += suffix;
      std::error_code ignored;
      fs::remove(side, ignored);
    }
    if (outcome.previous.empty()) {
      fs::remove(live);
    } else {
      fs::rename(outcome.previous, live);
    }
    syncToDisk(folder);
    throw;
  }
  return outcome;
}

// ---- PostgreSQL ---------------------------------------------------------

int percentValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Connection {
  std::string uri;       // without the password
  std::string password;  // given to the tools in their environment, never on a command line
};

// postgresql://user:password@host/db -> postgresql://user@host/db and the
// password, so that it never shows in the process list.
Connection splitPassword(const std::string& uri) {
  Connection c{uri, {}};
  const auto scheme = uri.find("://");
  if (scheme == std::string::npos) return c;
  const auto start = scheme + 3;
  const auto end = std::min(uri.find_first_of("/?#", start), uri.size());
  const auto at = uri.rfind('@', end);
  if (at == std::string::npos || at < start) return c;
  const auto colon = uri.find(':', start);
  if (colon == std::string::npos || colon > at) return c;
  const std::string encoded = uri.substr(colon + 1, at - colon - 1);
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size() + 0 && percentValue(encoded[i + 1]) >= 0 &&
        percentValue(encoded[i + 2]) >= 0) {
      c.password += static_cast<char>(percentValue(encoded[i + 1]) * 16 + percentValue(encoded[i + 2]));
      i += 2;
    } else {
      c.password += encoded[i];
    }
  }
  c.uri = uri.substr(0, colon) + uri.substr(at);
  return c;
}

std::vector<std::string> toolEnvironment(const Connection& c) {
  std::vector<std::string> env;
  if (!c.password.empty()) env.push_back("PGPASSWORD=" + c.password);
  return env;
}

// Nothing for a database that kez_server has never opened.
std::optional<int> postgresSchemaVersion(const std::string& uri) {
  soci::session sql(soci::postgresql, uri);
  int present = 0;
  sql << "SELECT CASE WHEN to_regclass('kez_schema_version') IS NULL THEN 0 ELSE 1 END", soci::into(present);
  if (!present) return std::nullopt;
  int version = 0;
  sql << "SELECT COALESCE(MAX(number), 0) FROM kez_schema_version", soci::into(version);
  return version;
}

BackupHeader backupPostgresql(const DatabaseTarget& target, const fs::path& file,
                              const std::optional<std::string>& passphrase) {
  const Connection c = splitPassword(target.uri);
  const auto version = postgresSchemaVersion(target.uri);
  if (!version) throw std::runtime_error("the database holds no kez_server data");
  BackupWriter writer(file, BackupHeader{.engine = kPostgresql, .schemaVersion = *version}, passphrase);
  Pipe pipe;
  // The archive is left uncompressed: the backup file compresses it.
  ChildProcess dump({"pg_dump", "--format=custom", "--compress=0", "--dbname=" + c.uri}, -1, pipe.write,
                    toolEnvironment(c));
  pipe.closeWrite();
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(pipe.read, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    writer.write(buffer.data(), static_cast<std::size_t>(got));
  }
  if (!dump.wait()) throw std::runtime_error(dump.failure());
  writer.finish();
  return writer.header();
}

// Loads an archive into the database in one transaction: the present schema
// goes, the archive's comes; any error and nothing has changed.
void loadPostgresArchive(const Connection& c, const fs::path& archive) {
  Pipe pipe;
  ChildProcess script({"pg_restore", "--no-owner", "--file=-", archive.string()}, -1, pipe.write, toolEnvironment(c));
  pipe.closeWrite();
  ChildProcess load(
      {"psql", "--no-psqlrc", "--quiet", "--set=ON_ERROR_STOP=1", "--single-transaction",
       "--command=DROP SCHEMA public CASCADE", "--command=CREATE SCHEMA public", "--file=-", "--dbname=" + c.uri},
      pipe.read, -1, toolEnvironment(c));
  pipe.closeRead();
  const bool scripted = script.wait();
  const bool loaded = load.wait();
  if (!scripted) throw std::runtime_error(script.failure());
  if (!loaded) throw std::runtime_error(load.failure());
}

RestoreOutcome restorePostgresql(const DatabaseTarget& target, const Settings& settings, const fs::path& dataDir,
                                 const BackupHeader& header, const fs::path& file,
                                 const std::optional<std::string>& passphrase) {
  const Connection c = splitPassword(target.uri);
  const fs::path archive = dataDir / (".restoring-" + utcStamp() + ".dump");
  const TemporaryFile removeArchive{archive};
  extractBackup(file, passphrase, archive);
  {
    // The archive's table of contents must read before anything is dropped.
    ChildProcess list({"pg_restore", "--list", archive.string()}, -1, -1);
    if (!list.wait()) throw BackupError("the backup's archive is damaged: " + list.failure());
  }

  RestoreOutcome outcome{.header = header};
  if (postgresSchemaVersion(target.uri)) {
    fs::create_directories(dataDir / "backups");
    outcome.previous = unusedName(dataDir / "backups" / "before-restore", ".kezbak");
    backupPostgresql(target, outcome.previous, std::nullopt);
  }

  loadPostgresArchive(c, archive);
  try {
    Database upgraded(target, settings);
    outcome.schemaVersion = upgraded.schemaVersion();
  } catch (...) {
    if (outcome.previous.empty()) throw;
    const fs::path previousArchive = dataDir / (".previous-" + utcStamp() + ".dump");
    const TemporaryFile removePrevious{previousArchive};
    extractBackup(outcome.previous, std::nullopt, previousArchive);
    loadPostgresArchive(c, previousArchive);
    throw;
  }
  return outcome;
}

}  // namespace

int knownSchemaVersion(Backend backend) {
  const auto& list = migrations(backend);
  return list.empty() ? 0 : list.back().number;
}

BackupHeader backupDatabase(const DatabaseTarget& target, const fs::path& file,
                            const std::optional<std::string>& passphrase) {
  return target.backend == Backend::Sqlite ? backupSqlite(target, file, passphrase)
                                           : backupPostgresql(target, file, passphrase);
}

RestoreOutcome restoreDatabase(const DatabaseTarget& target, const Settings& settings, const fs::path& dataDir,
                               const fs::path& file, const std::optional<std::string>& passphrase) {
  const auto lock = DataFolderLock::tryTake(dataDir, DataFolderLock::Kind::exclusive);
  if (!lock) throw BackupError("a server is running on " + dataDir.string() + "; stop it before restoring");
  const BackupHeader header = readBackupHeader(file);
  const bool sqlite = target.backend == Backend::Sqlite;
  if (header.engine != (sqlite ? kSqlite : kPostgresql)) {
    throw BackupError("the backup is of a " + header.engine + " database; this server keeps its data in " +
                      (sqlite ? kSqlite : kPostgresql));
  }
  const int known = knownSchemaVersion(target.backend);
  if (header.schemaVersion > known) {
    throw BackupError("the backup is of a newer kez_server (schema " + std::to_string(header.schemaVersion) +
                      "; this one knows up to " + std::to_string(known) + ")");
  }
  return sqlite ? restoreSqlite(target, settings, header, file, passphrase)
                : restorePostgresql(target, settings, dataDir, header, file, passphrase);
}

fs::path takeScheduledBackup(const DatabaseTarget& target, const Settings& settings, const fs::path& dataDir) {
  const fs::path folder = dataDir / "backups";
  if (!fs::exists(folder)) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  }
  std::optional<std::string> passphrase;
  if (!settings.backupPassphraseFile.empty()) {
    const fs::path given = settings.backupPassphraseFile;
    passphrase = readPassphraseFile(given.is_absolute() ? given : dataDir / given);
  }
  // To the millisecond, so that names sort by time.
  fs::path file;
  do {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char millis[8];
    std::snprintf(millis, sizeof millis, "%03d", static_cast<int>(ms));
    file = folder / ("kez-" + utcStamp() + "-" + millis + ".kezbak");
    if (fs::exists(file)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (fs::exists(file));
  backupDatabase(target, file, passphrase);

  // The oldest first.
  std::vector<fs::path> scheduled;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    if (entry.is_regular_file() && name.rfind("kez-", 0) == 0 && entry.path().extension() == ".kezbak") {
      scheduled.push_back(entry.path());
    }
  }
  std::sort(scheduled.begin(), scheduled.end());
  const auto keep = static_cast<std::size_t>(std::max(1, settings.backupKeep));
  for (std::size_t i = 0; i + keep < scheduled.size(); ++i) fs::remove(scheduled[i]);
  return file;
}

BackupSchedule::BackupSchedule(DatabaseTarget target, Settings settings, fs::path dataDir,
                               std::function<void(const std::string&)> log) {
  thread_ = std::thread([this, target = std::move(target), settings = std::move(settings), dataDir = std::move(dataDir),
                         log = std::move(log)] {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, settings.backupInterval, [this] { return stopping_; })) {
      lock.unlock();
      try {
        log("backup: " + takeScheduledBackup(target, settings, dataDir).string());
      } catch (const std::exception& e) {
        log(std::string("backup failed: ") + e.what());
      }
      lock.lock();
    }
  });
}

BackupSchedule::~BackupSchedule() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

}  // namespace kez::server
