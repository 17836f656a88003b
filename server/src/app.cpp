#include "app.h"

#include <filesystem>

#include "areas.h"
#include "book_store.h"
#include "crypto.h"
#include "demo.h"
#include "tls_setup.h"

namespace kez::server {

namespace fs = std::filesystem;

Application::Application(const CliOptions& options, std::ostream& out, LogSink log) {
  // A folder we create is the owner's only; an existing one keeps the mode
  // its owner gave it.
  if (!fs::exists(options.dataDir)) {
    fs::create_directories(options.dataDir);
    fs::permissions(options.dataDir, fs::perms::owner_all, fs::perm_options::replace);
  }
  settings_ = loadSettings(options.dataDir);
  if (!options.database.empty()) settings_.database = options.database;
  initCrypto();

  const auto tls = ensureTls(options.dataDir);
  out << "ca: " << fs::absolute(tls.caCertificate).string() << std::endl;

  const auto target =
      settings_.database.empty() ? databaseTarget((options.dataDir / "kez.db").string()) : databaseTarget(settings_.database);
  if (target.backend != Backend::Postgresql && !settings_.database.empty()) {
    throw std::runtime_error("settings.json: database must be a postgresql:// URI");
  }
  database_ = std::make_unique<Database>(target, settings_);
  if (target.backend == Backend::Postgresql && !database_->rowSecurity()) {
    log("warning: the database role bypasses row-level security and may not take the role kez_tenant_rows; "
        "tenants are kept apart by the server's statements alone (grant kez_tenant_rows to the role)");
  }
  purgeExpired(*database_, settings_);
  fillSearchColumns(*database_);
  if (options.demo) {
    const auto demo = prepareDemo(*database_, settings_);
    out << "user: " << demo.user << std::endl;
    out << "password: " << demo.password << std::endl;
  }

  server_ = std::make_unique<HttpServer>(*database_, settings_, tls.certificate.string(), tls.privateKey.string(),
                                         standardAreas(), std::move(log));
  port_ = server_->bind(options.host, options.port);
  const bool v6 = options.host.find(':') != std::string::npos;
  out << "listening: https://" << (v6 ? "[" + options.host + "]" : options.host) << ':' << port_ << std::endl;
}

Application::~Application() = default;

}  // namespace kez::server
