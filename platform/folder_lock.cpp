// flock on a lock file opened without following links.
#include "platform/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace velmora {

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), path_(std::move(other.path_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    unlock();
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    path_ = std::move(other.path_);
  }
  return *this;
}

FileLock::~FileLock() {
  unlock();
}

void FileLock::unlock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor lets the lock go
  fd_ = -1;
  path_.clear();
}

FileLock::Result FileLock::lock(const std::filesystem::path& lock_file) {
  unlock();
  error_ = 0;
  // Private to its user (0600) and opened for writing only: a lock file another user can open
  // is one they can hold, and a reader's flock would stop this user's saving.
  const int fd =
      ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_ = errno;
    return Result::failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = S_ISREG(st.st_mode) ? errno : EINVAL;
    ::close(fd);
    return Result::failed;
  }
  // A lock file an earlier version left open to others becomes private too.
  if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) ::fchmod(fd, 0600);
  int got;
  do {
    got = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (got != 0 && errno == EINTR);
  if (got != 0) {
    error_ = errno;
    ::close(fd);
    return error_ == EWOULDBLOCK ? Result::busy : Result::failed;
  }
  fd_ = fd;
  path_ = lock_file;
  return Result::locked;
}

}  // namespace velmora
