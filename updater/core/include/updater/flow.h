#pragma once

// The updater's program flow as a controller: the front feeds it events on the
// UI thread (start-up, clicks, close requests, worker reports) and carries out
// what it asks of the view. Workers run on threads the front starts and report
// only through WorkerReporter, which the front turns into posted events.

#include <atomic>
#include <string>
#include <string_view>

#include "updater/check.h"
#include "updater/install.h"
#include "updater/layout.h"
#include "updater/platform.h"
#include "updater/settings.h"

namespace kez::updater {

enum class MessageIcon { Error, Warning };

enum class WorkerKind {
  Update,    // download, verify, install
  Postpone,  // close the clients and start the installed one
};

// A worker's status-line reports, in the order they happen.
enum class WorkerStatus { Downloading, Installing };

enum class WorkerResult {
  Installed,       // the new client is in place
  DownloadFailed,  // nothing installed
  ExpandFailed,    // nothing installed
  InstallFailed,   // the previous client is back in place
  Cancelled,       // the window was closed during the download
  Postponed,       // the current client was started
};

// The window as the controller drives it. Calls come on the UI thread.
class FlowView {
 public:
  virtual ~FlowView() = default;
  virtual void showWindow() = 0;
  virtual void setNotes(const std::string& notes) = 0;
  virtual void setStatus(const std::string& text) = 0;
  virtual void setProgress(int percent) = 0;
  virtual void setButtonsVisible(bool visible) = 0;
  virtual void setStartEnabled(bool enabled) = 0;
  virtual void setLaterEnabled(bool enabled) = 0;
  // The whole window taking input (clicks, keys); a mandatory update disables it.
  virtual void setWindowEnabled(bool enabled) = 0;
  // A modal box; `owned` boxes belong to the window. Events may arrive while
  // it is open, so the controller calls it last in a handler.
  virtual void messageBox(MessageIcon icon, const std::string& title, const std::string& text, bool owned) = 0;
  // Starts a worker thread that calls UpdaterFlow::runWorker(kind, ...);
  // false when the thread could not be created.
  virtual bool startWorker(WorkerKind kind) = 0;
  // Destroys the window and ends the program with the code once the event loop returns.
  virtual void quit(int exitCode) = 0;
};

// How a worker reaches the UI thread: the front posts each call as an event
// and hands it to the controller's matching on...() there.
class WorkerReporter {
 public:
  virtual ~WorkerReporter() = default;
  virtual void status(WorkerStatus status) = 0;
  virtual void progress(int percent, std::string text) = 0;
  virtual void finished(WorkerResult result) = 0;
};

// Decides between closing the window and installing, so that the process
// never ends between the two folder moves: the first of the two to claim wins.
class UpdateGate {
 public:
  // UI thread: true when the download may be abandoned (no installation has begun).
  bool tryCancel();
  // Worker: true when the installation may begin (the window was not closed).
  bool tryBeginInstall();
  bool cancelled() const { return state_.load() == State::Cancelled; }
  const std::atomic<bool>& cancelFlag() const { return cancelFlag_; }

 private:
  enum class State { Downloading, Installing, Cancelled };
  std::atomic<State> state_{State::Downloading};
  std::atomic<bool> cancelFlag_{false};
};

class UpdaterFlow {
 public:
  UpdaterFlow(Platform& platform, FlowView& view, InstallLayout layout, UpdateSettings settings);

  // UI thread, window created and hidden: recovers an interrupted
  // installation, reads the local version, runs the check and acts on it.
  void start();

  void onStartClicked();
  void onLaterClicked();
  void onCloseRequested();
  void onWorkerStatus(WorkerStatus status);
  void onWorkerProgress(int percent, const std::string& text);
  void onWorkerFinished(WorkerResult result);

  // Worker thread. Reads only what start() settled before any worker began.
  void runWorker(WorkerKind kind, WorkerReporter& reporter);

  // What start() found, for the fronts' diagnostics and tests.
  const CheckResult& check() const { return check_; }
  const LocalVersion& localVersion() const { return local_; }
  bool mandatory() const { return check_.info.mandatory; }

 private:
  enum class Phase { Starting, Offered, Updating, Installing, Postponing, Failed, Ending };
  void launchWorker(WorkerKind kind);
  void finishAfterClose();

  Platform& platform_;
  FlowView& view_;
  InstallLayout layout_;
  UpdateSettings settings_;
  LocalVersion local_;
  CheckResult check_;
  UpdateGate gate_;
  Phase phase_ = Phase::Starting;
  bool closeRequested_ = false;
  bool startUsed_ = false;
  bool laterUsed_ = false;
};

// Command-line options that are accepted (any case) and change nothing yet.
bool isKnownOption(std::string_view argument);

}  // namespace kez::updater
