#include "updater/object_path.h"

namespace kez::updater {

std::string objectPath(std::string_view url) {
  // Characters, not bytes: a UTF-8 continuation byte does not start one.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < url.size(); ++i) {
    const auto byte = static_cast<unsigned char>(url[i]);
    if ((byte & 0xC0) == 0x80) continue;
    ++characters;
    if (characters >= 9 && url[i] == '/') return std::string(url.substr(i));
  }
  return "/";
}

}  // namespace kez::updater
