// The check request and the download with its attempts, progress and
// verification, against the fake server.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "signing.h"
#include "updater/check.h"
#include "updater/download.h"
#include "updater/texts.h"

namespace fs = std::filesystem;

namespace kez::updater {
namespace {

using testing::FakePlatform;
using testing::FakeResponse;

// Gives each test a fresh folder under the system temp directory, named from the run's random seed
// and the test name, so tests never share files. The folder is emptied on setup and removed on
// teardown.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kez_updater_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier run with the same seed and test name left behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

class Check : public TempDir {
 protected:
  InstallLayout layout() { return {dir, "kez_acc"}; }
  // The server's manifest and signature, in that order.
  void serve(FakePlatform& p, const std::string& text, const std::string& signature) {
    // FakePlatform::httpGet consumes queued responses front first, so the manifest request gets
    // the text and the following .sig request gets the signature.
    p.responses.push_back({.body = text});
    p.responses.push_back({.body = signature});
  }
};

// Trusts only test key 0's public key, so a manifest signed by any other test key is refused.
UpdateSettings settings() {
  return {"update.kez.ir", 443, {std::string(64, 'a'), std::string(64, 'b')}, {testing::testKey(0).publicKey()}};
}

TEST_F(Check, FetchesTheManifestAndItsSignatureWithTheDownloadTimeouts) {
  FakePlatform p(dir);
  const std::string text = testing::manifestText({.version = "1.0.1.0", .mandatory = true});
  serve(p, text, testing::sign(testing::testKey(0), text));
  const auto r = checkForUpdate(p, settings(), layout(), "1.0.0.5");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.refusal, ManifestRefusal::None);
  EXPECT_TRUE(r.updateAvailable);
  EXPECT_TRUE(r.info.mandatory);
  ASSERT_EQ(p.httpCalls.size(), 2u);
  EXPECT_EQ(p.httpCalls[0].path, "/api/sysboot/manifest/KEZ_ACC");
  EXPECT_EQ(p.httpCalls[1].path, "/api/sysboot/manifest/KEZ_ACC.sig");
  EXPECT_EQ(p.httpCalls[0].target.host, "update.kez.ir");
  EXPECT_EQ(p.httpCalls[0].target.pins, settings().pins);
  // A dead name server must not hang an updater that shows no window yet.
  EXPECT_EQ(p.httpCalls[0].timeouts.resolve, std::chrono::milliseconds(5000));
  EXPECT_EQ(p.httpCalls[0].timeouts.connect, std::chrono::milliseconds(5000));
  EXPECT_EQ(p.httpCalls[0].timeouts.send, std::chrono::milliseconds(30000));
  EXPECT_EQ(p.httpCalls[0].timeouts.receive, std::chrono::milliseconds(30000));
  // Remembered for the rollback check of the next start.
  EXPECT_EQ(testing::readFile(layout().acceptedVersions()), testing::testKey(0).publicHex + " 1.0.1.0\n");
}

// Each case fails on the manifest request itself: no connection, a pin mismatch, a 404, an empty
// body, or a body one byte over kManifestMaxSize. Each case gets a fresh FakePlatform, so no
// response is left over from the one before. On failure the case's status is printed.
TEST_F(Check, Failures) {
  const FakeResponse cases[] = {
      {.failure = HttpOutcome::NotConnected},
      {.failure = HttpOutcome::KeyMismatch},
      {.status = 404, .body = "x"},
      {.body = ""},
      {.body = std::string(kManifestMaxSize + 1, 'x')},
  };
  for (const auto& response : cases) {
    FakePlatform p(dir);
    p.responses.push_back(response);
    EXPECT_FALSE(checkForUpdate(p, settings(), layout(), "1.0.0.0").ok) << response.status;
  }
}

// Two refusals: an empty signature and one made with the untrusted test key 2. The transfer itself
// worked, so ok stays true, but nothing is offered and acceptedVersions is not written.
TEST_F(Check, RefusedManifestOffersNothingAndIsNotRemembered) {
  const std::string text = testing::manifestText({.version = "1.0.1.0"});
  for (const std::string& signature : {std::string(), testing::sign(testing::testKey(2), text)}) {
    FakePlatform p(dir);
    serve(p, text, signature);
    const auto r = checkForUpdate(p, settings(), layout(), "1.0.0.5");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.refusal, ManifestRefusal::BadSignature);
    EXPECT_FALSE(r.updateAvailable);
    EXPECT_FALSE(fs::exists(layout().acceptedVersions()));
  }
}

