// The results folder and its check, and the save step read back with openpyxl: the block
// layout of runs 1 and 2 and of 50 trays, edits by another program kept, and the status
// texts of every failure.
#include "column/result_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/durable_file.hpp"
#include "platform/folder_lock.hpp"
#include "support/files.hpp"

namespace velmora {

void PrintTo(const Outcome& s, std::ostream* os) {
  *os << "{\"" << s.text << "\", severity " << static_cast<int>(s.severity) << "}";
}

namespace {

namespace fs = std::filesystem;
using testing::bytes_of;
using testing::TempDir;
using testing::WriteLock;
using CellMap = std::map<std::string, std::string>;

// Sheet names, every cell as "s:text" or "n:number", and the bold cells of each sheet; or,
// given cell names after the path, only those cells of "Result" (a sheet reaching to the last
// column is too wide to walk whole).
constexpr const char* kReader = R"PY(
import json, sys
from openpyxl import load_workbook
def show(v):
    return ("n:" + repr(float(v))) if isinstance(v, (int, float)) else "s:" + str(v)
wb = load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "cells": {}, "bold": {}}
if len(sys.argv) > 2:
    out["cells"]["Result"] = {ref: show(wb["Result"][ref].value) for ref in sys.argv[2:] if wb["Result"][ref].value is not None}
for ws in wb.worksheets if len(sys.argv) == 2 else []:
    out["cells"][ws.title] = {c.coordinate: show(c.value) for row in ws.iter_rows() for c in row if c.value is not None}
    out["bold"][ws.title] = [c.coordinate for row in ws.iter_rows() for c in row if c.font is not None and c.font.b]
print(json.dumps(out))
)PY";

// What a user does to the workbook between two runs in a spreadsheet program: openpyxl
// rewrites every text as a shared string, and the user adds a sheet and some styles.
constexpr const char* kUserEdit = R"PY(
import sys
from openpyxl import load_workbook
from openpyxl.styles import Font
wb = load_workbook(sys.argv[1])
ws = wb["Result"]
ws["A2"].font = Font(b=True)
wb.create_sheet("Notes")["A1"] = "my notes"
wb.save(sys.argv[1])
)PY";

nlohmann::json read_back(const fs::path& dir, const std::string& book,
                         const std::vector<std::string>& only = {}) {
  std::vector<std::string> args{book};
  args.insert(args.end(), only.begin(), only.end());
  return nlohmann::json::parse(testing::run_python(dir, kReader, args));
}

std::string n(double v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return "n:" + s;
}

// Tray values that differ from tray to tray and from run to run, to three decimals as the
// run rounds them.
double x_of(int run, int k) {
  return (800 - 10 * k + run) / 1000.0;
}
double y_of(int run, int k) {
  return (850 - 10 * k + run) / 1000.0;
}
double T_of(int run, int k) {
  return (78125 + 2500 * k + 1000 * run) / 1000.0;
}
double xD_of(int run) {
  return (781 + 1000 * run) / 1000.0;
}

// A run of the worked example: the Ethanol-Water system at the page's defaults.
RunResults sample_run(int n_trays, int run, double runtime) {
  RunResults r;
  r.trays.column_labels = {"x (EtOH)", "y (EtOH)", "T (°C)"};
  for (int k = 1; k <= n_trays; ++k) {
    r.trays.row_labels.push_back("Tray# " + std::to_string(k) +
                                 (k == n_trays ? " (Reboiler)" : ""));
    r.trays.rows.push_back({x_of(run, k), y_of(run, k), T_of(run, k)});
  }
  r.column_settings = {{"Column Settings"},
                       {"R", "RP (kW)", "RP_eff (%)", "F (L/h)", "zF (EtOH)", "TF (°C)", "NS"},
                       {{2.87}, {21.1}, {55.0}, {45.0}, {0.15}, {25.0}, {(long long)n_trays}}};
  r.run_info = {{"Run Info"},
                {"Simulation Mode", "System", "Run #", "Runtime (s)"},
                {{std::string("Lab Simulation")},
                 {std::string("Ethanol-Water System")},
                 {(long long)run},
                 {runtime}}};
  r.enriching = {{"Enriching Section"},
                 {"xD", "D (mol/s)", "L (mol/s)", "V (mol/s)"},
                 {{xD_of(run)}, {0.012}, {0.034}, {0.046}}};
  r.stripping = {{"Stripping Section"},
                 {"xB", "B (mol/s)", "Lb (mol/s)", "Vb (mol/s)"},
                 {{0.021}, {0.188}, {0.234}, {0.046}}};
  r.column_design = {{"Column Design"},
                     {"Condenser Duty (kW)", "Reboiler Duty (kW)", "Optimum Feed Location"},
                     {{1.858}, {11.605}, {4LL}}};
  return r;
}

