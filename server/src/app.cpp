/*
 * Starts the server and runs the backup and restore commands. The Application constructor works in
 * a fixed order: it makes the data folder, takes a shared lock on it, loads settings, prepares
 * crypto and TLS, opens the database, purges expired rows, fills search columns, prepares the
 * optional demo, starts the optional backup schedule and binds the HTTP server. Other programs
 * read the lines it prints on `out`. runBackupCommand uses the same settings and database choice,
 * but it takes no lock and starts no server.
 */
#include "app.h"

#include <filesystem>

#include "areas.h"
#include "book_store.h"
#include "crypto.h"
#include "demo.h"
#include "tls_setup.h"

namespace kez::server {

namespace fs = std::filesystem;

namespace {

void makeDataFolder(const fs::path& dataDir) {
  // A folder we create is the owner's only; an existing one keeps the mode
  // its owner gave it.
  if (!fs::exists(dataDir)) {
    fs::create_directories(dataDir);
    // Only the last folder gets the owner-only mode. Any parent folders that create_directories
    // makes keep the process's default mode.
    fs::permissions(dataDir, fs::perms::owner_all, fs::perm_options::replace);
  }
}

// A database named on the command line replaces the one in settings.json. An empty option leaves
// the file's value in place.
Settings settingsOf(const CliOptions& options) {
  Settings settings = loadSettings(options.dataDir);
  if (!options.database.empty()) settings.database = options.database;
  return settings;
}

// With no database named, the target is kez.db in the data folder. A named database whose target
// is not PostgreSQL is refused, so a file database can only be this default one.
DatabaseTarget targetOf(const CliOptions& options, const Settings& settings) {
  const auto target = settings.database.empty() ? databaseTarget((options.dataDir / "kez.db").string())
                                                : databaseTarget(settings.database);
  if (target.backend != Backend::Postgresql && !settings.database.empty()) {
    throw std::runtime_error("settings.json: database must be a postgresql:// URI");
  }
  return target;
}

}  // namespace

Application::Application(const CliOptions& options, std::ostream& out, LogSink log) {
  makeDataFolder(options.dataDir);
  // tryTake gives back an empty value when the shared lock cannot be had; the constructor then
  // stops before reading settings or touching the database.
  lock_ = DataFolderLock::tryTake(options.dataDir, DataFolderLock::Kind::shared);
  if (!lock_) throw std::runtime_error("a restore is running on " + options.dataDir.string());
  settings_ = settingsOf(options);
  initCrypto();

  const auto tls = ensureTls(options.dataDir);
  out << "ca: " << fs::absolute(tls.caCertificate).string() << std::endl;

  const auto target = targetOf(options, settings_);
  database_ = std::make_unique<Database>(target, settings_);
  if (target.backend == Backend::Postgresql && !database_->rowSecurity()) {
    log("warning: the database role bypasses row-level security and may not take the role kez_tenant_rows; "
        "tenants are kept apart by the server's statements alone (grant kez_tenant_rows to the role)");
  }
  // Runs once, before the server takes any request; after this each request purges only its own
  // rows.
  purgeExpired(*database_, settings_);
  fillSearchColumns(*database_);
  if (options.demo) {
    const auto demo = prepareDemo(*database_, settings_);
    out << "user: " << demo.user << std::endl;
    out << "password: " << demo.password << std::endl;
  }

  // A zero or negative interval means no scheduled backups, and backups_ stays null.
  if (settings_.backupInterval.count() > 0) {
    backups_ = std::make_unique<BackupSchedule>(target, settings_, options.dataDir, log);
  }
  server_ = std::make_unique<HttpServer>(*database_, settings_, tls.certificate.string(), tls.privateKey.string(),
                                         standardAreas(), std::move(log));
  port_ = server_->bind(options.host, options.port);
  const bool v6 = options.host.find(':') != std::string::npos;
  out << "listening: https://" << (v6 ? "[" + options.host + "]" : options.host) << ':' << port_ << std::endl;
}

Application::~Application() = default;

int runBackupCommand(const CliOptions& options, std::ostream& out) {
  const Settings settings = settingsOf(options);
  const DatabaseTarget target = targetOf(options, settings);
  std::optional<std::string> passphrase;
  if (!options.passphraseFile.empty()) passphrase = readPassphraseFile(options.passphraseFile);
  // A backup returns here without touching the data folder. Only a restore goes on, and it makes
  // the folder first.
  if (options.command == CliOptions::Command::backup) {
    const auto header = backupDatabase(target, options.backupFile, passphrase);
    out << "backup: " << fs::absolute(options.backupFile).string() << std::endl;
    out << "schema: " << header.schemaVersion << std::endl;
    return 0;
  }
  makeDataFolder(options.dataDir);
  const auto outcome = restoreDatabase(target, settings, options.dataDir, options.backupFile, passphrase);
  out << "restored: " << fs::absolute(options.backupFile).string() << std::endl;
  out << "schema: " << outcome.header.schemaVersion << " -> " << outcome.schemaVersion << std::endl;
  // The "previous:" line appears only when the restore reports a path for what it replaced.
  if (!outcome.previous.empty()) out << "previous: " << fs::absolute(outcome.previous).string() << std::endl;
  return 0;
}

}  // namespace kez::server
