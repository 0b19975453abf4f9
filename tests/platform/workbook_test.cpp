// The .xlsx layer, read back by openpyxl: cells of a new workbook, a workbook from another
// program kept whole around our edits, files that are no workbook, and saves that fail.
#include "platform/workbook.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/files.hpp"

namespace velmora::xlsx {
namespace {

namespace fs = std::filesystem;
using velmora::testing::bytes_of;
using velmora::testing::TempDir;
using velmora::testing::WriteLock;

// Every cell of every sheet as "s:text" or "n:number", the sheet names, the bold cells, the
// <dimension> of each sheet, and whether rows and cells stand in order in the sheet XML.
constexpr const char* kReader = R"PY(
import json, re, sys, zipfile
import xml.etree.ElementTree as ET
from openpyxl import load_workbook
path = sys.argv[1]
wb = load_workbook(path)
out = {"sheets": wb.sheetnames, "cells": {}, "bold": {}}
for ws in wb.worksheets:
    cells, bold = {}, []
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                cells[c.coordinate] = ("n:" + repr(float(c.value))) if isinstance(c.value, (int, float)) else "s:" + str(c.value)
            if c.font is not None and c.font.b:
                bold.append(c.coordinate)
    out["cells"][ws.title] = cells
    out["bold"][ws.title] = bold
out["dimension"] = {ws.title: ws.calculate_dimension() for ws in load_workbook(path, read_only=True).worksheets}
def col(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n
ns = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
ordered = True
with zipfile.ZipFile(path) as z:
    for name in z.namelist():
        if name.startswith("xl/worksheets/") and name.endswith(".xml"):
            last_row = 0
            for row in ET.fromstring(z.read(name)).iter(ns + "row"):
                r = int(row.get("r"))
                ordered = ordered and r > last_row
                last_row, last_col = r, 0
                for c in row.iter(ns + "c"):
                    m = re.fullmatch(r"([A-Z]+)(\d+)", c.get("r"))
                    ordered = ordered and int(m.group(2)) == r and col(m.group(1)) > last_col
                    last_col = col(m.group(1))
out["ordered"] = ordered
print(json.dumps(out))
)PY";

// An openpyxl workbook as a spreadsheet program leaves it: shared strings, styles, a formula,
// a second sheet.
constexpr const char* kForeignWriter = R"PY(
import sys
from openpyxl import Workbook
from openpyxl.styles import Font
wb = Workbook()
ws = wb.active
ws.title = "Result"
ws["A1"] = "kept text"
ws["A2"] = "styled"
ws["A2"].font = Font(b=True)
ws["B2"] = 3.5
ws["C3"] = "=B2*2"
ws["D3"] = "bold kept"
ws["D3"].font = Font(b=True)
wb.create_sheet("Notes")["A1"] = "note"
wb.save(sys.argv[1])
)PY";

std::string python(const TempDir& dir, const char* script, const fs::path& arg) {
  return testing::run_python(dir.path(), script, {arg.string()});
}

nlohmann::json read_back(const TempDir& dir, const fs::path& book) {
  const auto text = python(dir, kReader, book);
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << text;
  return parsed;
}

std::map<std::string, std::string> cells_of(const nlohmann::json& book, const std::string& sheet) {
  return book.at("cells").at(sheet).get<std::map<std::string, std::string>>();
}

// Python's repr of a float is its shortest round-trip form, as is ours.
std::string n(double v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return "n:" + s;
}

TEST(Workbook, NewWorkbookHoldsCellsInOrderWhateverTheOrderOfWriting) {
  TempDir dir;
  auto book = Workbook::create("Result");
  book.set_number("Result", 4, 2, 0.1);
  book.set_text("Result", 0, 0, "written over");
  book.set_text("Result", 0, 27, "T (°C) & <x>");
  book.set_number("Result", 4, 0, 1e-05);
  book.set_number("Result", 1, 1, 7);
  book.set_number("Result", 0, 0, 2.87);  // text cell becomes a number
  book.set_text("Result", 2, 3, " padded ");
  book.set_number("Result", 6, 1, 123456789.123456789);
  book.set_number("Result", 6, 2, std::nan(""));
  const fs::path path = dir.path() / "new.xlsx";
  book.save(path);

  const auto got = read_back(dir, path);
  EXPECT_EQ(got["sheets"], nlohmann::json::array({"Result"}));
  const std::map<std::string, std::string> want{
      {"A1", n(2.87)},
      {"AB1", "s:T (°C) & <x>"},
      {"B2", n(7)},
      {"D3", "s: padded "},
      {"A5", n(1e-05)},
      {"C5", n(0.1)},
      {"B7", n(123456789.123456789)},
      {"C7", "s:#NUM!"},
  };
  EXPECT_EQ(cells_of(got, "Result"), want);
  EXPECT_EQ(got["dimension"]["Result"], "A1:AB7");
  EXPECT_TRUE(got["ordered"].get<bool>());
}

// The text cells of the first sheet as the sheet's readers take them: openpyxl's value with the
// sheet's _xHHHH_ escapes undone by openpyxl's own helper (it leaves that step to its callers).
constexpr const char* kUnescapingReader = R"PY(
import json, sys
from openpyxl import load_workbook
from openpyxl.utils.escape import unescape
ws = load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps({c.coordinate: unescape(c.value) for row in ws.iter_rows() for c in row
                  if isinstance(c.value, str)}))
)PY";

