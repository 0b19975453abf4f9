// Design to a target: the least reflux, the fewest stages or the least reboiler power, within the
// mode's range, whose closing run gives a distillate at least as rich or a bottoms at least as
// lean as wanted; and, where none does, what is reachable and why.
#pragma once

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "column/run.hpp"
#include "column/sweep.hpp"
#include "platform/plot.hpp"

namespace velmora {

enum class TargetKey { xD, xB };

// "xD", "xB".
std::string_view target_key_name(TargetKey key);
std::optional<TargetKey> target_key_from(std::string_view name);

// The settings a target may vary, named by their short names ("R", "Na", "RP").
inline constexpr std::array<Setting, 3> kTargetVaries = {Setting::R, Setting::stages,
                                                         Setting::reboiler_power_kW};
std::optional<Setting> target_vary_from(std::string_view name);
std::string_view target_vary_name(Setting vary);
// "R, Na or RP"; "R|Na|RP" with "|" for both.
std::string target_vary_names_text(std::string_view last = " or ", std::string_view between = ", ");

// A run meets its target when its product is this close to the wanted value or better.
inline constexpr double kTargetTolerance = 1e-6;

struct TargetRequest {
  TargetKey key = TargetKey::xD;
  double value = 0;  // mole fraction of the more volatile component
  Setting vary = Setting::R;
};

// Why a request cannot be searched at all (a value outside 0..1, a setting that is not R, Na or
// RP, an unknown mode or system); empty when it can.
std::string target_request_problem(const SimulationSettings& base, const TargetRequest& request);

// One forward run of a search.
struct TargetPoint {
  double value = 0;     // of the varied setting
  bool usable = false;  // passes the usability test and closes by solve or search
  double target = NAN;  // the run's xD or xB; NaN for a failed run
  bool meets = false;   // usable and within kTargetTolerance of the wanted value or better
  FailureCause failure = FailureCause::none;
  Closure closure = Closure::open;
};

struct TargetResult {
  TargetRequest request;
  Range range;                      // of the varied setting in the mode
  std::optional<double> found;      // the cheapest value that meets the target
  std::string reason;               // why none does; empty when found
  int evaluations = 0;              // forward runs made
  std::vector<TargetPoint> points;  // every run made, in order of the varied setting
  std::optional<RunReport> run;     // the run at the value found
};

// A search made one forward run at a time, so that a window can keep answering between runs.
class TargetSearch {
 public:
  // The request must pass target_request_problem.
  TargetSearch(const SimulationSettings& base, const TargetRequest& request);
  ~TargetSearch();
  TargetSearch(const TargetSearch&) = delete;
  TargetSearch& operator=(const TargetSearch&) = delete;

  bool done() const;
  // Makes the next forward run (none once done).
  void step();
  const TargetResult& result() const;
  // How many runs the scan of the range makes (the first part of the search).
  std::size_t scan_size() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The whole search at once.
TargetResult design_to_target(const SimulationSettings& base, const TargetRequest& request);

// The varied setting's value as its entry holds it, rounded towards the side that costs more
// (up), within the range: what "Use on Simulation Page" types.
double entry_value_for(Setting vary, double found, const Range& range);

// {"key", "value", "vary", "found" (null when none), "reason" (null when found), "evaluations"}:
// the target part of a run's record.
nlohmann::json target_record(const TargetResult& result);

// The runs of a search (finished or not), the target against the varied setting: the usable
// runs joined in order, the others as grey crosses on the wanted value's line (dashed), and the
// value found marked. Width and height in inches at 100 dpi.
plot::Figure target_figure(const TargetResult& result, double width_in, double height_in);

// The varied setting and a value in words: "R = 2.345", "Na = 8", "RP = 31.2 kW".
std::string target_setting_text(Setting vary, double value);
// The value a search found, to the search's own closeness: "R = 2.345678", "Na = 8".
std::string target_found_text(Setting vary, double value);

}  // namespace velmora
