// Where the running program lies, and the base folder its results go under.
#include "platform/paths.hpp"

namespace velmora {

namespace fs = std::filesystem;

fs::path executable_path() {
  return fs::canonical("/proc/self/exe");
}

std::string bundle_base_folder(std::string_view executable_folder) {
  const std::string folder(executable_folder);
  // The pattern ".app": any character but a line end, then "app".
  bool app_like = false;
  for (auto at = folder.find("app", 1); at != std::string::npos && !app_like;
       at = folder.find("app", at + 1))
    app_like = folder[at - 1] != '\n' && folder[at - 1] != '\r';
  if (!app_like) return folder;
  const auto bundle = folder.find("Velmora.app");
  return bundle == std::string::npos ? folder : folder.substr(0, bundle);
}

std::string results_base_folder(const fs::path& executable) {
  return bundle_base_folder(fs::canonical(fs::absolute(executable)).parent_path().string());
}

std::string results_base_folder() {
  return results_base_folder(executable_path());
}

}  // namespace velmora
