#pragma once
// Files and folders of the installation, with the system's calls.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "updater/platform.h"

namespace kez::win32 {

// Renames within one volume; fails when `to` exists, so that a swap step never
// replaces a folder it did not mean to.
void renamePath(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file or a folder with everything in it; links inside are removed,
// never followed. Nothing there is no failure.
void removeTree(const std::filesystem::path& path);

// Writes a copy beside the file, flushes it to the disk and renames it over
// the file, so that a crash leaves either the old or the new content.
void writeFileDurably(const std::filesystem::path& path, std::string_view content);

std::optional<std::string> readSmallFile(const std::filesystem::path& path);

std::unique_ptr<updater::OutputFile> createOutputFile(const std::filesystem::path& path);
std::unique_ptr<updater::InputFile> openInputFile(const std::filesystem::path& path);

}  // namespace kez::win32
