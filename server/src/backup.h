#pragma once

// Backing up and restoring the whole database: on SQLite a consistent copy of
// the live file, on PostgreSQL pg_dump's archive, both in a checked backup
// file (backup_file.h).

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backup_file.h"
#include "database.h"
#include "settings.h"

namespace kez::server {

// Writes a backup of the database to `file` while servers keep working on it.
// The copy is checked before it is kept (SQLite's integrity check; pg_dump's
// own end). Throws on failure; `file` is then untouched.
BackupHeader backupDatabase(const DatabaseTarget& target, const std::filesystem::path& file,
                            const std::optional<std::string>& passphrase);

struct RestoreOutcome {
  BackupHeader header;
  // The database as it was before, kept beside it (SQLite: the file; PostgreSQL:
  // a backup of it); empty when there was none.
  std::filesystem::path previous;
  int schemaVersion = 0;  // after the migrations the backup was older than
};

// Replaces the database with the one in `file`, then brings its schema up to
// this server's. Refuses (BackupError) while a server runs on `dataDir`, for a
// backup of the other engine or of a newer schema, and for a file that is torn,
// changed or sealed with another passphrase, all before anything is touched.
// Any later failure puts the previous database back.
RestoreOutcome restoreDatabase(const DatabaseTarget& target, const Settings& settings,
                               const std::filesystem::path& dataDir, const std::filesystem::path& file,
                               const std::optional<std::string>& passphrase);

// One scheduled backup: DATA/backups/kez-<UTC time>.kezbak, then the oldest
// scheduled backups beyond settings.backupKeep removed. Returns the new file.
std::filesystem::path takeScheduledBackup(const DatabaseTarget& target, const Settings& settings,
                                          const std::filesystem::path& dataDir);

// Takes a scheduled backup every settings.backupInterval on a thread of its
// own, logging each, until it is destroyed.
class BackupSchedule {
 public:
  BackupSchedule(DatabaseTarget target, Settings settings, std::filesystem::path dataDir,
                 std::function<void(const std::string&)> log);
  ~BackupSchedule();
  BackupSchedule(const BackupSchedule&) = delete;
  BackupSchedule& operator=(const BackupSchedule&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

// The newest schema this server knows for the engine.
int knownSchemaVersion(Backend backend);

}  // namespace kez::server
