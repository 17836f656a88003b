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

std::string checkPath(const std::string& localVersion) {
  // The version comes from a file on disk: anything but the characters of a
  // plain path segment is escaped so that it cannot change the request.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string path = "/api/sysboot/check/KEZ_ACC/";
  for (unsigned char c : localVersion) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_' || c == '~';
    if (plain) {
      path.push_back(static_cast<char>(c));
    } else {
      path.push_back('%');
      path.push_back(kHex[c >> 4]);
      path.push_back(kHex[c & 15]);
    }
  }
  return path;
}

namespace {

class BodyCollector final : public HttpReceiver {
 public:
  bool begin(int status, std::optional<std::uint64_t>) override {
    status_ = status;
    return status == 200;
  }
  bool piece(std::span<const std::byte> bytes) override {
    body_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  }
  int status_ = 0;
  std::string body_;
};

}  // namespace

CheckResult checkForUpdate(Platform& platform, const UpdateSettings& settings, const std::string& localVersion) {
  CheckResult result;
  BodyCollector body;
  const HttpResult http = platform.httpGet(settings.target(), checkPath(localVersion), HttpTimeouts{}, body);
  // The body is read until the server stops sending or a read fails; what
  // arrived is used, and an empty reply fails the check.
  if (http.outcome != HttpOutcome::Complete && http.outcome != HttpOutcome::BrokenOff) {
    result.error = http.outcome == HttpOutcome::Refused ? "status " + std::to_string(body.status_) : http.error;
    return result;
  }
  if (body.body_.empty()) {
    result.error = "empty reply";
    return result;
  }
  result.ok = true;
  result.info = parseCheckReply(body.body_);
  result.updateAvailable = isNewerVersion(result.info.version, localVersion);
  return result;
}

}  // namespace kez::updater
