/*
 * Implements the Platform for tests. File operations act on a real folder, while processes, the
 * clock, sleeps, HTTP and archive expansion are simulated from the public fields a test sets. Each
 * disk change first calls step(), which counts changes and throws PowerCut once the count reaches
 * stepsBeforeCut, so a test can stop the code under test between any two changes. httpGet records
 * each call and plays a scripted response to the HttpReceiver piece by piece, advancing the fake
 * clock as it goes. Packages are plain text files that expandArchive parses and writes out one
 * file per step.
 */
#include "fake_platform.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace kez::updater::testing {

namespace {
constexpr std::string_view kPackageMark = "fake-package\n";
}

// Layout: the mark line, then for each file its name line, its size in decimal on a line, and the
// raw bytes. {"a", "xy"} gives the mark followed by "a\n2\nxy". Files come in the map's name
// order.
std::string packageText(const PackageFiles& files) {
  std::string out(kPackageMark);
  for (const auto& [name, content] : files) out += name + "\n" + std::to_string(content.size()) + "\n" + content;
  return out;
}

// Creates the parent folders first. Goes around step(), so a test's own setup never counts toward
// a power cut.
void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A missing file yields an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keys use forward slashes relative to dir, so they compare the same on every system. A missing
// dir gives an empty map.
PackageFiles listTree(const fs::path& dir) {
  PackageFiles files;
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).generic_string()] = readFile(e.path());
  return files;
}

// The executable's content "client <version>" is what readProductVersion parses.
PackageFiles clientFiles(const std::string& version, const std::string& flavour) {
  return {{"kez_acc", "client " + version}, {"lib/libcore.so", flavour + " core"}, {"data.txt", flavour + " data"}};
}

void FakePlatform::step() {
  // With stepsBeforeCut = 2, the first two steps pass and the third throws before counting,
  // leaving steps at 2. With 0, the very first change throws.
  if (stepsBeforeCut && steps >= *stepsBeforeCut) throw PowerCut();
  ++steps;
}

std::optional<std::string> FakePlatform::environment(const char* name) {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

bool FakePlatform::exists(const fs::path& path) { return fs::exists(path); }
bool FakePlatform::isRegularFile(const fs::path& path) { return fs::is_regular_file(path); }

OpResult FakePlatform::rename(const fs::path& from, const fs::path& to) {
  // A scripted denial or an existing target fails before step(), so it uses up no step and leaves
  // both paths as they were.
  if (failRenameFrom.count(fs::relative(from, base_).generic_string())) return OpResult::failure("access denied");
  if (fs::exists(to)) return OpResult::failure("target exists");
  std::error_code ec;
  step();
  fs::rename(from, to, ec);
  return ec ? OpResult::failure(ec.message()) : OpResult::success();
}

OpResult FakePlatform::removeAll(const fs::path& path) {
  // One entry at a time, deepest first, as a real recursive removal goes.
  if (!fs::exists(fs::symlink_status(path))) return OpResult::success();
  std::vector<fs::path> entries;
  if (fs::is_directory(path))
    for (const auto& e : fs::recursive_directory_iterator(path)) entries.push_back(e.path());
  // Sorting in reverse string order puts every path that extends a directory's path, meaning its
  // contents, ahead of that directory. The path itself is removed last. A cut part-way leaves a
  // partly removed tree.
  std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) { return a.string() > b.string(); });
  entries.push_back(path);
  for (const auto& e : entries) {
    step();
    fs::remove(e);
  }
  return OpResult::success();
}

OpResult FakePlatform::createDirectories(const fs::path& path) {
  step();
  fs::create_directories(path);
  return OpResult::success();
}

OpResult FakePlatform::writeFileDurably(const fs::path& path, std::string_view content) {
  // A cut here leaves the old content intact, and a completed step replaces it whole.
  step();  // written aside and renamed over: one atomic step
  writeFile(path.string() + ".tmp", std::string(content));
  fs::rename(path.string() + ".tmp", path);
  return OpResult::success();
}

std::optional<std::string> FakePlatform::readSmallFile(const fs::path& path) {
  if (!fs::is_regular_file(path)) return std::nullopt;
  return readFile(path);
}

namespace {

class FakeOutput final : public OutputFile {
 public:
  // Truncates any existing file. good() reports whether opening succeeded.
  explicit FakeOutput(const fs::path& path) : out_(path, std::ios::binary | std::ios::trunc) {}
  bool write(std::span<const std::byte> bytes) override {
    out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(out_);
  }
  bool close() override {
    out_.close();
    return !out_.fail();
  }
  bool good() const { return out_.is_open(); }

 private:
  std::ofstream out_;
};

class FakeInput final : public InputFile {
 public:
  explicit FakeInput(const fs::path& path) : in_(path, std::ios::binary) {}
  std::ptrdiff_t read(std::span<std::byte> into) override {
    in_.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
    // At end of file, a short read sets failbit but not badbit, so gcount() gives the bytes read,
    // and 0 once the end is reached. Only a bad stream gives -1.
    return in_.bad() ? -1 : static_cast<std::ptrdiff_t>(in_.gcount());
  }
  bool good() const { return in_.is_open(); }

 private:
  std::ifstream in_;
};

}  // namespace

