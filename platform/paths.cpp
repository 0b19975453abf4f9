// Where the running program lies, where its assets are, and the base folder its results go
// under: beside the program for a portable copy, in the user's documents for an installed one.
#include "platform/paths.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/durable_file.hpp"

// The process environment, passed to posix_spawnp so that xdg-user-dir sees the same HOME and
// settings as this program.
extern char** environ;

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kIconFile = "orvelicon.ico";

// For an installed copy in, for example, /usr/bin, this is /usr/share/velmora.
fs::path installed_asset_folder(const fs::path& executable_folder) {
  return executable_folder.parent_path() / "share" / "velmora";
}

// What `xdg-user-dir DOCUMENTS` prints, found on PATH and started with an argument vector;
// nothing when it cannot be started, fails or prints no absolute path.
std::optional<fs::path> ask_xdg_user_dir() {
  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the child. The dup2 below gives the child its own stdout
  // copy, which the child keeps.
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  char program[] = "xdg-user-dir";
  char which[] = "DOCUMENTS";
  char* argv[] = {program, which, nullptr};
  pid_t pid = -1;
  const int started = ::posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  if (started == 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // A path is short; anything longer than a few pages is not an answer.
      if (text.size() < 65536) text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(out[0]);
  // When spawning failed there is no child, so waitpid is skipped.
  if (started != 0) return std::nullopt;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // After trailing line ends are stripped, the answer must be one absolute path. Output with a
  // line break inside it is rejected.
  if (text.empty() || text.front() != '/' || text.find('\n') != std::string::npos)
    return std::nullopt;
  return fs::path(text);
}

// fs::equivalent fails for folders that do not exist. The fallback normalises the paths and drops
// a trailing separator: "/home/ann/" has an empty filename, so its parent "/home/ann" is compared.
// The root "/" is kept as it is.
bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  // "/home/ann/" and "/home/ann" name one folder also when it does not exist.
  const auto plain = [](const fs::path& p) {
    const fs::path n = p.lexically_normal();
    return n.has_filename() || n == n.root_path() ? n : n.parent_path();
  };
  return plain(a) == plain(b);
}

}  // namespace

fs::path executable_path() {
  return fs::canonical("/proc/self/exe");
}

// When no "app" follows a character other than a line end, the folder is returned whole. Otherwise
// the folder is cut just before "Velmora.app", so "/opt/Velmora.app/Contents/MacOS" gives "/opt/".
// A folder with "app" but no "Velmora.app" is also returned whole.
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

// An assets folder beside the program wins. Otherwise the icon under ../share/velmora marks an
// installed copy, and anything else counts as portable.
InstallLayout install_layout(const fs::path& executable_folder) {
  std::error_code ec;
  if (fs::is_directory(executable_folder / "assets", ec)) return InstallLayout::portable;
  if (fs::is_regular_file(installed_asset_folder(executable_folder) / kIconFile, ec))
    return InstallLayout::installed;
  return InstallLayout::portable;
}

fs::path asset_folder(const fs::path& executable_folder) {
  return install_layout(executable_folder) == InstallLayout::installed
             ? installed_asset_folder(executable_folder)
             : executable_folder / "assets";
}

