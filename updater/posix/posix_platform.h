#pragma once

#include <filesystem>
#include <optional>

#include "updater/platform.h"

namespace kez::updater {

// Linux: files through POSIX calls, processes through /proc and signals,
// HTTPS through libcurl with the pinned key, zips through libarchive.
class PosixPlatform final : public Platform {
 public:
  // `baseDir` stands in for the executable's folder (tests); empty: the real one.
  explicit PosixPlatform(std::optional<std::filesystem::path> baseDir = std::nullopt);

  std::filesystem::path executableDir() override;
  std::string clientExecutableName() override { return "kez_acc"; }
  std::optional<std::string> environment(const char* name) override;

  bool exists(const std::filesystem::path& path) override;
  bool isRegularFile(const std::filesystem::path& path) override;
  OpResult rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  OpResult removeAll(const std::filesystem::path& path) override;
  OpResult createDirectories(const std::filesystem::path& path) override;
  OpResult writeFileDurably(const std::filesystem::path& path, std::string_view content) override;
  std::optional<std::string> readSmallFile(const std::filesystem::path& path) override;
  std::unique_ptr<OutputFile> createFile(const std::filesystem::path& path, std::string& error) override;
  std::unique_ptr<PackageFile> createPackageFile(const std::filesystem::path& path, std::string& error) override;
  std::unique_ptr<InputFile> openFile(const std::filesystem::path& path) override;
  std::unique_ptr<Sha256Hasher> newSha256() override;

  // The Linux client's version record is the text file "kez_acc.version"
  // beside it (Windows reads the executable's version resource).
  VersionRead readProductVersion(const std::filesystem::path& executable) override;
  OpResult startProgram(const std::filesystem::path& executable, const std::filesystem::path& workingDir) override;
  OpResult expandArchive(const std::filesystem::path& archive, const std::filesystem::path& targetDir) override;

  std::vector<ProcessEntry> listProcesses() override;
  bool samePath(const std::filesystem::path& a, const std::filesystem::path& b) override;
  // SIGTERM: the client closes its window and ends.
  void requestClose(const ProcessEntry& process) override;
  // SIGKILL.
  bool terminate(const ProcessEntry& process) override;

  std::chrono::nanoseconds monotonicNow() override;
  void sleep(std::chrono::milliseconds duration) override;

  HttpResult httpGet(const HttpTarget& target, const std::string& path, const HttpTimeouts& timeouts,
                     HttpReceiver& receiver) override;

 private:
  std::optional<std::filesystem::path> baseDir_;
};

// "sha256//<base64>" for CURLOPT_PINNEDPUBLICKEY; empty for a malformed pin.
std::string curlPinnedKey(const std::string& pinHex);

}  // namespace kez::updater
