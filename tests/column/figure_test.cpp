// Tests of the result figure as a reader sees it: the panels' texts, every series drawn where its
// data lie and told apart from its neighbours, a pinched column, and the saved picture.

#include "column/figure.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "column/column_limits.hpp"
#include "column/explore_text.hpp"
#include "column/insight_figure.hpp"
#include "column/run.hpp"
#include "platform/plot_layout.hpp"
#include "support/files.hpp"

namespace velmora {
namespace {

// Results of the ethanol-water run with the page's defaults (7 stages).
FigureData ethanol_water_defaults() {
  FigureData d;
  d.mvc = "EtOH";
  d.xD = 0.7275933107468884;
  d.xB = 0.0756903111375853;
  d.zF = 0.15;
  d.xint = {0.16647549581700175, 0.31146717926141687};
  d.xp = {0.7275933107468884,  0.6823281766272903,  0.6823281766272903,  0.6263293472540872,
          0.6263293472540872,  0.5512961138518128,  0.5512961138518128,  0.44250014701298895,
          0.44250014701298895, 0.28959979377354866, 0.28959979377354866, 0.15924324587210845,
          0.15924324587210845, 0.07569031113740468, 0.07569031113740468};
  d.yp = {0.7275933107468884,  0.7275933107468884,  0.6940245937124577,  0.6940245937124577,
          0.6524957460894363,  0.6524957460894363,  0.5968509450908503,  0.5968509450908503,
          0.5161676311819552,  0.5161676311819552,  0.40277641314650464, 0.40277641314650464,
          0.29268440928064143, 0.29268440928064143, 0.0756903111371162};
  d.xpe = {0.7275933107468884,  0.6492996388559372,  0.6492996388559372, 0.5350554862626495,
           0.5350554862626495,  0.3389556549221367,  0.3389556549221367, 0.09547016630758536,
           0.09547016630758536, 0.00954143216058943, 0.00954143216058943};
  d.ype = {0.7275933107468884, 0.7275933107468884, 0.6695305618251752,  0.6695305618251752,
           0.5848068620983702, 0.5848068620983702, 0.4393788218019175,  0.4393788218019175,
           0.1270602821344386, 0.1270602821344386, -0.09610396972633398};
  d.xT = {0.6823281766272903,  0.6263293472540872,  0.5512961138518128, 0.44250014701298895,
          0.28959979377354866, 0.15924324587210845, 0.07569031113740468};
  d.yT = {0.7275933107468884, 0.6940245937124577,  0.6524957460894363, 0.5968509450908503,
          0.5161676311819552, 0.40277641314650464, 0.29268440928064143};
  d.TT = {78.800380838953,   79.10827672671839, 79.59712917928573, 80.45328247527375,
          82.01145140222754, 84.13573026933626, 87.27918056061755};
  // The figure only passes the curve through; a constant relative volatility stands in for it.
  for (int j = 0; j <= 100; ++j) {
    const double x = j * 0.01;
    d.eq_x.push_back(x);
    d.eq_y.push_back(5 * x / (1 + 4 * x));
  }
  return d;
}

// The figure as a reader sees it in the window, at 100 dpi.
constexpr int kWidth = 1200, kHeight = 600;

struct Box {
  int left, top, right, bottom;  // pixels, inclusive
};

// The panels' plotting areas, found in the pixels: the runs of panel background across the
// middle row and down a column a third of the way in, of the figure without its series.
std::vector<Box> panel_boxes(plot::Figure fig) {
  for (plot::Panel& p : fig.panels) {
    p.series.clear();
    p.legend.reset();
    p.note.clear();
    if (p.secondary) {
      p.secondary->series.clear();
      p.secondary->legend.reset();
    }
  }
  const plot::Image img = plot::render(fig, kWidth, kHeight);
  const std::uint32_t grey = 0xFFE5E5E5;
  // Runs of grey, bridging the white grid lines (a few pixels) but not the gaps between panels.
  const auto runs = [&](int n, auto at) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < n; ++i) {
      if (at(i) != grey) continue;
      if (!out.empty() && i - out.back().second <= 6)
        out.back().second = i;
      else
        out.push_back({i, i});
    }
    return out;
  };
  std::vector<Box> boxes;
  for (const auto& [l, r] : runs(kWidth, [&](int x) { return img.pixel(x, kHeight / 2); })) {
    const int x = l + (r - l) / 3;
    const auto rows = runs(kHeight, [&](int y) { return img.pixel(x, y); });
    if (rows.size() != 1) return {};
    boxes.push_back({l, rows[0].first, r, rows[0].second});
  }
  return boxes;
}

