#include "updater/progress.h"

#include <cmath>
#include <cstdint>

#include "updater/texts.h"

namespace kez::updater {

ProgressFigures computeProgress(std::uint64_t received, std::uint64_t length, double elapsedSeconds) {
  ProgressFigures f;
  f.bytesPerSecond = elapsedSeconds > 0 ? static_cast<double>(received) / elapsedSeconds : 0;
  // Without a length nothing meaningful is left to show; a server that sends
  // more than it announced leaves nothing either.
  if (length > 0 && f.bytesPerSecond > 0 && received < length)
    f.secondsLeft = static_cast<double>(length - received) / f.bytesPerSecond;
  if (length > 0) {
    // received * 100 overflows 64 bits only past 184 petabytes; divide first there.
    const std::uint64_t p = received <= UINT64_MAX / 100 ? received * 100 / length : received / (length / 100 + 1);
    f.percent = static_cast<int>(p > 100 ? 100 : p);
  }
  return f;
}

namespace {
long long cut(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= 9.2e18) return INT64_MAX;
  if (value <= -9.2e18) return INT64_MIN;
  return static_cast<long long>(value);
}
}  // namespace

std::string progressText(const ProgressFigures& f) {
  return std::to_string(f.percent) + texts::kProgressSpeed + std::to_string(cut(f.bytesPerSecond / 1024)) +
         texts::kProgressRemaining + std::to_string(cut(f.secondsLeft)) + texts::kProgressSeconds;
}

bool ProgressThrottle::admit(std::chrono::nanoseconds now, bool last) {
  if (last || !lastReport_ || now - *lastReport_ >= interval_) {
    lastReport_ = now;
    return true;
  }
  return false;
}

}  // namespace kez::updater
