#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kez::update_server {

// One release: a folder holding release.json, kez.zip, and the signed
// manifest and its signature as scripts/package wrote them. The server never
// signs: it serves the two files as they are.
struct Release {
  std::string version;  // dotted, as the updater compares it
  std::string sha256;   // lower-case hexadecimal
  std::string notes;
  std::string uploadDate;
  std::string releaseDate;
  bool mandatory = false;
  std::filesystem::path package;
  std::filesystem::path manifest;   // "manifest"
  std::filesystem::path signature;  // "manifest.sig"
};

// Reads every subfolder of `dir` that holds a valid release.json and kez.zip;
// others are skipped (a release being copied in is not offered half written).
std::vector<Release> scanReleases(const std::filesystem::path& dir);

// The releases of `dir` as scanReleases reads them, read again only when a
// release folder, its release.json or its kez.zip appears, goes or changes
// (size or modification time), not on every request.
class ReleaseCache {
 public:
  explicit ReleaseCache(std::filesystem::path dir) : dir_(std::move(dir)) {}
  std::vector<Release> current();

 private:
  std::string fingerprint() const;
  std::filesystem::path dir_;
  std::mutex mutex_;
  std::optional<std::string> seen_;
  std::vector<Release> releases_;
};

// The newest of the releases by version number; empty when there is none.
std::optional<Release> newestRelease(const std::vector<Release>& releases);

// The check reply: each key once, "/" not escaped, `mandatory` last.
std::string checkReply(const Release& release, const std::string& baseUrl);

// SHA-256 of the certificate's SubjectPublicKeyInfo (DER), lower-case hex: the
// updater's pin.
std::string publicKeyPin(const std::filesystem::path& certificatePem);

// The TLS key, read from its file and never replaced: updaters pin it. The
// certificate beside it is (re)issued on the same key when it is missing, does
// not belong to the key or is within 30 days of its end.
struct TlsIdentity {
  std::filesystem::path key;
  std::filesystem::path certificate;
};
TlsIdentity loadTlsIdentity(const std::filesystem::path& keyFile, const std::filesystem::path& dataDir);
// Creates a new P-256 key in `keyFile`, readable by the owner only; refuses when the file exists.
void createTlsKey(const std::filesystem::path& keyFile);

struct Options {
  std::filesystem::path releasesDir;
  std::filesystem::path dataDir;
  std::filesystem::path tlsKey;  // default: DATA/tls-key.pem
  std::string host = "127.0.0.1";
  int port = 7294;
  // The address written into package URLs; the listening address when empty.
  std::string publicBase;
  // Bytes per second for each package download; 0 = unlimited. For trying the
  // updater's progress on a fast local link.
  std::uint64_t rateLimit = 0;
  // From the first byte of a request (or the end of the previous reply) until
  // its handler starts; a slower client is cut off.
  std::chrono::milliseconds requestLimit{10000};
  // One line per request; standard error when empty.
  std::function<void(const std::string&)> log;
};

// Throws std::invalid_argument with a message for the user.
Options parseOptions(const std::vector<std::string>& args);
std::string usageText();

class UpdateServer {
 public:
  // Reads the TLS key (never creates one) and renews its certificate as needed.
  explicit UpdateServer(Options options);
  ~UpdateServer();
  const std::string& pin() const;
  // Binds; returns the port (the free one chosen for port 0).
  int bind();
  // Serves until stop().
  bool run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kez::update_server