TEST(Workbook, TextThatNeedsEscapingReadsBackAsWritten) {
  // XML's own characters, blanks at the ends, characters XML 1.0 cannot carry, and text that
  // looks like the sheet's _xHHHH_ escape must all come back to the letter.
  const std::string texts[] = {
      "a < b & c > d \"q\" 'a'", "  two blanks either end  ", "bell\x07, \x01 and \x1F",
      "tab\tand\nnew line",      "_x0041_ is not A",          "_x00_ and _xZZZZ_ stay",
      "\x02_x0042_\x03",
  };
  TempDir dir;
  auto book = Workbook::create("Result");
  std::map<std::string, std::string> want;
  for (int i = 0; i < static_cast<int>(std::size(texts)); ++i) {
    book.set_text("Result", i, 0, texts[i]);
    want["A" + std::to_string(i + 1)] = texts[i];
  }
  const fs::path path = dir.path() / "escapes.xlsx";
  book.save(path);
  const std::string text = python(dir, kUnescapingReader, path);
  const auto got = nlohmann::json::parse(text, nullptr, false);
  ASSERT_FALSE(got.is_discarded()) << text;
  EXPECT_EQ((got.get<std::map<std::string, std::string>>()), want);
}

TEST(Workbook, EditKeepsWhatAnotherProgramWrote) {
  TempDir dir;
  const fs::path path = dir.path() / "foreign.xlsx";
  python(dir, kForeignWriter, path);

  auto book = Workbook::open(path);
  EXPECT_EQ(book.sheet_names(), (std::vector<std::string>{"Result", "Notes"}));
  book.set_text("Result", 0, 8, "new block");   // right of the existing cells: I1
  book.set_number("Result", 1, 0, 9.25);        // over a bold shared-string cell: A2
  book.set_text("Result", 2, 2, "no formula");  // over the formula: C3
  book.set_number("Result", 5, 1, 42);          // a new row at the end: B6
  book.set_number("Result", 1, 4, 0.5);         // inside an existing row: E2
  book.save(path);

  const auto got = read_back(dir, path);
  EXPECT_EQ(got["sheets"], nlohmann::json::array({"Result", "Notes"}));
  const std::map<std::string, std::string> want{
      {"A1", "s:kept text"}, {"I1", "s:new block"},  {"A2", n(9.25)},       {"B2", n(3.5)},
      {"E2", n(0.5)},        {"C3", "s:no formula"}, {"D3", "s:bold kept"}, {"B6", n(42)},
  };
  EXPECT_EQ(cells_of(got, "Result"), want);
  EXPECT_EQ(cells_of(got, "Notes"), (std::map<std::string, std::string>{{"A1", "s:note"}}));
  // A written-over cell keeps its style; an untouched styled cell keeps its own.
  EXPECT_EQ(got["bold"]["Result"], nlohmann::json::array({"A2", "D3"}));
  EXPECT_EQ(got["dimension"]["Result"], "A1:I6");
  EXPECT_TRUE(got["ordered"].get<bool>());
}