// The worked layout of a run with n = 7, in the sheet's own notation for run 1 (columns A to
// F); a later run moves every letter on by 8 (run 2: I to N).
CellMap worked_layout(int run, double runtime) {
  const CellMap run1 = [&] {
    CellMap m{
        {"B1", "s:x (EtOH)"},
        {"C1", "s:y (EtOH)"},
        {"D1", "s:T (°C)"},
        {"B10", "s:Run Info"},
        {"A11", "s:Simulation Mode"},
        {"B11", "s:Lab Simulation"},
        {"A12", "s:System"},
        {"B12", "s:Ethanol-Water System"},
        {"A13", "s:Run #"},
        {"B13", n(run)},
        {"A14", "s:Runtime (s)"},
        {"B14", n(runtime)},
        {"B16", "s:Column Settings"},
        {"A17", "s:R"},
        {"B17", n(2.87)},
        {"A18", "s:RP (kW)"},
        {"B18", n(21.1)},
        {"A19", "s:RP_eff (%)"},
        {"B19", n(55)},
        {"A20", "s:F (L/h)"},
        {"B20", n(45)},
        {"A21", "s:zF (EtOH)"},
        {"B21", n(0.15)},
        {"A22", "s:TF (°C)"},
        {"B22", n(25)},
        {"A23", "s:NS"},
        {"B23", n(7)},
        {"F1", "s:Enriching Section"},
        {"E2", "s:xD"},
        {"F2", n(xD_of(run))},
        {"E3", "s:D (mol/s)"},
        {"F3", n(0.012)},
        {"E4", "s:L (mol/s)"},
        {"F4", n(0.034)},
        {"E5", "s:V (mol/s)"},
        {"F5", n(0.046)},
        {"F7", "s:Stripping Section"},
        {"E8", "s:xB"},
        {"F8", n(0.021)},
        {"E9", "s:B (mol/s)"},
        {"F9", n(0.188)},
        {"E10", "s:Lb (mol/s)"},
        {"F10", n(0.234)},
        {"E11", "s:Vb (mol/s)"},
        {"F11", n(0.046)},
        {"F13", "s:Column Design"},
        {"E14", "s:Condenser Duty (kW)"},
        {"F14", n(1.858)},
        {"E15", "s:Reboiler Duty (kW)"},
        {"F15", n(11.605)},
        {"E16", "s:Optimum Feed Location"},
        {"F16", n(4)},
    };
    for (int k = 1; k <= 7; ++k) {
      const auto row = std::to_string(k + 1);
      m["A" + row] = "s:Tray# " + std::to_string(k) + (k == 7 ? " (Reboiler)" : "");
      m["B" + row] = n(x_of(run, k));
      m["C" + row] = n(y_of(run, k));
      m["D" + row] = n(T_of(run, k));
    }
    return m;
  }();
  CellMap moved;
  for (const auto& [ref, value] : run1)
    moved[std::string(1, static_cast<char>(ref[0] + 8 * (run - 1))) + ref.substr(1)] = value;
  return moved;
}

// Names only the cells that differ, where a whole-map comparison would print both maps.
std::string differences(const CellMap& got, const CellMap& want) {
  std::string out;
  for (const auto& [ref, value] : want) {
    const auto it = got.find(ref);
    if (it == got.end())
      out += ref + " missing (want " + value + ")\n";
    else if (it->second != value)
      out += ref + " holds " + it->second + ", want " + value + "\n";
  }
  for (const auto& [ref, value] : got)
    if (!want.contains(ref)) out += ref + " should be empty, holds " + value + "\n";
  return out;
}

CellMap merged(CellMap a, const CellMap& b) {
  a.insert(b.begin(), b.end());
  return a;
}

class ResultFiles : public ::testing::Test {
 protected:
  // The results folder under a fresh base folder, and a picture writer that really writes.
  TempDir base{"velmora_results"};
  std::string folder = results_folder(base.path().string(), "Data");
  std::string book = workbook_path(folder, "Data");
  std::vector<std::string> pictures;
  SavePicture picture = [this](const std::string& path) {
    pictures.push_back(path);
    DurableFile out(path);
    out.write("\x89PNG");
    out.commit();
  };

  std::vector<Outcome> save(int run_counter, double runtime = 0.25, int n_trays = 7) {
    return save_results(folder, "Data", run_counter, picture,
                        sample_run(n_trays, run_counter + 1, runtime), runtime);
  }
  CellMap sheet() { return read_back(base.path(), book)["cells"]["Result"].get<CellMap>(); }
};

TEST_F(ResultFiles, Names) {
  EXPECT_EQ(results_folder("/opt/sim", "Data"), "/opt/sim/Results/Velmora_Data/");
  EXPECT_EQ(results_folder("/Applications/", "Data"), "/Applications/Results/Velmora_Data/");
  EXPECT_EQ(graph_picture_path("/opt/sim/Results/Velmora_Data/", "Data", 1),
            "/opt/sim/Results/Velmora_Data/Velmora_Data_Graph_Run1.png");
  EXPECT_EQ(workbook_path("/opt/sim/Results/Velmora_1/", "1"),
            "/opt/sim/Results/Velmora_1/Velmora_1_Results.xlsx");
}

