// Tests of the plotting layer: tick steps and labels, colours, where things land in the pixels,
// and the PNG file with its failures.

#include "platform/plot.hpp"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <regex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/image.hpp"
#include "platform/plot_layout.hpp"
#include "support/files.hpp"

namespace velmora::plot {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t white = 0xFFFFFFFF, panel_grey = 0xFFE5E5E5;

TEST(AutoTicks, RoundStepsAndLabels) {
  struct Case {
    double lo, hi;
    int intervals;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {0, 1, 5, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
      {0, 1, 9, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
      {0, 8, 5, {"0", "2", "4", "6", "8"}},
      {0, 51, 5, {"0", "20", "40"}},
      {0, 89.28, 9, {"0", "10", "20", "30", "40", "50", "60", "70", "80"}},
      {0, 100, 5, {"0", "20", "40", "60", "80", "100"}},
      {0, 1, 4, {"0.00", "0.25", "0.50", "0.75", "1.00"}},
      {-1, 1, 4, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
      {0.3, 0.7, 2, {"0.4", "0.6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lo << ".." << c.hi << " in " << c.intervals);
    std::vector<std::string> labels;
    for (const Tick& t : auto_ticks(c.lo, c.hi, c.intervals)) {
      labels.push_back(t.label);
      EXPECT_NEAR(t.value, std::stod(t.label), 1e-12);
    }
    EXPECT_EQ(labels, c.labels);
  }
  EXPECT_TRUE(auto_ticks(1, 1, 5).empty());
  EXPECT_TRUE(auto_ticks(0, NAN, 5).empty());
}

TEST(AutoTicks, WholeStepsForCountedAxes) {
  struct Case {
    double lo, hi;
    int intervals;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {0, 11, 5, {"0", "5", "10"}},  // 2.5 without whole steps
      {0, 3, 5, {"0", "1", "2", "3"}}, {0, 6, 5, {"0", "2", "4", "6"}},
      {0, 51, 5, {"0", "20", "40"}},   {0, 100, 4, {"0", "25", "50", "75", "100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lo << ".." << c.hi << " in " << c.intervals);
    std::vector<std::string> labels;
    for (const Tick& t : auto_ticks(c.lo, c.hi, c.intervals, true)) labels.push_back(t.label);
    EXPECT_EQ(labels, c.labels);
  }
  // Every tray axis (0 to stages + 1) at every tick density has whole ticks.
  for (int stages = 1; stages <= 50; ++stages) {
    for (int intervals = 1; intervals <= 12; ++intervals) {
      for (const Tick& t : auto_ticks(0, stages + 1, intervals, true)) {
        EXPECT_EQ(t.value, std::round(t.value)) << stages << " stages, " << intervals;
        EXPECT_EQ(t.label.find('.'), std::string::npos) << t.label;
      }
    }
  }
}

TEST(ParseColour, HexCodesAndNames) {
  EXPECT_EQ(parse_colour("#E69F00"), (Rgb{0xE6 / 255.0, 0x9F / 255.0, 0.0}));
  EXPECT_EQ(parse_colour("#e69f00"), parse_colour("#E69F00"));
  EXPECT_EQ(parse_colour("orange"), parse_colour("#FFA500"));
  EXPECT_EQ(parse_colour("black"), (Rgb{0, 0, 0}));
  for (const char* bad : {"", "#12345", "#1234567", "#GG0000", "E69F00", "no-such-colour"}) {
    EXPECT_FALSE(parse_colour(bad)) << bad;
  }
}

// Series without a colour of their own take the style's colours in turn: on the panel they
// must stand out from its background and from each other.
TEST(Style, CycleColoursStandOutAndUnknownNameIsRefused) {
  const Style& s = style_by_name("ggplot");
  ASSERT_GE(s.cycle.size(), 2u);
  const auto background = parse_colour(s.panel_background);
  ASSERT_TRUE(background);
  const auto distance = [](const Rgb& a, const Rgb& b) {
    return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b);
  };
  for (std::size_t i = 0; i < s.cycle.size(); ++i) {
    const auto c = parse_colour(s.cycle[i]);
    ASSERT_TRUE(c) << s.cycle[i];
    EXPECT_GT(distance(*c, *background), 0.2) << s.cycle[i];
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_GT(distance(*c, *parse_colour(s.cycle[j])), 0.15) << s.cycle[i] << " " << s.cycle[j];
  }
  EXPECT_THROW(style_by_name("seaborn"), std::invalid_argument);
}

std::uint32_t argb(const char* hex) {
  const Rgb c = *parse_colour(hex);
  const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
  return 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// One panel without grid: a red line at y = 0.25 on the panel's axis, a blue one at 75 on a
// secondary axis from 0 to 100, which puts it at three quarters of the panel's height.
Figure two_lines() {
  Panel p;
  p.grid = Grid::none;
  p.series.push_back({{0, 1}, {0.25, 0.25}, LineStyle::solid, Marker::none, "#FF0000", "low"});
  SecondaryAxis sec;
  sec.grid = Grid::none;
  sec.ylim = {0, 100};
  sec.series.push_back({{0, 1}, {75, 75}, LineStyle::solid, Marker::none, "blue", "high"});
  p.secondary = sec;
  Figure fig;
  fig.width_in = 4;
  fig.height_in = 3;
  fig.panels = {p};
  return fig;
}

TEST(Render, BestLegendsTakeTheEmptiestCornersAndNeverTheSameOne) {
  // Points crowd the upper left (main axis) and the lower right (secondary axis): the legends
  // asked for there move to the corners left free, the main one first, each to its own.
  Figure fig = two_lines();
  Panel& p = fig.panels[0];
  p.series = {{{0.02, 0.05, 0.08, 0.1},
               {0.98, 0.95, 0.92, 0.9},
               LineStyle::none,
               Marker::circle,
               "#FF0000",
               "crowd"}};
  p.secondary->series = {
      {{0.92, 0.95, 0.98}, {2, 5, 8}, LineStyle::none, Marker::square, "blue", "duty"}};
  p.legend = Corner::upper_left;
  p.secondary->legend = Corner::lower_right;
  struct Case {
    bool best;
    Corner main, secondary;
  };
  auto drawn = [&](const Case& c) {
    Figure f = fig;
    f.panels[0].legend_best = c.best;
    f.panels[0].legend = c.main;
    f.panels[0].secondary->legend = c.secondary;
    return render(f, 800, 600).data;
  };
  const auto best = drawn({true, Corner::upper_left, Corner::lower_right});
  // The first free corner in order for the main legend, the next for the secondary one.
  EXPECT_EQ(best, drawn({false, Corner::upper_right, Corner::lower_left}));
  EXPECT_NE(best, drawn({false, Corner::upper_left, Corner::lower_right}));
  // Without crowding the corners asked for stay.
  fig = two_lines();
  fig.panels[0].legend = Corner::upper_left;
  fig.panels[0].secondary->legend = Corner::lower_right;
  EXPECT_EQ(drawn({true, Corner::upper_left, Corner::lower_right}),
            drawn({false, Corner::upper_left, Corner::lower_right}));
}

TEST(Render, ANoteLeavesCrowdedCornersForTheMiddleOfAnEdge) {
  // Points in all four corners: the note asked for in the lower left goes to the first middle
  // place that covers none, the top edge's; without crowding it stays in its corner.
  Figure fig = two_lines();
  fig.panels[0].secondary.reset();
  Panel& p = fig.panels[0];
  p.series = {{{0.03, 0.97, 0.03, 0.97, 0.08, 0.92, 0.08, 0.92},
               {0.03, 0.03, 0.97, 0.97, 0.08, 0.08, 0.92, 0.92},
               LineStyle::none,
               Marker::circle,
               "#FF0000",
               ""}};
  p.note = "azeotrope x = 0.912";
  const auto drawn = [&](const Figure& f, bool best, Corner at) {
    Figure g = f;
    g.panels[0].legend_best = best;
    g.panels[0].note_at = at;
    return render(g, 600, 450).data;
  };
  EXPECT_EQ(drawn(fig, true, Corner::lower_left), drawn(fig, false, Corner::upper_center));
  EXPECT_NE(drawn(fig, true, Corner::lower_left), drawn(fig, false, Corner::lower_left));
  fig.panels[0].series[0].x = {0.5};
  fig.panels[0].series[0].y = {0.5};
  EXPECT_EQ(drawn(fig, true, Corner::lower_left), drawn(fig, false, Corner::lower_left));
}

TEST(Render, ABoxWithNoFreePlaceInTheAxesGoesAboveThem) {
  // Points everywhere: the note takes a band at the top of the panel, the axes shrink below
  // it, and the layout says so.
  Figure fig = two_lines();
  fig.panels[0].secondary.reset();
  Series crowd{{}, {}, LineStyle::none, Marker::circle, "#FF0000", ""};
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      crowd.x.push_back(i / 20.0);
      crowd.y.push_back(j / 20.0);
    }
  fig.panels[0].series = {crowd};
  fig.panels[0].note = "azeotrope x = 0.912";
  // A title across the panel leaves no room above the axes either.
  fig.panels[0].title = "Vapour and liquid of the crowded column at one atmosphere";
  const Style& st = style_by_name("ggplot");
  const FigureLayout layout = figure_layout(fig, 800, 600);
  ASSERT_EQ(layout.panels.size(), 1u);
  const PanelLayout& panel = layout.panels[0];
  ASSERT_EQ(panel.notes.size(), 1u);
  const auto& note = panel.notes[0];
  EXPECT_NEAR(note[1], (1 - st.top) * 600, 1e-9);  // at the top of the panel's frame
  EXPECT_LE(note[1] + note[3], panel.axes[1]);     // above the axes
  EXPECT_NEAR(panel.axes[1] + panel.axes[3], (1 - st.bottom) * 600, 1e-9);
  EXPECT_EQ(panel.points.size(), 21u * 21u);
  for (const auto& point : panel.points) EXPECT_GE(point[1], panel.axes[1] - 1e-6);
}

TEST(Render, ALongNoteWrapsInsideItsPanel) {
  Figure fig = two_lines();
  fig.panels[0].secondary.reset();  // its ticks and labels lie right of the panel
  fig.panels[0].note = "Run a simulation to see the column limits of its run, and then some more";
  fig.panels[0].note_at = Corner::upper_left;
  const Style& st = style_by_name("ggplot");
  const int w = 400, h = 300;
  const Image img = render(fig, w, h);
  // Nothing of the note's box reaches past the panel's right edge into the white margin.
  const int x_out = static_cast<int>(st.right * w) + 2;
  for (int y = static_cast<int>((1 - st.top) * h); y < static_cast<int>((1 - st.bottom) * h); ++y)
    ASSERT_EQ(img.pixel(x_out, y) & 0xFFFFFF, white & 0xFFFFFF) << "row " << y;
}

// The browser lays figures out with the figure font's own widths, without Pango: its legends
// and notes come out the size the window's do, for the texts figures hold (a degree sign, a
// dash, Greek), and a line of text spans the width the measure gives it.
TEST(Layout, TheFontsOwnWidthsSizeBoxesAsPangoDoes) {
  Figure fig = two_lines();
  fig.panels[0].series[0].label = "Temperature (\u00B0C) \u2013 tray 7";
  fig.panels[0].legend = Corner::upper_left;
  fig.panels[0].secondary->series[0].label = "R = 1.916, \u03B1 = 2.1";
  fig.panels[0].secondary->legend = Corner::lower_right;
  fig.panels[0].note = "azeotrope x = 0.8943 at 78.2 \u00B0C";
  for (const auto& [w, h] : {std::pair{1200.0, 600.0}, std::pair{864.0, 432.0}}) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    FontTableMeasure table;
    const FigureMarks marks = lay_out(fig, w, h, table);
    const FigureLayout browser = layout_of(marks);
    const FigureLayout window = figure_layout(fig, w, h);
    ASSERT_EQ(browser.panels.size(), window.panels.size());
    for (std::size_t i = 0; i < window.panels.size(); ++i) {
      std::vector<std::array<double, 4>> a = window.panels[i].legends,
                                         b = browser.panels[i].legends;
      a.insert(a.end(), window.panels[i].notes.begin(), window.panels[i].notes.end());
      b.insert(b.end(), browser.panels[i].notes.begin(), browser.panels[i].notes.end());
      ASSERT_EQ(a.size(), b.size());
      ASSERT_FALSE(a.empty());
      for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_NEAR(b[k][2], a[k][2], 0.02 * a[k][2]) << "box " << k << " wide";
        EXPECT_NEAR(b[k][3], a[k][3], 0.05 * a[k][3]) << "box " << k << " high";
      }
    }
    for (const PanelMarks& p : marks.panels)
      for (const BoxMarks& b : p.boxes)
        for (const LegendEntry& e : b.entries) {
          EXPECT_GT(e.text.width, 0);
          EXPECT_LE(e.text.x + e.text.width, b.box.x + b.box.w + 1e-9) << e.text.text;
        }
  }
}

TEST(Render, LayoutFollowsThePixelSize) {
  const Style& st = style_by_name("ggplot");
  for (const auto& [w, h] : {std::pair{400, 300}, std::pair{1200, 900}, std::pair{800, 300}}) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    const Image img = render(two_lines(), w, h);
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    ASSERT_GE(img.stride, 4 * w);
    ASSERT_EQ(img.data.size(), static_cast<std::size_t>(img.stride) * h);
    EXPECT_EQ(img.pixel(1, 1), white);
    EXPECT_EQ(img.pixel(w - 2, h - 2), white);

    const double x0 = st.left * w, x1 = st.right * w;
    const double ytop = (1 - st.top) * h, ybot = (1 - st.bottom) * h;
    const auto row = [&](double frac) { return static_cast<int>(ybot - frac * (ybot - ytop)); };
    const int xin = static_cast<int>(x0 + 0.3 * (x1 - x0));
    EXPECT_EQ(img.pixel(xin, row(0.5)), panel_grey);
    EXPECT_EQ(img.pixel(static_cast<int>(x0) - 3, row(0.5)), white);
    EXPECT_EQ(img.pixel(static_cast<int>(x1) + 3, row(0.5)), white);
    EXPECT_EQ(img.pixel(xin, row(0.25)), argb("#FF0000"));
    EXPECT_EQ(img.pixel(xin, row(0.75)), argb("#0000FF"));
  }
}

// A faint series lets the panel show through in proportion to its opacity.
TEST(Render, FaintSeriesBlendWithThePanel) {
  const Style& st = style_by_name("ggplot");
  const int w = 800, h = 600;
  Figure fig = two_lines();
  fig.panels[0].series[0].opacity = 0.4;
  const Image img = render(fig, w, h);
  const double ytop = (1 - st.top) * h, ybot = (1 - st.bottom) * h;
  const int x = static_cast<int>((st.left + 0.3 * (st.right - st.left)) * w);
  const std::uint32_t p = img.pixel(x, static_cast<int>(ybot - 0.25 * (ybot - ytop)));
  // 0.4 of red over 0.6 of the grey E5 (229): about (240, 137, 137).
  EXPECT_NEAR(static_cast<int>(p >> 16 & 0xFF), 240, 3);
  EXPECT_NEAR(static_cast<int>(p >> 8 & 0xFF), 137, 3);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 137, 3);
}

TEST(Render, SeriesWithoutAColourTakeDifferentOnesThatShow) {
  const Style& st = style_by_name("ggplot");
  const int w = 800, h = 600;
  Figure fig = two_lines();
  fig.panels[0].secondary.reset();
  fig.panels[0].series = {{{0, 1}, {0.25, 0.25}, LineStyle::solid, Marker::none, "", "a"},
                          {{0, 1}, {0.75, 0.75}, LineStyle::solid, Marker::none, "", "b"}};
  const Image img = render(fig, w, h);
  const double ytop = (1 - st.top) * h, ybot = (1 - st.bottom) * h;
  const int x = static_cast<int>((st.left + 0.3 * (st.right - st.left)) * w);
  const std::uint32_t first = img.pixel(x, static_cast<int>(ybot - 0.25 * (ybot - ytop)));
  const std::uint32_t second = img.pixel(x, static_cast<int>(ybot - 0.75 * (ybot - ytop)));
  EXPECT_NE(first, panel_grey);
  EXPECT_NE(second, panel_grey);
  EXPECT_NE(first, second);
}

// Counts pixels in a box that differ from the panel background and from the series colours.
int ink(const Image& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t p = img.pixel(x, y);
      n += p != panel_grey && p != white;
    }
  }
  return n;
}

TEST(Render, LegendsAndNoteSitInTheirCorners) {
  const Style& st = style_by_name("ggplot");
  const int w = 800, h = 600;
  const int x0 = static_cast<int>(st.left * w) + 4, x1 = static_cast<int>(st.right * w) - 4;
  const int ytop = static_cast<int>((1 - st.top) * h) + 4;
  const int ybot = static_cast<int>((1 - st.bottom) * h) - 4;
  const int bw = 120, bh = 50;

  const Figure plain = two_lines();
  const Image none = render(plain, w, h);
  EXPECT_EQ(ink(none, x0, ytop, x0 + bw, ytop + bh), 0);
  EXPECT_EQ(ink(none, x1 - bw, ybot - bh, x1, ybot), 0);

  Figure marked = plain;
  marked.panels[0].legend = Corner::upper_left;
  marked.panels[0].secondary->legend = Corner::lower_right;
  marked.panels[0].note = "pinch";
  marked.panels[0].note_at = Corner::lower_left;
  const Image with = render(marked, w, h);
  EXPECT_GT(ink(with, x0, ytop, x0 + bw, ytop + bh), 50);
  EXPECT_GT(ink(with, x1 - bw, ybot - bh, x1, ybot), 50);
  EXPECT_GT(ink(with, x0, ybot - bh, x0 + bw, ybot), 50);
  EXPECT_EQ(ink(with, x1 - bw, ytop, x1, ytop + bh), 0);
}

TEST(Render, LegendLiesAboveTheSecondAxisSeries) {
  const int w = 800, h = 600;
  Figure fig = two_lines();
  fig.panels[0].legend = Corner::upper_left;
  fig.panels[0].legend_best = false;  // kept in its corner, under the lines drawn below
  fig.panels[0].secondary->series.clear();
  // Where the legend box lies: the ink inside the panel's upper left quarter without any
  // series there.
  const Style& st = style_by_name("ggplot");
  const Image alone = render(fig, w, h);
  int left = w, right = 0, top = h, bottom = 0;
  for (int y = static_cast<int>((1 - st.top) * h) + 3; y < h / 2; ++y) {
    for (int x = static_cast<int>(st.left * w) + 3; x < w / 2; ++x) {
      if (alone.pixel(x, y) == panel_grey || alone.pixel(x, y) == white) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  ASSERT_LT(left + 20, right);
  ASSERT_LT(top + 10, bottom);

  // Blue lines on the second axis, close together, across the whole upper part of the panel.
  Series many{{}, {}, LineStyle::solid, Marker::none, "blue", ""};
  for (int k = 0; k <= 20; ++k) {
    const double y = 60 + 2 * k;
    many.x.insert(many.x.end(), {0, 1, NAN});
    many.y.insert(many.y.end(), {y, y, NAN});
  }
  fig.panels[0].secondary->series = {many};
  const Image covered = render(fig, w, h);

  int blue_inside = 0, blue_beside = 0;
  for (int y = top + 3; y <= bottom - 3; ++y) {
    for (int x = left + 3; x <= right - 3; ++x) blue_inside += covered.pixel(x, y) == argb("blue");
    for (int x = right + 10; x <= right + 40; ++x)
      blue_beside += covered.pixel(x, y) == argb("blue");
  }
  EXPECT_GT(blue_beside, 0) << "the lines do cross the legend's rows";
  EXPECT_EQ(blue_inside, 0) << "no line of the second axis is drawn over the legend";
}

TEST(Render, UnknownColourIsRejected) {
  Figure fig = two_lines();
  fig.panels[0].series[0].colour = "#12";
  EXPECT_THROW(render(fig, 100, 80), std::invalid_argument);
}

class SavePng : public ::testing::Test {
 protected:
  velmora::testing::TempDir tmp_{"velmora_plot"};
  const fs::path& dir_ = tmp_.path();
};

TEST_F(SavePng, SizeFromInchesAndDpi) {
  const std::string path = (dir_ / "two.png").string();
  save_png(two_lines(), path, 150);
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(s), 600);
  EXPECT_EQ(cairo_image_surface_get_height(s), 450);
  // Read back through another decoder, the pixels equal the rendered ones.
  const Image img = render(two_lines(), 600, 450);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int differ = 0;
  for (int y = 0; y < 450; ++y) {
    differ += std::memcmp(data + y * stride, img.data.data() + y * img.stride, 600 * 4) != 0;
  }
  EXPECT_EQ(differ, 0);
  cairo_surface_destroy(s);
}

TEST_F(SavePng, FailureToWriteNamesThePath) {
  std::ofstream(dir_ / "file") << "x";
  fs::create_directories(dir_ / "folder.png");
  const fs::path cases[] = {dir_ / "missing" / "a.png", dir_ / "file" / "a.png",
                            dir_ / "folder.png"};
  for (const fs::path& path : cases) {
    SCOPED_TRACE(path);
    try {
      save_png(two_lines(), path.string(), 50);
      ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
      EXPECT_NE(e.code().value(), 0);
    }
  }
  if (::geteuid() != 0) {  // root writes into read-only folders
    fs::create_directories(dir_ / "ro");
    fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(save_png(two_lines(), (dir_ / "ro" / "a.png").string(), 50), std::system_error);
    fs::permissions(dir_ / "ro", fs::perms::owner_all);
  }
}

// ---- Vector figures ----

// The left and right edges of the panels (their grey backgrounds) along one row of pixels.
using Spans = std::vector<std::pair<int, int>>;
template <class IsGrey>
Spans grey_spans(int width, IsGrey is_grey) {
  Spans spans;
  for (int x = 0; x < width; ++x) {
    if (!is_grey(x)) continue;
    if (!spans.empty() && spans.back().second == x - 1)
      spans.back().second = x;
    else
      spans.emplace_back(x, x);
  }
  // Runs a grid line or a series breaks in two are one panel.
  Spans merged;
  for (const auto& s : spans) {
    if (!merged.empty() && s.first - merged.back().second < 12)
      merged.back().second = s.second;
    else
      merged.push_back(s);
  }
  return merged;
}

void expect_spans_near(const Spans& got, const Spans& want, int tolerance) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, tolerance) << "panel " << i;
    EXPECT_NEAR(got[i].second, want[i].second, tolerance) << "panel " << i;
  }
}