// Custom column widths as (min, max, width) from the sheet's own <cols>, in file order, and
// the width openpyxl reads for each lettered column.
constexpr const char* kWidthReader = R"PY(
import json, sys, zipfile, re
from openpyxl import load_workbook
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
cols = [[int(re.search(r'min="(\d+)"', c).group(1)), int(re.search(r'max="(\d+)"', c).group(1)),
         float(re.search(r'width="([^"]+)"', c).group(1))] for c in re.findall(r"<col [^>]*>", xml)]
ws = load_workbook(sys.argv[1])["Result"]
print(json.dumps({"cols": cols, "before_data": xml.find("<cols>") < xml.find("<sheetData"),
                  "A1": ws["A1"].value}))
)PY";

constexpr const char* kRangeWriter = R"PY(
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "Result"
ws["A1"] = "kept"
d = ws.column_dimensions["B"]
d.width, d.min, d.max = 30, 2, 6
wb.save(sys.argv[1])
)PY";

TEST(Workbook, ColumnWidthsGoIntoSortedNonOverlappingRanges) {
  TempDir dir;
  const fs::path fresh = dir.path() / "fresh.xlsx";
  auto book = Workbook::create("Result");
  book.set_text("Result", 0, 0, "kept");
  book.set_column_width("Result", 8, 12);
  book.set_column_width("Result", 0, 20.5);
  book.set_column_width("Result", 4, 9);
  book.set_column_width("Result", 4, 23);  // the same column again: one entry
  book.save(fresh);
  auto got = nlohmann::json::parse(python(dir, kWidthReader, fresh));
  EXPECT_EQ(got["cols"], nlohmann::json::parse("[[1,1,20.5],[5,5,23.0],[9,9,12.0]]"));
  EXPECT_TRUE(got["before_data"].get<bool>());
  EXPECT_EQ(got["A1"], "kept");

  // A range another program wrote keeps its width on the columns not set.
  const fs::path foreign = dir.path() / "range.xlsx";
  python(dir, kRangeWriter, foreign);
  book = Workbook::open(foreign);
  book.set_column_width("Result", 3, 15);  // D, inside B..F
  book.set_column_width("Result", 5, 18);  // F, the range's last column
  book.save(foreign);
  got = nlohmann::json::parse(python(dir, kWidthReader, foreign));
  EXPECT_EQ(got["cols"], nlohmann::json::parse("[[2,3,30.0],[4,4,15.0],[5,5,30.0],[6,6,18.0]]"));
  EXPECT_EQ(got["A1"], "kept");
  EXPECT_THROW(book.set_column_width("Result", kMaxColumn + 1, 10), std::out_of_range);
}

TEST(Workbook, RefusesWhatIsNotAWorkbook) {
  TempDir dir;
  const fs::path text = dir.path() / "text.xlsx";
  std::ofstream(text) << "not a zip";
  const fs::path empty = dir.path() / "empty.xlsx";
  std::ofstream{empty};
  const fs::path folder = dir.path() / "folder.xlsx";
  fs::create_directory(folder);
  const fs::path plain_zip = dir.path() / "plain.zip";
  python(dir, "import sys, zipfile\nzipfile.ZipFile(sys.argv[1], 'w').writestr('a.txt', 'hi')\n",
         plain_zip);

  // Only a regular file is read, and opening never waits: a FIFO, a device or a link at the
  // name is no workbook.
  const fs::path fifo = dir.path() / "fifo.xlsx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = dir.path() / "link.xlsx";
  Workbook::create("Result").save(dir.path() / "real.xlsx");
  fs::create_symlink(dir.path() / "real.xlsx", link);

  const struct {
    fs::path path;
    WorkbookError::Kind kind;
    int code;
  } cases[] = {
      {fifo, WorkbookError::Kind::format, 0},
      {"/dev/zero", WorkbookError::Kind::format, 0},
      {link, WorkbookError::Kind::format, 0},
      {dir.path() / "missing.xlsx", WorkbookError::Kind::file, ENOENT},
      {folder, WorkbookError::Kind::format, 0},
      {text, WorkbookError::Kind::format, 0},
      {empty, WorkbookError::Kind::format, 0},
      {plain_zip, WorkbookError::Kind::format, 0},
  };
  for (const auto& c : cases) {
    const testing::Watchdog watchdog("opening " + c.path.string());
    try {
      Workbook::open(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const WorkbookError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.path << ": " << e.what();
      EXPECT_EQ(e.code(), c.code) << c.path;
      EXPECT_NE(std::string(e.what()).find(c.path.string()), std::string::npos) << e.what();
    }
  }
}

// Puts a whole sheet of our making, in the given encoding, in place of the sheet's own ("`"
// stands for "'", which the command line cannot carry).
constexpr const char* kSheetWriter = R"PY(
import sys, zipfile
path, sheet, encoding = sys.argv[1], sys.argv[2].replace("`", "'"), sys.argv[3]
with zipfile.ZipFile(path) as z:
    parts = {n: z.read(n) for n in z.namelist()}
parts["xl/worksheets/sheet1.xml"] = sheet.encode(encoding)
with zipfile.ZipFile(path, "w") as z:
    for n, b in parts.items():
        z.writestr(n, b)
)PY";

