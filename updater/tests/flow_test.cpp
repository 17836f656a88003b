// The window's flow: what the controller asks of the view for each event, and
// whole runs against the fake platform with the workers run in line.
#include <gtest/gtest.h>

#include <variant>

#include "fake_platform.h"
#include "signing.h"
#include "updater/flow.h"
#include "updater/texts.h"

namespace fs = std::filesystem;

namespace kez::updater {
namespace {

using testing::clientFiles;
using testing::FakePlatform;
using testing::FakeProcess;
using testing::listTree;

// Records one messageBox call as it was made, so a test can check its icon, title, text and owned
// flag once the flow has run.
struct Box {
  MessageIcon icon;
  std::string title, text;
  bool owned;
};

// Records every request the controller makes and acts on none of them. The single-value setters
// keep the last value. statuses and progress keep every call in order, so tests can look at the
// first, the last or any one in between.
class RecordingView : public FlowView {
 public:
  void showWindow() override { shown = true; }
  void setNotes(const std::string& n) override { notes = n; }
  void setStatus(const std::string& t) override { statuses.push_back(t); }
  void setProgress(int p) override { progress.push_back(p); }
  void setButtonsVisible(bool v) override { buttonsVisible = v; }
  void setStartEnabled(bool e) override { startEnabled = e; }
  void setLaterEnabled(bool e) override { laterEnabled = e; }
  void setWindowEnabled(bool e) override { windowEnabled = e; }
  void messageBox(MessageIcon icon, const std::string& title, const std::string& text, bool owned) override {
    boxes.push_back({icon, title, text, owned});
  }
  // Returns false when workersStart is cleared, which drives the path where no worker can be
  // started. Otherwise it only notes the kind; the test then runs that worker itself through
  // runWorker.
  bool startWorker(WorkerKind kind) override {
    if (!workersStart) return false;
    workers.push_back(kind);
    return true;
  }
  // Only stores the code. An empty exitCode means the flow has not asked to quit, which tests
  // check with EXPECT_FALSE(view.exitCode).
  void quit(int code) override { exitCode = code; }

  // These start true, so a false value seen by a test can only come from the flow clearing it.
  bool shown = false, buttonsVisible = true, startEnabled = true, laterEnabled = true, windowEnabled = true;
  bool workersStart = true;
  std::string notes;
  std::vector<std::string> statuses;
  std::vector<int> progress;
  std::vector<Box> boxes;
  std::vector<WorkerKind> workers;
  std::optional<int> exitCode;
};

// Reports straight back to the controller, as the posted events would arrive.
class InlineReporter : public WorkerReporter {
 public:
  // Keeps a reference to the flow, so the reporter must not outlive the UpdaterFlow it was built
  // with.
  explicit InlineReporter(UpdaterFlow& flow) : flow_(flow) {}
  void status(WorkerStatus s) override { flow_.onWorkerStatus(s); }
  void progress(int p, std::string t) override { flow_.onWorkerProgress(p, t); }
  // The result is stored before it is forwarded, so results holds it even when handling it makes
  // the flow quit.
  void finished(WorkerResult r) override {
    results.push_back(r);
    flow_.onWorkerFinished(r);
  }
  std::vector<WorkerResult> results;

