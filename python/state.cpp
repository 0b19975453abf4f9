// Pickling: a run's whole solution as plain Python values and back, checked against this
// build's model.
#include <pybind11/stl.h>

#include <charconv>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "column/phase_diagram.hpp"
#include "python/core.hpp"
#include "thermo/equilibrium.hpp"

namespace velmora::python {

// ---- Pickling: a run's whole solution as plain Python values, and back ----
//
// The state holds everything the run's properties, record, stage table and figure read, so a
// run comes back without solving. The settings and the target's request are not in it: they
// travel beside it and are checked on load.

namespace {

// Python bool is a subclass of int, so the bool test must come before the int test or True would
// be stored as 1; a tuple becomes a JSON array like a list, and any other type is refused.
nlohmann::json from_python(const py::handle& o) {
  if (o.is_none()) return nullptr;
  if (py::isinstance<py::bool_>(o)) return o.cast<bool>();
  if (py::isinstance<py::int_>(o)) return o.cast<long long>();
  if (py::isinstance<py::float_>(o)) return o.cast<double>();
  if (py::isinstance<py::str>(o)) return o.cast<std::string>();
  if (py::isinstance<py::list>(o) || py::isinstance<py::tuple>(o)) {
    nlohmann::json a = nlohmann::json::array();
    for (const py::handle item : o) a.push_back(from_python(item));
    return a;
  }
  if (py::isinstance<py::dict>(o)) {
    nlohmann::json d = nlohmann::json::object();
    // Every dict key is cast to a string, so a non-text key raises a pybind11 cast error rather
    // than the type_error below.
    for (const auto& [key, value] : py::reinterpret_borrow<py::dict>(o))
      d[key.cast<std::string>()] = from_python(value);
    return d;
  }
  throw py::type_error("the pickled run holds a " +
                       std::string(py::str(o.get_type().attr("__name__"))) +
                       " where numbers, texts and lists belong");
}

// NaN and infinities stay numbers here (the record writes them as null).
nlohmann::json raw_numbers(const std::vector<double>& v) {
  nlohmann::json a = nlohmann::json::array();
  for (double x : v) a.push_back(x);
  return a;
}

// Stored as the two-element array [value, is_integer]; number_from reads the same two positions
// back.
nlohmann::json number_json(const Number& n) {
  return {n.value, n.is_integer};
}
Number number_from(const nlohmann::json& j) {
  // at() throws a json exception when the array has fewer than two entries, which restored_run
  // reports as a damaged pickle.
  return {j.at(0).get<double>(), j.at(1).get<bool>()};
}

// An absent value is stored as JSON null so that optional_from can tell it apart from any integer,
// zero included.
nlohmann::json optional_json(const std::optional<int>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}
std::optional<int> optional_from(const nlohmann::json& j) {
  return j.is_null() ? std::nullopt : std::optional<int>(j.get<int>());
}

template <typename Enum>
Enum enum_from(const nlohmann::json& j, Enum last) {
  const int v = j.get<int>();
  if (v < 0 || v > static_cast<int>(last)) throw std::out_of_range("an unknown kind");
  return static_cast<Enum>(v);
}

}  // namespace

nlohmann::json state_of(const Run& run) {
  const RunReport& r = run.report;
  nlohmann::json j;
  j["xB_check"] = r.xB_check;
  j["failed"] = r.failed;
  j["failure"] = static_cast<int>(r.failure);
  j["closed"] = r.closed;
  j["closure"] = static_cast<int>(r.closure);
  // The four jump fields go in the order stage, xint_x, xB_other, miss_other, which run_from_state
  // reads back by position.
  j["jump"] =
      r.jump ? nlohmann::json{r.jump->stage, r.jump->xint_x, r.jump->xB_other, r.jump->miss_other}
             : nlohmann::json(nullptr);
  j["closing_change"] = r.closing_change;
  j["search_evaluations"] = r.search_evaluations;
  j["warnings"] = r.warnings;
  j["xB"] = r.xB;
  const ColumnState& st = r.state;
  // These ten values are written by position, and run_from_state's fields array must list them in
  // this same order.
  j["state"] = {st.Vb, st.V, st.D, st.L, st.B, st.Lb, st.lambdaB, st.xD, st.xint[0], st.xint[1]};
  j["xp"] = raw_numbers(st.xp);
  j["yp"] = raw_numbers(st.yp);
  j["Eo"] = raw_numbers(st.Eo);
  std::vector<int> sections;
  // Sections are stored by their integer value and checked against StageSection::stripping on
  // load.
  for (StageSection section : st.section) sections.push_back(static_cast<int>(section));
  j["section"] = sections;
  j["feed"] = {r.feed.F, r.feed.TbF, r.feed.q};
  j["xT"] = raw_numbers(r.xT);
  j["yT"] = raw_numbers(r.yT);
  j["TT"] = raw_numbers(r.TT);
  j["xpe"] = raw_numbers(r.xpe);
  j["ype"] = raw_numbers(r.ype);
  j["ideal_complete"] = r.ideal_complete;
  j["ideal_steps"] = r.ideal_steps;
  j["duties"] = {r.Qc, r.Qr};
  j["NRatio"] = r.NRatio;
  j["feed_stage"] = r.feed_stage;
  j["runtime"] = r.runtime_s;
  if (run.limits) {
    const ColumnLimits& l = *run.limits;
    // The reflux pair holds R_min then pinch_x; the two optional stage counts use null for no
    // value.
    j["limits"] = {{"reflux", {l.reflux.R_min, l.reflux.pinch_x}},
                   {"pinch_kind", static_cast<int>(l.reflux.kind)},
                   {"R", l.R},
                   {"R_over_R_min", l.R_over_R_min},
                   {"N_min", optional_json(l.N_min)},
                   {"ideal_stages", optional_json(l.ideal_stages)},
                   {"overall_efficiency", l.overall_efficiency},
                   {"below_minimum_reflux", l.below_minimum_reflux},
                   {"degenerate", l.degenerate}};
  } else {
    j["limits"] = nullptr;
  }
  if (run.target) {
    const TargetResult& t = *run.target;
    // The request that produced the target is left out; it arrives beside the state and is set
    // again on load.
    j["target"] = {{"range", {number_json(t.range.minimum), number_json(t.range.maximum)}},
                   {"found", t.found ? nlohmann::json(*t.found) : nlohmann::json(nullptr)},
                   {"reason", t.reason},
                   {"evaluations", t.evaluations}};
  } else {
    j["target"] = nullptr;
  }
  // The run number and log go into the state because restored_run copies them onto a re-solved
  // run.
  j["run"] = run.run_number;
  j["log"] = run.log;
  return j;
}

namespace {

// The run a state describes, for settings (and a target request) already checked.
Run run_from_state(const SimulationSettings& settings, const std::optional<TargetRequest>& request,
                   const nlohmann::json& j) {
  // A stored target needs a request and a request needs a stored target: a pickle with a search
  // result loaded without a request, or the other way round, is refused here.
  if ((j.at("target").is_null()) != !request)
    throw std::invalid_argument("the target does not match the stored search");
  Run run;
  RunReport& r = run.report;
  r.settings = settings;
  // The system comes from the checked settings, not from the state.
  r.sys = find_system(settings.system);
  r.xB_check = j.at("xB_check").get<double>();
  r.failed = j.at("failed").get<bool>();
  r.failure = enum_from(j.at("failure"), FailureCause::does_not_close);
  r.closed = j.at("closed").get<bool>();
  r.closure = enum_from(j.at("closure"), Closure::open);
  if (const auto& jump = j.at("jump"); !jump.is_null())
    r.jump = ClosureJump{jump.at(0).get<int>(), jump.at(1).get<double>(), jump.at(2).get<double>(),
                         jump.at(3).get<double>()};
  r.closing_change = j.at("closing_change").get<std::string>();
  r.search_evaluations = j.at("search_evaluations").get<int>();
  r.warnings = j.at("warnings").get<std::vector<std::string>>();
  r.xB = j.at("xB").get<double>();
  const auto& st = j.at("state");
  ColumnState& s = r.state;
  double* fields[] = {&s.Vb, &s.V,       &s.D,  &s.L,       &s.B,
                      &s.Lb, &s.lambdaB, &s.xD, &s.xint[0], &s.xint[1]};
  // A state array of any length other than the ten fields is refused, so a longer array cannot be
  // read in silently.
  if (st.size() != std::size(fields)) throw std::invalid_argument("a short column state");
  for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = st.at(i).get<double>();
  s.xp = j.at("xp").get<std::vector<double>>();
  s.yp = j.at("yp").get<std::vector<double>>();
  s.Eo = j.at("Eo").get<std::vector<double>>();
  for (const auto& section : j.at("section"))
    s.section.push_back(enum_from(section, StageSection::stripping));
  const auto& feed = j.at("feed");
  r.feed =
      FeedCondition{feed.at(0).get<double>(), feed.at(1).get<double>(), feed.at(2).get<double>()};
  r.xT = j.at("xT").get<std::vector<double>>();
  r.yT = j.at("yT").get<std::vector<double>>();
  r.TT = j.at("TT").get<std::vector<double>>();
  r.xpe = j.at("xpe").get<std::vector<double>>();
  r.ype = j.at("ype").get<std::vector<double>>();
  r.ideal_complete = j.at("ideal_complete").get<bool>();
  r.ideal_steps = j.at("ideal_steps").get<int>();
  r.Qc = j.at("duties").at(0).get<double>();
  r.Qr = j.at("duties").at(1).get<double>();
  r.NRatio = j.at("NRatio").get<double>();
  r.feed_stage = j.at("feed_stage").get<int>();
  r.runtime_s = j.at("runtime").get<double>();
  // The figure and the stage table index the profiles by the number of stages.
  const auto stages = static_cast<std::size_t>(settings.stages);
  // Profile sizes are only checked for runs that did not fail. With 10 stages, xT, yT, TT, Eo and
  // section must each hold 10 entries and xp and yp 21; xpe and ype need only equal lengths.
  if (!r.failed &&
      (r.xT.size() != stages || r.yT.size() != stages || r.TT.size() != stages ||
       s.xp.size() != 2 * stages + 1 || s.yp.size() != 2 * stages + 1 || s.Eo.size() != stages ||
       s.section.size() != stages || r.xpe.size() != r.ype.size()))
    throw std::invalid_argument("profiles of another number of stages");
  if (const auto& l = j.at("limits"); !l.is_null()) {
    ColumnLimits limits;
    limits.reflux.R_min = l.at("reflux").at(0).get<double>();
    limits.reflux.pinch_x = l.at("reflux").at(1).get<double>();
    limits.reflux.kind = enum_from(l.at("pinch_kind"), PinchKind::stripping);
    limits.R = l.at("R").get<double>();
    limits.R_over_R_min = l.at("R_over_R_min").get<double>();
    limits.N_min = optional_from(l.at("N_min"));
    limits.ideal_stages = optional_from(l.at("ideal_stages"));
    limits.overall_efficiency = l.at("overall_efficiency").get<double>();
    limits.below_minimum_reflux = l.at("below_minimum_reflux").get<bool>();
    limits.degenerate = l.at("degenerate").get<bool>();
    run.limits = limits;
  }
  if (const auto& t = j.at("target"); !t.is_null()) {
    TargetResult result;
    // Dereferencing the request is sound here because the check at the top refuses a stored target
    // without one.
    result.request = *request;
    result.range = Range{number_from(t.at("range").at(0)), number_from(t.at("range").at(1))};
    if (!t.at("found").is_null()) result.found = t.at("found").get<double>();
    result.reason = t.at("reason").get<std::string>();
    result.evaluations = t.at("evaluations").get<int>();
    run.target = std::move(result);
  }
  run.run_number = j.at("run").get<int>();
  run.log = j.at("log").get<std::string>();
  return run;
}

}  // namespace

// A number for the model this build solves: the records of every system's default run and
// points of its phase diagram. Two builds with the same version and digest give the same runs.
const std::string& model_digest() {
  // The function-local static is computed once, on the first call, and later calls return the same
  // string.
  static const std::string digest = [] {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a, 64 bits
    const auto add = [&h](std::string_view text) {
      for (const unsigned char c : text) {
        // Each byte is XORed into the hash and then multiplied by the FNV prime; unsigned overflow
        // wraps modulo 2 to the 64th.
        h ^= c;
        h *= 1099511628211ull;
      }
    };
    // The built-ins stand for the model: the library's pairs run the same code.
    for (const BinarySystem* sys : {&kEthanolWaterSystem, &kMethanolIsopropanolSystem}) {
      SimulationSettings s;
      s.system = std::string(sys->name);
      s.mode = std::string(kLabMode);
      // Every setting in the table is set to the system's default, so the digest depends only on
      // the model and not on any user's input.
      for (const SettingInfo& info : kSettingTable)
        set_setting(s, info.setting, setting_default(*sys, info.setting).value);
      batch::CaseRow row;
      row.settings = s;
      nlohmann::json record = run_of(batch::solve_row(row, false, true)).record();
      // Runtime varies from one solve to the next, so it is removed before hashing to keep the
      // digest stable.
      record.erase("runtime");
      add(record.dump());
      const PhaseDiagram d = phase_diagram(*sys, 8);
      // Each of the four curves of an 8-point diagram is hashed as its JSON array text.
      for (const auto* v : {&d.x, &d.T_bubble, &d.y, &d.T_dew}) add(raw_numbers(*v).dump());
    }
    // Sixteen hex digits plus the terminating null: the zero padding keeps a small hash such as
    // 0x1f at full width.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return std::string(text);
  }();
  return digest;
}

namespace {

// A pickled run back, its settings and target checked as a call's are. `trusted`: the state
// comes from a build of this version and model digest, and is taken as it is. Otherwise the
// run is solved again (designed again for a target) and refused where this build's results
// differ from the stored ones.
Run restored_run(const std::string& system, const std::string& mode, const Numbers& numbers,
                 std::optional<TargetInput> target, const py::dict& state, bool trusted) {
  // The settings are checked as a direct call's would be, before anything is read from the state.
  const CheckedCase c = checked_or_throw(system, mode, numbers);
  std::optional<TargetRequest> request;
  if (target) request = target_request_or_throw(*target);
  Run stored;
  // JSON errors such as a missing key or a wrong type, and logic_error from the size and kind
  // checks, all reach Python as one ValueError naming the pickle as damaged.
  try {
    stored = run_from_state(c.settings, request, from_python(state));
  } catch (const nlohmann::json::exception& e) {
    throw py::value_error(std::string("the pickled run is damaged: ") + e.what());
  } catch (const std::logic_error& e) {
    throw py::value_error(std::string("the pickled run is damaged: ") + e.what());
  }
  // A trusted state is returned without solving.
  if (trusted) return stored;
  Run run;
  {
    // The GIL is released for the solve, which touches no Python objects, so other Python threads
    // can run meanwhile.
    py::gil_scoped_release unlocked;
    run = request ? solve_to_target(c.settings, *request) : solve(c.settings);
  }
  // The run number, runtime and log are copied from the stored run so that the record comparison
  // below sees only solved results; the record includes runtime, as model_digest's erase shows.
  run.run_number = stored.run_number;
  run.report.runtime_s = stored.report.runtime_s;
  run.log = stored.log;
  // Any difference between the freshly solved record and the stored one refuses the pickle instead
  // of returning either run.
  if (run.record() != stored.record())
    throw py::value_error(
        "the pickled run's results differ from this build's: it was made by another version of "
        "velmora or of its model");
  return run;
}

}  // namespace

void bind_state(py::module_& m) {
  m.def(
      "_restore_run",
      [](const std::string& system, const std::string& mode, const Numbers& numbers,
         const OptionalTargetTuple& target, const py::dict& state, bool trusted) {
        // The Python target tuple is converted to an optional TargetInput before the checks in
        // restored_run.
        return restored_run(system, mode, numbers, target_input_of(target), state, trusted);
      },
      py::arg("system"), py::arg("mode"), py::arg("numbers"), py::arg("target"), py::arg("state"),
      py::arg("trusted"));
  m.def("model_digest", &model_digest);
  // The shared solve counter is read with an atomic load.
  m.def("_solve_count", [] { return solves_made.load(); });
}

}  // namespace velmora::python
