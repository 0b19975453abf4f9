// The result figure of a run: two McCabe-Thiele diagrams around the tray profile panel.

#include "column/figure.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "column/figure_series.hpp"

namespace velmora {

namespace {

using plot::Series;

// The pinned column's look: one grey, faint under the current run's colours.
constexpr const char* kPinnedColour = "#555555";
constexpr double kPinnedOpacity = 0.4;

Series faint(std::vector<double> x, std::vector<double> y, plot::LineStyle style,
             plot::Marker marker = plot::Marker::none) {
  Series s = line(std::move(x), std::move(y), kPinnedColour, style);
  s.marker = marker;
  s.opacity = kPinnedOpacity;
  return s;
}

// Staircase, q-line, diagonal, equilibrium curve, stripping and rectifying lines, in drawing order.
plot::Panel mccabe_thiele(const FigureData& d, const char* title, const std::vector<double>& xs,
                          const std::vector<double>& ys) {
  plot::Panel p;
  p.title = title;
  p.title_size = 10;
  p.xlabel = "x (" + d.mvc + ")";
  p.ylabel = "y (" + d.mvc + ")";
  p.xlim = {0, 1};
  p.ylim = {0, 1};
  p.grid = plot::Grid::dashed;
  p.ticks_inward = true;
  p.series = {
      line(xs, ys, palette::kOrange, plot::LineStyle::dashed),
      line({d.zF, d.xint[0]}, {d.zF, d.xint[1]}, palette::kBlack),
      line({0, 0.5, 1}, {0, 0.5, 1}, palette::kVermillion),
      line(d.eq_x, d.eq_y, palette::kBlue),
      line({d.xB, d.xint[0]}, {d.xB, d.xint[1]}, palette::kReddishPurple),
      line({d.xD, d.xint[0]}, {d.xD, d.xint[1]}, palette::kBluishGreen),
  };
  return p;
}

// The tray temperatures of the run and of its pin with a margin, so that a profile spread over
// a few degrees fills the axis instead of its top tenth.
plot::Range temperature_range(const std::vector<double>& run, const std::vector<double>& pin) {
  double lo = INFINITY, hi = -INFINITY;
  for (const auto* temps : {&run, &pin})
    for (double t : *temps)
      if (std::isfinite(t)) {
        lo = std::min(lo, t);
        hi = std::max(hi, t);
      }
  if (!std::isfinite(lo)) return {0, 1};
  const double margin = std::max(0.08 * (hi - lo), 1.0);
  return {lo - margin, hi + margin};
}

plot::Panel tray_profile(const FigureData& d, const plot::Style& style) {
  const std::size_t n = d.xT.size();
  std::vector<double> trays(n);
  for (std::size_t k = 0; k < n; ++k) trays[k] = static_cast<double>(k + 1);

  plot::Panel p;
  p.title = "Tray Composition and Temperature";
  p.title_size = 10;
  p.xlabel = "Tray";
  p.ylabel = "x or y (" + d.mvc + ")";
  p.xlim = {0, static_cast<double>(n + 1)};
  p.xticks_whole = true;  // trays are whole numbers
  p.ylim = {0, 1};
  p.grid = plot::Grid::dashed;
  p.ticks_inward = true;
  p.legend = plot::Corner::upper_left;

  Series x = line(trays, d.xT, style.cycle.at(0).c_str(), plot::LineStyle::dashed);
  x.marker = plot::Marker::circle;
  x.label = "x" + d.mvc;
  Series y = line(trays, d.yT, style.cycle.at(1).c_str(), plot::LineStyle::dashed);
  y.marker = plot::Marker::thin_diamond;
  y.label = "y" + d.mvc;
  p.series = {std::move(x), std::move(y)};

  plot::SecondaryAxis temp;
  temp.ylabel = "Temperature (\u00B0C)";
  temp.ylim = temperature_range(d.TT, {});
  temp.legend = plot::Corner::lower_right;
  Series t = line(trays, d.TT, palette::kTrayTemperature, plot::LineStyle::dashed);
  t.marker = plot::Marker::square;
  t.label = "Tray Temp";
  temp.series = {std::move(t)};
  p.secondary = std::move(temp);
  return p;
}

}  // namespace

plot::Figure build_figure(const FigureData& data) {
  return build_figure(data, nullptr);
}

plot::Figure build_figure(const FigureData& data, const PinnedOverlay* pinned) {
  plot::Figure fig = ggplot_figure(12, 6, 0.6);
  const plot::Style& style = plot::style_by_name(fig.style);

  plot::Panel ideal = mccabe_thiele(data, "Experimental McCabe-Thiele Diagram", data.xpe, data.ype);
  if (!data.ideal_complete) {
    // The operating lines pinch the equilibrium curve: the ideal steps shown never reach xB.
    ideal.note = "pinch: stepping stops above xB";
    ideal.note_at = plot::Corner::upper_left;
  }
  fig.panels = {
      mccabe_thiele(data, "Iterative McCabe-Thiele Diagram", data.xp, data.yp),
      tray_profile(data, style),
      std::move(ideal),
  };
  if (pinned) {
    // Under everything the current run draws, so the current column stays on top.
    const FigureData& p = pinned->data;
    auto under = [](std::vector<Series>& series, Series s) {
      series.insert(series.begin(), std::move(s));
    };
    under(fig.panels[0].series, faint(p.xp, p.yp, plot::LineStyle::solid));
    under(fig.panels[2].series, faint(p.xpe, p.ype, plot::LineStyle::solid));
    plot::Panel& trays = fig.panels[1];
    const std::size_t n = p.xT.size();
    std::vector<double> tray_numbers(n);
    for (std::size_t k = 0; k < n; ++k) tray_numbers[k] = static_cast<double>(k + 1);
    under(trays.series,
          faint(tray_numbers, p.yT, plot::LineStyle::dashed, plot::Marker::thin_diamond));
    under(trays.series, faint(tray_numbers, p.xT, plot::LineStyle::dashed, plot::Marker::circle));
    if (trays.secondary) {
      under(trays.secondary->series,
            faint(tray_numbers, p.TT, plot::LineStyle::dashed, plot::Marker::square));
      trays.secondary->ylim = temperature_range(data.TT, p.TT);
    }
    trays.xlim.hi = std::max(trays.xlim.hi, static_cast<double>(n + 1));
    // The legend entry alone (a series without points draws nothing in the panel), in the
    // lower legend: the upper one would grow over the top stages' temperatures.
    Series entry = faint({}, {}, plot::LineStyle::solid);
    entry.label = pinned->label;
    if (trays.secondary) {
      trays.secondary->series.push_back(std::move(entry));
    } else {
      trays.series.push_back(std::move(entry));
    }
  }
  return fig;
}

}  // namespace velmora

namespace velmora {

plot::Figure build_empty_figure(const std::string& mvc) {
  FigureData none;
  none.mvc = mvc;
  plot::Figure fig = build_figure(none);
  for (plot::Panel& p : fig.panels) {
    p.series.clear();
    p.note.clear();
    if (p.secondary) {
      p.secondary->series.clear();
      p.secondary->ylim = {0, 1};
    }
  }
  return fig;
}

}  // namespace velmora
