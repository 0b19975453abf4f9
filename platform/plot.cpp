// Figure drawing on Cairo with Pango text, and the PNG writer (filtered rows deflated by
// zlib).
// All lengths are kept in points until the last step, where one factor turns them into pixels.

#include "platform/plot.hpp"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <pthread.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/durable_file.hpp"

namespace velmora::plot {

namespace {

// Dash pattern of a dashed line, in line widths (on, off).
constexpr double kDashOn = 3.7, kDashOff = 1.6;
// Legend and note box spacing, in font sizes.
constexpr double kBoxPad = 0.4, kBoxToAxes = 0.5, kEntryGap = 0.5, kHandleLength = 2.0,
                 kHandleToText = 0.8, kBoxRound = 0.2;
constexpr double kTitlePadPt = 6.0, kTickPadPt = 3.5, kLabelPadPt = 4.0;
constexpr double kSpinePt = 1.0, kMarkerEdgePt = 1.0, kBoxEdgePt = 0.5, kBoxAlpha = 0.8;
constexpr int kMaxTickIntervals = 9;

Rgb colour_or_throw(std::string_view text) {
  if (auto c = parse_colour(text)) return *c;
  throw std::invalid_argument("plot: unknown colour \"" + std::string(text) + "\"");
}

// Where a panel's axes put data values, in pixels.
struct Frame {
  double x0, y0, w, h;  // top-left corner and size of the panel
  double left() const { return x0; }
  double right() const { return x0 + w; }
  double top() const { return y0; }
  double bottom() const { return y0 + h; }
};

struct Mapping {
  Frame f;
  Range xr, yr;
  double px(double x) const { return f.x0 + (x - xr.lo) / (xr.hi - xr.lo) * f.w; }
  double py(double y) const { return f.y0 + f.h - (y - yr.lo) / (yr.hi - yr.lo) * f.h; }
};

enum class HAlign { left, center, right };
enum class VAlign { top, center, baseline, bottom };

struct TextBox {
  double w, h;  // logical size in pixels
};

class Painter {
 public:
  Painter(cairo_t* cr, const Style& style, double px_per_pt)
      : cr_(cr), style_(style), s_(px_per_pt), layout_(pango_cairo_create_layout(cr)) {
    PangoContext* ctx = pango_layout_get_context(layout_);
    // Unhinted, unrounded glyph metrics so the text keeps its proportions at every size.
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(ctx, fo);
    cairo_font_options_destroy(fo);
    pango_context_set_round_glyph_positions(ctx, FALSE);
    pango_layout_context_changed(layout_);
  }
  ~Painter() { g_object_unref(layout_); }
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  double pt(double v) const { return v * s_; }
  const Style& style() const { return style_; }

  void set_colour(const Rgb& c, double alpha = 1.0) {
    cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha);
  }

  // Size of a text line: the advance width, and a height from the tallest ascender to the
  // lowest descender of the font (or of the text, where it reaches further).
  TextBox measure(const std::string& text, double size_pt) {
    const Metrics m = metrics(text, size_pt);
    return {m.width, m.above + m.below};
  }

  // Draws text anchored at (x, y); with rotate the text reads upwards, and the alignments
  // keep their meaning in the text's own frame.
  TextBox text(const std::string& text, double size_pt, const Rgb& colour, double x, double y,
               HAlign ha, VAlign va, bool rotate = false) {
    const Metrics m = metrics(text, size_pt);
    const double dx = ha == HAlign::left ? 0.0 : ha == HAlign::center ? m.width / 2 : m.width;
    const double dy = va == VAlign::top        ? m.baseline - m.above
                      : va == VAlign::center   ? m.baseline + (m.below - m.above) / 2
                      : va == VAlign::baseline ? m.baseline
                                               : m.baseline + m.below;
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    if (rotate) cairo_rotate(cr_, -std::numbers::pi / 2);
    cairo_move_to(cr_, -dx, -dy);
    set_colour(colour);
    pango_cairo_update_layout(cr_, layout_);
    pango_cairo_show_layout(cr_, layout_);
    cairo_restore(cr_);
    return {m.width, m.above + m.below};
  }

  void stroke_style(double width_pt, LineStyle line) {
    cairo_set_line_width(cr_, pt(width_pt));
    if (line == LineStyle::dashed) {
      const std::array<double, 2> d{pt(kDashOn * width_pt), pt(kDashOff * width_pt)};
      cairo_set_dash(cr_, d.data(), 2, 0);
    } else {
      cairo_set_dash(cr_, nullptr, 0, 0);
    }
  }

  cairo_t* cr() const { return cr_; }

 private:
  void set_text(const std::string& text, double size_pt) {
    PangoFontDescription* fd = pango_font_description_new();
    pango_font_description_set_family(fd, style_.font_family.c_str());
    pango_font_description_set_absolute_size(fd, pt(size_pt) * PANGO_SCALE);
    pango_layout_set_font_description(layout_, fd);
    pango_font_description_free(fd);
    pango_layout_set_text(layout_, text.c_str(), -1);
  }

  struct Metrics {
    double width, baseline, above, below;  // pixels; baseline from the layout's top
  };

  // Leaves the layout holding text at size_pt.
  Metrics metrics(const std::string& text, double size_pt) {
    // "lp" spans the font's usual ascender and descender.
    set_text("lp", size_pt);
    PangoRectangle ink;
    pango_layout_get_extents(layout_, &ink, nullptr);
    double base = pango_layout_get_baseline(layout_) / double(PANGO_SCALE);
    double above = base - ink.y / double(PANGO_SCALE);
    double below = (ink.y + ink.height) / double(PANGO_SCALE) - base;

    set_text(text, size_pt);
    PangoRectangle logical;
    pango_layout_get_extents(layout_, &ink, &logical);
    base = pango_layout_get_baseline(layout_) / double(PANGO_SCALE);
    if (ink.height > 0) {
      above = std::max(above, base - ink.y / double(PANGO_SCALE));
      below = std::max(below, (ink.y + ink.height) / double(PANGO_SCALE) - base);
    }
    return {logical.width / double(PANGO_SCALE), base, above, below};
  }