// Equal versions are no refusal, yet nothing is offered.
TEST_F(Check, SameVersionOffersNothing) {
  FakePlatform p(dir);
  const std::string text = testing::manifestText({.version = "1.0.0.5"});
  serve(p, text, testing::sign(testing::testKey(0), text));
  const auto r = checkForUpdate(p, settings(), layout(), "1.0.0.5");
  EXPECT_EQ(r.refusal, ManifestRefusal::None);
  EXPECT_FALSE(r.updateAvailable);
}

TEST_F(Check, LocalVersionOfTheInstalledClient) {
  FakePlatform p(dir);
  const InstallLayout layout{dir, "kez_acc"};
  EXPECT_EQ(readLocalVersion(p, layout).text, "0.0.0.0");  // none installed
  EXPECT_FALSE(readLocalVersion(p, layout).unreadable);
  testing::writeFile(layout.clientExecutable(), "client 1.0.0+5");
  EXPECT_EQ(readLocalVersion(p, layout).text, "1.0.0.5");
  testing::writeFile(layout.clientExecutable(), "no version here");
  EXPECT_EQ(readLocalVersion(p, layout).text, "0.0.0.0");
  EXPECT_TRUE(readLocalVersion(p, layout).unreadable);
}

class Download : public TempDir {
 protected:
  // 307,197 + 3 = 307,200 bytes = 300 × 1024. Because the package ends in "end", changing its last
  // byte leaves the size unchanged.
  std::string package = std::string(307'197, 'k') + "end";  // 300 KB
  std::string digest() {
    PortableSha256 h;
    h.update(std::as_bytes(std::span(package.data(), package.size())));
    const auto d = h.finish();
    return toHex(d);
  }
  fs::path file() { return dir / "kez.zip"; }
  // The object path, the exact size and a digest, which defaults to the package's true SHA-256 in
  // hex.
  ExpectedPackage expected(std::optional<std::string> sha = std::nullopt) {
    return {"/pkg/kez.zip", package.size(), sha.value_or(digest())};
  }
  std::vector<std::pair<int, std::string>> reports;
  // Records every progress report in order, so tests can count them and check the last one.
  ProgressSink sink = [this](int percent, const std::string& text) { reports.emplace_back(percent, text); };
};

// The first attempt succeeds, so the download never pauses, and it ends on a report of 100.
TEST_F(Download, FetchesTheObjectPathFromTheConfiguredHost) {
  FakePlatform p(dir);
  p.responses.push_back({.body = package});
  const auto r = downloadPackage(p, settings(), expected(), file(), sink);
  EXPECT_EQ(r.outcome, DownloadOutcome::Downloaded);
  ASSERT_EQ(p.httpCalls.size(), 1u);
  EXPECT_EQ(p.httpCalls[0].path, "/pkg/kez.zip");
  EXPECT_EQ(p.httpCalls[0].target.host, "update.kez.ir");
  EXPECT_EQ(testing::readFile(file()), package);
  EXPECT_TRUE(p.sleeps.empty());
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().first, 100);
}

// A connection failure and a 503 each cost one attempt. There is a kAttemptPause before each
// retry, so 1000 ms twice before the third attempt succeeds.
TEST_F(Download, ThirdAttemptAfterTwoPauses) {
  FakePlatform p(dir);
  p.responses = {{.failure = HttpOutcome::NotConnected}, {.status = 503}, {.body = package}};
  const auto r = downloadPackage(p, settings(), expected(), file(), sink);
  EXPECT_EQ(r.outcome, DownloadOutcome::Downloaded);
  EXPECT_EQ(r.attempts, 3);
  EXPECT_EQ(p.sleeps, (std::vector<std::chrono::milliseconds>{kAttemptPause, kAttemptPause}));
  EXPECT_EQ(kAttemptPause, std::chrono::milliseconds(1000));
}

// Three failures use up every attempt. There is no pause after the last, so three calls and two
// sleeps.
TEST_F(Download, ThreeFailedAttemptsFail) {
  FakePlatform p(dir);
  p.responses = {{.failure = HttpOutcome::KeyMismatch}, {.failure = HttpOutcome::RequestFailed}, {.status = 404}};
  const auto r = downloadPackage(p, settings(), expected(), file(), sink);
  EXPECT_EQ(r.outcome, DownloadOutcome::Failed);
  EXPECT_EQ(p.httpCalls.size(), 3u);
  EXPECT_EQ(p.sleeps.size(), 2u);
}

