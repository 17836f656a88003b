/*
 * Implements Platform on Linux. Files are written through raw descriptors, with fsync on files and
 * folders so that renames and new files survive a power cut. Zip packages are expanded with
 * libarchive, and every folder is reached relative to its parent's descriptor. Processes are found
 * by scanning /proc and stopped with signals. HTTPS GETs go through libcurl, with the server known
 * by its pinned key. The libcurl callbacks report to an HttpReceiver and record in a shared
 * Transfer what happened, and those flags decide the outcome afterwards. A PackageFile keeps one
 * descriptor open from download through expansion.
 */
#include "posix_platform.h"

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace kez::updater {

namespace {

std::string systemError(int error) { return std::strerror(error); }

// errno is read at call time, so this must run straight after the failing call, before anything
// else can change errno.
OpResult errnoResult(const std::string& what) { return OpResult::failure(what + ": " + systemError(errno)); }

// Makes a rename or a new file in `dir` survive a power cut.
void syncDirectory(const fs::path& dir) {
  // An empty folder means the current one, as in the parent_path of a bare file name.
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened is quietly left unsynced.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Loops over partial writes and retries EINTR; an error or a zero-byte write returns false and
// leaves errno for errnoResult.
bool writeAll(int fd, std::span<const std::byte> bytes) {
  const auto* p = reinterpret_cast<const char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Owns its descriptor; close() hands it over exactly once, so the destructor does not close it
// again and a second close() reports failure.
class PosixOutput final : public OutputFile {
 public:
  explicit PosixOutput(int fd) : fd_(fd) {}
  ~PosixOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(std::span<const std::byte> bytes) override { return writeAll(fd_, bytes); }
  bool close() override {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && ::close(fd) == 0;
  }
 private:
  int fd_;
};

class PosixInput final : public InputFile {
 public:
  explicit PosixInput(int fd) : fd_(fd) {}
  ~PosixInput() override { ::close(fd_); }
  // Returns the byte count, 0 at end of file or -1 on error, retrying only EINTR.
  std::ptrdiff_t read(std::span<std::byte> into) override {
    for (;;) {
      const ssize_t n = ::read(fd_, into.data(), into.size());
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

 private:
  int fd_;
};

// One OpenSSL digest context per hasher, created and set to SHA-256 on construction and freed with
// the hasher.
class OpenSslSha256 final : public Sha256Hasher {
 public:
  OpenSslSha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
  ~OpenSslSha256() override { EVP_MD_CTX_free(ctx_); }
  void update(std::span<const std::byte> bytes) override { EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()); }
  Sha256Digest finish() override {
    Sha256Digest d{};
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_, d.data(), &n);
    return d;
  }

 private:
  EVP_MD_CTX* ctx_;
};

// One to 64 characters, each a letter, digit, '.', '+' or '-'; a space or any other character
// makes the version unreadable.
bool validVersionText(const std::string& v) {
  if (v.empty() || v.size() > 64) return false;
  for (char c : v)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
          c == '-'))
      return false;
  return true;
}

std::optional<std::string> firstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

// The entry's name is checked before anything is written: no absolute path, no
// ".." part, nothing but files and folders. libarchive's secure flags guard the
// same ground again on disk.
std::optional<std::string> unsafeEntry(archive_entry* entry) {
  const char* raw = archive_entry_pathname(entry);
  // A missing pathname is treated as empty and refused below.
  const std::string name = raw ? raw : "";
  if (name.empty()) return "an entry without a name";
  // A leading slash or backslash, or a drive form such as "C:", counts as absolute.
  if (name.front() == '/' || name.front() == '\\' || (name.size() > 1 && name[1] == ':'))
    return "an absolute path: " + name;
  // Splits on both '/' and '\\', so "a\\..\\b" is caught as well as "a/../b".
  std::stringstream parts(name);
  for (std::string part; std::getline(parts, part, '/');) {
    std::stringstream subparts(part);
    for (std::string sub; std::getline(subparts, sub, '\\');)
      if (sub == "..") return "a path leaving the folder: " + name;
  }
  if (archive_entry_hardlink(entry)) return "a link: " + name;
  const auto type = archive_entry_filetype(entry);
  // Symbolic links and devices fail here, since only regular files and folders pass.
  if (type != AE_IFREG && type != AE_IFDIR) return "neither a file nor a folder: " + name;
  return std::nullopt;
}

// A new file in place of whatever had the name: a link planted there is
// removed, never followed.
int createFresh(const fs::path& path, int access, mode_t mode, std::string& error) {
  // Whatever held the name is unlinked first. If something reappears before open, O_EXCL makes
  // open fail rather than reuse or follow it.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    error = "cannot replace " + path.string() + ": " + systemError(errno);
    return -1;
  }
  const int fd = ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) error = "cannot create " + path.string() + ": " + systemError(errno);
  return fd;
}

