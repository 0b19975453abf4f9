// The folder lock: one holder at a time, never through a link, the lock file its user's alone,
// and nothing but a regular file is ever held.
#include "platform/folder_lock.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/files.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(FileLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  TempDir dir;
  const fs::path file = dir.path() / ".lock";
  FileLock first, second;
  ASSERT_EQ(first.lock(file), FileLock::Result::locked);
  EXPECT_EQ(second.lock(file), FileLock::Result::busy);
  EXPECT_FALSE(second.held());
  {
    FileLock moved = std::move(first);
    EXPECT_TRUE(moved.held());
    EXPECT_EQ(second.lock(file), FileLock::Result::busy);
  }  // the moved-to lock goes with its scope
  EXPECT_EQ(second.lock(file), FileLock::Result::locked);

  const fs::path link = dir.path() / ".link";
  fs::create_symlink(dir.path() / "elsewhere", link);
  FileLock through_link;
  EXPECT_EQ(through_link.lock(link), FileLock::Result::failed);
  EXPECT_EQ(through_link.error(), ELOOP);
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
}

// The lock file is its user's alone, and only a descriptor open for writing holds it: a lock
// file this user cannot write (another user's) is never held, so no reader can stop a writer.
TEST(FileLock, PrivateAndTakenOnlyForWriting) {
  TempDir dir;
  const mode_t old_mask = ::umask(0);
  FileLock made;
  EXPECT_EQ(made.lock(dir.path() / ".new"), FileLock::Result::locked);
  ::umask(old_mask);
  EXPECT_EQ(fs::status(dir.path() / ".new").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);

  // One an earlier version left readable by all becomes private.
  const fs::path earlier = dir.path() / ".earlier";
  std::ofstream(earlier) << "";
  fs::permissions(earlier, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
  FileLock taken;
  EXPECT_EQ(taken.lock(earlier), FileLock::Result::locked);
  EXPECT_EQ(fs::status(earlier).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  const fs::path left = dir.path() / ".left";
  std::ofstream(left) << "";
  testing::WriteLock unwritable(left);
  if (!unwritable.locked()) GTEST_SKIP() << "cannot make " << left << " unwritable";
  FileLock a;
  EXPECT_EQ(a.lock(left), FileLock::Result::failed);
  EXPECT_TRUE(a.error() == EACCES || a.error() == EPERM) << std::strerror(a.error());
  EXPECT_FALSE(a.held());
}

// A FIFO or a folder at the lock's name is refused at once: opening a FIFO must not wait for a
// writer, and a lock on it would guard nothing.
TEST(FileLock, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  TempDir dir;
  const fs::path fifo = dir.path() / ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const struct {
    fs::path path;
    int error;
  } refused[] = {{fifo, EINVAL}, {dir.path(), EISDIR}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.path);
    testing::Watchdog watchdog("locking " + r.path.string());
    FileLock lock;
    EXPECT_EQ(lock.lock(r.path), FileLock::Result::failed);
    EXPECT_EQ(lock.error(), r.error) << std::strerror(lock.error());
    EXPECT_FALSE(lock.held());
  }
}

// A holder that takes another lock, is assigned another, or unlocks lets its first lock go.
TEST(FileLock, AHolderLetsGoOfWhatItHeldBefore) {
  TempDir dir;
  const fs::path a = dir.path() / ".a", b = dir.path() / ".b";
  FileLock holder, other;
  ASSERT_EQ(holder.lock(a), FileLock::Result::locked);
  ASSERT_EQ(holder.lock(b), FileLock::Result::locked);
  EXPECT_EQ(holder.path(), b);
  EXPECT_EQ(other.lock(a), FileLock::Result::locked) << "the first lock was kept";

  FileLock third;
  ASSERT_EQ(third.lock(b), FileLock::Result::busy);
  other = std::move(holder);  // `other` lets go of a and takes b over
  EXPECT_FALSE(holder.held());
  EXPECT_EQ(other.path(), b);
  EXPECT_EQ(third.lock(a), FileLock::Result::locked);
  EXPECT_EQ(FileLock().lock(b), FileLock::Result::busy);

  other.unlock();
  EXPECT_FALSE(other.held());
  EXPECT_TRUE(other.path().empty());
  EXPECT_EQ(FileLock().lock(b), FileLock::Result::locked);
}

}  // namespace
}  // namespace velmora
