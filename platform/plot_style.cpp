// The look of each plot style and the tick rule of the axes: plain data and arithmetic, with no
// drawing library, so that a front end that draws figures itself reads the same style and ticks.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/plot.hpp"

namespace velmora::plot {

namespace {

// The hex text is parsed by the same path as a colour written out in full.
struct NamedColour {
  std::string_view name;
  std::string_view hex;
};

// Names are matched exactly, so letter case counts; `gray` and `grey` are both listed.
constexpr std::array<NamedColour, 24> kNamedColours{{
    {"black", "#000000"},     {"white", "#FFFFFF"},    {"red", "#FF0000"},
    {"green", "#008000"},     {"blue", "#0000FF"},     {"orange", "#FFA500"},
    {"yellow", "#FFFF00"},    {"cyan", "#00FFFF"},     {"magenta", "#FF00FF"},
    {"purple", "#800080"},    {"brown", "#A52A2A"},    {"pink", "#FFC0CB"},
    {"gray", "#808080"},      {"grey", "#808080"},     {"darkgreen", "#006400"},
    {"navy", "#000080"},      {"tab:blue", "#1F77B4"}, {"tab:orange", "#FF7F0E"},
    {"tab:green", "#2CA02C"}, {"tab:red", "#D62728"},  {"tab:purple", "#9467BD"},
    {"tab:brown", "#8C564B"}, {"tab:pink", "#E377C2"}, {"tab:gray", "#7F7F7F"},
}};

// The style is a function-local static built on the first call, so the returned reference stays
// valid for the rest of the run.
const Style& ggplot() {
  static const Style s{
      .name = "ggplot",
      .figure_background = "#FFFFFF",
      .panel_background = "#E5E5E5",
      .spine_colour = "#FFFFFF",
      .grid_colour = "#FFFFFF",
      .label_colour = "#555555",
      .text_colour = "#000000",
      .cycle = {"#E24A33", "#348ABD", "#988ED5", "#777777", "#FBC15E", "#8EBA42", "#FFB5B8"},
      .font_family = "DejaVu Sans",
      .font_pt = 10.0,
      .label_pt = 12.0,
      .title_pt = 14.4,
      .line_pt = 1.5,
      .marker_pt = 6.0,
      .grid_line_pt = 0.8,
      .tick_length_pt = 3.5,
      .tick_width_pt = 0.8,
      .left = 0.125,
      .right = 0.9,
      .bottom = 0.11,
      .top = 0.88,
  };
  return s;
}

}  // namespace

// `ggplot` is the only known style; any other name throws, and the message quotes that name.
const Style& style_by_name(std::string_view name) {
  if (name == "ggplot") return ggplot();
  throw std::invalid_argument("plot: unknown style \"" + std::string(name) + "\"");
}

// A name is first replaced by its hex text, so a name and its hex form give the same colour.
// Anything else must be `#` and six hex digits, in either case. Each channel is scaled to the
// range 0 to 1, so `#FF8000` gives 1, 128/255 ≈ 0.502 and 0.
std::optional<Rgb> parse_colour(std::string_view text) {
  for (const NamedColour& nc : kNamedColours) {
    if (nc.name == text) {
      text = nc.hex;
      break;
    }
  }
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  double channel[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = digit(text[1 + 2 * i]), lo = digit(text[2 + 2 * i]);
    if (hi < 0 || lo < 0) return std::nullopt;
    channel[i] = (hi * 16 + lo) / 255.0;
  }
  return Rgb{channel[0], channel[1], channel[2]};
}

// It returns the reason a range cannot be ticked, or nothing when it can. A NaN end is caught by
// the first test. With ends of ±1e308 the span overflows to infinity.
std::optional<std::string> range_problem(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return "an end is not a finite number";
  if (!(hi > lo)) return "the upper end is not above the lower end";
  const double span = hi - lo;
  if (!std::isfinite(span)) return "the span is too large to be represented";
  // Steps of a round size are found and counted exactly only well above the smallest normal
  // numbers and well above the spacing of doubles near the ends.
  if (span < 1e-300 || span < 1e-12 * std::max(std::abs(lo), std::abs(hi)))
    return "the span is too small against its ends to be drawn";
  return std::nullopt;
}

// It returns no ticks for a bad range or for fewer than one interval. Example: lo 0, hi 7, 5
// intervals gives raw 1.4 and exponent 0; 1 falls short and 2 fits, so the ticks are 0, 2, 4 and 6
// with no decimals.
std::vector<Tick> auto_ticks(double lo, double hi, int max_intervals, bool whole_steps) {
  std::vector<Tick> out;
  if (range_problem(lo, hi) || max_intervals < 1) return out;
  // The smallest round step that covers the range in max_intervals steps.
  const double raw = (hi - lo) / max_intervals;
  int exponent = static_cast<int>(std::floor(std::log10(raw)));
  // Whole steps start at the ones decade, and 2.5 is skipped there, so a step is never below 1 or
  // a fraction; 25 is still allowed at exponent 1.
  if (whole_steps) exponent = std::max(exponent, 0);
  double step = 0, mantissa = 0;
  // If raw lies above 5 × decade, no mantissa in that decade covers it, and 1 × 10^(exponent+1)
  // does. The 1e-9 tolerance lets a raw value rounded just above a round step still choose that
  // step.
  for (;; ++exponent) {
    const double decade = std::pow(10.0, exponent);
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
      if (whole_steps && exponent == 0 && m == 2.5) continue;
      if (m * decade >= raw * (1 - 1e-9)) {
        step = m * decade;
        mantissa = m;
        break;
      }
    }
    if (step > 0) break;
  }
  // A step of 0.25 has exponent −1 and mantissa 2.5, so it needs 2 decimals; 0.2 needs 1; 25 needs
  // 0.
  const int decimals = std::max(0, -exponent + (mantissa == 2.5 ? 1 : 0));
  const double eps = 1e-9;
  // The tolerance keeps a tick at an end that division puts just past it, so a hi/step of
  // 2.9999999999 still gives a last tick of 3.
  const auto first = static_cast<long long>(std::ceil(lo / step - eps));
  const auto last = static_cast<long long>(std::floor(hi / step + eps));
  for (long long k = first; k <= last; ++k) {
    // Each value is k × step, not a running sum, so rounding errors do not build up along the
    // axis.
    const double v = static_cast<double>(k) * step;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, k == 0 ? 0.0 : v);
    out.push_back({v, buf});
  }
  return out;
}

}  // namespace velmora::plot