// Closes its descriptor at scope exit; setting fd to -1 hands ownership elsewhere.
struct FdCloser {
  int fd = -1;
  explicit FdCloser(int f) : fd(f) {}
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens (creating when `create`) the folder `name` inside `dir`, never through a link.
int openSubfolder(int dir, const std::string& name, bool create) {
  // An existing folder is accepted, but O_NOFOLLOW makes open fail when the name is a link.
  if (create && ::mkdirat(dir, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  return ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Expands the zip archive read from `fd` into `targetDir`. Every folder is
// opened relative to its parent and every file created with O_EXCL and
// O_NOFOLLOW, so no link, whether in the package or planted on the disk,
// leads a write outside the folder.
OpResult expandFromDescriptor(int fd, const fs::path& targetDir) {
  std::error_code ec;
  fs::create_directories(targetDir, ec);
  if (ec) return OpResult::failure("cannot create " + targetDir.string() + ": " + ec.message());
  FdCloser root(::open(targetDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (root.fd < 0) return errnoResult("cannot open " + targetDir.string());
  // The descriptor was just written by the download, so its offset sits at the end until it is
  // rewound.
  if (::lseek(fd, 0, SEEK_SET) != 0) return errnoResult("cannot rewind the package");

  std::unique_ptr<archive, int (*)(archive*)> in(archive_read_new(), archive_read_free);
  archive_read_support_format_zip(in.get());
  if (archive_read_open_fd(in.get(), fd, 1 << 16) != ARCHIVE_OK)
    return OpResult::failure(std::string("cannot open the package: ") + archive_error_string(in.get()));
  std::vector<char> buffer(1 << 16);
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(in.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return OpResult::failure(std::string("bad package: ") + archive_error_string(in.get()));
    if (auto why = unsafeEntry(entry)) return OpResult::failure("refused " + *why);
    const std::string name = archive_entry_pathname(entry);
    std::vector<std::string> parts;
    std::stringstream split(name);
    // Empty and "." parts are dropped, so "./bin//tool" walks bin and then tool.
    for (std::string part; std::getline(split, part, '/');)
      if (!part.empty() && part != ".") parts.push_back(part);
    // An entry naming only "." or "/" separators creates nothing.
    if (parts.empty()) continue;
    const bool folder = archive_entry_filetype(entry) == AE_IFDIR;
    // Each entry walks down from a duplicate of the root, so the root stays open for the next
    // entry.
    FdCloser dir(::dup(root.fd));
    // For a file the last part is its own name and is not made a folder: "bin/lib/x.so" creates
    // bin and lib, then writes x.so inside lib.
    for (std::size_t i = 0; i + (folder ? 0 : 1) < parts.size(); ++i) {
      FdCloser next(openSubfolder(dir.fd, parts[i], true));
      if (next.fd < 0) return errnoResult("cannot make the folder of " + name);
      // After the swap, dir holds the child and next closes the parent at the end of the
      // iteration.
      std::swap(dir.fd, next.fd);
    }
    if (folder) continue;
    // Owner's rights only come from the package: no set-id bits, nothing writable by others.
    mode_t mode = archive_entry_perm(entry) & 0755;
    if (mode == 0) mode = 0644;
    // O_EXCL makes a name already present in the target, including a duplicate entry, fail the
    // whole expansion instead of being overwritten.
    FdCloser out(::openat(dir.fd, parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode | S_IRUSR | S_IWUSR));
    if (out.fd < 0) return errnoResult("cannot write " + name);
    PosixOutput writer(out.fd);
    // The writer now owns the descriptor, so only it closes it.
    out.fd = -1;
    for (;;) {
      const la_ssize_t n = archive_read_data(in.get(), buffer.data(), buffer.size());
      if (n < 0) return OpResult::failure(std::string("bad package: ") + archive_error_string(in.get()));
      if (n == 0) break;
      if (!writer.write(std::as_bytes(std::span(buffer.data(), static_cast<std::size_t>(n)))))
        return errnoResult("cannot write " + name);
    }
    // A failed close is reported, since a write error may show only there.
    if (!writer.close()) return errnoResult("cannot write " + name);
  }
  // The swap that follows must not meet a half-written folder after a power cut.
  if (::syncfs(root.fd) != 0) return errnoResult("cannot flush " + targetDir.string());
  return OpResult::success();
}

// close() only flushes; the descriptor stays open for expandInto and is closed by the destructor.
class PosixPackage final : public PackageFile {
 public:
  explicit PosixPackage(int fd) : fd_(fd) {}
  ~PosixPackage() override { ::close(fd_); }
  bool write(std::span<const std::byte> bytes) override { return writeAll(fd_, bytes); }
  // Flushed, but kept open: the expansion reads the bytes that were verified.
  bool close() override { return ::fsync(fd_) == 0; }
  OpResult expandInto(const fs::path& targetDir) override { return expandFromDescriptor(fd_, targetDir); }

 private:
  int fd_;
};

// Global libcurl setup runs once per process, however many PosixPlatform objects are made.
void curlInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Shared by the three callbacks through their user pointer. begun marks the final header block,
// refused marks a begin() the receiver declined, and stopped marks a declined piece or a cancel.
// httpGet reads these flags after the transfer to pick the outcome.
struct Transfer {
  HttpReceiver& receiver;
  CURL* curl;
  bool begun = false;
  bool refused = false;
  bool stopped = false;
};

// Called once per header line and acts only on the blank line ending a block. A 1xx block such as
// 100 Continue is skipped. Returning 0 makes libcurl abort the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line != "\r\n" && line != "\n") return size * count;
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status / 100 == 1) return size * count;  // an interim reply; the real headers follow
  curl_off_t length = -1;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  t.begun = true;
  if (!t.receiver.begin(static_cast<int>(status),
                        length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt)) {
    t.refused = true;
    return 0;
  }
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  // Returning fewer bytes than were handed over makes libcurl abort the transfer.
  if (!t.receiver.piece(std::as_bytes(std::span(data, size * count)))) {
    t.stopped = true;
    return 0;
  }
  return size * count;
}

// libcurl calls this regularly even while no data arrives, so a cancel takes effect during a
// stalled transfer too; a nonzero return aborts.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.receiver.cancelled()) {
    t.stopped = true;
    return 1;
  }
  return 0;
}

}  // namespace

std::string curlPinnedKey(const std::string& pinHex) {
  // Any length other than 64, or any non-hex character, gives an empty string, which httpGet
  // skips.
  if (pinHex.size() != 64) return {};
  unsigned char raw[32];
  for (int i = 0; i < 32; ++i) {
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int hi = nibble(pinHex[2 * i]), lo = nibble(pinHex[2 * i + 1]);
    if (hi < 0 || lo < 0) return {};
    raw[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  unsigned char b64[64] = {};
  // 32 bytes encode to 44 base64 characters, well inside the 64-byte buffer.
  const int n = EVP_EncodeBlock(b64, raw, 32);
  return "sha256//" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n));
}

PosixPlatform::PosixPlatform(std::optional<fs::path> baseDir) : baseDir_(std::move(baseDir)) { curlInitOnce(); }

// Follows /proc/self/exe; if that link cannot be read, the current directory is used instead.
fs::path PosixPlatform::executableDir() {
  if (baseDir_) return *baseDir_;
  std::error_code ec;
  const auto self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : self.parent_path();
}

std::optional<std::string> PosixPlatform::environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

bool PosixPlatform::exists(const fs::path& path) {
  std::error_code ec;
  // symlink_status makes a dangling link count as existing, so a rename onto its name is refused.
  return fs::exists(fs::symlink_status(path, ec));
}

bool PosixPlatform::isRegularFile(const fs::path& path) {
  std::error_code ec;
  // Unlike exists, this follows a link to its target.
  return fs::is_regular_file(path, ec);
}

OpResult PosixPlatform::rename(const fs::path& from, const fs::path& to) {
  // Never over an existing folder or file: the caller decides what goes.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    // A file system without the no-replace flag: check first. Only this
    // updater writes these names, so nothing comes between the two calls.
    if (errno != EINVAL || exists(to) || ::rename(from.c_str(), to.c_str()) != 0)
      return errnoResult("cannot move " + from.string() + " to " + to.string());
  }
  // Both folders are synced so the moved entry survives a power cut in its new place and is gone
  // from its old one.
  syncDirectory(to.parent_path());
  if (from.parent_path() != to.parent_path()) syncDirectory(from.parent_path());
  return OpResult::success();
}

