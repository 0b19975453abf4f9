// The settings of one case as a user gives them (the fields of a cases file, or values handed in
// from Python), checked against the ranges of its mode and system, with the messages both give.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "column/settings.hpp"

namespace velmora {

// The numeric settings, in the order of kCaseColumns from "F_Lh" on (the settings table's).
inline constexpr std::size_t kCaseNumbers = kSettingTable.size();
// The columns of a case, as the batch tool's CSV header names them: the system, the mode, then
// the settings table's keys.
inline constexpr std::array<std::string_view, 2 + kCaseNumbers> kCaseColumns = [] {
  std::array<std::string_view, 2 + kCaseNumbers> c{"system", "mode"};
  for (std::size_t i = 0; i < kCaseNumbers; ++i) c[2 + i] = kSettingTable[i].key;
  return c;
}();

struct CheckedCase {
  SimulationSettings settings;  // meaningful when problems is empty
  double stages_as_read = 0;    // the stage entry as read (a whole number when accepted)
  // One message per setting that cannot run, each naming its column:
  // column "R": 9 is outside the allowed range 0.5-5 for Design Simulation, Ethanol-Water System
  std::vector<std::string> problems;
};

// Reads the numbers (texts as typed, read with read_real) and checks every value against the
// ranges of the mode and system; the number of stages must be a whole number ("7" or "7.0").
CheckedCase check_case(std::string_view system, std::string_view mode,
                       const std::array<std::string_view, kCaseNumbers>& numbers);

// Text from a file or the command line as it is quoted back in messages: control characters
// and bytes that are not UTF-8 escaped as \xHH, characters that would turn a terminal's line
// around (C1 controls, bidirectional marks such as U+202E) as \uHHHH, and a text longer than
// `shown_bytes` cut with its length noted.
inline constexpr std::size_t kShownFieldBytes = 40;
std::string echo_text(std::string_view text, std::size_t shown_bytes = kShownFieldBytes);

}  // namespace velmora
