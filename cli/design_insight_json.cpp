// The batch tool's --phase-diagram: arguments, checks and the file.
#include "cli/design_insight_json.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <ostream>
#include <system_error>

#include "column/phase_diagram.hpp"
#include "column/phase_diagram_record.hpp"
#include "column/result_files.hpp"
#include "platform/durable_file.hpp"

namespace velmora::batch {

namespace {

// Printed to `out` for --help, and after each refusal to `err` under the message that names the
// problem.
constexpr const char* kPhaseDiagramUsage =
    "Usage: velmora-batch --phase-diagram SYSTEM [--points N] --json FILE\n"
    "SYSTEM is \"Ethanol-Water System\" or \"Methanol-Isopropanol System\", or the short\n"
    "\"ethanol-water\" or \"methanol-isopropanol\"; N (1 to 100000, default 100) gives N+1\n"
    "compositions over 0..1; FILE \"-\" is standard output.\n";

// A system by its full name, or by the short form the Python package also takes: the name in
// lower case without " System" ("ethanol-water"), in any case.
const BinarySystem* system_by_name(const std::string& name) {
  // An exact match through find_system comes first; only then are the names compared in lower case
  // with a trailing " system" cut off, so "ETHANOL-WATER" finds "Ethanol-Water System".
  if (const BinarySystem* sys = find_system(name)) return sys;
  const auto lower = [](std::string_view text) {
    std::string l(text);
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
  };
  const std::string wanted = lower(name);
  for (const BinarySystem* sys : all_systems()) {
    std::string short_name = lower(sys->name);
    constexpr std::string_view kSuffix = " system";
    if (short_name.ends_with(kSuffix)) short_name.resize(short_name.size() - kSuffix.size());
    if (wanted == short_name) return sys;
  }
  return nullptr;
}

}  // namespace

// The flag counts wherever it stands among the arguments, so any other option given with it is
// later refused by run_phase_diagram.
bool asks_for_phase_diagram(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--phase-diagram") return true;
  return false;
}

ExitCode run_phase_diagram(const std::vector<std::string>& args, std::ostream& out,
                           std::ostream& err) {
  std::string system, json_path;
  int points = 100;
  bool have_system = false;
  // Each accepted option takes the next argument as its value, and a repeated option keeps its
  // last value. --help returns at once with ok, but only when it is reached before an argument
  // that is refused.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << kPhaseDiagramUsage;
      return ExitCode::ok;
    }
    // Anything else is refused, including the batch tool's run options, since this mode writes
    // only the one JSON file.
    if (a != "--phase-diagram" && a != "--points" && a != "--json") {
      err << "velmora-batch: " << a << " does not go with --phase-diagram\n" << kPhaseDiagramUsage;
      return ExitCode::refused;
    }
    // An option as the last argument has no value to take; "--points" alone at the end is refused
    // rather than read as the default.
    if (i + 1 == args.size()) {
      err << "velmora-batch: " << a << " needs a value\n" << kPhaseDiagramUsage;
      return ExitCode::refused;
    }
    const std::string& value = args[++i];
    if (a == "--phase-diagram") {
      system = value;
      have_system = true;
    } else if (a == "--json") {
      json_path = value;
    } else {
      // The whole value must parse: "10x", "1.5", "0" and "100001" are all refused, and nothing is
      // computed.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), points);
      if (ec != std::errc() || end != value.data() + value.size() || points < 1 ||
          points > 100000) {
        err << "velmora-batch: --points \"" << value
            << "\" is not a whole number from 1 to 100000\n";
        return ExitCode::refused;
      }
    }
  }
  const BinarySystem* sys = have_system ? system_by_name(system) : nullptr;
  if (!sys) {
    err << "velmora-batch: unknown system \"" << system << "\"\n" << kPhaseDiagramUsage;
    return ExitCode::refused;
  }
  // The system is checked before the file, so a call with neither reports the unknown system
  // first.
  if (json_path.empty()) {
    err << "velmora-batch: --phase-diagram needs --json FILE\n" << kPhaseDiagramUsage;
    return ExitCode::refused;
  }
  // The file is checked before the diagram is computed, so a refused path costs no work; "-" skips
  // the check.
  if (json_path != "-") {
    if (const auto problem = results_file_problem(json_path)) {
      err << "velmora-batch: --json " << echo_text(*problem, 2 * kShownPathBytes)
          << "; nothing was written\n";
      return ExitCode::refused;
    }
  }

  // With N points the diagram covers N+1 compositions over 0..1; the trailing newline ends the
  // output as a line.
  const std::string text = phase_diagram_record(*sys, phase_diagram(*sys, points)).dump() + "\n";
  if (json_path == "-") {
    // Both the write and the flush must succeed; a failure here reports incomplete rather than
    // refused, since the arguments were accepted.
    if (out << text && out.flush()) return ExitCode::ok;
    err << "velmora-batch: writing standard output failed\n";
    return ExitCode::incomplete;
  }
  // A write that fails throws std::system_error; named_file_reason puts the cause in words.
  try {
    write_named_file(json_path, text);
  } catch (const std::system_error& e) {
    err << "velmora-batch: cannot write " << echo_text(json_path, kShownPathBytes) << ": "
        << named_file_reason(e) << "\n";
    return ExitCode::incomplete;
  }
  return ExitCode::ok;
}

}  // namespace velmora::batch