  cairo_t* cr_;
  const Style& style_;
  double s_;
  PangoLayout* layout_;
};

void marker_path(cairo_t* cr, Marker m, double x, double y, double size) {
  switch (m) {
    case Marker::circle:
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, y, size / 2, 0, 2 * std::numbers::pi);
      break;
    case Marker::square:
      cairo_rectangle(cr, x - size / 2, y - size / 2, size, size);
      break;
    case Marker::thin_diamond: {
      // A unit square turned by 45 degrees, narrowed to 0.6 of its width.
      const double half = size * std::numbers::sqrt2 / 2;
      cairo_move_to(cr, x, y - half);
      cairo_line_to(cr, x + 0.6 * half, y);
      cairo_line_to(cr, x, y + half);
      cairo_line_to(cr, x - 0.6 * half, y);
      cairo_close_path(cr);
      break;
    }
    case Marker::cross: {
      // An X as one outline, so that it fills and strokes like the other markers.
      const double h = size / 2, w = size * 0.12;
      const double pts[12][2] = {{-h, -h + w}, {-h + w, -h}, {0, -w},     {h - w, -h},
                                 {h, -h + w},  {w, 0},       {h, h - w},  {h - w, h},
                                 {0, w},       {-h + w, h},  {-h, h - w}, {-w, 0}};
      cairo_move_to(cr, x + pts[0][0], y + pts[0][1]);
      for (int i = 1; i < 12; ++i) cairo_line_to(cr, x + pts[i][0], y + pts[i][1]);
      cairo_close_path(cr);
      break;
    }
    case Marker::none:
      break;
  }
}

void draw_markers(Painter& p, Marker m, const Rgb& c, const std::vector<double>& xs,
                  const std::vector<double>& ys, double opacity = 1.0) {
  if (m == Marker::none) return;
  cairo_t* cr = p.cr();
  const double size = p.pt(p.style().marker_pt);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
    marker_path(cr, m, xs[i], ys[i], size);
  }
  p.set_colour(c, opacity);
  cairo_fill_preserve(cr);
  p.stroke_style(kMarkerEdgePt, LineStyle::solid);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_stroke(cr);
}

void draw_series(Painter& p, const Series& s, const Rgb& c, const Mapping& m) {
  const std::size_t n = std::min(s.x.size(), s.y.size());
  std::vector<double> xs(n), ys(n);
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = std::isfinite(s.x[i]) ? m.px(s.x[i]) : NAN;
    ys[i] = std::isfinite(s.y[i]) ? m.py(s.y[i]) : NAN;
  }
  cairo_t* cr = p.cr();
  if (s.line != LineStyle::none && n > 1) {
    bool pen_down = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
        pen_down = false;
        continue;
      }
      if (pen_down) {
        cairo_line_to(cr, xs[i], ys[i]);
      } else {
        cairo_move_to(cr, xs[i], ys[i]);
        pen_down = true;
      }
    }
    p.set_colour(c, s.opacity);
    p.stroke_style(p.style().line_pt, s.line);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  draw_markers(p, s.marker, c, xs, ys, s.opacity);
}

void clipped_series(Painter& p, const std::vector<Series>& series, const std::vector<Rgb>& colours,
                    const Mapping& m) {
  cairo_t* cr = p.cr();
  cairo_save(cr);
  cairo_rectangle(cr, m.f.x0, m.f.y0, m.f.w, m.f.h);
  cairo_clip(cr);
  for (std::size_t i = 0; i < series.size(); ++i) draw_series(p, series[i], colours[i], m);
  cairo_restore(cr);
}

// Series colours: a given colour, or the next one of the cycle for a series without one.
std::vector<Rgb> series_colours(const std::vector<Series>& series, const Style& style) {
  std::vector<Rgb> out;
  std::size_t next = 0;
  for (const Series& s : series) {
    if (s.colour.empty()) {
      out.push_back(colour_or_throw(style.cycle[next++ % style.cycle.size()]));
    } else {
      out.push_back(colour_or_throw(s.colour));
    }
  }
  return out;
}

int intervals_for(double length_px, double px_per_pt, double font_pt, double per_label) {
  const int n = static_cast<int>(std::floor(length_px / px_per_pt / (per_label * font_pt)));
  return std::clamp(n, 1, kMaxTickIntervals);
}

void rounded_box(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
  cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
  cairo_close_path(cr);
}

// Top-left corner of a box of size w x h placed at a corner, or a middle of an edge or of the
// panel.
std::pair<double, double> corner_place(const Frame& f, Corner c, double w, double h, double gap) {
  // Where the box stands across and down: 0 at the left/top edge, 1 in the middle, 2 at the
  // right/bottom edge.
  int across = 0, down = 0;
  switch (c) {
    case Corner::upper_left: across = 0; down = 0; break;
    case Corner::upper_right: across = 2; down = 0; break;
    case Corner::lower_left: across = 0; down = 2; break;
    case Corner::lower_right: across = 2; down = 2; break;
    case Corner::upper_center: across = 1; down = 0; break;
    case Corner::lower_center: across = 1; down = 2; break;
    case Corner::center_left: across = 0; down = 1; break;
    case Corner::center_right: across = 2; down = 1; break;
    case Corner::center: across = 1; down = 1; break;
  }
  const double x = across == 0 ? f.left() + gap
                   : across == 1 ? f.left() + (f.w - w) / 2
                                 : f.right() - gap - w;
  const double y = down == 0 ? f.top() + gap
                   : down == 1 ? f.top() + (f.h - h) / 2
                               : f.bottom() - gap - h;
  return {x, y};
}

void draw_box(Painter& p, double x, double y, double w, double h, const Rgb& face) {
  cairo_t* cr = p.cr();
  const double em = p.pt(p.style().font_pt);
  rounded_box(cr, x, y, w, h, kBoxRound * em);
  p.set_colour(face, kBoxAlpha);
  cairo_fill_preserve(cr);
  p.set_colour(Rgb{0.8, 0.8, 0.8}, kBoxAlpha);
  p.stroke_style(kBoxEdgePt, LineStyle::solid);
  cairo_stroke(cr);
}