// Where the pixels of two renders differ, within `box` widened by `margin`.
std::optional<Box> changed(const plot::Image& a, const plot::Image& b, Box box, int margin) {
  std::optional<Box> out;
  for (int y = std::max(0, box.top - margin); y <= std::min(kHeight - 1, box.bottom + margin); ++y)
    for (int x = std::max(0, box.left - margin); x <= std::min(kWidth - 1, box.right + margin);
         ++x) {
      if (a.pixel(x, y) == b.pixel(x, y)) continue;
      if (!out) out = Box{x, y, x, y};
      out->left = std::min(out->left, x), out->right = std::max(out->right, x);
      out->top = std::min(out->top, y), out->bottom = std::max(out->bottom, y);
    }
  return out;
}

// The extent of the data on axes of the given ranges, in the panel's pixels, cut at its edges.
Box data_extent(const Box& panel, const std::vector<double>& xs, const std::vector<double>& ys,
                plot::Range xr, plot::Range yr) {
  const auto [xlo, xhi] = std::minmax_element(xs.begin(), xs.end());
  const auto [ylo, yhi] = std::minmax_element(ys.begin(), ys.end());
  const auto px = [&](double x) {
    x = std::clamp((x - xr.lo) / (xr.hi - xr.lo), 0.0, 1.0);
    return static_cast<int>(std::lround(panel.left + x * (panel.right - panel.left)));
  };
  const auto py = [&](double y) {
    y = std::clamp((y - yr.lo) / (yr.hi - yr.lo), 0.0, 1.0);
    return static_cast<int>(std::lround(panel.bottom - y * (panel.bottom - panel.top)));
  };
  return {px(*xlo), py(*yhi), px(*xhi), py(*ylo)};
}

TEST(BuildFigure, PanelsReadTheirTitlesAndAxisTexts) {
  const FigureData d = ethanol_water_defaults();
  const plot::Figure fig = build_figure(d);
  ASSERT_EQ(fig.panels.size(), 3u);
  const plot::Panel &left = fig.panels[0], &middle = fig.panels[1], &right = fig.panels[2];
  EXPECT_EQ(left.title, "Iterative McCabe-Thiele Diagram");
  EXPECT_EQ(middle.title, "Tray Composition and Temperature");
  EXPECT_EQ(right.title, "Experimental McCabe-Thiele Diagram");
  for (const plot::Panel* p : {&left, &right}) {
    EXPECT_EQ(p->xlabel, "x (EtOH)");
    EXPECT_EQ(p->ylabel, "y (EtOH)");
    EXPECT_FALSE(p->legend) << "the lines of a McCabe-Thiele diagram are read without a key";
  }
  EXPECT_EQ(middle.xlabel, "Tray");
  EXPECT_EQ(middle.ylabel, "x or y (EtOH)");
  EXPECT_TRUE(middle.xticks_whole) << "trays are counted: whole ticks only";
  ASSERT_EQ(middle.series.size(), 2u);
  EXPECT_EQ(middle.series[0].label, "xEtOH");
  EXPECT_EQ(middle.series[1].label, "yEtOH");
  ASSERT_TRUE(middle.secondary);
  EXPECT_EQ(middle.secondary->ylabel, "Temperature (\u00B0C)");
  ASSERT_EQ(middle.secondary->series.size(), 1u);
  EXPECT_EQ(middle.secondary->series[0].label, "Tray Temp");
  // Both keys are shown, and not in the same corner.
  ASSERT_TRUE(middle.legend && middle.secondary->legend);
  EXPECT_NE(*middle.legend, *middle.secondary->legend);
  // One staircase corner per stage and one to start from: seven steps.
  EXPECT_EQ(left.series[0].x.size(), 2 * d.xT.size() + 1);
}

