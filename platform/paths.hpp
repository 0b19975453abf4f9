// Where the running program lies, and the base folder its results go under.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

// The running executable, absolute with symbolic links resolved (/proc/self/exe).
// Throws std::filesystem::filesystem_error when the system cannot tell.
std::filesystem::path executable_path();

// The base folder for a folder that holds the executable: inside an application bundle
// (the path matches ".app" and holds "Velmora.app") the part in front of the bundle, which
// ends with a separator; any other folder stays whole.
std::string bundle_base_folder(std::string_view executable_folder);

// The results base folder for an executable: its folder, made absolute with links
// resolved, then cut in front of the bundle as above.
std::string results_base_folder(const std::filesystem::path& executable);

// The results base folder of the running program.
std::string results_base_folder();

}  // namespace velmora
