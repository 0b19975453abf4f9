// Where the running program lies, and the base folder its results go under.
#include "platform/paths.hpp"

#include <regex>

namespace velmora {

namespace fs = std::filesystem;

fs::path executable_path() {
  return fs::canonical("/proc/self/exe");
}

std::string bundle_base_folder(std::string_view executable_folder) {
  const std::string folder(executable_folder);
  static const std::regex app_like(".app");
  if (!std::regex_search(folder, app_like)) return folder;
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
