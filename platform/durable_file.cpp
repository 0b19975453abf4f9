// Durable file replacement on POSIX: O_EXCL temporaries, fsync, renameat, a synced folder.
#include "platform/durable_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <vector>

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

// The length test asks for more than the mark, the end and one more character, 15 at least:
// ".a.velmora-1-0.tmp" passes. Only the shape is checked here; writer_of later reads the process
// id.
bool is_durable_temporary(std::string_view name) {
  return name.size() > kTempMark.size() + kTempEnd.size() + 1 && name.front() == '.' &&
         name.ends_with(kTempEnd) && name.find(kTempMark) != std::string_view::npos;
}

DurableFile::DurableFile(const fs::path& target) : target_(target) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // The folder is held open, so the temporary, the rename and the folder sync all use this one
  // folder even if its path changes meanwhile.
  dir_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd_ < 0) throw os_error(errno, "cannot write " + target.string());
  // Shared by every DurableFile in the process, so two objects for the same target never pick the
  // same name; the process id keeps separate processes apart.
  static std::atomic<unsigned> serial{0};
  // Only EEXIST, a name already taken, moves on to the next serial, for up to 100 tries. Any other
  // error ends the loop and is thrown below.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_name_ = "." + target.filename().string() + std::string(kTempMark) +
                 std::to_string(::getpid()) + "-" + std::to_string(serial++) +
                 std::string(kTempEnd);
    fd_ = ::openat(dir_fd_, temp_name_.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    // errno is saved first because close may overwrite it.
    const int code = errno;
    ::close(dir_fd_);
    dir_fd_ = -1;
    throw os_error(code, "cannot write " + target.string());
  }
}

// temp_name_ is cleared by commit and fail, so only a temporary that was never renamed is unlinked
// here.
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
  // The name is cleared so that the destructor does not unlink it a second time; the target itself
  // is never touched on failure.
  if (dir_fd_ >= 0 && !temp_name_.empty()) ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
  temp_name_.clear();
  throw os_error(code, what + " " + target_.string());
}

void DurableFile::write(std::string_view bytes) {
  if (fd_ < 0) throw os_error(EBADF, "cannot write " + target_.string());
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // fail never returns, so a negative count is never added to done.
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
  // The mode is set before fsync so it is synced with the bytes. Only a regular file's mode
  // carries over, so a link or other entry at the name leaves the new file at 0666 less the umask.
  if (::fstatat(dir_fd_, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode) &&
      ::fchmod(fd_, old.st_mode & 07777) != 0)
    fail(errno, "cannot save");
  if (::fsync(fd_) != 0) fail(errno, "cannot save");
  // Closing before the rename means an error reported only at close still stops the save.
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) fail(errno, "cannot save");
  // Both names go through dir_fd_, so the rename stays within one folder and the target is either
  // the old file or the new one.
  if (::renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name.c_str()) != 0)
    fail(errno, "cannot save");
  temp_name_.clear();
  // Make the rename itself durable; a folder that cannot be synced is no failure of the save.
  ::fsync(dir_fd_);
}

namespace {

// The writing process of a temporary's name, or 0 when the name carries none.
pid_t writer_of(std::string_view name) {
  // rfind takes the last mark, so a file name that itself holds ".velmora-" still parses:
  // ".data.json.velmora-4242-7.tmp" gives rest "4242-7.tmp" and pid 4242.
  const std::size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos) return 0;
  const std::string_view rest = name.substr(mark + kTempMark.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
  // Digits must be followed by '-'. Zero or a negative id is refused because kill would then
  // signal a process group.
  if (error != std::errc() || end == rest.data() || *end != '-' || pid <= 0) return 0;
  return pid;
}

bool process_gone(pid_t pid) {
  // Only ESRCH counts as gone. EPERM means the process exists under another user, so its temporary
  // stays.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

int remove_stale_temporaries(const fs::path& folder, std::string_view of_file) {
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    ::close(dir_fd);
    return 0;
  }
  // After the prefix, the mark must come at once. With of_file "data.json",
  // ".data.json.bak.velmora-1-0.tmp" leaves ".bak.velmora-…", so it is skipped.
  const std::string prefix = of_file.empty() ? std::string() : "." + std::string(of_file);
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!is_durable_temporary(name)) continue;
    if (!prefix.empty() &&
        (!name.starts_with(prefix) || name.substr(prefix.size()).rfind(kTempMark) != 0))
      continue;
    const pid_t writer = writer_of(name);
    if (writer == 0 || !process_gone(writer)) continue;
    struct stat st {};
    // fstatat does not follow links, so a link is itself unlinked. Folders are skipped because
    // unlinkat without AT_REMOVEDIR cannot remove them.
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
      continue;
    if (::unlinkat(dir_fd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);  // closes dir_fd
  return removed;
}

void make_folders(const fs::path& folder) {
  std::vector<fs::path> missing;
  // The walk goes upward until an existing entry, collecting the missing names deepest first. For
  // "a/b/c" with only "a" present, missing is [a/b/c, a/b].
  for (fs::path p = folder.lexically_normal(); !p.empty();) {
    // lexically_normal can leave a trailing slash ("a/b/"), which has no filename; its parent_path
    // is "a/b".
    if (!p.has_filename()) p = p.parent_path();
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) throw os_error(ENOTDIR, "cannot make the folder " + p.string());
      break;
    }
    if (errno != ENOENT) throw os_error(errno, "cannot make the folder " + p.string());
    missing.push_back(p);
    const fs::path up = p.parent_path();
    // At the root, parent_path returns the same path, which ends the walk.
    if (up == p) break;
    p = up;
  }
  // Reverse order makes each parent before its child.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) != 0) {
      const int code = errno;
      struct stat st {};
      // EEXIST is accepted only when the entry now is a folder.
      if (code != EEXIST || ::stat(it->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw os_error(code, "cannot make the folder " + it->string());
      continue;  // another process made it meanwhile
    }
    // The new entry is durable once its parent folder is synced.
    fs::path parent = it->parent_path();
    if (parent.empty()) parent = ".";
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
}

