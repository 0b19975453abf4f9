// Simulation-name check shared by the name field and the batch tool.
#include "column/file_name.hpp"

#include <cctype>

namespace velmora {

// The checks run in order, so a name with a bad character reports the characters even when it is
// also too long. Only an empty name reaches the last check, because the loop passes over no
// characters.
std::optional<std::string> file_name_problem(std::string_view name, int limit) {
  constexpr std::string_view kAllowed = "abcdefghijklmnopqrstuvwxyz1234567890_-";
  for (char c : name) {
    // Case is folded before the lookup, so "Run-A1" passes as "run-a1" would.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (kAllowed.find(lower) == std::string_view::npos || c == '\0')
      return "Use only (A-Z), (0-9), (-), (_)";
  }
  // The comparison is done as long long so that the unsigned size is never mixed with a signed
  // limit. For example, 26 characters against the default 25 report "Exceeds 25 Character Limit".
  if (static_cast<long long>(name.size()) > limit)
    return "Exceeds " + std::to_string(limit) + " Character Limit";
  if (name.empty()) return "Empty Filename";
  return std::nullopt;
}

}  // namespace velmora
