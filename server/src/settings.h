#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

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
  // The token a sign-up hands out for registering its tenant.
  std::chrono::seconds registrationTokenLifetime{60 * 60};
  // A session ends this long after its sign-in, however often it is renewed.
  std::chrono::seconds sessionMaxLifetime{90 * 24 * 60 * 60};
  // Failed sign-ins within the window after which further attempts wait.
  int failedSignInsPerUser = 5;
  int failedSignInsPerAddress = 30;
  std::chrono::seconds failedSignInWindow{15 * 60};
  // Connections: one wait for the peer (TLS handshake, a read), the idle
  // time of a kept-alive connection, and the whole of one request from its
  // first byte (or the end of the previous one) until its handler starts.
  std::chrono::milliseconds ioTimeout{1000};
  std::chrono::seconds keepAliveIdle{2};
  std::chrono::seconds requestLimit{10};
  // Per signed-in user: requests served at once, and heavy requests (the
  // journal, a browse with dates, a page of many lines) in a minute; past
  // either the request is refused with 429.
  int requestsInFlightPerUser = 4;
  int heavyRequestsPerMinute = 30;
  // The time a request's statements may take: past it the request is ended
  // with 503, its transaction rolled back.
  std::chrono::milliseconds handlerBudget{15000};
  // Lines one voucher may hold.
  long long maxLinesPerVoucher = 100'000;
  // Whether changes to the books are recorded in the audit trail. Always on
  // in a server; settings.json does not read it: off only to measure what the
  // trail costs.
  bool keepAuditTrail = true;
  // Scheduled backups into DATA/backups: every interval (0: none), the newest
  // backupKeep kept, sealed with the passphrase in the file when one is named
  // (relative to the data folder).
  std::chrono::seconds backupInterval{0};
  int backupKeep = 7;
  std::filesystem::path backupPassphraseFile;
  Clock now = systemNow;
  // The "database" key: a postgresql:// URI; empty for the SQLite file in the data folder.
  std::string database;
};

// The optional file DIR/settings.json: a JSON object with any of the keys
// accessTokenSeconds, refreshTokenSeconds, sessionMaxSeconds,
// registrationTokenSeconds, failedSignInsPerUser, failedSignInsPerAddress,
// failedSignInWindowSeconds, argon2OpsLimit, argon2MemLimitBytes, maxBodyBytes,
// threads, database, backupEveryHours, backupKeep, backupPassphraseFile. Unknown keys and bad values throw
// std::runtime_error.
Settings loadSettings(const std::filesystem::path& dataDir);

}  // namespace kez::server
