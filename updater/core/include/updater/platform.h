#pragma once

// The operating system as the updater's core sees it. The Win32 and POSIX
// fronts implement it; tests use a fake. Worker threads call it too, so an
// implementation must be safe to call from more than one thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "updater/sha256.h"

namespace kez::updater {

// The result of an operation that can fail; `error` is the system's text.
struct OpResult {
  bool ok = true;
  std::string error;

  static OpResult success() { return {}; }
  static OpResult failure(std::string why) { return {false, std::move(why)}; }
  explicit operator bool() const { return ok; }
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool write(std::span<const std::byte> bytes) = 0;
  // Flushes and closes; false when anything written was lost.
  virtual bool close() = 0;
};

// The downloaded package: written once, then expanded from the same open
// file, so that nothing can swap the verified bytes in between.
class PackageFile : public OutputFile {
 public:
  // After close(): expands the zip archive into `targetDir` (created by the
  // call). Entries that would land outside `targetDir` fail the expansion.
  virtual OpResult expandInto(const std::filesystem::path& targetDir) = 0;
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Bytes read into `into`; 0 at the end; -1 on a read error.
  virtual std::ptrdiff_t read(std::span<std::byte> into) = 0;
};

// The installed client's product version as the system records it.
struct VersionRead {
  enum class Kind { Missing, Read, Unreadable };
  Kind kind = Kind::Missing;
  std::string text;  // when Read
};

// A running program, as listed by the system.
struct ProcessEntry {
  std::uint64_t id = 0;
  std::filesystem::path image;  // full path of its executable ("" when unknown)
  bool sameSession = false;     // same user and log-in session as the updater
};

struct HttpTarget {
  std::string host;
  std::uint16_t port = 443;
  // SHA-256 of the server certificate's SubjectPublicKeyInfo (DER), 64 lower-case
  // hexadecimal digits each: the current key and a backup. The server is
  // verified by one of these keys alone: its certificate's authority, dates and
  // name are not checked.
  std::vector<std::string> pins;
};

struct HttpTimeouts {
  std::chrono::milliseconds resolve{5000};
  std::chrono::milliseconds connect{5000};
  std::chrono::milliseconds send{30000};
  std::chrono::milliseconds receive{30000};
};

// Receives one response: the status and length first, then the body piece by
// piece as it arrives.
class HttpReceiver {
 public:
  virtual ~HttpReceiver() = default;
  // After the headers. `contentLength` is empty when the server sent none.
  // Returning false ends the request without reading the body.
  virtual bool begin(int status, std::optional<std::uint64_t> contentLength) = 0;
  // Returning false stops reading (the transfer is then Stopped).
  virtual bool piece(std::span<const std::byte> bytes) = 0;
  // Polled while waiting (connecting, between pieces): true stops the request
  // as Stopped, so that closing the window need not wait for a time-out.
  virtual bool cancelled() const { return false; }
};

enum class HttpOutcome {
  Complete,       // the body was read to its end
  NotConnected,   // no session, no name resolution or no connection
  KeyMismatch,    // the server's key is not the pinned one, or could not be read
  RequestFailed,  // sending or receiving the headers failed or timed out
  Refused,        // begin() returned false
  BrokenOff,      // reading the body failed or timed out after begin()
  Stopped,        // piece() returned false
};

struct HttpResult {
  HttpOutcome outcome = HttpOutcome::NotConnected;
  std::string error;  // the system's text, for diagnostics
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- where the updater is and how it is configured
  virtual std::filesystem::path executableDir() = 0;
  // "kez_acc.exe" on Windows, "kez_acc" elsewhere.
  virtual std::string clientExecutableName() = 0;
  virtual std::optional<std::string> environment(const char* name) = 0;

  // --- files and folders
  virtual bool exists(const std::filesystem::path& path) = 0;
  virtual bool isRegularFile(const std::filesystem::path& path) = 0;
  // Renames a file or folder within one volume; fails when `to` exists.
  virtual OpResult rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Removes a file or a whole folder; success when nothing was there.
  virtual OpResult removeAll(const std::filesystem::path& path) = 0;
  virtual OpResult createDirectories(const std::filesystem::path& path) = 0;
  // Replaces the file's content so that after a crash or power cut it holds
  // either the old or the new content, and the new content once this returns.
  virtual OpResult writeFileDurably(const std::filesystem::path& path, std::string_view content) = 0;
  // Whole content of a small file; empty when it cannot be read.
  virtual std::optional<std::string> readSmallFile(const std::filesystem::path& path) = 0;
  // Creates or truncates a file for writing (not shared); null with `error` set on failure.
  virtual std::unique_ptr<OutputFile> createFile(const std::filesystem::path& path, std::string& error) = 0;
  virtual std::unique_ptr<InputFile> openFile(const std::filesystem::path& path) = 0;
  // Creates the package file afresh (never through a link). The default writes
  // with createFile and expands with expandArchive by path.
  virtual std::unique_ptr<PackageFile> createPackageFile(const std::filesystem::path& path, std::string& error);
  virtual std::unique_ptr<Sha256Hasher> newSha256() = 0;

  // --- the client program
  virtual VersionRead readProductVersion(const std::filesystem::path& executable) = 0;
  // Starts the program detached in `workingDir` with no arguments; it outlives the updater.
  virtual OpResult startProgram(const std::filesystem::path& executable, const std::filesystem::path& workingDir) = 0;
  // Expands the zip archive into `targetDir` (created by the call). Entries
  // that would land outside `targetDir` fail the expansion.
  virtual OpResult expandArchive(const std::filesystem::path& archive, const std::filesystem::path& targetDir) = 0;

  // --- running programs
  virtual std::vector<ProcessEntry> listProcesses() = 0;
  // Whether two paths name the same file (case rules of the system).
  virtual bool samePath(const std::filesystem::path& a, const std::filesystem::path& b) = 0;
  // Asks the program to close (its windows get a close request); does not wait.
  virtual void requestClose(const ProcessEntry& process) = 0;
  // Ends the program at once; false when it could not be ended.
  virtual bool terminate(const ProcessEntry& process) = 0;

  // --- time
  virtual std::chrono::nanoseconds monotonicNow() = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;
  // Seconds since 1970-01-01 UTC, for the manifest's expiry.
  virtual std::int64_t unixTime();

  // --- network
  virtual HttpResult httpGet(const HttpTarget& target, const std::string& path, const HttpTimeouts& timeouts,
                             HttpReceiver& receiver) = 0;
};

}  // namespace kez::updater