// Each bad response is followed by a good one that must go unused, because an attempt whose body
// has begun is not repeated. The cases are a break after 100,000 bytes, a changed last byte, an
// empty expected digest, a lengthless body cut after 5 bytes, and a lengthless body one byte
// longer than the manifest size.
TEST_F(Download, BrokenTransferWrongSizeOrDigestFail) {
  struct Case {
    const char* what;
    FakeResponse response;
    std::string digest;
  };
  // The last byte 'd' of "end" becomes 'E': same size, different digest.
  std::string altered = package;
  altered.back() = 'E';
  const Case cases[] = {
      {"broken off", {.body = package, .breakAfter = 100'000}, digest()},
      {"wrong digest", {.body = altered}, digest()},
      {"empty digest", {.body = package}, ""},
      {"no length, broken", {.body = package, .sendLength = false, .breakAfter = 5}, digest()},
      {"no length, longer than the manifest", {.body = package + "x", .sendLength = false}, digest()},
  };
  for (const auto& c : cases) {
    FakePlatform p(dir);
    p.responses = {c.response, {.body = package}};
    const auto r = downloadPackage(p, settings(), expected(c.digest), file(), sink);
    EXPECT_EQ(r.outcome, DownloadOutcome::Failed) << c.what;
    EXPECT_FALSE(r.package) << c.what;
    EXPECT_LE(p.httpCalls.size(), 1u) << c.what << ": a body that began is not fetched again";
  }
}

// The announced lengths 307,201, 307,199 and 307,202 all differ from the manifest's 307,200. Each
// attempt is refused at its headers, so no byte is received, no file is created, and all three
// attempts are used.
TEST_F(Download, AnnouncedLengthOtherThanTheManifestsIsNotRead) {
  FakePlatform p(dir);
  p.responses = {{.body = package + "x"}, {.body = package.substr(1)}, {.body = package + "yy"}};
  const auto r = downloadPackage(p, settings(), expected(), file(), sink);
  EXPECT_EQ(r.outcome, DownloadOutcome::Failed);
  EXPECT_EQ(r.received, 0u);
  EXPECT_NE(r.error.find("manifest"), std::string::npos) << r.error;
  EXPECT_FALSE(fs::exists(file()));
}

// Hex digits are compared without regard to case.
TEST_F(Download, UpperCaseDigestMatches) {
  FakePlatform p(dir);
  p.responses.push_back({.body = package});
  std::string upper = digest();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(downloadPackage(p, settings(), expected(upper), file(), sink).outcome, DownloadOutcome::Downloaded);
}

// The fake clock moves 10 ms per piece, so the 300 pieces span 3 seconds. At most ten reports a
// second gives about 30, and the bounds allow one or two more at the edges. Percentages must never
// fall, and each text carries the speed label. At 1024 bytes per 10 ms the rate is 102,400 B/s,
// which is 100 KB/s, with 0 seconds left at the end.
TEST_F(Download, ProgressAtMostTenTimesASecond) {
  FakePlatform p(dir);
  // 300 KB in 1 KB pieces, 10 ms apart: 3 seconds, 300 pieces.
  p.responses.push_back({.body = package, .pieceSize = 1024, .perPiece = std::chrono::milliseconds(10)});
  ASSERT_EQ(downloadPackage(p, settings(), expected(), file(), sink).outcome, DownloadOutcome::Downloaded);
  EXPECT_GE(reports.size(), 29u);
  EXPECT_LE(reports.size(), 32u);
  int last = -1;
  for (const auto& [percent, text] : reports) {
    EXPECT_GE(percent, last);
    last = percent;
    EXPECT_NE(text.find(texts::kProgressSpeed), std::string::npos);
  }
  EXPECT_EQ(reports.back().first, 100);
  // 1 KB per 10 ms is 100 KB/s.
  EXPECT_EQ(reports.back().second, std::string("100") + texts::kProgressSpeed + "100" + texts::kProgressRemaining +
                                       "0" + texts::kProgressSeconds);
}

// The sink sets the flag on the first report. The fake checks cancelled() before each 1 KB piece,
// so the transfer ends as Cancelled well before the full size.
TEST_F(Download, CancelStopsTheTransfer) {
  FakePlatform p(dir);
  p.responses.push_back({.body = package, .pieceSize = 1024});
  std::atomic<bool> cancel{false};
  ProgressSink cancelling = [&](int, const std::string&) { cancel = true; };
  const auto r = downloadPackage(p, settings(), expected(), file(), cancelling, &cancel);
  EXPECT_EQ(r.outcome, DownloadOutcome::Cancelled);
  EXPECT_LT(r.received, package.size());
}

}  // namespace
}  // namespace kez::updater
