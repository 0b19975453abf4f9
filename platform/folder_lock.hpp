// An exclusive, advisory lock on a lock file (flock), held while the object lives. Two
// holders in one process conflict as two processes do; the lock ends with the process.
#pragma once

#include <filesystem>

namespace velmora {

class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  enum class Result { locked, busy, failed };
  // Creates the lock file when needed, readable and writable by its owner alone, never through
  // a link, and takes the lock without waiting. The file is opened for writing only: a lock
  // file this user cannot write (another user's) is `failed` with EACCES, never held. Anything
  // held before is let go first. On `failed`, error() holds errno.
  Result lock(const std::filesystem::path& lock_file);
  void unlock();

  bool held() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  std::filesystem::path path_;
};

}  // namespace velmora