// Lines may start with spaces or tabs. A value without a closing quote is skipped. For example,
// "XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"" gives home / "My Docs". Values of any other form leave the
// earlier result standing.
std::optional<fs::path> documents_in_user_dirs(std::string_view file_text, const fs::path& home) {
  std::optional<fs::path> found;
  std::istringstream lines{std::string(file_text)};
  std::string line;
  while (std::getline(lines, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    auto at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
    at += key.size();
    // The value up to the closing quote, with backslash escapes undone.
    std::string value;
    bool closed = false;
    for (; at < line.size(); ++at) {
      if (line[at] == '\\' && at + 1 < line.size()) {
        value += line[++at];
      } else if (line[at] == '"') {
        closed = true;
        break;
      } else {
        value += line[at];
      }
    }
    if (!closed) continue;
    // The file's own rule: relative to $HOME or absolute, nothing else. The last setting counts.
    if (value == "$HOME") {
      found = home;
    } else if (value.rfind("$HOME/", 0) == 0) {
      // Skips the six characters "$HOME/" and keeps the rest relative to home.
      found = home / value.substr(6);
    } else if (!value.empty() && value.front() == '/') {
      found = fs::path(value);
    }
  }
  return found;
}

fs::path config_home(const fs::path& home) {
  const char* set = std::getenv("XDG_CONFIG_HOME");
  // The variable counts only when it is an absolute path, otherwise the default under home is
  // used. data_home below follows the same rule.
  return set != nullptr && set[0] == '/' ? fs::path(set) : home / ".config";
}

fs::path data_home(const fs::path& home) {
  const char* set = std::getenv("XDG_DATA_HOME");
  return set != nullptr && set[0] == '/' ? fs::path(set) : home / ".local" / "share";
}

fs::path documents_folder(const fs::path& home) {
  // An answer naming the home folder itself is set aside. The user-dirs file and then ~/Documents
  // are tried next.
  if (const auto answer = ask_xdg_user_dir(); answer && !same_folder(*answer, home)) return *answer;
  std::ifstream in(config_home(home) / "user-dirs.dirs");
  if (in) {
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (auto set = documents_in_user_dirs(text, home)) return *set;
  }
  return home / "Documents";
}

fs::path home_folder() {
  // An absolute HOME comes first, then the password entry for the real user id, then the working
  // folder.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return fs::current_path();
}

namespace {

// The path itself when it exists, else the nearest folder above it that does.
fs::path nearest_existing(const fs::path& path) {
  std::error_code ec;
  fs::path at = fs::absolute(path, ec);
  // If absolute() fails, the path is walked as given.
  if (ec) at = path;
  while (!fs::exists(fs::symlink_status(at, ec)) && at.has_relative_path()) at = at.parent_path();
  return at;
}

}  // namespace

std::string documents_results_base_folder(const fs::path& documents, const fs::path& home) {
  // Nothing is made here: the documents folder comes into being with the first run saved,
  // if it can be made at all (nothing but folders on the way).
  std::error_code ec;
  const bool usable = fs::is_directory(nearest_existing(documents), ec);
  // The empty last component adds a trailing separator, for example
  // "/home/ann/Documents/Velmora/".
  return ((usable ? documents : home) / "Velmora" / "").string();
}

std::string folder_as_shown(const std::string& folder, const fs::path& home) {
  std::string prefix = home.lexically_normal().string();
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  // With home "/home/ann", "/home/ann/Velmora/" becomes "~/Velmora/". "/home/annex" and the home
  // folder itself stay unchanged, as does everything when home is "/".
  if (prefix.size() <= 1 || folder.size() <= prefix.size() ||
      folder.compare(0, prefix.size(), prefix) != 0 || folder[prefix.size()] != '/')
    return folder;
  return "~" + folder.substr(prefix.size());
}

// Resolves the path one component at a time. It returns the first symbolic link owned by neither
// this user nor root, and nothing otherwise. ahead is kept reversed, so its back is the next
// component. A link's target is pushed in front of the components still left.
std::optional<fs::path> foreign_link_on_path(const fs::path& path) {
  std::error_code ec;
  const fs::path start = fs::absolute(path, ec);
  if (ec) return std::nullopt;
  // The components still to walk, first at the back, and the real folder walked so far.
  std::vector<fs::path> ahead;
  const auto push_front = [&ahead](const fs::path& p) {
    const fs::path relative = p.relative_path();
    std::vector<fs::path> parts(relative.begin(), relative.end());
    ahead.insert(ahead.end(), parts.rbegin(), parts.rend());
  };
  push_front(start);
  fs::path walked = "/";
  const uid_t me = ::geteuid();
  for (int links = 0; !ahead.empty();) {
    const fs::path part = ahead.back();
    ahead.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // ".." steps back within the real folder walked so far, not the text of the path, because
      // links were already resolved.
      walked = walked.parent_path();
      continue;
    }
    const fs::path next = walked / part;
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) return std::nullopt;  // the rest does not exist yet
    if (!S_ISLNK(st.st_mode)) {
      walked = next;
      continue;
    }
    if (st.st_uid != me && st.st_uid != 0) return next;
    if (++links > 40) return std::nullopt;  // a loop: the system refuses the path itself
    const fs::path target = fs::read_symlink(next, ec);
    if (ec) return std::nullopt;
    // An absolute target restarts the walk at the root. A relative one continues from the folder
    // holding the link.
    if (target.is_absolute()) walked = "/";
    push_front(target);
  }
  return std::nullopt;
}

std::optional<std::string> unwritable_reason(const fs::path& base) {
  // Looked at without making anything (opening and closing the window leaves no folder): the
  // folder itself, or the nearest folder above it that exists, where a run would make it.
  std::error_code ec;
  const fs::path at = nearest_existing(base);
  // The nearest existing part of the path must be a folder. A file on the way reports ENOTDIR's
  // text.
  if (!fs::is_directory(at, ec)) return std::generic_category().message(ENOTDIR);
  // The system's own answer for this user: a read-only mount says so (EROFS).
  if (::access(at.c_str(), W_OK | X_OK) != 0) return std::generic_category().message(errno);
  return std::nullopt;
}