// The size of a legend's box and the height of one entry; w is 0 without labelled series.
struct LegendSize {
  double w = 0, h = 0, row_h = 0;
  std::vector<std::size_t> entries;
};

LegendSize legend_size(Painter& p, const std::vector<Series>& series) {
  const Style& st = p.style();
  const double em = p.pt(st.font_pt);
  LegendSize size;
  double text_w = 0;
  size.row_h = 0.7 * em;
  for (std::size_t i = 0; i < series.size(); ++i) {
    if (series[i].label.empty()) continue;
    size.entries.push_back(i);
    const TextBox tb = p.measure(series[i].label, st.font_pt);
    text_w = std::max(text_w, tb.w);
    size.row_h = std::max(size.row_h, tb.h);
  }
  if (size.entries.empty()) return size;
  const double n = static_cast<double>(size.entries.size());
  size.w = 2 * kBoxPad * em + (kHandleLength + kHandleToText) * em + text_w;
  size.h = 2 * kBoxPad * em + n * size.row_h + (n - 1) * kEntryGap * em;
  return size;
}

struct Box {
  double x, y, w, h;
  bool overlaps(const Box& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
};

// What a panel draws that a box must not hide, in pixels: every marker and line vertex inside
// the axes, and along each line places a step apart, so that a long straight segment counts
// as much as the same length of a dense one.
struct Drawing {
  std::vector<std::array<double, 2>> points, line_samples;
};

using PanelData = std::vector<std::pair<const std::vector<Series>*, Mapping>>;

// On the axes, their edges included (a point on an edge is drawn, half of its marker clipped);
// a hair of slack for the rounding of the mapping.
bool in_frame(const Frame& f, double x, double y) {
  constexpr double e = 1e-6;
  return x >= f.left() - e && x <= f.right() + e && y >= f.top() - e && y <= f.bottom() + e;
}

Drawing panel_drawing(const PanelData& data, const Frame& f, double step) {
  Drawing d;
  for (const auto& [series, m] : data) {
    for (const Series& s : *series) {
      const std::size_t count = std::min(s.x.size(), s.y.size());
      const bool lined = s.line != LineStyle::none && count > 1;
      if (s.marker == Marker::none && !lined) continue;
      for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
        const double px = m.px(s.x[i]), py = m.py(s.y[i]);
        if (in_frame(f, px, py)) d.points.push_back({px, py});
        if (!lined || i + 1 >= count) continue;
        if (!std::isfinite(s.x[i + 1]) || !std::isfinite(s.y[i + 1])) continue;
        const double qx = m.px(s.x[i + 1]), qy = m.py(s.y[i + 1]);
        const double length = std::hypot(qx - px, qy - py);
        const int steps = std::min(10000, static_cast<int>(std::ceil(length / step)));
        for (int k = 1; k < steps; ++k) {
          const double t = static_cast<double>(k) / steps;
          const double sx = px + t * (qx - px), sy = py + t * (qy - py);
          if (in_frame(f, sx, sy)) d.line_samples.push_back({sx, sy});
        }
      }
    }
  }
  return d;
}

// How much of the drawing a box covers: its points first, then its lines. A point counts when
// its marker would reach into the box.
struct Cover {
  int points = 0, line = 0;
  bool operator<(const Cover& o) const {
    return points != o.points ? points < o.points : line < o.line;
  }
};

Cover cover_of(const Drawing& d, const Box& box, double reach, int enough_points) {
  Cover c;
  const double x0 = box.x - reach, x1 = box.x + box.w + reach;
  const double y0 = box.y - reach, y1 = box.y + box.h + reach;
  for (const auto& [x, y] : d.points) {
    c.points += x >= x0 && x <= x1 && y >= y0 && y <= y1;
    if (c.points > enough_points) return c;  // worse than the best found: no need to go on
  }
  for (const auto& [x, y] : d.line_samples)
    c.line += x >= box.x && x <= box.x + box.w && y >= box.y && y <= box.y + box.h;
  return c;
}

// What a box placed for one panel must keep clear of besides that panel's drawing: the boxes
// placed already anywhere in the figure, and outside the axes the other panels with their tick
// labels and every title.
struct Obstacles {
  std::vector<Box> placed;
  std::vector<Box> outside;      // only for boxes outside the axes
  double width = 0, height = 0;  // the figure
};

// The place where a box of w x h covers the least of the panel's drawing, clear of the
// obstacles: the preferred corner first among equals, then the other corners and the middles
// of the edges and of the panel; where each of those covers a point, any place inside the
// axes on a grid a font size apart; where every place inside covers a point, the first free
// place above or beside the axes; failing that, the place inside that covers the least.
struct Placed {
  Box box;
  bool free;  // covers no point
};

Placed best_place(const Frame& f, double w, double h, Corner preferred, const Obstacles& obstacles,
                  const Drawing& drawing, double gap, double reach, double em) {
  auto clear = [&](const Box& box) {
    return std::none_of(obstacles.placed.begin(), obstacles.placed.end(),
                        [&](const Box& b) { return b.overlaps(box); });
  };
  std::optional<Box> best;
  Cover fewest;
  auto consider = [&](const Box& box) {
    if (!clear(box)) return;
    const Cover c =
        cover_of(drawing, box, reach, best ? fewest.points : std::numeric_limits<int>::max());
    if (!best || c < fewest) {
      best = box;
      fewest = c;
    }
  };
  std::vector<Corner> order = {preferred};
  for (Corner c : {Corner::upper_left, Corner::upper_right, Corner::lower_left,
                   Corner::lower_right, Corner::upper_center, Corner::lower_center,
                   Corner::center_left, Corner::center_right, Corner::center})
    if (c != preferred) order.push_back(c);
  for (Corner c : order) {
    const auto [x, y] = corner_place(f, c, w, h, gap);
    consider({x, y, w, h});
  }
  if (best && fewest.points == 0) return {*best, true};
  const double step = std::max(em, 1.0);
  for (double y = f.top() + gap; y + h <= f.bottom() - gap + 1e-9; y += step)
    for (double x = f.left() + gap; x + w <= f.right() - gap + 1e-9; x += step)
      consider({x, y, w, h});
  if (best && fewest.points == 0) return {*best, true};
  // Outside the axes no data is drawn: above them at either end, then beside them on the right.
  const std::array<Box, 5> outside = {
      Box{f.left(), f.top() - gap - h, w, h},
      Box{f.right() - w, f.top() - gap - h, w, h},
      Box{f.right() + gap, f.top(), w, h},
      Box{f.right() + gap, f.top() + (f.h - h) / 2, w, h},
      Box{f.right() + gap, f.bottom() - h, w, h},
  };
  for (const Box& box : outside) {
    const bool on_figure = box.x >= 0 && box.y >= 0 && box.x + box.w <= obstacles.width &&
                           box.y + box.h <= obstacles.height;
    if (on_figure && clear(box) &&
        std::none_of(obstacles.outside.begin(), obstacles.outside.end(),
                     [&](const Box& b) { return b.overlaps(box); }))
      return {box, true};
  }
  if (best) return {*best, false};
  const auto [x, y] = corner_place(f, preferred, w, h, gap);
  return {{x, y, w, h}, false};
}

