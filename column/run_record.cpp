// One run as a JSON object, for the batch tool's lines and the Python module.
#include "column/run_record.hpp"

#include <cmath>
#include <string>

namespace velmora {

namespace {

// An empty optional becomes JSON null and a present one becomes its value as nlohmann::json
// converts it, so absent limits show as null keys rather than missing keys.
template <class T>
nlohmann::json optional_or_null(const std::optional<T>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json();
}

}  // namespace

// JSON has no literal for NaN or infinity, so every non-finite value is written as null; finite
// values pass unchanged.
nlohmann::json json_number(double v) {
  return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json();
}

// The array keeps one entry per input value, nulls included, so entry k still lines up with stage
// or point k of the profile.
nlohmann::json json_numbers(const std::vector<double>& v) {
  auto a = nlohmann::json::array();
  for (double x : v) a.push_back(json_number(x));
  return a;
}

nlohmann::json run_record(const RunReport& r, int run_number, const ColumnLimits* limits) {
  const SimulationSettings& s = r.settings;
  nlohmann::json j;
  // A failed run has no session number, so "run" is null; a usable run carries the number it was
  // given.
  j["run"] = r.failed ? nlohmann::json() : nlohmann::json(run_number);
  j["system"] = s.system;
  j["mode"] = s.mode;
  // The stage count "Na" is an int and is written directly; every other setting goes through
  // json_number.
  j["settings"] = {{"F_Lh", json_number(s.F_Lh)},
                   {"zF", json_number(s.zF)},
                   {"TF", json_number(s.TF_C)},
                   {"R", json_number(s.R)},
                   {"Na", s.stages},
                   {"RP", json_number(s.reboiler_power_kW)},
                   {"Qreb_eff_set", json_number(s.reboiler_efficiency_pct)}};
  // The keys up to "warnings" are written for every run; the early return below leaves a failed
  // run's record without its streams, duties and profiles.
  j["failed"] = r.failed;
  j["failure_reason"] =
      r.failed ? nlohmann::json(std::string(failure_reason(r.failure))) : nlohmann::json();
  j["xB_check"] = json_number(r.xB_check);
  j["closed"] = r.closed;
  j["closure"] = std::string(closure_name(r.closure));
  j["warnings"] = r.warnings;
  if (r.failed) return j;
  const ColumnState& st = r.state;
  j["xB"] = json_number(r.xB);
  j["xD"] = json_number(st.xD);
  j["D"] = json_number(st.D);
  j["L"] = json_number(st.L);
  j["V"] = json_number(st.V);
  j["B"] = json_number(st.B);
  j["Lb"] = json_number(st.Lb);
  j["Vb"] = json_number(st.Vb);
  j["F"] = json_number(r.feed.F);
  j["q"] = json_number(r.feed.q);
  j["xint"] = {json_number(st.xint[0]), json_number(st.xint[1])};
  j["Qc"] = json_number(r.Qc);
  j["Qr"] = json_number(r.Qr);
  j["NRatio"] = json_number(r.NRatio);
  // FTray is written as the int feed_stage, which describe_column sets to 0 when the feed-stage
  // estimate is not finite.
  j["FTray"] = r.feed_stage;
  j["xT"] = json_numbers(r.xT);
  j["yT"] = json_numbers(r.yT);
  j["TT"] = json_numbers(r.TT);
  j["xp"] = json_numbers(st.xp);
  j["yp"] = json_numbers(st.yp);
  j["xpe"] = json_numbers(r.xpe);
  j["ype"] = json_numbers(r.ype);
  j["ideal_complete"] = r.ideal_complete;
  j["runtime"] = json_number(r.runtime_s);
  // The limit keys are added only when limits are passed, so a record without them lacks those
  // keys instead of holding nulls.
  if (limits) add_column_limits(j, *limits);
  return j;
}

void add_column_limits(nlohmann::json& j, const ColumnLimits& l) {
  j["R_min"] = json_number(l.reflux.R_min);
  j["pinch_x"] = json_number(l.reflux.pinch_x);
  // PinchKind::none becomes null; any other kind is written by its name.
  j["pinch_kind"] = l.reflux.kind == PinchKind::none
                        ? nlohmann::json()
                        : nlohmann::json(std::string(pinch_kind_name(l.reflux.kind)));
  j["N_min"] = optional_or_null(l.N_min);
  j["ideal_stages"] = optional_or_null(l.ideal_stages);
  j["overall_efficiency"] = json_number(l.overall_efficiency);
}

}  // namespace velmora
