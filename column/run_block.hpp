// The cells of one run's block of tables in the results workbook: where each table goes and how
// wide its label columns are. The window and the batch tool write them into the workbook file,
// the browser page into the workbook it downloads.
#pragma once

#include <vector>

#include "column/tables.hpp"

namespace velmora {

// One cell, its row and column counted from the block's top left corner.
struct BlockCell {
  int row = 0;
  int column = 0;
  Cell value;
};

struct ColumnWidth {
  int column = 0;         // from the block's first column
  double characters = 0;  // as a spreadsheet program counts a column's width
};

struct RunBlock {
  std::vector<BlockCell> cells;  // in the order they are written
  std::vector<ColumnWidth> widths;
};

// Columns one block takes, gap included: the block of the run after n runs starts at 8 n.
inline constexpr int kBlockColumns = 8;

// Left stack: the tray table, then "Run Info" and "Column Settings"; right stack, four columns
// on: the sections and the design. Each table a header row (its first cell empty), then a row
// per item, then an empty row. The two label columns as wide as their longest label.
RunBlock run_block(const RunResults& results);

}  // namespace velmora
