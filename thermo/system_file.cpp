// Reading system files: lines, fields and numbers checked one by one, each fault refused with
// its line, field and reason; the settings a file leaves out chosen by one rule.
#include "thermo/system_file.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <locale>
#include <map>
#include <set>
#include <sstream>

#include "thermo/equilibrium.hpp"

namespace velmora {

// Builds the message as "file: line N, field F: reason". A line of 0 or below drops the line part
// and an empty field drops the field part, so ("a.vsys", 0, "", "r") reads "a.vsys: r".
SystemFileError::SystemFileError(std::string file_, int line_, std::string field_,
                                 std::string reason_)
    : std::runtime_error(file_ + ": " + (line_ > 0 ? "line " + std::to_string(line_) + ", " : "") +
                         (field_.empty() ? "" : "field " + field_ + ": ") + reason_),
      file(std::move(file_)),
      line(line_),
      field(std::move(field_)),
      reason(std::move(reason_)) {}

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char keeps a char with a negative value inside std::tolower's valid input
  // range.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits on any run of whitespace. An all-blank string gives an empty vector.
std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::istringstream in{std::string(s)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// One "key = value" line: the key lowercased, the value trimmed with its case kept, and the line
// number kept for error messages.
struct Entry {
  int line;
  std::string key, value;
};

// A [compound] or [system] block: its kind, the line of its heading, and its entries in file
// order.
struct Section {
  enum Kind { compound, system } kind;
  int line;
  std::vector<Entry> entries;
};

// Holds the file name so that every refusal from its methods throws a SystemFileError naming that
// file.
class Reader {
 public:
  Reader(std::string_view file) : file_(file) {}

  [[noreturn]] void fail(int line, std::string_view field, std::string reason) const {
    throw SystemFileError(file_, line, std::string(field), std::move(reason));
  }

  // A number as written: decimal, optionally signed, with an exponent; the nearest double
  // (the classic locale's reading is correctly rounded). "nan" only where allowed.
  double number(const Entry& e, const std::string& w, bool nan_allowed = false) const {
    // "nan" is matched in any case and only where the caller allows it, before the stream reads
    // the word.
    if (nan_allowed && lower(w) == "nan") return std::numeric_limits<double>::quiet_NaN();
    std::istringstream in(w);
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    // The stream has to use the whole word: "1.5x" stops early and leaves eof unset, and an empty
    // word sets fail, so both are refused.
    if (in.fail() || !in.eof()) fail(e.line, e.key, "\"" + w + "\" is not a number");
    if (!std::isfinite(v)) fail(e.line, e.key, "\"" + w + "\" is not a finite number");
    return v;
  }

  Number kept_number(const Entry& e, const std::string& w) const {
    const double v = number(e, w);
    // The number counts as an integer only when the word has no '.', 'e' or 'E': "45" is an
    // integer, while "45.0" and "4e1" are real.
    const bool integer = w.find_first_of(".eE") == std::string::npos;
    return {v, integer};
  }

  std::vector<double> numbers(const Entry& e, std::size_t count, bool nan_allowed = false) const {
    const auto ws = words(e.value);
    // The count must match exactly. A value of "0.2 0.8 0.1" where 2 are expected is refused with
    // "expected 2 numbers, found 3".
    if (ws.size() != count)
      fail(e.line, e.key,
           "expected " + std::to_string(count) + " number" + (count == 1 ? "" : "s") + ", found " +
               std::to_string(ws.size()));
    std::vector<double> out;
    for (const auto& w : ws) out.push_back(number(e, w, nan_allowed));
    return out;
  }

  std::vector<Section> sections(std::string_view text) const {
    std::vector<Section> out;
    int line_no = 0;
    std::size_t at = 0;
    // The condition uses <= and end falls back to text.size() when find gives npos, so a last line
    // with no newline is still read. Empty text reads one empty line and yields no sections.
    while (at <= text.size()) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      std::string_view line = text.substr(at, end - at);
      at = end + 1;
      ++line_no;
      // Anything after '#' is a comment, so a '#' can never appear in a key or value.
      if (const auto hash = line.find('#'); hash != std::string_view::npos)
        line = line.substr(0, hash);
      line = trim(line);
      if (line.empty()) {
        if (end == text.size()) break;
        continue;
      }
      if (line.front() == '[') {
        // Headings match in any case but are not trimmed inside the brackets, so "[ compound ]" is
        // an unknown heading.
        const std::string head = lower(line);
        if (head == "[compound]")
          out.push_back({Section::compound, line_no, {}});
        else if (head == "[system]")
          out.push_back({Section::system, line_no, {}});
        else
          fail(line_no, "",
               "unknown heading " + std::string(line) +
                   " (a file has [compound] and [system] headings)");
      } else {
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
          fail(line_no, "", "expected \"key = value\", found \"" + std::string(line) + "\"");
        // Keys are lowercased here, so every later key comparison is case-insensitive, while
        // values keep their case.
        const std::string key = lower(trim(line.substr(0, eq)));
        const std::string value(trim(line.substr(eq + 1)));
        if (key.empty()) fail(line_no, "", "a key is missing before \"=\"");
        if (out.empty())
          fail(line_no, key, "comes before the first [compound] or [system] heading");
        if (value.empty()) fail(line_no, key, "no value");
        out.back().entries.push_back({line_no, key, value});
      }
      if (end == text.size()) break;
    }
    return out;
  }

  // Refuses a key given twice in one section (the dew bands may repeat).
  void check_duplicates(const Section& s) const {
    std::map<std::string, int> seen;
    for (const Entry& e : s.entries) {
      if (e.key == "start.dew_band") continue;
      if (auto [it, fresh] = seen.emplace(e.key, e.line); !fresh)
        fail(e.line, e.key, "given twice (first on line " + std::to_string(it->second) + ")");
    }
  }

  Correlation correlation(const Entry& e, Property p) const {
    auto ws = words(e.value);
    Correlation c;
    // ws is never empty here, because sections() refuses an empty value. The first word names the
    // form and every later word is a coefficient, unless it follows "range".
    const auto form = form_of_word(lower(ws.front()));
    if (!form) fail(e.line, e.key, "unknown form " + ws.front());
    c.form = *form;
    const auto count = coefficient_count(p, c.form);
    if (!count)
      fail(e.line, e.key,
           "the form " + ws.front() + " does not serve the " + std::string(property_words(p)));
    std::vector<std::string> coefficient_words(ws.begin() + 1, ws.end());
    if (const auto r = std::find(coefficient_words.begin(), coefficient_words.end(), "range");
        r != coefficient_words.end()) {
      // Everything after "range" must be exactly two temperatures in K, e.g. "range 273 373".
      // Those words are removed before the coefficients are counted.
      const std::vector<std::string> range(r + 1, coefficient_words.end());
      if (range.size() != 2) fail(e.line, e.key, "range takes two temperatures in K");
      c.T_min_K = number(e, range[0]);
      c.T_max_K = number(e, range[1]);
      // Requires 0 < T_min < T_max. An equal pair such as 300 300 is refused.
      if (!(c.T_min_K < c.T_max_K) || c.T_min_K <= 0)
        fail(e.line, e.key, "range " + range[0] + " " + range[1] + " is not a range of K above 0");
      coefficient_words.erase(r, coefficient_words.end());
    }
    const int n = static_cast<int>(coefficient_words.size());
    if (n < count->minimum || n > count->maximum)
      fail(e.line, e.key,
           "the form " + ws.front() + " takes " + std::to_string(count->minimum) +
               (count->maximum != count->minimum ? " to " + std::to_string(count->maximum) : "") +
               " coefficients, found " + std::to_string(n));
    // Only the n coefficients given are written; the rest of c.c keep the values a default
    // Correlation holds.
    for (int i = 0; i < n; ++i)
      c.c[static_cast<std::size_t>(i)] = number(e, coefficient_words[static_cast<std::size_t>(i)]);
    return c;
  }

  // Duplicates are refused first. Each key is then matched against name, short, cas and
  // molar_mass, and otherwise against every property key, with the correlation stored at that
  // property's index.
  ComponentData compound(const Section& s) const {
    check_duplicates(s);
    ComponentData c;
    bool have_mass = false;
    for (const Entry& e : s.entries) {
      if (e.key == "name") {
        c.name = e.value;
      } else if (e.key == "short") {
        c.short_name = e.value;
      } else if (e.key == "cas") {
        c.cas = e.value;
      } else if (e.key == "molar_mass") {
        c.molar_mass = numbers(e, 1)[0];
        if (c.molar_mass <= 0) fail(e.line, e.key, "a molar mass is above 0 g/mol");
        have_mass = true;
      } else {
        bool known = false;
        for (int i = 0; i < kPropertyCount; ++i) {
          const auto p = static_cast<Property>(i);
          if (e.key != property_key(p)) continue;
          c.correlations[static_cast<std::size_t>(i)] = correlation(e, p);
          known = true;
        }
        if (!known) fail(e.line, e.key, "unknown key in a [compound] section");
      }
    }
    if (c.name.empty()) fail(s.line, "name", "the compound has no name");
    if (c.short_name.empty()) c.short_name = c.name;
    if (!have_mass) fail(s.line, "molar_mass", "missing for compound " + c.name);
    // Only the first kRequiredProperties properties must be present. Any later one may be left
    // out, and evaluate then gives NaN for it.
    for (int i = 0; i < kRequiredProperties; ++i)
      if (!c.correlations[static_cast<std::size_t>(i)])
        fail(s.line, std::string(property_key(static_cast<Property>(i))),
             "missing for compound " + c.name);
    return c;
  }

  std::string file_;
};

// wanted arrives already lowercased. Name and short name are compared case-insensitively, the CAS
// number exactly, and an empty CAS never matches.
bool names(const ComponentData& c, const std::string& wanted) {
  return lower(c.name) == wanted || lower(c.short_name) == wanted ||
         (!c.cas.empty() && c.cas == wanted);
}

// Where the settings of a system are kept, by the file's key.
struct RangeKey {
  std::string_view key;
  Range InputRanges::*range;
  Number SystemDefaults::*value;
};
constexpr RangeKey kRangeKeys[] = {
    {"stages", &InputRanges::stages, &SystemDefaults::stages},
    {"r", &InputRanges::R, &SystemDefaults::R},
    {"power_kw", &InputRanges::reboiler_power_kW, &SystemDefaults::reboiler_power_kW},
    {"zf", &InputRanges::zF, &SystemDefaults::zF},
    {"f_lh", &InputRanges::F_Lh, &SystemDefaults::F_Lh},
    {"tf_c", &InputRanges::TF_C, &SystemDefaults::TF_C},
    {"efficiency_pct", &InputRanges::reboiler_efficiency_pct,
     &SystemDefaults::reboiler_efficiency_pct},
};

struct StartKey {
  std::string_view key;
  double SolverStarts::*value;
};
constexpr StartKey kStartKeys[] = {
    {"start.xb", &SolverStarts::xB},
    {"start.bubble_t_c", &SolverStarts::bubble_T_C},
    {"start.equilibrium_t_c", &SolverStarts::equilibrium_T_C},
    {"start.feed_t_c", &SolverStarts::feed_and_bottoms_T_C},
    {"start.dew_t_c", &SolverStarts::dew_T_C},
    {"start.dew_x", &SolverStarts::dew_x_default},
};

// The column the two built-in systems describe: its Lab ranges and defaults for what does not
// depend on the pair.
constexpr InputRanges kColumnLabRanges{
    .stages = {Number::integer(5), Number::integer(10)},
    .R = {Number::real(0.5), Number::real(3.5)},
    .reboiler_power_kW = {Number::integer(10), Number::integer(60)},
    .zF = {Number::real(0.1), Number::real(0.6)},
    .F_Lh = {Number::integer(15), Number::integer(100)},
    .TF_C = {Number::integer(20), Number::integer(49)},
    .reboiler_efficiency_pct = {Number::integer(50), Number::integer(60)}};
constexpr SystemDefaults kColumnDefaults{.R = Number::real(2.87),
                                         .reboiler_power_kW = Number::real(21.1),
                                         .zF = Number::real(0.3),
                                         .F_Lh = Number::integer(45),
                                         .TF_C = Number::integer(25),
                                         .stages = Number::integer(7),
                                         .reboiler_efficiency_pct = Number::integer(55)};

constexpr std::string_view kSettingsRule =
    "Stages, reflux, reboiler power, feed rate and efficiency keep the column's ranges and "
    "defaults (Lab: those of ethanol-water; Design: the wide ranges). The feed composition "
    "ranges over 0.1-0.6 (Lab) and 0.1-0.8 (Design), kept 0.05 clear of an azeotrope: below a "
    "minimum-boiling one, above a maximum-boiling one; its default is 0.3 or the nearest value "
    "in range. The feed temperature stays 5 K below the lowest bubble point over the feed "
    "range (at most 49 degC in Lab, 70 in Design), from 10 degC or 10 K below that top; its "
    "default is 25 degC or the top if lower.";

// The 1e-9 nudge lets a quotient that rounding left a hair below a whole number, such as
// 10.99999999995, floor to 11 instead of 10. ceil_to nudges the other way.
double floor_to(double v, double step) {
  return std::floor(v / step + 1e-9) * step;
}
double ceil_to(double v, double step) {
  return std::ceil(v / step - 1e-9) * step;
}
Number real2(double v) {
  return Number::real(std::round(v * 100) / 100);
}

// Chooses starts, ranges and defaults the file left out (see kSettingsRule).
void apply_settings_rule(BinarySystem& sys, const std::set<std::string>& given) {
  // Boiling points at the column pressure. Their mean seeds every temperature start; 80 is used
  // when either root is not finite. Example: 78.3 and 100 give 89.15.
  const double Tb1 =
      vapour_pressure_root(sys.more_volatile[Property::vapour_pressure], kColumnPressure_mmHg);
  const double Tb2 =
      vapour_pressure_root(sys.less_volatile[Property::vapour_pressure], kColumnPressure_mmHg);
  const double mid = std::isfinite(Tb1) && std::isfinite(Tb2) ? (Tb1 + Tb2) / 2 : 80;
  // Sets a start only when the file gave no key for it, so values from the file are never
  // replaced.
  auto start = [&](std::string_view key, double SolverStarts::*m, double v) {
    if (!given.count(std::string(key))) sys.starts.*m = v;
  };
  start("start.xb", &SolverStarts::xB, 0.01);
  start("start.bubble_t_c", &SolverStarts::bubble_T_C, mid);
  start("start.equilibrium_t_c", &SolverStarts::equilibrium_T_C, mid);
  start("start.feed_t_c", &SolverStarts::feed_and_bottoms_T_C, mid);
  start("start.dew_t_c", &SolverStarts::dew_T_C, mid);
  start("start.dew_x", &SolverStarts::dew_x_default, 0.5);

  // Bubble points over x: the azeotrope is an interior extremum.
  constexpr int kPoints = 101;
  std::array<double, kPoints> Tb{};
  // Bubble points at x = 0, 0.01, ..., 1.00. The index i stands for x = i / 100 in everything
  // below.
  for (int i = 0; i < kPoints; ++i)
    Tb[static_cast<std::size_t>(i)] =
        bubble_point_temperature(sys, i / 100.0, kColumnPressure_mmHg, sys.starts.bubble_T_C);
  // Without tuned dew starts, the dew solve starts from the curve itself.
  const bool dew_given =
      given.count("start.dew_t_c") || given.count("start.dew_x") || given.count("start.dew_band");
  if (!dew_given) {
    sys.starts.dew_curve.clear();
    for (int i = 0; i < kPoints; ++i) {
      const double x = i / 100.0, T = Tb[static_cast<std::size_t>(i)];
      const double y = equilibrium_vapour_at_T(sys, x, T, kColumnPressure_mmHg);
      // Points whose T or y is not finite are left out, so the curve can hold fewer than 101
      // points.
      if (std::isfinite(T) && std::isfinite(y)) sys.starts.dew_curve.push_back({x, y, T});
    }
  }
  std::optional<double> min_az, max_az;
  for (int i = 1; i + 1 < kPoints; ++i) {
    const double a = Tb[static_cast<std::size_t>(i - 1)], b = Tb[static_cast<std::size_t>(i)],
                 c = Tb[static_cast<std::size_t>(i + 1)];
    // A point counts only if it is below or above both pure-component ends as well as its
    // neighbours. When several qualify, the last one scanned is kept.
    if (b < a && b <= c && b < Tb[0] && b < Tb[kPoints - 1]) min_az = i / 100.0;
    if (b > a && b >= c && b > Tb[0] && b > Tb[kPoints - 1]) max_az = i / 100.0;
  }
  bool rule_used = false;
  // The same rule runs for the Lab ranges and then the Design ranges. Only the ranges the file
  // left out are filled in.
  for (const bool lab : {true, false}) {
    InputRanges& r = lab ? sys.lab_ranges : sys.design_ranges;
    const InputRanges& column = lab ? kColumnLabRanges : kDesignRanges;
    const std::string prefix = lab ? "lab." : "design.";
    auto missing = [&](std::string_view k) { return !given.count(prefix + std::string(k)); };
    for (const RangeKey& k : kRangeKeys)
      if (missing(k.key) && k.key != "zf" && k.key != "tf_c") {
        r.*k.range = column.*k.range;
        rule_used = true;
      }
    if (missing("zf")) {
      double lo = 0.1, hi = lab ? 0.6 : 0.8;
      // Example: a minimum-boiling azeotrope at 0.5 gives floor_to(0.45) = 0.45, so hi = 0.45. A
      // maximum-boiling one at 0.3 gives ceil_to(0.35) = 0.35, so lo = 0.35.
      if (min_az) hi = std::min(hi, floor_to(*min_az - 0.05, 0.05));
      if (max_az) lo = std::max(lo, ceil_to(*max_az + 0.05, 0.05));
      // Keeps the range at least 0.05 wide even when both azeotrope limits cross. Example: lo 0.35
      // and hi 0.2 become 0.35 to 0.4.
      if (hi < lo + 0.05) hi = lo + 0.05;
      r.zF = {real2(lo), real2(hi)};
      rule_used = true;
    }
    if (missing("tf_c")) {
      double lowest = std::numeric_limits<double>::infinity();
      for (int i = 0; i < kPoints; ++i) {
        const double x = i / 100.0;
        if (x >= r.zF.minimum.value - 1e-9 && x <= r.zF.maximum.value + 1e-9 &&
            std::isfinite(Tb[static_cast<std::size_t>(i)]))
          lowest = std::min(lowest, Tb[static_cast<std::size_t>(i)]);
      }
      // Example: a lowest bubble point of 78.4 gives floor(73.4) = 73, so top is 49 in Lab and 70
      // in Design. Then bottom = min(10, top - 10), which is 10 for both.
      const double top = std::min(lab ? 49.0 : 70.0, std::floor(lowest - 5));
      const double bottom = std::min(10.0, top - 10);
      r.TF_C = {Number::integer(static_cast<long long>(bottom)),
                Number::integer(static_cast<long long>(std::isfinite(top) ? top : 49))};
      rule_used = true;
    }
  }
  // Defaults for keys without a default.<key> entry. Feed composition and feed temperature take
  // the column's values bounded by the ranges just chosen.
  for (const RangeKey& k : kRangeKeys) {
    if (given.count("default." + std::string(k.key))) continue;
    Number v = kColumnDefaults.*k.value;
    const Range& range = sys.lab_ranges.*k.range;
    // Example: Lab zF 0.1 to 0.45 keeps 0.3, while 0.35 to 0.6 raises it to 0.35. The feed
    // temperature is 25 unless a Lab or Design top is lower.
    if (k.key == "zf")
      v = real2(std::clamp(0.3, range.minimum.value, range.maximum.value));
    else if (k.key == "tf_c")  // below the top of both modes' ranges
      v = Number::integer(static_cast<long long>(
          std::min({v.value, range.maximum.value, (sys.design_ranges.*k.range).maximum.value})));
    sys.defaults.*k.value = v;
    rule_used = true;
  }
  // The rule's text is attached only when at least one setting came from it.
  if (rule_used) sys.settings_rule = kSettingsRule;
}

}  // namespace