// Two panels: the red and blue lines of two_lines, and a green one alone.
Figure two_panels() {
  Figure fig = two_lines();
  fig.width_in = 8;
  Panel green;
  green.title = "Second";
  green.series.push_back({{0, 1}, {0.5, 0.5}, LineStyle::solid, Marker::none, "#008000", "mid"});
  green.legend = Corner::upper_left;
  fig.panels[0].title = "First";
  fig.panels.push_back(green);
  return fig;
}

// A row of pixels through the panels that no series, grid line or legend of two_panels
// crosses (y = 0.57).
int panel_row(int height) {
  const Style& st = style_by_name("ggplot");
  return static_cast<int>(((1 - st.top) + 0.43 * (st.top - st.bottom)) * height);
}

class SaveFigure : public SavePng {};

TEST_F(SaveFigure, FormatFromTheNamesExtension) {
  EXPECT_EQ(figure_format_of("a/b.PNG"), FigureFormat::png);
  EXPECT_EQ(figure_format_of("b.svg"), FigureFormat::svg);
  EXPECT_EQ(figure_format_of("/x.y/b.Pdf"), FigureFormat::pdf);
  EXPECT_EQ(figure_format_of("b.jpg"), std::nullopt);
  EXPECT_EQ(figure_format_of("dir.svg/b"), std::nullopt);
  EXPECT_EQ(figure_format_named("svg"), FigureFormat::svg);
  EXPECT_EQ(figure_format_named("SVG"), std::nullopt);
}