// A sheet of the main namespace around rows of our making.
std::string sheet_of_rows(const std::string& rows) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas."
         "openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
         rows + "</sheetData></worksheet>";
}

TEST(Workbook, RowAndCellNumbersOutsideTheSheetOrOutOfOrderMakeItUnreadable) {
  TempDir dir;
  const fs::path path = dir.path() / "book.xlsx";
  const struct {
    const char* rows;
    bool readable;
  } cases[] = {
      {R"(<row r="-2147483648"><c r="A1"><v>1</v></c></row>)", false},
      {R"(<row r="2147483647"/><row><c><v>1</v></c></row>)", false},
      {R"(<row r="1048576"/><row><c><v>1</v></c></row>)", false},
      {R"(<row r="1048577"/>)", false},
      {R"(<row r="0"/>)", false},
      {R"(<row r="1x"/>)", false},
      {R"(<row r="3"/><row r="2"/>)", false},
      {R"(<row r="2"/><row r="2"/>)", false},
      {R"(<row r="1"><c r="B1"/><c r="A1"/></row>)", false},
      {R"(<row r="1"><c r="A2"/></row>)", false},
      {R"(<row r="1"><c r="XFE1"/></row>)", false},
      {R"(<row r="1"><c r="XFD1"/><c/></row>)", false},
      {R"(<row r="1"><c r="A99999999999"/></row>)", false},
      // Markup that is not well-formed, and a document type declaration.
      {R"(<row r="1"><c r="A1"></row></c>)", false},
      {R"(<row r="1" o:x="1><c r="A1"/></row>)", false},
      {R"(<row r="1"/><!-- not closed)", false},
      {R"(<!DOCTYPE row><row r="1"/>)", false},
      {R"(<rows r="1"><c r="A1"/></row>)", false},
      // A comment is closed only by a "-->" after its opening.
      {R"(<!--> <row r="9"/> --><row r="1"/>)", true},
      // References may be left out: rows and cells then follow on from the one before.
      {R"(<row><c><v>1</v></c><c r="C1"/></row><row r="4"><c r="B4"/><c/></row><row/>)", true},
      {R"(<row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    Workbook::create("Result").save(path);
    testing::run_python(dir.path(), kSheetWriter, {path.string(), sheet_of_rows(c.rows), "utf-8"});
    auto book = Workbook::open(path);
    if (!c.readable) {
      try {
        book.set_text("Result", 0, 1, "x");
        ADD_FAILURE() << "written into";
      } catch (const WorkbookError& e) {
        EXPECT_EQ(e.kind(), WorkbookError::Kind::format) << e.what();
      }
      continue;
    }
    book.set_text("Result", 0, 1, "x");
    book.save(path);
    EXPECT_EQ(testing::run_python(dir.path(),
                                  "import sys\nfrom openpyxl import load_workbook\n"
                                  "print(load_workbook(sys.argv[1])['Result']['B1'].value)\n",
                                  {path.string()}),
              "x\n");
  }
}

// The cells openpyxl reads from the first sheet, and the sheet's XML as saved.
constexpr const char* kSheetReader = R"PY(
import json, sys, zipfile
from openpyxl import load_workbook
ws = load_workbook(sys.argv[1]).worksheets[0]
cells = {c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None}
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode("utf-8")
print(json.dumps({"cells": cells, "xml": xml}))
)PY";

