#pragma once

#include <filesystem>
#include <optional>

namespace kez::server {

// The lock file of a data folder. Every server holds it shared while it runs,
// so that several may serve one folder; a restore takes it alone and so never
// replaces a database under a running server. The system drops the lock when
// its process ends, however it ends.
class DataFolderLock {
 public:
  enum class Kind { shared, exclusive };

  // The lock, or nothing when another process holds it against `kind`.
  static std::optional<DataFolderLock> tryTake(const std::filesystem::path& dataDir, Kind kind);

  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace kez::server
