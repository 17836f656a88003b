#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kez::updater {

// A client version as four integers: major.minor.patch.build.
using VersionNumbers = std::array<long long, 4>;

// The version text as it is sent and compared: every "+" becomes "." (the
// client writes 1.4.2+17), and an empty text becomes "0.0.0.0".
std::string normalizeVersion(std::string_view text);

// Reads up to four integers the way "%d.%d.%d.%d" does: "+" counts as ".",
// reading stops at the first piece that does not fit and what is left is 0.
VersionNumbers parseVersion(std::string_view text);

// True exactly when `server` is greater than `local`.
bool isNewerVersion(std::string_view server, std::string_view local);

}  // namespace kez::updater