TEST_F(ResultFiles, FolderCheck) {
  const Outcome no{Severity::error,
                   "Folder Already Exists!\n Please Re-enter Simulation File Name!"};
  const struct {
    int run_counter;
    bool exists;
    bool answer;
    bool asked, go, still_there;
    std::optional<Outcome> status;
  } cases[] = {
      {0, false, true, false, true, false, {}},
      {0, true, false, true, false, true, no},
      {0, true, true, true, true, false, {}},
      {1, true, true, false, true, true, {}},  // later runs neither ask nor remove
  };
  for (const auto& c : cases) {
    fs::remove_all(folder);
    if (c.exists) {
      fs::create_directories(folder);
      std::ofstream(folder + "old.png") << "x";
    }
    bool asked = false;
    const auto check =
        folder_check(folder, c.run_counter, [&](const auto& title, const auto& text) {
          asked = true;
          EXPECT_EQ(title, "Warning");
          EXPECT_EQ(text, "Folder Already Exists, Overwrite?");
          return c.answer;
        });
    const std::string where = "runcounter " + std::to_string(c.run_counter) +
                              (c.exists ? ", folder exists" : "") + (c.answer ? ", Yes" : ", No");
    EXPECT_EQ(asked, c.asked) << where;
    EXPECT_EQ(check.go, c.go) << where;
    EXPECT_EQ(check.status, c.status) << where;
    EXPECT_EQ(fs::exists(folder), c.still_there) << where;
  }

  // Yes, but the folder cannot be removed.
  WriteLock lock(folder);
  if (!lock.locked()) GTEST_SKIP() << "cannot lock " << folder;
  const auto check = folder_check(folder, 0, [](const auto&, const auto&) { return true; });
  EXPECT_FALSE(check.go);
  EXPECT_EQ(check.status,
            (Outcome{Severity::error, "Permission Denied!\n Please Close Relevant Files!"}));
}

TEST_F(ResultFiles, FirstTwoRunsFillTheirBlocks) {
  EXPECT_EQ(save(0, 0.123), (std::vector<Outcome>{{Severity::ok, "Run #1  Runtime: 0.123s"}}));
  const CellMap after_run1 = sheet();
  EXPECT_EQ(differences(after_run1, worked_layout(1, 0.123)), "");

  EXPECT_EQ(save(1, 4.5), (std::vector<Outcome>{{Severity::ok, "Run #2  Runtime: 4.500s"}}));
  const auto got = read_back(base.path(), book);
  EXPECT_EQ(got["sheets"], nlohmann::json::array({"Result"}));
  const auto cells = got["cells"]["Result"].get<CellMap>();
  EXPECT_EQ(differences(cells, merged(worked_layout(1, 0.123), worked_layout(2, 4.5))), "");
  for (const char* corner :
       {"A1", "A10", "A16", "E1", "E7", "E13", "I1", "I10", "I16", "M1", "M7", "M13"})
    EXPECT_FALSE(cells.contains(corner)) << corner;
  for (const auto& [ref, value] : cells) EXPECT_TRUE(ref[0] != 'G' && ref[0] != 'H') << ref;

  EXPECT_EQ(pictures, (std::vector<std::string>{folder + "Velmora_Data_Graph_Run1.png",
                                                folder + "Velmora_Data_Graph_Run2.png"}));
  for (const auto& p : pictures) EXPECT_TRUE(fs::is_regular_file(p)) << p;
}

TEST_F(ResultFiles, LabelColumnsAreWideEnoughForTheirLabels) {
  save(0, 0.1);
  save(1, 0.2);
  // Widths openpyxl reads for the columns that carry a width of their own.
  const std::string widths = testing::run_python(base.path(), R"PY(
import sys
from openpyxl import load_workbook
ws = load_workbook(sys.argv[1])["Result"]
print(" ".join("%s=%g" % (k, d.width) for k, d in sorted(ws.column_dimensions.items()) if d.customWidth))
)PY",
                                                 {book});
  // "Tray# 7 (Reboiler)" is the longest on the left, "Optimum Feed Location" on the right;
  // every other column keeps the sheet's default.
  EXPECT_EQ(widths, "A=20 E=23 I=20 M=23\n");
}

TEST_F(ResultFiles, FiftyTraysMoveTheLeftStackDown) {
  save(0, 1.0, 50);
  const CellMap cells = sheet();
  const CellMap spots{
      {"A51", "s:Tray# 50 (Reboiler)"},
      {"D51", n(T_of(1, 50))},
      {"B53", "s:Run Info"},
      {"A54", "s:Simulation Mode"},
      {"B56", n(1)},
      {"B59", "s:Column Settings"},
      {"A66", "s:NS"},
      {"B66", n(50)},
      {"F1", "s:Enriching Section"},
      {"F7", "s:Stripping Section"},
      {"F13", "s:Column Design"},
      {"F16", n(4)},
  };
  for (const auto& [ref, value] : spots) EXPECT_EQ(cells.at(ref), value) << ref;
  EXPECT_FALSE(cells.contains("A52"));
  EXPECT_FALSE(cells.contains("B58"));
  EXPECT_FALSE(cells.contains("A67"));
  // Tray table, Run Info, Column Settings, the two sections, Column Design.
  EXPECT_EQ(cells.size(), (3 + 50 * 4) + 9 + 15 + 9 + 9 + 7u);
}