// Every series, hidden on its own, takes away pixels exactly where its data lie on the axes a
// reader sees: 0 to 1 for fractions, 0 to stages + 1 for trays, the trays' temperatures with
// a margin for the temperature. The legends stay in their corners here: placed by the data,
// they would move as each series is hidden.
TEST(BuildFigure, EverySeriesIsDrawnWhereItsDataLie) {
  const FigureData d = ethanol_water_defaults();
  plot::Figure fig = build_figure(d);
  for (plot::Panel& p : fig.panels) p.legend_best = false;
  const std::vector<Box> panels = panel_boxes(fig);
  ASSERT_EQ(panels.size(), 3u) << "three panels side by side";
  for (std::size_t i = 1; i < 3; ++i) EXPECT_GT(panels[i].left, panels[i - 1].right + 50);
  const plot::Image shown = plot::render(fig, kWidth, kHeight);

  const plot::Range unit{0, 1}, trays{0, 8}, temperature = fig.panels[1].secondary->ylim;
  EXPECT_LT(temperature.lo, 78.0);
  EXPECT_GT(temperature.lo, 70.0);
  struct Look {
    std::size_t panel;
    bool secondary;
    std::size_t series;
    plot::Range xr, yr;
  };
  std::vector<Look> looks;
  for (std::size_t panel : {0u, 2u})
    for (std::size_t k = 0; k < fig.panels[panel].series.size(); ++k)
      looks.push_back({panel, false, k, unit, unit});
  for (std::size_t k = 0; k < fig.panels[1].series.size(); ++k)
    looks.push_back({1, false, k, trays, unit});
  looks.push_back({1, true, 0, trays, temperature});
  ASSERT_EQ(looks.size(), 15u);

  for (const Look& look : looks) {
    plot::Figure without = fig;
    plot::Panel& p = without.panels[look.panel];
    plot::Series& s = look.secondary ? p.secondary->series[look.series] : p.series[look.series];
    SCOPED_TRACE(p.title + (look.secondary ? ", temperature" : ", series ") +
                 std::to_string(look.series));
    const Box want = data_extent(panels[look.panel], s.x, s.y, look.xr, look.yr);
    std::fill(s.y.begin(), s.y.end(), std::nan(""));
    const auto got = changed(shown, plot::render(without, kWidth, kHeight), panels[look.panel], 20);
    ASSERT_TRUE(got) << "the series cannot be seen";
    // Line ends and markers reach a few pixels past the data; dashes may stop short of it.
    const int tolerance = s.marker == plot::Marker::none ? 7 : 10;
    EXPECT_NEAR(got->left, want.left, tolerance);
    EXPECT_NEAR(got->right, want.right, tolerance);
    EXPECT_NEAR(got->top, want.top, tolerance);
    EXPECT_NEAR(got->bottom, want.bottom, tolerance);
  }
}

// Lines that share a panel differ clearly in colour from each other and from the background.
TEST(BuildFigure, SeriesOfAPanelAreToldApart) {
  const plot::Figure fig = build_figure(ethanol_water_defaults());
  const plot::Rgb background = *plot::parse_colour(plot::style_by_name(fig.style).panel_background);
  const auto distance = [](const plot::Rgb& a, const plot::Rgb& b) {
    return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b);
  };
  for (const plot::Panel& p : fig.panels) {
    SCOPED_TRACE(p.title);
    std::vector<plot::Rgb> colours;
    for (const plot::Series& s : p.series) colours.push_back(*plot::parse_colour(s.colour));
    if (p.secondary)
      for (const plot::Series& s : p.secondary->series)
        colours.push_back(*plot::parse_colour(s.colour));
    for (std::size_t i = 0; i < colours.size(); ++i) {
      EXPECT_GT(distance(colours[i], background), 0.3) << i;
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_GT(distance(colours[i], colours[j]), 0.15) << i << j;
    }
  }
}

