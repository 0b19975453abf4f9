// Durable saves: a link at the saved name is replaced and never written through, and a writer
// killed mid-save leaves the earlier file whole and only a temporary that the next session
// sweeps away.
#include "platform/durable_file.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/plot.hpp"
#include "platform/workbook.hpp"
#include "support/files.hpp"

// The folders synced while a test listens: this program's fsync notes each folder it is called
// on and passes every call on to the C library's.
namespace {
std::vector<std::string>* synced_folders = nullptr;
}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  struct stat st {};
  if (synced_folders != nullptr && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    if (n > 0) synced_folders->emplace_back(target, static_cast<std::size_t>(n));
  }
  return real(fd);
}

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::bytes_of;
using testing::TempDir;

// A picture of noise, so that its PNG is about as large as its pixels.
plot::Image noise(int width, int height) {
  plot::Image img;
  img.width = width;
  img.height = height;
  img.stride = 4 * width;
  img.data.resize(static_cast<std::size_t>(img.stride) * height);
  std::mt19937 random(7);
  for (auto& byte : img.data) byte = static_cast<unsigned char>(random());
  return img;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DurableFile, ALinkAtTheNameIsReplacedNotWrittenThrough) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> save;
  } writers[] = {
      {"bytes",
       [](const fs::path& p) {
         DurableFile out(p);
         out.write("new");
         out.commit();
       }},
      {"workbook", [](const fs::path& p) { xlsx::Workbook::create("Result").save(p); }},
      {"picture", [](const fs::path& p) { plot::write_png(noise(8, 8), p.string()); }},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    TempDir dir;
    const fs::path victim = dir.path() / "victim";
    std::ofstream(victim) << "keep";
    const fs::path link = dir.path() / "saved";
    fs::create_symlink(victim, link);
    w.save(link);
    EXPECT_EQ(bytes_of(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_regular_file(link));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"saved", "victim"}));
  }
}

TEST(DurableFile, AFolderThatIsALinkIsRefused) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  try {
    DurableFile out(dir.path() / "link" / "a.png");
    ADD_FAILURE() << "a temporary was made through the link";
  } catch (const std::system_error& e) {
    EXPECT_TRUE(e.code().value() == ELOOP || e.code().value() == ENOTDIR) << e.what();
    EXPECT_NE(std::string(e.what()).find("a.png"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::is_empty(dir.path() / "real"));
}

TEST(DurableFile, KilledPictureSaveLeavesTheEarlierFileAndATemporaryThatIsSweptAway) {
  TempDir dir;
  const fs::path picture = dir.path() / "Velmora_Data_Graph_Run1.png";
  std::ofstream(picture) << "earlier picture";
  const plot::Image img = noise(300, 300);  // about 360 kB of PNG
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The kernel kills the writer with SIGXFSZ once the file passes 64 kB: a kill mid-save.
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      plot::write_png(img, picture.string());
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was meant to be killed mid-save";

  EXPECT_EQ(bytes_of(picture), "earlier picture") << "a cut-off picture took the name";
  const auto left = names_in(dir.path());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(is_durable_temporary(left[0])) << left[0];

  std::ofstream(dir.path() / ".hidden") << "user's";
  std::ofstream(dir.path() / "notes.tmp") << "user's";
  fs::create_directory(dir.path() / ".a.velmora-1-1.tmp");
  std::ofstream(dir.path() / "outside") << "keep";
  const std::string gone = std::to_string(child);  // the killed writer, reaped above
  fs::create_symlink(dir.path() / "outside", dir.path() / (".b.velmora-" + gone + "-2.tmp"));
  // A live writer's temporary (this process's) stays, whoever sweeps.
  const std::string mine = ".c.velmora-" + std::to_string(::getpid()) + "-1.tmp";
  std::ofstream(dir.path() / mine) << "being written";
  EXPECT_EQ(remove_stale_temporaries(dir.path()), 2);
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{".a.velmora-1-1.tmp", mine, ".hidden",
                                      "Velmora_Data_Graph_Run1.png", "notes.tmp", "outside"}));
  EXPECT_EQ(bytes_of(dir.path() / "outside"), "keep");
}

