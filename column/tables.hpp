// The six result tables of a run, as labelled cells, ready for the workbook and the printout.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace velmora {

// One table value: a whole number, a real, or a text.
using Cell = std::variant<long long, double, std::string>;

struct Table {
  std::vector<std::string> column_labels;  // one or three value-column labels
  std::vector<std::string> row_labels;     // one per item
  std::vector<std::vector<Cell>> rows;     // rows[i]: the values of row_labels[i]
};

// In the order the run builds them.
struct RunResults {
  Table Data;                // tray table: x, y, T per stage
  Table setting_data;        // "Column Settings"
  Table simulation_data;     // "Run Info"
  Table enrich_data;         // "Enriching Section"
  Table strip_data;          // "Stripping Section"
  Table column_design_data;  // "Column Design"
};

}  // namespace velmora
