#pragma once

#include <filesystem>
#include <string>

namespace kez::updater {

// The updater's files, all beside its own executable (never the current
// directory: a shortcut may start it elsewhere).
struct InstallLayout {
  std::filesystem::path base;        // the updater's folder
  std::string clientExecutableName;  // "kez_acc.exe" or "kez_acc"

  std::filesystem::path clientDir() const { return base / "KEZ"; }
  std::filesystem::path clientExecutable() const { return clientDir() / clientExecutableName; }
  std::filesystem::path package() const { return base / "kez.zip"; }
  // The package is expanded here before it replaces the client folder.
  std::filesystem::path staging() const { return base / "update"; }
  std::filesystem::path stagedExecutable() const { return staging() / clientExecutableName; }
  // The previous client, kept after an update until the next one.
  std::filesystem::path backup() const { return base / "KEZ.bak"; }
  // The highest release version accepted from each signing key.
  std::filesystem::path acceptedVersions() const { return base / "KEZUpdater.accepted"; }
  // Present only while the folders are being swapped.
  std::filesystem::path journal() const { return base / "update.journal"; }
};

}  // namespace kez::updater
