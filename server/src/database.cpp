/*
 * Opens a pool of connections to one SQLite file or PostgreSQL database, sets up each connection,
 * brings the schema up to date on the first one and, on PostgreSQL, checks how the server's role
 * stands to row security. Request code calls begin() or beginRequest(), may add limitTime() and
 * bindTenant(), runs its statements, then commits or rolls back. Last comes afterEnd(), which
 * undoes the settings that SQLite keeps on a connection beyond the transaction. isBusy() and
 * isTimeout() sort errors by back end, and Transaction wraps begin, rollback and afterEnd for work
 * outside requests.
 */
#include "database.h"

#include <libpq-fe.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "migrations.h"

namespace kez::server {

namespace {

// The path is wrapped in double quotes in SOCI's connect string, so a quote inside it would end
// the value early; for example /data/kez.db with a timeout of 5 gives db="/data/kez.db" timeout=5.
std::string sqliteConnectString(const std::filesystem::path& file, const Settings& settings) {
  std::string path = file.string();
  if (path.find('"') != std::string::npos) throw std::runtime_error("database path must not contain a quote");
  return "db=\"" + path + "\" timeout=" + std::to_string(settings.busyTimeoutSeconds);
}

// Serialises schema upgrades of several servers starting on one database.
constexpr long long kMigrationLock = 7293;

}  // namespace

DatabaseTarget databaseTarget(const std::string& text) {
  DatabaseTarget target;
  if (text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0) {
    target.backend = Backend::Postgresql;
    target.uri = text;
  } else {
    target.file = text;
  }
  return target;
}

void Database::execScript(soci::session& sql, const std::string& text) {
  if (backend_ == Backend::Sqlite) {
    auto* backend = static_cast<soci::sqlite3_session_backend*>(sql.get_backend());
    char* error = nullptr;
    // sqlite3_exec runs each statement of the text in turn and stops at the first error, whose
    // message SQLite allocates and which must be freed with sqlite3_free.
    if (sqlite_api::sqlite3_exec(backend->conn_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : "unknown error";
      sqlite_api::sqlite3_free(error);
      throw std::runtime_error("SQLite: " + message);
    }
    return;
  }
  auto* backend = static_cast<soci::postgresql_session_backend*>(sql.get_backend());
  // PQexec sends the whole text in one round trip; with several statements the result is that of
  // the last one, and a failing statement makes the status an error.
  PGresult* result = PQexec(backend->conn_, text.c_str());
  const auto status = PQresultStatus(result);
  const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  // The message is copied before PQclear frees the result that owns it.
  const std::string message = ok ? "" : PQresultErrorMessage(result);
  PQclear(result);
  if (!ok) throw std::runtime_error("PostgreSQL: " + message);
}

// size_ is declared before pool_, so it is already set when the pool is built from it.
Database::Database(const DatabaseTarget& target, const Settings& settings)
    : backend_(target.backend),
      size_(static_cast<std::size_t>(settings.threads) + 2),
      pool_(std::make_unique<soci::connection_pool>(size_)) {
  for (std::size_t i = 0; i < size_; ++i) {
    auto& sql = pool_->at(i);
    if (backend_ == Backend::Sqlite) {
      // SOCI sets the busy timeout right after opening, before these pragmas.
      sql.open(soci::sqlite3, sqliteConnectString(target.file, settings));
      // WAL mode is stored in the database file, so setting it on the first connection serves all
      // of them; synchronous and foreign_keys hold per connection and are set on each.
      if (i == 0) execScript(sql, "PRAGMA journal_mode=WAL;");
      execScript(sql, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    } else {
      sql.open(soci::postgresql, target.uri);
      // A statement waiting for a lock gives up like SQLite's busy timeout.
      execScript(sql, "SET lock_timeout = '" + std::to_string(settings.busyTimeoutSeconds) + "s'");
    }
  }
  migrate(pool_->at(0));
  if (backend_ == Backend::Postgresql) {
    // A role that row security does not hold takes the role it holds, where
    // it may.
    int bypasses = 0, mayTake = 0;
    pool_->at(0) << "SELECT CASE WHEN r.rolsuper OR r.rolbypassrls THEN 1 ELSE 0 END, "
                    "CASE WHEN NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kez_tenant_rows') THEN 0 "
                    "WHEN pg_has_role(current_user, 'kez_tenant_rows', 'MEMBER') THEN 1 ELSE 0 END "
                    "FROM pg_roles r WHERE r.rolname = current_user",
        soci::into(bypasses), soci::into(mayTake);
    // Not bypassing: row security already holds, no role change. Bypassing but a member of
    // kez_tenant_rows: each tenant binding also switches to that role. Bypassing and not a member:
    // rowSecurity() is false.
    takeTenantRole_ = bypasses && mayTake;
    rowSecurity_ = !bypasses || mayTake;
  }
}

std::string Database::tenantSettings(long long tenantId) const {
  // The tenant is the server's own number, never request text.
  const std::string tenant = std::to_string(tenantId);
  // The third argument true makes set_config last only to the end of the current transaction;
  // tenant 42 gives SELECT set_config('kez.tenant', '42', true).
  return takeTenantRole_
             ? "SELECT set_config('kez.tenant', '" + tenant + "', true), set_config('role', 'kez_tenant_rows', true)"
             : "SELECT set_config('kez.tenant', '" + tenant + "', true)";
}

void Database::bindTenant(soci::session& sql, long long tenantId) {
  if (backend_ != Backend::Postgresql) return;
  execScript(sql, tenantSettings(tenantId));
}

Database::~Database() = default;

int Database::schemaVersion() {
  soci::session sql(*pool_);
  int version = 0;
  if (backend_ == Backend::Sqlite) {
    sql << "PRAGMA user_version", soci::into(version);
  } else {
    // COALESCE gives 0 while the version table is still empty.
    sql << "SELECT COALESCE(MAX(number), 0) FROM kez_schema_version", soci::into(version);
  }
  return version;
}

void Database::migrate(soci::session& sql) {
  const auto& list = migrations(backend_);
  if (backend_ == Backend::Postgresql) {
    // Outside the transaction, so that concurrent starts cannot both create it;
    // looked for first, so that a start on an existing database does not
    // print PostgreSQL's notice that it exists.
    int present = 0;
    sql << "SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema() AND tablename = 'kez_schema_version'",
        soci::into(present);
    if (present == 0) execScript(sql, "CREATE TABLE IF NOT EXISTS kez_schema_version (number INTEGER PRIMARY KEY)");
  }
  // On SQLite the write transaction's BEGIN IMMEDIATE makes a second starting server wait here; on
  // PostgreSQL the advisory lock below does, and it is held until commit or rollback.
  Transaction tx(*this, sql, Mode::Write);
  int version = 0;
  if (backend_ == Backend::Sqlite) {
    sql << "PRAGMA user_version", soci::into(version);
  } else {
    sql << "SELECT pg_advisory_xact_lock(" << kMigrationLock << ")";
    sql << "SELECT COALESCE(MAX(number), 0) FROM kez_schema_version", soci::into(version);
  }
  // Only migrations above the recorded version run: with version 3 and migrations 1 to 5, it runs
  // 4 and then 5.
  for (const auto& m : list) {
    if (m.number <= version) continue;
    try {
      execScript(sql, m.sql);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("migration ") + m.fileName + " failed: " + e.what());
    }
    // The new number is written in the same transaction as the migration, so a failure rolls back
    // every migration of this run and the next start begins again from the last committed number.
    if (backend_ == Backend::Sqlite) {
      execScript(sql, "PRAGMA user_version=" + std::to_string(m.number) + ";");
    } else {
      execScript(sql, "INSERT INTO kez_schema_version (number) VALUES (" + std::to_string(m.number) + ")");
    }
    version = m.number;
  }
  tx.commit();
}

namespace {

const char* postgresBegin(Mode mode) {
  return mode == Mode::Write ? "BEGIN ISOLATION LEVEL SERIALIZABLE" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
}

long long millisecondsLeft(const std::chrono::steady_clock::time_point* deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now()).count();
  // Never below 1, because a statement_timeout of 0 turns the limit off; a deadline already passed
  // gives 1 ms, so the next statement is cancelled almost at once.
  return std::max<long long>(1, left);
}

}  // namespace

void Database::begin(soci::session& sql, Mode mode) {
  if (backend_ == Backend::Sqlite) {
    if (mode == Mode::Write) {
      sql << "BEGIN IMMEDIATE";
    } else {
      sql << "BEGIN";
      // query_only stays on the connection after the transaction ends, which is why afterEnd()
      // turns it off again.
      sql << "PRAGMA query_only = 1";
    }
  } else {
    sql << postgresBegin(mode);
  }
}

void Database::beginRequest(soci::session& sql, Mode mode, const std::chrono::steady_clock::time_point* deadline,
                            std::optional<long long> tenantId) {
  if (backend_ == Backend::Sqlite) {
    begin(sql, mode);
    limitTime(sql, deadline);
    return;
  }
  // Ends with the transaction, as the tenant's settings do.
  std::string script = std::string(postgresBegin(mode)) +
                       "; SET LOCAL statement_timeout = " + std::to_string(millisecondsLeft(deadline));
  // The tenant's settings join the same script, so they go in the same round trip as BEGIN.
  if (tenantId) script += "; " + tenantSettings(*tenantId);
  try {
    execScript(sql, script);
  } catch (...) {
    // Never hand the connection back inside a transaction that failed half-begun.
    try {
      // A failing ROLLBACK is swallowed so that the original error is the one rethrown.
      execScript(sql, "ROLLBACK");
    } catch (...) {
    }
    throw;
  }
}

void Database::afterEnd(soci::session& sql, Mode mode) {
  if (backend_ != Backend::Sqlite) return;
  // A null callback removes the handler, so a later transaction on this pooled connection is not
  // interrupted by an old deadline.
  sqlite_api::sqlite3_progress_handler(static_cast<soci::sqlite3_session_backend*>(sql.get_backend())->conn_, 0,
                                       nullptr, nullptr);
  if (mode == Mode::Read) sql << "PRAGMA query_only = 0";
}

namespace {

// Asked every few thousand steps of a statement: non-zero interrupts it.
int pastDeadline(void* deadline) {
  return std::chrono::steady_clock::now() >= *static_cast<const std::chrono::steady_clock::time_point*>(deadline);
}

}  // namespace

void Database::limitTime(soci::session& sql, const std::chrono::steady_clock::time_point* deadline) {
  if (backend_ == Backend::Sqlite) {
    // SQLite calls pastDeadline every 10000 virtual machine instructions with the deadline pointer
    // as its data, so the pointer must stay valid; an interrupted statement fails with
    // SQLITE_INTERRUPT, which isTimeout() recognises.
    sqlite_api::sqlite3_progress_handler(static_cast<soci::sqlite3_session_backend*>(sql.get_backend())->conn_, 10000,
                                         pastDeadline, const_cast<std::chrono::steady_clock::time_point*>(deadline));
    return;
  }
  // Ends with the transaction.
  sql << "SET LOCAL statement_timeout = " + std::to_string(millisecondsLeft(deadline));
}

bool Database::isTimeout(const soci::soci_error& error) const {
  if (const auto* lite = dynamic_cast<const soci::sqlite3_soci_error*>(&error)) {
    // Extended SQLite result codes keep the primary code in the low byte.
    return (lite->result() & 0xff) == SQLITE_INTERRUPT;
  }
  if (const auto* pg = dynamic_cast<const soci::postgresql_soci_error*>(&error)) {
    return pg->sqlstate() == "57014";  // query_canceled
  }
  return false;
}

bool Database::isBusy(const soci::soci_error& error) const {
  if (const auto* lite = dynamic_cast<const soci::sqlite3_soci_error*>(&error)) {
    // Compared on the primary code, so extended busy and locked codes match too.
    const int code = lite->result() & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
  }
  if (const auto* pg = dynamic_cast<const soci::postgresql_soci_error*>(&error)) {
    const auto state = pg->sqlstate();
    // serialization failure, deadlock, lock not available (lock_timeout)
    return state == "40001" || state == "40P01" || state == "55P03";
  }
  return false;
}

soci::statement singleUseStatement(soci::session& sql, const std::string& text) {
  soci::statement st(sql);
  st.alloc();
  // A one-time query is not kept as a prepared statement after it runs.
  st.prepare(text, soci::details::st_one_time_query);
  return st;
}

Transaction::Transaction(Database& database, soci::session& sql, Mode mode)
    : database_(database), sql_(sql), mode_(mode) {
  database_.begin(sql_, mode_);
}

// Rolls back only when commit() was not reached, but always undoes the connection settings,
// swallowing errors because a destructor must not throw.
Transaction::~Transaction() {
  if (open_) {
    try {
      sql_ << "ROLLBACK";
    } catch (...) {
      // The connection is already out of its transaction (SQLite rolls back on
      // some errors by itself).
    }
  }
  try {
    database_.afterEnd(sql_, mode_);
  } catch (...) {
  }
}

void Transaction::commit() {
  sql_ << "COMMIT";
  // open_ is cleared only after COMMIT succeeds; if COMMIT throws, the destructor still tries
  // ROLLBACK.
  open_ = false;
}

}  // namespace kez::server
