/*
 * Turns configuration text into an UpdateSettings value made of a host with its port, a list of
 * key pins and a list of release keys. resolveSettings applies the built-in texts first. Only when
 * the build allows overrides does it then apply the environment and, last of all, the settings
 * file, so a later source replaces an earlier one field by field. A text that fails to parse
 * leaves its field as it was rather than clearing it. loadSettings asks the Platform for override
 * texts only when they will be used.
 */
#include "updater/settings.h"

#include <charconv>

#include "updater/sha256.h"

namespace kez::updater {

namespace {

// An all-blank input gives an empty view; " a \r\n" gives "a".
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Colons are let through so that an IPv6 address taken from between brackets passes; an empty host
// fails.
bool validHostText(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == ':';
    if (!ok) return false;
  }
  return true;
}

// After trimming, exactly 64 hex digits; uppercase is folded to lowercase so "AB…" and "ab…" give
// the same pin, and any other character rejects the whole pin.
std::optional<std::string> normalizedPin(std::string_view text) {
  text = trim(text);
  if (text.size() != 64) return std::nullopt;
  std::string out;
  for (char c : text) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::optional<HostPort> parseHostPort(std::string_view text) {
  text = trim(text);
  HostPort out;
  std::string_view portText;
  // Bracketed form such as "[::1]:8443": the host is the text between the brackets, and anything
  // after "]" must be ":" followed by a port.
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = std::string(text.substr(1, close - 1));
    const auto rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return std::nullopt;
      portText = rest.substr(1);
      if (portText.empty()) return std::nullopt;
    }
  } else {
    // Unbracketed form allows at most one colon: "example.org:8443" splits into host and port,
    // while "::1" has two colons and is refused.
    const auto colon = text.find(':');
    if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos)
      return std::nullopt;  // a bare IPv6 address needs its brackets
    // With no colon, substr(0, npos) takes the whole text as the host and the port keeps the
    // HostPort default.
    out.host = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) {
      portText = text.substr(colon + 1);
      if (portText.empty()) return std::nullopt;
    }
  }
  if (!validHostText(out.host)) return std::nullopt;
  if (!portText.empty()) {
    unsigned value = 0;
    // from_chars must consume every character, so "80x" fails, and 0 or anything above 65535 fails
    // as well.
    const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
    if (ec != std::errc() || end != portText.data() + portText.size() || value == 0 || value > 65535)
      return std::nullopt;
    out.port = static_cast<std::uint16_t>(value);
  }
  return out;
}

// Scans line by line and returns the first line whose trimmed key matches exactly and
// case-sensitively. Section headers are skipped, not tracked, so a key matches in any section.
// "pin = ab" gives "ab"; "pin =" gives an empty string, not nullopt.
std::optional<std::string> iniValue(std::string_view ini, std::string_view key) {
  while (!ini.empty()) {
    const auto eol = ini.find('\n');
    std::string_view line = trim(ini.substr(0, eol));
    ini = eol == std::string_view::npos ? std::string_view{} : ini.substr(eol + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[') continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (trim(line.substr(0, eq)) == key) return std::string(trim(line.substr(eq + 1)));
  }
  return std::nullopt;
}

namespace {

// Every entry of a "," or ";" separated list, or nothing when one is malformed.
template <typename T>
std::optional<std::vector<T>> parseList(std::string_view text, std::optional<T> (*parse)(std::string_view)) {
  // Empty items are skipped, so "a,,b;" gives two entries; a text with no entries at all is
  // treated as malformed, so a blank value cannot empty a list.
  std::vector<T> out;
  while (!text.empty()) {
    const auto end = text.find_first_of(",;");
    const auto item = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (item.empty()) continue;
    auto value = parse(item);
    if (!value) return std::nullopt;
    out.push_back(std::move(*value));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

UpdateSettings resolveSettings(const BuiltSettings& built, const SettingsOverrides& overrides) {
  UpdateSettings s;
  // Host and port are replaced together, so an override written without a port also replaces an
  // earlier port with the parsed default.
  auto applyHost = [&](const std::optional<std::string>& text) {
    if (!text) return;
    if (auto hp = parseHostPort(*text)) {
      s.host = hp->host;
      s.port = hp->port;
    }
  };
  auto applyPins = [&](const std::optional<std::string>& text) {
    if (!text) return;
    if (auto pins = parseList(*text, normalizedPin)) s.pins = std::move(*pins);
  };
  auto applyKeys = [&](const std::optional<std::string>& text) {
    if (!text) return;
    if (auto keys = parseList(*text, parsePublicKey)) s.releaseKeys = std::move(*keys);
  };
  applyHost(built.host);
  applyPins(built.pins);
  applyKeys(built.keys);
  // A build without overrides ignores every override field, even ones the caller filled in.
  if (!built.overridesAllowed) return s;
  applyHost(overrides.envHost);
  applyPins(overrides.envPins);
  applyKeys(overrides.envKeys);
  // The file is applied after the environment, so its values win when both are set.
  if (overrides.iniText) {
    applyHost(iniValue(*overrides.iniText, "host"));
    applyPins(iniValue(*overrides.iniText, "pin"));
    applyKeys(iniValue(*overrides.iniText, "keys"));
  }
  return s;
}

// Nothing is read from the environment or the disk when overrides are disallowed; the settings
// file is looked for beside the executable.
UpdateSettings loadSettings(Platform& platform, const BuiltSettings& built) {
  SettingsOverrides overrides;
  if (built.overridesAllowed) {
    overrides.envHost = platform.environment(kHostVariable);
    overrides.envPins = platform.environment(kPinVariable);
    overrides.envKeys = platform.environment(kKeysVariable);
    overrides.iniText = platform.readSmallFile(platform.executableDir() / kSettingsFileName);
  }
  return resolveSettings(built, overrides);
}

}  // namespace kez::updater