TEST(BuildFigure, LabelsAndRangesFollowTheSystemAndTheColumn) {
  struct Case {
    const char* mvc;
    int stages;
    double t_top;
    double tray_hi, temp_lo, temp_hi;
  };
  // The temperature axis spans the trays' temperatures with a margin of 8 % (at least 1 degree).
  const Case cases[] = {{"MeOH", 5, 98, 6, 78.56, 99.44}, {"EtOH", 50, 87.5, 51, 79, 88.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stages);
    FigureData d = ethanol_water_defaults();
    d.mvc = c.mvc;
    d.xT.assign(c.stages, 0.3);
    d.yT.assign(c.stages, 0.5);
    d.TT.assign(c.stages, 80.0);
    d.TT[c.stages / 2] = c.t_top;
    const plot::Figure fig = build_figure(d);
    const std::string m = c.mvc;
    EXPECT_EQ(fig.panels[0].xlabel, "x (" + m + ")");
    EXPECT_EQ(fig.panels[2].ylabel, "y (" + m + ")");
    EXPECT_EQ(fig.panels[1].ylabel, "x or y (" + m + ")");
    EXPECT_EQ(fig.panels[1].series[0].label, "x" + m);
    EXPECT_EQ(fig.panels[1].series[1].label, "y" + m);
    EXPECT_EQ(fig.panels[1].series[0].x.size(), static_cast<std::size_t>(c.stages));
    EXPECT_EQ(fig.panels[1].xlim.hi, c.tray_hi);
    EXPECT_NEAR(fig.panels[1].secondary->ylim.lo, c.temp_lo, 1e-9);
    EXPECT_NEAR(fig.panels[1].secondary->ylim.hi, c.temp_hi, 1e-9);
  }
}

TEST(BuildFigure, PinchShowsTheStepsTakenAndSaysSo) {
  // Operating lines touching the curve above xB: the ideal steps crowd towards the pinch.
  FigureData d = ethanol_water_defaults();
  d.ideal_complete = false;
  d.xpe = {d.xD, 0.70, 0.70, 0.68, 0.68, 0.6701, 0.6701};
  d.ype = {d.xD, d.xD, 0.71, 0.71, 0.70, 0.70, 0.695};
  const plot::Figure fig = build_figure(d);
  const plot::Panel& right = fig.panels[2];
  EXPECT_EQ(right.title, "Experimental McCabe-Thiele Diagram");
  EXPECT_EQ(right.series[0].x, d.xpe);
  EXPECT_EQ(right.series[0].y, d.ype);
  EXPECT_NE(right.note.find("pinch"), std::string::npos) << right.note;
  EXPECT_TRUE(fig.panels[0].note.empty());
  EXPECT_TRUE(fig.panels[1].note.empty());
}

TEST(BuildFigure, SavedPictureIs3600By1800) {
  const testing::TempDir dir{"velmora_figure"};
  const std::string path = (dir.path() / "graph.png").string();
  plot::save_png(build_figure(ethanol_water_defaults()), path, 300);

  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(s), 3600);
  EXPECT_EQ(cairo_image_surface_get_height(s), 1800);
  const auto pixel = [&](double fx, double fy) {
    const int x = static_cast<int>(fx * 3600), y = static_cast<int>(fy * 1800);
    std::uint32_t v;
    std::memcpy(&v, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x,
                sizeof v);
    return v;
  };
  EXPECT_EQ(pixel(0.01, 0.01), 0xFFFFFFFFu);  // figure background
  EXPECT_EQ(pixel(0.5, 0.97), 0xFFFFFFFFu);
  // Left panel, between grid lines at x = 0.9, y = 0.1, where no line passes.
  const double panel_w = 0.775 / 4.2;
  EXPECT_EQ(pixel(0.125 + 0.9 * panel_w, 0.89 - 0.1 * 0.77), 0xFFE5E5E5u);
  cairo_surface_destroy(s);
}

