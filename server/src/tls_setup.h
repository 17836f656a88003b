#pragma once

#include <filesystem>

namespace kez::server {

struct TlsFiles {
  std::filesystem::path caCertificate;  // what clients trust
  std::filesystem::path certificate;    // the server's, for 127.0.0.1 and localhost
  std::filesystem::path privateKey;
};

// Makes sure DIR/tls holds a local certificate authority and a server
// certificate it signed: created on first start, the server certificate
// renewed when it is near its end. Keys are readable by the owner only.
TlsFiles ensureTls(const std::filesystem::path& dataDir);

}  // namespace kez::server
