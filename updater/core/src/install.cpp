#include "updater/install.h"

#include "updater/version.h"

namespace kez::updater {

std::vector<ProcessEntry> runningClients(Platform& platform, const InstallLayout& layout) {
  const auto exe = layout.clientExecutable();
  std::vector<ProcessEntry> clients;
  for (auto& process : platform.listProcesses())
    if (process.sameSession && !process.image.empty() && platform.samePath(process.image, exe))
      clients.push_back(std::move(process));
  return clients;
}

namespace {

constexpr std::chrono::milliseconds kPoll{100};

// Polls until no client runs or `limit` has passed.
bool waitUntilGone(Platform& platform, const InstallLayout& layout, std::chrono::milliseconds limit) {
  const auto deadline = platform.monotonicNow() + limit;
  for (;;) {
    if (runningClients(platform, layout).empty()) return true;
    if (platform.monotonicNow() >= deadline) return false;
    platform.sleep(kPoll);
  }
}

}  // namespace

bool closeClients(Platform& platform, const InstallLayout& layout) {
  const auto clients = runningClients(platform, layout);
  if (clients.empty()) return true;
  for (const auto& client : clients) platform.requestClose(client);
  if (waitUntilGone(platform, layout, kCloseGrace)) return true;
  for (const auto& client : runningClients(platform, layout)) platform.terminate(client);
  return waitUntilGone(platform, layout, kEndWait);
}

OpResult startClient(Platform& platform, const InstallLayout& layout) {
  return platform.startProgram(layout.clientExecutable(), layout.clientDir());
}

namespace {

constexpr std::string_view kJournalHeader = "kez-update-journal 1";

const char* stepName(SwapStep step) {
  switch (step) {
    case SwapStep::Prepared: return "prepared";
    case SwapStep::OldMoved: return "old-moved";
    case SwapStep::NewMoved: return "new-moved";
  }
  return "";
}

}  // namespace

std::string journalText(SwapStep step, bool hadClient) {
  return std::string(kJournalHeader) + "\nstep=" + stepName(step) + "\nclient=" + (hadClient ? "1" : "0") + "\n";
}

std::optional<JournalEntry> parseJournal(std::string_view text) {
  if (!text.starts_with(kJournalHeader)) return std::nullopt;
  JournalEntry entry;
  bool stepSeen = false;
  for (SwapStep step : {SwapStep::Prepared, SwapStep::OldMoved, SwapStep::NewMoved}) {
    if (text.find(std::string("\nstep=") + stepName(step) + "\n") != std::string_view::npos) {
      entry.step = step;
      stepSeen = true;
    }
  }
  if (!stepSeen) return std::nullopt;
  if (text.find("\nclient=0\n") != std::string_view::npos)
    entry.hadClient = false;
  else if (text.find("\nclient=1\n") == std::string_view::npos)
    return std::nullopt;
  return entry;
}

namespace {

InstallResult fail(InstallOutcome outcome, std::string why) { return {outcome, std::move(why)}; }

}  // namespace

InstallResult installPackage(Platform& platform, const InstallLayout& layout, PackageFile* package,
                             const std::string& expectedVersion) {
  // A swap left by a crash is settled first: nothing below may assume the
  // folders are anything but the client in KEZ and an earlier backup.
  if (platform.exists(layout.journal()) && recoverInstallation(platform, layout) == RecoveryOutcome::Failed)
    return fail(InstallOutcome::SwapFailed, "an interrupted installation could not be settled");

  // The staging folder is trusted only once it has been expanded whole and
  // checked; a leftover from an interrupted run is thrown away.
  if (auto r = platform.removeAll(layout.staging()); !r)
    return fail(InstallOutcome::ExpandFailed, "cannot clear the staging folder: " + r.error);
  if (auto r = package ? package->expandInto(layout.staging()) : platform.expandArchive(layout.package(), layout.staging());
      !r) {
    platform.removeAll(layout.staging());
    return fail(InstallOutcome::ExpandFailed, r.error);
  }
  if (!platform.isRegularFile(layout.stagedExecutable())) {
    platform.removeAll(layout.staging());
    return fail(InstallOutcome::ExpandFailed, "the package holds no " + layout.clientExecutableName);
  }
  if (!expectedVersion.empty()) {
    // A validly signed package of another release must not pass for this one.
    const VersionRead staged = platform.readProductVersion(layout.stagedExecutable());
    if (staged.kind != VersionRead::Kind::Read ||
        normalizeVersion(staged.text) != normalizeVersion(expectedVersion)) {
      platform.removeAll(layout.staging());
      return fail(InstallOutcome::WrongVersion, "the package's client is version " + staged.text + ", not " +
                                                    expectedVersion);
    }
  }

  // A running client keeps its folder locked: it must be gone before the moves.
  if (!closeClients(platform, layout)) {
    platform.removeAll(layout.staging());
    return fail(InstallOutcome::ClientsRunning, "a running client could not be ended");
  }

  // The backup of the update before this one makes room for the current client.
  if (auto r = platform.removeAll(layout.backup()); !r)
    return fail(InstallOutcome::SwapFailed, "cannot remove the earlier backup: " + r.error);

  const bool hadClient = platform.exists(layout.clientDir());
  if (auto r = platform.writeFileDurably(layout.journal(), journalText(SwapStep::Prepared, hadClient)); !r)
    return fail(InstallOutcome::SwapFailed, "cannot write the journal: " + r.error);

  if (hadClient) {
    if (auto r = platform.rename(layout.clientDir(), layout.backup()); !r) {
      platform.removeAll(layout.journal());
      platform.removeAll(layout.staging());
      return fail(InstallOutcome::SwapFailed, "cannot move the client folder aside: " + r.error);
    }
    if (auto r = platform.writeFileDurably(layout.journal(), journalText(SwapStep::OldMoved, hadClient)); !r) {
      // Without a record of the move, put the client back rather than go on.
      if (platform.rename(layout.backup(), layout.clientDir())) platform.removeAll(layout.journal());
      return fail(InstallOutcome::SwapFailed, "cannot write the journal: " + r.error);
    }
  }

  if (auto r = platform.rename(layout.staging(), layout.clientDir()); !r) {
    const std::string why = "cannot move the new client in place: " + r.error;
    if (hadClient && !platform.rename(layout.backup(), layout.clientDir()))
      return fail(InstallOutcome::SwapFailed, why + "; the next start puts the previous client back");
    platform.removeAll(layout.journal());
    platform.removeAll(layout.staging());
    return fail(InstallOutcome::SwapFailed, why);
  }
  // The swap is complete: the records below only tidy up, and a crash before
  // the journal is gone is finished by the next start.
  platform.writeFileDurably(layout.journal(), journalText(SwapStep::NewMoved, hadClient));
  platform.removeAll(layout.journal());
  return {InstallOutcome::Installed, {}};
}

RecoveryOutcome recoverInstallation(Platform& platform, const InstallLayout& layout) {
  const bool client = platform.exists(layout.clientDir());
  if (!platform.exists(layout.journal())) {
    // No swap was under way; a client folder found only as its backup (an
    // older updater lost it) is put back.
    if (!client && platform.isRegularFile(layout.backup() / layout.clientExecutableName)) {
      return platform.rename(layout.backup(), layout.clientDir()) ? RecoveryOutcome::RolledBack
                                                                    : RecoveryOutcome::Failed;
    }
    return RecoveryOutcome::NothingPending;
  }

  // The folders tell how far the swap got; each move is a rename, so each
  // folder is whole. The journal only tells that the staging folder was
  // complete and checked when the swap began.
  const auto done = [&](RecoveryOutcome outcome) {
    return platform.removeAll(layout.journal()) ? outcome : RecoveryOutcome::Failed;
  };
  const bool staged = platform.exists(layout.staging());
  if (client) {
    // Both present: the old client was never moved. Only the new one: done.
    return done(staged ? RecoveryOutcome::RolledBack : RecoveryOutcome::Finished);
  }
  if (staged && platform.isRegularFile(layout.stagedExecutable())) {
    if (platform.rename(layout.staging(), layout.clientDir())) return done(RecoveryOutcome::Finished);
  }
  if (platform.exists(layout.backup())) {
    if (platform.rename(layout.backup(), layout.clientDir())) return done(RecoveryOutcome::RolledBack);
    return RecoveryOutcome::Failed;
  }
  return RecoveryOutcome::Failed;
}

}  // namespace kez::updater