TEST_F(ResultFiles, NextRunKeepsWhatTheUserAddedInASpreadsheetProgram) {
  save(0, 0.123);
  testing::run_python(base.path(), kUserEdit, {book});

  EXPECT_EQ(save(1, 4.5).back(), (Outcome{Severity::ok, "Run #2  Runtime: 4.500s"}));
  const auto got = read_back(base.path(), book);
  EXPECT_EQ(got["sheets"], nlohmann::json::array({"Result", "Notes"}));
  EXPECT_EQ(differences(got["cells"]["Result"].get<CellMap>(),
                        merged(worked_layout(1, 0.123), worked_layout(2, 4.5))),
            "");
  EXPECT_EQ(got["cells"]["Notes"].get<CellMap>(), (CellMap{{"A1", "s:my notes"}}));
  EXPECT_EQ(got["bold"]["Result"], nlohmann::json::array({"A2"}));
}

TEST_F(ResultFiles, SaveFailuresShowTheirTextsInOrder) {
  // The folder's permissions are named, never an open workbook.
  const Outcome picture_failed{Severity::error,
                               "Folder Not Writable, Graphical Result for Run 2 Not Saved!"};
  const Outcome book_failed{Severity::error,
                            "Folder Not Writable, Numerical Result for Run 2 Not Saved!\n"
                            "Please Check the Results Folder's Permissions!"};
  save(0, 0.123);
  const std::string run1_bytes = bytes_of(book);
  {
    // A results folder that takes no writes: neither the picture nor the workbook.
    WriteLock lock(folder);
    if (!lock.locked()) GTEST_SKIP() << "cannot lock " << folder;
    EXPECT_EQ(save(1, 4.5), (std::vector<Outcome>{picture_failed, book_failed}));
  }
  {
    // The folder takes files but the workbook itself is refused (kept open elsewhere).
    WriteLock lock(book);
    if (lock.locked()) {
      EXPECT_EQ(save(1, 4.5).back(),
                (Outcome{Severity::error,
                         "Permission Denied, Numerical Result for Run 2 Not Saved!\n"
                         "Please Close the Excel File Before Running!"}));
    }
  }
  // The failed saves left the workbook of run 1 as it was.
  EXPECT_EQ(bytes_of(book), run1_bytes);
  EXPECT_EQ(differences(sheet(), worked_layout(1, 0.123)), "");

  // A folder in the picture's place: only the picture fails, and not for want of permission;
  // the success text follows and changes the text alone, so the line stays yellow.
  fs::create_directory(folder + "Velmora_Data_Graph_Run3.png");
  EXPECT_EQ(
      save(2, 1.0),
      (std::vector<Outcome>{{Severity::error, "Write Error, Graphical Result for Run 3 Not Saved!"},
                            {Severity::ok, "Run #3  Runtime: 1.000s"}}));

  // A folder in the workbook's place cannot be read as a workbook; the picture is saved.
  fs::remove(book);
  fs::create_directory(book);
  EXPECT_EQ(save(3, 1.0),
            (std::vector<Outcome>{{Severity::error,
                                   "Workbook Unreadable, Numerical Result for Run 4 Not Saved!\n"
                                   "Please Check the Excel File!"}}));
}

TEST_F(ResultFiles, LaterRunWithoutItsWorkbookStartsANewOne) {
  save(0, 0.123);
  fs::remove(book);
  EXPECT_EQ(save(1, 4.5),
            (std::vector<Outcome>{
                {Severity::warning,
                 "Run #2  Runtime: 4.500s\nWorkbook Was Missing, Started a New One!"}}));
  EXPECT_EQ(differences(sheet(), worked_layout(2, 4.5)), "");
}

TEST_F(ResultFiles, LaterRunNeverWritesOverAnUnreadableWorkbook) {
  const Outcome unreadable{
      Severity::error,
      "Workbook Unreadable, Numerical Result for Run 2 Not Saved!\nPlease Check the Excel File!"};
  save(0, 0.123);
  const std::string valid = bytes_of(book);
  // Damaged bytes, and a workbook whose sheet "Result" was renamed.
  testing::run_python(
      base.path(),
      "import sys\nfrom openpyxl import load_workbook\nwb = load_workbook(sys.argv[1])\n"
      "wb['Result'].title = 'Mine'\nwb.save(sys.argv[1])\n",
      {book});
  const std::string renamed_bytes = bytes_of(book);
  for (const std::string& content : {valid.substr(0, valid.size() / 2), renamed_bytes}) {
    std::ofstream(book, std::ios::binary | std::ios::trunc) << content;
    EXPECT_EQ(save(1, 4.5), (std::vector<Outcome>{unreadable}));
    EXPECT_EQ(bytes_of(book), content);
  }
  EXPECT_EQ(pictures.size(), 3u);  // the pictures are saved all the same
}