 private:
  UpdaterFlow& flow_;
};

// Holds the reports back, so that events can be played between them.
class QueuedReporter : public WorkerReporter {
 public:
  // Forwards nothing. The variant keeps statuses, progress values and the result in the order the
  // worker sent them, and the progress text is dropped. A test can then replay some of them after
  // its own events.
  void status(WorkerStatus s) override { events.emplace_back(s); }
  void progress(int p, std::string) override { events.emplace_back(p); }
  void finished(WorkerResult r) override { events.emplace_back(r); }
  std::vector<std::variant<WorkerStatus, int, WorkerResult>> events;
};

// Each test gets an installed client at version 1.0.0+5 and a package holding 1.0.1+0, together
// with that package's SHA-256 in hex.
class Flow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test, so tests never share files. remove_all clears
    // anything an earlier, aborted run left behind.
    dir = fs::temp_directory_path() / ("kez_flow_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    layout = {dir, "kez_acc"};
    // With the client files written this way, installedVersion reads back "client 1.0.0+5" until
    // an installation replaces them.
    for (const auto& [name, content] : clientFiles("1.0.0+5", "old")) testing::writeFile(layout.clientDir() / name, content);
    package = testing::packageText(clientFiles("1.0.1+0", "new"));
    // The hex digest of the exact package bytes. serve puts it in the manifest, so a served body
    // is accepted only if it hashes to this.
    PortableSha256 h;
    h.update(std::as_bytes(std::span(package.data(), package.size())));
    const auto d = h.finish();
    digest = toHex(d);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The server offers `version` in a manifest signed by `signer` for
  // `package`; `servedPackage` is what it actually sends at the package's path.
  void serve(FakePlatform& p, const std::string& version, bool mandatory, std::string servedPackage = {},
             int signer = 0) {
    // An empty argument means "serve the real package". A test therefore cannot serve an empty
    // body; it passes a short string such as "truncated" instead.
    if (servedPackage.empty()) servedPackage = package;
    // Size and digest always describe `package`, never servedPackage, so any difference in what is
    // sent has to be caught by the download check.
    const std::string text = testing::manifestText(
        {.version = version, .size = package.size(), .sha256 = digest, .mandatory = mandatory, .notes = "تازه"});
    const std::string signature = testing::sign(testing::testKey(signer), text);
    // The capture copies text, signature, version and servedPackage, so later changes to the
    // fixture's package do not change what this server sends. Any path other than the three known
    // ones gets a 404.
    p.server = [=](const std::string& path) -> testing::FakeResponse {
      if (path == kManifestPath) return {.body = text};
      if (path == kSignaturePath) return {.body = signature};
      // Only the package response sets pieceSize, so only the package download is split into
      // pieces.
      if (path == packagePath(version)) return {.body = servedPackage, .pieceSize = 64};
      return {.status = 404};
    };
  }
  // This must run before serve, since serve reads package and digest when it builds the manifest;
  // BadPackagesInstallNothing calls it in that order.
  void usePackage(const testing::PackageFiles& files) {
    package = testing::packageText(files);
    PortableSha256 h;
    h.update(std::as_bytes(std::span(package.data(), package.size())));
    digest = toHex(h.finish());
  }
  // Reads the whole client executable. With clientFiles its content is "client " followed by the
  // version, for example "client 1.0.1+0" after a good update.
  std::string installedVersion() { return testing::readFile(layout.clientExecutable()); }

  fs::path dir;
  InstallLayout layout;
  std::string package, digest;
  // Trusts test keys 0 and 1, so anything signed by key 2 counts as signed by an unknown key. The
  // single pin is 64 'a' characters.
  UpdateSettings settings{"update.kez.ir", 443, {std::string(64, 'a')},
                          {testing::testKey(0).publicKey(), testing::testKey(1).publicKey()}};
};

TEST_F(Flow, NoUpdateStartsTheClientWithoutAWindow) {
  FakePlatform p(dir);
  serve(p, "1.0.0.5", false);
  RecordingView view;
  UpdaterFlow flow(p, view, layout, settings);
  flow.start();
  EXPECT_FALSE(view.shown);
  EXPECT_EQ(view.exitCode, 0);
  ASSERT_EQ(p.started.size(), 1u);
  EXPECT_EQ(p.started[0].first, layout.clientExecutable());
  EXPECT_EQ(p.started[0].second, layout.clientDir());
  EXPECT_EQ(p.httpCalls[0].path, kManifestPath);
}

// Without a server the check cannot reach anything. The flow shows one connection box, quits with
// 0 and neither starts a client nor shows a window.
TEST_F(Flow, FailedCheckShowsTheConnectionErrorAndStartsNothing) {
  FakePlatform p(dir);  // no server
  RecordingView view;
  UpdaterFlow flow(p, view, layout, settings);
  flow.start();
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].title, texts::kConnectionErrorTitle);
  EXPECT_EQ(view.boxes[0].text, texts::kConnectionError);
  EXPECT_EQ(view.exitCode, 0);
  EXPECT_TRUE(p.started.empty());
  EXPECT_FALSE(view.shown);
}