// A pinned column lies faintly under the current one in every panel, with one legend entry,
// and leaves the current run's series as they were.
TEST(BuildFigure, PinnedColumnLiesFaintlyUnderTheCurrentOne) {
  const FigureData d = ethanol_water_defaults();
  PinnedOverlay pinned{d, "pinned: R = 2.87, N = 9"};
  for (std::vector<double>* v : {&pinned.data.xT, &pinned.data.yT, &pinned.data.TT})
    v->insert(v->end(), {v->back(), v->back()});  // a longer column: 9 stages
  const plot::Figure plain = build_figure(d);
  const plot::Figure fig = build_figure(d, &pinned);
  ASSERT_EQ(fig.panels.size(), 3u);
  const struct { std::size_t panel, faint; } expect[] = {{0, 1}, {1, 2}, {2, 1}};
  for (const auto& e : expect) {
    const plot::Panel& p = fig.panels[e.panel];
    const plot::Panel& q = plain.panels[e.panel];
    SCOPED_TRACE(p.title);
    ASSERT_EQ(p.series.size(), q.series.size() + e.faint);
    for (std::size_t k = 0; k < e.faint; ++k) {
      EXPECT_LT(p.series[k].opacity, 1.0);
      EXPECT_TRUE(p.series[k].label.empty());
    }
    for (std::size_t k = 0; k < q.series.size(); ++k) {
      const plot::Series& s = p.series[e.faint + k];
      EXPECT_EQ(s.x, q.series[k].x);
      EXPECT_EQ(s.y, q.series[k].y);
      EXPECT_EQ(s.colour, q.series[k].colour);
      EXPECT_EQ(s.opacity, 1.0);
    }
  }
  EXPECT_EQ(fig.panels[0].series[0].y, pinned.data.yp);
  EXPECT_EQ(fig.panels[2].series[0].y, pinned.data.ype);
  const plot::Panel& trays = fig.panels[1];
  EXPECT_EQ(trays.xlim.hi, 10.0);  // room for the longer pinned column
  // Faint temperatures under the current ones, then the legend entry alone.
  const std::vector<plot::Series>& temperatures = trays.secondary->series;
  ASSERT_EQ(temperatures.size(), 3u);
  EXPECT_LT(temperatures[0].opacity, 1.0);
  EXPECT_EQ(temperatures[0].y, pinned.data.TT);
  EXPECT_EQ(temperatures[1].label, "Tray Temp");
  EXPECT_EQ(temperatures[2].label, "pinned: R = 2.87, N = 9");
  EXPECT_TRUE(temperatures[2].x.empty());
  // The axis spans the pinned column's temperatures too.
  FigureData hotter = d;
  for (double& t : hotter.TT) t += 15;
  const plot::Figure spread = build_figure(hotter, &pinned);
  const plot::Range temp = spread.panels[1].secondary->ylim;
  for (const std::vector<double>* temps : {&hotter.TT, &pinned.data.TT})
    for (double t : *temps) {
      EXPECT_GT(t, temp.lo);
      EXPECT_LT(t, temp.hi);
    }

  // The overlay shows in the picture.
  const plot::Image a = plot::render(plain, kWidth, kHeight);
  const plot::Image b = plot::render(build_figure(d, &pinned), kWidth, kHeight);
  EXPECT_NE(a.data, b.data);
}

TEST(BuildFigure, EmptyFigureKeepsTheAxesAndDrawsNoSeries) {
  const plot::Figure fig = build_empty_figure("MeOH");
  const plot::Figure full = build_figure(ethanol_water_defaults());
  ASSERT_EQ(fig.panels.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fig.panels[i].title, full.panels[i].title);
    EXPECT_TRUE(fig.panels[i].series.empty());
    EXPECT_TRUE(!fig.panels[i].secondary || fig.panels[i].secondary->series.empty());
  }
  EXPECT_EQ(fig.panels[0].xlabel, "x (MeOH)");
  EXPECT_EQ(panel_boxes(fig).size(), 3u);
}

// No legend or note hides a drawn point or another box, in the figures the program draws of real
// runs: both systems and modes, the runs whose legends covered data, with and without a pinned
// column, and Design Insight with a sweep; at the window's sizes, the saved picture's pixels and
// the vector files' points alike.
struct LayoutCase {
  std::string name;
  plot::Figure figure;
};

RunReport solved(const BinarySystem& sys, std::string_view mode, double R) {
  SimulationSettings s = default_settings(sys, mode);
  if (R > 0) s.R = R;
  std::ostringstream quiet;
  return solve_run(s, quiet);
}

