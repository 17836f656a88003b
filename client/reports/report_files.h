#pragma once

// Where report files go: a folder of the user's own (not a shared temporary
// folder), one new file per run, so that a viewer holding an earlier file open
// never makes a new print show the old document.

#include <QString>
#include <functional>

namespace ReportFiles {
// The reports folder, created readable by its owner only; throws ReportError
// when it cannot be made.
QString folder();
// A path in `folder` that no file holds yet: `stem`, the time, `suffix`.
QString uniquePath(const QString& folder, const QString& stem, const QString& suffix);
// Drops report files older than a week and pieces left by an interrupted run.
void sweep(const QString& folder);
// Opens a file in the system's viewer; false when no viewer took it.
using Opener = std::function<bool(const QString& path)>;
Opener systemOpener();
}  // namespace ReportFiles
