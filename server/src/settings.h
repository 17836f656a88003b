#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace kez::server {

// Seconds since the Unix epoch; the server reads time only through this so
// that tests can move it.
using Clock = std::function<std::int64_t()>;
std::int64_t systemNow();

struct Settings {
  std::chrono::seconds accessTokenLifetime{15 * 60};
  std::chrono::seconds refreshTokenLifetime{30 * 24 * 60 * 60};
  // argon2id cost; 0 means libsodium's INTERACTIVE limits.
  unsigned long long argon2OpsLimit = 0;
  std::size_t argon2MemLimit = 0;
  std::size_t maxBodyBytes = 2 * 1024 * 1024;
  int threads = 8;
  int busyTimeoutSeconds = 10;
  Clock now = systemNow;
};

// The optional file DIR/settings.json: a JSON object with any of the keys
// accessTokenSeconds, refreshTokenSeconds, argon2OpsLimit, argon2MemLimitBytes,
// maxBodyBytes, threads. Unknown keys and bad values throw std::runtime_error.
Settings loadSettings(const std::filesystem::path& dataDir);

}  // namespace kez::server