// The executable holds no readable version. The flow reports that in the first box but still
// fetches the manifest, and treats the unknown local version as older than the offer.
TEST_F(Flow, UnreadableVersionIsReportedAndTheCheckGoesOn) {
  testing::writeFile(layout.clientExecutable(), "not a client");
  FakePlatform p(dir);
  serve(p, "1.0.0.5", false);
  RecordingView view;
  UpdaterFlow flow(p, view, layout, settings);
  flow.start();
  ASSERT_FALSE(view.boxes.empty());
  EXPECT_EQ(view.boxes[0].title, texts::kErrorTitle);
  EXPECT_EQ(view.boxes[0].text, texts::kVersionUnreadable);
  EXPECT_EQ(p.httpCalls[0].path, kManifestPath);
  EXPECT_TRUE(view.shown);  // 1.0.0.5 is newer than nothing
}

// One client of this installation is running in this session, with process id 1.
TEST_F(Flow, UpdateDownloadsInstallsAndStartsTheNewClient) {
  FakePlatform p(dir);
  serve(p, "1.0.1.0", false);
  p.processes = {{{1, layout.clientExecutable(), true}}};
  RecordingView view;
  UpdaterFlow flow(p, view, layout, settings);
  flow.start();
  EXPECT_TRUE(view.shown);
  EXPECT_EQ(view.notes, "تازه");
  EXPECT_FALSE(view.exitCode);

  // The second click is ignored, so exactly one Update worker is asked for. A "later" click while
  // it runs adds no Postpone worker either.
  flow.onStartClicked();
  flow.onStartClicked();
  ASSERT_EQ(view.workers, std::vector<WorkerKind>{WorkerKind::Update});
  EXPECT_FALSE(view.laterEnabled);  // no "later" while the update runs
  flow.onLaterClicked();
  EXPECT_EQ(view.workers.size(), 1u);

  // runWorker runs the whole update on this thread, and each report reaches the flow through
  // InlineReporter before the call returns.
  InlineReporter reporter(flow);
  flow.runWorker(WorkerKind::Update, reporter);
  EXPECT_EQ(reporter.results, std::vector<WorkerResult>{WorkerResult::Installed});
  EXPECT_EQ(installedVersion(), "client 1.0.1+0");
  EXPECT_EQ(p.closeRequests, std::vector<std::uint64_t>{1});
  ASSERT_EQ(p.started.size(), 1u);
  // The first status is the download, installing comes somewhere in between, and the run ends with
  // the finished status at 100 percent. Client 1 was asked to close, and the new client was
  // started once before the flow quit with 0.
  EXPECT_EQ(view.statuses.front(), texts::kDownloading);
  EXPECT_NE(std::find(view.statuses.begin(), view.statuses.end(), texts::kInstalling), view.statuses.end());
  EXPECT_EQ(view.statuses.back(), texts::kFinished);
  EXPECT_EQ(view.progress.back(), 100);
  EXPECT_EQ(view.exitCode, 0);
}

TEST_F(Flow, FailedInstallationNeverReportsCompletion) {
  FakePlatform p(dir);
  serve(p, "1.0.1.0", false);
  // The rename out of the folder named "update" fails, so the download succeeds and the swap does
  // not.
  p.failRenameFrom = {"update"};
  RecordingView view;
  UpdaterFlow flow(p, view, layout, settings);
  flow.start();
  flow.onStartClicked();
  InlineReporter reporter(flow);
  flow.runWorker(WorkerKind::Update, reporter);
  EXPECT_EQ(reporter.results, std::vector<WorkerResult>{WorkerResult::InstallFailed});
  EXPECT_EQ(view.statuses.back(), texts::kInstallFailed);
  EXPECT_EQ(std::find(view.statuses.begin(), view.statuses.end(), texts::kFinished), view.statuses.end());
  EXPECT_EQ(installedVersion(), "client 1.0.0+5");
  EXPECT_TRUE(p.started.empty());
  EXPECT_FALSE(view.exitCode);
  // "Later" comes back and starts the client that is still in place.
  EXPECT_TRUE(view.laterEnabled);
  // After the failure a "later" click is accepted again. Its Postpone worker starts the old client
  // and the flow then quits with 0.
  flow.onLaterClicked();
  ASSERT_EQ(view.workers.back(), WorkerKind::Postpone);
  flow.runWorker(WorkerKind::Postpone, reporter);
  EXPECT_EQ(p.started.size(), 1u);
  EXPECT_EQ(view.exitCode, 0);
}

