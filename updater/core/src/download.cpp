#include "updater/download.h"

#include <vector>

#include "updater/object_path.h"

namespace kez::updater {

namespace {

class FileReceiver final : public HttpReceiver {
 public:
  FileReceiver(Platform& platform, const std::filesystem::path& file, const ProgressSink& progress,
               const std::atomic<bool>* cancel)
      : platform_(platform), file_(file), progress_(progress), cancel_(cancel) {}

  bool begin(int status, std::optional<std::uint64_t> contentLength) override {
    if (status != 200) {
      error_ = "status " + std::to_string(status);
      return false;
    }
    out_ = platform_.createFile(file_, error_);
    if (!out_) return false;
    length_ = contentLength.value_or(0);
    start_ = platform_.monotonicNow();
    return true;
  }

  bool piece(std::span<const std::byte> bytes) override {
    if (cancel_ && cancel_->load()) return false;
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
    if (!throttle_.admit(now, last)) return;
    reported_ = received_;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const ProgressFigures figures = computeProgress(received_, length_, elapsed);
    if (progress_) progress_(figures.percent, progressText(figures));
  }

  bool opened() const { return out_ != nullptr; }
  bool closeFile() { return out_ && out_->close(); }

  std::string error_;
  std::uint64_t received_ = 0;
  bool writeFailed_ = false;

 private:
  Platform& platform_;
  std::filesystem::path file_;
  const ProgressSink& progress_;
  const std::atomic<bool>* cancel_;
  std::unique_ptr<OutputFile> out_;
  std::uint64_t length_ = 0;
  std::uint64_t reported_ = 0;
  std::chrono::nanoseconds start_{};
  ProgressThrottle throttle_;
};

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

}  // namespace

DownloadResult downloadPackage(Platform& platform, const UpdateSettings& settings, const std::string& url,
                               const std::string& sha256Hex, const std::filesystem::path& file,
                               const ProgressSink& progress, const std::atomic<bool>* cancel) {
  DownloadResult result;
  const std::string path = objectPath(url);
  bool bodyRead = false;
  for (int attempt = 1; attempt <= kDownloadAttempts && !bodyRead; ++attempt) {
    if (attempt > 1) platform.sleep(kAttemptPause);
    if (cancelled(cancel)) {
      result.outcome = DownloadOutcome::Cancelled;
      return result;
    }
    result.attempts = attempt;
    FileReceiver receiver(platform, file, progress, cancel);
    const HttpResult http = platform.httpGet(settings.target(), path, HttpTimeouts{}, receiver);
    if (!receiver.opened()) {
      // Nothing was received: no connection, wrong key, a refusal or no file.
      result.error = receiver.error_.empty() ? http.error : receiver.error_;
      continue;
    }
    // Once the body has begun, the attempt ends with whatever arrived; a
    // transfer that broke off fails the digest below.
    const bool closed = receiver.closeFile();
    if (cancelled(cancel)) {
      result.outcome = DownloadOutcome::Cancelled;
      return result;
    }
    receiver.report(true);
    result.received = receiver.received_;
    if (http.outcome != HttpOutcome::Complete) result.error = http.error;
    if (receiver.writeFailed_ || !closed) result.error = "the package could not be written";
    bodyRead = true;
  }
  if (!bodyRead) return result;
  if (!verifyPackage(platform, file, sha256Hex)) {
    if (result.error.empty()) result.error = "the package's digest does not match";
    return result;
  }
  result.outcome = DownloadOutcome::Downloaded;
  result.error.clear();
  return result;
}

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

bool verifyPackage(Platform& platform, const std::filesystem::path& file, const std::string& sha256Hex) {
  if (sha256Hex.empty()) return false;
  const auto digest = sha256File(platform, file);
  return digest && digestMatches(sha256Hex, *digest);
}

}  // namespace kez::updater
