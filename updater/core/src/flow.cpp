/*
 * Drives the updater from start to exit. UpdaterFlow moves through phase_ as the startup check,
 * the buttons, close requests and worker reports arrive. runWorker performs either the download
 * and installation or the postponement, and reports back through a WorkerReporter. UpdateGate
 * holds one atomic state that both a cancel and the start of installation try to move out of
 * Downloading, so exactly one of them wins. isKnownOption recognises command-line options
 * regardless of case.
 */
#include "updater/flow.h"

#include <cctype>

#include "updater/download.h"
#include "updater/texts.h"

namespace kez::updater {

// Succeeds only from Downloading, and then raises the cancel flag that the download polls. A
// repeat call after a successful cancel also returns true, while false means installation has
// already begun.
bool UpdateGate::tryCancel() {
  auto expected = State::Downloading;
  if (state_.compare_exchange_strong(expected, State::Cancelled)) {
    cancelFlag_.store(true);
    return true;
  }
  return expected == State::Cancelled;
}

// Fails once a cancel has moved the state away from Downloading.
bool UpdateGate::tryBeginInstall() {
  auto expected = State::Downloading;
  return state_.compare_exchange_strong(expected, State::Installing);
}

UpdaterFlow::UpdaterFlow(Platform& platform, FlowView& view, InstallLayout layout, UpdateSettings settings)
    : platform_(platform), view_(view), layout_(std::move(layout)), settings_(std::move(settings)) {}

void UpdaterFlow::start() {
  // An interrupted swap is settled before the installed version is read.
  recoverInstallation(platform_, layout_);
  local_ = readLocalVersion(platform_, layout_);
  // An unreadable version is reported, but the check still runs with whatever text was read.
  if (local_.unreadable)
    view_.messageBox(MessageIcon::Error, texts::kErrorTitle, texts::kVersionUnreadable, false);

  check_ = checkForUpdate(platform_, settings_, layout_, local_.text);
  if (!check_.ok) {
    phase_ = Phase::Ending;
    view_.messageBox(MessageIcon::Error, texts::kConnectionErrorTitle, texts::kConnectionError, true);
    view_.quit(0);
    return;
  }
  if (!check_.updateAvailable) {
    phase_ = Phase::Ending;
    startClient(platform_, layout_);
    view_.quit(0);
    return;
  }

  view_.setNotes(check_.info.notes);
  if (check_.info.mandatory) {
    view_.showWindow();
    view_.setWindowEnabled(false);
    view_.setButtonsVisible(false);
    startUsed_ = true;
    launchWorker(WorkerKind::Update);
    // launchWorker sets Failed when the worker cannot start, and then its own error box takes the
    // place of this warning.
    if (phase_ == Phase::Updating)
      view_.messageBox(MessageIcon::Warning, texts::kMandatoryTitle, texts::kMandatoryText, true);
    return;
  }
  phase_ = Phase::Offered;
  view_.showWindow();
}

void UpdaterFlow::launchWorker(WorkerKind kind) {
  // The phase is set before the worker starts and becomes Failed if it does not start.
  phase_ = kind == WorkerKind::Update ? Phase::Updating : Phase::Postponing;
  if (view_.startWorker(kind)) return;
  phase_ = Phase::Failed;
  // Nothing runs: the window must stay usable and closable, and "later" can
  // still start the installed client.
  if (mandatory())
    view_.setWindowEnabled(true);
  else if (!laterUsed_)
    view_.setLaterEnabled(true);
  view_.messageBox(MessageIcon::Error, texts::kEnglishErrorTitle, texts::kWorkerFailed, true);
}

void UpdaterFlow::onStartClicked() {
  // Start works once, and only while the offer stands.
  if (phase_ != Phase::Offered || startUsed_) return;
  startUsed_ = true;
  // Once the update has begun, "later" would start a client between the folder moves.
  view_.setStartEnabled(false);
  view_.setLaterEnabled(false);
  launchWorker(WorkerKind::Update);
}

void UpdaterFlow::onLaterClicked() {
  // Later works once and never for a mandatory update. It also works after a failure, so the
  // installed client can still be started.
  if ((phase_ != Phase::Offered && phase_ != Phase::Failed) || laterUsed_ || mandatory()) return;
  laterUsed_ = true;
  view_.setStartEnabled(false);
  view_.setLaterEnabled(false);
  launchWorker(WorkerKind::Postpone);
}

void UpdaterFlow::onCloseRequested() {
  switch (phase_) {
    case Phase::Starting:
    case Phase::Ending:
      return;
    case Phase::Offered:
    case Phase::Failed:
      phase_ = Phase::Ending;
      view_.quit(0);
      return;
    case Phase::Updating:
      // A mandatory update cannot be closed while it runs; otherwise a cancel that wins the gate
      // ends the flow at once.
      if (mandatory()) return;
      if (gate_.tryCancel()) {
        // The download is abandoned; no installation step can begin now.
        phase_ = Phase::Ending;
        view_.quit(0);
        return;
      }
      closeRequested_ = true;  // the installation has begun: let it finish
      return;
    case Phase::Installing:
      if (!mandatory()) closeRequested_ = true;
      return;
    case Phase::Postponing:
      // The postponement quits when it finishes in any case.
      closeRequested_ = true;
      return;
  }
}

void UpdaterFlow::onWorkerStatus(WorkerStatus status) {
  // Reports arriving outside an update are ignored, and any status other than Installing shows the
  // downloading text.
  if (phase_ != Phase::Updating && phase_ != Phase::Installing) return;
  if (status == WorkerStatus::Installing) {
    phase_ = Phase::Installing;
    view_.setStatus(texts::kInstalling);
  } else {
    view_.setStatus(texts::kDownloading);
  }
}

void UpdaterFlow::onWorkerProgress(int percent, const std::string& text) {
  // Progress is no longer shown once installing begins.
  if (phase_ != Phase::Updating) return;
  view_.setProgress(percent);
  view_.setStatus(text);
}

void UpdaterFlow::onWorkerFinished(WorkerResult result) {
  // Reports after the flow has ended, such as the Cancelled result of an abandoned download,
  // change nothing.
  if (phase_ == Phase::Ending) return;
  switch (result) {
    case WorkerResult::Installed:
      phase_ = Phase::Ending;
      view_.setStatus(texts::kFinished);
      // A window closed during the installation ends without starting the client.
      if (!closeRequested_) startClient(platform_, layout_);
      view_.quit(0);
      return;
    case WorkerResult::Cancelled:
    case WorkerResult::Postponed:
      phase_ = Phase::Ending;
      view_.quit(0);
      return;
    case WorkerResult::DownloadFailed:
    case WorkerResult::ExpandFailed:
    case WorkerResult::InstallFailed:
      break;
  }

  phase_ = Phase::Failed;
  view_.setStatus(result == WorkerResult::DownloadFailed ? texts::kDownloadFailed : texts::kInstallFailed);
  // A failure ends the flow at once if the window was closed meanwhile; otherwise the window
  // becomes usable again.
  if (closeRequested_) {
    phase_ = Phase::Ending;
    view_.quit(0);
    return;
  }
  if (mandatory()) {
    // Nothing more will happen: the window takes input again and may be closed.
    view_.setWindowEnabled(true);
  } else if (!laterUsed_) {
    view_.setLaterEnabled(true);
  }
  // An expansion failure always gets a box. Other failures get one only for a mandatory update,
  // where the buttons are hidden.
  if (result == WorkerResult::ExpandFailed)
    view_.messageBox(MessageIcon::Error, texts::kErrorTitle, texts::kExpandFailed, false);
  else if (mandatory())
    view_.messageBox(MessageIcon::Error, texts::kErrorTitle,
                     result == WorkerResult::DownloadFailed ? texts::kDownloadFailed : texts::kInstallFailed, true);
}

void UpdaterFlow::runWorker(WorkerKind kind, WorkerReporter& reporter) {
  // Postponing ends any running client and starts it again, with no download.
  if (kind == WorkerKind::Postpone) {
    closeClients(platform_, layout_);
    startClient(platform_, layout_);
    reporter.finished(WorkerResult::Postponed);
    return;
  }

  reporter.status(WorkerStatus::Downloading);
  // The expected package comes from the checked manifest. Progress is forwarded to the reporter,
  // and the gate's flag lets a cancel stop the transfer.
  const DownloadResult download = downloadPackage(
      platform_, settings_, {packagePath(check_.info.version), check_.info.size, check_.info.sha256},
      layout_.package(), [&reporter](int percent, const std::string& text) { reporter.progress(percent, text); },
      &gate_.cancelFlag());
  if (download.outcome == DownloadOutcome::Cancelled) {
    reporter.finished(WorkerResult::Cancelled);
    return;
  }
  if (download.outcome == DownloadOutcome::Failed) {
    reporter.finished(WorkerResult::DownloadFailed);
    return;
  }
  // A cancel that lands after the download but before this call turns the result into Cancelled.
  if (!gate_.tryBeginInstall()) {
    reporter.finished(WorkerResult::Cancelled);
    return;
  }
  reporter.status(WorkerStatus::Installing);
  switch (installPackage(platform_, layout_, download.package.get(), check_.info.version).outcome) {
    case InstallOutcome::Installed: reporter.finished(WorkerResult::Installed); return;
    case InstallOutcome::ExpandFailed: reporter.finished(WorkerResult::ExpandFailed); return;
    // These three install outcomes all surface as InstallFailed.
    case InstallOutcome::WrongVersion:
    case InstallOutcome::ClientsRunning:
    case InstallOutcome::SwapFailed: reporter.finished(WorkerResult::InstallFailed); return;
  }
}

bool isKnownOption(std::string_view argument) {
  std::string lower;
  // Lowercases byte by byte through unsigned char, so "--Check-Only" matches.
  for (char c : argument) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return lower == "--silent" || lower == "--check-only";
}

}  // namespace kez::updater
