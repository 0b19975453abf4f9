// Number texts as the program shows them everywhere, and the reading of typed numbers.
// A value keeps its kind: integer constants print "15", reals always show a decimal part.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "thermo/number.hpp"

namespace velmora {

// Shortest round-trip text of a real: "25.0", "0.15", "1e-05", "1e+16", "nan", "inf".
std::string number_text(double v);
// Text of an integer: "15".
std::string number_text(long long n);
inline std::string number_text(int n) {
  return number_text(static_cast<long long>(n));
}
std::string number_text(const Number& n);

// Reads a whole text (blanks at either end aside) as a decimal real with optional sign,
// decimal point and exponent; "inf"/"infinity" read as infinite. Empty, NaN and anything
// else are unreadable.
std::optional<double> read_real(std::string_view text);

// Table rounding: three decimals, halves to the even neighbour.
double round3(double v);

// Characters of a UTF-8 text, as a terminal or a spreadsheet counts them ("°C" is two).
std::size_t text_characters(std::string_view text);

// Fixed-point text with the given decimals, rounded from the value as held (printf "%.Nf").
std::string fixed_text(double v, int decimals);

// printf's text for a format and its values, whatever its length.
__attribute__((format(printf, 1, 2))) std::string format_text(const char* format, ...);

}  // namespace velmora
