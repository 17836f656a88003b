#pragma once

#include <vector>

namespace kez::server {

struct Migration {
  int number;
  const char* fileName;
  const char* sql;
};

// The numbered migrations compiled in, in ascending order.
const std::vector<Migration>& migrations();

}  // namespace kez::server
