#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/layout.h"
#include "updater/platform.h"

namespace kez::updater {

// --- running clients

// Clients started from this installation's executable in this session; other
// installations and other users' sessions are never touched.
std::vector<ProcessEntry> runningClients(Platform& platform, const InstallLayout& layout);

inline constexpr std::chrono::milliseconds kCloseGrace{2000};
inline constexpr std::chrono::milliseconds kEndWait{5000};

// Asks every running client to close, waits up to 2000 ms for them to go, ends
// those that remain and waits for them to be gone. False when one outlived it.
bool closeClients(Platform& platform, const InstallLayout& layout);

// Starts KEZ/kez_acc in the client folder.
OpResult startClient(Platform& platform, const InstallLayout& layout);

// --- installation

// The swap's progress as recorded in the journal, in order.
enum class SwapStep {
  Prepared,  // staging verified, clients closed, old backup removed
  OldMoved,  // KEZ -> KEZ.bak done
  NewMoved,  // update -> KEZ done
};
std::string journalText(SwapStep step, bool hadClient);
struct JournalEntry {
  SwapStep step = SwapStep::Prepared;
  bool hadClient = true;
};
// Empty for a text that is not a journal.
std::optional<JournalEntry> parseJournal(std::string_view text);

enum class InstallOutcome {
  Installed,      // the new client is in KEZ
  ExpandFailed,   // the package could not be expanded or lacks the client; nothing changed
  WrongVersion,   // the expanded client is not the announced version; nothing changed
  ClientsRunning, // a client could not be ended; nothing changed
  SwapFailed,     // a folder move failed; the previous client is back in KEZ
};

struct InstallResult {
  InstallOutcome outcome = InstallOutcome::SwapFailed;
  std::string error;  // diagnostics only
};

// Installs the verified package: expands it into a fresh staging folder (from
// `package` when given, else from layout.package()), checks that the client's
// executable is there and, when `expectedVersion` is given, that it is that
// version; closes the clients, then swaps the folders with every step checked
// and recorded in the journal so that recoverInstallation() can finish or undo
// it after a crash.
InstallResult installPackage(Platform& platform, const InstallLayout& layout, PackageFile* package = nullptr,
                             const std::string& expectedVersion = {});

enum class RecoveryOutcome {
  NothingPending,  // no interrupted installation
  Finished,        // the interrupted swap was completed: the new client is in KEZ
  RolledBack,      // the swap was undone: the previous client is in KEZ
  Failed,          // a move failed; the journal is kept for the next start
};

// Run at every start before anything else: completes or undoes a swap that a
// crash or power cut interrupted, and puts back a client folder left only as
// KEZ.bak.
RecoveryOutcome recoverInstallation(Platform& platform, const InstallLayout& layout);

}  // namespace kez::updater