void draw_legend(Painter& p, const std::vector<Series>& series, const std::vector<Rgb>& colours,
                 const LegendSize& size, double x, double y) {
  const Style& st = p.style();
  const double em = p.pt(st.font_pt);
  if (size.entries.empty()) return;
  const std::vector<std::size_t>& entries = size.entries;
  const double w = size.w, h = size.h, row_h = size.row_h;
  draw_box(p, x, y, w, h, colour_or_throw(st.panel_background));

  const Rgb text_colour = colour_or_throw(st.text_colour);
  double row_top = y + kBoxPad * em;
  for (std::size_t i : entries) {
    const Series& s = series[i];
    const double cy = row_top + row_h / 2;
    const double hx0 = x + kBoxPad * em, hx1 = hx0 + kHandleLength * em;
    if (s.line != LineStyle::none) {
      cairo_move_to(p.cr(), hx0, cy);
      cairo_line_to(p.cr(), hx1, cy);
      p.set_colour(colours[i], s.opacity);
      p.stroke_style(st.line_pt, s.line);
      cairo_set_line_cap(p.cr(), CAIRO_LINE_CAP_BUTT);
      cairo_stroke(p.cr());
    }
    draw_markers(p, s.marker, colours[i], {(hx0 + hx1) / 2}, {cy}, s.opacity);
    p.text(s.label, st.font_pt, text_colour, hx1 + kHandleToText * em, cy, HAlign::left,
           VAlign::center);
    row_top += row_h + kEntryGap * em;
  }
}

// The note's words in lines no wider than the panel leaves for its box.
std::string wrapped_note(Painter& p, const std::string& note, const Frame& f) {
  const Style& st = p.style();
  const double em = p.pt(st.font_pt);
  const double room = f.w - 2 * kBoxToAxes * em - 2 * kBoxPad * em;
  if (p.measure(note, st.font_pt).w <= room) return note;
  std::string out, line, word;
  auto place = [&] {
    if (word.empty()) return;
    const std::string joined = line.empty() ? word : line + " " + word;
    if (line.empty() || p.measure(joined, st.font_pt).w <= room) {
      line = joined;
    } else {
      out += line + "\n";
      line = word;
    }
    word.clear();
  };
  for (char c : note + " ") {
    if (c == ' ') {
      place();
    } else if (c == '\n') {
      place();
      out += line + "\n";
      line.clear();
    } else {
      word += c;
    }
  }
  return out + line;
}

// The note's box size, and its text wrapped to the panel.
struct NoteSize {
  std::string text;
  double w = 0, h = 0;
};

NoteSize note_size(Painter& p, const std::string& text, const Frame& f) {
  const Style& st = p.style();
  const double em = p.pt(st.font_pt);
  NoteSize n;
  n.text = wrapped_note(p, text, f);
  const TextBox tb = p.measure(n.text, st.font_pt);
  n.w = tb.w + 2 * kBoxPad * em;
  n.h = tb.h + 2 * kBoxPad * em;
  return n;
}

void draw_note(Painter& p, const NoteSize& note, double x, double y) {
  const Style& st = p.style();
  const double em = p.pt(st.font_pt);
  draw_box(p, x, y, note.w, note.h, colour_or_throw("#FFFFFF"));
  p.text(note.text, st.font_pt, colour_or_throw(st.text_colour), x + kBoxPad * em,
         y + kBoxPad * em, HAlign::left, VAlign::top);
}

void grid_lines(Painter& p, Grid grid, const std::vector<Tick>& ticks, const Mapping& m,
                bool vertical) {
  if (grid == Grid::none) return;
  cairo_t* cr = p.cr();
  for (const Tick& t : ticks) {
    if (vertical) {
      cairo_move_to(cr, m.px(t.value), m.f.top());
      cairo_line_to(cr, m.px(t.value), m.f.bottom());
    } else {
      cairo_move_to(cr, m.f.left(), m.py(t.value));
      cairo_line_to(cr, m.f.right(), m.py(t.value));
    }
  }
  p.set_colour(colour_or_throw(p.style().grid_colour));
  p.stroke_style(p.style().grid_line_pt,
                 grid == Grid::dashed ? LineStyle::dashed : LineStyle::solid);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_stroke(cr);
}

enum class Edge { bottom, left, right };

// Tick marks on one edge of the panel, pointing into the panel or away from it.
void tick_marks(Painter& p, const std::vector<Tick>& ticks, const Mapping& m, Edge edge,
                bool inward) {
  cairo_t* cr = p.cr();
  const double len = p.pt(p.style().tick_length_pt);
  for (const Tick& t : ticks) {
    switch (edge) {
      case Edge::bottom:
        cairo_move_to(cr, m.px(t.value), m.f.bottom());
        cairo_rel_line_to(cr, 0, inward ? -len : len);
        break;
      case Edge::left:
        cairo_move_to(cr, m.f.left(), m.py(t.value));
        cairo_rel_line_to(cr, inward ? len : -len, 0);
        break;
      case Edge::right:
        cairo_move_to(cr, m.f.right(), m.py(t.value));
        cairo_rel_line_to(cr, inward ? -len : len, 0);
        break;
    }
  }
  p.set_colour(colour_or_throw(p.style().label_colour));
  p.stroke_style(p.style().tick_width_pt, LineStyle::solid);
  cairo_stroke(cr);
}

