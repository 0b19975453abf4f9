// Test helpers for files: a temporary folder, a lock that makes a path unwritable (also for
// root), reading a file whole, and running a Python script with Debian's interpreter.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

}  // namespace velmora::testing
