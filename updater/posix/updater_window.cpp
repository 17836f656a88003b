/*
 * Implements the flow's view as a fixed-size right-to-left Qt window. UpdaterFlow decides what to
 * show and calls the setters here. Button clicks and refused close requests go back to the flow.
 * Blocking work runs on std::thread workers kept in workers_. Each worker reports through a
 * PostingReporter, which queues every report onto the window's thread, so the flow's report
 * handlers run there rather than on the worker. quit() sets quitting_; after that a close is let
 * through, further message boxes are skipped, and quitRequested tells the owner which exit code to
 * end with.
 */
#include "updater_window.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QTextDocument>
#include <QTextOption>

#include "updater/texts.h"

namespace kez::updater {

namespace {

// Passes the length explicitly, so the whole std::string converts, including any embedded NUL
// bytes.
QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// fromRight turns a right-edge offset into a left x using kWidth: fromRight(20, 20, 480, 20) gives
// x = 520 - 20 - 480 = 20.
constexpr int kWidth = 520;
constexpr int kHeight = 300;

// Positions are given from the right edge, as a right-to-left window lays them out.
QRect fromRight(int x, int y, int w, int h) { return {kWidth - x - w, y, w, h}; }

// Posts each report to the window's thread; reports that arrive after the
// window is gone are dropped.
class PostingReporter final : public WorkerReporter {
 public:
  // Only the raw pointer is kept; whether the window still exists is checked per report, inside
  // post.
  explicit PostingReporter(UpdaterWindow* window) : window_(window) {}
  void status(WorkerStatus s) override {
    post([s](UpdaterWindow* w) { w->flow().onWorkerStatus(s); });
  }
  void progress(int percent, std::string text) override {
    // The text is moved into the queued lambda, so the call owns its copy after the worker's
    // string is gone.
    post([percent, text = std::move(text)](UpdaterWindow* w) { w->flow().onWorkerProgress(percent, text); });
  }
  void finished(WorkerResult r) override {
    post([r](UpdaterWindow* w) { w->flow().onWorkerFinished(r); });
  }

 private:
  template <typename F>
  void post(F f) {
    // The QPointer becomes null if the window is destroyed before the queued call runs, and then f
    // is skipped.
    QPointer<UpdaterWindow> target = window_;
    // With window_ as the context and a queued connection, the lambda runs from the event loop of
    // the window's thread, not on the calling worker thread.
    QMetaObject::invokeMethod(
        window_, [target, f = std::move(f)] { if (target) f(target.data()); }, Qt::QueuedConnection);
  }
  UpdaterWindow* window_;
};

}  // namespace

// CustomizeWindowHint with only the title, system-menu and close hints leaves the frame without
// minimise or maximise buttons. flow_ gets *this as its view before any widget exists, so the
// flow's constructor must not call the setters below.
UpdaterWindow::UpdaterWindow(Platform& platform, InstallLayout layout, UpdateSettings settings)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      flow_(platform, *this, std::move(layout), std::move(settings)) {
  setObjectName(QStringLiteral("KEZUpdater"));
  setWindowTitle(QString::fromUtf8(texts::kWindowTitle));
  setLayoutDirection(Qt::RightToLeft);
  // The fixed size also keeps fromRight's kWidth in step with the real width.
  setFixedSize(kWidth, kHeight);

  // One font is shared by the status line, notes and both buttons; a pixel size keeps it the same
  // height whatever the point-to-pixel setting.
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(18);
  font.setWeight(QFont::Normal);
  font.setHintingPreference(QFont::PreferFullHinting);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setGeometry(fromRight(20, 20, 480, 20));
  // Absolute: in a right-to-left widget a plain AlignRight means the left edge.
  status_->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
  // Plain text, so a status string is never taken as rich text markup.
  status_->setTextFormat(Qt::PlainText);
  status_->setFont(font);

  notes_ = new QPlainTextEdit(this);
  notes_->setObjectName(QStringLiteral("notes"));
  notes_->setGeometry(fromRight(20, 50, 480, 80));
  notes_->setReadOnly(true);
  notes_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  notes_->setLayoutDirection(Qt::RightToLeft);
  notes_->setFont(font);
  // Notes may start with a Latin word or a digit; they still read right to left from the right edge.
  QTextOption notesOption = notes_->document()->defaultTextOption();
  notesOption.setTextDirection(Qt::RightToLeft);
  notesOption.setAlignment(Qt::AlignAbsolute | Qt::AlignRight);
  notes_->document()->setDefaultTextOption(notesOption);

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setGeometry(fromRight(20, 140, 480, 20));
  // The range matches the percentages given to setProgress; QProgressBar leaves its value
  // unchanged for values outside 0 to 100.
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);

