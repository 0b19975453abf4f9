// Durable replacement of a file: the bytes go to a temporary file in the same folder, are
// synced, and the temporary is renamed over the target. A reader sees the old file or the
// new one, never a part of it; a link at the target's name is replaced, never written through.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora {

class DurableFile {
 public:
  // Creates the temporary beside `target`. The target's folder is opened without following a
  // link in its last component. Throws std::system_error (with the path) on failure.
  explicit DurableFile(const std::filesystem::path& target);
  // A temporary that was never committed is removed.
  ~DurableFile();
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;

  // The temporary's descriptor, for writers that need one (it stays owned by this object).
  int fd() const { return fd_; }
  // Appends bytes; throws std::system_error.
  void write(std::string_view bytes);
  // Syncs the temporary, renames it over the target and syncs the folder. A replaced regular
  // file's permissions carry over. Throws std::system_error; the target is then untouched.
  void commit();

 private:
  [[noreturn]] void fail(int code, const std::string& what);
  std::filesystem::path target_;
  std::string temp_name_;  // within the folder
  int dir_fd_ = -1;
  int fd_ = -1;
};

// Whether a file name is one of DurableFile's temporaries.
bool is_durable_temporary(std::string_view file_name);

// Removes the temporaries in `folder` whose writing process is gone (its process id is in the
// name), so that a live writer's temporary, this process's own included, always stays. With
// `of_file`, only the temporaries of that file name go. Entries themselves go, never what a
// link points at. Returns how many went.
int remove_stale_temporaries(const std::filesystem::path& folder, std::string_view of_file = {});

// Creates `folder` and any missing folder above it, and syncs each new folder's parent, so that
// a power cut cannot lose a folder that was reported made. Throws std::system_error (with the
// path) when a folder cannot be made or a name on the way is no folder.
void make_folders(const std::filesystem::path& folder);

// A file the user named (a JSON file, a CSV): links are followed as the user named them. A
// regular file there, or none, is replaced as a whole (a DurableFile beside the resolved target);
// a terminal, pipe, FIFO or device is written directly, in order, and never replaced. A FIFO
// with no reader is refused at once rather than waited on. Every write is checked, the last
// one included; throws std::system_error with the path.
class NamedFile {
 public:
  explicit NamedFile(const std::filesystem::path& path);
  ~NamedFile();
  NamedFile(const NamedFile&) = delete;
  NamedFile& operator=(const NamedFile&) = delete;

  void write(std::string_view bytes);
  // Makes the bytes final: the replacement moved into place, or the direct file closed.
  void commit();
  // Whether the file is replaced on commit (false: written directly).
  bool replaces() const { return replacement_ != nullptr; }
  // The file a replacement goes to, links resolved (the named path itself when written
  // directly).
  const std::filesystem::path& target() const { return target_; }

 private:
  [[noreturn]] void fail(int code, const std::string& what);
  std::filesystem::path named_, target_;
  std::unique_ptr<DurableFile> replacement_;
  int fd_ = -1;  // the direct file
};

// The system's reason a NamedFile was refused, with the hint it gives for a FIFO that nothing
// reads from.
std::string named_file_reason(const std::system_error& e);

// Writes `bytes` to a file the user named, as NamedFile does.
void write_named_file(const std::filesystem::path& path, std::string_view bytes);

// Reads an open descriptor to its end in pieces of 64 KiB, handing each to `take` until it
// answers false. Returns 0 at the end or when `take` stopped, else the errno of the failed read.
int read_pieces(int fd, const std::function<bool(std::string_view)>& take);

}  // namespace velmora
