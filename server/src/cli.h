#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kez::server {

struct CliOptions {
  // serve: the HTTPS server; backup: write the database to backupFile;
  // restore: replace the database with backupFile's.
  enum class Command { serve, backup, restore };
  Command command = Command::serve;
  std::filesystem::path backupFile;
  // The first line of this file seals a backup, or opens a sealed one.
  std::filesystem::path passphraseFile;
  std::filesystem::path dataDir;
  std::string host = "127.0.0.1";
  int port = 7293;
  // A postgresql:// URI; empty for the setting, else SQLite in the data folder.
  std::string database;
  bool demo = false;
  bool help = false;
  bool version = false;
};

// Throws std::invalid_argument with a message for the user.
CliOptions parseCommandLine(const std::vector<std::string>& args);
// $XDG_DATA_HOME/kez_server, else ~/.local/share/kez_server (%APPDATA%\kez_server on Windows).
std::filesystem::path defaultDataDir();
std::string usageText();

}  // namespace kez::server
