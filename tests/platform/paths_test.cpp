// The running executable and the results base folder: bundles are cut off, other folders stay
// whole, and links are resolved before the cut.
#include "platform/paths.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
}  // namespace velmora