  start_ = new QPushButton(QString::fromUtf8(texts::kStartButton), this);
  start_->setObjectName(QStringLiteral("start"));
  start_->setGeometry(fromRight(20, 180, 160, 30));
  start_->setFont(font);
  later_ = new QPushButton(QString::fromUtf8(texts::kLaterButton), this);
  later_->setObjectName(QStringLiteral("later"));
  // start_ lands at x = 520 - 20 - 160 = 340 and later_ at x = 520 - 250 - 160 = 110, so Start
  // sits on the right and Later to its left.
  later_->setGeometry(fromRight(250, 180, 160, 30));
  later_->setFont(font);

  // With this as the context, the connections end when the window is destroyed.
  connect(start_, &QPushButton::clicked, this, [this] { flow_.onStartClicked(); });
  connect(later_, &QPushButton::clicked, this, [this] { flow_.onLaterClicked(); });
}

// flow_ is destroyed only after this body finishes, so joining here keeps any running worker from
// outliving the flow it uses. Destruction blocks until each runWorker call returns.
UpdaterWindow::~UpdaterWindow() {
  // A download abandoned by closing stops at its next piece or poll.
  for (auto& worker : workers_)
    if (worker.joinable()) worker.join();
}

void UpdaterWindow::start() { flow_.start(); }

void UpdaterWindow::showWindow() { show(); }
void UpdaterWindow::setNotes(const std::string& notes) { notes_->setPlainText(q(notes)); }
void UpdaterWindow::setStatus(const std::string& text) { status_->setText(q(text)); }
void UpdaterWindow::setProgress(int percent) { progress_->setValue(percent); }
void UpdaterWindow::setButtonsVisible(bool visible) {
  start_->setVisible(visible);
  later_->setVisible(visible);
}
void UpdaterWindow::setStartEnabled(bool enabled) { start_->setEnabled(enabled); }
void UpdaterWindow::setLaterEnabled(bool enabled) { later_->setEnabled(enabled); }
// Disabling the window also disables every child widget.
void UpdaterWindow::setWindowEnabled(bool enabled) { setEnabled(enabled); }

void UpdaterWindow::messageBox(MessageIcon icon, const std::string& title, const std::string& text, bool owned) {
  // Once quit has begun, no dialog is shown, because exec() would start a modal loop on a hidden
  // window.
  if (quitting_) return;
  // MessageIcon::Error maps to Critical and any other icon to Warning. owned decides whether the
  // window is the dialog's parent.
  QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Warning, q(title), q(text),
                  QMessageBox::Ok, owned ? this : nullptr);
  box.setLayoutDirection(Qt::RightToLeft);
  box.setObjectName(QStringLiteral("updaterMessage"));
  // exec() runs a nested event loop, so queued worker reports can still be delivered while the
  // dialog is open.
  box.exec();
}

// Returns false only when starting the thread throws std::system_error. The threads stay in
// workers_ and are joined only in the destructor.
bool UpdaterWindow::startWorker(WorkerKind kind) {
  try {
    workers_.emplace_back([this, kind] {
      PostingReporter reporter(this);
      try {
        flow_.runWorker(kind, reporter);
      } catch (const std::exception&) {
        // An exception escaping runWorker still ends the run with a finished report: InstallFailed
        // for an update, Postponed for any other kind.
        reporter.finished(kind == WorkerKind::Update ? WorkerResult::InstallFailed : WorkerResult::Postponed);
      }
    });
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void UpdaterWindow::quit(int exitCode) {
  // Set before hiding, so a close arriving from here on is accepted and messageBox returns at
  // once.
  quitting_ = true;
  hide();
  emit quitRequested(exitCode);
}

void UpdaterWindow::closeEvent(QCloseEvent* event) {
  if (quitting_) {
    event->accept();
    return;
  }
  // A user close is refused here; the flow decides what closing means, and only after quit() does
  // a close go through.
  event->ignore();
  flow_.onCloseRequested();
}

}  // namespace kez::updater
