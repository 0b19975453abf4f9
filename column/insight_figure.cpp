// Panels of the Design Insight figure, drawn with the result figure's colours and style.
#include "column/insight_figure.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "column/figure_series.hpp"
#include "column/number_text.hpp"

namespace velmora {

namespace {

using plot::Series;

// Every panel starts on a unit square with a dashed grid and inward ticks. The phase and sweep
// panels then replace the limits that do not suit their axes.
plot::Panel framed(const char* title, std::string xlabel, std::string ylabel) {
  plot::Panel p;
  p.title = title;
  p.title_size = 10;
  p.xlabel = std::move(xlabel);
  p.ylabel = std::move(ylabel);
  p.xlim = {0, 1};
  p.ylim = {0, 1};
  p.grid = plot::Grid::dashed;
  p.ticks_inward = true;
  return p;
}

plot::Panel phase_panel(const InsightFigureData& d) {
  const PhaseDiagram& ph = d.phase;
  plot::Panel p =
      framed("Phase Diagram (760 mmHg)", "x, y (" + d.mvc + ")", "Temperature (\u00b0C)");
  // Only finite bubble and dew temperatures count, so NaN or infinite points of a curve do not
  // stretch the axis.
  double lo = INFINITY, hi = -INFINITY;
  for (const auto* v : {&ph.T_bubble, &ph.T_dew})
    for (double t : *v)
      if (std::isfinite(t)) {
        lo = std::min(lo, t);
        hi = std::max(hi, t);
      }
  // This fallback covers a diagram with no finite temperature, where lo and hi are still
  // ±infinity, and curves that are all one value. Either way the span used below is nonzero.
  if (!(hi > lo)) {
    lo = 0;
    hi = 100;
  }
  // Room below the curves for the azeotrope's text.
  const double span = hi - lo;
  // The axis gets 22 % of the span as room below and 5 % above, rounded outward to whole degrees.
  // For example, lo = 64.5 and hi = 100 give a span of 35.5 and limits floor(56.69) = 56 and
  // ceil(101.775) = 102.
  p.ylim = {std::floor(lo - 0.22 * span), std::ceil(hi + 0.05 * span)};
  p.legend = plot::Corner::upper_right;
  // The first boiling point is drawn at x = 1, the pure end of the component on the x axis, and
  // the second at x = 0.
  p.series = {
      line(ph.x, ph.T_bubble, palette::kBlue, plot::LineStyle::solid, "bubble T(x)"),
      line(ph.x, ph.T_dew, palette::kVermillion, plot::LineStyle::solid, "dew T(y)"),
      points({1, 0}, {ph.boiling_points[0], ph.boiling_points[1]}, plot::Marker::circle,
             palette::kBlack, "boiling points"),
  };
  if (ph.azeotrope) {
    p.series.push_back(points({ph.azeotrope->x}, {ph.azeotrope->T_C}, plot::Marker::square,
                              palette::kRed, "azeotrope"));
  }
  // The note is set whether or not there is an azeotrope, and reads "no azeotrope" without one.
  p.note = azeotrope_note(ph.azeotrope, d.measured_azeotrope);
  p.note_at = plot::Corner::lower_left;
  // The note and legend keep off the curves, the azeotrope and the boiling points.
  p.legend_best = true;
  return p;
}

plot::Panel limits_panel(const InsightFigureData& d) {
  const PhaseDiagram& ph = d.phase;
  plot::Panel p = framed("Equilibrium and Column Limits", "x (" + d.mvc + ")", "y (" + d.mvc + ")");
  p.series = {
      line({0, 0.5, 1}, {0, 0.5, 1}, palette::kVermillion),
      line(ph.x, ph.y, palette::kBlue),
  };
  // On the x-y diagram an azeotrope lies where y equals x, so its marker is placed at (x, x) on
  // the diagonal.
  if (ph.azeotrope)
    p.series.push_back(
        points({ph.azeotrope->x}, {ph.azeotrope->x}, plot::Marker::square, palette::kRed));
  // Without a run the panel keeps only the two curves and the hint, and sets no legend corner.
  if (!d.run) {
    p.note = d.run_hint;
    return p;
  }
  const LimitsView& r = *d.run;
  const OperatingLines& l = r.lines;
  p.legend = plot::Corner::lower_right;
  // The q-line, the stripping line and the rectifying line all end at the point xint_at gives for
  // this R. Each starts on the diagonal at zF, xB or xD respectively.
  const auto xint = l.xint_at(r.R);
  p.series.push_back(line({l.zF, xint[0]}, {l.zF, xint[1]}, palette::kBlack));
  p.series.push_back(line({l.xB, xint[0]}, {l.xB, xint[1]}, palette::kReddishPurple));
  p.series.push_back(line({l.xD, xint[0]}, {l.xD, xint[1]}, palette::kBluishGreen,
                          plot::LineStyle::solid, "R = " + setting_text(Setting::R, r.R)));
  const MinimumReflux& m = r.limits.reflux;
  // An infinite R_min skips the dashed minimum-reflux lines and the pinch marker. The note below
  // then states that no reflux fits.
  if (std::isfinite(m.R_min)) {
    const auto xm = l.xint_at(m.R_min);
    p.series.push_back(
        line({l.xB, xm[0]}, {l.xB, xm[1]}, palette::kReddishPurple, plot::LineStyle::dashed));
    p.series.push_back(line({l.xD, xm[0]}, {l.xD, xm[1]}, palette::kBluishGreen,
                            plot::LineStyle::dashed, "R_min = " + format_text("%.3g", m.R_min)));
    // The pinch marker sits on the operating line at R_min, at the pinch's x.
    if (m.kind != PinchKind::none)
      p.series.push_back(points({m.pinch_x}, {l.y_at(m.R_min, m.pinch_x)}, plot::Marker::circle,
                                palette::kRed, std::string(pinch_kind_name(m.kind)) + " pinch"));
  }
  // A run below minimum reflux takes this note even when R_min is finite.
  if (r.limits.below_minimum_reflux)
    p.note = "R < R_min: the ideal staircase cannot reach xB";
  else if (!std::isfinite(m.R_min))
    p.note = "no reflux fits the lines under the curve";
  p.note_at = plot::Corner::upper_left;
  return p;
}

// A sweep's points as series columns: good points on lines (NaN elsewhere, which breaks the
// lines), a failed or non-closed point apart with its own mark.
struct SweepColumns {
  // v and the four good-point columns have one entry per sweep point. The open_ columns hold only
  // non-closed points and the fail_ columns only failed ones.
  std::vector<double> v, xD, xB, Qc, Qr, open_v, open_xD, open_xB, open_Qc, open_Qr, fail_v, fail_y;
  double duty_max = 0;
};

SweepColumns sweep_columns(const std::vector<SweepPoint>& sweep_points) {
  SweepColumns c;
  for (const SweepPoint& pt : sweep_points) {
    // A failed point goes to the failed columns whatever its closed flag. Only points that did not
    // fail and did not close are treated as open.
    const bool good = !pt.failed && pt.closed;
    c.v.push_back(pt.value);
    c.xD.push_back(good ? pt.xD : NAN);
    c.xB.push_back(good ? pt.xB : NAN);
    c.Qc.push_back(good ? pt.Qc : NAN);
    c.Qr.push_back(good ? pt.Qr : NAN);
    if (pt.failed) {
      c.fail_v.push_back(pt.value);
      // Failed points have no values, so their crosses sit at y = 0 of the composition axis.
      c.fail_y.push_back(0);
    } else if (!pt.closed) {
      c.open_v.push_back(pt.value);
      c.open_xD.push_back(pt.xD);
      c.open_xB.push_back(pt.xB);
      c.open_Qc.push_back(pt.Qc);
      c.open_Qr.push_back(pt.Qr);
    }
    // duty_max starts at 0 and takes finite duties of closed and open points alike. Negative
    // duties or all-NaN duties therefore leave it at 0.
    if (!pt.failed)
      for (double q : {pt.Qc, pt.Qr})
        if (std::isfinite(q)) c.duty_max = std::max(c.duty_max, q);
  }
  return c;
}

// The non-closed points of two series as one: values twice, first series' then second's.
Series open_points(const SweepColumns& c, const std::vector<double>& first,
                   const std::vector<double>& second, const char* label) {
  // The x values are repeated so that each y has one. For example, open values {2, 3} with xD
  // {0.8, 0.85} and xB {0.1, 0.12} give x {2, 3, 2, 3} and y {0.8, 0.85, 0.1, 0.12}.
  std::vector<double> ov = c.open_v;
  ov.insert(ov.end(), c.open_v.begin(), c.open_v.end());
  std::vector<double> oy = first;
  oy.insert(oy.end(), second.begin(), second.end());
  return points(ov, oy, plot::Marker::thin_diamond, palette::kGrey, label);
}

// The duties on the right-hand axis, from 0 to a little above the largest.
plot::SecondaryAxis duty_axis(const SweepColumns& c, const plot::Style& style, bool dotted) {
  plot::SecondaryAxis duty;
  duty.ylabel = "Duty (kW)";
  // The axis top is 110 % of the largest duty, rounded up. For example, 432.1 kW gives
  // ceil(475.31) = 476. With no positive duty the top is 1.
  duty.ylim = {0, c.duty_max > 0 ? std::ceil(c.duty_max * 1.1) : 1.0};
  duty.legend = plot::Corner::lower_right;
  // The duties take the style's third and fifth cycle colours and the compositions take the first
  // two, so all four curves differ. Using at() throws if the cycle is shorter.
  Series sQc = line(c.v, c.Qc, style.cycle.at(2).c_str(), plot::LineStyle::dashed, "Qc");
  if (dotted) sQc.marker = plot::Marker::square;
  Series sQr = line(c.v, c.Qr, style.cycle.at(4).c_str(), plot::LineStyle::dashed, "Qr");
  if (dotted) sQr.marker = plot::Marker::square;
  duty.series = {std::move(sQc), std::move(sQr)};
  // The open duties are passed an empty label, while the panel's own open-point series carries
  // "not closed".
  if (!c.open_v.empty()) duty.series.push_back(open_points(c, c.open_Qc, c.open_Qr, ""));
  return duty;
}

plot::Panel sweep_panel(const InsightFigureData& d, const plot::Style& style) {
  plot::Panel p = framed("One-Setting Sweep", "", "xD, xB (" + d.mvc + ")");
  if (!d.sweep) {
    p.xlabel = "setting";
    p.note = "choose a setting and press Sweep";
    return p;
  }
  const SweepView& s = *d.sweep;
  p.xlabel = setting_label(s.setting);
  // from and to may come in either order. Equal ends are widened to a unit range, and then 3 % is
  // padded each side. For example, 1 to 5 gives limits 0.88 to 5.12.
  double lo = std::min(s.from, s.to), hi = std::max(s.from, s.to);
  if (!(hi > lo)) {
    lo -= 0.5;
    hi += 0.5;
  }
  const double pad = 0.03 * (hi - lo);
  p.xlim = {lo - pad, hi + pad};
  p.legend = plot::Corner::upper_left;
  p.legend_best = true;

  const SweepColumns c = sweep_columns(s.points);
  // Markers on every point while they stay apart; a dense sweep draws lines alone.
  const bool dotted = s.points.size() <= 41;
  Series sxD = line(c.v, c.xD, style.cycle.at(0).c_str(), plot::LineStyle::solid, "xD");
  if (dotted) sxD.marker = plot::Marker::circle;
  Series sxB = line(c.v, c.xB, style.cycle.at(1).c_str(), plot::LineStyle::solid, "xB");
  if (dotted) sxB.marker = plot::Marker::circle;
  p.series = {std::move(sxD), std::move(sxB)};
  if (!c.open_v.empty()) p.series.push_back(open_points(c, c.open_xD, c.open_xB, "not closed"));
  if (!c.fail_v.empty())
    p.series.push_back(points(c.fail_v, c.fail_y, plot::Marker::cross, palette::kBlack, "failed"));
  // The duty curves go on the right-hand axis. The last-run line added next spans p.ylim, which is
  // still the 0 to 1 range that framed set.
  p.secondary = duty_axis(c, style, dotted);
  // Where the last run stands on the swept setting: a grey dashed line from the axis to the top.
  if (s.run_value && std::isfinite(*s.run_value))
    p.series.push_back(line({*s.run_value, *s.run_value}, {p.ylim.lo, p.ylim.hi}, "#555555",
                            plot::LineStyle::dashed, "last run"));
  return p;
}

}  // namespace

// The composition is shown with three decimals and the temperature with two.
std::string azeotrope_text(const Azeotrope& a) {
  return "x = " + fixed_text(a.x, 3) + ", " + fixed_text(a.T_C, 2) + " \u00b0C";
}

// The note has three forms: no azeotrope, the model's azeotrope alone, or model and measured
// azeotropes on two lines.
std::string azeotrope_note(const std::optional<Azeotrope>& model,
                           const std::optional<MeasuredAzeotrope>& measured) {
  if (!model) return "no azeotrope";
  if (!measured) return "azeotrope " + azeotrope_text(*model);
  // Wrapped in a narrow panel, a value keeps its symbol and unit on its line (no-break spaces).
  const std::string nbsp = "\u00a0";
  // Each space is tested in turn. A space becomes a no-break space before "°" (two bytes in
  // UTF-8), before or after "=", and before or after "≈" (three bytes). In "x = 0.912, 78.17 °C"
  // only the space after the comma stays breakable, so a line wraps only between values.
  auto glued = [&](std::string text) {
    for (std::size_t at = 0; (at = text.find(' ', at)) != std::string::npos;) {
      const bool before_unit = text.compare(at + 1, 2, "\u00b0") == 0;
      const bool around_sign =
          text.compare(at + 1, 1, "=") == 0 || text.compare(at + 1, 3, "\u2248") == 0 ||
          (at > 0 && text[at - 1] == '=') || (at >= 3 && text.compare(at - 3, 3, "\u2248") == 0);
      if (before_unit || around_sign) text.replace(at, 1, nbsp);
      // After a replacement, at points into the two-byte no-break space, which is not a space. The
      // next find therefore moves on correctly.
      ++at;
    }
    return text;
  };
  return glued("azeotrope, model: " + azeotrope_text(*model)) + "\n" +
         glued("measured: x \u2248 " + fixed_text(measured->x, 3) + ", " +
               fixed_text(measured->T_C, 2) + " \u00b0C");
}

// The panels run left to right as phase, limits and sweep. The style is looked up from the
// figure's own style name, so the sweep colours match the figure.
plot::Figure build_insight_figure(const InsightFigureData& data) {
  plot::Figure fig = ggplot_figure(12, 4.5, 0.45);
  const plot::Style& style = plot::style_by_name(fig.style);
  fig.panels = {phase_panel(data), limits_panel(data), sweep_panel(data, style)};
  return fig;
}

}  // namespace velmora
