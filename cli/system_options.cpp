// --systems and --list-systems.
#include "cli/system_options.hpp"

#include <cstdio>

#include "column/case_check.hpp"
#include "column/phase_diagram.hpp"
#include "thermo/equilibrium.hpp"

namespace velmora::batch {

// An azeotrope is called minimum-boiling when its temperature lies below the bubble point at x = 1
// under the column pressure, and maximum-boiling otherwise.
void print_systems(std::ostream& out) {
  out << "system\tshort\tCAS 1\tCAS 2\tazeotrope\n";
  for (const BinarySystem* sys : all_systems()) {
    std::string az = "none";
    if (const auto a = find_azeotrope(*sys)) {
      // snprintf cuts a longer line short at 96 bytes rather than writing past the buffer.
      char buf[96];
      const bool minimum = a->T_C < bubble_point_temperature(*sys, 1, kColumnPressure_mmHg);
      std::snprintf(buf, sizeof buf, "x=%.3f T=%.2f C (%s-boiling)", a->x, a->T_C,
                    minimum ? "minimum" : "maximum");
      az = buf;
    }
    out << sys->name << '\t' << sys->short_name << '\t' << sys->more_volatile.cas << '\t'
        << sys->less_volatile.cas << '\t' << az << '\n';
  }
}

std::optional<ExitCode> take_system_options(std::vector<std::string>& args, std::ostream& out,
                                            std::ostream& err) {
  bool list = false;
  std::vector<std::string> rest;
  // Files are loaded in the order given, and the first refused file stops the tool. Every other
  // argument keeps its place in `rest`.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--list-systems") {
      list = true;
    } else if (args[i] == "--systems") {
      if (i + 1 == args.size()) {
        err << "velmora-batch: --systems needs a system file\n";
        return ExitCode::refused;
      }
      const std::string& path = args[++i];
      try {
        load_system_file(path);
      } catch (const SystemFileError& e) {
        err << "velmora-batch: --systems: " << echo_text(e.what(), 400) << '\n';
        return ExitCode::refused;
      }
    } else {
      rest.push_back(args[i]);
    }
  }
  args = std::move(rest);
  // The list is printed only after every file has loaded, so it includes the systems those files
  // add.
  if (list) {
    print_systems(out);
    return ExitCode::ok;
  }
  // The caller goes on with `args`, from which every system option has been removed.
  return std::nullopt;
}

}  // namespace velmora::batch
