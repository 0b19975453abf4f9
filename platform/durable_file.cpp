// Durable file replacement on POSIX: O_EXCL temporaries, fsync, renameat, a synced folder.
#include "platform/durable_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// ".{name}.velmora-{pid}-{serial}.tmp": hidden, and recognisable as ours when left behind.
constexpr std::string_view kTempMark = ".velmora-";
constexpr std::string_view kTempEnd = ".tmp";

std::system_error os_error(int code, const std::string& what) {
  return std::system_error(code, std::generic_category(), what);
}

}  // namespace

bool is_durable_temporary(std::string_view name) {
  return name.size() > kTempMark.size() + kTempEnd.size() + 1 && name.front() == '.' &&
         name.ends_with(kTempEnd) && name.find(kTempMark) != std::string_view::npos;
}

DurableFile::DurableFile(const fs::path& target) : target_(target) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  dir_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd_ < 0) throw os_error(errno, "cannot write " + target.string());
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_name_ = "." + target.filename().string() + std::string(kTempMark) +
                 std::to_string(::getpid()) + "-" + std::to_string(serial++) +
                 std::string(kTempEnd);
    fd_ = ::openat(dir_fd_, temp_name_.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int code = errno;
    ::close(dir_fd_);
    dir_fd_ = -1;
    throw os_error(code, "cannot write " + target.string());
  }
}

DurableFile::~DurableFile() {
  if (fd_ >= 0) ::close(fd_);
  if (dir_fd_ >= 0) {
    if (!temp_name_.empty()) ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
    ::close(dir_fd_);
  }
}

void DurableFile::fail(int code, const std::string& what) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (dir_fd_ >= 0 && !temp_name_.empty()) ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
  temp_name_.clear();
  throw os_error(code, what + " " + target_.string());
}

void DurableFile::write(std::string_view bytes) {
  if (fd_ < 0) throw os_error(EBADF, "cannot write " + target_.string());
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) fail(errno, "cannot write");
    done += static_cast<std::size_t>(put);
  }
}

void DurableFile::commit() {
  if (fd_ < 0) throw os_error(EBADF, "cannot write " + target_.string());
  const std::string name = target_.filename().string();
  // A replaced file keeps its permissions; a new one gets 0666 less the umask. A link at the
  // name is not looked through.
  struct stat old {};
  if (::fstatat(dir_fd_, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode) &&
      ::fchmod(fd_, old.st_mode & 07777) != 0)
    fail(errno, "cannot save");
  if (::fsync(fd_) != 0) fail(errno, "cannot save");
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) fail(errno, "cannot save");
  if (::renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name.c_str()) != 0)
    fail(errno, "cannot save");
  temp_name_.clear();
  // Make the rename itself durable; a folder that cannot be synced is no failure of the save.
  ::fsync(dir_fd_);
}

int remove_stale_temporaries(const fs::path& folder) {
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    ::close(dir_fd);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_durable_temporary(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
      continue;
    if (::unlinkat(dir_fd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);  // closes dir_fd
  return removed;
}

}  // namespace velmora
