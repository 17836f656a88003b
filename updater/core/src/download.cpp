/*
 * Downloads an update package over HTTP into a file while hashing it, and accepts the file only if
 * its length and SHA-256 digest match the expected values; sha256File hashes an existing file in
 * the same way. downloadPackage hands a FileReceiver to Platform::httpGet. The transfer calls
 * begin once with the status and announced length, then piece for each chunk, and polls cancelled.
 * The receiver owns the open file and the running hasher and counts bytes. Afterwards the caller
 * reads its flags, closes the file, and either takes the file into the result or leaves it behind.
 * Attempts repeat only while no body was accepted.
 */
#include "updater/download.h"

#include <vector>


namespace kez::updater {

namespace {

class FileReceiver final : public HttpReceiver {
 public:
  FileReceiver(Platform& platform, const std::filesystem::path& file, std::uint64_t expectedSize,
               const ProgressSink& progress, const std::atomic<bool>* cancel)
      : platform_(platform), file_(file), expectedSize_(expectedSize), progress_(progress), cancel_(cancel) {}

  // Refuses before any file is created when the status is not 200 or the announced length differs
  // from the manifest's size. A missing Content-Length is accepted and left to the byte count. On
  // failure error_ holds the reason, which downloadPackage prefers over the HTTP error.
  bool begin(int status, std::optional<std::uint64_t> contentLength) override {
    if (status != 200) {
      error_ = "status " + std::to_string(status);
      return false;
    }
    if (contentLength && *contentLength != expectedSize_) {
      error_ = "the server announces " + std::to_string(*contentLength) + " bytes, the manifest " +
               std::to_string(expectedSize_);
      return false;
    }
    // createPackageFile fills error_ when it returns null; out_ being set is what opened()
    // reports.
    out_ = platform_.createPackageFile(file_, error_);
    if (!out_) return false;
    hasher_ = platform_.newSha256();
    length_ = expectedSize_;
    start_ = platform_.monotonicNow();
    return true;
  }

  bool piece(std::span<const std::byte> bytes) override {
    if (cancel_ && cancel_->load()) return false;
    // received_ never exceeds expectedSize_, so the subtraction cannot wrap. Example: with 100
    // expected and 90 received, a 20-byte chunk is over the remaining 10 and ends the transfer as
    // too long.
    if (bytes.size() > expectedSize_ - received_) {
      tooLong_ = true;
      return false;
    }
    // Hashed as it passes: the verification costs no second read.
    hasher_->update(bytes);
    if (!out_->write(bytes)) {
      writeFailed_ = true;
      return false;
    }
    received_ += bytes.size();
    report(false);
    return true;
  }

  bool cancelled() const override { return cancel_ && cancel_->load(); }

  // The last figures, unless they already went out.
  void report(bool last) {
    const auto now = platform_.monotonicNow();
    if (last && reported_ == received_) return;
    // The throttle decides whether this call reports, with last passed through. Elapsed time is
    // counted in seconds from begin, and the percent and text come from computeProgress over the
    // expected length.
    if (!throttle_.admit(now, last)) return;
    reported_ = received_;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const ProgressFigures figures = computeProgress(received_, length_, elapsed);
    if (progress_) progress_(figures.percent, progressText(figures));
  }

  bool opened() const { return out_ != nullptr; }
  // False when no file was ever opened or when closing fails; downloadPackage treats a failed
  // close like a failed write.
  bool closeFile() { return out_ && out_->close(); }
  // Called only after the size check passes, so the digest covers exactly the expected number of
  // bytes.
  Sha256Digest digest() { return hasher_->finish(); }
  std::unique_ptr<PackageFile> takeFile() { return std::move(out_); }

  std::string error_;
  std::uint64_t received_ = 0;
  bool writeFailed_ = false;
  bool tooLong_ = false;

 private:
  Platform& platform_;
  std::filesystem::path file_;
  std::uint64_t expectedSize_;
  const ProgressSink& progress_;
  const std::atomic<bool>* cancel_;
  std::unique_ptr<PackageFile> out_;
  std::unique_ptr<Sha256Hasher> hasher_;
  std::uint64_t length_ = 0;
  std::uint64_t reported_ = 0;
  std::chrono::nanoseconds start_{};
  ProgressThrottle throttle_;
};

// A null flag means the caller offered no way to cancel.
bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

}  // namespace

DownloadResult downloadPackage(Platform& platform, const UpdateSettings& settings, const ExpectedPackage& expected,
                               const std::filesystem::path& file, const ProgressSink& progress,
                               const std::atomic<bool>* cancel) {
  DownloadResult result;
  // Without both a size and a digest nothing could be verified, so no request is made.
  if (expected.size == 0 || expected.sha256Hex.empty()) {
    result.error = "no size or digest to check the package against";
    return result;
  }
  // The pause comes before every attempt except the first, and a cancel is honoured before each
  // request.
  for (int attempt = 1; attempt <= kDownloadAttempts; ++attempt) {
    if (attempt > 1) platform.sleep(kAttemptPause);
    if (cancelled(cancel)) {
      result.outcome = DownloadOutcome::Cancelled;
      return result;
    }
    result.attempts = attempt;
    // A new receiver per attempt, so the byte count, flags and hasher start from zero.
    FileReceiver receiver(platform, file, expected.size, progress, cancel);
    const HttpResult http = platform.httpGet(settings.target(), expected.path, HttpTimeouts{}, receiver);
    if (!receiver.opened()) {
      // Nothing was received: no connection, wrong key, a refusal, another size or no file.
      result.error = receiver.error_.empty() ? http.error : receiver.error_;
      continue;
    }
    // Once the body has begun, the attempt ends with whatever arrived; a
    // transfer that broke off fails the size check below.
    const bool closed = receiver.closeFile();
    // A cancel during the transfer wins over any size or digest error.
    if (cancelled(cancel)) {
      result.outcome = DownloadOutcome::Cancelled;
      return result;
    }
    // Sends the final figures so the last percent shown matches what arrived.
    receiver.report(true);
    result.received = receiver.received_;
    // The checks run in this order so the first failing one names the error, and the digest is
    // computed only when the length matched exactly. An attempt that gets this far returns without
    // a retry.
    if (receiver.tooLong_)
      result.error = "the package is longer than the manifest says";
    else if (receiver.writeFailed_ || !closed)
      result.error = "the package could not be written";
    else if (receiver.received_ != expected.size)
      result.error = "the package has " + std::to_string(receiver.received_) + " bytes, the manifest " +
                     std::to_string(expected.size) + (http.error.empty() ? "" : ": " + http.error);
    else if (!digestMatches(expected.sha256Hex, receiver.digest()))
      result.error = "the package's digest does not match";
    else {
      result.outcome = DownloadOutcome::Downloaded;
      result.error.clear();
      // The closed, verified file moves into the result.
      result.package = receiver.takeFile();
    }
    return result;
  }
  // Reached only when every attempt failed before a body began; error holds the last attempt's
  // reason.
  return result;
}

// Returns nullopt when the file cannot be opened or a read reports an error with a negative count;
// a zero count ends the loop at end of file.
std::optional<Sha256Digest> sha256File(Platform& platform, const std::filesystem::path& file) {
  auto in = platform.openFile(file);
  if (!in) return std::nullopt;
  auto hasher = platform.newSha256();
  // Small enough to stay in the processor's cache between the read and the hash.
  std::vector<std::byte> buffer(1 << 16);
  for (;;) {
    const std::ptrdiff_t n = in->read(buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    hasher->update(std::span(buffer.data(), static_cast<std::size_t>(n)));
  }
  return hasher->finish();
}

}  // namespace kez::updater
