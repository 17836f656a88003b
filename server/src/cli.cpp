/*
 * Turns the program's arguments into CliOptions. A leading backup or restore word picks the
 * command, and each later argument is matched against the options that command accepts, taking its
 * value after '=' or from the next argument. An option outside the command's set, such as --listen
 * with backup, falls through to the unknown-argument error. After the loop, backup and restore
 * must have a file, and the default data folder fills in when none was given. Every error is a
 * std::invalid_argument carrying a message for the user.
 */
#include "cli.h"

#include <cstdlib>
#include <stdexcept>

namespace kez::server {

namespace {

void parseListen(const std::string& text, CliOptions& options) {
  // The last colon splits host from port. "[::1]:8080" gives host "::1" once the brackets are
  // stripped, and port 8080. A colon at position 0 means there is no host.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) throw std::invalid_argument("--listen expects HOST:PORT");
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const auto portText = text.substr(colon + 1);
  int port = -1;
  try {
    std::size_t used = 0;
    // An empty port or a non-number makes stoi throw, and trailing text leaves `used` short ("80x"
    // uses 2 of 3 characters). Both cases, and a number out of int range, become -1 and are
    // refused below.
    port = std::stoi(portText, &used);
    if (used != portText.size()) port = -1;
  } catch (const std::exception&) {
    port = -1;
  }
  if (port < 0 || port > 65535) throw std::invalid_argument("--listen: the port must be 0 to 65535");
  options.host = host;
  options.port = port;
}

}  // namespace

// The checks run in order: APPDATA on Windows, then XDG_DATA_HOME, then HOME. An unset or empty
// variable is skipped.
std::filesystem::path defaultDataDir() {
#ifdef _WIN32
  if (const char* appData = std::getenv("APPDATA"); appData && *appData) {
    return std::filesystem::path(appData) / "kez_server";
  }
#endif
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "kez_server";
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "kez_server";
  }
  throw std::invalid_argument("no data folder: set HOME or XDG_DATA_HOME, or pass --data DIR");
}

CliOptions parseCommandLine(const std::vector<std::string>& args) {
  CliOptions options;
  bool haveData = false;
  std::size_t first = 0;
  // Only the first argument can be a command word; "backup" anywhere else is an unknown argument.
  if (!args.empty() && (args[0] == "backup" || args[0] == "restore")) {
    options.command = args[0] == "backup" ? CliOptions::Command::backup : CliOptions::Command::restore;
    first = 1;
  }
  const bool serving = options.command == CliOptions::Command::serve;
  for (std::size_t i = first; i < args.size(); ++i) {
    const auto& arg = args[i];
    // "--data=x" gives "x". "--data x" advances i past "x", so the loop does not read it again.
    // "--data" as the last argument throws.
    auto value = [&](const std::string& name) -> std::string {
      const auto prefix = name + "=";
      if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
      if (i + 1 >= args.size()) throw std::invalid_argument(name + " needs a value");
      return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (serving && arg == "--demo") {
      options.demo = true;
    } else if (arg == "--data" || arg.rfind("--data=", 0) == 0) {
      options.dataDir = value("--data");
      // "--data=" yields an empty path, which is refused here.
      if (options.dataDir.empty()) throw std::invalid_argument("--data needs a folder");
      haveData = true;
    } else if (arg == "--database" || arg.rfind("--database=", 0) == 0) {
      options.database = value("--database");
      // Only the URI's scheme prefix is checked here.
      if (options.database.rfind("postgresql://", 0) != 0 && options.database.rfind("postgres://", 0) != 0) {
        throw std::invalid_argument("--database expects a postgresql:// URI");
      }
    } else if (serving && (arg == "--listen" || arg.rfind("--listen=", 0) == 0)) {
      parseListen(value("--listen"), options);
    } else if (options.command == CliOptions::Command::backup && (arg == "--to" || arg.rfind("--to=", 0) == 0)) {
      options.backupFile = value("--to");
    } else if (options.command == CliOptions::Command::restore && (arg == "--from" || arg.rfind("--from=", 0) == 0)) {
      options.backupFile = value("--from");
    } else if (!serving && (arg == "--passphrase-file" || arg.rfind("--passphrase-file=", 0) == 0)) {
      options.passphraseFile = value("--passphrase-file");
      if (options.passphraseFile.empty()) throw std::invalid_argument("--passphrase-file needs a file");
    } else {
      throw std::invalid_argument("unknown argument: " + arg);
    }
  }
  // --help skips the file check but --version does not, so "backup --version" without --to still
  // throws.
  if (!serving && options.backupFile.empty() && !options.help) {
    throw std::invalid_argument(options.command == CliOptions::Command::backup ? "backup needs --to FILE"
                                                                               : "restore needs --from FILE");
  }
  // Help and version never look up the default folder, so they work with neither HOME nor
  // XDG_DATA_HOME set.
  if (!haveData && !options.help && !options.version) options.dataDir = defaultDataDir();
  return options;
}

std::string usageText() {
  return "Usage: kez_server [--data DIR] [--listen HOST:PORT] [--database URI] [--demo]\n"
         "       kez_server backup --to FILE [--data DIR] [--database URI] [--passphrase-file FILE]\n"
         "       kez_server restore --from FILE [--data DIR] [--database URI] [--passphrase-file FILE]\n"
         "       kez_server --help | --version\n"
         "\n"
         "  --data DIR          data folder (default: $XDG_DATA_HOME/kez_server or ~/.local/share/kez_server)\n"
         "  --listen HOST:PORT  address to serve HTTPS on (default 127.0.0.1:7293; port 0 picks a free one)\n"
         "  --database URI      keep the data in PostgreSQL (postgresql://USER@HOST/DB...) instead of\n"
         "                      SQLite in the data folder\n"
         "  --demo              create the demo company once and give its user a fresh password\n"
         "\n"
         "  backup --to FILE    write a checked, compressed copy of the live database to FILE\n"
         "  restore --from FILE replace the database with FILE's, keeping the present one beside it;\n"
         "                      refused while a server runs on the data folder\n"
         "  --passphrase-file FILE  seal the backup with (or open it with) the first line of FILE\n"
         "\n"
         "Prints on stdout: 'ca: PATH', with --demo 'user: NAME' and 'password: PASSWORD',\n"
         "then 'listening: https://HOST:PORT'. Logs one line per request on stderr.\n";
}

}  // namespace kez::server
