#pragma once

// The backup file: what it holds and how it is checked before anything is
// restored from it.
//
//   "KEZBACKUP\n"
//   one line of JSON: format, engine, schemaVersion, createdAt, and when
//     encrypted the passphrase's key derivation (argon2id salt and costs)
//   frames: a 4-byte little-endian length, then that many bytes; a length of
//     0 ends them. Plain: the deflated database. Encrypted: libsodium's
//     secretstream header, then the deflated database in sealed chunks, the
//     first bound to the JSON line, the last marked final.
//   the SHA-256 of every byte before it.
//
// A torn file misses its end or its hash; a changed byte breaks the hash, and
// in an encrypted file also the seal. The file is written under a temporary
// name, flushed to the disk and renamed, so a backup either exists whole or
// not at all.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace kez::server {

// A backup that cannot be used: torn, changed, of another kind, or sealed
// with another passphrase. Nothing has been changed when it is thrown.
class BackupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BackupHeader {
  std::string engine;  // "sqlite" or "postgresql"
  int schemaVersion = 0;
  std::string createdAt;  // UTC, ISO-8601
  bool encrypted = false;
};

// Writes a backup file: write() the database's bytes, then finish(). Until
// finish() returns, `file` is untouched; a writer dropped unfinished removes
// its temporary file.
class BackupWriter {
 public:
  BackupWriter(std::filesystem::path file, BackupHeader header, const std::optional<std::string>& passphrase);
  ~BackupWriter();
  BackupWriter(const BackupWriter&) = delete;
  BackupWriter& operator=(const BackupWriter&) = delete;

  void write(const char* data, std::size_t size);
  void finish();
  const BackupHeader& header() const { return header_; }

 private:
  struct State;
  void compress(const char* data, std::size_t size, bool last);
  void flushChunks(bool last);
  void frame(const unsigned char* data, std::size_t size);
  void raw(const void* data, std::size_t size);

  std::filesystem::path file_;
  std::filesystem::path temporary_;
  BackupHeader header_;
  std::ofstream out_;
  std::unique_ptr<State> state_;
  bool finished_ = false;
};

// The header of a backup file, read without the passphrase; throws BackupError
// when the file is not a backup.
BackupHeader readBackupHeader(const std::filesystem::path& file);

// Checks the whole file and hands the database's bytes to `sink` in order.
// Throws BackupError when the file is torn or changed, when it is sealed and
// no passphrase or another one is given; the caller then drops what the sink
// received.
BackupHeader readBackup(const std::filesystem::path& file, const std::optional<std::string>& passphrase,
                        const std::function<void(const char*, std::size_t)>& sink);

// The present UTC time in strftime's `format`.
std::string utcTime(const char* format);

// Flushes a written file, or the entries of a folder, to the disk.
void syncToDisk(const std::filesystem::path& path);

// The first line of a passphrase file; throws when it is missing or empty.
std::string readPassphraseFile(const std::filesystem::path& file);

}  // namespace kez::server
