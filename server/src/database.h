#pragma once

#include <soci/soci.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "http_api.h"
#include "settings.h"

namespace kez::server {

enum class Backend { Sqlite, Postgresql };

// Where the data lives: a SQLite file (the embedded default) or a PostgreSQL
// database named by a libpq URI ("postgresql://..." or "postgres://...").
struct DatabaseTarget {
  Backend backend = Backend::Sqlite;
  std::filesystem::path file;  // SQLite
  std::string uri;             // PostgreSQL
};
// A postgresql:// or postgres:// URI is PostgreSQL; anything else is a SQLite file.
DatabaseTarget databaseTarget(const std::string& text);

// The store: one connection per worker thread (plus two), the schema created
// and upgraded by the numbered migrations of its back end. SQLite runs in WAL
// with a busy timeout, foreign keys and full sync (an acknowledged write
// survives a killed process).
class Database {
 public:
  Database(const DatabaseTarget& target, const Settings& settings);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Backend backend() const { return backend_; }
  soci::connection_pool& pool() { return *pool_; }
  int schemaVersion();

  // Starts a transaction on `sql`: a writer takes SQLite's write lock up front
  // (so that two writers never deadlock on an upgrade) or runs SERIALIZABLE on
  // PostgreSQL; a reader runs read-only.
  void begin(soci::session& sql, Mode mode);
  // Ends what begin() and limitTime() set on the connection beyond the
  // transaction itself.
  void afterEnd(soci::session& sql, Mode mode);
  // Ends any statement of the transaction begun on `sql` that is still running
  // at *deadline (which must outlive the transaction): PostgreSQL's
  // statement_timeout, or SQLite's progress handler.
  void limitTime(soci::session& sql, const std::chrono::steady_clock::time_point* deadline);
  // Holds the transaction begun on `sql` to the rows of one tenant: on
  // PostgreSQL, row security then hides and refuses every other tenant's rows
  // whatever a statement says. Ends with the transaction.
  void bindTenant(soci::session& sql, long long tenantId);
  // begin(), limitTime() and, for a known tenant, bindTenant() at once: one
  // round trip to PostgreSQL instead of three, at the start of every request.
  void beginRequest(soci::session& sql, Mode mode, const std::chrono::steady_clock::time_point* deadline,
                    std::optional<long long> tenantId);
  // Whether bindTenant() holds this server's statements: false on SQLite, and
  // on PostgreSQL when the server's role bypasses row security and may not
  // take the role that does not.
  bool rowSecurity() const { return rowSecurity_; }
  // Whether the error means "locked or conflicting, try again later".
  bool isBusy(const soci::soci_error& error) const;
  // Whether the error is a statement ended by limitTime().
  bool isTimeout(const soci::soci_error& error) const;
  // Runs SQL text that may hold several statements (migrations, pragmas).
  void execScript(soci::session& sql, const std::string& text);

 private:
  void migrate(soci::session& sql);
  // The statement that binds a transaction to a tenant on PostgreSQL.
  std::string tenantSettings(long long tenantId) const;

  Backend backend_;
  std::size_t size_;
  std::unique_ptr<soci::connection_pool> pool_;
  bool takeTenantRole_ = false;
  bool rowSecurity_ = false;
};

// A statement for one execution: PostgreSQL runs it without a named statement
// to prepare and free afterwards (one round trip instead of three). Add values
// and results with exchange(), then define_and_bind() and execute().
soci::statement singleUseStatement(soci::session& sql, const std::string& text);

// One transaction outside a request (start-up work); rolled back unless committed.
class Transaction {
 public:
  Transaction(Database& database, soci::session& sql, Mode mode);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& database_;
  soci::session& sql_;
  Mode mode_;
  bool open_ = true;
};

}  // namespace kez::server
