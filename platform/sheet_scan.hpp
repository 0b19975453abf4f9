// Where the rows of a worksheet's XML lie, found in one pass over its bytes without building a
// tree: a sheet of a million rows is then held as its own text, read in stretches, and only
// the rows written to are kept as trees.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace velmora::xlsx {

struct SheetLayout {
  // The content of <sheetData>, between its start and end tags (empty for <sheetData/>).
  std::size_t data_begin = 0;
  std::size_t data_end = 0;
  // Each element directly inside it, from its '<' to just past its last '>'; `row` for a
  // <row>. What stands between them (text, comments, processing instructions) is not listed.
  struct Span {
    std::size_t begin;
    std::size_t end;
    bool row;
  };
  std::vector<Span> elements;
};

// Thrown for text that is not well-formed, a document type declaration (a package part may
// not carry one) or a sheet without <sheetData>.
class SheetScanError : public Error {
 public:
  using Error::Error;
};

// `xml` is UTF-8. Elements are matched by their local name ("x:row" is a row). Only the
// structure up to </sheetData> is checked here; the parser that reads the parts checks the rest.
SheetLayout scan_sheet(std::string_view xml);

}  // namespace velmora::xlsx