OpResult PosixPlatform::removeAll(const fs::path& path) {
  std::error_code ec;
  // A path that does not exist is not an error for remove_all.
  fs::remove_all(path, ec);
  if (ec) return OpResult::failure("cannot remove " + path.string() + ": " + ec.message());
  syncDirectory(path.parent_path());
  return OpResult::success();
}

OpResult PosixPlatform::createDirectories(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return OpResult::failure("cannot create " + path.string() + ": " + ec.message());
  return OpResult::success();
}

// Writes "<path>.new", syncs and closes it, then renames it over the path and syncs the folder, so
// the file holds either the old or the new content in full. A stale ".new" is removed first.
OpResult PosixPlatform::writeFileDurably(const fs::path& path, std::string_view content) {
  const fs::path temp = path.string() + ".new";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errnoResult("cannot write " + temp.string());
  PosixOutput out(fd);
  const bool written = out.write(std::as_bytes(std::span(content.data(), content.size())));
  const bool synced = written && ::fsync(fd) == 0;
  // On any write, sync or close failure the temporary file is removed and the target is left
  // untouched.
  if (!out.close() || !synced) {
    ::unlink(temp.c_str());
    return OpResult::failure("cannot write " + temp.string());
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) return errnoResult("cannot replace " + path.string());
  syncDirectory(path.parent_path());
  return OpResult::success();
}

