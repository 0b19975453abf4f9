// Range checks of one case, in the words of the batch tool's messages.
#include "column/case_check.hpp"

#include <cmath>
#include <cstddef>

#include "column/number_text.hpp"

namespace velmora {

namespace {

std::string range_text(const Range& r) {
  return number_text(r.minimum) + "-" + number_text(r.maximum);
}

}  // namespace

namespace {

// Characters that change how a terminal shows what follows them: the C1 controls, and the
// marks and embeddings of bidirectional text (U+202E turns the rest of a line around).
bool unsafe_to_show(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x61C || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

// The length of the well-formed UTF-8 character at text[i] and its code point; 0 for a byte
// that starts none.
std::size_t utf8_character(std::string_view text, std::size_t i, char32_t& c) {
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2, c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, c = b & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto t = static_cast<unsigned char>(text[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  return length;
}

}  // namespace

std::string echo_text(std::string_view text, std::size_t shown_bytes) {
  std::size_t shown = text.size();
  if (shown > shown_bytes) {
    shown = shown_bytes;
    // Cut before a UTF-8 continuation byte, never inside a character.
    while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < shown;) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(text[i++]);
      continue;
    }
    char32_t code = 0;
    const std::size_t length = c < 0x80 ? 0 : utf8_character(text, i, code);
    if (length == 0) {
      // Control characters and bytes that are not UTF-8 as \xHH.
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
      ++i;
    } else if (unsafe_to_show(code)) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(code >> shift) & 15]);
      i += length;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

CheckedCase check_case(std::string_view system, std::string_view mode,
                       const std::array<std::string_view, kCaseNumbers>& numbers) {
  CheckedCase out;
  SimulationSettings& s = out.settings;
  s.system = system;
  s.mode = mode;
  if (const BinarySystem* sys = find_system(s.system)) {
    s.system = sys->name;  // any accepted name reads as the system's own
  } else {
    out.problems.push_back("column \"system\": unknown system \"" + echo_text(s.system) +
                           "\" (use " + system_names_text() + ")");
  }
  if (s.mode != kLabMode && s.mode != kDesignMode) {
    out.problems.push_back("column \"mode\": unknown mode \"" + echo_text(s.mode) +
                           "\" (use \"Lab Simulation\" or \"Design Simulation\")");
  }
  const auto ranges = input_ranges(s.mode, s.system);

  for (std::size_t i = 0; i < kCaseNumbers; ++i) {
    const SettingInfo& info = kSettingTable[i];
    const std::string_view text = numbers[i];
    const auto value = read_real(text);
    const std::string col = "column \"" + std::string(info.key) + "\"";
    const std::string allowed =
        ranges ? " (allowed " + range_text((*ranges).*info.range) + ")" : std::string();
    if (!value) {
      out.problems.push_back(col + ": \"" + echo_text(text) + "\" is not a number" + allowed);
    } else if (ranges && !((*ranges).*info.range).contains(*value)) {
      out.problems.push_back(col + ": " + echo_text(text) + " is outside the allowed range " +
                             range_text((*ranges).*info.range) + " for " + s.mode + ", " +
                             s.system);
    } else if (info.whole && *value != std::trunc(*value)) {
      // A stage count is whole: 6.99 stages is a typing slip, not 6 stages.
      out.problems.push_back(col + ": " + echo_text(text) + " is not a whole number of stages");
    } else if (info.whole) {
      out.stages_as_read = *value;
    } else {
      set_setting(s, info.setting, *value);
    }
  }
  if (out.problems.empty()) set_setting(s, Setting::stages, out.stages_as_read);
  return out;
}

}  // namespace velmora
