// Reading a file of run settings: a header row naming the columns, then one run per row.
// Every value is checked against the ranges the page applies; nothing is clamped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "column/case_check.hpp"
#include "column/settings.hpp"
#include "column/target_design.hpp"

namespace velmora::batch {

struct CaseRow {
  int line = 0;  // line of the file the row starts on
  SimulationSettings settings;
  double stages_as_read = 0;            // the stage entry as read, before its integer part is taken
  std::optional<TargetRequest> target;  // a design to a target of this row alone
};

struct CasesFile {
  std::vector<CaseRow> rows;        // rows that passed every check, in file order
  std::vector<std::string> errors;  // one message per refused row or file problem
  std::vector<std::string> notes;   // harmless remarks (ignored columns)
  bool fatal = false;               // the file as a whole could not be read
};

inline constexpr const auto& kColumns = kCaseColumns;

CasesFile parse_cases(std::string_view text);

// Bounds on what is read as a cases file: no real row comes near them, and they keep an
// endless or binary input (a device, a stream of zeros) from taking all memory.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;
inline constexpr std::size_t kMaxFileBytes = 64 * 1024 * 1024;

// The text of a cases file, taken in pieces as they are read; refuses a line or a file
// beyond the bounds, so reading can stop at the first piece that breaks one.
class BoundedText {
 public:
  // False once a bound is broken; error() then says which.
  bool add(std::string_view piece);
  const std::string& text() const { return text_; }
  // The text, handed over without a copy.
  std::string take() { return std::move(text_); }
  const std::string& error() const { return error_; }

 private:
  std::string text_, error_;
  std::size_t line_bytes_ = 0;
  int line_ = 1;
};

// A path quoted back in a message (echo_text) is shown whole up to the system's limit.
inline constexpr std::size_t kShownPathBytes = 4096;

}  // namespace velmora::batch