// Reads the whole file; a missing or unreadable file gives nullopt and an empty file gives an
// empty string.
std::optional<std::string> PosixPlatform::readSmallFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::unique_ptr<OutputFile> PosixPlatform::createFile(const fs::path& path, std::string& error) {
  const int fd = createFresh(path, O_WRONLY, 0644, error);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixOutput>(fd);
}

std::unique_ptr<PackageFile> PosixPlatform::createPackageFile(const fs::path& path, std::string& error) {
  // Owner-only and opened read-write, so the same descriptor can be read back for expansion.
  const int fd = createFresh(path, O_RDWR, 0600, error);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixPackage>(fd);
}

std::unique_ptr<InputFile> PosixPlatform::openFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::make_unique<PosixInput>(fd);
}

std::unique_ptr<Sha256Hasher> PosixPlatform::newSha256() { return std::make_unique<OpenSslSha256>(); }

VersionRead PosixPlatform::readProductVersion(const fs::path& executable) {
  // For "dir/kez_acc" this reads the first line of "dir/kez_acc.version"; a missing file, an empty
  // first line or a bad character gives Unreadable.
  const auto line = firstLine(executable.parent_path() / (executable.filename().string() + ".version"));
  if (!line || !validVersionText(*line)) return {VersionRead::Kind::Unreadable, {}};
  return {VersionRead::Kind::Read, *line};
}

// Starts the program with no arguments besides its own path and the updater's environment, and
// does not wait for it. posix_spawn returns its error number instead of setting errno.
OpResult PosixPlatform::startProgram(const fs::path& executable, const fs::path& workingDir) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // Its own session, no terminal and none of our output: it outlives the updater.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  sigset_t none;
  sigemptyset(&none);
  // A spawned process inherits the signal mask, so it is cleared for the child.
  posix_spawnattr_setsigmask(&attributes, &none);
  // The child changes into workingDir before the program runs.
  posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  const std::string program = executable.string();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const int r = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (r != 0) return OpResult::failure("cannot start " + program + ": " + systemError(r));
  return OpResult::success();
}

