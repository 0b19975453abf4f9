// How a sheet writes its cells: names of cells and columns ("AB10"), row numbers, cell text
// with the sheet's own escapes, numbers in shortest digits, attribute text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::xlsx {

// Column letters of a 0-based column: 0 -> "A", 26 -> "AA".
std::string column_letters(int column);

// 0-based row and column of a cell reference such as "AB10"; nullopt when malformed or
// outside a sheet.
struct CellRef {
  int row;
  int column;
};
std::optional<CellRef> parse_ref(std::string_view ref);

// A row's 1-based "r" as a 0-based row: decimal digits only, within the sheet.
bool parse_row_number(std::string_view text, int& row);

// Characters XML 1.0 cannot carry go in the sheet's own escape, _xHHHH_; an underscore that
// would read as the start of such an escape is escaped itself.
std::string escape_cell_text(std::string_view text);

// Shortest round-trip digits.
std::string number_digits(double value);

// Text for an attribute value between double quotes.
std::string xml_attr_text(std::string_view s);

}  // namespace velmora::xlsx
