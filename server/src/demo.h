#pragma once

#include <string>

#include "database.h"
#include "settings.h"

namespace kez::server {

struct DemoCredentials {
  std::string user;
  std::string password;
};

// Creates the demo company, its fiscal year for the current Jalali year and
// its user, once per data folder; then gives that user a fresh random
// password (only its hash is stored) and ends its sessions.
DemoCredentials prepareDemo(Database& database, const Settings& settings);

}  // namespace kez::server