// A workbook a spreadsheet program saved (openpyxl), with the cell Z3, in a row the next run
// rewrites, replaced by the given XML, and the sheet stored under the given declaration in
// the given encoding.
constexpr const char* kCellPlanter = R"PY(
import re, sys, zipfile
from openpyxl import load_workbook
path, cell, declared, encoding = sys.argv[1:5]
wb = load_workbook(path)
wb["Result"]["Z3"] = "placeholder"
wb["Result"]["Z30"] = "below"
wb.save(path)
with zipfile.ZipFile(path) as z:
    parts = {n: z.read(n) for n in z.namelist()}
name = "xl/worksheets/sheet1.xml"
xml = parts[name].decode("utf-8")
xml, found = re.subn(r'<c r="Z3".*?</c>', lambda m: cell, xml, count=1)
assert found == 1, xml
xml = '<?xml version="1.0" encoding="' + declared + '"?>' + re.sub(r"^<[?]xml.*?[?]>", "", xml)
parts[name] = xml.encode(encoding)
with zipfile.ZipFile(path, "w") as z:
    for n, b in parts.items():
        z.writestr(n, b)
)PY";

std::string inline_text(const std::string& t) {
  return R"(<c r="Z3" t="inlineStr"><is><t xml:space="preserve">)" + t + "</t></is></c>";
}

// Z3 and Z30 as openpyxl reads them, as JSON.
nlohmann::json user_cells(const fs::path& dir, const std::string& book) {
  return nlohmann::json::parse(testing::run_python(
      dir,
      "import json, sys\nfrom openpyxl import load_workbook\nws = load_workbook(sys.argv[1])"
      "['Result']\nprint(json.dumps([ws['Z3'].value, ws['Z30'].value]))\n",
      {book}));
}

// A sheet that is not well-formed, or whose bytes are not what it declares, is never written
// into: the file stays as it was, whatever part of the XML the fault lies in.
TEST_F(ResultFiles, ASheetThatIsNotWellFormedIsNeverWrittenInto) {
  const Outcome unreadable{
      Severity::error,
      "Workbook Unreadable, Numerical Result for Run 2 Not Saved!\nPlease Check the Excel File!"};
  const struct {
    const char* what;
    std::string cell;
    const char* declared;
    const char* encoding;
  } cases[] = {
      {"duplicate attribute", R"(<c r="Z3" s="0" s="0"><v>1</v></c>)", "UTF-8", "utf-8"},
      {"one attribute twice through two prefixes",
       R"(<c r="Z3" xmlns:a="urn:x" xmlns:b="urn:x" a:n="1" b:n="2"><v>1</v></c>)", "UTF-8",
       "utf-8"},
      {"unbound prefix", R"(<q:c r="Z3"><v>1</v></q:c>)", "UTF-8", "utf-8"},
      {"unbound attribute prefix", R"(<c r="Z3" q:n="1"><v>1</v></c>)", "UTF-8", "utf-8"},
      {"< inside an attribute", R"(<c r="Z3" s="<"><v>1</v></c>)", "UTF-8", "utf-8"},
      {"undeclared entity", inline_text("a&nbsp;b"), "UTF-8", "utf-8"},
      {"reference to NUL", inline_text("a&#0;b"), "UTF-8", "utf-8"},
      {"reference past Unicode", inline_text("a&#x110000;b"), "UTF-8", "utf-8"},
      {"]]> in text", inline_text("a]]>b"), "UTF-8", "utf-8"},
      {"-- in a comment", inline_text("a<!-- x -- y -->b"), "UTF-8", "utf-8"},
      {"Latin-1 bytes declared UTF-8", inline_text("caf\u00e9"), "UTF-8", "latin-1"},
      {"UTF-8 bytes declared UTF-16", inline_text("caf\u00e9"), "UTF-16", "utf-8"},
      {"an encoding nobody knows", inline_text("cafe"), "x-velmora-none", "utf-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    save(0, 0.123);
    testing::run_python(base.path(), kCellPlanter, {book, c.cell, c.declared, c.encoding});
    const std::string planted = bytes_of(book);
    EXPECT_EQ(save(1, 4.5), (std::vector<Outcome>{unreadable}));
    EXPECT_EQ(bytes_of(book), planted);
  }
}

// The rows a run writes into are written back with every character of the cells they held,
// and a sheet in another encoding is converted whole.
TEST_F(ResultFiles, RewrittenRowsKeepEveryCharacterOfTheirCells) {
  const struct {
    const char* what;
    std::string cell;
    const char* declared;
    const char* encoding;
    const char* z3;
  } cases[] = {
      {"carriage return as a reference", inline_text("a&#13;&#10;b&#13;"), "UTF-8", "utf-8",
       "a\r\nb\r"},
      {"tab as a reference", inline_text("&#9;a&#9;"), "UTF-8", "utf-8", "\ta\t"},
      {"whitespace beside a comment", inline_text("  <!-- c -->  h "), "UTF-8", "utf-8", "    h "},
      {"whitespace only", inline_text(" \n "), "UTF-8", "utf-8", " \n "},
      {"windows-1252", inline_text("\u20ac caf\u00e9"), "windows-1252", "cp1252",
       "\u20ac caf\u00e9"},
      {"UTF-16", inline_text("\u20ac caf\u00e9"), "UTF-16", "utf-16", "\u20ac caf\u00e9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    save(0, 0.123);
    testing::run_python(base.path(), kCellPlanter, {book, c.cell, c.declared, c.encoding});
    EXPECT_EQ(save(1, 4.5), (std::vector<Outcome>{{Severity::ok, "Run #2  Runtime: 4.500s"}}));
    EXPECT_EQ(user_cells(base.path(), book), nlohmann::json::array({c.z3, "below"}));
    EXPECT_EQ(differences(sheet(), merged(merged(worked_layout(1, 0.123), worked_layout(2, 4.5)),
                                          {{"Z3", "s:" + std::string(c.z3)}, {"Z30", "s:below"}})),
              "");
  }
}

// The window keeps the workbook it wrote: a later run uses the copy in memory while the file
// is the one written, and reads the file again once a user has changed it, keeping the edit.
TEST_F(ResultFiles, AKeptWorkbookIsUsedOnlyWhileTheFileIsUnchanged) {
  KeptWorkbook kept;
  const auto saved = [&](int run_counter) {
    return save_results(folder, "Data", run_counter, picture, sample_run(7, run_counter + 1, 0.25),
                        0.25, &kept)
        .back();
  };
  EXPECT_FALSE(saved(0).failed());
  // Same size, same time, same inode, other bytes: only a copy in memory can carry on.
  struct stat before {};
  ASSERT_EQ(::stat(book.c_str(), &before), 0);
  {
    std::fstream f(book, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0);
    f << "XXXX";
  }
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, book.c_str(), times, 0), 0);
  EXPECT_FALSE(saved(1).failed()) << "the file was read again";

  testing::run_python(base.path(), R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
wb["Result"]["A40"] = "my note"
wb.save(sys.argv[1])
)py",
                      {book});
  EXPECT_FALSE(saved(2).failed());
  EXPECT_EQ(sheet()["A40"], "s:my note");
  EXPECT_EQ(sheet()["R13"], "n:3.0") << "Run # of the third block";
}

