// Where the running program lies, where its assets are, and the base folder its results go
// under: beside the program for a portable copy, in the user's documents for an installed one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// The running executable, absolute with symbolic links resolved (/proc/self/exe).
// Throws std::filesystem::filesystem_error when the system cannot tell.
std::filesystem::path executable_path();

// The base folder for a folder that holds the executable: inside an application bundle
// (the path matches ".app" and holds "Velmora.app") the part in front of the bundle, which
// ends with a separator; any other folder stays whole.
std::string bundle_base_folder(std::string_view executable_folder);

// How a copy of the program is laid out on disk. Portable: "assets/" beside the executable
// (the build folder, a folder made by `cmake --install`). Installed: the executable in a
// "bin/" folder with the assets in "../share/velmora/" (the Debian package, also when it is
// unpacked under another root).
enum class InstallLayout { portable, installed };

// The layout of the copy whose executable lies in executable_folder: installed when there are
// no assets beside the executable and "../share/velmora/" holds the icon; portable otherwise.
InstallLayout install_layout(const std::filesystem::path& executable_folder);

// The folder of the icon, the theme script and the column picture for that layout.
std::filesystem::path asset_folder(const std::filesystem::path& executable_folder);

// XDG_DOCUMENTS_DIR as a user-dirs.dirs file sets it ("$HOME/..." or an absolute path, in
// double quotes, backslash escapes); nothing when the file does not set it or sets it to
// something else.
std::optional<std::filesystem::path> documents_in_user_dirs(std::string_view file_text,
                                                            const std::filesystem::path& home);

// The user's documents folder: what `xdg-user-dir DOCUMENTS` answers (started without a
// shell), unless that is the home folder itself, which is its answer when nothing is set;
// then XDG_DOCUMENTS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/ by default); then
// ~/Documents. home is the user's home folder.
std::filesystem::path documents_folder(const std::filesystem::path& home);

// The user's home folder: $HOME, else the password database's entry.
std::filesystem::path home_folder();

// The results base folder of an installed copy: "Velmora/" in the documents folder (made by
// the first run saved, never before); "Velmora/" in the home folder when it cannot be made.
// Ends with a separator.
std::string documents_results_base_folder(const std::filesystem::path& documents,
                                          const std::filesystem::path& home);

// A folder as the user reads it: inside the home folder as "~/..."; elsewhere whole.
std::string folder_as_shown(const std::string& folder, const std::filesystem::path& home);

// The first symbolic link on the way to `path` (made absolute; links are followed as the system
// would, those in their targets too) that belongs to neither this user nor root: a link someone
// else placed in a shared folder, which could lead a removal into this user's own files. Nothing
// when every link on the way is this user's or root's.
std::optional<std::filesystem::path> foreign_link_on_path(const std::filesystem::path& path);

// Whether results can be saved under `base`: it, or the nearest folder above it that exists
// (where a run would make it), must be a writable folder. Nothing is made. Nothing when it
// can; otherwise the system's reason ("Permission denied").
std::optional<std::string> unwritable_reason(const std::filesystem::path& base);

// Where the window saves, and the places it passed over on the way.
struct ResultsLocation {
  std::string base;  // results base folder, ending with a separator
  bool writable = true;
  // Folders tried before `base` (or, when nothing is writable, every folder tried) with the
  // system's reason.
  std::vector<std::pair<std::string, std::string>> passed_over;
};

// The first of `candidates` that can be written. When none can, the first of them, marked
// unwritable, so that a run names it and its reason.
ResultsLocation first_writable(const std::vector<std::filesystem::path>& candidates);

// $XDG_CONFIG_HOME (absolute), else ~/.config; the same for $XDG_DATA_HOME and ~/.local/share.
std::filesystem::path config_home(const std::filesystem::path& home);
std::filesystem::path data_home(const std::filesystem::path& home);

// The file in which the window remembers the results folder the user chose.
std::filesystem::path settings_file(const std::filesystem::path& home);
// The remembered results folder ("results_folder=/abs/path" in the settings file); nothing when
// the file or the line is missing or the path is not absolute.
std::optional<std::filesystem::path> remembered_results_folder(const std::filesystem::path& file);
// Writes the line, keeping the file's other lines; throws std::system_error on failure.
void remember_results_folder(const std::filesystem::path& file,
                             const std::filesystem::path& folder);
// The system files the window opened, oldest first ("system_file=/abs/path" lines).
std::vector<std::filesystem::path> remembered_system_files(const std::filesystem::path& file);
// Adds the file to the remembered ones once, or takes it out (remember false), keeping the
// settings file's other lines; throws std::system_error on failure.
void remember_system_file(const std::filesystem::path& file,
                          const std::filesystem::path& system_file, bool remember = true);

// Where the window's runs go: the folder the user chose and the program remembers, else the
// usual base (beside a portable copy; "Velmora/" in the documents of an installed one), else
// "Velmora/" in the home folder, else "velmora/" in the XDG data folder; the first that can
// be written.
ResultsLocation window_results_location(const std::filesystem::path& executable,
                                        const std::filesystem::path& home);

// The results base folder for an executable: for a portable copy its folder, made absolute
// with links resolved, then cut in front of the bundle as above; for an installed copy the
// user's documents as above.
std::string results_base_folder(const std::filesystem::path& executable);

// The results base folder of the running program.
std::string results_base_folder();

}  // namespace velmora
