/*
 * Pulls single values out of a check reply by plain text search, without parsing it as JSON.
 * scanReplyKey finds the first occurrence of the quoted key, skips to the colon and reads either a
 * quoted string or a literal true/false. parseCheckReply fills UpdateInfo from these; any missing
 * key leaves its field empty.
 */
#include "updater/check_reply.h"

namespace kez::updater {

std::string scanReplyKey(std::string_view reply, std::string_view key) {
  std::string quoted;
  quoted.reserve(key.size() + 2);
  quoted.append(1, '"').append(key).append(1, '"');
  const auto at = reply.find(quoted);
  if (at == std::string_view::npos) return {};
  const auto colon = reply.find(':', at + quoted.size());
  if (colon == std::string_view::npos) return {};
  // The value begins at the first quote, t, f, n or digit after the colon.
  const auto start = reply.find_first_of("\"tfn0123456789", colon + 1);
  if (start == std::string_view::npos) return {};
  if (reply[start] == '"') {
    const auto end = reply.find('"', start + 1);
    // The string ends at the next quote; without one, the rest of the reply is taken.
    return std::string(reply.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
  }
  const auto rest = reply.substr(start);
  if (rest.starts_with("true")) return "true";
  if (rest.starts_with("false")) return "false";
  // Numbers and null give an empty text, so only a literal true sets mandatory.
  return {};
}

UpdateInfo parseCheckReply(std::string_view reply) {
  UpdateInfo info;
  info.version = scanReplyKey(reply, "version");
  info.url = scanReplyKey(reply, "url");
  info.sha256 = scanReplyKey(reply, "sha256");
  info.notes = scanReplyKey(reply, "notes");
  info.uploadDate = scanReplyKey(reply, "uploadDate");
  info.releaseDate = scanReplyKey(reply, "releaseDate");
  info.mandatory = scanReplyKey(reply, "mandatory") == "true";
  return info;
}

}  // namespace kez::updater
