// Detached start of the browser helper: the program runs from an argument vector (no shell)
// and no child is left for us to reap.
#include "platform/browser.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "support/files.hpp"

namespace velmora {
namespace {

// The started program writes the file when it gets to run, however busy the machine; the
// bound only ends a test whose program never runs.
bool wait_for_file(const std::filesystem::path& p) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!std::filesystem::exists(p) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(p);
}

// Our children as the kernel lists them (a test display server may be one of them).
std::set<std::string> children() {
  std::set<std::string> out;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "children");
    for (std::string pid; in >> pid;) out.insert(pid);
  }
  return out;
}

TEST(Browser, LaunchesFromAnArgumentVectorWithoutAShell) {
  const velmora::testing::TempDir tmp{"velmora_launch"};
  const auto& dir = tmp.path();
  // A shell would split this name at the blank and run the command after the semicolon.
  const auto odd = dir / "a b;touch injected";
  const auto before = children();
  ASSERT_TRUE(launch_detached({"touch", odd.string()}));
  EXPECT_TRUE(wait_for_file(odd));
  EXPECT_FALSE(std::filesystem::exists(dir / "injected"));
  EXPECT_FALSE(std::filesystem::exists("injected"));
  EXPECT_EQ(children(), before);  // the intermediate was reaped, the program is not ours
}

TEST(Browser, MissingProgramIsIgnoredAndLeavesNoZombie) {
  const auto before = children();
  EXPECT_TRUE(launch_detached({"velmora-no-such-program", "https://example.org/"}));
  EXPECT_FALSE(launch_detached({}));
  EXPECT_EQ(children(), before);
}

}  // namespace
}  // namespace velmora
