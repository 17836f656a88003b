#pragma once

#include <filesystem>
#include <memory>
#include <soci/soci.h>

#include "settings.h"

namespace kez::server {

// The SQLite store: one connection per worker thread, WAL, a busy timeout,
// foreign keys, full sync (an acknowledged write survives a killed process).
class Database {
 public:
  Database(const std::filesystem::path& file, const Settings& settings);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  soci::connection_pool& pool() { return *pool_; }
  int schemaVersion();

 private:
  void migrate(soci::session& sql);

  std::size_t size_;
  std::unique_ptr<soci::connection_pool> pool_;
};

// Runs SQL text that may hold several statements (migrations, pragmas).
void execScript(soci::session& sql, const char* text);

// One transaction; rolled back unless committed. Writers take the write
// lock up front so that two writers never deadlock on an upgrade.
class Transaction {
 public:
  Transaction(soci::session& sql, bool write);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  soci::session& sql_;
  bool open_ = true;
};

long long lastInsertId(soci::session& sql);

}  // namespace kez::server