TEST_F(ResultFiles, ResultsFolderThatCannotBeCreated) {
  // The base "folder" is a file, so nothing can be created below it.
  const fs::path file = base.path() / "file";
  std::ofstream(file) << "x";
  folder = results_folder(file.string(), "Data");
  EXPECT_EQ(save(0, 0.123),
            (std::vector<Outcome>{{Severity::error,
                                   "Results Folder Not Created, Results of Run 1 "
                                   "Not Saved!\nPlease Check the Results Location!"}}));
  EXPECT_TRUE(pictures.empty());
}

TEST_F(ResultFiles, OneSessionWritesIntoAFolder) {
  EXPECT_EQ(results_lock_path(folder), (base.path() / "Results" / ".Velmora_Data.lock").string());
  FileLock first, second;
  EXPECT_EQ(lock_results_folder(folder, first), std::nullopt);
  EXPECT_TRUE(first.held());
  EXPECT_EQ(lock_results_folder(folder, first), std::nullopt) << "held already: no change";
  const auto refused = lock_results_folder(folder, second);
  EXPECT_EQ(refused, (Outcome{Severity::error,
                              "Folder Velmora_Data Is in Use by Another Session!\n Please "
                              "Re-enter Simulation File Name!"}));
  EXPECT_FALSE(second.held());

  // The lock outlasts the folder's removal by the folder check, so a session that said Yes
  // keeps the name to itself. When it ends, the next session sweeps away the temporaries a
  // killed save left.
  fs::create_directories(folder);
  EXPECT_TRUE(folder_check(folder, 0, [](const auto&, const auto&) { return true; }).go);
  EXPECT_NE(lock_results_folder(folder, second), std::nullopt);
  save(0);
  const pid_t gone = ::fork();  // a writer that has ended
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string stale =
      folder + ".Velmora_Data_Results.xlsx.velmora-" + std::to_string(gone) + "-0.tmp";
  std::ofstream(stale) << "cut off";
  std::ofstream(folder + ".user-file.tmp") << "kept";
  first.unlock();
  EXPECT_EQ(lock_results_folder(folder, second), std::nullopt);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(folder + ".user-file.tmp"));
  EXPECT_TRUE(fs::exists(book));
}

