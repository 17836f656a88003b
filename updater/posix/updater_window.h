#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <thread>
#include <vector>

#include "updater/flow.h"

namespace kez::updater {

// The updater's window: 520 x 300, right to left, the status line, the notes,
// the progress bar and the two buttons. It carries out what the flow asks and
// turns the workers' reports into queued calls on the UI thread.
class UpdaterWindow final : public QWidget, public FlowView {
  Q_OBJECT

 public:
  UpdaterWindow(Platform& platform, InstallLayout layout, UpdateSettings settings);
  ~UpdaterWindow() override;

  // Recovers, checks and acts; call once the event loop runs.
  void start();
  UpdaterFlow& flow() { return flow_; }

  // FlowView
  void showWindow() override;
  void setNotes(const std::string& notes) override;
  void setStatus(const std::string& text) override;
  void setProgress(int percent) override;
  void setButtonsVisible(bool visible) override;
  void setStartEnabled(bool enabled) override;
  void setLaterEnabled(bool enabled) override;
  void setWindowEnabled(bool enabled) override;
  void messageBox(MessageIcon icon, const std::string& title, const std::string& text, bool owned) override;
  bool startWorker(WorkerKind kind) override;
  void quit(int exitCode) override;

 signals:
  // The program should end with this code.
  void quitRequested(int exitCode);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  UpdaterFlow flow_;
  QLabel* status_;
  QPlainTextEdit* notes_;
  QProgressBar* progress_;
  QPushButton* start_;
  QPushButton* later_;
  std::vector<std::thread> workers_;
  bool quitting_ = false;
};

}  // namespace kez::updater
