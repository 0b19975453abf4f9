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
  Table trays;            // tray table: x, y, T per stage
  Table column_settings;  // "Column Settings"
  Table run_info;         // "Run Info"
  Table enriching;        // "Enriching Section"
  Table stripping;        // "Stripping Section"
  Table column_design;    // "Column Design"
};

}  // namespace velmora
