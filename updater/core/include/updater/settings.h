#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/manifest.h"
#include "updater/platform.h"

namespace kez::updater {

// Where the update server is, which TLS keys it may show and which keys sign
// releases. Built in; a build made for tests (KEZ_UPDATER_OVERRIDES) also takes
// them from the environment (KEZ_UPDATE_HOST, KEZ_UPDATE_PIN, KEZ_UPDATE_KEYS)
// and then from "KEZUpdater.ini" beside the updater (host=, pin=, keys=). A
// release build ignores both: whoever can write into the install folder or set
// a user's environment must not be able to redirect updates.
struct UpdateSettings {
  std::string host;
  std::uint16_t port = 443;
  std::vector<std::string> pins;  // 64 lower-case hexadecimal digits each: current and backup
  std::vector<PublicKey> releaseKeys;  // current and backup

  HttpTarget target() const { return {host, port, pins}; }
};

inline constexpr const char* kSettingsFileName = "KEZUpdater.ini";
inline constexpr const char* kHostVariable = "KEZ_UPDATE_HOST";
inline constexpr const char* kPinVariable = "KEZ_UPDATE_PIN";
inline constexpr const char* kKeysVariable = "KEZ_UPDATE_KEYS";

// What the build carries: pins and keys are lists separated by "," or ";".
struct BuiltSettings {
  std::string host;
  std::string pins;
  std::string keys;
  bool overridesAllowed = false;
};

// "host" or "host:port" ("[::1]:port" for an IPv6 address); empty when malformed.
struct HostPort {
  std::string host;
  std::uint16_t port = 443;
};
std::optional<HostPort> parseHostPort(std::string_view text);

// The value of `key=` in an INI text (first match, blanks trimmed, a [section]
// line ignored, ";" and "#" lines are comments).
std::optional<std::string> iniValue(std::string_view ini, std::string_view key);

// The overrides a test build reads, in the order they apply.
struct SettingsOverrides {
  std::optional<std::string> envHost, envPins, envKeys;
  std::optional<std::string> iniText;
};

// Applies the overrides in order when the build allows them. A malformed
// override is ignored (a list with one malformed entry too); pins are stored
// in lower case.
UpdateSettings resolveSettings(const BuiltSettings& built, const SettingsOverrides& overrides);

// resolveSettings with the environment and the file beside the executable;
// neither is even read when the build does not allow overrides.
UpdateSettings loadSettings(Platform& platform, const BuiltSettings& built);

}  // namespace kez::updater
