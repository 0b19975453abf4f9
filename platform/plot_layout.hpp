// Where every mark of a figure goes, with no drawing library: the panels' axes, ticks and grid,
// texts, legends and notes placed clear of the data, and the series in the units of the surface
// (pixels from the top left, or points for the vector formats). Text sizes come from a
// TextMeasure: Pango's where the program draws with Cairo, the figure font's own advance widths
// in the browser core. A drawer only paints what it is handed.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plot.hpp"

namespace velmora::plot {

// One line of text at a font size, in the surface's units.
struct TextMetrics {
  double width = 0;  // advance width
  double above = 0;  // baseline to the top of the font's usual ascender, or the text's, if taller
  double below = 0;  // baseline to the font's usual descender, or the text's, if lower
  double line = 0;   // from one baseline to the next in a block of lines
};

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual TextMetrics measure(std::string_view line, double size) = 0;
};

// The figure font's (DejaVu Sans) advance widths, read from the font file when the program was
// built (tools/font_widths.py), summed without kerning. Where no font machinery runs: the page
// that draws such a layout fits each text line to the width given.
class FontTableMeasure final : public TextMeasure {
 public:
  TextMetrics measure(std::string_view line, double size) override;
};

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};
struct Segment {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A line of text starting at (x, y) on its baseline, `width` long; upright text reads upwards,
// turned a quarter turn anticlockwise about (x, y).
struct TextLine {
  std::string text;
  double size = 0;
  double x = 0, y = 0, width = 0;
  bool upright = false;
  Rgb colour;
};

// How a line or a marker looks.
struct Look {
  LineStyle line = LineStyle::solid;
  Marker marker = Marker::none;
  Rgb colour;
  double opacity = 1.0;
};

// A series as drawn, clipped to its panel's axes: points in surface units in their order; a
// non-finite point breaks the line and has no marker.
struct SeriesMarks {
  Look look;
  std::vector<std::array<double, 2>> points;
};

// A legend's entry: its handle (the line across it, a marker at its middle) and its text.
struct LegendEntry {
  Look look;
  Segment handle;
  TextLine text;
};

// A legend or a note: a rounded box with its entries or its lines of text.
struct BoxMarks {
  bool note = false;
  Rect box;
  Rgb face;
  std::vector<LegendEntry> entries;
  std::vector<TextLine> lines;
};

struct PanelMarks {
  Rect axes;
  bool grid_dashed = false;
  std::vector<Segment> grid, tick_marks;
  std::vector<SeriesMarks> series;  // the main axis's, then the secondary axis's
  std::vector<BoxMarks> boxes;      // over every series
  std::vector<TextLine> texts;      // tick labels, axis labels and the title
  // Every marker and line vertex drawn inside the axes, edges included.
  std::vector<std::array<double, 2>> points;
};

// Widths and sizes of the pens, in surface units; dashes in line widths.
struct Pens {
  double line = 0, marker = 0, marker_edge = 0, grid = 0, tick = 0, spine = 0, box_edge = 0,
         box_round = 0, box_alpha = 0.8, dash_on = 3.7, dash_off = 1.6;
};

// The outline of a marker of the given size about its centre; a round marker has none (a circle
// of the size across).
std::vector<std::array<double, 2>> marker_outline(Marker marker, double size);

struct FigureMarks {
  double width = 0, height = 0;
  Pens pens;
  Rgb background, panel_background, grid_colour, tick_colour, spine_colour, box_edge_colour;
  std::vector<PanelMarks> panels;
};

// Lays the figure out on a width x height surface: fonts, lines and markers scale with
// min(width / width_in, height / height_in) units per inch. Throws std::invalid_argument for
// an unknown style or colour.
FigureMarks lay_out(const Figure& figure, double width, double height, TextMeasure& measure);
// The same in a style of the caller's (its own margins, say).
FigureMarks lay_out(const Figure& figure, const Style& style, double width, double height,
                    TextMeasure& measure);

// The boxes and points of a laid-out figure, as figure_layout reports them.
FigureLayout layout_of(const FigureMarks& marks);

// "#RRGGBB".
std::string hex_colour(const Rgb& colour);

}  // namespace velmora::plot
