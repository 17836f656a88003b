#pragma once

#include <vector>

namespace kez::server {

enum class Backend;

struct Migration {
  int number;
  const char* fileName;
  const char* sql;
};

// The numbered migrations of a back end compiled in, in ascending order.
const std::vector<Migration>& migrations(Backend backend);

}  // namespace kez::server