// Tick labels outside one edge; returns how far they reach from the panel edge, in pixels.
double tick_labels(Painter& p, const std::vector<Tick>& ticks, const Mapping& m, Edge edge,
                   bool inward) {
  const Style& st = p.style();
  const Rgb c = colour_or_throw(st.label_colour);
  const double pad = p.pt(kTickPadPt + (inward ? 0.0 : st.tick_length_pt));
  double reach = pad;
  for (const Tick& t : ticks) {
    TextBox tb{};
    switch (edge) {
      case Edge::bottom:
        tb = p.text(t.label, st.font_pt, c, m.px(t.value), m.f.bottom() + pad, HAlign::center,
                    VAlign::top);
        reach = std::max(reach, pad + tb.h);
        break;
      case Edge::left:
        tb = p.text(t.label, st.font_pt, c, m.f.left() - pad, m.py(t.value), HAlign::right,
                    VAlign::center);
        reach = std::max(reach, pad + tb.w);
        break;
      case Edge::right:
        tb = p.text(t.label, st.font_pt, c, m.f.right() + pad, m.py(t.value), HAlign::left,
                    VAlign::center);
        reach = std::max(reach, pad + tb.w);
        break;
    }
  }
  return reach;
}

// A legend or the note of a panel, sized, and where it goes.
struct PanelBox {
  enum class Kind { legend, secondary_legend, note } kind;
  Corner asked;
  double w, h;
  LegendSize legend;
  NoteSize note;
  Box box{};
  bool above = false;  // in a band between the title and the axes
};

// Places the panel's boxes. Where a box finds no place that covers no point, inside the axes
// or beside them, it goes into a band along the top of the panel's frame, and the axes give
// up that height; the others are then placed again on the smaller axes. Returns the axes.
Frame plan_boxes(Painter& p, const Panel& panel, const Frame& full, const Obstacles& obstacles,
                 std::vector<PanelBox>& boxes) {
  const Style& st = p.style();
  const double em = p.pt(st.font_pt);
  const double gap = kBoxToAxes * em;
  const double reach = p.pt(st.marker_pt) / 2 + p.pt(kMarkerEdgePt) / 2;
  const SecondaryAxis* sec = panel.secondary ? &*panel.secondary : nullptr;
  Frame f = full;
  for (std::size_t round = 0; round <= boxes.size(); ++round) {
    const Mapping main{f, panel.xlim, panel.ylim};
    const Mapping twin{f, panel.xlim, sec ? sec->ylim : panel.ylim};
    PanelData data = {{&panel.series, main}};
    if (sec) data.emplace_back(&sec->series, twin);
    const Drawing drawing = panel_drawing(data, f, 0.25 * em);
    Obstacles taken = obstacles;
    // The band: boxes side by side in rows from the top of the frame, as wide as it.
    double row_x = full.left(), row_y = full.top(), row_h = 0;
    for (PanelBox& b : boxes) {
      if (!b.above) continue;
      if (row_x > full.left() && row_x + b.w > full.right()) {
        row_x = full.left();
        row_y += row_h + gap;
        row_h = 0;
      }
      b.box = {row_x, row_y, b.w, b.h};
      row_x += b.w + gap;
      row_h = std::max(row_h, b.h);
      taken.placed.push_back(b.box);
    }
    bool all_free = true;
    for (PanelBox& b : boxes) {
      if (b.above) continue;
      if (panel.legend_best) {
        const Placed placed = best_place(f, b.w, b.h, b.asked, taken, drawing, gap, reach, em);
        b.box = placed.box;
        if (!placed.free && f.h > 4 * em) {
          b.above = true;
          all_free = false;
          break;  // the axes change: every box is placed again
        }
      } else {
        const auto [x, y] = corner_place(f, b.asked, b.w, b.h, gap);
        b.box = {x, y, b.w, b.h};
      }
      taken.placed.push_back(b.box);
    }
    if (all_free) return f;
    // The band's height, then the axes below it.
    double band = 0, x = full.left(), h = 0;
    for (const PanelBox& b : boxes) {
      if (!b.above) continue;
      if (x > full.left() && x + b.w > full.right()) {
        band += h + gap;
        x = full.left();
        h = 0;
      }
      x += b.w + gap;
      h = std::max(h, b.h);
    }
    band += h + gap;
    f = {full.x0, full.y0 + band, full.w, std::max(full.h - band, 2 * em)};
  }
  return f;
}

