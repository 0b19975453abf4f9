// Durable replacement of a file: the bytes go to a temporary file in the same folder, are
// synced, and the temporary is renamed over the target. A reader sees the old file or the
// new one, never a part of it; a link at the target's name is replaced, never written through.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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

// Removes the temporaries a killed writer left in `folder` (entries themselves, never what a
// link points at). Only safe while no other writer works there. Returns how many went.
int remove_stale_temporaries(const std::filesystem::path& folder);

}  // namespace velmora
