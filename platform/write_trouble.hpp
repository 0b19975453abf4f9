// Why a file could not be written, told apart as the user can act on it: the folder's
// permissions, the file's own, a read-only file system, a missing folder, a full disk, a
// system limit.
#pragma once

#include <string>

namespace velmora {

enum class WriteTrouble {
  folder_not_writable,  // this user may not create files in the folder
  file_not_writable,    // the folder takes files, the file itself is refused (kept open, locked)
  read_only_file_system,
  missing_folder,
  disk_full,
  system_limit,  // threads or memory the system refuses (ulimit -u, -v): no fault of the file
  other
};

// The trouble behind the system error `code` of a write into `folder` (the folder is looked
// at for a refused write: whether this user may write into it).
WriteTrouble write_trouble(int code, const std::string& folder);

// The trouble in a few words for a message: "the folder is not writable", "the disk is full".
// For a system limit and `other` the system's own words for the code.
std::string write_trouble_text(WriteTrouble trouble, int code);

}  // namespace velmora