// A session without the lock could have its folder taken by another: a lock that cannot be
// taken at all refuses the folder, as a lock held elsewhere does.
TEST_F(ResultFiles, ALockThatCannotBeTakenRefusesTheFolder) {
  fs::create_directories(results_lock_path(folder));  // a folder in the lock file's place
  FileLock lock;
  const auto refused = lock_results_folder(folder, lock);
  ASSERT_NE(refused, std::nullopt);
  // The text names the folder and the system's reason, so the user knows where to look.
  EXPECT_EQ(*refused,
            (Outcome{Severity::error, "Folder " + fs::path(folder).parent_path().string() +
                                          " Cannot Be Locked (Is a directory)!\n Please "
                                          "Choose Another Results Folder!"}));
  EXPECT_NE(refused->reason.find(results_lock_path(folder)), std::string::npos) << refused->reason;
  EXPECT_FALSE(lock.held());
}

// Another user's link in a shared folder could lead Yes into this user's own results: nothing
// is removed through it. A link of one's own leads on as before.
TEST_F(ResultFiles, YesRemovesNothingThroughALinkAnotherUserPlaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  const fs::path own_results = base.path() / "own";
  fs::create_directories(own_results / "Results" / "Velmora_Data");
  std::ofstream(own_results / "Results" / "Velmora_Data" / "precious.txt") << "keep";
  const fs::path shared_out = base.path() / "shared_out";
  fs::create_directory_symlink(own_results, shared_out);
  constexpr uid_t kOtherUser = 65534;
  ASSERT_EQ(::lchown(shared_out.c_str(), kOtherUser, kOtherUser), 0);
  const std::string through = results_folder(shared_out.string(), "Data");
  const auto yes = [](const auto&, const auto&) { return true; };
  const FolderCheck check = folder_check(through, 0, yes);
  EXPECT_FALSE(check.go);
  ASSERT_TRUE(check.status.has_value());
  EXPECT_EQ(check.status->text,
            "Folder Not Removed: Its Path Goes Through Another User's Link!\n Please Choose "
            "Another Results Folder!");
  EXPECT_NE(check.status->reason.find(shared_out.string()), std::string::npos);
  EXPECT_EQ(bytes_of(own_results / "Results" / "Velmora_Data" / "precious.txt"), "keep");

  ASSERT_EQ(::lchown(shared_out.c_str(), ::geteuid(), ::getegid()), 0);
  EXPECT_TRUE(folder_check(through, 0, yes).go);
  EXPECT_FALSE(fs::exists(own_results / "Results" / "Velmora_Data"));
}

// Another user's link in the folder's own place (in a shared folder with the sticky bit only
// its owner may remove it) is named as what it is, not as a file some program holds.
TEST_F(ResultFiles, AnotherUsersLinkInTheFoldersPlaceIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  const fs::path elsewhere = base.path() / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "precious.txt") << "keep";
  fs::create_directories(base.path() / "Results");
  const fs::path link = fs::path(folder).parent_path();
  fs::create_directory_symlink(elsewhere, link);
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
  const FolderCheck check = folder_check(folder, 0, [](const auto&, const auto&) { return true; });
  EXPECT_FALSE(check.go);
  ASSERT_TRUE(check.status.has_value());
  EXPECT_EQ(check.status->text,
            "Folder Not Removed: It Is Another User's Link!\n Please Choose Another Simulation "
            "Name or Results Folder!");
  EXPECT_EQ(check.status->reason,
            link.string() + " is a symbolic link that belongs to another user");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(bytes_of(elsewhere / "precious.txt"), "keep");
}

TEST_F(ResultFiles, YesRemovesALinkInTheFoldersPlaceNeverWhatItPointsTo) {
  const fs::path elsewhere = base.path() / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "precious.txt") << "keep";
  fs::create_directories(base.path() / "Results");
  fs::create_directory_symlink(elsewhere, fs::path(folder).parent_path());
  const auto check = folder_check(folder, 0, [](const auto&, const auto&) { return true; });
  EXPECT_TRUE(check.go);
  EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(folder).parent_path())));
  EXPECT_EQ(bytes_of(elsewhere / "precious.txt"), "keep");
  // A dangling link counts as a folder that exists: it is asked about, then removed.
  fs::create_directory_symlink(base.path() / "gone", fs::path(folder).parent_path());
  bool asked = false;
  EXPECT_TRUE(folder_check(folder, 0, [&](const auto&, const auto&) { return asked = true; }).go);
  EXPECT_TRUE(asked);
}

