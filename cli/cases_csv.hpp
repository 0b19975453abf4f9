// Reading a file of run settings: a header row naming the columns, then one run per row.
// Every value is checked against the ranges the page applies; nothing is clamped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "column/settings.hpp"

namespace velmora::batch {

struct CaseRow {
  int line = 0;  // line of the file the row starts on
  SimulationSettings settings;
  double Na_read = 0;  // the stage entry as read, before its integer part is taken
};

struct CasesFile {
  std::vector<CaseRow> rows;        // rows that passed every check, in file order
  std::vector<std::string> errors;  // one message per refused row or file problem
  std::vector<std::string> notes;   // harmless remarks (ignored columns)
  bool fatal = false;               // the file as a whole could not be read
};

inline constexpr const char* kColumns[] = {"system", "mode", "F_Lh", "zF",          "TF",
                                           "R",      "Na",   "RP",   "Qreb_eff_set"};

CasesFile parse_cases(std::string_view text);

}  // namespace velmora::batch