// Each case runs a whole flow, where a bad package must end with the old client in place and
// nothing started. The result tells at which stage the package was turned back.
TEST_F(Flow, BadPackagesInstallNothing) {
  struct Case {
    const char* what;
    std::string served;
    WorkerResult result;
  };
  // Flipping the lowest bit of the last byte keeps the size and changes the digest.
  std::string tampered = package;
  tampered.back() = static_cast<char>(tampered.back() ^ 1);
  const Case cases[] = {
      {"wrong digest", tampered, WorkerResult::DownloadFailed},
      {"longer than signed", package + "x", WorkerResult::DownloadFailed},
      {"shorter than signed", package.substr(0, package.size() - 1), WorkerResult::DownloadFailed},
      {"no client inside", "noclient", WorkerResult::ExpandFailed},
      {"a signed package of another version", "otherversion", WorkerResult::InstallFailed},
  };
  // FakePlatform is rebuilt for each case, but dir is not cleared; that holds only because no case
  // installs anything.
  for (const auto& c : cases) {
    FakePlatform p(dir);
    std::string served = c.served;
    if (served == "noclient") usePackage({{"readme.txt", "no client"}});
    if (served == "otherversion") usePackage(clientFiles("1.0.2+0", "new"));
    // usePackage has changed package, and the sentinel cases serve exactly that, so size and
    // digest match.
    if (served == "noclient" || served == "otherversion") served = package;
    serve(p, "1.0.1.0", false, served);
    RecordingView view;
    UpdaterFlow flow(p, view, layout, settings);
    flow.start();
    flow.onStartClicked();
    InlineReporter reporter(flow);
    flow.runWorker(WorkerKind::Update, reporter);
    EXPECT_EQ(reporter.results, std::vector<WorkerResult>{c.result}) << c.what;
    EXPECT_EQ(installedVersion(), "client 1.0.0+5") << c.what;
    EXPECT_TRUE(p.started.empty()) << c.what;
    if (c.result == WorkerResult::DownloadFailed) {
      EXPECT_EQ(view.statuses.back(), texts::kDownloadFailed);
    }
    if (c.result == WorkerResult::InstallFailed) {
      EXPECT_EQ(view.statuses.back(), texts::kInstallFailed);
      // A refused installation also removes the staging folder it expanded into.
      EXPECT_FALSE(fs::exists(layout.staging()));
    }
    if (c.result == WorkerResult::ExpandFailed) {
      ASSERT_FALSE(view.boxes.empty());
      EXPECT_EQ(view.boxes.back().text, texts::kExpandFailed);
      EXPECT_EQ(view.boxes.back().title, texts::kErrorTitle);
      // The expansion error comes in a box that the window does not own, in addition to the status
      // line.
      EXPECT_FALSE(view.boxes.back().owned);
    }
  }
}

