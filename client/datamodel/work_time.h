#pragma once

#include <QString>
#include <chrono>
#include <optional>

// The time-of-day fields of the work shift records travel as "H:M[:S]" text.
// Reading is kjson::optionalTime; writing is formatDuration.

// Whole hours (toward zero), minutes and seconds (0-59), each at least two
// digits, joined by ":" (8 h 30 min -> "08:30:00", 26 h -> "26:00:00").
std::optional<QString> formatDuration(const std::optional<std::chrono::microseconds>& span);
