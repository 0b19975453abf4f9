// The running executable and the results base folder: bundles are cut off, other folders stay
// whole, and links are resolved before the cut; an installed copy finds its assets in
// ../share/velmora and saves into the user's documents folder.
#include "platform/paths.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "support/files.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(Paths, BundleBaseFolder) {
  const struct {
    const char* folder;
    const char* base;
  } cases[] = {
      {"/Applications/Velmora.app/Contents/MacOS", "/Applications/"},
      {"/home/happy/bin", "/home/happy/bin"},  // matches ".app" through "happ", no bundle
      {"/opt/sim", "/opt/sim"},
      {"/a/Velmora.app/b/Velmora.app/c", "/a/"},         // cut before the first bundle
      {"/opt/velmora.app/bin", "/opt/velmora.app/bin"},  // the bundle name is case-sensitive
      {"/opt/Velmora.App/bin", "/opt/Velmora.App/bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(bundle_base_folder(c.folder), c.base) << c.folder;
}

TEST(Paths, ExecutableIsThisTestProgram) {
  const fs::path exe = executable_path();
  EXPECT_TRUE(exe.is_absolute());
  EXPECT_EQ(exe, fs::canonical(exe));
  EXPECT_EQ(exe.filename(), "platform_tests");
  EXPECT_EQ(results_base_folder(), bundle_base_folder(exe.parent_path().string()));
}

TEST(Paths, LinksAreResolvedBeforeTheBundleIsCut) {
  const velmora::testing::TempDir tmp{"velmora_paths"};
  const fs::path root = fs::canonical(tmp.path());
  // A real bundle reached through a link, and a plain folder reached through a link that is
  // named like a bundle.
  fs::create_directories(root / "apps/Velmora.app/Contents/MacOS");
  std::ofstream(root / "apps/Velmora.app/Contents/MacOS/velmora") << "";
  fs::create_directory_symlink(root / "apps", root / "shortcut");
  fs::create_directories(root / "plain/Contents/MacOS");
  std::ofstream(root / "plain/Contents/MacOS/velmora") << "";
  fs::create_directory_symlink(root / "plain", root / "Velmora.app");

  EXPECT_EQ(results_base_folder(root / "shortcut/Velmora.app/Contents/MacOS/velmora"),
            (root / "apps").string() + "/");
  EXPECT_EQ(results_base_folder(root / "Velmora.app/Contents/MacOS/velmora"),
            (root / "plain/Contents/MacOS").string());
}

// A copy laid out on disk: the executable, and its assets beside it or in ../share/velmora.
fs::path make_copy(const fs::path& root, bool assets_beside, bool assets_shared) {
  fs::create_directories(root / "bin");
  std::ofstream(root / "bin/velmora") << "";
  if (assets_beside) {
    fs::create_directories(root / "bin/assets");
    std::ofstream(root / "bin/assets/orvelicon.ico") << "";
  }
  if (assets_shared) {
    fs::create_directories(root / "share/velmora");
    std::ofstream(root / "share/velmora/orvelicon.ico") << "";
  }
  return root / "bin";
}

TEST(Paths, LayoutAndAssetsOfACopy) {
  const velmora::testing::TempDir tmp{"velmora_layout"};
  const fs::path root = fs::canonical(tmp.path());
  const struct {
    const char* name;
    bool beside, shared;
    InstallLayout layout;
    const char* assets;  // relative to the copy's root
  } cases[] = {
      {"portable", true, false, InstallLayout::portable, "bin/assets"},
      {"installed", false, true, InstallLayout::installed, "share/velmora"},
      // A build folder next to an installed copy's share/ stays the build folder.
      {"both", true, true, InstallLayout::portable, "bin/assets"},
      // Nothing found: the portable place, so that the loader names it in its message.
      {"neither", false, false, InstallLayout::portable, "bin/assets"},
  };
  for (const auto& c : cases) {
    const fs::path bin = make_copy(root / c.name, c.beside, c.shared);
    EXPECT_EQ(install_layout(bin), c.layout) << c.name;
    EXPECT_EQ(asset_folder(bin), root / c.name / c.assets) << c.name;
  }
}

TEST(Paths, DocumentsInUserDirs) {
  const fs::path home = "/home/ann";
  const struct {
    const char* text;
    std::optional<fs::path> documents;
  } cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       "/home/ann/Dokumente"},
      {"# written by xdg-user-dirs-update\n  XDG_DOCUMENTS_DIR=\"/srv/class/ann\"",
       "/srv/class/ann"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Files\\\"\"", "/home/ann/My \"Files\""},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"", "/home/ann/"},  // set to the home folder itself
      {"XDG_DOCUMENTS_DIR=\"$HOME\"", "/home/ann"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"", "/home/ann/B"},  // last
      {"XDG_DOCUMENTS_DIR=\"Documents\"", std::nullopt},    // neither $HOME nor absolute
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs", std::nullopt},     // no closing quote
      {"#XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", std::nullopt},  // a comment
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(documents_in_user_dirs(c.text, home), c.documents) << c.text;
}