namespace {

// The file a link at `path` leads to, followed link by link as the user named it; the folder
// above is taken as it really is, so that the replacement lands beside the real file.
fs::path resolve_named(const fs::path& path) {
  fs::path p = path;
  for (int hops = 0;; ++hops) {
    // The walk stops after 40 links, reporting ELOOP.
    if (hops == 40) throw os_error(ELOOP, "cannot write " + path.string());
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
    const fs::path link = fs::read_symlink(p, ec);
    if (ec) throw os_error(ec.value(), "cannot write " + path.string());
    // A relative link is resolved against the folder holding the link.
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
  std::error_code ec;
  // Only the folder is made canonical, because the final name may not exist yet. If that fails,
  // the unresolved path is returned and DurableFile reports the error.
  const fs::path folder = fs::canonical(p.parent_path().empty() ? "." : p.parent_path(), ec);
  return ec ? p : folder / p.filename();
}

}  // namespace

NamedFile::NamedFile(const fs::path& path) : named_(path), target_(path) {
  struct stat st {};
  // stat follows links, so a link to a FIFO or device is written directly. A name that does not
  // exist falls through to replacement.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) throw os_error(EISDIR, "cannot write " + path.string());
    // Opening without waiting: a FIFO with no reader is refused (ENXIO) instead of hanging.
    fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      const int code = errno;
      throw os_error(code, "cannot write " + path.string() +
                               (code == ENXIO ? " (nothing reads from it)" : ""));
    }
    // A reader is there: it is written to at its own pace, as any pipe is.
    const int flags = ::fcntl(fd_, F_GETFL);
    // Blocking is restored so that a slow reader makes writes wait rather than fail with EAGAIN.
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return;
  }
  target_ = resolve_named(path);
  replacement_ = std::make_unique<DurableFile>(target_);
}

NamedFile::~NamedFile() {
  if (fd_ >= 0) ::close(fd_);
}

void NamedFile::fail(int code, const std::string& what) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  throw os_error(code, what + " " + named_.string());
}

void NamedFile::write(std::string_view bytes) {
  if (replacement_) return replacement_->write(bytes);
  if (fd_ < 0) throw os_error(EBADF, "cannot write " + named_.string());
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) fail(errno, "cannot write");
    done += static_cast<std::size_t>(put);
  }
}

void NamedFile::commit() {
  if (replacement_) return replacement_->commit();
  if (fd_ < 0) throw os_error(EBADF, "cannot write " + named_.string());
  const int closed = ::close(fd_);
  fd_ = -1;
  // An EINTR from close is not treated as a failure; the descriptor is given up either way.
  if (closed != 0 && errno != EINTR) throw os_error(errno, "cannot write " + named_.string());
}

std::string named_file_reason(const std::system_error& e) {
  return e.code().message() + (e.code().value() == ENXIO ? " (nothing reads from it)" : "");
}

void write_named_file(const fs::path& path, std::string_view bytes) {
  NamedFile out(path);
  out.write(bytes);
  out.commit();
}

int read_pieces(int fd, const std::function<bool(std::string_view)>& take) {
  // The 64 KiB buffer lives on the stack and is reused for every piece, so take must copy what it
  // keeps.
  char buf[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0 || !take({buf, static_cast<std::size_t>(got)})) return 0;
  }
}

}  // namespace velmora
