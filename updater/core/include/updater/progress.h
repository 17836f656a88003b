#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kez::updater {

struct ProgressFigures {
  int percent = 0;            // 0..100
  double bytesPerSecond = 0;  // 0 while no time has passed
  double secondsLeft = 0;     // 0 while unknown (no speed, or no length)
};

// Figures after `received` bytes of `length` (0: the server sent no length)
// in `elapsedSeconds`. 64-bit throughout: packages may exceed 4 GB.
ProgressFigures computeProgress(std::uint64_t received, std::uint64_t length, double elapsedSeconds);

// "<percent>%   ... <KB/s> KB/s   ... <seconds> ..." as the status line shows it.
std::string progressText(const ProgressFigures& figures);

// Lets progress through at most once per interval, so that a fast link does not
// flood the window; the last piece of a download is always let through.
class ProgressThrottle {
 public:
  explicit ProgressThrottle(std::chrono::nanoseconds interval = std::chrono::milliseconds(100))
      : interval_(interval) {}
  // True when a report at `now` may go out; remembers it as the last report.
  bool admit(std::chrono::nanoseconds now, bool last = false);

 private:
  std::chrono::nanoseconds interval_;
  std::optional<std::chrono::nanoseconds> lastReport_;
};

}  // namespace kez::updater