void draw_panel(Painter& p, const Panel& panel, const Frame& full, Obstacles& obstacles,
                PanelLayout* out) {
  const Style& st = p.style();
  cairo_t* cr = p.cr();
  const double s = p.pt(1.0);
  const SecondaryAxis* sec = panel.secondary ? &*panel.secondary : nullptr;

  // The boxes first: where none finds a free place the axes make room above them.
  std::vector<PanelBox> boxes;
  if (panel.legend) {
    const LegendSize size = legend_size(p, panel.series);
    if (size.w > 0)
      boxes.push_back({PanelBox::Kind::legend, *panel.legend, size.w, size.h, size, {}});
  }
  if (sec && sec->legend) {
    const LegendSize size = legend_size(p, sec->series);
    if (size.w > 0)
      boxes.push_back({PanelBox::Kind::secondary_legend, *sec->legend, size.w, size.h, size, {}});
  }
  if (!panel.note.empty()) {
    const NoteSize note = note_size(p, panel.note, full);
    boxes.push_back({PanelBox::Kind::note, panel.note_at, note.w, note.h, {}, note});
  }
  const Frame f = plan_boxes(p, panel, full, obstacles, boxes);
  const Mapping main{f, panel.xlim, panel.ylim};
  const Mapping twin{f, panel.xlim, sec ? sec->ylim : panel.ylim};

  const auto xticks = auto_ticks(panel.xlim.lo, panel.xlim.hi, intervals_for(f.w, s, st.font_pt, 3),
                                 panel.xticks_whole);
  const int ny = intervals_for(f.h, s, st.font_pt, 2);
  const auto yticks = auto_ticks(panel.ylim.lo, panel.ylim.hi, ny);
  const auto y2ticks = sec ? auto_ticks(sec->ylim.lo, sec->ylim.hi, ny) : std::vector<Tick>{};

  cairo_rectangle(cr, f.x0, f.y0, f.w, f.h);
  p.set_colour(colour_or_throw(st.panel_background));
  cairo_fill(cr);

  // Grid and tick marks lie below the data.
  // One grid a panel: the secondary axis draws its own only where the main axis has none.
  grid_lines(p, panel.grid, xticks, main, true);
  grid_lines(p, panel.grid, yticks, main, false);
  if (sec && panel.grid == Grid::none) grid_lines(p, sec->grid, y2ticks, twin, false);
  tick_marks(p, xticks, main, Edge::bottom, panel.ticks_inward);
  tick_marks(p, yticks, main, Edge::left, panel.ticks_inward);
  if (sec) tick_marks(p, y2ticks, twin, Edge::right, sec->ticks_inward);

  const auto colours = series_colours(panel.series, st);
  const auto sec_colours = sec ? series_colours(sec->series, st) : std::vector<Rgb>{};
  // Series of both axes, then the spines, then the legends above all of them, so that no
  // series of one axis hides the legend of the other.
  clipped_series(p, panel.series, colours, main);
  if (sec) clipped_series(p, sec->series, sec_colours, twin);
  // Spines in the style's colour; white ones hide the grid and tick marks along the edges.
  cairo_rectangle(cr, f.x0, f.y0, f.w, f.h);
  p.set_colour(colour_or_throw(st.spine_colour));
  p.stroke_style(kSpinePt, LineStyle::solid);
  cairo_stroke(cr);
  // Legends, then the note, where they were planned; later panels keep clear of them.
  std::vector<std::array<double, 4>> legends, notes;
  for (const PanelBox& b : boxes) {
    obstacles.placed.push_back(b.box);
    switch (b.kind) {
      case PanelBox::Kind::legend:
        draw_legend(p, panel.series, colours, b.legend, b.box.x, b.box.y);
        break;
      case PanelBox::Kind::secondary_legend:
        draw_legend(p, sec->series, sec_colours, b.legend, b.box.x, b.box.y);
        break;
      case PanelBox::Kind::note:
        draw_note(p, b.note, b.box.x, b.box.y);
        break;
    }
    (b.kind == PanelBox::Kind::note ? notes : legends)
        .push_back({b.box.x, b.box.y, b.box.w, b.box.h});
  }
  if (out) {
    PanelData data = {{&panel.series, main}};
    if (sec) data.emplace_back(&sec->series, twin);
    out->axes = {f.x0, f.y0, f.w, f.h};
    out->legends = std::move(legends);
    out->notes = std::move(notes);
    out->points = panel_drawing(data, f, p.pt(st.font_pt)).points;
  }

  const Rgb label_colour = colour_or_throw(st.label_colour);
  const double below = tick_labels(p, xticks, main, Edge::bottom, panel.ticks_inward);
  const double left = tick_labels(p, yticks, main, Edge::left, panel.ticks_inward);
  const double pad = p.pt(kLabelPadPt);
  if (!panel.xlabel.empty()) {
    p.text(panel.xlabel, st.label_pt, label_colour, f.x0 + f.w / 2, f.bottom() + below + pad,
           HAlign::center, VAlign::top);
  }
  if (!panel.ylabel.empty()) {
    p.text(panel.ylabel, st.label_pt, label_colour, f.left() - left - pad, f.y0 + f.h / 2,
           HAlign::center, VAlign::bottom, true);
  }
  if (sec) {
    const double right = tick_labels(p, y2ticks, twin, Edge::right, sec->ticks_inward);
    if (!sec->ylabel.empty()) {
      p.text(sec->ylabel, st.label_pt, label_colour, f.right() + right + pad, f.y0 + f.h / 2,
             HAlign::center, VAlign::top, true);
    }
  }
  if (!panel.title.empty()) {
    p.text(panel.title, panel.title_size.value_or(st.title_pt), colour_or_throw(st.text_colour),
           f.x0 + f.w / 2, full.top() - p.pt(kTitlePadPt), HAlign::center, VAlign::baseline);
  }
}

// The PNG stream of an image: RGB rows, each behind the "up" filter byte, deflated by zlib.
// Plots are large flat areas that repeat from row to row, so "up" leaves long runs of zeros
// that run-length matching at the fastest level packs quickly. The rows are converted and
// filtered here in one pass and handed to zlib many at a time (see bench/).
constexpr std::size_t kRowsPerDeflate = 64;

void put_u32(std::string& out, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                         static_cast<char>(v >> 8), static_cast<char>(v)};
  out.append(bytes, 4);
}

// Length, type and data of a chunk are in `out` from `start`; appends the CRC.
void close_chunk(std::string& out, std::size_t start) {
  const auto* typed = reinterpret_cast<const Bytef*>(out.data() + start + 4);
  put_u32(out,
          static_cast<std::uint32_t>(crc32(0, typed, static_cast<uInt>(out.size() - start - 4))));
}

void put_chunk(std::string& out, const char* type, const unsigned char* data, std::size_t size) {
  const std::size_t start = out.size();
  put_u32(out, static_cast<std::uint32_t>(size));
  out.append(type, 4);
  out.append(reinterpret_cast<const char*>(data), size);
  close_chunk(out, start);
}

// Rows [begin, end) of the picture filtered and packed as raw deflate; the last part ends
// the stream, the others end on a byte boundary. The checksum is summed as the rows are
// filtered, and a row equal to the one above (most rows of a plot's flat areas) costs nothing
// to sum.
struct DeflatedRows {
  std::string bytes;
  uLong adler = 1;
  std::size_t length = 0;  // bytes before packing
  bool ok = false;
};

