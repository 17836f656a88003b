#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "updater/platform.h"
#include "updater/progress.h"
#include "updater/settings.h"

namespace kez::updater {

inline constexpr int kDownloadAttempts = 3;
inline constexpr std::chrono::milliseconds kAttemptPause{1000};

enum class DownloadOutcome {
  Downloaded,  // the file was written and its digest matches
  Failed,      // three attempts failed before the body, or the digest does not match
  Cancelled,   // `cancel` was set while downloading
};

struct DownloadResult {
  DownloadOutcome outcome = DownloadOutcome::Failed;
  int attempts = 0;
  std::uint64_t received = 0;
  std::string error;  // diagnostics only
};

// Called with the figures and the status-line text, at most once per 100 ms
// and once more for the last piece.
using ProgressSink = std::function<void(int percent, const std::string& text)>;

// Downloads `url`'s object path from the configured server into `file` (up to
// three attempts, 1000 ms apart) and verifies it against `sha256Hex`.
DownloadResult downloadPackage(Platform& platform, const UpdateSettings& settings, const std::string& url,
                               const std::string& sha256Hex, const std::filesystem::path& file,
                               const ProgressSink& progress, const std::atomic<bool>* cancel = nullptr);

// SHA-256 of a whole file; empty on a read error.
std::optional<Sha256Digest> sha256File(Platform& platform, const std::filesystem::path& file);

// False for an empty digest text, an unreadable file or a mismatch.
bool verifyPackage(Platform& platform, const std::filesystem::path& file, const std::string& sha256Hex);

}  // namespace kez::updater
