#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "updater/platform.h"

namespace kez::updater {

// Where the update server is and which key it must show. Built in, then
// overridden by the environment (KEZ_UPDATE_HOST, KEZ_UPDATE_PIN), then by
// "KEZUpdater.ini" beside the updater (lines host=... and pin=...).
struct UpdateSettings {
  std::string host;
  std::uint16_t port = 443;
  std::string pinSha256Hex;  // 64 lower-case hexadecimal digits

  HttpTarget target() const { return {host, port, pinSha256Hex}; }
};

inline constexpr const char* kSettingsFileName = "KEZUpdater.ini";
inline constexpr const char* kHostVariable = "KEZ_UPDATE_HOST";
inline constexpr const char* kPinVariable = "KEZ_UPDATE_PIN";

// "host" or "host:port" ("[::1]:port" for an IPv6 address); empty when malformed.
struct HostPort {
  std::string host;
  std::uint16_t port = 443;
};
std::optional<HostPort> parseHostPort(std::string_view text);

// The value of `key=` in an INI text (first match, blanks trimmed, a [section]
// line ignored, ";" and "#" lines are comments).
std::optional<std::string> iniValue(std::string_view ini, std::string_view key);

// Applies the overrides in order. A malformed override is ignored; the pin is
// stored in lower case.
UpdateSettings resolveSettings(std::string_view builtHost, std::string_view builtPin,
                               std::optional<std::string> envHost, std::optional<std::string> envPin,
                               std::optional<std::string> iniText);

// resolveSettings with the environment and the file beside the executable.
UpdateSettings loadSettings(Platform& platform, std::string_view builtHost, std::string_view builtPin);

}  // namespace kez::updater