// Refusals are served as mandatory, so the test also shows that a refused mandatory offer does not
// run. The second case only moves the wall clock forward.
TEST_F(Flow, RefusedManifestStartsTheInstalledClientWithoutAWindow) {
  struct Case {
    const char* what;
    int signer;
    std::int64_t now;
  };
  const Case cases[] = {
      {"signed by an untrusted key", 2, 1'800'000'000},
      {"expired", 0, 2'100'000'000},
  };
  for (const auto& c : cases) {
    FakePlatform p(dir);
    p.wallClock = c.now;
    serve(p, "1.0.1.0", true, {}, c.signer);
    RecordingView view;
    UpdaterFlow flow(p, view, layout, settings);
    flow.start();
    // check() exposes the refusal the flow met, so the test can confirm the manifest really was
    // refused rather than found current.
    EXPECT_NE(flow.check().refusal, ManifestRefusal::None) << c.what;
    EXPECT_FALSE(view.shown) << c.what;
    EXPECT_TRUE(view.workers.empty()) << c.what;
    // Manifest and signature are the only two requests; the package is never fetched.
    EXPECT_EQ(p.httpCalls.size(), 2u) << c.what << ": no package is fetched";
    EXPECT_EQ(installedVersion(), "client 1.0.0+5") << c.what;
    ASSERT_EQ(p.started.size(), 1u) << c.what;
    EXPECT_EQ(p.started[0].first, layout.clientExecutable());
    EXPECT_EQ(view.exitCode, 0);
  }
}

// A mandatory update shows the window disabled, with its buttons hidden. It starts the Update
// worker without a click and warns in one box.
TEST_F(Flow, MandatoryUpdateRunsByItself) {
  FakePlatform p(dir);
  serve(p, "1.0.1.0", true);
  RecordingView view;
  UpdaterFlow flow(p, view, layout, settings);
  flow.start();
  EXPECT_TRUE(view.shown);
  EXPECT_FALSE(view.windowEnabled);
  EXPECT_FALSE(view.buttonsVisible);
  ASSERT_EQ(view.workers, std::vector<WorkerKind>{WorkerKind::Update});
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].icon, MessageIcon::Warning);
  EXPECT_EQ(view.boxes[0].title, texts::kMandatoryTitle);
  EXPECT_EQ(view.boxes[0].text, texts::kMandatoryText);
  // Closing is ignored while the mandatory worker runs.
  flow.onCloseRequested();
  EXPECT_FALSE(view.exitCode);  // cannot be closed while it runs
  InlineReporter reporter(flow);
  flow.runWorker(WorkerKind::Update, reporter);
  EXPECT_EQ(installedVersion(), "client 1.0.1+0");
  EXPECT_EQ(p.started.size(), 1u);
  EXPECT_EQ(view.exitCode, 0);
}

TEST_F(Flow, FailedMandatoryUpdateShowsTheFailureAndMayBeClosed) {
  FakePlatform p(dir);
  // "truncated" is shorter than the signed size, so the download fails.
  serve(p, "1.0.1.0", true, "truncated");
  RecordingView view;
  UpdaterFlow flow(p, view, layout, settings);
  flow.start();
  InlineReporter reporter(flow);
  flow.runWorker(WorkerKind::Update, reporter);
  EXPECT_EQ(view.statuses.back(), texts::kDownloadFailed);
  EXPECT_TRUE(view.windowEnabled);
  EXPECT_EQ(view.boxes.back().text, texts::kDownloadFailed);
  EXPECT_FALSE(view.exitCode);
  // After a failure the window is enabled again. Closing then quits with 0 without starting any
  // client.
  flow.onCloseRequested();
  EXPECT_EQ(view.exitCode, 0);
  EXPECT_TRUE(p.started.empty());
}

// Closing after the worker was asked for but before it ran quits at once.
TEST_F(Flow, ClosingDuringTheDownloadEndsWithoutInstalling) {
  FakePlatform p(dir);
  serve(p, "1.0.1.0", false);
  RecordingView view;
  UpdaterFlow flow(p, view, layout, settings);
  flow.start();
  flow.onStartClicked();
  flow.onCloseRequested();
  EXPECT_EQ(view.exitCode, 0);
  // The worker, still running, must not begin the installation now.
  QueuedReporter reporter;
  // The reports are queued and never reach the flow, which has already quit. The worker must still
  // see the close on its own and stop before the swap.
  flow.runWorker(WorkerKind::Update, reporter);
  ASSERT_FALSE(reporter.events.empty());
  // Cancelled is the last report. No journal was written and the old client is still there.
  EXPECT_EQ(std::get<WorkerResult>(reporter.events.back()), WorkerResult::Cancelled);
  EXPECT_EQ(installedVersion(), "client 1.0.0+5");
  EXPECT_FALSE(fs::exists(layout.journal()));
  EXPECT_TRUE(p.started.empty());
}