TEST_F(SaveFigure, SvgIsXmlWithThePngsPanels) {
  const Figure fig = two_panels();
  const std::string path = (dir_ / "f.svg").string();
  save_figure(fig, path, FigureFormat::svg, 100);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(path.c_str())) << "not XML";
  const pugi::xml_node svg = doc.child("svg");
  ASSERT_TRUE(svg);
  // A page of the figure's inches in points.
  EXPECT_EQ(std::stod(svg.attribute("width").value()), 576);
  EXPECT_EQ(std::stod(svg.attribute("height").value()), 216);

  // The grey panel backgrounds, as filled shapes, against the PNG's at one point a pixel.
  const int w = 576, h = 216;
  const Image png = render(fig, w, h);
  const int row = panel_row(h);
  const Spans want = grey_spans(w, [&](int x) { return png.pixel(x, row) == panel_grey; });
  ASSERT_EQ(want.size(), 2u);
  Spans got;
  const std::regex number(R"(-?[0-9]+(\.[0-9]+)?)");
  for (pugi::xpath_node n : doc.select_nodes("//*[@d]")) {
    const pugi::xml_node e = n.node();
    const std::string paint =
        std::string(e.attribute("fill").value()) + e.attribute("style").value();
    if (paint.find("89.8") == std::string::npos) continue;  // #E5E5E5 as percentages
    // Legend boxes share the colour, drawn see-through.
    const std::string opacity = e.attribute("fill-opacity").value();
    if ((!opacity.empty() && std::stod(opacity) < 1) ||
        paint.find("fill-opacity:0.") != std::string::npos)
      continue;
    const std::string d = e.attribute("d").value();
    std::vector<double> v;
    for (auto it = std::sregex_iterator(d.begin(), d.end(), number); it != std::sregex_iterator();
         ++it)
      v.push_back(std::stod(it->str()));
    double lo = INFINITY, hi = -INFINITY;
    for (std::size_t i = 0; i < v.size(); i += 2) {
      lo = std::min(lo, v[i]);
      hi = std::max(hi, v[i]);
    }
    got.emplace_back(static_cast<int>(std::lround(lo)), static_cast<int>(std::lround(hi)) - 1);
  }
  std::sort(got.begin(), got.end());
  expect_spans_near(got, want, 1);
}

