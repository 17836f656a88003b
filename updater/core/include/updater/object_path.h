#pragma once

#include <string>
#include <string_view>

namespace kez::updater {

// The path to request for a package address: from the first "/" at or after
// the ninth character (past "https://" and the first character of the host);
// "/" when there is none. The address's scheme and host are never used: the
// package always comes from the configured update host.
std::string objectPath(std::string_view url);

}  // namespace kez::updater
