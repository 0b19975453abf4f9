// Number texts and number reading shared by the window, the tables and the batch tool.
#include "column/number_text.hpp"

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace velmora {

namespace {

#if defined(__cpp_lib_to_chars)
// Shortest round-trip digits in scientific form ("1.5e+01").
std::string shortest_scientific(double v) {
  std::array<char, 64> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific);
  return std::string(buf.data(), res.ptr);
}

// A decimal number as from_chars reads it (no sign, no blanks, no hex), or the error.
std::from_chars_result read_unsigned(std::string_view text, double& v) {
  return std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
}
#else
// Standard libraries without floating-point charconv (emcc's libc++): the fewest digits that
// read back to the same double, each length rounded correctly by printf. A length that reads
// back makes every longer one read back too, so the lengths are bisected.
std::string shortest_scientific(double v) {
  char buf[40];
  auto reads_back = [&](int digits) {
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
    return std::strtod(buf, nullptr) == v;
  };
  int lo = 1, hi = 17;  // 17 digits always read back
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (reads_back(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  reads_back(lo);
  return buf;
}

// from_chars' grammar checked by hand, the value read by strtod.
std::from_chars_result read_unsigned(std::string_view text, double& v) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  auto starts = [&](std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if (lower(text[i]) != word[i]) return false;
    return true;
  };
  const char* p = begin;
  if (starts("infinity") || starts("inf")) {
    v = HUGE_VAL;
    return {begin + (starts("infinity") ? 8 : 3), std::errc{}};
  }
  if (starts("nan")) {
    v = NAN;
    p = begin + 3;
    if (p < end && *p == '(') {
      const char* q = p + 1;
      while (q < end && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
      if (q < end && *q == ')') p = q + 1;
    }
    return {p, std::errc{}};
  }
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  bool any = false;
  while (p < end && is_digit(*p)) ++p, any = true;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && is_digit(*p)) ++p, any = true;
  }
  if (!any) return {begin, std::errc::invalid_argument};
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    if (q < end && is_digit(*q)) {
      while (q < end && is_digit(*q)) ++q;
      p = q;
    }
  }
  const std::string digits(begin, p);
  errno = 0;
  v = std::strtod(digits.c_str(), nullptr);
  if (errno == ERANGE) return {p, std::errc::result_out_of_range};
  return {p, std::errc{}};
}
#endif

}  // namespace

std::string number_text(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  if (v == 0.0) return std::signbit(v) ? "-0.0" : "0.0";

  // Shortest digits in scientific form, then laid out the way the program shows reals.
  std::string sci = shortest_scientific(v);
  const bool negative = sci.front() == '-';
  if (negative) sci.erase(0, 1);
  const auto e_pos = sci.find('e');
  const int exponent = std::atoi(sci.c_str() + e_pos + 1);
  std::string digits;
  for (std::size_t i = 0; i < e_pos; ++i)
    if (sci[i] != '.') digits.push_back(sci[i]);

  std::string out;
  if (exponent >= -4 && exponent < 16) {
    if (exponent < 0) {
      out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
      const auto int_len = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= int_len) {
        out = digits + std::string(int_len - digits.size(), '0') + ".0";
      } else {
        out = digits.substr(0, int_len) + "." + digits.substr(int_len);
      }
    }
  } else {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char exp_buf[16];
    std::snprintf(exp_buf, sizeof exp_buf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += exp_buf;
  }
  return negative ? "-" + out : out;
}

std::string number_text(long long n) {
  return std::to_string(n);
}

std::string number_text(const Number& n) {
  if (n.is_integer) return number_text(static_cast<long long>(n.value));
  return number_text(n.value);
}

std::optional<double> read_real(std::string_view text) {
  auto is_blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;

  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars takes no sign of its own; a second sign is unreadable.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  double v = 0.0;
  auto res = read_unsigned(text, v);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow reads as infinity and underflow as zero, as any decimal reader does.
    v = std::strtod(std::string(text).c_str(), nullptr);
  } else if (res.ec != std::errc{}) {
    return std::nullopt;
  }
  if (res.ptr != text.data() + text.size()) return std::nullopt;
  if (std::isnan(v)) return std::nullopt;
  return negative ? -v : v;
}

double round3(double v) {
  return std::nearbyint(v * 1000.0) / 1000.0;
}

std::string fixed_text(double v, int decimals) {
  return format_text("%.*f", decimals, v);
}

std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::size_t text_characters(std::string_view text) {
  std::size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;  // not a continuation byte
  return n;
}

}  // namespace velmora