TEST_F(ResultFiles, WhatStandsAtTheResultNamesIsNeverWrittenThrough) {
  const fs::path victim = base.path() / "victim";
  std::ofstream(victim) << "keep";
  fs::create_directories(folder);
  const std::string picture1 = graph_picture_path(folder, "Data", 1);
  fs::create_symlink(victim, picture1);
  fs::create_symlink(victim, book);
  // The first run replaces links at its names with its own files.
  EXPECT_EQ(save(0), (std::vector<Outcome>{{Severity::ok, "Run #1  Runtime: 0.250s"}}));
  EXPECT_EQ(bytes_of(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(picture1));
  EXPECT_FALSE(fs::is_symlink(book));

  // A later run reads the workbook it wrote; a link, a FIFO or a device put in its place is
  // unreadable and left as it is.
  const Outcome unreadable{
      Severity::error,
      "Workbook Unreadable, Numerical Result for Run 2 Not Saved!\nPlease Check the Excel File!"};
  const fs::path real_book = base.path() / "copy.xlsx";
  fs::copy_file(book, real_book);
  const std::function<void()> occupants[] = {
      [&] { fs::create_symlink(real_book, book); },
      [&] { ASSERT_EQ(::mkfifo(book.c_str(), 0600), 0); },
      [&] { fs::create_symlink("/dev/zero", book); },
  };
  for (const auto& occupy : occupants) {
    fs::remove(book);
    occupy();
    const testing::Watchdog watchdog("saving over " + book);
    EXPECT_EQ(save(1, 4.5), (std::vector<Outcome>{unreadable}));
    EXPECT_EQ(
        differences(read_back(base.path(), real_book.string())["cells"]["Result"].get<CellMap>(),
                    worked_layout(1, 0.25)),
        "");
  }
}

TEST_F(ResultFiles, AFullDiskSaysSoWithTheSystemsReason) {
  testing::SmallDisk disk(128 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  folder = results_folder(disk.path().string(), "Data");
  book = workbook_path(folder, "Data");
  fs::create_directories(folder);
  {
    std::ofstream filler(folder + "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  const auto shown = save(0, 0.123);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0],
            (Outcome{Severity::error, "Disk Full, Graphical Result for Run 1 Not Saved!"}));
  EXPECT_EQ(shown[1], (Outcome{Severity::error,
                               "Disk Full, Numerical Result for Run 1 Not Saved!\n"
                               "Please Free Space on the Disk!"}));
  for (const Outcome& s : shown)
    EXPECT_NE(s.reason.find("No space left on device"), std::string::npos) << s.reason;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
      << "only the filler: no cut-off file, no temporary";
}

// A read-only disk is named as such, for a folder of earlier runs and for a new name whose
// lock cannot be made, never as a file left open in a spreadsheet program.
TEST_F(ResultFiles, AReadOnlyDiskIsNamedAsTheCause) {
  testing::SmallDisk disk(1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  folder = results_folder(disk.path().string(), "Data");
  book = workbook_path(folder, "Data");
  ASSERT_EQ(save(0).back().severity, Severity::ok);
  const std::string run1 = bytes_of(book);
  if (!disk.make_read_only()) GTEST_SKIP() << "cannot make the file system read-only";

  EXPECT_EQ(save(1),
            (std::vector<Outcome>{
                {Severity::error, "Read-Only File System, Graphical Result for Run 2 Not Saved!"},
                {Severity::error,
                 "Read-Only File System, Numerical Result for Run 2 Not Saved!\n"
                 "Please Choose a Writable Results Location!"}}));
  EXPECT_EQ(bytes_of(book), run1);

  FileLock lock;
  const auto refused = lock_results_folder(results_folder(disk.path().string(), "New"), lock);
  ASSERT_NE(refused, std::nullopt);
  EXPECT_EQ(refused->text, "Folder " + (disk.path() / "Results" / "Velmora_New").string() +
                               " Cannot Be Locked (Read-Only File System)!\n Please Choose "
                               "Another Results Folder!");
  EXPECT_NE(refused->reason.find("Read-Only File System"), std::string::npos) << refused->reason;
}

TEST_F(ResultFiles, BlocksEndAtTheSheetsLastColumn) {
  ASSERT_TRUE(block_fits(2047));
  ASSERT_FALSE(block_fits(2048));
  save(0, 0.123);
  // Run 2048 is the last whose block fits: columns XEW to XFB.
  EXPECT_EQ(save(2047, 1.0), (std::vector<Outcome>{{Severity::ok, "Run #2048  Runtime: 1.000s"}}));
  const auto cells =
      read_back(base.path(), book, {"B1", "XEX1", "XFB16", "XFC1", "XFD1"})["cells"]["Result"];
  EXPECT_EQ(cells, (nlohmann::json{{"B1", "s:x (EtOH)"}, {"XEX1", "s:x (EtOH)"}, {"XFB16", n(4)}}));
  const std::string before = bytes_of(book);
  EXPECT_EQ(save(2048, 1.0),
            (std::vector<Outcome>{{Severity::error,
                                   "Workbook Full, Numerical Result for Run 2049 Not Saved!\n"
                                   "Please Restart With a New Simulation Name!"}}));
  EXPECT_EQ(bytes_of(book), before);
  EXPECT_EQ(pictures.back(), folder + "Velmora_Data_Graph_Run2049.png");
}

}  // namespace
}  // namespace velmora
