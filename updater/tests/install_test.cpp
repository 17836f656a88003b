// Closing the clients, the installation and its recovery, down to a power cut
// after every single step.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "updater/install.h"

namespace fs = std::filesystem;

namespace kez::updater {
namespace {

using testing::clientFiles;
using testing::FakePlatform;
using testing::FakeProcess;
using testing::listTree;
using testing::PackageFiles;
using testing::PowerCut;

class Install : public ::testing::Test {
 protected:
  // The per-test folder is emptied and created anew. layout places the client, backup, staging,
  // package and journal paths under it.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kez_install_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    layout = {dir, "kez_acc"};
  }
  void TearDown() override { fs::remove_all(dir); }

  void put(const fs::path& folder, const PackageFiles& files) {
    for (const auto& [name, content] : files) testing::writeFile(folder / name, content);
  }
  // Writes the archive where installPackage reads it.
  void putPackage(const PackageFiles& files) { testing::writeFile(layout.package(), testing::packageText(files)); }

  // A client of this installation, running in this session.
  FakeProcess client(std::uint64_t id) { return {{id, layout.clientExecutable(), true}}; }

  fs::path dir;
  InstallLayout layout;
  const PackageFiles oldClient = clientFiles("1.0.0+1", "old");
  const PackageFiles newClient = clientFiles("1.0.1+0", "new");
};

// Five processes: two clients of this installation in this session (2 ignores close requests), the
// same executable name in another installation, this installation's client in another session, and
// the same name elsewhere.
TEST_F(Install, ClosesOnlyThisInstallationsClientsInThisSession) {
  FakePlatform p(dir);
  auto stubborn = client(2);
  stubborn.closesOnRequest = false;
  p.processes = {client(1), stubborn,
                 {{3, dir / "other" / "KEZ" / "kez_acc", true}},  // another installation
                 {{4, layout.clientExecutable(), false}},         // another user's session
                 {{5, "/usr/bin/kez_acc", true}}};
  EXPECT_TRUE(closeClients(p, layout));
  // Only 1 and 2 are asked to close. Only 2, which stayed open, is ended by force, and processes
  // 3, 4 and 5 are left running.
  EXPECT_EQ(p.closeRequests, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(p.terminated, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(p.processes.size(), 3u);
  // The stubborn one had its grace of 2000 ms before it was ended.
  std::chrono::milliseconds waited{0};
  for (auto s : p.sleeps) waited += s;
  EXPECT_GE(waited, std::chrono::milliseconds(2000));
}

TEST_F(Install, ReplacesTheClientAndKeepsTheOldOneAsBackup) {
  put(layout.clientDir(), oldClient);
  put(layout.backup(), clientFiles("0.9", "older"));  // left by the update before
  putPackage(newClient);
  FakePlatform p(dir);
  p.processes = {client(7)};
  // Process 7 is closed first. Afterwards the new client is in place, the previous one is the only
  // backup, and neither staging nor journal is left.
  const auto r = installPackage(p, layout);
  ASSERT_EQ(r.outcome, InstallOutcome::Installed) << r.error;
  EXPECT_EQ(listTree(layout.clientDir()), newClient);
  EXPECT_EQ(listTree(layout.backup()), oldClient);
  EXPECT_FALSE(fs::exists(layout.staging()));
  EXPECT_FALSE(fs::exists(layout.journal()));
  EXPECT_TRUE(p.processes.empty());
}

// There is no client folder here, so the swap has nothing to move aside.
TEST_F(Install, FreshInstallWithoutClient) {
  putPackage(newClient);
  FakePlatform p(dir);
  ASSERT_EQ(installPackage(p, layout).outcome, InstallOutcome::Installed);
  EXPECT_EQ(listTree(layout.clientDir()), newClient);
}

TEST_F(Install, FailuresLeaveThePreviousClient) {
  struct Case {
    const char* what;
    std::function<void(FakePlatform&)> arrange;
    InstallOutcome outcome;
  };
  // noClient drops the executable; nested moves every file one folder down. The client has to sit
  // at the top of the archive to be found.
  PackageFiles noClient = newClient;
  noClient.erase("kez_acc");
  PackageFiles nested;
  for (const auto& [name, content] : newClient) nested["kez/" + name] = content;
  // Each case breaks exactly one thing: the expansion, the archive's contents, ending the client,
  // or one of the two renames of the swap.
  const Case cases[] = {
      {"expansion fails", [](FakePlatform& p) { p.failExpand = true; }, InstallOutcome::ExpandFailed},
      {"package without the client", [&](FakePlatform&) { putPackage(noClient); }, InstallOutcome::ExpandFailed},
      {"client one folder down", [&](FakePlatform&) { putPackage(nested); }, InstallOutcome::ExpandFailed},
      {"entry leaving the folder", [&](FakePlatform&) { putPackage({{"kez_acc", "client 2"}, {"../evil", "x"}}); },
       InstallOutcome::ExpandFailed},
      {"not an archive", [&](FakePlatform&) { testing::writeFile(layout.package(), "<html>"); },
       InstallOutcome::ExpandFailed},
      {"client cannot be ended",
       [&](FakePlatform& p) {
         auto c = client(1);
         c.closesOnRequest = false;
         c.survivesTerminate = true;
         p.processes = {c};
       },
       InstallOutcome::ClientsRunning},
      {"client folder locked", [](FakePlatform& p) { p.failRenameFrom = {"KEZ"}; }, InstallOutcome::SwapFailed},
      {"new folder cannot move in", [](FakePlatform& p) { p.failRenameFrom = {"update"}; }, InstallOutcome::SwapFailed},
  };
  for (const auto& c : cases) {
    // Every case starts from a fresh folder holding the old client and the good package, and
    // arrange then breaks one thing.
    fs::remove_all(dir);
    put(layout.clientDir(), oldClient);
    putPackage(newClient);
    FakePlatform p(dir);
    c.arrange(p);
    EXPECT_EQ(installPackage(p, layout).outcome, c.outcome) << c.what;
    EXPECT_EQ(listTree(layout.clientDir()), oldClient) << c.what;
    EXPECT_FALSE(fs::exists(layout.journal())) << c.what;
    // The "../evil" entry must not be written outside the staging folder, whatever else happens.
    EXPECT_FALSE(fs::exists(dir / "evil")) << c.what;
    EXPECT_FALSE(fs::exists(layout.staging())) << c.what;
  }
}

// The second installation finds the backup from the first and replaces it. The backup then holds
// 1.0.1+0, the client that was replaced last.
TEST_F(Install, TwoUpdatesInARow) {
  put(layout.clientDir(), oldClient);
  FakePlatform p(dir);
  putPackage(newClient);
  ASSERT_EQ(installPackage(p, layout).outcome, InstallOutcome::Installed);
  const auto third = clientFiles("1.0.2+0", "third");
  putPackage(third);
  ASSERT_EQ(installPackage(p, layout).outcome, InstallOutcome::Installed);
  EXPECT_EQ(listTree(layout.clientDir()), third);
  EXPECT_EQ(listTree(layout.backup()), newClient);
}

// Each swap step, with and without an earlier client, is written and read back unchanged.
TEST_F(Install, JournalRecordsEachStep) {
  for (SwapStep step : {SwapStep::Prepared, SwapStep::OldMoved, SwapStep::NewMoved})
    for (bool had : {true, false}) {
      const auto entry = parseJournal(journalText(step, had));
      ASSERT_TRUE(entry);
      EXPECT_EQ(entry->step, step);
      EXPECT_EQ(entry->hadClient, had);
    }
  // Empty text and an unknown step are both refused, so a damaged journal never yields a step.
  EXPECT_FALSE(parseJournal(""));
  EXPECT_FALSE(parseJournal("kez-update-journal 1\nstep=unknown\nclient=1\n"));
}

// A backup with no client folder and no journal is rolled back into place. A second recovery then
// finds nothing to do.
TEST_F(Install, BackupAloneIsPutBackAtStart) {
  put(layout.backup(), oldClient);
  FakePlatform p(dir);
  EXPECT_EQ(recoverInstallation(p, layout), RecoveryOutcome::RolledBack);
  EXPECT_EQ(listTree(layout.clientDir()), oldClient);
  EXPECT_EQ(recoverInstallation(p, layout), RecoveryOutcome::NothingPending);
}

// The power goes after every single step of the installation, and again after
// every step of the recovery that follows; each time the next start must leave
// a whole client, the old or the new, and never a mix.
TEST_F(Install, PowerCutAfterEveryStep) {
  // Runs once with an earlier client and once as a first installation.
  for (bool hadClient : {true, false}) {
    int finishedNew = 0, keptOld = 0;
    // Each round lets one more platform step succeed before the power cut. The loop ends with the
    // first round whose installation completes.
    for (int cut = 0;; ++cut) {
      bool installCompleted = false;
      // For each installation cut, recovery is cut in turn after 0, 1, 2… steps until one recovery
      // runs to its end.
      for (int recoveryCut = 0;; ++recoveryCut) {
        fs::remove_all(dir);
        if (hadClient) {
          put(layout.clientDir(), oldClient);
          put(layout.backup(), clientFiles("0.9", "older"));
        }
        // A half expansion left in staging, and an older backup, test that neither one is ever
        // taken for a finished client.
        put(layout.staging(), {{"kez_acc", "client half"}});  // a half expansion from before
        putPackage(newClient);

        FakePlatform p(dir);
        p.processes = {client(1)};
        // The first cut step throws PowerCut, which the try below swallows as if the machine had
        // stopped there.
        p.stepsBeforeCut = cut;
        try {
          installCompleted = installPackage(p, layout).outcome == InstallOutcome::Installed;
        } catch (const PowerCut&) {
        }

        // restart and again start with no processes. again always runs to the end, standing in for
        // the start after a cut recovery.
        FakePlatform restart(dir);  // nothing runs after the power came back
        restart.stepsBeforeCut = recoveryCut;
        bool recoveryCompleted = true;
        try {
          recoverInstallation(restart, layout);
        } catch (const PowerCut&) {
          recoveryCompleted = false;
        }
        FakePlatform again(dir);
        recoverInstallation(again, layout);

        // After the cuts, the client folder must hold exactly the new files or exactly the old
        // ones. A first installation may also leave no folder at all.
        const auto installed = listTree(layout.clientDir());
        const bool isNew = installed == newClient, isOld = hadClient && installed == oldClient;
        // A first installation may also be left undone, but never half done.
        const bool none = !hadClient && !fs::exists(layout.clientDir());
        ASSERT_TRUE(isNew || isOld || none) << "cut after " << cut << " steps, recovery cut after " << recoveryCut;
        EXPECT_FALSE(fs::exists(layout.journal()));
        if (installCompleted) {
          EXPECT_TRUE(isNew);
        }
        // Only the first recovery round is counted, so that each installation cut is counted once.
        if (recoveryCut == 0) (isNew ? finishedNew : keptOld)++;
        if (recoveryCompleted) break;
      }
      if (installCompleted) break;
      // Stops the loop if the installation never completes.
      ASSERT_LT(cut, 200) << "the installation never completes";
    }
    // Both ends were reached: cuts before the swap keep the old client, cuts
    // after it finish the new one.
    EXPECT_GT(finishedNew, 0);
    EXPECT_GT(keptOld, 0);
  }
}

}  // namespace
}  // namespace kez::updater