// Sheets as other programs lay them out: what is not written to keeps its bytes (comments,
// processing instructions, markup-like text, prefixes, attributes of other namespaces), rows
// and cells without references are found by position, and other encodings are read.
TEST(Workbook, SheetsOfOtherLayoutsAreWrittenIntoInPlace) {
  TempDir dir;
  const fs::path path = dir.path() / "book.xlsx";
  const std::string main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string row4 = R"(<x:row r="4" spans="1:2" o:note=`a>b "quoted"` xmlns:o="urn:other">)"
                           R"(<x:c r="B4"><x:v>4</x:v></x:c></x:row>)";
  const struct {
    const char* what;
    std::string sheet;
    const char* encoding;
    std::vector<std::string> kept;  // pieces of the sheet that must come back byte for byte
    nlohmann::json cells;           // what the sheet held, and A3 after 33 is written over it
  } cases[] = {
      {"laid out, prefixed",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<x:worksheet xmlns:x=\"" +
           main_ns +
           "\">\n  <x:dimension ref=\"A1:B4\"/>\n  <x:sheetData>\n"
           "    <!-- a comment with <x:row r=\"7\"> in it -->\n"
           "    <x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>one &amp; &lt;row&gt;"
           "<![CDATA[</x:row>]]></x:t></x:is></x:c></x:row>\n"
           "    <?pi <x:row r=\"9\"/> ?>\n    " +
           row4 + "\n  </x:sheetData>\n</x:worksheet>\n",
       "utf-8",
       {"<!-- a comment with <x:row r=\"7\"> in it -->", "<?pi <x:row r=\"9\"/> ?>", row4},
       {{"A1", "one & <row></x:row>"}, {"B4", 4}, {"A3", 33}}},
      {"references left out",
       "<worksheet xmlns=\"" + main_ns +
           "\"><sheetData><row><c t=\"inlineStr\"><is><t>one "
           "&amp; &lt;row&gt;</t></is></c></row><row/><row><c><v>3</v></c><c><v>4</v></c></row>"
           "<row><c><v>7</v></c></row></sheetData><pageMargins left=\"1\" right=\"1\" top=\"1\" "
           "bottom=\"1\" header=\"0\" footer=\"0\"/></worksheet>",
       "utf-8",
       {"<row><c><v>7</v></c></row>"},
       {{"A1", "one & <row>"}, {"A3", 33}, {"B3", 4}, {"A4", 7}}},
      {"no rows",
       "<worksheet xmlns=\"" + main_ns +
           "\"><sheetData/><pageMargins left=\"1\" right=\"1\" "
           "top=\"1\" bottom=\"1\" header=\"0\" footer=\"0\"/></worksheet>",
       "utf-8",
       {},
       {{"A3", 33}}},
      {"Latin-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet xmlns=\"" + main_ns +
           "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>caf\u00e9</t></is></c>"
           "</row><row r=\"3\"><c r=\"B3\"><v>3</v></c></row></sheetData></worksheet>",
       "latin-1",
       {},
       {{"A1", "caf\u00e9"}, {"B3", 3}, {"A3", 33}}},
      {"UTF-16",
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet xmlns=\"" + main_ns +
           "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>caf\u00e9</t></is></c>"
           "</row><row r=\"3\"><c r=\"B3\"><v>3</v></c></row></sheetData></worksheet>",
       "utf-16",
       {},
       {{"A1", "caf\u00e9"}, {"B3", 3}, {"A3", 33}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workbook::create("Result").save(path);
    testing::run_python(dir.path(), kSheetWriter, {path.string(), c.sheet, c.encoding});
    auto book = Workbook::open(path);
    book.set_text("Result", 0, 2, "right");  // C1, in the first row
    book.set_number("Result", 1, 0, 2.5);    // A2, a row between
    book.set_number("Result", 2, 0, 33);     // A3
    book.set_number("Result", 4, 1, 5);      // B5, after the last row
    book.save(path);

    const auto got = nlohmann::json::parse(python(dir, kSheetReader, path));
    nlohmann::json want = c.cells;
    want.update({{"C1", "right"}, {"A2", 2.5}, {"B5", 5}});
    EXPECT_EQ(got["cells"], want);
    const std::string xml = got["xml"];
    for (auto piece : c.kept) {
      std::replace(piece.begin(), piece.end(), '`', '\'');
      EXPECT_NE(xml.find(piece), std::string::npos) << piece;
    }
  }
}

// Puts <cols> before the sheet's data, or (for "dup") adds a second entry of a name.
constexpr const char* kColsOrDuplicateWriter = R"PY(
import sys, zipfile, warnings
warnings.simplefilter("ignore")
path, cols = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(path) as z:
    parts = [(n, z.read(n)) for n in z.namelist()]
if cols == "dup":
    parts.append(("xl/styles.xml", dict(parts)["xl/styles.xml"]))
else:
    parts = [(n, b.replace(b"<sheetData", cols.encode() + b"<sheetData") if n == "xl/worksheets/sheet1.xml" else b) for n, b in parts]
with zipfile.ZipFile(path, "w") as z:
    for n, b in parts:
        z.writestr(n, b)
)PY";

TEST(Workbook, DuplicateEntriesAndBadColumnBoundsAreRefusedOnOpening) {
  TempDir dir;
  const fs::path path = dir.path() / "book.xlsx";
  const struct {
    const char* cols;
    bool readable;
  } cases[] = {
      {"dup", false},
      {R"(<cols><col min="0" max="1" width="3"/></cols>)", false},
      {R"(<cols><col min="a" max="1" width="3"/></cols>)", false},
      {R"(<cols><col min="1" max="1.5" width="3"/></cols>)", false},
      {R"(<cols><col max="2" width="3"/></cols>)", false},
      {R"(<cols><col min="3" max="2" width="3"/></cols>)", false},
      {R"(<cols><col min="1" max="16385" width="3"/></cols>)", false},
      {R"(<cols><col min="1" max="16384" width="3"/></cols>)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cols);
    Workbook::create("Result").save(path);
    testing::run_python(dir.path(), kColsOrDuplicateWriter, {path.string(), c.cols});
    // What the batch reads before its first run: the package and the sheet's extent.
    const auto read = [&] { return Workbook::open(path).last_column("Result"); };
    if (!c.readable) {
      try {
        read();
        ADD_FAILURE() << "accepted";
      } catch (const WorkbookError& e) {
        EXPECT_EQ(e.kind(), WorkbookError::Kind::format) << e.what();
      }
      continue;
    }
    auto book = Workbook::open(path);
    book.set_column_width("Result", 2, 9.5);
    EXPECT_NO_THROW(book.save(path));
  }
}

TEST(Workbook, ZipBombsAreRefusedBeforeTheyExpand) {
  TempDir dir;
  const fs::path path = dir.path() / "book.xlsx";
  // Many entries, and parts that expand far beyond any results workbook (zeros deflate to
  // about a thousandth of their size).
  const char* bombs[] = {
      "for i in range(5000): z.writestr('xl/media/e%d.bin' % i, b'')",
      "for i in range(3): z.writestr('xl/media/zeros%d.bin' % i, bytes(100 << 20))",
  };
  for (const char* bomb : bombs) {
    SCOPED_TRACE(bomb);
    Workbook::create("Result").save(path);
    const std::string script = std::string(
                                   "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'a', "
                                   "zipfile.ZIP_DEFLATED) as z:\n    ") +
                               bomb + "\n";
    testing::run_python(dir.path(), script.c_str(), {path.string()});
    ASSERT_LT(fs::file_size(path), 4u << 20);
    try {
      Workbook::open(path);
      ADD_FAILURE() << "opened";
    } catch (const WorkbookError& e) {
      EXPECT_EQ(e.kind(), WorkbookError::Kind::format) << e.what();
    }
  }
}

TEST(Workbook, RefusesCellsAndSheetsASpreadsheetCannotHold) {
  auto book = Workbook::create("Result");
  EXPECT_THROW(book.set_text("Other", 0, 0, "x"), WorkbookError);
  EXPECT_THROW(book.set_number("Result", 0, kMaxColumn + 1, 1), std::out_of_range);
  EXPECT_THROW(book.set_number("Result", kMaxRow + 1, 0, 1), std::out_of_range);
  EXPECT_THROW(book.set_text("Result", -1, 0, "x"), std::out_of_range);
  EXPECT_NO_THROW(book.set_number("Result", kMaxRow, kMaxColumn, 1));
  EXPECT_THROW(Workbook::create("a/b"), std::invalid_argument);
  EXPECT_THROW(Workbook::create(""), std::invalid_argument);
  EXPECT_EQ(cell_name(kMaxRow, kMaxColumn), "XFD1048576");
  EXPECT_EQ(cell_name(9, 27), "AB10");
}

// A sheet of results another program filled: `rows` rows of a number and a text each.
constexpr const char* kLargeSheetWriter = R"PY(
import sys, zipfile
path, rows = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(path) as z:
    parts = {n: z.read(n) for n in z.namelist()}
row = '<row r="%d"><c r="A%d"><v>%d.25</v></c><c r="B%d" t="inlineStr"><is><t>stage %d</t></is></c></row>'
data = "".join(row % (i, i, i, i, i) for i in range(1, rows + 1))
parts["xl/worksheets/sheet1.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns='
    '"http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' + data +
    '</sheetData></worksheet>').encode()
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for n, b in parts.items():
        z.writestr(n, b)
print(len(parts["xl/worksheets/sheet1.xml"]))
)PY";

// Memory follows the sheet's XML, not a tree of it: opening a large sheet, adding a block to
// the right of its cells and saving it stays within a few times the XML (the peak resident
// size of a child process that does only that, generously bounded).
TEST(Workbook, ALargeSheetIsEditedInLittleMoreMemoryThanItsXml) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer keeps freed memory and pads every allocation";
#endif
  TempDir dir;
  const fs::path path = dir.path() / "book.xlsx";
  Workbook::create("Result").save(path);
  const std::string xml_size =
      testing::run_python(dir.path(), kLargeSheetWriter, {path.string(), "900000"});
  const long xml_kib = std::stol(xml_size) / 1024;
  ASSERT_GT(xml_kib, 80 * 1024);

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    try {
      auto book = Workbook::open(path);
      const int column = book.last_column("Result") + 1;
      for (int row = 0; row < 60; ++row) book.set_number("Result", row, column, row + 0.5);
      book.save(path);
      ::_exit(0);
    } catch (...) {
      ::_exit(1);
    }
  }
  int status = 0;
  rusage usage{};
  ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LT(usage.ru_maxrss, 4 * xml_kib + 64 * 1024) << "peak resident size in KiB";

  const std::string check =
      testing::run_python(dir.path(),
                          "import sys\nfrom openpyxl import load_workbook\n"
                          "ws = load_workbook(sys.argv[1], read_only=True)['Result']\n"
                          "rows = list(ws.iter_rows(min_row=1, max_row=2, values_only=True))\n"
                          "print(rows[0][:3], rows[1][:3], ws.max_row)\n",
                          {path.string()});
  EXPECT_EQ(check, "(1.25, 'stage 1', 0.5) (2.25, 'stage 2', 1.5) 900000\n");
}