TEST(Paths, FolderAsShown) {
  const struct {
    const char* folder;
    const char* home;
    const char* shown;
  } cases[] = {
      {"/home/ann/Documents/Velmora/Results/Velmora_Data/", "/home/ann",
       "~/Documents/Velmora/Results/Velmora_Data/"},
      {"/home/ann/Results/", "/home/ann/", "~/Results/"},
      {"/home/anne/Results/", "/home/ann", "/home/anne/Results/"},  // a neighbour of home
      {"/opt/velmora/Results/Velmora_Data/", "/home/ann", "/opt/velmora/Results/Velmora_Data/"},
      {"/Results/", "/", "/Results/"},  // a home of "/" shortens nothing
  };
  for (const auto& c : cases) EXPECT_EQ(folder_as_shown(c.folder, c.home), c.shown) << c.folder;
}

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Paths, InstalledCopySavesUnderTheDocumentsFolder) {
  const velmora::testing::TempDir tmp{"velmora_documents"};
  const fs::path root = fs::canonical(tmp.path());
  const fs::path exe = make_copy(root / "usr", false, true) / "velmora";
  const fs::path home = root / "home";
  fs::create_directories(home);
  const ScopedEnv home_env("HOME", home.string());
  const ScopedEnv config_env("XDG_CONFIG_HOME", (root / "config").string());

  // No user-dirs.dirs: ~/Documents, made by the first run saved, not by asking where.
  EXPECT_EQ(results_base_folder(exe), (home / "Documents/Velmora/").string());
  EXPECT_FALSE(fs::exists(home / "Documents"));

  // The user's own documents folder (xdg-user-dir and the file agree).
  fs::create_directories(root / "config");
  std::ofstream(root / "config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  EXPECT_EQ(results_base_folder(exe), (home / "Papers/Velmora/").string());

  // A documents folder that cannot be made: the home folder.
  std::ofstream(root / "config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/file/Docs\"\n";
  std::ofstream(home / "file") << "";
  EXPECT_EQ(results_base_folder(exe), (home / "Velmora/").string());

  // A portable copy beside it keeps saving beside itself.
  const fs::path portable = make_copy(root / "portable", true, false) / "velmora";
  EXPECT_EQ(results_base_folder(portable), (root / "portable/bin").string());
}

// The window never dead-ends: the folder the user chose, else the documents, else the home
// folder, else the XDG data folder; the folders passed over come with the system's reason.
TEST(Paths, TheWindowSavesInTheFirstFolderItCanWrite) {
  const velmora::testing::TempDir tmp{"velmora_fallback"};
  const fs::path root = fs::canonical(tmp.path());
  const fs::path exe = make_copy(root / "usr", false, true) / "velmora";
  const fs::path home = root / "home";
  fs::create_directories(root / "config");
  fs::create_directories(home);
  const ScopedEnv home_env("HOME", home.string());
  const ScopedEnv config_env("XDG_CONFIG_HOME", (root / "config").string());
  const ScopedEnv data_env("XDG_DATA_HOME", (root / "data").string());

  ResultsLocation where = window_results_location(exe, home);
  EXPECT_EQ(where.base, (home / "Documents/Velmora/").string());
  EXPECT_TRUE(where.writable);
  EXPECT_TRUE(where.passed_over.empty());
  EXPECT_FALSE(fs::exists(home / "Documents")) << "a window with no run makes no folder";

  // Documents that cannot be written (here: a file where a folder should be), then a home
  // folder that cannot take "Velmora/" either.
  std::ofstream(root / "config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/file/Docs\"\n";
  std::ofstream(home / "file") << "";
  where = window_results_location(exe, home);
  EXPECT_EQ(where.base, (home / "Velmora/").string());
  ASSERT_EQ(where.passed_over.size(), 1u);
  EXPECT_EQ(where.passed_over[0].first, (home / "file/Docs/Velmora/").string());
  EXPECT_EQ(where.passed_over[0].second, std::generic_category().message(ENOTDIR));
  fs::remove(home / "Velmora");
  std::ofstream(home / "Velmora") << "";
  where = window_results_location(exe, home);
  EXPECT_EQ(where.base, (root / "data/velmora/").string());
  EXPECT_EQ(where.passed_over.size(), 2u);

  // Nothing writable: the documents folder is kept, with every reason, for the run to name.
  fs::remove_all(root / "data");
  std::ofstream(root / "data") << "";
  where = window_results_location(exe, home);
  EXPECT_FALSE(where.writable);
  EXPECT_EQ(where.base, (home / "file/Docs/Velmora/").string());
  EXPECT_EQ(where.passed_over.size(), 3u);

  // The folder the user chose comes first; the settings file keeps its other lines.
  const fs::path settings = settings_file(home);
  EXPECT_EQ(settings, root / "config/velmora/velmora.conf");
  fs::create_directories(settings.parent_path());
  std::ofstream(settings) << "other=1\nresults_folder=/gone\n";
  remember_results_folder(settings, root / "chosen");
  EXPECT_EQ(remembered_results_folder(settings), root / "chosen");
  EXPECT_EQ(velmora::testing::bytes_of(settings),
            "other=1\nresults_folder=" + (root / "chosen").string() + "\n");
  where = window_results_location(exe, home);
  EXPECT_TRUE(where.writable);
  EXPECT_EQ(where.base, (root / "chosen/").string());
  EXPECT_THROW(remember_results_folder(settings, "relative/folder"), std::system_error);
}

// Opened system files are remembered once each, in order, beside the results folder's line.
TEST(Paths, RememberedSystemFiles) {
  velmora::testing::TempDir tmp("velmora_systems");
  const fs::path settings = tmp.path() / "velmora" / "velmora.conf";
  EXPECT_TRUE(remembered_system_files(settings).empty());
  remember_results_folder(settings, "/results");
  remember_system_file(settings, "/lab/a.txt");
  remember_system_file(settings, "/lab/b.txt");
  remember_system_file(settings, "/lab/a.txt");
  EXPECT_EQ(remembered_system_files(settings), (std::vector<fs::path>{"/lab/b.txt", "/lab/a.txt"}));
  remember_system_file(settings, "/lab/b.txt", false);
  EXPECT_EQ(remembered_system_files(settings), std::vector<fs::path>{"/lab/a.txt"});
  EXPECT_EQ(remembered_results_folder(settings), fs::path("/results"));
  EXPECT_THROW(remember_system_file(settings, "relative.txt"), std::system_error);
}

// A link that another user placed on the way is found, also behind a link of one's own.
TEST(Paths, ForeignLinksOnTheWay) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  const velmora::testing::TempDir tmp{"velmora_links"};
  const fs::path root = fs::canonical(tmp.path());
  fs::create_directories(root / "mine/Results");
  fs::create_directories(root / "shared");
  fs::create_symlink(root / "mine", root / "shared/out");
  fs::create_symlink(root / "shared", root / "own_link");
  EXPECT_EQ(foreign_link_on_path(root / "shared/out/Results"), std::nullopt) << "root's link";
  constexpr uid_t kOtherUser = 65534;
  ASSERT_EQ(::lchown((root / "shared/out").c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_EQ(foreign_link_on_path(root / "shared/out/Results"), root / "shared/out");
  EXPECT_EQ(foreign_link_on_path(root / "own_link/out/Results"), root / "shared/out");
  EXPECT_EQ(foreign_link_on_path(root / "mine/Results"), std::nullopt);
  EXPECT_EQ(foreign_link_on_path(root / "shared/elsewhere/x"), std::nullopt) << "not there yet";
}

}  // namespace
}  // namespace velmora
