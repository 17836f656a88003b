#include "app.h"

#include <filesystem>

#include "crypto.h"
#include "demo.h"
#include "tls_setup.h"

namespace kez::server {

namespace fs = std::filesystem;

Application::Application(const CliOptions& options, std::ostream& out, LogSink log) {
  fs::create_directories(options.dataDir);
  fs::permissions(options.dataDir, fs::perms::owner_all, fs::perm_options::replace);
  settings_ = loadSettings(options.dataDir);
  initCrypto();

  const auto tls = ensureTls(options.dataDir);
  out << "ca: " << fs::absolute(tls.caCertificate).string() << std::endl;

  database_ = std::make_unique<Database>(options.dataDir / "kez.db", settings_);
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
