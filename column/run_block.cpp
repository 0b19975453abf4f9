// Where the tables of a run's block go.
#include "column/run_block.hpp"

#include <algorithm>
#include <initializer_list>

#include "column/number_text.hpp"

namespace velmora {

namespace {

void put_table(RunBlock& block, int top, int left, const Table& table) {
  for (std::size_t j = 0; j < table.column_labels.size(); ++j)
    block.cells.push_back({top, left + 1 + static_cast<int>(j), table.column_labels[j]});
  for (std::size_t i = 0; i < table.row_labels.size(); ++i) {
    const int row = top + 1 + static_cast<int>(i);
    block.cells.push_back({row, left, table.row_labels[i]});
    if (i >= table.rows.size()) continue;
    for (std::size_t j = 0; j < table.rows[i].size(); ++j)
      block.cells.push_back({row, left + 1 + static_cast<int>(j), table.rows[i][j]});
  }
}

// The row below a table placed at `top`, with one empty row between: header, items, gap.
int below(int top, const Table& table) {
  return top + 1 + static_cast<int>(table.row_labels.size()) + 1;
}

// A label column as wide as its longest label, so that no value beside it cuts a label off.
double label_width(std::initializer_list<const Table*> tables) {
  std::size_t chars = 0;
  for (const Table* t : tables)
    for (const auto& label : t->row_labels) chars = std::max(chars, text_characters(label));
  return static_cast<double>(chars) + 2;  // a little air on either side
}

}  // namespace

RunBlock run_block(const RunResults& results) {
  RunBlock block;
  put_table(block, 0, 0, results.trays);
  const int run_info_row = below(0, results.trays);
  put_table(block, run_info_row, 0, results.run_info);
  put_table(block, below(run_info_row, results.run_info), 0, results.column_settings);
  put_table(block, 0, 4, results.enriching);
  const int strip_row = below(0, results.enriching);
  put_table(block, strip_row, 4, results.stripping);
  put_table(block, below(strip_row, results.stripping), 4, results.column_design);
  block.widths = {
      {0, label_width({&results.trays, &results.run_info, &results.column_settings})},
      {4, label_width({&results.enriching, &results.stripping, &results.column_design})}};
  return block;
}

}  // namespace velmora