// Candidates are tried in order, each normalised with a trailing separator. Each one refused is
// recorded with its reason. When none is usable, writable is set false and base falls back to the
// first candidate, or stays unset when the list is empty.
ResultsLocation first_writable(const std::vector<fs::path>& candidates) {
  ResultsLocation found;
  for (const fs::path& candidate : candidates) {
    const std::string base = (candidate.lexically_normal() / "").string();
    if (const auto reason = unwritable_reason(candidate)) {
      found.passed_over.emplace_back(base, *reason);
      continue;
    }
    found.base = base;
    return found;
  }
  found.writable = false;
  if (!candidates.empty()) found.base = (candidates.front().lexically_normal() / "").string();
  return found;
}

fs::path settings_file(const fs::path& home) {
  return config_home(home) / "velmora" / "velmora.conf";
}

namespace {
constexpr std::string_view kResultsFolderKey = "results_folder=";
}

// Only values that start with '/' are taken. When several lines match, the last one wins.
std::optional<fs::path> remembered_results_folder(const fs::path& file) {
  std::ifstream in(file);
  std::optional<fs::path> found;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(kResultsFolderKey, 0) == 0 && line.size() > kResultsFolderKey.size() &&
        line[kResultsFolderKey.size()] == '/')
      found = fs::path(line.substr(kResultsFolderKey.size()));
  return found;
}

// Every earlier results_folder line is dropped and one new line is appended, while other settings
// keep their order. The folder holding the file is made before it is written.
void remember_results_folder(const fs::path& file, const fs::path& folder) {
  const std::string path = folder.string();
  if (path.find('\n') != std::string::npos || path.empty() || path.front() != '/')
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            "a results folder is an absolute path on one line");
  std::string text;
  {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(kResultsFolderKey, 0) != 0) text += line + "\n";
  }
  text += std::string(kResultsFolderKey) + path + "\n";
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) throw std::system_error(ec, "cannot make " + file.parent_path().string());
  write_named_file(file, text);
}

namespace {
constexpr std::string_view kSystemFileKey = "system_file=";
}

std::vector<fs::path> remembered_system_files(const fs::path& file) {
  std::ifstream in(file);
  std::vector<fs::path> found;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(kSystemFileKey, 0) == 0 && line.size() > kSystemFileKey.size() &&
        line[kSystemFileKey.size()] == '/')
      found.emplace_back(line.substr(kSystemFileKey.size()));
  return found;
}

// Every line identical to this entry is removed first, so remembering twice keeps a single line,
// and forgetting removes all copies.
void remember_system_file(const fs::path& file, const fs::path& system_file, bool remember) {
  const std::string path = system_file.string();
  if (path.find('\n') != std::string::npos || path.empty() || path.front() != '/')
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            "a system file is an absolute path on one line");
  const std::string entry = std::string(kSystemFileKey) + path;
  std::string text;
  {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
      if (line != entry) text += line + "\n";
  }
  if (remember) text += entry + "\n";
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) throw std::system_error(ec, "cannot make " + file.parent_path().string());
  write_named_file(file, text);
}

// The order of preference is the remembered folder, then documents/Velmora for an installed copy
// or the bundle base for a portable one, then ~/Velmora, then the data home.
ResultsLocation window_results_location(const fs::path& executable, const fs::path& home) {
  std::vector<fs::path> candidates;
  if (const auto chosen = remembered_results_folder(settings_file(home)))
    candidates.push_back(*chosen);
  const fs::path folder = fs::canonical(fs::absolute(executable)).parent_path();
  if (install_layout(folder) == InstallLayout::installed) {
    candidates.push_back(documents_folder(home) / "Velmora");
  } else {
    candidates.push_back(bundle_base_folder(folder.string()));
  }
  candidates.push_back(home / "Velmora");
  candidates.push_back(data_home(home) / "velmora");
  return first_writable(candidates);
}

std::string results_base_folder(const fs::path& executable) {
  // Links in the program's path are resolved first, so the layout is judged from the real program
  // folder.
  const fs::path folder = fs::canonical(fs::absolute(executable)).parent_path();
  if (install_layout(folder) == InstallLayout::installed) {
    const fs::path home = home_folder();
    return documents_results_base_folder(documents_folder(home), home);
  }
  return bundle_base_folder(folder.string());
}

std::string results_base_folder() {
  return results_base_folder(executable_path());
}

}  // namespace velmora
