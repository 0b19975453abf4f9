// Test helpers for files: a temporary folder, a lock that makes a path unwritable (also for
// root), reading a file whole, and running a Python script with Debian's interpreter.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  explicit TempDir(const std::string& stem = "velmora_test") {
    std::string pattern = (fs::temp_directory_path() / (stem + "_XXXXXX")).string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Makes a file or folder unwritable for the duration: the immutable flag for root, whom
// permission bits do not stop; the write bits for anyone else.
class WriteLock {
 public:
  explicit WriteLock(fs::path path) : path_(std::move(path)) { locked_ = set(true); }
  ~WriteLock() {
    if (locked_) set(false);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  bool locked() const { return locked_; }

 private:
  bool set(bool on) {
    if (::geteuid() != 0) {
      struct stat st {};
      if (::stat(path_.c_str(), &st) != 0) return false;
      if (on) mode_ = st.st_mode & 07777;
      return ::chmod(path_.c_str(), on ? (mode_ & ~0222u) : mode_) == 0;
    }
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
  }
  fs::path path_;
  mode_t mode_ = 0;
  bool locked_ = false;
};

// A character device of our own at `path` (null: 1,3; full: 1,7), so that a test of writing to
// a device never risks the system's own /dev entries. False where device nodes cannot be made.
inline bool make_device(const fs::path& path, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0;
}

inline std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the script with /usr/bin/python3 (Debian's, which has openpyxl) in the folder `dir`
// and returns what it printed; a failing script fails the test.
inline std::string run_python(const fs::path& dir, const char* script,
                              const std::vector<std::string>& args) {
  const fs::path file = dir / ".script.py";
  std::ofstream(file) << script;
  std::string command = "/usr/bin/python3 '" + file.string() + "'";
  for (const auto& arg : args) command += " '" + arg + "'";
  command += " 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot start " << command;
    return output;
  }
  char buf[4096];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, got);
  const int status = ::pclose(pipe);
  fs::remove(file);
  EXPECT_EQ(status, 0) << output;
  return output;
}

// Ends the test program when a step that must not wait (opening a FIFO, reading a device)
// has not returned in time: a hang then fails the test instead of stalling the run.
class Watchdog {
 public:
  explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(30))
      : thread_([this, what = std::move(what), limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "still waiting after %llds: %s\n",
                         static_cast<long long>(limit.count()), what.c_str());
            std::_Exit(1);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

// A small file system of its own (tmpfs), to run out of space on; mounted() is false where
// mounting is not allowed, and the test should then skip.
class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const fs::path& path() const { return dir_.path(); }
  // Takes no more writes from now on, as a read-only mount; false where that is not allowed.
  bool make_read_only() {
    return mounted_ &&
           ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  TempDir dir_{"velmora_small_disk"};
  bool mounted_ = false;
};

}  // namespace velmora::testing