std::vector<LayoutCase> layout_cases() {
  std::vector<LayoutCase> cases;
  for (const BinarySystem* sys : {&kEthanolWaterSystem, &kMethanolIsopropanolSystem}) {
    for (std::string_view mode : {kLabMode, kDesignMode}) {
      for (double R : {0.0, 0.5, 1.916}) {
        const RunReport run = solved(*sys, mode, R);
        if (run.failed) continue;
        const std::string name = std::string(sys->mvc_symbol) + " " + std::string(mode) + " R " +
                                 std::to_string(run.settings.R);
        const FigureData d = figure_data(run);
        cases.push_back({name, build_figure(d)});
        // Pinned at another reflux, as Explore shows it.
        const RunReport other = solved(*sys, mode, R == 0.5 ? 2.5 : 0.5);
        if (other.failed) continue;
        const PinnedOverlay pin{figure_data(other), pinned_label(other.settings, run.settings)};
        cases.push_back({name + " pinned", build_figure(d, &pin)});
      }
    }
    // Design Insight after a run and a reflux sweep.
    const RunReport run = solved(*sys, kLabMode, 0);
    const EquilibriumCurve& curve = equilibrium_curve(*sys);
    InsightFigureData d;
    d.mvc = std::string(sys->mvc_symbol);
    d.phase = phase_diagram(*sys);
    d.measured_azeotrope = sys->measured_azeotrope;
    const ColumnLimits limits = column_limits(run, curve);
    d.run = LimitsView{run_operating_lines(run), limits.R, limits};
    SweepView sweep;
    sweep.setting = Setting::R;
    sweep.from = 0.5;
    sweep.to = 3.5;
    const auto values = sweep_values(Setting::R, sweep.from, sweep.to, kDefaultSweepPoints);
    sweep.points = run_sweep(run.settings, Setting::R, values, curve);
    sweep.run_value = run.settings.R;
    d.sweep = sweep;
    cases.push_back({std::string(sys->mvc_symbol) + " Design Insight", build_insight_figure(d)});
  }
  return cases;
}

bool inside(const std::array<double, 4>& box, const std::array<double, 2>& point) {
  return point[0] > box[0] && point[0] < box[0] + box[2] && point[1] > box[1] &&
         point[1] < box[1] + box[3];
}

bool overlap(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
}

TEST(FigureLayout, LegendsAndNotesHideNoDataAndNoOtherBox) {
  const std::vector<LayoutCase> cases = layout_cases();
  ASSERT_GE(cases.size(), 20u);
  for (const LayoutCase& c : cases) {
    const plot::Figure& fig = c.figure;
    // The plot window and Explore on screen, the saved picture, and an SVG or PDF page.
    const std::pair<double, double> sizes[] = {{1200, 600},
                                               {760, 380},
                                               {fig.width_in * 300, fig.height_in * 300},
                                               {fig.width_in * 72, fig.height_in * 72}};
    // Each drawn by the window's text (Pango) and by the browser's (the font's own widths).
    for (const auto& [w, h] : sizes) {
      for (const bool browser : {false, true}) {
        SCOPED_TRACE(c.name + " at " + std::to_string(w) + " x " + std::to_string(h) +
                     (browser ? " in the browser" : ""));
        plot::FontTableMeasure font_table;
        const plot::FigureLayout layout =
            browser ? plot::layout_of(plot::lay_out(fig, w, h, font_table))
                    : plot::figure_layout(fig, w, h);
        ASSERT_EQ(layout.panels.size(), fig.panels.size());
        std::vector<std::array<double, 4>> boxes;
        std::size_t drawn = 0;
        for (std::size_t i = 0; i < layout.panels.size(); ++i) {
          const plot::PanelLayout& panel = layout.panels[i];
          drawn += panel.points.size();
          std::vector<std::array<double, 4>> own = panel.legends;
          own.insert(own.end(), panel.notes.begin(), panel.notes.end());
          for (const auto& box : own) {
            EXPECT_GE(box[0], 0);
            EXPECT_GE(box[1], 0);
            EXPECT_LE(box[0] + box[2], w);
            EXPECT_LE(box[1] + box[3], h);
            for (const plot::PanelLayout& any : layout.panels)
              for (const auto& point : any.points)
                EXPECT_FALSE(inside(box, point))
                    << "panel " << i << " box at " << box[0] << ", " << box[1] << " covers "
                    << point[0] << ", " << point[1];
            for (const auto& other : boxes) EXPECT_FALSE(overlap(box, other)) << "panel " << i;
            boxes.push_back(box);
          }
        }
        EXPECT_GT(drawn, 30u);
      }
    }
  }
}

}  // namespace
}  // namespace velmora