// Unlike the previous test, here runWorker completes the installation before the close arrives.
TEST_F(Flow, ClosingDuringTheInstallationWaitsForIt) {
  FakePlatform p(dir);
  serve(p, "1.0.1.0", false);
  RecordingView view;
  UpdaterFlow flow(p, view, layout, settings);
  flow.start();
  flow.onStartClicked();
  QueuedReporter reporter;
  flow.runWorker(WorkerKind::Update, reporter);  // the worker got past the download first
  // The close request arrives before the window has seen the worker's reports.
  flow.onCloseRequested();
  // The close is held because the flow knows the installation has begun, even though it has not
  // yet handled any report.
  EXPECT_FALSE(view.exitCode);
  // Progress values are not replayed; statuses and the result are enough to end the run. Once the
  // finished report arrives, the held close quits with 0 and does not start the new client.
  for (const auto& e : reporter.events) {
    if (auto s = std::get_if<WorkerStatus>(&e)) flow.onWorkerStatus(*s);
    if (auto r = std::get_if<WorkerResult>(&e)) flow.onWorkerFinished(*r);
  }
  EXPECT_EQ(installedVersion(), "client 1.0.1+0");
  EXPECT_EQ(view.exitCode, 0);
  EXPECT_TRUE(p.started.empty());  // closed: the client is not started
}

// After "later", a start click no longer adds an Update worker.
TEST_F(Flow, LaterClosesClientsAndStartsTheInstalledOne) {
  FakePlatform p(dir);
  serve(p, "1.0.1.0", false);
  p.processes = {{{1, layout.clientExecutable(), true}}};
  RecordingView view;
  UpdaterFlow flow(p, view, layout, settings);
  flow.start();
  flow.onLaterClicked();
  flow.onStartClicked();  // too late: the later worker runs
  ASSERT_EQ(view.workers, std::vector<WorkerKind>{WorkerKind::Postpone});
  InlineReporter reporter(flow);
  // Postpone closes the running client and starts the installed one, still 1.0.0+5, then quits
  // with 0.
  flow.runWorker(WorkerKind::Postpone, reporter);
  EXPECT_EQ(p.closeRequests, std::vector<std::uint64_t>{1});
  EXPECT_EQ(p.started.size(), 1u);
  EXPECT_EQ(installedVersion(), "client 1.0.0+5");
  EXPECT_EQ(view.exitCode, 0);
}

// The update is mandatory, so the flow tries to start the worker right away, and startWorker
// refuses.
TEST_F(Flow, WorkerThatCannotStart) {
  FakePlatform p(dir);
  serve(p, "1.0.1.0", true);
  RecordingView view;
  view.workersStart = false;
  UpdaterFlow flow(p, view, layout, settings);
  flow.start();
  ASSERT_EQ(view.boxes.size(), 1u);
  // This failure uses the English error title. The window is enabled again, so it can be closed.
  EXPECT_EQ(view.boxes[0].title, texts::kEnglishErrorTitle);
  EXPECT_EQ(view.boxes[0].text, texts::kWorkerFailed);
  EXPECT_TRUE(view.windowEnabled);
  flow.onCloseRequested();
  EXPECT_EQ(view.exitCode, 0);
}

// Closing an optional offer before starting quits with 0 and does not start the client.
TEST_F(Flow, ClosingAnOfferedUpdateEndsWithoutTheClient) {
  FakePlatform p(dir);
  serve(p, "1.0.1.0", false);
  RecordingView view;
  UpdaterFlow flow(p, view, layout, settings);
  flow.start();
  flow.onCloseRequested();
  EXPECT_EQ(view.exitCode, 0);
  EXPECT_TRUE(p.started.empty());
}

// Option names are matched without regard to case, and unknown ones are refused.
TEST(Options, KnownOptionsInAnyCase) {
  EXPECT_TRUE(isKnownOption("--silent"));
  EXPECT_TRUE(isKnownOption("--CHECK-ONLY"));
  EXPECT_FALSE(isKnownOption("--other"));
}

}  // namespace
}  // namespace kez::updater
