// Tests of the result figure: what each panel holds, as data, for the ethanol-water defaults
// and for a pinched column, and the saved picture's size and background.

#include "column/figure.hpp"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora {
namespace {

using plot::Corner;
using plot::Grid;
using plot::LineStyle;
using plot::Marker;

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

struct Expected {
  std::vector<double> x, y;
  const char* colour;
  LineStyle line;
};

void expect_series(const plot::Series& s, const Expected& e) {
  EXPECT_EQ(s.x, e.x);
  EXPECT_EQ(s.y, e.y);
  EXPECT_EQ(s.colour, e.colour);
  EXPECT_EQ(s.line, e.line);
  EXPECT_EQ(s.marker, Marker::none);
}

TEST(BuildFigure, ThreePanelsOfTwelveBySixInches) {
  const plot::Figure fig = build_figure(ethanol_water_defaults());
  EXPECT_EQ(fig.width_in, 12);
  EXPECT_EQ(fig.height_in, 6);
  EXPECT_EQ(fig.dpi, 100);
  EXPECT_EQ(fig.wspace, 0.6);
  EXPECT_EQ(fig.style, "ggplot");
  ASSERT_EQ(fig.panels.size(), 3u);
  const char* titles[] = {"Iterative McCabe-Thiele Diagram", "Tray Composition and Temperature",
                          "Experimental McCabe-Thiele Diagram"};
  for (int i = 0; i < 3; ++i) {
    const plot::Panel& p = fig.panels[i];
    EXPECT_EQ(p.title, titles[i]);
    EXPECT_EQ(p.title_size, 10.0);
    EXPECT_EQ(p.grid, Grid::dashed);
    EXPECT_TRUE(p.ticks_inward);
    EXPECT_EQ(p.ylim.lo, 0);
    EXPECT_EQ(p.ylim.hi, 1);
    EXPECT_TRUE(p.note.empty());
  }
}

TEST(BuildFigure, McCabeThielePanelsDrawSixLinesInOrder) {
  const FigureData d = ethanol_water_defaults();
  const plot::Figure fig = build_figure(d);
  const std::vector<double> x_int{d.xint[0]}, y_int{d.xint[1]};
  struct Side {
    const plot::Panel& panel;
    const std::vector<double>&xs, &ys;
  };
  for (const Side& side : {Side{fig.panels[0], d.xp, d.yp}, Side{fig.panels[2], d.xpe, d.ype}}) {
    SCOPED_TRACE(side.panel.title);
    const plot::Panel& p = side.panel;
    EXPECT_EQ(p.xlabel, "x (EtOH)");
    EXPECT_EQ(p.ylabel, "y (EtOH)");
    EXPECT_EQ(p.xlim.lo, 0);
    EXPECT_EQ(p.xlim.hi, 1);
    EXPECT_FALSE(p.legend);
    EXPECT_FALSE(p.secondary);
    ASSERT_EQ(p.series.size(), 6u);
    expect_series(p.series[0], {side.xs, side.ys, "#E69F00", LineStyle::dashed});
    expect_series(p.series[1], {{d.zF, d.xint[0]}, {d.zF, d.xint[1]}, "#000000", LineStyle::solid});
    expect_series(p.series[2], {{0, 0.5, 1}, {0, 0.5, 1}, "#D55E00", LineStyle::solid});
    expect_series(p.series[3], {d.eq_x, d.eq_y, "#0072B2", LineStyle::solid});
    expect_series(p.series[4], {{d.xB, d.xint[0]}, {d.xB, d.xint[1]}, "#CC79A7", LineStyle::solid});
    expect_series(p.series[5], {{d.xD, d.xint[0]}, {d.xD, d.xint[1]}, "#009E73", LineStyle::solid});
  }
  EXPECT_EQ(fig.panels[0].series[0].x.size(), 15u);  // 2 * 7 + 1 corners
  EXPECT_EQ(fig.panels[2].series[0].x.size(), 11u);
}

TEST(BuildFigure, TrayPanelWithTemperatureOnASecondAxis) {
  const FigureData d = ethanol_water_defaults();
  const plot::Panel p = build_figure(d).panels[1];
  const auto& cycle = plot::style_by_name("ggplot").cycle;
  const std::vector<double> trays{1, 2, 3, 4, 5, 6, 7};

  EXPECT_EQ(p.xlabel, "Tray");
  EXPECT_EQ(p.ylabel, "x or y (EtOH)");
  EXPECT_EQ(p.xlim.lo, 0);
  EXPECT_EQ(p.xlim.hi, 8);
  EXPECT_TRUE(p.xticks_whole) << "trays are counted: whole ticks only";
  EXPECT_EQ(p.legend, Corner::upper_left);
  ASSERT_EQ(p.series.size(), 2u);
  struct Want {
    const std::vector<double>& y;
    Marker marker;
    std::string colour, label;
  };
  const Want want[] = {{d.xT, Marker::circle, cycle[0], "xEtOH"},
                       {d.yT, Marker::thin_diamond, cycle[1], "yEtOH"}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(p.series[i].x, trays);
    EXPECT_EQ(p.series[i].y, want[i].y);
    EXPECT_EQ(p.series[i].line, LineStyle::dashed);
    EXPECT_EQ(p.series[i].marker, want[i].marker);
    EXPECT_EQ(p.series[i].colour, want[i].colour);
    EXPECT_EQ(p.series[i].label, want[i].label);
  }

  ASSERT_TRUE(p.secondary);
  const plot::SecondaryAxis& t = *p.secondary;
  EXPECT_EQ(t.ylabel, "Temperature (\u00B0C)");
  EXPECT_EQ(t.ylim.lo, 0);
  EXPECT_DOUBLE_EQ(t.ylim.hi, 87.27918056061755 + 2);
  EXPECT_EQ(t.legend, Corner::lower_right);
  // No tick or grid setting of its own: the style's solid grid and outward ticks.
  EXPECT_EQ(t.grid, Grid::solid);
  EXPECT_FALSE(t.ticks_inward);
  ASSERT_EQ(t.series.size(), 1u);
  EXPECT_EQ(t.series[0].x, trays);
  EXPECT_EQ(t.series[0].y, d.TT);
  EXPECT_EQ(t.series[0].line, LineStyle::dashed);
  EXPECT_EQ(t.series[0].marker, Marker::square);
  EXPECT_EQ(t.series[0].colour, "orange");
  EXPECT_EQ(t.series[0].label, "Tray Temp");
}

TEST(BuildFigure, LabelsAndRangesFollowTheSystemAndTheColumn) {
  struct Case {
    const char* mvc;
    int stages;
    double t_top;
    double tray_hi, temp_hi;
  };
  const Case cases[] = {{"MeOH", 5, 98, 6, 100}, {"EtOH", 50, 87.5, 51, 89.5}};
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
    EXPECT_EQ(fig.panels[1].secondary->ylim.hi, c.temp_hi);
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
  const auto dir =
      std::filesystem::temp_directory_path() / ("velmora_figure_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "graph.png").string();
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
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmora
