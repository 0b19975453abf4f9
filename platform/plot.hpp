// Figures of panels with line series, drawn with Cairo (Pango for text) into pixels or a PNG file.
// Sizes are in inches and points (1/72 inch); the pixel size chosen at render time scales all.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::plot {

enum class LineStyle { solid, dashed, none };
enum class Marker { none, circle, thin_diamond, square, cross };
enum class Grid { none, solid, dashed };
// Where a legend or note box stands in its panel: a corner, or (for boxes placed where they
// cover the least) the middle of an edge or of the panel.
enum class Corner {
  upper_left,
  upper_right,
  lower_left,
  lower_right,
  upper_center,
  lower_center,
  center_left,
  center_right,
  center
};

struct Range {
  double lo = 0.0;
  double hi = 1.0;
};

// A line through the points (x[i], y[i]) in their order; a non-finite value breaks the line.
struct Series {
  std::vector<double> x, y;
  LineStyle line = LineStyle::solid;
  Marker marker = Marker::none;
  std::string colour;    // "#RRGGBB" or a name ("orange"); empty takes the next colour of the cycle
  std::string label;     // the series' text in the legend
  double opacity = 1.0;  // below 1 the series is drawn faintly (an overlay to compare with)
};

// A y axis on the right of a panel that shares the panel's x axis.
// Its grid and tick defaults are the style's own (solid grid, ticks pointing out).
struct SecondaryAxis {
  std::string ylabel;
  Range ylim;
  std::vector<Series> series;
  std::optional<Corner> legend;
  Grid grid = Grid::solid;
  bool ticks_inward = false;
};

struct Panel {
  std::string title;
  std::optional<double> title_size;  // pt; the style's title size when empty
  std::string xlabel, ylabel;
  Range xlim, ylim;
  bool xticks_whole = false;   // x counts things (trays): ticks at whole numbers only
  std::vector<Series> series;  // drawn in order, a later one on top
  Grid grid = Grid::solid;
  bool ticks_inward = false;
  std::optional<Corner> legend;  // drawn above every series, the secondary axis's too
  // The legends (the secondary axis's too) and the note go where they cover the least of the
  // drawing (first its points: markers and line vertices; then the length of lines), each clear
  // of the others: a corner (the given one wins ties), the middle of an edge or of the panel,
  // any free place inside the axes, and outside them when nothing inside is free. Off, they
  // stand where they are asked to, whatever lies under them.
  bool legend_best = true;
  std::optional<SecondaryAxis> secondary;
  std::string note;  // text shown inside the panel, wrapped at its width; empty for none
  Corner note_at = Corner::upper_left;
};

// One row of panels; wspace is the gap between panels as a fraction of the average panel width.
struct Figure {
  double width_in = 12.0;
  double height_in = 6.0;
  double dpi = 100.0;
  double wspace = 0.2;
  std::string style = "ggplot";
  std::vector<Panel> panels;
};

// The look shared by every figure of a style. Fractions of the figure give the panels' frame.
struct Style {
  std::string name;
  std::string figure_background, panel_background, spine_colour, grid_colour, label_colour,
      text_colour;
  std::vector<std::string> cycle;  // series colours in the order they are handed out
  std::string font_family;
  double font_pt, label_pt, title_pt, line_pt, marker_pt, grid_line_pt, tick_length_pt,
      tick_width_pt;
  double left, right, bottom, top;
};

// The style of that name; throws std::invalid_argument for a name it does not know.
const Style& style_by_name(std::string_view name);

struct Rgb {
  double r = 0, g = 0, b = 0;  // 0..1
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// "#RRGGBB" (either case) or a colour name such as "orange", "black", "tab:blue".
std::optional<Rgb> parse_colour(std::string_view text);

struct Tick {
  double value;
  std::string label;
};

// Why the axis range [lo, hi] cannot be drawn (an end that is not finite, an empty or reversed
// range, a span too large for a double or too small against its ends to step through);
// nullopt when it can.
std::optional<std::string> range_problem(double lo, double hi);

// Ticks at a round step (1, 2, 2.5 or 5 times a power of ten) inside [lo, hi], with no more
// than max_intervals steps between the first and the last, labelled with the digits the step needs.
// With whole_steps the step is a whole number (1, 2, 5, 10, 20, 25, ...). None for a range
// range_problem refuses.
std::vector<Tick> auto_ticks(double lo, double hi, int max_intervals, bool whole_steps = false);

// An owned Cairo ARGB32 picture: premultiplied, native-endian 32-bit pixels, stride in bytes.
struct Image {
  int width = 0, height = 0, stride = 0;
  std::vector<unsigned char> data;
  std::uint32_t pixel(int x, int y) const;  // 0xAARRGGBB
};

// Sets up fonts and text drawing once per process, and checks that the thread the fonts may
// need can be had; every drawing calls it first. Call it before starting worker threads,
// while threads and memory are still to be had: throws std::system_error, naming why, when
// the system refuses what the fonts need (rather than GLib ending the process).
void prepare_text();

// Draws the figure into width_px x height_px pixels on an opaque background. Fonts, lines and
// markers scale with min(width_px / width_in, height_px / height_in) pixels per inch.
// Throws std::invalid_argument for an unknown style or colour.
Image render(const Figure& figure, int width_px, int height_px);

// Where the drawing put things, in the units of the surface (pixels from the top left for
// render's size, points for the vector formats): each panel's axes, its legend and note boxes
// as {x, y, w, h}, and every marker and line vertex drawn inside the axes as {x, y}.
struct PanelLayout {
  std::array<double, 4> axes{};
  std::vector<std::array<double, 4>> legends, notes;
  std::vector<std::array<double, 2>> points;
};
struct FigureLayout {
  std::vector<PanelLayout> panels;
};

// The layout render(figure, width, height) draws (the same code, on a surface that keeps
// nothing); for an SVG or PDF file ask for width_in * 72 x height_in * 72.
FigureLayout figure_layout(const Figure& figure, double width, double height);

// Writes the figure as an RGB PNG of round(width_in * dpi) x round(height_in * dpi) pixels.
// Throws std::system_error naming the path when the file cannot be created or written.
void save_png(const Figure& figure, const std::string& path, double dpi);

// The file formats a figure is saved in: pixels, or the same drawing as vector graphics.
enum class FigureFormat { png, svg, pdf };

// The format a file name's extension names (".png", ".svg", ".pdf", in either case), if any.
std::optional<FigureFormat> figure_format_of(std::string_view path);
// The format of a name as a user types it ("png", "svg", "pdf"), if any.
std::optional<FigureFormat> figure_format_named(std::string_view name);
std::string_view figure_format_extension(FigureFormat format);

// Writes the figure in the format: a PNG of round(width_in * dpi) x round(height_in * dpi)
// pixels, or an SVG or PDF page of width_in x height_in inches drawn by the same code on
// Cairo's vector surfaces. Replaces the file whole; throws std::system_error naming the path
// when it cannot be written.
void save_figure(const Figure& figure, const std::string& path, FigureFormat format, double dpi);

// A rendered picture as the bytes of a PNG file, made in memory (alpha dropped: render paints
// an opaque background).
std::string encode_png(const Image& image);

// Writes a rendered picture as PNG (alpha dropped: render paints an opaque background).
void write_png(const Image& image, const std::string& path);

}  // namespace velmora::plot