SystemFile read_system_file(std::string_view text, std::string_view file, SystemOrigin origin,
                            std::span<const ComponentData* const> known) {
  const Reader rd(file);
  // All compounds are read in a first pass, so a system may name a compound defined later in the
  // same file.
  const std::vector<Section> sections = rd.sections(text);
  std::vector<ComponentData> compounds;
  std::vector<int> compound_lines;
  for (const Section& s : sections) {
    if (s.kind != Section::compound) continue;
    compounds.push_back(rd.compound(s));
    compound_lines.push_back(s.line);
  }
  // Two compounds clash when their names match in any case or their non-empty CAS numbers match.
  // The later one is reported, citing the line of the first.
  for (std::size_t i = 0; i < compounds.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (lower(compounds[i].name) == lower(compounds[j].name) ||
          (!compounds[i].cas.empty() && compounds[i].cas == compounds[j].cas))
        rd.fail(compound_lines[i], "name",
                "compound " + compounds[i].name + " is defined twice (first on line " +
                    std::to_string(compound_lines[j]) + ")");

  auto find_compound = [&](const Entry& e, const std::string& wanted) -> const ComponentData& {
    const std::string w = lower(trim(wanted));
    for (const ComponentData& c : compounds)
      if (names(c, w)) return c;
    // The file's own compounds are searched before the known ones, so a compound defined in the
    // file hides a known compound of the same name.
    for (const ComponentData* c : known)
      if (names(*c, w)) return *c;
    // fail never returns, so the lambda never reaches its end without a reference to return.
    rd.fail(e.line, e.key, "no compound named " + std::string(trim(wanted)));
  };

  std::vector<BinarySystem> systems;
  for (const Section& s : sections) {
    if (s.kind != Section::system) continue;
    rd.check_duplicates(s);
    BinarySystem sys;
    sys.origin = origin;
    std::set<std::string> given;
    const ComponentData* first = nullptr;
    const ComponentData* second = nullptr;
    bool have_wilson = false;
    int dew_bands = 0;
    for (const Entry& e : s.entries) {
      const std::string& k = e.key;
      if (k == "name") {
        sys.name = e.value;
      } else if (k == "short") {
        sys.short_name = e.value;
      } else if (k == "source") {
        sys.data_source = e.value;
      } else if (k == "components") {
        std::string v = e.value;
        std::size_t cut = v.find(" + ");
        std::size_t width = 3;
        // " + " is tried before '/', so "a/b + c" splits into "a/b" and "c". Only the first
        // separator found is used.
        if (cut == std::string::npos) cut = v.find('/'), width = 1;
        if (cut == std::string::npos)
          rd.fail(e.line, k, "two compounds joined by \"/\" or \" + \" are expected");
        first = &find_compound(e, v.substr(0, cut));
        second = &find_compound(e, v.substr(cut + width));
        // Compared by address: both names resolving to the same compound, e.g. its name and its
        // short name, is refused.
        if (first == second) rd.fail(e.line, k, "a pair of two different compounds is expected");
      } else if (k == "wilson" || k == "wilson_t") {
        if (have_wilson) rd.fail(e.line, k, "give either wilson or wilson_t, not both");
        have_wilson = true;
        if (k == "wilson") {
          const auto v = rd.numbers(e, 2);
          // Both Lambdas must be positive. Fixed parameters and temperature-dependent ones cannot
          // be given together.
          if (v[0] <= 0 || v[1] <= 0) rd.fail(e.line, k, "Wilson's Lambda12, Lambda21 are above 0");
          sys.wilson_parameters = {v[0], v[1]};
        } else {
          const auto v = rd.numbers(e, 4);
          sys.wilson_temperature = std::array<double, 4>{v[0], v[1], v[2], v[3]};
        }
      } else if (k == "azeotrope") {
        const auto v = rd.numbers(e, 2);
        if (v[0] <= 0 || v[0] >= 1) rd.fail(e.line, k, "the composition lies between 0 and 1");
        sys.measured_azeotrope = MeasuredAzeotrope{v[0], v[1]};
      } else if (k == "start.dew_band") {
        // The number of bands is limited by the size of the dew_bands array. Each band is three
        // numbers, and "nan" is accepted in them.
        if (dew_bands == static_cast<int>(sys.starts.dew_bands.size()))
          rd.fail(e.line, k, "at most four dew bands");
        const auto v = rd.numbers(e, 3, true);
        sys.starts.dew_bands[static_cast<std::size_t>(dew_bands++)] = {v[0], v[1], v[2]};
        sys.starts.dew_band_count = dew_bands;
      } else {
        bool known_key = false;
        // A key may match a start key here and a range key below; the loops do not stop at the
        // first match.
        for (const StartKey& sk : kStartKeys)
          if (k == sk.key) {
            sys.starts.*sk.value = rd.numbers(e, 1)[0];
            known_key = true;
          }
        for (const RangeKey& rk : kRangeKeys) {
          if (k == "lab." + std::string(rk.key) || k == "design." + std::string(rk.key)) {
            const auto ws = words(e.value);
            if (ws.size() != 2) rd.fail(e.line, k, "a range is two numbers, lowest first");
            const Range r{rd.kept_number(e, ws[0]), rd.kept_number(e, ws[1])};
            if (r.minimum.value > r.maximum.value)
              rd.fail(e.line, k, "the lowest value comes first");
            // The prefix decides the target: keys beginning with 'l' are "lab." and the rest are
            // "design.".
            InputRanges& ranges = k[0] == 'l' ? sys.lab_ranges : sys.design_ranges;
            ranges.*rk.range = r;
            known_key = true;
          } else if (k == "default." + std::string(rk.key)) {
            const auto ws = words(e.value);
            if (ws.size() != 1) rd.fail(e.line, k, "one number is expected");
            sys.defaults.*rk.value = rd.kept_number(e, ws[0]);
            known_key = true;
          }
        }
        if (!known_key) rd.fail(e.line, k, "unknown key in a [system] section");
      }
      // Every accepted key, including name and source, is recorded; apply_settings_rule uses this
      // set to see what the file left out.
      given.insert(k);
    }
    if (!first) rd.fail(s.line, "components", "the system names no components");
    if (!have_wilson) rd.fail(s.line, "wilson", "the system gives no Wilson parameters");

    // Normal boiling points at 760 mmHg decide the component order. When both fail, the message
    // names the first compound.
    const double Tb1 = vapour_pressure_root((*first)[Property::vapour_pressure], 760);
    const double Tb2 = vapour_pressure_root((*second)[Property::vapour_pressure], 760);
    if (!std::isfinite(Tb1) || !std::isfinite(Tb2))
      rd.fail(s.line, "components",
              "no normal boiling point from the vapour pressure of " +
                  (std::isfinite(Tb1) ? second : first)->name);
    sys.more_volatile = *first;
    sys.less_volatile = *second;
    // Example: a file naming "water/ethanol" with an azeotrope at 0.1 stores it as 0.9, the
    // ethanol mole fraction. The Lambdas and the wilson_t pairs swap with the components.
    if (Tb2 < Tb1) {  // component 1 is the lower-boiling one, whatever order the file names
      std::swap(sys.more_volatile, sys.less_volatile);
      std::swap(sys.wilson_parameters[0], sys.wilson_parameters[1]);
      if (auto& t = sys.wilson_temperature) *t = {(*t)[2], (*t)[3], (*t)[0], (*t)[1]};
      if (auto& az = sys.measured_azeotrope) az->x = 1 - az->x;
    }
    if (sys.name.empty()) sys.name = sys.more_volatile.name + "/" + sys.less_volatile.name;
    if (sys.short_name.empty())
      sys.short_name = sys.more_volatile.short_name + "-" + sys.less_volatile.short_name;
    sys.mvc_symbol = sys.more_volatile.short_name;
    // Runs after the swap, so the bubble points and azeotrope search use component 1 as the
    // lower-boiling one.
    apply_settings_rule(sys, given);
    systems.push_back(std::move(sys));
  }
  return {std::move(compounds), std::move(systems)};
}

}  // namespace velmora
