#pragma once

// A platform over a real temporary folder whose processes, clock, network and
// archives are simulated. Every change it makes to the disk is one step, so a
// test can cut the power after any number of steps.

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "updater/platform.h"

namespace kez::updater::testing {

// Thrown in place of the step after the last allowed one.
struct PowerCut : std::runtime_error {
  PowerCut() : std::runtime_error("power cut") {}
};

struct FakeProcess {
  ProcessEntry entry;
  bool closesOnRequest = true;
  bool survivesTerminate = false;
};

struct HttpCall {
  HttpTarget target;
  std::string path;
  HttpTimeouts timeouts;
};

// One scripted answer of the fake server.
struct FakeResponse {
  HttpOutcome failure = HttpOutcome::Complete;  // anything else: fails before the headers
  int status = 200;
  std::string body;
  bool sendLength = true;
  std::size_t pieceSize = 8192;
  std::size_t breakAfter = std::string::npos;  // bytes sent before the transfer breaks off
  std::chrono::milliseconds perPiece{0};        // clock advance per piece
};

// A package for expandArchive: relative path -> content. Written as a file whose
// first line marks it, so that a corrupt package is just another file.
using PackageFiles = std::map<std::string, std::string>;
std::string packageText(const PackageFiles& files);

class FakePlatform : public Platform {
 public:
  explicit FakePlatform(std::filesystem::path base) : base_(std::move(base)) {}

  // --- test controls
  std::optional<int> stepsBeforeCut;  // empty: no power cut
  int steps = 0;
  std::set<std::string> failRenameFrom;  // names relative to base
  bool failExpand = false;
  std::vector<FakeProcess> processes;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> started;  // executable, working dir
  std::vector<std::uint64_t> closeRequests, terminated;
  std::vector<std::chrono::milliseconds> sleeps;
  std::chrono::nanoseconds clock{std::chrono::seconds(1000)};
  std::int64_t wallClock = 1'800'000'000;  // 2027-01-15
  std::map<std::string, std::string> env;
  std::vector<HttpCall> httpCalls;
  std::function<FakeResponse(const std::string& path)> server;
  std::vector<FakeResponse> responses;  // used in order when `server` is empty

  // --- Platform
  std::filesystem::path executableDir() override { return base_; }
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
  std::unique_ptr<InputFile> openFile(const std::filesystem::path& path) override;
  std::unique_ptr<Sha256Hasher> newSha256() override { return std::make_unique<PortableSha256>(); }
  VersionRead readProductVersion(const std::filesystem::path& executable) override;
  OpResult startProgram(const std::filesystem::path& executable, const std::filesystem::path& workingDir) override;
  OpResult expandArchive(const std::filesystem::path& archive, const std::filesystem::path& targetDir) override;
  std::vector<ProcessEntry> listProcesses() override;
  bool samePath(const std::filesystem::path& a, const std::filesystem::path& b) override;
  void requestClose(const ProcessEntry& process) override;
  bool terminate(const ProcessEntry& process) override;
  std::chrono::nanoseconds monotonicNow() override { return clock; }
  void sleep(std::chrono::milliseconds duration) override;
  std::int64_t unixTime() override { return wallClock; }
  HttpResult httpGet(const HttpTarget& target, const std::string& path, const HttpTimeouts& timeouts,
                     HttpReceiver& receiver) override;

  void step();  // one change to the disk; throws PowerCut when the power is gone

 private:
  std::filesystem::path base_;
};

// Helpers for the disk.
void writeFile(const std::filesystem::path& path, const std::string& content);
std::string readFile(const std::filesystem::path& path);
// relative path -> content of every file below `dir`.
PackageFiles listTree(const std::filesystem::path& dir);

// A client folder as the tests build it: its executable names its version.
PackageFiles clientFiles(const std::string& version, const std::string& flavour);

}  // namespace kez::updater::testing
