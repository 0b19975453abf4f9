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

  std::size_t next = 0;
  auto number = [&](const Range InputRanges::*range, double& target) {
    const char* col = kCaseColumns[2 + next];
    const std::string_view text = numbers[next++];
    const auto value = read_real(text);
    const std::string allowed =
        ranges ? " (allowed " + range_text((*ranges).*range) + ")" : std::string();
    if (!value) {
      out.problems.push_back(std::string("column \"") + col + "\": \"" + echo_text(text) +
                             "\" is not a number" + allowed);
    } else if (ranges && !((*ranges).*range).contains(*value)) {
      out.problems.push_back(std::string("column \"") + col + "\": " + echo_text(text) +
                             " is outside the allowed range " + range_text((*ranges).*range) +
                             " for " + s.mode + ", " + s.system);
    } else {
      target = *value;
    }
  };
  number(&InputRanges::F_Lh, s.F_Lh);
  number(&InputRanges::zF, s.zF);
  number(&InputRanges::TF_C, s.TF_C);
  number(&InputRanges::R, s.R);
  const std::size_t stage_problems = out.problems.size();
  number(&InputRanges::stages, out.stages_as_read);
  // A stage count is whole: 6.99 stages is a typing slip, not 6 stages.
  if (out.problems.size() == stage_problems && out.stages_as_read != std::trunc(out.stages_as_read))
    out.problems.push_back("column \"Na\": " + echo_text(numbers[4]) +
                           " is not a whole number of stages");
  number(&InputRanges::reboiler_power_kW, s.reboiler_power_kW);
  number(&InputRanges::reboiler_efficiency_pct, s.reboiler_efficiency_pct);
  if (out.problems.empty()) s.stages = static_cast<int>(out.stages_as_read);
  return out;
}

}  // namespace velmora
