// Range checks of one case, in the words of the batch tool's messages.
#include "column/case_check.hpp"

#include <cmath>

#include "column/number_text.hpp"

namespace velmora {

namespace {

std::string range_text(const Range& r) {
  return number_text(r.minimum) + "-" + number_text(r.maximum);
}

}  // namespace

std::string echo_text(std::string_view text, std::size_t shown_bytes) {
  std::size_t shown = text.size();
  if (shown > shown_bytes) {
    shown = shown_bytes;
    // Cut before a UTF-8 continuation byte, never inside a character.
    while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
  }
  std::string out;
  for (const char ch : text.substr(0, shown)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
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
  if (!find_system(s.system)) {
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