DeflatedRows deflate_rows(const Image& img, std::size_t begin, std::size_t end, bool last) {
  DeflatedRows result;
  const auto w = static_cast<std::size_t>(img.width);
  const std::size_t row_bytes = 1 + 3 * w;
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return result;
  std::unique_ptr<z_stream, decltype(&deflateEnd)> owner(&z, &deflateEnd);

  constexpr std::uint64_t kAdlerBase = 65521;
  std::uint64_t adler_a = 1, adler_b = 0;
  std::vector<unsigned char> chunk(row_bytes * kRowsPerDeflate);
  std::vector<unsigned char> packed(1 << 17);
  const auto stride = static_cast<std::size_t>(img.stride);
  for (std::size_t y0 = begin; y0 < end; y0 += kRowsPerDeflate) {
    const std::size_t rows = std::min(kRowsPerDeflate, end - y0);
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t y = y0 + r;
      // Cairo's ARGB32 is a native-endian 0xAARRGGBB word; the background is opaque.
      const unsigned char* src = img.data.data() + y * stride;
      unsigned char* out = chunk.data() + r * row_bytes;
      out[0] = 2;  // up
      if (y > 0 && std::memcmp(src, src - stride, 4 * w) == 0) {
        std::memset(out + 1, 0, 3 * w);
        adler_a = (adler_a + 2) % kAdlerBase;
        adler_b = (adler_b + adler_a + (3 * w % kAdlerBase) * adler_a) % kAdlerBase;
        continue;
      }
      for (std::size_t x = 0; x < w; ++x) {
        std::uint32_t p, q = 0;
        std::memcpy(&p, src + 4 * x, 4);
        if (y > 0) std::memcpy(&q, src - stride + 4 * x, 4);
        out[1 + 3 * x] = static_cast<unsigned char>((p >> 16) - (q >> 16));
        out[2 + 3 * x] = static_cast<unsigned char>((p >> 8) - (q >> 8));
        out[3 + 3 * x] = static_cast<unsigned char>(p - q);
      }
      const uLong sum =
          adler32(static_cast<uLong>(adler_b << 16 | adler_a), out, static_cast<uInt>(row_bytes));
      adler_a = sum & 0xffff;
      adler_b = sum >> 16;
    }
    z.next_in = chunk.data();
    z.avail_in = static_cast<uInt>(rows * row_bytes);
    const bool final_rows = y0 + rows == end;
    const int flush = !final_rows ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    int status = Z_OK;
    do {
      z.next_out = packed.data();
      z.avail_out = static_cast<uInt>(packed.size());
      status = deflate(&z, flush);
      if (status == Z_STREAM_ERROR) return result;
      result.bytes.append(reinterpret_cast<const char*>(packed.data()),
                          packed.size() - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }
  result.adler = static_cast<uLong>(adler_b << 16 | adler_a);
  result.length = (end - begin) * row_bytes;
  result.ok = true;
  return result;
}

}  // namespace

std::string encode_png(const Image& img) {
  const auto h = static_cast<std::size_t>(img.height);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  unsigned char header[13] = {};
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(img.width) >> (24 - 8 * i));
    header[4 + i] =
        static_cast<unsigned char>(static_cast<std::uint32_t>(img.height) >> (24 - 8 * i));
  }
  header[8] = 8;  // bits per sample
  header[9] = 2;  // RGB; compression, filter and interlace methods 0
  put_chunk(png, "IHDR", header, sizeof header);

  const std::size_t idat = png.size();
  put_u32(png, 0);  // length, filled in below
  png.append("IDAT", 4);
  const std::size_t data_start = png.size();
  png.append("\x78\x01", 2);  // zlib: deflate, 32 KiB window, fastest level

  // The two halves are packed at once; with run-length matching nothing refers back across
  // the seam, so the stream is the one a single pass gives but for one flush block.
  std::size_t seam = h > 256 ? h / 2 : h;
  DeflatedRows lower;
  std::thread helper;
  if (seam < h) {
    // A thread the system refuses (a limit on processes or memory) leaves the work to this one.
    try {
      helper = std::thread([&] { lower = deflate_rows(img, seam, h, true); });
    } catch (const std::system_error&) {
      seam = h;
    }
  }
  DeflatedRows upper;
  try {
    upper = deflate_rows(img, 0, seam, seam == h);
  } catch (...) {
    if (helper.joinable()) helper.join();
    throw;
  }
  if (helper.joinable()) helper.join();
  if (!upper.ok || (seam < h && !lower.ok))
    throw std::system_error(EIO, std::generic_category(), "png: deflate");
  png += upper.bytes;
  png += lower.bytes;
  const uLong adler =
      seam < h ? adler32_combine(upper.adler, lower.adler, static_cast<z_off_t>(lower.length))
               : upper.adler;
  put_u32(png, static_cast<std::uint32_t>(adler));
  const auto length = static_cast<std::uint32_t>(png.size() - data_start);
  for (int i = 0; i < 4; ++i) png[idat + i] = static_cast<char>(length >> (24 - 8 * i));
  close_chunk(png, idat);
  put_chunk(png, "IEND", nullptr, 0);
  return png;
}

std::uint32_t Image::pixel(int x, int y) const {
  std::uint32_t v;
  std::memcpy(&v, data.data() + static_cast<std::size_t>(y) * stride + 4 * x, sizeof v);
  return v;
}

