#pragma once

#include <optional>
#include <string>

#include "updater/check_reply.h"
#include "updater/layout.h"
#include "updater/platform.h"
#include "updater/settings.h"

namespace kez::updater {

struct LocalVersion {
  std::string text;          // normalized: "+" read as ".", "0.0.0.0" when unknown
  bool unreadable = false;   // the client is there but its version could not be read
};
LocalVersion readLocalVersion(Platform& platform, const InstallLayout& layout);

// The check request's path for a normalized local version.
std::string checkPath(const std::string& localVersion);

struct CheckResult {
  bool ok = false;  // false: no connection, wrong key, status not 200 or empty body
  UpdateInfo info;
  bool updateAvailable = false;
  std::string error;  // diagnostics only
};

// Asks the update server for the newest release, with the download's time-outs.
CheckResult checkForUpdate(Platform& platform, const UpdateSettings& settings, const std::string& localVersion);

}  // namespace kez::updater