// Puts the sheet XML of a file into the package, as another program might have left it.
constexpr const char* kSheetFileWriter = R"PY(
import sys, zipfile
path, sheet = sys.argv[1], open(sys.argv[2], "rb").read()
with zipfile.ZipFile(path) as z:
    parts = {n: z.read(n) for n in z.namelist()}
parts["xl/worksheets/sheet1.xml"] = sheet
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for n, b in parts.items():
        z.writestr(n, b)
)PY";

// Reading and writing a sheet is linear in its size whatever fills it: a sheet of twice the
// markup of one kind takes well under four times as long to open, edit and save. (Each
// kind once took time growing with the square of its count: a small file, hours of work.)
TEST(Workbook, HostileMarkupCostsTimeInProportionToItsSize) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's quarantine and shadow memory make the time of an "
                  "allocation depend on what was freed before it";
#endif
  TempDir dir;
  const std::string main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const auto repeat = [](int n, const auto& piece) {
    std::string out;
    for (int k = 0; k < n; ++k) out += piece(k);
    return out;
  };
  const struct {
    const char* what;
    int n;  // the smaller count; the larger is twice it
    std::function<std::string(int)> sheet;
  } cases[] = {
      {"processing instructions named like the writer's own marker", 60000,
       [&](int n) {
         return "<worksheet xmlns=\"" + main_ns + "\">" +
                repeat(n, [](int k) { return "<?velmora-rows-" + std::to_string(k) + "?>"; }) +
                "<sheetData/></worksheet>";
       }},
      // Fewer here: past a few hundred kB of declarations the table of prefixes outgrows the
      // caches and each lookup costs more, which is the memory's doing, not the algorithm's.
      {"namespace declarations on the root, a prefixed element for each", 10000,
       [&](int n) {
         return "<x:worksheet xmlns:x=\"" + main_ns + "\"" +
                repeat(n, [](int k) { return " xmlns:p" + std::to_string(k) + "=\"u\""; }) + ">" +
                repeat(n, [](int) { return std::string("<x:e x:a=\"1\"/>"); }) +
                "<x:sheetData/></x:worksheet>";
       }},
      {"nested elements each declaring a prefix", 40000,
       [&](int n) {
         return "<x:worksheet xmlns:x=\"" + main_ns + "\">" +
                repeat(n, [](int k) { return "<x:e xmlns:p" + std::to_string(k) + "=\"u\">"; }) +
                repeat(n, [](int) { return std::string("</x:e>"); }) +
                "<x:sheetData/></x:worksheet>";
       }},
      {"attributes on one element under a long namespace name", 40000,
       [&](int n) {
         return "<worksheet xmlns=\"" + main_ns + "\" xmlns:q=\"" + std::string(2000, 'q') +
                "\"><e" + repeat(n, [](int k) { return " q:a" + std::to_string(k) + "=\"1\""; }) +
                "/><sheetData/></worksheet>";
       }},
      {"plain nesting", 60000,
       [&](int n) {
         return "<worksheet xmlns=\"" + main_ns + "\">" +
                repeat(n, [](int) { return std::string("<e>"); }) +
                repeat(n, [](int) { return std::string("</e>"); }) + "<sheetData/></worksheet>";
       }},
  };
  // The processor time of this thread, so that other work on the machine does not count;
  // each size's quickest of five tries, the two sizes taking turns.
  const auto thread_seconds = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  };
  const auto seconds = [&](const fs::path& book) {
    const double start = thread_seconds();
    auto opened = Workbook::open(book);
    opened.set_number("Result", 0, 3, 1.5);
    opened.save(dir.path() / "out.xlsx");
    return thread_seconds() - start;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path books[2];
    for (int k = 0; k < 2; ++k) {
      books[k] = dir.path() / ("book" + std::to_string(k) + ".xlsx");
      const fs::path sheet = dir.path() / "sheet.xml";
      Workbook::create("Result").save(books[k]);
      std::ofstream(sheet, std::ios::binary) << c.sheet(c.n << k);
      testing::run_python(dir.path(), kSheetFileWriter, {books[k].string(), sheet.string()});
    }
    // Up to three rounds: a machine busy with other work can stretch one size's tries, while
    // time that grows faster than the size fails every round. A few milliseconds on top for
    // the timer's own grain.
    double took[2] = {1e9, 1e9};
    bool linear = false;
    for (int round = 0; round < 3 && !linear; ++round) {
      took[0] = took[1] = 1e9;
      for (int attempt = 0; attempt < 5; ++attempt)
        for (int k = 0; k < 2; ++k) took[k] = std::min(took[k], seconds(books[k]));
      // Twice the input costs four times the time when the work is quadratic; a linear one
      // stays well under three times, however the larger sheet fares in the caches.
      linear = took[1] <= 3.2 * took[0] + 0.005;
    }
    EXPECT_TRUE(linear) << took[0] << " s, then " << took[1] << " s";
  }
}

TEST(Workbook, FailedSaveLeavesThePreviousFileWhole) {
  TempDir dir;
  const fs::path path = dir.path() / "book.xlsx";
  auto first = Workbook::create("Result");
  first.set_text("Result", 0, 0, "first");
  first.save(path);
  ::chmod(path.c_str(), 0640);
  const std::string before = bytes_of(path);

  auto second = Workbook::open(path);
  second.set_text("Result", 0, 0, "second");
  // A locked file stops the rename after the whole package was written; a locked folder
  // stops the temporary file from being made at all.
  for (const fs::path& locked : {path, dir.path()}) {
    WriteLock lock(locked);
    if (!lock.locked()) GTEST_SKIP() << "cannot lock " << locked;
    EXPECT_THROW(second.save(path), WorkbookError) << locked;
    EXPECT_EQ(bytes_of(path), before) << locked;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "a temporary file was left beside " << path;
  }
  EXPECT_EQ(cells_of(read_back(dir, path), "Result").at("A1"), "s:first");

  // Unlocked, the same save goes through and the file keeps its permissions.
  second.save(path);
  EXPECT_EQ(cells_of(read_back(dir, path), "Result").at("A1"), "s:second");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace velmora::xlsx
