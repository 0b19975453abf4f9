// The figure laid out: frames of the panels, ticks, texts, and the legends and notes put where
// they cover the least of the drawing. Lengths are kept in points until the last step, where
// one factor turns them into the surface's units.
#include "platform/plot_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace velmora::plot {

namespace {

#include "platform/font_widths.inc"

// Legend and note box spacing, in font sizes.
constexpr double kBoxPad = 0.4, kBoxToAxes = 0.5, kEntryGap = 0.5, kHandleLength = 2.0,
                 kHandleToText = 0.8, kBoxRound = 0.2;
constexpr double kTitlePadPt = 6.0, kTickPadPt = 3.5, kLabelPadPt = 4.0;
constexpr double kSpinePt = 1.0, kMarkerEdgePt = 1.0, kBoxEdgePt = 0.5;
constexpr int kMaxTickIntervals = 9;

Rgb colour_or_throw(std::string_view text) {
  if (auto c = parse_colour(text)) return *c;
  throw std::invalid_argument("plot: unknown colour \"" + std::string(text) + "\"");
}

// The style at the figure's scale, and the measure of its text.
struct Ctx {
  const Style& st;
  double s;  // surface units per point
  TextMeasure& tm;
  double pt(double v) const { return v * s; }
  double em() const { return pt(st.font_pt); }
};

// A panel's frame, in surface units.
struct Frame {
  double x0, y0, w, h;  // top-left corner and size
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

// A line of text anchored at (x, y); upright, the alignments keep their meaning in the text's
// own frame.
TextLine place_text(Ctx& c, const std::string& text, double size_pt, const Rgb& colour, double x,
                    double y, HAlign ha, VAlign va, bool upright = false) {
  const double size = c.pt(size_pt);
  const TextMetrics m = c.tm.measure(text, size);
  const double dx = ha == HAlign::left ? 0.0 : ha == HAlign::center ? m.width / 2 : m.width;
  // From the anchor down to the baseline, in the text's frame.
  const double down = va == VAlign::top        ? m.above
                      : va == VAlign::center   ? (m.above - m.below) / 2
                      : va == VAlign::baseline ? 0.0
                                               : -m.below;
  if (upright) return {text, size, x + down, y + dx, m.width, true, colour};
  return {text, size, x - dx, y + down, m.width, false, colour};
}

struct TextBox {
  double w, h;
};

TextBox text_box(Ctx& c, const std::string& text, double size_pt) {
  const TextMetrics m = c.tm.measure(text, c.pt(size_pt));
  return {m.width, m.above + m.below};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out(1);
  for (char ch : text) {
    if (ch == '\n') {
      out.emplace_back();
    } else {
      out.back() += ch;
    }
  }
  return out;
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

int intervals_for(double length, double s, double font_pt, double per_label) {
  const int n = static_cast<int>(std::floor(length / s / (per_label * font_pt)));
  return std::clamp(n, 1, kMaxTickIntervals);
}

// Top-left corner of a box of size w x h placed at a corner, or a middle of an edge or of the
// panel.
std::pair<double, double> corner_place(const Frame& f, Corner c, double w, double h, double gap) {
  // Where the box stands across and down: 0 at the left/top edge, 1 in the middle, 2 at the
  // right/bottom edge.
  int across = 0, down = 0;
  switch (c) {
    case Corner::upper_left:
      across = 0;
      down = 0;
      break;
    case Corner::upper_right:
      across = 2;
      down = 0;
      break;
    case Corner::lower_left:
      across = 0;
      down = 2;
      break;
    case Corner::lower_right:
      across = 2;
      down = 2;
      break;
    case Corner::upper_center:
      across = 1;
      down = 0;
      break;
    case Corner::lower_center:
      across = 1;
      down = 2;
      break;
    case Corner::center_left:
      across = 0;
      down = 1;
      break;
    case Corner::center_right:
      across = 2;
      down = 1;
      break;
    case Corner::center:
      across = 1;
      down = 1;
      break;
  }
  const double x = across == 0   ? f.left() + gap
                   : across == 1 ? f.left() + (f.w - w) / 2
                                 : f.right() - gap - w;
  const double y = down == 0   ? f.top() + gap
                   : down == 1 ? f.top() + (f.h - h) / 2
                               : f.bottom() - gap - h;
  return {x, y};
}

// The size of a legend's box and the height of one entry; w is 0 without labelled series.
struct LegendSize {
  double w = 0, h = 0, row_h = 0;
  std::vector<std::size_t> entries;
};

LegendSize legend_size(Ctx& c, const std::vector<Series>& series) {
  const double em = c.em();
  LegendSize size;
  double text_w = 0;
  size.row_h = 0.7 * em;
  for (std::size_t i = 0; i < series.size(); ++i) {
    if (series[i].label.empty()) continue;
    size.entries.push_back(i);
    const TextBox tb = text_box(c, series[i].label, c.st.font_pt);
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

// What a panel draws that a box must not hide: every marker and line vertex inside the axes,
// and along each line places a step apart, so that a long straight segment counts as much as
// the same length of a dense one.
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
  for (Corner c : {Corner::upper_left, Corner::upper_right, Corner::lower_left, Corner::lower_right,
                   Corner::upper_center, Corner::lower_center, Corner::center_left,
                   Corner::center_right, Corner::center})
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

// The note's words in lines no wider than the panel leaves for its box.
std::string wrapped_note(Ctx& c, const std::string& note, const Frame& f) {
  const double em = c.em();
  const double room = f.w - 2 * kBoxToAxes * em - 2 * kBoxPad * em;
  auto width = [&](const std::string& line) { return c.tm.measure(line, em).width; };
  bool fits = true;
  for (const std::string& line : lines_of(note)) fits = fits && width(line) <= room;
  if (fits) return note;
  std::string out, line, word;
  auto place = [&] {
    if (word.empty()) return;
    const std::string joined = line.empty() ? word : line + " " + word;
    if (line.empty() || width(joined) <= room) {
      line = joined;
    } else {
      out += line + "\n";
      line = word;
    }
    word.clear();
  };
  for (char ch : note + " ") {
    if (ch == ' ') {
      place();
    } else if (ch == '\n') {
      place();
      out += line + "\n";
      line.clear();
    } else {
      word += ch;
    }
  }
  return out + line;
}

// The note's box size, and its text wrapped to the panel.
struct NoteSize {
  std::vector<std::string> lines;
  double w = 0, h = 0, above = 0, line = 0;
};

NoteSize note_size(Ctx& c, const std::string& text, const Frame& f) {
  const double em = c.em();
  NoteSize n;
  n.lines = lines_of(wrapped_note(c, text, f));
  double width = 0, below = 0;
  for (std::size_t i = 0; i < n.lines.size(); ++i) {
    const TextMetrics m = c.tm.measure(n.lines[i], em);
    width = std::max(width, m.width);
    if (i == 0) n.above = m.above;
    n.line = m.line;
    below = m.below;
  }
  n.w = width + 2 * kBoxPad * em;
  n.h = n.above + static_cast<double>(n.lines.size() - 1) * n.line + below + 2 * kBoxPad * em;
  return n;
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
Frame plan_boxes(Ctx& c, const Panel& panel, const Frame& full, const Obstacles& obstacles,
                 std::vector<PanelBox>& boxes) {
  const double em = c.em();
  const double gap = kBoxToAxes * em;
  const double reach = c.pt(c.st.marker_pt) / 2 + c.pt(kMarkerEdgePt) / 2;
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

std::vector<Segment> grid_lines(const std::vector<Tick>& ticks, const Mapping& m, bool vertical) {
  std::vector<Segment> out;
  for (const Tick& t : ticks) {
    if (vertical) {
      out.push_back({m.px(t.value), m.f.top(), m.px(t.value), m.f.bottom()});
    } else {
      out.push_back({m.f.left(), m.py(t.value), m.f.right(), m.py(t.value)});
    }
  }
  return out;
}

enum class Edge { bottom, left, right };

// Tick marks on one edge of the panel, pointing into the panel or away from it.
void tick_marks(Ctx& c, const std::vector<Tick>& ticks, const Mapping& m, Edge edge, bool inward,
                std::vector<Segment>& out) {
  const double len = c.pt(c.st.tick_length_pt);
  for (const Tick& t : ticks) {
    switch (edge) {
      case Edge::bottom:
        out.push_back(
            {m.px(t.value), m.f.bottom(), m.px(t.value), m.f.bottom() + (inward ? -len : len)});
        break;
      case Edge::left:
        out.push_back(
            {m.f.left(), m.py(t.value), m.f.left() + (inward ? len : -len), m.py(t.value)});
        break;
      case Edge::right:
        out.push_back(
            {m.f.right(), m.py(t.value), m.f.right() + (inward ? -len : len), m.py(t.value)});
        break;
    }
  }
}

// Tick labels outside one edge; returns how far they reach from the panel edge.
double tick_labels(Ctx& c, const std::vector<Tick>& ticks, const Mapping& m, Edge edge, bool inward,
                   std::vector<TextLine>& out) {
  const Style& st = c.st;
  const Rgb colour = colour_or_throw(st.label_colour);
  const double pad = c.pt(kTickPadPt + (inward ? 0.0 : st.tick_length_pt));
  double reach = pad;
  for (const Tick& t : ticks) {
    const TextBox tb = text_box(c, t.label, st.font_pt);
    switch (edge) {
      case Edge::bottom:
        out.push_back(place_text(c, t.label, st.font_pt, colour, m.px(t.value), m.f.bottom() + pad,
                                 HAlign::center, VAlign::top));
        reach = std::max(reach, pad + tb.h);
        break;
      case Edge::left:
        out.push_back(place_text(c, t.label, st.font_pt, colour, m.f.left() - pad, m.py(t.value),
                                 HAlign::right, VAlign::center));
        reach = std::max(reach, pad + tb.w);
        break;
      case Edge::right:
        out.push_back(place_text(c, t.label, st.font_pt, colour, m.f.right() + pad, m.py(t.value),
                                 HAlign::left, VAlign::center));
        reach = std::max(reach, pad + tb.w);
        break;
    }
  }
  return reach;
}

SeriesMarks series_marks(const Series& s, const Rgb& colour, const Mapping& m) {
  SeriesMarks out{{s.line, s.marker, colour, s.opacity}, {}};
  const std::size_t n = std::min(s.x.size(), s.y.size());
  for (std::size_t i = 0; i < n; ++i)
    out.points.push_back(
        {std::isfinite(s.x[i]) ? m.px(s.x[i]) : NAN, std::isfinite(s.y[i]) ? m.py(s.y[i]) : NAN});
  return out;
}

BoxMarks legend_marks(Ctx& c, const std::vector<Series>& series, const std::vector<Rgb>& colours,
                      const LegendSize& size, const Box& box) {
  const Style& st = c.st;
  const double em = c.em();
  BoxMarks out{false, {box.x, box.y, box.w, box.h}, colour_or_throw(st.panel_background), {}, {}};
  const Rgb text_colour = colour_or_throw(st.text_colour);
  double row_top = box.y + kBoxPad * em;
  for (std::size_t i : size.entries) {
    const Series& s = series[i];
    const double cy = row_top + size.row_h / 2;
    const double hx0 = box.x + kBoxPad * em, hx1 = hx0 + kHandleLength * em;
    out.entries.push_back({{s.line, s.marker, colours[i], s.opacity},
                           {hx0, cy, hx1, cy},
                           place_text(c, s.label, st.font_pt, text_colour, hx1 + kHandleToText * em,
                                      cy, HAlign::left, VAlign::center)});
    row_top += size.row_h + kEntryGap * em;
  }
  return out;
}

BoxMarks note_marks(Ctx& c, const NoteSize& note, const Box& box) {
  const double em = c.em();
  BoxMarks out{true, {box.x, box.y, box.w, box.h}, colour_or_throw("#FFFFFF"), {}, {}};
  const Rgb colour = colour_or_throw(c.st.text_colour);
  const double x = box.x + kBoxPad * em;
  double baseline = box.y + kBoxPad * em + note.above;
  for (const std::string& line : note.lines) {
    out.lines.push_back(
        place_text(c, line, c.st.font_pt, colour, x, baseline, HAlign::left, VAlign::baseline));
    baseline += note.line;
  }
  return out;
}

PanelMarks panel_marks(Ctx& c, const Panel& panel, const Frame& full, Obstacles& obstacles) {
  const Style& st = c.st;
  const SecondaryAxis* sec = panel.secondary ? &*panel.secondary : nullptr;
  PanelMarks out;

  // The boxes first: where none finds a free place the axes make room above them.
  std::vector<PanelBox> boxes;
  if (panel.legend) {
    const LegendSize size = legend_size(c, panel.series);
    if (size.w > 0)
      boxes.push_back({PanelBox::Kind::legend, *panel.legend, size.w, size.h, size, {}});
  }
  if (sec && sec->legend) {
    const LegendSize size = legend_size(c, sec->series);
    if (size.w > 0)
      boxes.push_back({PanelBox::Kind::secondary_legend, *sec->legend, size.w, size.h, size, {}});
  }
  if (!panel.note.empty()) {
    const NoteSize note = note_size(c, panel.note, full);
    boxes.push_back({PanelBox::Kind::note, panel.note_at, note.w, note.h, {}, note});
  }
  const Frame f = plan_boxes(c, panel, full, obstacles, boxes);
  const Mapping main{f, panel.xlim, panel.ylim};
  const Mapping twin{f, panel.xlim, sec ? sec->ylim : panel.ylim};
  out.axes = {f.x0, f.y0, f.w, f.h};

  const auto xticks = auto_ticks(panel.xlim.lo, panel.xlim.hi,
                                 intervals_for(f.w, c.s, st.font_pt, 3), panel.xticks_whole);
  const int ny = intervals_for(f.h, c.s, st.font_pt, 2);
  const auto yticks = auto_ticks(panel.ylim.lo, panel.ylim.hi, ny);
  const auto y2ticks = sec ? auto_ticks(sec->ylim.lo, sec->ylim.hi, ny) : std::vector<Tick>{};

  // One grid a panel: the secondary axis draws its own only where the main axis has none.
  if (panel.grid != Grid::none) {
    out.grid = grid_lines(xticks, main, true);
    for (const Segment& s : grid_lines(yticks, main, false)) out.grid.push_back(s);
    out.grid_dashed = panel.grid == Grid::dashed;
  } else if (sec && sec->grid != Grid::none) {
    out.grid = grid_lines(y2ticks, twin, false);
    out.grid_dashed = sec->grid == Grid::dashed;
  }
  tick_marks(c, xticks, main, Edge::bottom, panel.ticks_inward, out.tick_marks);
  tick_marks(c, yticks, main, Edge::left, panel.ticks_inward, out.tick_marks);
  if (sec) tick_marks(c, y2ticks, twin, Edge::right, sec->ticks_inward, out.tick_marks);

  const auto colours = series_colours(panel.series, st);
  const auto sec_colours = sec ? series_colours(sec->series, st) : std::vector<Rgb>{};
  for (std::size_t i = 0; i < panel.series.size(); ++i)
    out.series.push_back(series_marks(panel.series[i], colours[i], main));
  if (sec)
    for (std::size_t i = 0; i < sec->series.size(); ++i)
      out.series.push_back(series_marks(sec->series[i], sec_colours[i], twin));

  // Legends, then the note, where they were planned; later panels keep clear of them.
  for (const PanelBox& b : boxes) {
    obstacles.placed.push_back(b.box);
    switch (b.kind) {
      case PanelBox::Kind::legend:
        out.boxes.push_back(legend_marks(c, panel.series, colours, b.legend, b.box));
        break;
      case PanelBox::Kind::secondary_legend:
        out.boxes.push_back(legend_marks(c, sec->series, sec_colours, b.legend, b.box));
        break;
      case PanelBox::Kind::note:
        out.boxes.push_back(note_marks(c, b.note, b.box));
        break;
    }
  }
  PanelData data = {{&panel.series, main}};
  if (sec) data.emplace_back(&sec->series, twin);
  out.points = panel_drawing(data, f, c.em()).points;

  const Rgb label_colour = colour_or_throw(st.label_colour);
  const double below = tick_labels(c, xticks, main, Edge::bottom, panel.ticks_inward, out.texts);
  const double left = tick_labels(c, yticks, main, Edge::left, panel.ticks_inward, out.texts);
  const double pad = c.pt(kLabelPadPt);
  if (!panel.xlabel.empty())
    out.texts.push_back(place_text(c, panel.xlabel, st.label_pt, label_colour, f.x0 + f.w / 2,
                                   f.bottom() + below + pad, HAlign::center, VAlign::top));
  if (!panel.ylabel.empty())
    out.texts.push_back(place_text(c, panel.ylabel, st.label_pt, label_colour,
                                   f.left() - left - pad, f.y0 + f.h / 2, HAlign::center,
                                   VAlign::bottom, true));
  if (sec) {
    const double right = tick_labels(c, y2ticks, twin, Edge::right, sec->ticks_inward, out.texts);
    if (!sec->ylabel.empty())
      out.texts.push_back(place_text(c, sec->ylabel, st.label_pt, label_colour,
                                     f.right() + right + pad, f.y0 + f.h / 2, HAlign::center,
                                     VAlign::top, true));
  }
  if (!panel.title.empty())
    out.texts.push_back(place_text(
        c, panel.title, panel.title_size.value_or(st.title_pt), colour_or_throw(st.text_colour),
        f.x0 + f.w / 2, full.top() - c.pt(kTitlePadPt), HAlign::center, VAlign::baseline));
  return out;
}

}  // namespace

TextMetrics FontTableMeasure::measure(std::string_view line, double size) {
  double units = 0;
  // UTF-8 to code points; a broken sequence counts as a missing character.
  for (std::size_t i = 0; i < line.size();) {
    const auto b = static_cast<unsigned char>(line[i]);
    const int extra = b < 0x80 ? 0 : b >> 5 == 6 ? 1 : b >> 4 == 14 ? 2 : b >> 3 == 30 ? 3 : -1;
    char32_t cp = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < line.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cb = static_cast<unsigned char>(line[i + static_cast<std::size_t>(k)]);
      ok = (cb & 0xC0) == 0x80;
      cp = (cp << 6) | (cb & 0x3F);
    }
    i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
    double width = kMissingWidth;
    for (std::size_t r = 0; ok && r < std::size(kWidthRanges); ++r) {
      if (cp >= kWidthRanges[r].first && cp <= kWidthRangeLast[r]) {
        const unsigned short w = kWidthRanges[r].widths[cp - kWidthRanges[r].first];
        width = w > 0 ? w : kMissingWidth;
        break;
      }
    }
    units += width;
  }
  const double k = size / kFontUnits;
  return {units * k, kInkTopOfL * k, kInkBottomOfP * k,
          (kFontAscent + kFontDescent + kFontLineGap) * k};
}

std::vector<std::array<double, 2>> marker_outline(Marker marker, double size) {
  switch (marker) {
    case Marker::square: {
      const double h = size / 2;
      return {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    }
    case Marker::thin_diamond: {
      // A unit square turned by 45 degrees, narrowed to 0.6 of its width.
      const double half = size * std::numbers::sqrt2 / 2;
      return {{0, -half}, {0.6 * half, 0}, {0, half}, {-0.6 * half, 0}};
    }
    case Marker::cross: {
      // An X as one outline, so that it fills and strokes like the other markers.
      const double h = size / 2, w = size * 0.12;
      return {{-h, -h + w}, {-h + w, -h}, {0, -w}, {h - w, -h}, {h, -h + w}, {w, 0},
              {h, h - w},   {h - w, h},   {0, w},  {-h + w, h}, {-h, h - w}, {-w, 0}};
    }
    case Marker::circle:
    case Marker::none:
      break;
  }
  return {};
}

FigureMarks lay_out(const Figure& figure, double W, double H, TextMeasure& measure) {
  return lay_out(figure, style_by_name(figure.style), W, H, measure);
}

FigureMarks lay_out(const Figure& figure, const Style& st, double W, double H,
                    TextMeasure& measure) {
  const double px_per_in = std::min(W / figure.width_in, H / figure.height_in);
  Ctx c{st, px_per_in / 72.0, measure};
  FigureMarks out;
  out.width = W;
  out.height = H;
  out.pens = {c.pt(st.line_pt),      c.pt(st.marker_pt),     c.pt(kMarkerEdgePt),
              c.pt(st.grid_line_pt), c.pt(st.tick_width_pt), c.pt(kSpinePt),
              c.pt(kBoxEdgePt),      kBoxRound * c.em()};
  out.background = colour_or_throw(st.figure_background);
  out.panel_background = colour_or_throw(st.panel_background);
  out.grid_colour = colour_or_throw(st.grid_colour);
  out.tick_colour = colour_or_throw(st.label_colour);
  out.spine_colour = colour_or_throw(st.spine_colour);
  out.box_edge_colour = Rgb{0.8, 0.8, 0.8};

  const auto n = static_cast<double>(figure.panels.size());
  if (n == 0) return out;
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
  const double em = c.em();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    const Panel& panel = figure.panels[i];
    const double right = panel.secondary ? 4 * em : 0.0;
    obstacles.outside.push_back({f.x0 - 4 * em, f.y0, f.w + 4 * em + right, f.h + 3 * em});
    if (!panel.title.empty()) {
      const TextBox tb = text_box(c, panel.title, panel.title_size.value_or(st.title_pt));
      obstacles.outside.push_back(
          {f.x0 + (f.w - tb.w) / 2, f.top() - c.pt(kTitlePadPt) - tb.h, tb.w, tb.h});
    }
  }
  for (std::size_t i = 0; i < figure.panels.size(); ++i)
    out.panels.push_back(panel_marks(c, figure.panels[i], frames[i], obstacles));
  return out;
}

FigureLayout layout_of(const FigureMarks& marks) {
  FigureLayout out;
  for (const PanelMarks& p : marks.panels) {
    PanelLayout& l = out.panels.emplace_back();
    l.axes = {p.axes.x, p.axes.y, p.axes.w, p.axes.h};
    for (const BoxMarks& b : p.boxes)
      (b.note ? l.notes : l.legends).push_back({b.box.x, b.box.y, b.box.w, b.box.h});
    l.points = p.points;
  }
  return out;
}

std::string hex_colour(const Rgb& c) {
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  char out[8];
  std::snprintf(out, sizeof out, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return out;
}

}  // namespace velmora::plot
