#include "database.h"

#include <soci/sqlite3/soci-sqlite3.h>
#include <stdexcept>
#include <string>

#include "migrations.h"

namespace kez::server {

namespace {

std::string connectString(const std::filesystem::path& file, const Settings& settings) {
  std::string path = file.string();
  if (path.find('"') != std::string::npos) throw std::runtime_error("database path must not contain a quote");
  return "db=\"" + path + "\" timeout=" + std::to_string(settings.busyTimeoutSeconds);
}

}  // namespace

void execScript(soci::session& sql, const char* text) {
  auto* backend = static_cast<soci::sqlite3_session_backend*>(sql.get_backend());
  char* error = nullptr;
  if (sqlite_api::sqlite3_exec(backend->conn_, text, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite_api::sqlite3_free(error);
    throw std::runtime_error("SQLite: " + message);
  }
}

Database::Database(const std::filesystem::path& file, const Settings& settings)
    : size_(static_cast<std::size_t>(settings.threads) + 2),
      pool_(std::make_unique<soci::connection_pool>(size_)) {
  const auto connect = connectString(file, settings);
  for (std::size_t i = 0; i < size_; ++i) {
    auto& sql = pool_->at(i);
    // SOCI sets the busy timeout right after opening, before these pragmas.
    sql.open(soci::sqlite3, connect);
    if (i == 0) execScript(sql, "PRAGMA journal_mode=WAL;");
    execScript(sql, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
  }
  migrate(pool_->at(0));
}

Database::~Database() = default;

int Database::schemaVersion() {
  soci::session sql(*pool_);
  int version = 0;
  sql << "PRAGMA user_version", soci::into(version);
  return version;
}

void Database::migrate(soci::session& sql) {
  Transaction tx(sql, true);
  int version = 0;
  sql << "PRAGMA user_version", soci::into(version);
  for (const auto& m : migrations()) {
    if (m.number <= version) continue;
    try {
      execScript(sql, m.sql);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("migration ") + m.fileName + " failed: " + e.what());
    }
    execScript(sql, ("PRAGMA user_version=" + std::to_string(m.number) + ";").c_str());
    version = m.number;
  }
  tx.commit();
}

Transaction::Transaction(soci::session& sql, bool write) : sql_(sql) {
  sql_ << (write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    sql_ << "ROLLBACK";
  } catch (...) {
    // The connection is already out of its transaction (SQLite rolls back on
    // some errors by itself).
  }
}

void Transaction::commit() {
  sql_ << "COMMIT";
  open_ = false;
}

long long lastInsertId(soci::session& sql) {
  long long id = 0;
  sql << "SELECT last_insert_rowid()", soci::into(id);
  return id;
}

}  // namespace kez::server
