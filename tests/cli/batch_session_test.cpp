// The batch session's result files: the workbook reaches the disk when its interval has passed
// and at the end, never before; the run numbers an appended folder continues from; and the
// statuses of runs whose blocks could not be kept.
#include "cli/batch_session.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "column/result_files.hpp"
#include "support/files.hpp"

namespace velmora::batch {
namespace {

namespace fs = std::filesystem;

// One tray row label is the smallest table set that add_run writes a block for.
RunResults one_tray_tables() {
  RunResults tables;
  tables.trays.row_labels = {"Tray# 1"};
  return tables;
}

TEST(ResultsSession, TheWorkbookIsWrittenWhenDueAndAtTheEnd) {
  const testing::TempDir dir("velmora_session");
  std::string problem;
  {
    const std::string folder = results_folder(dir.path().string(), "Late");
    const fs::path book = workbook_path(folder, "Late");
    // With a one-hour interval, save_if_due cannot write during this test, so only finish can
    // create the workbook.
    auto session = ResultsSession::start(folder, "Late", false, std::chrono::hours(1), problem);
    ASSERT_TRUE(session) << problem;
    // A fresh folder has no earlier runs, so numbering starts at index 0.
    EXPECT_EQ(session->first_run_counter(), 0);
    std::vector<std::string> pictures;
    const auto statuses = session->add_run(
        0, [&](const std::string& path) { pictures.push_back(path); }, one_tray_tables(), 0.5);
    ASSERT_FALSE(statuses.empty());
    // Index 0 appears as Run #1, and 0.5 seconds is written with three decimals.
    EXPECT_EQ(statuses.back().text, "Run #1  Runtime: 0.500s");
    EXPECT_EQ(pictures, std::vector<std::string>{graph_picture_path(folder, "Late", 1)});
    session->save_if_due();
    EXPECT_FALSE(fs::exists(book)) << "written before its interval passed";
    EXPECT_TRUE(session->finish().empty());
    ASSERT_TRUE(fs::exists(book));
    // Blocks are eight columns wide, so a last used column divided by 8 giving 0 means the sheet
    // holds one block.
    EXPECT_EQ(xlsx::Workbook::open(book).last_column(kResultsSheet) / 8, 0) << "one block";
  }
  {
    const std::string folder = results_folder(dir.path().string(), "Due");
    const fs::path book = workbook_path(folder, "Due");
    // A zero interval makes every save_if_due due at once, which isolates the rule that nothing is
    // written with no block waiting.
    auto session = ResultsSession::start(folder, "Due", false,
                                         ResultsSession::Clock::duration::zero(), problem);
    ASSERT_TRUE(session) << problem;
    session->save_if_due();
    EXPECT_FALSE(fs::exists(book)) << "written with no block waiting";
    session->add_run(
        0, [](const std::string&) {}, one_tray_tables(), 0.5);
    session->save_if_due();
    EXPECT_TRUE(fs::exists(book));
  }
}

// A run past the workbook's last block says why it has no block, and leaves no picture that the
// next --append would count on from.
TEST(ResultsSession, ARunPastTheLastBlockSaysTheWorkbookIsFull) {
  const testing::TempDir dir("velmora_session");
  const std::string folder = results_folder(dir.path().string(), "Data");
  std::string problem;
  auto session = ResultsSession::start(folder, "Data", false, std::chrono::hours(1), problem);
  ASSERT_TRUE(session) << problem;
  bool pictured = false;
  // Index kWorkbookBlocks is one past the last block; the message names run 2049, the index plus
  // one.
  const auto statuses = session->add_run(
      kWorkbookBlocks, [&](const std::string&) { pictured = true; }, one_tray_tables(), 0.5);
  EXPECT_FALSE(pictured);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(
      statuses.back().text.rfind("Workbook Full, Numerical Result for Run 2049 Not Saved!", 0), 0u)
      << statuses.back().text;
  EXPECT_TRUE(session->finish().empty()) << "no block waits";
}

TEST(PictureNumbers, OnlyThisNamesPicturesCountAndOnesPastTheBlocksAreNamed) {
  const testing::TempDir dir("velmora_pictures");
  const auto folder_with = [&](const std::string& sub, const std::vector<std::string>& files) {
    const fs::path folder = dir.path() / sub;
    fs::create_directories(folder);
    for (const auto& f : files) std::ofstream(folder / f) << "";
    return folder.string();
  };
  // Of these files only Run3 and Run12 count: the .bak suffix, a trailing letter, an empty number,
  // another name and the upper-case extension are all ignored.
  const std::string mixed =
      folder_with("mixed", {"Velmora_Data_Graph_Run3.png", "Velmora_Data_Graph_Run12.png",
                            "Velmora_Data_Graph_Run012.png", "Velmora_Data_Graph_Run70.png.bak",
                            "Velmora_Data_Graph_Run5x.png", "Velmora_Data_Graph_Run.png",
                            "Velmora_Other_Graph_Run99.png", "Velmora_Data_Graph_Run2048.PNG"});
  PictureNumbers found = picture_numbers(mixed, "Data");
  EXPECT_EQ(found.highest, 12);
  EXPECT_EQ(found.beyond, "");

  // A number past 2048, even one too large for an int, leaves highest at 2048 and puts the file's
  // full path in beyond.
  for (const char* past :
       {"Velmora_Data_Graph_Run2049.png", "Velmora_Data_Graph_Run99999999999.png"}) {
    const std::string folder = folder_with(past, {"Velmora_Data_Graph_Run2048.png", past});
    found = picture_numbers(folder, "Data");
    EXPECT_EQ(found.highest, 2048) << past;
    EXPECT_EQ(found.beyond, (fs::path(folder) / past).string());
  }
  // A folder that does not exist reads as no pictures instead of as an error.
  found = picture_numbers((dir.path() / "missing").string(), "Data");
  EXPECT_EQ(found.highest, 0);
  EXPECT_EQ(found.beyond, "");
}

// A folder whose workbook cannot take the next block as the user expects is refused when the
// session starts, before anything is written: full (a cell in its last column, or picture
// 2048), merged cells where the blocks go, or made read-only by its owner.
TEST(ResultsSession, AWorkbookThatCannotTakeTheNextBlockIsRefusedAtTheStart) {
  const testing::TempDir dir("velmora_session");
  const struct {
    const char* what;
    std::function<void(const std::string& folder, const fs::path& book)> make;
    const char* said;
  } cases[] = {
      {"a cell in column XFD",
       [](const std::string&, const fs::path& book) {
         auto created = xlsx::Workbook::create(kResultsSheet);
         // Column index 16383 is XFD, the last column an xlsx sheet has, so the workbook has no
         // room for another block.
         created.set_number(kResultsSheet, 0, 16383, 1);
         created.save(book);
       },
       "Workbook Full: "},
      {"picture 2048 and no workbook",
       [](const std::string& folder, const fs::path& book) {
         // Picture 2048 alone, with no workbook, is enough to refuse the folder as full.
         std::ofstream(graph_picture_path(folder, "Data", 2048)) << "picture";
         fs::remove(book);
       },
       "Workbook Full: "},
      {"merged cells over the next block",
       [](const std::string&, const fs::path& book) {
         testing::run_python(book.parent_path(),
                             "import sys\nfrom openpyxl import Workbook\nwb = Workbook()\n"
                             "ws = wb.active\nws.title = 'Result'\nws['A1'] = 1\n"
                             "ws.merge_cells('H1:J3')\nwb.save(sys.argv[1])\n",
                             {book.string()});
       },
       "the merged cells H1:J3 of sheet Result cover the columns of the next runs' blocks"},
      {"a read-only workbook",
       [](const std::string&, const fs::path& book) {
         auto created = xlsx::Workbook::create(kResultsSheet);
         created.set_number(kResultsSheet, 0, 0, 1);
         created.save(book);
         // Owner write permission is dropped, so the workbook can be read but not saved.
         fs::permissions(book, fs::perms::owner_read | fs::perms::group_read);
       },
       " is read-only (make it writable, chmod u+w"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = results_folder(dir.path().string(), "Data");
    const fs::path book = workbook_path(folder, "Data");
    fs::remove_all(folder);
    fs::create_directories(folder);
    c.make(folder, book);
    const std::string before = fs::exists(book) ? testing::bytes_of(book) : "";
    std::string problem;
    const auto session =
        ResultsSession::start(folder, "Data", true, std::chrono::hours(1), problem);
    EXPECT_FALSE(session);
    EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
    // Each refusal, whatever its cause, points the user to another --name.
    EXPECT_NE(problem.find("another --name)"), std::string::npos) << problem;
    EXPECT_EQ(fs::exists(book) ? testing::bytes_of(book) : "", before);
    // A refused start must not leave a picture for run 2049 either.
    EXPECT_FALSE(fs::exists(graph_picture_path(folder, "Data", 2049)));
  }
}

// The workbook held in memory is never written over a file that changed since the session
// read or wrote it (a sheet a user added while the runs went on): the change is named, the
// file stays as the other program left it.
TEST(ResultsSession, AWorkbookChangedFromOutsideIsNotWrittenOver) {
  const testing::TempDir dir("velmora_session");
  const struct {
    const char* what;
    bool append;  // the session reads an earlier workbook first
    std::function<void(const fs::path& book)> change;
    const char* said;
  } cases[] = {
      {"edited in place", true,
       [](const fs::path& book) { std::ofstream(book, std::ios::app) << "a user's edit"; },
       "another program changed it"},
      {"saved anew by a spreadsheet program", true,
       [](const fs::path& book) {
         auto other = xlsx::Workbook::open(book);
         other.set_text(kResultsSheet, 40, 0, "a user's note");
         other.save(book);
       },
       "another file took its place"},
      {"removed", true, [](const fs::path& book) { fs::remove(book); }, "it was removed"},
      {"made by another program before the first write", false,
       [](const fs::path& book) { xlsx::Workbook::create("Notes").save(book); },
       "another program created it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = results_folder(dir.path().string(), "Data");
    const fs::path book = workbook_path(folder, "Data");
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (c.append) {
      auto earlier = xlsx::Workbook::create(kResultsSheet);
      earlier.set_number(kResultsSheet, 0, 0, 1);
      earlier.save(book);
    }
    std::string problem;
    // A zero interval makes each save_if_due attempt a write, so the outside change is met on the
    // very next save.
    auto session = ResultsSession::start(folder, "Data", c.append,
                                         ResultsSession::Clock::duration::zero(), problem);
    ASSERT_TRUE(session) << problem;
    int counter = session->first_run_counter();
    if (c.append) {
      session->add_run(
          counter++, [](const std::string&) {}, one_tray_tables(), 0.5);
      // The session's own save sets the file state it later compares against, so it must not count
      // as an outside change.
      session->save_if_due();  // the session's own write: no change yet
      EXPECT_EQ(session->outside_change(), "");
    }
    session->add_run(
        counter++, [](const std::string&) {}, one_tray_tables(), 0.5);
    // The change is made while one block is waiting, so the next save has something to write and
    // must refuse.
    c.change(book);
    const std::string changed = fs::exists(book) ? testing::bytes_of(book) : "";
    session->save_if_due();
    EXPECT_EQ(session->outside_change(), c.said);
    const auto lost = session->finish();
    // Exactly one run is reported lost: the one still waiting when the change was found.
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_NE(lost[0].text.find(book.string() + " changed while the runs went on (" + c.said),
              std::string::npos)
        << lost[0].text;
    // After the post-increments, counter is the waiting run's index plus one, which is the run
    // number the message names.
    EXPECT_NE(lost[0].text.find("the blocks of run " + std::to_string(counter) + " are not in it"),
              std::string::npos)
        << lost[0].text;
    // The file must still hold exactly what the outside change left, or still be absent where it
    // was removed.
    EXPECT_EQ(fs::exists(book) ? testing::bytes_of(book) : "", changed);
  }
}

// The batch session's workbook on a full disk says what the window says.
TEST(ResultsSession, AFullDiskUnderTheWorkbookSaysDiskFull) {
  // A 256 KiB file system is used so that filling it takes little time; where none can be mounted,
  // the test is skipped.
  testing::SmallDisk disk(256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  const std::string folder = results_folder(disk.path().string(), "Data");
  std::string problem;
  auto session = ResultsSession::start(folder, "Data", false, std::chrono::hours(1), problem);
  ASSERT_TRUE(session) << problem;
  {
    std::ofstream filler(disk.path() / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Writes continue until one fails or its flush fails, leaving the disk full before the run is
    // added.
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  RunResults tables;
  tables.trays.row_labels = {"Tray# 1"};
  const auto statuses = session->add_run(
      0, [](const std::string&) {}, tables, 0.5);
  ASSERT_FALSE(statuses.empty());
  // The run's status still reports success, since the workbook is only written later.
  EXPECT_EQ(statuses.back().text, "Run #1  Runtime: 0.500s");
  const auto lost = session->finish();
  ASSERT_EQ(lost.size(), 1u);
  // The loss is reported at finish with the full-disk wording, naming run 1.
  EXPECT_EQ(lost[0].text,
            "Disk Full, Numerical Result for Run 1 Not Saved!\nPlease Free Space on "
            "the Disk!");
}

}  // namespace
}  // namespace velmora::batch
