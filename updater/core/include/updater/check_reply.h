#pragma once

#include <string>
#include <string_view>

namespace kez::updater {

// What the check request tells about the newest release (UTF-8 texts).
struct UpdateInfo {
  std::string version;
  std::string url;
  std::string sha256;
  std::string notes;
  std::string uploadDate;
  std::string releaseDate;
  bool mandatory = false;
};

// The value of `key` in the reply, found by a plain scan rather than a JSON
// parser: the first quoted occurrence of the key wins; a string value runs to
// the next double quote (no escapes); true and false are read as words; a
// number, null or anything missing gives "".
std::string scanReplyKey(std::string_view reply, std::string_view key);

// All keys of the reply; `mandatory` is true exactly when its value is "true".
UpdateInfo parseCheckReply(std::string_view reply);

}  // namespace kez::updater
