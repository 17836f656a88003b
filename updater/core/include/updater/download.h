#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "updater/platform.h"
#include "updater/progress.h"
#include "updater/settings.h"

namespace kez::updater {

inline constexpr int kDownloadAttempts = 3;
inline constexpr std::chrono::milliseconds kAttemptPause{1000};

enum class DownloadOutcome {
  Downloaded,  // the file was written and its size and digest match
  Failed,      // three attempts failed before the body, or the size or digest does not match
  Cancelled,   // `cancel` was set while downloading
};

struct DownloadResult {
  DownloadOutcome outcome = DownloadOutcome::Failed;
  int attempts = 0;
  std::uint64_t received = 0;
  std::string error;  // diagnostics only
  // The verified package, still open, when Downloaded.
  std::unique_ptr<PackageFile> package;
};

// Called with the figures and the status-line text, at most once per 100 ms
// and once more for the last piece.
using ProgressSink = std::function<void(int percent, const std::string& text)>;

// What the package must be: from the signed manifest.
struct ExpectedPackage {
  std::string path;  // the object path on the configured server
  std::uint64_t size = 0;
  std::string sha256Hex;
};

// Downloads the package from the configured server into `file` (up to three
// attempts, 1000 ms apart), hashing the bytes as they arrive: a body longer
// than the expected size is broken off, and a shorter one or another digest fails.
DownloadResult downloadPackage(Platform& platform, const UpdateSettings& settings, const ExpectedPackage& expected,
                               const std::filesystem::path& file, const ProgressSink& progress,
                               const std::atomic<bool>* cancel = nullptr);

// SHA-256 of a whole file; empty on a read error.
std::optional<Sha256Digest> sha256File(Platform& platform, const std::filesystem::path& file);

}  // namespace kez::updater