// error is filled only on failure, when the file could not be opened.
std::unique_ptr<OutputFile> FakePlatform::createFile(const fs::path& path, std::string& error) {
  auto out = std::make_unique<FakeOutput>(path);
  if (!out->good()) {
    error = "cannot create " + path.string();
    return nullptr;
  }
  return out;
}

std::unique_ptr<InputFile> FakePlatform::openFile(const fs::path& path) {
  auto in = std::make_unique<FakeInput>(path);
  if (!in->good()) return nullptr;
  return in;
}

VersionRead FakePlatform::readProductVersion(const fs::path& executable) {
  const std::string content = readFile(executable);
  // substr(7) skips the seven characters of "client ", so "client 1.0.0+5" yields "1.0.0+5".
  if (!content.starts_with("client ")) return {VersionRead::Kind::Unreadable, {}};
  return {VersionRead::Kind::Read, content.substr(7)};
}

// Only existing regular files are recorded as started.
OpResult FakePlatform::startProgram(const fs::path& executable, const fs::path& workingDir) {
  if (!fs::is_regular_file(executable)) return OpResult::failure("no such program");
  started.emplace_back(executable, workingDir);
  return OpResult::success();
}

// failExpand fails before anything is read. Creating targetDir takes one step and each file
// another, so a cut or a bad entry leaves the earlier files written.
OpResult FakePlatform::expandArchive(const fs::path& archive, const fs::path& targetDir) {
  if (failExpand) return OpResult::failure("expansion failed");
  const std::string text = readFile(archive);
  if (!text.starts_with(kPackageMark)) return OpResult::failure("not an archive");
  createDirectories(targetDir);
  std::istringstream in(text.substr(kPackageMark.size()));
  std::string name, size;
  while (std::getline(in, name) && std::getline(in, size)) {
    std::string content(std::stoul(size), '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    const fs::path target = (targetDir / name).lexically_normal();
    const auto rel = target.lexically_relative(targetDir);
    // "../x" normalises outside targetDir, so its relative path starts with ".." and it is
    // refused. An entry naming targetDir itself gives an empty relative path and is refused too.
    if (rel.empty() || *rel.begin() == "..") return OpResult::failure("entry outside the target");
    step();
    writeFile(target, content);
  }
  return OpResult::success();
}

std::vector<ProcessEntry> FakePlatform::listProcesses() {
  std::vector<ProcessEntry> out;
  for (const auto& p : processes) out.push_back(p.entry);
  return out;
}

bool FakePlatform::samePath(const fs::path& a, const fs::path& b) {
  // A purely lexical comparison: "a/./b" equals "a/b", but symlinks are not resolved.
  return a.lexically_normal() == b.lexically_normal();
}

void FakePlatform::requestClose(const ProcessEntry& process) {
  step();
  closeRequests.push_back(process.id);
  // The request is always recorded; the process goes away only if closesOnRequest.
  std::erase_if(processes, [&](const FakeProcess& p) { return p.entry.id == process.id && p.closesOnRequest; });
}

bool FakePlatform::terminate(const ProcessEntry& process) {
  step();
  terminated.push_back(process.id);
  // True when a matching process was removed. One with survivesTerminate stays, and the call gives
  // false.
  return std::erase_if(processes, [&](const FakeProcess& p) { return p.entry.id == process.id && !p.survivesTerminate; }) >
         0;
}

void FakePlatform::sleep(std::chrono::milliseconds duration) {
  sleeps.push_back(duration);
  // Nothing waits; the fake clock moves on, so monotonicNow shows the pause.
  clock += duration;
}

HttpResult FakePlatform::httpGet(const HttpTarget& target, const std::string& path, const HttpTimeouts& timeouts,
                                 HttpReceiver& receiver) {
  httpCalls.push_back({target, path, timeouts});
  FakeResponse r;
  // A server function takes precedence over the queue. With neither, the call fails as
  // NotConnected.
  if (server) {
    r = server(path);
  } else if (!responses.empty()) {
    r = responses.front();
    responses.erase(responses.begin());
  } else {
    r.failure = HttpOutcome::NotConnected;
  }
  // A scripted failure returns before begin(), so the receiver never sees headers.
  if (r.failure != HttpOutcome::Complete) return {r.failure, "scripted failure"};
  // Without sendLength the receiver gets no announced length. When begin() declines, no body is
  // sent and the result is Refused.
  if (!receiver.begin(r.status, r.sendLength ? std::optional<std::uint64_t>(r.body.size()) : std::nullopt))
    return {HttpOutcome::Refused, {}};
  // breakAfter is npos by default, which sends the whole body. With 307,200 bytes in 1024-byte
  // pieces the loop runs 300 times, each time checking for cancellation and advancing the clock by
  // perPiece.
  const std::size_t end = std::min(r.body.size(), r.breakAfter);
  for (std::size_t at = 0; at < end; at += r.pieceSize) {
    if (receiver.cancelled()) return {HttpOutcome::Stopped, {}};
    clock += r.perPiece;
    const std::size_t n = std::min(r.pieceSize, end - at);
    if (!receiver.piece(std::as_bytes(std::span(r.body.data() + at, n)))) return {HttpOutcome::Stopped, {}};
  }
  // Only the first breakAfter bytes were delivered before this.
  if (end < r.body.size()) return {HttpOutcome::BrokenOff, "connection reset"};
  return {HttpOutcome::Complete, {}};
}

}  // namespace kez::updater::testing