TEST(DurableFile, StaleTemporariesOfOneFileAlone) {
  TempDir dir;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string gone = std::to_string(child);
  for (const char* file : {"runs.json", "runs.jsonl", "other.json"})
    std::ofstream(dir.path() / ("." + std::string(file) + ".velmora-" + gone + "-0.tmp")) << "x";
  EXPECT_EQ(remove_stale_temporaries(dir.path(), "runs.json"), 1);
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{".other.json.velmora-" + gone + "-0.tmp",
                                      ".runs.jsonl.velmora-" + gone + "-0.tmp"}));
}

TEST(DurableFile, MadeFoldersAndTheirRefusals) {
  TempDir dir;
  // Each new folder's entry is made durable by syncing the folder it stands in.
  std::vector<std::string> synced;
  synced_folders = &synced;
  make_folders(dir.path() / "a" / "b" / "c" / "");
  synced_folders = nullptr;
  const fs::path real = fs::canonical(dir.path());
  EXPECT_EQ(synced, (std::vector<std::string>{real.string(), (real / "a").string(),
                                              (real / "a" / "b").string()}));
  EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "c"));
  make_folders(dir.path() / "a" / "b");  // there already
  std::ofstream(dir.path() / "file") << "x";
  try {
    make_folders(dir.path() / "file" / "sub");
    ADD_FAILURE() << "made a folder under a file";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ENOTDIR);
    EXPECT_NE(std::string(e.what()).find("file"), std::string::npos) << e.what();
  }
}

// A named file: a regular file (or a link to one) is replaced whole and the link stays; a
// device or a FIFO is written in place and never replaced; a FIFO nobody reads is refused at
// once; every failed write is reported.
TEST(NamedFile, ReplacesFilesWritesDevicesAndPipesInPlace) {
  TempDir dir;
  const fs::path real = dir.path() / "real.json";
  std::ofstream(real) << "old";
  const fs::path link = dir.path() / "link.json";
  fs::create_symlink("real.json", link);
  write_named_file(link, "new");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(bytes_of(real), "new");
  const fs::path dangling = dir.path() / "dangling.json";
  fs::create_symlink("made.json", dangling);
  write_named_file(dangling, "made");
  EXPECT_EQ(bytes_of(dir.path() / "made.json"), "made");
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"dangling.json", "link.json", "made.json", "real.json"}));

  const fs::path null = dir.path() / "null", full = dir.path() / "full";
  const bool devices = testing::make_device(null, 3) && testing::make_device(full, 7);
  if (devices) {
    write_named_file(null, "nothing");
    EXPECT_TRUE(fs::is_character_file(null));
  }

  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    testing::Watchdog watchdog("writing to a FIFO with no reader");
    try {
      write_named_file(fifo, "lost");
      ADD_FAILURE() << "wrote to a FIFO nobody reads";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), ENXIO);
    }
  }
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  write_named_file(fifo, "through");
  char buf[16] = {};
  EXPECT_EQ(::read(reader, buf, sizeof buf), 7);
  EXPECT_EQ(std::string(buf), "through");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));

  const struct {
    fs::path path;
    int code;
  } refused[] = {{full, ENOSPC}, {dir.path(), EISDIR}};
  for (const auto& r : refused) {
    if (r.path == full && !devices) continue;
    SCOPED_TRACE(r.path);
    try {
      write_named_file(r.path, "x");
      ADD_FAILURE() << "written";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), r.code);
      EXPECT_NE(std::string(e.what()).find(r.path.string()), std::string::npos) << e.what();
    }
  }
  if (devices) {
    EXPECT_TRUE(fs::is_character_file(full)) << "the device was replaced";
  }
}

}  // namespace
}  // namespace velmora
