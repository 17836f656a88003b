// Calendar, command line and settings file.

#include <gtest/gtest.h>

#include <fstream>

#include "cli.h"
#include "database.h"
#include "jalali.h"
#include "settings.h"
#include "support.h"

namespace kez::test {
namespace {

using server::CivilDate;

// Each case pairs a Jalali year with the Gregorian date of its first day, and the year travels
// with any failure message so a mismatch names it.
TEST(Jalali, NowruzMatchesThePublishedCalendar) {
  struct Case {
    int jalaliYear;
    CivilDate nowruz;
  };
  // Nowruz falls on 20 March in 1391, 1395, 1399 and 1403 and on 21 March in the other years, so a
  // rule that pins it to one Gregorian day fails here.
  const std::vector<Case> cases = {
      {1390, {2011, 3, 21}}, {1391, {2012, 3, 20}}, {1395, {2016, 3, 20}}, {1396, {2017, 3, 21}},
      {1399, {2020, 3, 20}}, {1400, {2021, 3, 21}}, {1402, {2023, 3, 21}}, {1403, {2024, 3, 20}},
      {1404, {2025, 3, 21}},
  };
  for (const auto& c : cases) EXPECT_EQ(server::nowruz(c.jalaliYear), c.nowruz) << c.jalaliYear;
}

// jalaliYearOf changes at Nowruz: 19 March 2024 is still 1402, 20 March 2024 (Nowruz 1403) is
// 1403, and 1 January 2025 stays 1403 because a Jalali year spans the Gregorian new year.
TEST(Jalali, YearOfADateAndTheDayBefore) {
  EXPECT_EQ(server::jalaliYearOf({2024, 3, 19}), 1402);
  EXPECT_EQ(server::jalaliYearOf({2024, 3, 20}), 1403);
  EXPECT_EQ(server::jalaliYearOf({2025, 1, 1}), 1403);
  // dayBefore has to cross month and year ends: 2024 is a leap year, so 1 March goes back to 29
  // February, 2023 gives 28 February, and 1 January goes back to 31 December of the year before.
  EXPECT_EQ(server::dayBefore({2024, 3, 1}), (CivilDate{2024, 2, 29}));
  EXPECT_EQ(server::dayBefore({2023, 3, 1}), (CivilDate{2023, 2, 28}));
  EXPECT_EQ(server::dayBefore({2025, 1, 1}), (CivilDate{2024, 12, 31}));
  // Esfand 1403 has 30 days: 1404 starts on 21 March 2025.
  EXPECT_EQ(server::dayBefore(server::nowruz(1404)), (CivilDate{2025, 3, 20}));
}

TEST(Cli, ParsesTheOptionsAndRejectsTheRest) {
  auto o = server::parseCommandLine({"--data", "/d", "--listen", "0.0.0.0:0", "--demo"});
  EXPECT_EQ(o.dataDir, "/d");
  EXPECT_EQ(o.host, "0.0.0.0");
  EXPECT_EQ(o.port, 0);
  EXPECT_TRUE(o.demo);
  auto v6 = server::parseCommandLine({"--data=/d", "--listen=[::1]:8443"});
  EXPECT_EQ(v6.host, "::1");
  EXPECT_EQ(v6.port, 8443);
  auto pg = server::parseCommandLine({"--data", "/d", "--database", "postgresql://kez@db/kez"});
  EXPECT_EQ(pg.database, "postgresql://kez@db/kez");
  EXPECT_EQ(server::databaseTarget(pg.database).backend, server::Backend::Postgresql);
  EXPECT_EQ(server::databaseTarget("/d/kez.db").backend, server::Backend::Sqlite);
  // Each list must throw invalid_argument: --database given a path or an unknown scheme, options
  // without a value, a listen address without a port, with port 70000, with "12x" or with an empty
  // host, an unknown option, backup without --to or given --from, restore given --to or --demo,
  // --to or --passphrase-file without a command, and --listen beside backup.
  for (const auto& bad : std::vector<std::vector<std::string>>{{"--database", "/tmp/x.db"},
                                                               {"--database", "mysql://x"},
                                                               {"--database"},
                                                               {"--listen", "host"},
                                                               {"--listen", "h:70000"},
                                                               {"--listen", "h:12x"},
                                                               {"--listen", ":80"},
                                                               {"--data"},
                                                               {"--bogus"},
                                                               {"backup"},
                                                               {"backup", "--from", "f"},
                                                               {"restore", "--to", "f"},
                                                               {"restore", "--demo"},
                                                               {"--to", "f"},
                                                               {"--passphrase-file", "p"},
                                                               {"backup", "--to", "f", "--listen", "h:1"}}) {
    // Only the first word is printed, so lists that share it, such as the --listen ones, are told
    // apart by their order.
    EXPECT_THROW(server::parseCommandLine(bad), std::invalid_argument) << bad[0];
  }
}

// A leading "backup" or "restore" selects the command, and both write the file they name into
// backupFile: --to for backup, --from for restore. Without such a word the command is serve.
TEST(Cli, BackupAndRestoreAreCommandsOfTheirOwn) {
  auto backup = server::parseCommandLine({"backup", "--to", "b.kezbak", "--data", "/d", "--passphrase-file=/p"});
  EXPECT_EQ(backup.command, server::CliOptions::Command::backup);
  EXPECT_EQ(backup.backupFile, "b.kezbak");
  EXPECT_EQ(backup.passphraseFile, "/p");
  EXPECT_EQ(backup.dataDir, "/d");
  auto restore = server::parseCommandLine({"restore", "--from=b.kezbak", "--database", "postgresql://kez@db/kez"});
  EXPECT_EQ(restore.command, server::CliOptions::Command::restore);
  EXPECT_EQ(restore.backupFile, "b.kezbak");
  EXPECT_EQ(restore.database, "postgresql://kez@db/kez");
  EXPECT_EQ(server::parseCommandLine({"--data", "/d"}).command, server::CliOptions::Command::serve);
}

// The default data folder is $XDG_DATA_HOME/kez_server, or $HOME/.local/share/kez_server when that
// variable is unset.
TEST(Cli, DefaultDataFolderFollowsXdg) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // setenv and unsetenv change the environment of the whole test process, so the old value is kept
  // here to be put back at the end.
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/x/share", 1);
  EXPECT_EQ(server::parseCommandLine({}).dataDir, "/x/share/kez_server");
  unsetenv("XDG_DATA_HOME");
  // HOME is set to its own value or a fallback, so the expected path can be built from it.
  setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/u", 1);
  EXPECT_EQ(server::defaultDataDir(), std::filesystem::path(std::getenv("HOME")) / ".local/share/kez_server");
  // The old value is restored only if there was one. Otherwise the variable stays unset, as it was
  // before the test.
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

// Without settings.json, loadSettings gives 15-minute access tokens, 30-day refresh tokens and a
// backup interval of zero. Each temporary ofstream replaces the whole file and closes at the end
// of its statement, before the next load reads it.
TEST(Settings, FileOverridesDefaultsAndRejectsTypos) {
  TempDir dir;
  auto defaults = server::loadSettings(dir.path());
  EXPECT_EQ(defaults.accessTokenLifetime, std::chrono::minutes(15));
  EXPECT_EQ(defaults.refreshTokenLifetime, std::chrono::hours(24 * 30));
  // Lifetimes in the file are in seconds, so 60 and 120 override both defaults.
  std::ofstream(dir.path() / "settings.json") << R"({"accessTokenSeconds": 60, "refreshTokenSeconds": 120})";
  auto s = server::loadSettings(dir.path());
  EXPECT_EQ(s.accessTokenLifetime, std::chrono::seconds(60));
  EXPECT_EQ(s.refreshTokenLifetime, std::chrono::seconds(120));
  std::ofstream(dir.path() / "settings.json")
      << R"({"backupEveryHours": 6, "backupKeep": 3, "backupPassphraseFile": "seal.txt"})";
  auto backups = server::loadSettings(dir.path());
  EXPECT_EQ(backups.backupInterval, std::chrono::hours(6));
  EXPECT_EQ(backups.backupKeep, 3);
  EXPECT_EQ(backups.backupPassphraseFile, "seal.txt");
  EXPECT_EQ(defaults.backupInterval, std::chrono::seconds(0));
  // Each text must throw runtime_error: an unknown key, a zero lifetime, a keep count of zero,
  // negative hours, an empty passphrase file name, a 10-byte memory limit, a string where a number
  // belongs, a top-level array, or text that does not parse.
  for (const char* bad : {R"({"accessTokenSecs": 60})", R"({"accessTokenSeconds": 0})", R"({"backupKeep": 0})",
                          R"({"backupEveryHours": -1})", R"({"backupPassphraseFile": ""})",
                          R"({"argon2MemLimitBytes": 10})", R"({"threads": "8"})", "[1]", "{"}) {
    std::ofstream(dir.path() / "settings.json") << bad;
    EXPECT_THROW(server::loadSettings(dir.path()), std::runtime_error) << bad;
  }
}

}  // namespace
}  // namespace kez::test
