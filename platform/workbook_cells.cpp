// Cell names, references and cell text of a sheet.
#include "platform/workbook_cells.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/workbook.hpp"

namespace velmora::xlsx {

// Bijective base 26: c is the 1-based column, and each turn takes its last letter from (c - 1) %
// 26. For column 27, c = 28 gives 'B', then c = 1 gives 'A', so the result is "AB".
std::string column_letters(int column) {
  std::string letters;
  for (int c = column + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters;
}

std::optional<CellRef> parse_ref(std::string_view ref) {
  std::size_t i = 0;
  long column = 0;
  // Accumulation stops once past the limit, so a long run of letters or digits cannot overflow,
  // and the range check refuses the result. "XFE1" reaches 16385 and gives nullopt.
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && column <= kMaxColumn + 1)
    column = column * 26 + (ref[i++] - 'A' + 1);
  long row = 0;
  const auto digits = i;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && row <= kMaxRow + 1)
    row = row * 10 + (ref[i++] - '0');
  // `digits` is where the digits start, so 0 means no letters. Lowercase, "$A$1", trailing text
  // and "A0" all fail.
  if (digits == 0 || i == digits || i != ref.size() || column == 0 || row == 0) return {};
  if (column > kMaxColumn + 1 || row > kMaxRow + 1) return {};
  return CellRef{static_cast<int>(row - 1), static_cast<int>(column - 1)};
}

bool parse_row_number(std::string_view text, int& row) {
  long value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text fails at from_chars before front() is read. The '-' test is needed because
  // from_chars for long accepts a sign. "10" gives row 9.
  if (res.ec != std::errc() || res.ptr != text.data() + text.size() || text.front() == '-' ||
      value < 1 || value > kMaxRow + 1)
    return false;
  row = static_cast<int>(value - 1);
  return true;
}

std::string escape_cell_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
    // Literal text "_x0041_" has its underscore written as "_x005F_", so a reader gets the seven
    // characters back rather than "A".
    const bool escape_like = c == '_' && i + 6 < text.size() && text[i + 1] == 'x' &&
                             text[i + 6] == '_' &&
                             std::all_of(text.begin() + static_cast<long>(i) + 2,
                                         text.begin() + static_cast<long>(i) + 6,
                                         [](char h) { return std::isxdigit(h) != 0; });
    if (control || escape_like) {
      char buf[8];
      // Seven characters and a terminator; c is one byte, so four hex digits always suffice.
      std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(c));
      out += buf;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string number_digits(double value) {
  char buf[32];
  // to_chars without a format gives the shortest round-trip form, which fits in 32 bytes: 0.1
  // gives "0.1" and 1e21 gives "1e+21".
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string xml_attr_text(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string cell_name(int row, int column) {
  return column_letters(column) + std::to_string(row + 1);
}

}  // namespace velmora::xlsx