TEST_F(SaveFigure, PdfRendersAsThePngDoes) {
  const Figure fig = two_panels();
  const fs::path pdf = dir_ / "f.pdf";
  save_figure(fig, pdf.string(), FigureFormat::pdf, 100);
  EXPECT_EQ(velmora::testing::bytes_of(pdf).substr(0, 5), "%PDF-");
  const int w = 800, h = 300;
  const std::string command = "pdftoppm -png -singlefile -scale-to-x " + std::to_string(w) +
                              " -scale-to-y " + std::to_string(h) + " '" + pdf.string() + "' '" +
                              (dir_ / "page").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const RgbaImage page = load_png(dir_ / "page.png");
  ASSERT_EQ(page.width, w);
  ASSERT_EQ(page.height, h);
  const Image png = render(fig, w, h);

  const auto grey = [](const std::uint8_t* p) {
    return std::abs(p[0] - 0xE5) <= 2 && std::abs(p[1] - 0xE5) <= 2 && std::abs(p[2] - 0xE5) <= 2;
  };
  const int row = panel_row(h);
  const Spans want = grey_spans(w, [&](int x) { return png.pixel(x, row) == panel_grey; });
  ASSERT_EQ(want.size(), 2u);
  expect_spans_near(grey_spans(w, [&](int x) { return grey(page.pixel(x, row)); }), want, 2);

  // Each series' colour lies on the row the PNG draws it on, in the panel it belongs to.
  struct Line {
    std::uint8_t r, g, b;
    double y_fraction;  // of the panel's height, from the top
    std::size_t panel;
  };
  const Style& st = style_by_name("ggplot");
  const double top = (1 - st.top) * h, height = (st.top - st.bottom) * h;
  for (const Line& l :
       {Line{0xFF, 0, 0, 0.75, 0}, Line{0, 0, 0xFF, 0.25, 0}, Line{0, 0x80, 0, 0.5, 1}}) {
    const int y = static_cast<int>(std::lround(top + l.y_fraction * height));
    const int x = (want[l.panel].first + want[l.panel].second) / 2;
    int best = 1000;
    for (int dy = -3; dy <= 3; ++dy) {
      const std::uint8_t* p = page.pixel(x, y + dy);
      best = std::min(best, std::abs(p[0] - l.r) + std::abs(p[1] - l.g) + std::abs(p[2] - l.b));
    }
    EXPECT_LT(best, 60) << "series of panel " << l.panel << " at row " << y;
  }
}

TEST_F(SaveFigure, PngKeepsItsSizeAndAFailureNamesThePath) {
  const std::string path = (dir_ / "f.png").string();
  save_figure(two_lines(), path, FigureFormat::png, 150);
  EXPECT_EQ(load_png(path).width, 600);
  for (FigureFormat f : {FigureFormat::svg, FigureFormat::pdf}) {
    const fs::path bad = dir_ / "missing" / "a.x";
    try {
      save_figure(two_lines(), bad.string(), f, 100);
      ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
      EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace velmora::plot
