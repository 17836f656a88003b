#pragma once

#include <optional>
#include <string>

#include "updater/layout.h"
#include "updater/manifest.h"
#include "updater/platform.h"
#include "updater/settings.h"

namespace kez::updater {

struct LocalVersion {
  std::string text;          // normalized: "+" read as ".", "0.0.0.0" when unknown
  bool unreadable = false;   // the client is there but its version could not be read
};
LocalVersion readLocalVersion(Platform& platform, const InstallLayout& layout);

// Where the update server keeps the newest release's manifest and signature,
// and a release's package.
inline constexpr const char* kManifestPath = "/api/sysboot/manifest/KEZ_ACC";
inline constexpr const char* kSignaturePath = "/api/sysboot/manifest/KEZ_ACC.sig";
std::string packagePath(const std::string& version);

struct CheckResult {
  bool ok = false;  // false: no connection, wrong key, status not 200 or empty body
  // Set when the manifest arrived but is not to be trusted: nothing is offered.
  ManifestRefusal refusal = ManifestRefusal::None;
  Manifest info;  // the accepted manifest
  bool updateAvailable = false;
  std::string error;  // diagnostics only
};

// Fetches the newest release's manifest and signature, with the download's
// time-outs, and checks them against the built-in keys and the versions
// already accepted (layout.acceptedVersions(), updated when one is accepted).
CheckResult checkForUpdate(Platform& platform, const UpdateSettings& settings, const InstallLayout& layout,
                           const std::string& localVersion);

}  // namespace kez::updater
