// The cause of a refused write, from the system error and the folder's own permissions.
#include "platform/write_trouble.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora {

WriteTrouble write_trouble(int code, const std::string& folder) {
  switch (code) {
    case EROFS:
      return WriteTrouble::read_only_file_system;
    case ENOENT:
    case ENOTDIR:
      return WriteTrouble::missing_folder;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return WriteTrouble::disk_full;
    case EAGAIN:
    case ENOMEM:
      return WriteTrouble::system_limit;
    case EACCES:
    case EPERM:
    case ETXTBSY:
    case EBUSY:
      // A new file, or the temporary a file is replaced through, needs a folder that takes
      // files; where it does, the file itself was refused.
      if (!folder.empty() && ::access(folder.c_str(), W_OK | X_OK) != 0)
        return errno == ENOENT ? WriteTrouble::missing_folder : WriteTrouble::folder_not_writable;
      return WriteTrouble::file_not_writable;
    default:
      return WriteTrouble::other;
  }
}

std::string write_trouble_text(WriteTrouble trouble, int code) {
  switch (trouble) {
    case WriteTrouble::folder_not_writable:
      return "the folder's permissions do not allow writing in it";
    case WriteTrouble::file_not_writable:
      return "the file is write-protected or kept open by another program";
    case WriteTrouble::read_only_file_system:
      return "the disk is mounted read-only";
    case WriteTrouble::missing_folder:
      return "the folder does not exist";
    case WriteTrouble::disk_full:
      return "the disk is full";
    case WriteTrouble::system_limit:
    case WriteTrouble::other:
      break;
  }
  return std::strerror(code);
}

}  // namespace velmora
