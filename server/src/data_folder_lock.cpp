/*
 * Takes an advisory flock on a lock file in the data folder and keeps its descriptor open for the
 * object's lifetime. A move hands the descriptor over and leaves -1 behind. Destruction or
 * move-assignment closes the descriptor, which releases the lock.
 */
#include "data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace kez::server {

std::optional<DataFolderLock> DataFolderLock::tryTake(const std::filesystem::path& dataDir, Kind kind) {
  const auto file = dataDir / "kez_server.lock";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + file.string());
  if (::flock(fd, (kind == Kind::shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    // LOCK_NB makes flock fail at once instead of waiting, and EWOULDBLOCK means a conflicting
    // lock is held elsewhere; any other failure is thrown.
    if (error == EWOULDBLOCK) return std::nullopt;
    throw std::runtime_error("cannot lock " + file.string());
  }
  return DataFolderLock(fd);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kez::server
