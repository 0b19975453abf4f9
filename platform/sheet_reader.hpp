// Reading a worksheet's text into the sheet model: checked well-formed, the rows found without a
// tree, everything around them parsed, and every row checked in order and inside the sheet.
#pragma once

#include <string>

#include "platform/workbook_sheet.hpp"

namespace velmora::xlsx {

// Reads the sheet from its UTF-8 text, which it then keeps (`source` is left empty). Throws
// WorkbookError (format) for a part that is no worksheet this layer can edit; `s` is then
// untouched and `source` whole.
void read_sheet(Sheet& s, std::string& source);

}  // namespace velmora::xlsx