OpResult PosixPlatform::expandArchive(const fs::path& archivePath, const fs::path& targetDir) {
  // O_NOFOLLOW refuses a package path that is a link.
  FdCloser fd(::open(archivePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.fd < 0) return errnoResult("cannot open the package " + archivePath.string());
  return expandFromDescriptor(fd.fd, targetDir);
}

namespace {

std::optional<std::string> procField(const fs::path& file) {
  std::ifstream in(file);
  std::string value;
  if (!in || !std::getline(in, value)) return std::nullopt;
  return value;
}

// The owner of /proc/<pid> is the process's user.
std::optional<uid_t> procUid(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

}  // namespace

// Only numeric /proc entries are processes. An entry whose exe link cannot be read is skipped.
// When neither session file can be read, both sides are nullopt and compare equal.
std::vector<ProcessEntry> PosixPlatform::listProcesses() {
  std::vector<ProcessEntry> out;
  const uid_t me = ::getuid();
  const auto mySession = procField("/proc/self/sessionid");
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    ProcessEntry p;
    p.id = std::stoull(name);
    std::error_code linkError;
    p.image = fs::read_symlink(e.path() / "exe", linkError);
    if (linkError) continue;  // gone, a zombie, or not ours to see
    // The same user in the same log-in session as the updater.
    p.sameSession = procUid(e.path()) == me && procField(e.path() / "sessionid") == mySession;
    out.push_back(std::move(p));
  }
  return out;
}

bool PosixPlatform::samePath(const fs::path& a, const fs::path& b) {
  std::error_code ea, eb;
  // weakly_canonical resolves links in the existing part of each path; an error on either side
  // gives false.
  const auto ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
}

// Its result is ignored; a process that is already gone is not an error.
void PosixPlatform::requestClose(const ProcessEntry& process) { ::kill(static_cast<pid_t>(process.id), SIGTERM); }

bool PosixPlatform::terminate(const ProcessEntry& process) {
  // A process that no longer exists (ESRCH) counts as terminated.
  return ::kill(static_cast<pid_t>(process.id), SIGKILL) == 0 || errno == ESRCH;
}

std::chrono::nanoseconds PosixPlatform::monotonicNow() {
  // The steady clock does not move when the wall clock is changed, so intervals measured with it
  // stay true.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void PosixPlatform::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

HttpResult PosixPlatform::httpGet(const HttpTarget& target, const std::string& path, const HttpTimeouts& timeouts,
                                  HttpReceiver& receiver) {
  // libcurl takes the current and the backup key as one list.
  std::string pinned;
  // Malformed pins are skipped; two good ones become "sha256//…;sha256//…".
  for (const auto& pin : target.pins) {
    const std::string one = curlPinnedKey(pin);
    if (one.empty()) continue;
    pinned += (pinned.empty() ? "" : ";") + one;
  }
  // Without a usable pin no connection is attempted at all.
  if (pinned.empty()) return {HttpOutcome::KeyMismatch, "no valid key pin is configured"};
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return {HttpOutcome::NotConnected, "cannot start libcurl"};
  const bool v6 = target.host.find(':') != std::string::npos;
  const std::string url =
      "https://" + (v6 ? "[" + target.host + "]" : target.host) + ":" + std::to_string(target.port) + path;
  Transfer t{receiver, curl.get()};
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "KEZ-Updater");
  // HTTPS only, and a redirect is returned as a reply rather than followed.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // libcurl is told not to use signals, so it raises none in the updater process.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  // The server is known by its key alone, as on Windows: its certificate's
  // authority, dates and name are not what identifies it.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(c, CURLOPT_PINNEDPUBLICKEY, pinned.c_str());
  // Resolving and connecting share one limit in milliseconds.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>((timeouts.resolve + timeouts.connect).count()));
  // Sending and receiving: nothing for that long ends the transfer.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // The timeouts are in milliseconds and the limit is in seconds: 30000 ms gives 30 s, and
  // anything under 1000 ms rounds down to 0.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(std::max(timeouts.send, timeouts.receive).count() / 1000));
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 512L * 1024);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

  const CURLcode code = curl_easy_perform(c);
  // libcurl's detailed message is preferred when it wrote one.
  const std::string why = error[0] ? error : curl_easy_strerror(code);
  if (code == CURLE_OK) {
    // Success with no final header block means the server never sent a real reply.
    if (!t.begun) return {HttpOutcome::RequestFailed, "no reply"};
    return {HttpOutcome::Complete, {}};
  }
  // Refused and stopped come first, because a callback's abort surfaces as an ordinary curl error
  // code that would otherwise be read as a broken transfer.
  if (t.refused) return {HttpOutcome::Refused, why};
  if (t.stopped) return {HttpOutcome::Stopped, why};
  if (code == CURLE_SSL_PINNEDPUBKEYNOTMATCH) return {HttpOutcome::KeyMismatch, why};
  // Once the headers were accepted, any other failure means the body broke off.
  if (t.begun) return {HttpOutcome::BrokenOff, why};
  // Before any reply, a failure to resolve, connect, complete TLS or finish in time counts as not
  // connected.
  if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT || code == CURLE_SSL_CONNECT_ERROR ||
      (code == CURLE_OPERATION_TIMEDOUT))
    return {HttpOutcome::NotConnected, why};
  return {HttpOutcome::RequestFailed, why};
}

}  // namespace kez::updater
