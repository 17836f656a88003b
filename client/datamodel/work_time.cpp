#include "datamodel/work_time.h"

namespace {
qint64 modulo(qint64 a, qint64 b) {
    const qint64 r = a % b;
    return r < 0 ? r + b : r;
}

QString twoDigits(qint64 v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
}  // namespace

std::optional<QString> formatDuration(const std::optional<std::chrono::microseconds>& span) {
    if (!span) return std::nullopt;
    const qint64 us = span->count();
    const qint64 hours = us / 3'600'000'000LL;
    const qint64 minutes = modulo(us / 60'000'000LL, 60);
    const qint64 seconds = modulo(us / 1'000'000LL, 60);
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
}
