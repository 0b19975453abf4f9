// The scan of a sheet's XML: where <sheetData> lies and the bytes of each element in it, whatever
// the markup between and inside them holds, and a clear refusal of what is not a sheet.
#include "platform/sheet_scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmora::xlsx {
namespace {

// One element of the sheet data as the test expects it: its exact bytes, and whether the scan
// flagged it as a row. The defaulted equality lets whole vectors be compared with EXPECT_EQ.
struct Element {
  std::string text;
  bool row;
  bool operator==(const Element&) const = default;
};

// Cuts each element's span [begin, end) out of the XML. The spans are offsets, so xml must be the
// very string that scan_sheet was given.
std::vector<Element> elements_of(std::string_view xml, const SheetLayout& layout) {
  std::vector<Element> out;
  for (const auto& e : layout.elements)
    out.push_back({std::string(xml.substr(e.begin, e.end - e.begin)), e.row});
  return out;
}

// The bytes between data_begin and data_end. When the two are equal the result is empty, as in the
// last two cases.
std::string data_of(std::string_view xml, const SheetLayout& layout) {
  return std::string(xml.substr(layout.data_begin, layout.data_end - layout.data_begin));
}

// The expected data is the exact slice between the tags, whitespace and comments included. Only
// children of sheetData are listed, with nested ones left inside their parent's bytes.
TEST(SheetScan, FindsEachElementOfTheSheetData) {
  const struct {
    const char* name;
    std::string xml;
    std::string data;  // the content of <sheetData>
    std::vector<Element> elements;
  } cases[] = {
      {"rows with cells, one empty",
       R"(<?xml version="1.0"?><worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row>)"
       R"(<row r="2"/></sheetData></worksheet>)",
       R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"/>)",
       {{R"(<row r="1"><c r="A1"><v>1</v></c></row>)", true}, {R"(<row r="2"/>)", true}}},
      {"prefixed names, text and a comment between rows",
       "<x:worksheet xmlns:x=\"u\"><x:sheetData>\n  <x:row r=\"1\"></x:row>\n  <!-- <row> -->"
       "<?pi <row>?>\n  <x:row r=\"3\"/>\n</x:sheetData></x:worksheet>",
       "\n  <x:row r=\"1\"></x:row>\n  <!-- <row> --><?pi <row>?>\n  <x:row r=\"3\"/>\n",
       {{"<x:row r=\"1\"></x:row>", true}, {"<x:row r=\"3\"/>", true}}},
      {"markup characters inside values, CDATA and attributes",
       R"(<worksheet><sheetData><row a='x>y' b="</sheetData>"><c><is><t><![CDATA[</row>)"
       R"(</sheetData>]]></t></is></c></row></sheetData></worksheet>)",
       R"(<row a='x>y' b="</sheetData>"><c><is><t><![CDATA[</row></sheetData>]]></t></is></c></row>)",
       {{R"(<row a='x>y' b="</sheetData>"><c><is><t><![CDATA[</row></sheetData>]]></t></is></c></row>)",
         true}}},
      {"an element that is no row",
       R"(<worksheet><sheetData><row/><other><row/></other></sheetData></worksheet>)",
       R"(<row/><other><row/></other>)",
       {{"<row/>", true}, {"<other><row/></other>", false}}},
      {"a sheetData deeper than the root's children is not the sheet's",
       R"(<worksheet><extLst><sheetData><row/></sheetData></extLst><sheetData/></worksheet>)",
       "",
       {}},
      {"an empty sheetData element",
       R"(<worksheet><dimension ref="A1"/><sheetData></sheetData></worksheet>)",
       "",
       {}},
  };
  // SCOPED_TRACE adds the case's name to any failure inside the loop, so a mismatch says which
  // layout broke.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SheetLayout layout = scan_sheet(c.xml);
    EXPECT_EQ(data_of(c.xml, layout), c.data);
    EXPECT_EQ(elements_of(c.xml, layout), c.elements);
  }
  // <sheetData/> is empty where it stands: just past its tag.
  const std::string xml = "<worksheet><sheetData/><pageMargins/></worksheet>";
  // The begin offset follows the self-closing tag. "<worksheet>" is 11 bytes and "<sheetData/>"
  // 12, so both data_begin and data_end must be 23, where "<pageMargins" starts.
  const SheetLayout empty = scan_sheet(xml);
  EXPECT_EQ(empty.data_begin, xml.find("<pageMargins"));
  EXPECT_EQ(empty.data_end, empty.data_begin);
}

// Each input must throw SheetScanError, and its message must contain the given piece. The piece is
// matched as a substring, so wording around it may change freely.
TEST(SheetScan, RefusesWhatIsNoSheet) {
  const struct {
    const char* xml;
    const char* message;  // a piece of it
  } cases[] = {
      {"<worksheet><cols/></worksheet>", "no sheetData"},
      {"<worksheet/>", "no sheetData"},
      {"<worksheet></worksheet><sheetData/>", "no sheetData"},
      {"<!DOCTYPE worksheet><worksheet><sheetData/></worksheet>", "document type declaration"},
      {"<worksheet><sheetData><row>", "sheetData is not closed"},
      {"<worksheet><sheetData><row r=1/></sheetData></worksheet>", "not quoted"},
      {"<worksheet><sheetData><row r=\"1\"/></sheetData", "'>' is missing"},
      {"<worksheet><sheetData><row a=\"1\"b=\"2\"/></sheetData></worksheet>",
       "must follow a space"},
      {"<worksheet><sheetData><row a=\"1/></sheetData></worksheet>", "not closed"},
      {"<worksheet><!-- <sheetData/>", "a comment is not closed"},
      {"<worksheet><sheetData><row><c><![CDATA[x</c></row></sheetData></worksheet>",
       "a CDATA section is not closed"},
      {"<worksheet><sheetData>< row/></sheetData></worksheet>", "a name is missing"},
  };
  // No SCOPED_TRACE here: each failure message carries the XML itself.
  for (const auto& c : cases) {
    try {
      scan_sheet(c.xml);
      // Reached only if scan_sheet returned, which counts as accepting input that is no sheet. Any
      // other exception type escapes the catch, and gtest reports it as a failure of the test.
      ADD_FAILURE() << "accepted: " << c.xml;
    } catch (const SheetScanError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.xml << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace velmora::xlsx
