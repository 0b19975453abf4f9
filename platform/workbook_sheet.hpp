// A worksheet held as its own text: the rows' places in it, the parts around the rows as a tree,
// and a tree of its own for each row written to. Writing cells, column widths and the
// dimension; the sheet's XML as it stands.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "platform/workbook.hpp"

namespace velmora::xlsx {

// Bounds of the written cells of a sheet, kept in <dimension>.
struct Bounds {
  int top = -1, left = -1, bottom = -1, right = -1;
  bool empty() const { return top < 0; }
  void add(int row, int column) {
    if (empty()) {
      top = bottom = row;
      left = right = column;
      return;
    }
    top = std::min(top, row);
    bottom = std::max(bottom, row);
    left = std::min(left, column);
    right = std::max(right, column);
  }
  std::string ref() const {
    if (empty()) return "A1";
    if (top == bottom && left == right) return cell_name(top, left);
    return cell_name(top, left) + ":" + cell_name(bottom, right);
  }
};

// A row of a sheet that was read: its bytes in the sheet's source until it is written to, then
// a node of its own.
struct RowItem {
  int row;            // 0-based
  std::size_t lead;   // start of what stands between the row before and this one
  std::size_t begin;  // the row's bytes in the source: [begin, end)
  std::size_t end;
  pugi::xml_node node;  // once written to (or new), a child of Sheet::edited's root
};

// A sheet is held as its own text, the rows in order; only what is written to is parsed.
struct Sheet {
  std::string name;
  std::string part;
  bool loaded = false;                           // read on the first write
  std::string source;                            // the part as read (UTF-8)
  std::unique_ptr<pugi::xml_document> skeleton;  // the part with <sheetData> emptied
  pugi::xml_node data;                           // <sheetData> in the skeleton
  std::unique_ptr<pugi::xml_document> edited;    // the rows written to
  std::vector<RowItem> rows;                     // by row number
  std::size_t tail = 0, data_end = 0;            // what follows the last row in <sheetData>
  std::string prefix;                            // namespace prefix of the sheet's elements
  Bounds bounds;
};

// The row's node, parsed from its bytes on its first write; references it left out are
// written in, so that every later write finds its place by reference alone.
pugi::xml_node edit_row(Sheet& s, RowItem& item);

// The row's node to write to, added in its place when the sheet has no such row.
pugi::xml_node row_node(Sheet& s, int row);

// An empty cell at (row, column), the one there emptied (its style stays) or a new one in its
// place. `formula_dropped` says whether what was emptied held a formula: the package's
// calculation chain then no longer holds.
pugi::xml_node cell_node(Sheet& s, int row, int column, bool& formula_dropped);

// Width of a 0-based column in the sheet's <cols>.
void column_width(Sheet& s, int column, double width);

// The sheet's XML as it stands: the skeleton with the rows put back into <sheetData>.
std::string sheet_text(Sheet& s);

}  // namespace velmora::xlsx
