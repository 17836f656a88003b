/*
 * Reads the installed client's version, then fetches the signed release manifest and its signature
 * from the update host, checks them against the trusted release keys and the versions already
 * accepted, and reports whether the manifest's version is newer than the local one. Each body is
 * collected by BodyCollector, which refuses anything but status 200 and any body over its byte
 * limit. The highest version accepted from the signing key is written durably before the result is
 * returned, so a refusal to record it stops the update.
 */
#include "updater/check.h"

#include "updater/version.h"

namespace kez::updater {

LocalVersion readLocalVersion(Platform& platform, const InstallLayout& layout) {
  LocalVersion local;
  const auto exe = layout.clientExecutable();
  if (platform.isRegularFile(exe)) {
    const VersionRead read = platform.readProductVersion(exe);
    if (read.kind == VersionRead::Kind::Read)
      local.text = read.text;
    else
      local.unreadable = true;
  }
  local.text = normalizeVersion(local.text);
  return local;
}

std::string packagePath(const std::string& version) { return "/api/sysboot/package/KEZ_ACC/" + version + "/kez.zip"; }

namespace {

class BodyCollector final : public HttpReceiver {
 public:
  explicit BodyCollector(std::size_t limit) : limit_(limit) {}
  bool begin(int status, std::optional<std::uint64_t> length) override {
    status_ = status;
    // A response without a length is let through here; piece() then enforces the limit as the body
    // arrives.
    return status == 200 && (!length || *length <= limit_);
  }
  bool piece(std::span<const std::byte> bytes) override {
    // With a limit of 64, 60 bytes held and a piece of 8, 68 exceeds it and the transfer stops.
    if (body_.size() + bytes.size() > limit_) return false;
    body_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  }
  int status_ = 0;
  std::string body_;

 private:
  std::size_t limit_;
};

// The whole body of a small file, or the reason it is not there.
std::optional<std::string> fetch(Platform& platform, const UpdateSettings& settings, const std::string& path,
                                 std::size_t limit, std::string& error) {
  BodyCollector body(limit);
  const HttpResult http = platform.httpGet(settings.target(), path, HttpTimeouts{}, body);
  if (http.outcome != HttpOutcome::Complete) {
    // Refused means begin() returned false, so the remembered status explains it; an over-long 200
    // response therefore reports "status 200".
    error = http.outcome == HttpOutcome::Refused ? path + ": status " + std::to_string(body.status_)
                                                 : path + ": " + http.error;
    return std::nullopt;
  }
  return std::move(body.body_);
}

}  // namespace

CheckResult checkForUpdate(Platform& platform, const UpdateSettings& settings, const InstallLayout& layout,
                           const std::string& localVersion) {
  CheckResult result;
  const auto manifest = fetch(platform, settings, kManifestPath, kManifestMaxSize, result.error);
  if (!manifest) return result;
  if (manifest->empty()) {
    result.error = "empty manifest";
    return result;
  }
  // A missing signature is a refusal like a wrong one, not a network failure.
  std::string ignored;
  // A failed fetch yields an empty signature, which has the wrong length and never verifies.
  const auto signature = fetch(platform, settings, kSignaturePath, kSignatureSize, ignored).value_or("");
  // From here ok means the manifest was fetched; a refusal is reported through `refusal` instead.
  result.ok = true;

  AcceptedVersions accepted =
      parseAcceptedVersions(platform.readSmallFile(layout.acceptedVersions()).value_or(std::string()));
  ManifestCheck check =
      checkManifest(*manifest, signature, settings.releaseKeys, platform.unixTime(), accepted, localVersion);
  result.refusal = check.refusal;
  if (check.refusal != ManifestRefusal::None) {
    result.error = refusalText(check.refusal);
    return result;
  }
  // operator[] adds an empty entry for a key not yet recorded, which the empty() test treats as
  // its first acceptance.
  auto& highest = accepted[check.signer];
  if (highest.empty() || isNewerVersion(check.manifest.version, highest)) {
    highest = check.manifest.version;
    // Remembered before anything is downloaded: a later, older manifest from
    // this key is a rollback even if this update is never installed.
    if (auto r = platform.writeFileDurably(layout.acceptedVersions(), acceptedVersionsText(accepted)); !r) {
      result.refusal = ManifestRefusal::NotRecorded;
      result.error = std::string(refusalText(result.refusal)) + ": " + r.error;
      return result;
    }
  }
  result.info = std::move(check.manifest);
  // Compared with the caller's localVersion, not with the recorded highest version.
  result.updateAvailable = isNewerVersion(result.info.version, localVersion);
  return result;
}

}  // namespace kez::updater