namespace {

// Paints the figure on a W x H surface (pixels, or points on a vector surface): the one
// drawing of every format.
void draw_figure(cairo_t* cr, const Figure& figure, const Style& st, double W, double H,
                 FigureLayout* layout = nullptr) {
  prepare_text();
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("plot: ") + cairo_status_to_string(cairo_status(cr)));
  }
  const Rgb bg = colour_or_throw(st.figure_background);
  cairo_set_source_rgb(cr, bg.r, bg.g, bg.b);
  cairo_paint(cr);

  const double px_per_in = std::min(W / figure.width_in, H / figure.height_in);
  Painter painter(cr, st, px_per_in / 72.0);

  const auto n = static_cast<double>(figure.panels.size());
  if (n > 0) {
    const double row_w = (st.right - st.left) * W;
    const double panel_w = row_w / (n + (n - 1) * figure.wspace);
    const double gap = panel_w * figure.wspace;
    const double y0 = (1 - st.top) * H, h = (st.top - st.bottom) * H;
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < figure.panels.size(); ++i)
      frames.push_back({st.left * W + static_cast<double>(i) * (panel_w + gap), y0, panel_w, h});
    // A box outside its axes keeps off every panel with its tick labels, and off the titles.
    Obstacles obstacles;
    obstacles.width = W;
    obstacles.height = H;
    const double em = painter.pt(st.font_pt);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const Frame& f = frames[i];
      const Panel& panel = figure.panels[i];
      const double right = panel.secondary ? 4 * em : 0.0;
      obstacles.outside.push_back({f.x0 - 4 * em, f.y0, f.w + 4 * em + right, f.h + 3 * em});
      if (!panel.title.empty()) {
        const double size = panel.title_size.value_or(st.title_pt);
        const TextBox tb = painter.measure(panel.title, size);
        obstacles.outside.push_back(
            {f.x0 + (f.w - tb.w) / 2, f.top() - painter.pt(kTitlePadPt) - tb.h, tb.w, tb.h});
      }
    }
    if (layout) layout->panels.resize(frames.size());
    for (std::size_t i = 0; i < figure.panels.size(); ++i)
      draw_panel(painter, figure.panels[i], frames[i], obstacles,
                 layout ? &layout->panels[i] : nullptr);
  }
}

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The figure drawn on a vector surface of width_in x height_in inches (72 points each), as the
// bytes of the file.
std::string vector_bytes(const Figure& figure, FigureFormat format) {
  const Style& st = style_by_name(figure.style);
  const double w_pt = figure.width_in * 72.0, h_pt = figure.height_in * 72.0;
  std::string bytes;
  cairo_surface_t* raw = format == FigureFormat::svg
                             ? cairo_svg_surface_create_for_stream(append_bytes, &bytes, w_pt, h_pt)
                             : cairo_pdf_surface_create_for_stream(append_bytes, &bytes, w_pt, h_pt);
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      raw, cairo_surface_destroy);
  if (format == FigureFormat::svg)
    cairo_svg_surface_restrict_to_version(surface.get(), CAIRO_SVG_VERSION_1_1);
  {
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()),
                                                          cairo_destroy);
    draw_figure(cr.get(), figure, st, w_pt, h_pt);
    cairo_show_page(cr.get());
  }
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string("plot: ") +
                             cairo_status_to_string(cairo_surface_status(surface.get())));
  return bytes;
}

}  // namespace

namespace {

// Pango hands font work to threads of its own (reading the configuration, matching each new
// font and size), and GLib ends the whole process when such a thread cannot be created. So a
// thread is tried first: refused (a limit on processes or memory), the drawing stops with the
// reason instead.
void check_thread_room() {
  pthread_t probe{};
  const int refused = ::pthread_create(
      &probe, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
  if (refused != 0)
    throw std::system_error(refused, std::generic_category(),
                            "cannot set up the text of pictures: no thread for the fonts");
  ::pthread_join(probe, nullptr);
}

}  // namespace

void prepare_text() {
  static std::mutex mutex;
  static bool ready = false;
  check_thread_room();
  std::lock_guard lock(mutex);
  if (ready) return;
  // One piece of text measured loads the configuration and a font, while memory is there.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1), cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
    throw std::system_error(ENOMEM, std::generic_category(), "cannot set up the text of pictures");
  PangoLayout* layout = pango_cairo_create_layout(cr.get());
  if (layout == nullptr)
    throw std::system_error(ENOMEM, std::generic_category(), "cannot set up the text of pictures");
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 10");
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, "0.5", -1);
  PangoRectangle ink{}, logical{};
  pango_layout_get_extents(layout, &ink, &logical);
  g_object_unref(layout);
  ready = true;
}

Image render(const Figure& figure, int width_px, int height_px) {
  const Style& st = style_by_name(figure.style);
  Image img;
  img.width = std::max(width_px, 1);
  img.height = std::max(height_px, 1);
  img.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, img.width);
  img.data.resize(static_cast<std::size_t>(img.stride) * img.height);

  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create_for_data(img.data.data(), CAIRO_FORMAT_ARGB32, img.width,
                                          img.height, img.stride),
      cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  draw_figure(cr.get(), figure, st, img.width, img.height);
  cairo_surface_flush(surface.get());
  return img;
}

FigureLayout figure_layout(const Figure& figure, double width, double height) {
  const Style& st = style_by_name(figure.style);
  const cairo_rectangle_t extents{0, 0, std::max(width, 1.0), std::max(height, 1.0)};
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents), cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  FigureLayout layout;
  draw_figure(cr.get(), figure, st, extents.width, extents.height, &layout);
  return layout;
}

// Encoded into a temporary beside the picture and renamed over it once synced, so a kill or a
// full disk never leaves a cut-off picture under its name, and a link there is replaced.
void write_png(const Image& image, const std::string& path) {
  const std::string png = encode_png(image);
  DurableFile out(path);
  out.write(png);
  out.commit();
}

void save_png(const Figure& figure, const std::string& path, double dpi) {
  const int w = static_cast<int>(std::lround(figure.width_in * dpi));
  const int h = static_cast<int>(std::lround(figure.height_in * dpi));
  write_png(render(figure, w, h), path);
}

}  // namespace velmora::plot

namespace velmora::plot {

std::optional<FigureFormat> figure_format_of(std::string_view path) {
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::nullopt;
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return figure_format_named(ext);
}

std::optional<FigureFormat> figure_format_named(std::string_view name) {
  if (name == "png") return FigureFormat::png;
  if (name == "svg") return FigureFormat::svg;
  if (name == "pdf") return FigureFormat::pdf;
  return std::nullopt;
}

std::string_view figure_format_extension(FigureFormat format) {
  switch (format) {
    case FigureFormat::png:
      return "png";
    case FigureFormat::svg:
      return "svg";
    case FigureFormat::pdf:
      return "pdf";
  }
  return "png";
}

void save_figure(const Figure& figure, const std::string& path, FigureFormat format, double dpi) {
  if (format == FigureFormat::png) {
    save_png(figure, path, dpi);
    return;
  }
  const std::string bytes = vector_bytes(figure, format);
  DurableFile out(path);
  out.write(bytes);
  out.commit();
}

}  // namespace velmora::plot
