#pragma once
// Running programs and the programs the updater starts.

// clang-format off
#include <windows.h>  // first: the other system headers need it
// clang-format on

#include <filesystem>
#include <vector>

#include "updater/platform.h"

namespace kez::win32 {

// Every process with the full path of its program where the system tells it
// (empty for processes that may not be queried) and whether it runs in this
// log-in session.
std::vector<updater::ProcessEntry> listProcesses();

// Posts a close request to every top-level window of the process.
void requestClose(const updater::ProcessEntry& process);

// Ends the process with exit code 0 if it is still the program listed (its id
// may have been reused since). False when it could not be ended.
bool terminate(const updater::ProcessEntry& process);

// Starts `program` in `folder` with no arguments, no inherited handles and the
// updater's environment. Throws Win32Error.
void startProgram(const std::filesystem::path& program, const std::filesystem::path& folder);

// Expands the zip archive into `folder` with PowerShell's Expand-Archive,
// refusing an archive with an entry that would land outside `folder`. Throws
// Win32Error when PowerShell cannot be started; false when it failed.
bool expandArchive(const std::filesystem::path& archive, const std::filesystem::path& folder);

}  // namespace kez::win32
