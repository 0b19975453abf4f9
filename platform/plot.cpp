// Figures painted on Cairo as plot_layout lays them out, with Pango measuring and drawing the
// text; the PNG writer (filtered rows deflated by zlib).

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
#include "platform/plot_layout.hpp"

namespace velmora::plot {

namespace {

void set_colour(cairo_t* cr, const Rgb& c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void stroke_style(cairo_t* cr, const Pens& pens, double width, LineStyle line) {
  cairo_set_line_width(cr, width);
  if (line == LineStyle::dashed) {
    const std::array<double, 2> d{pens.dash_on * width, pens.dash_off * width};
    cairo_set_dash(cr, d.data(), 2, 0);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0);
  }
}

// The figure font measured and drawn by Pango, on the surface being drawn.
class PangoText final : public TextMeasure {
 public:
  PangoText(cairo_t* cr, const std::string& family)
      : layout_(pango_cairo_create_layout(cr)), family_(family) {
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
  ~PangoText() override { g_object_unref(layout_); }
  PangoText(const PangoText&) = delete;
  PangoText& operator=(const PangoText&) = delete;

  TextMetrics measure(std::string_view line, double size) override {
    // "lp" spans the font's usual ascender and descender.
    set_text("lp", size);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout_, &ink, &logical);
    double base = pango_layout_get_baseline(layout_) / double(PANGO_SCALE);
    double above = base - ink.y / double(PANGO_SCALE);
    double below = (ink.y + ink.height) / double(PANGO_SCALE) - base;
    const double spacing = logical.height / double(PANGO_SCALE);

    set_text(line, size);
    pango_layout_get_extents(layout_, &ink, &logical);
    base = pango_layout_get_baseline(layout_) / double(PANGO_SCALE);
    if (ink.height > 0) {
      above = std::max(above, base - ink.y / double(PANGO_SCALE));
      below = std::max(below, (ink.y + ink.height) / double(PANGO_SCALE) - base);
    }
    return {logical.width / double(PANGO_SCALE), above, below, spacing};
  }

  void draw(cairo_t* cr, const TextLine& t) {
    set_text(t.text, t.size);
    const double base = pango_layout_get_baseline(layout_) / double(PANGO_SCALE);
    cairo_save(cr);
    cairo_translate(cr, t.x, t.y);
    if (t.upright) cairo_rotate(cr, -std::numbers::pi / 2);
    cairo_move_to(cr, 0, -base);
    set_colour(cr, t.colour);
    pango_cairo_update_layout(cr, layout_);
    pango_cairo_show_layout(cr, layout_);
    cairo_restore(cr);
  }

 private:
  void set_text(std::string_view text, double size) {
    PangoFontDescription* fd = pango_font_description_new();
    pango_font_description_set_family(fd, family_.c_str());
    pango_font_description_set_absolute_size(fd, size * PANGO_SCALE);
    pango_layout_set_font_description(layout_, fd);
    pango_font_description_free(fd);
    pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
  }

  PangoLayout* layout_;
  std::string family_;
};

void marker_path(cairo_t* cr, Marker m, double x, double y, double size) {
  if (m == Marker::none) return;
  if (m == Marker::circle) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, size / 2, 0, 2 * std::numbers::pi);
    return;
  }
  const auto outline = marker_outline(m, size);
  cairo_move_to(cr, x + outline[0][0], y + outline[0][1]);
  for (std::size_t i = 1; i < outline.size(); ++i)
    cairo_line_to(cr, x + outline[i][0], y + outline[i][1]);
  cairo_close_path(cr);
}

void draw_markers(cairo_t* cr, const Pens& pens, const Look& look,
                  const std::vector<std::array<double, 2>>& points) {
  if (look.marker == Marker::none) return;
  for (const auto& [x, y] : points)
    if (std::isfinite(x) && std::isfinite(y)) marker_path(cr, look.marker, x, y, pens.marker);
  set_colour(cr, look.colour, look.opacity);
  cairo_fill_preserve(cr);
  stroke_style(cr, pens, pens.marker_edge, LineStyle::solid);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_stroke(cr);
}

void draw_series(cairo_t* cr, const Pens& pens, const SeriesMarks& s) {
  if (s.look.line != LineStyle::none && s.points.size() > 1) {
    bool pen_down = false;
    for (const auto& [x, y] : s.points) {
      if (!std::isfinite(x) || !std::isfinite(y)) {
        pen_down = false;
      } else if (pen_down) {
        cairo_line_to(cr, x, y);
      } else {
        cairo_move_to(cr, x, y);
        pen_down = true;
      }
    }
    set_colour(cr, s.look.colour, s.look.opacity);
    stroke_style(cr, pens, pens.line, s.look.line);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  draw_markers(cr, pens, s.look, s.points);
}

void rounded_box(cairo_t* cr, const Rect& b, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, b.x + b.w - r, b.y + r, r, -std::numbers::pi / 2, 0);
  cairo_arc(cr, b.x + b.w - r, b.y + b.h - r, r, 0, std::numbers::pi / 2);
  cairo_arc(cr, b.x + r, b.y + b.h - r, r, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, b.x + r, b.y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
  cairo_close_path(cr);
}

void draw_box(cairo_t* cr, const FigureMarks& fig, const BoxMarks& b, PangoText& text) {
  const Pens& pens = fig.pens;
  rounded_box(cr, b.box, pens.box_round);
  set_colour(cr, b.face, pens.box_alpha);
  cairo_fill_preserve(cr);
  set_colour(cr, fig.box_edge_colour, pens.box_alpha);
  stroke_style(cr, pens, pens.box_edge, LineStyle::solid);
  cairo_stroke(cr);
  for (const LegendEntry& e : b.entries) {
    if (e.look.line != LineStyle::none) {
      cairo_move_to(cr, e.handle.x0, e.handle.y0);
      cairo_line_to(cr, e.handle.x1, e.handle.y1);
      set_colour(cr, e.look.colour, e.look.opacity);
      stroke_style(cr, pens, pens.line, e.look.line);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      cairo_stroke(cr);
    }
    draw_markers(cr, pens, e.look,
                 {{(e.handle.x0 + e.handle.x1) / 2, (e.handle.y0 + e.handle.y1) / 2}});
    text.draw(cr, e.text);
  }
  for (const TextLine& line : b.lines) text.draw(cr, line);
}

void stroke_segments(cairo_t* cr, const std::vector<Segment>& segments) {
  for (const Segment& s : segments) {
    cairo_move_to(cr, s.x0, s.y0);
    cairo_line_to(cr, s.x1, s.y1);
  }
}

void draw_panel(cairo_t* cr, const FigureMarks& fig, const PanelMarks& p, PangoText& text) {
  const Pens& pens = fig.pens;
  const Rect& a = p.axes;
  cairo_rectangle(cr, a.x, a.y, a.w, a.h);
  set_colour(cr, fig.panel_background);
  cairo_fill(cr);
  // Grid and tick marks lie below the data.
  if (!p.grid.empty()) {
    stroke_segments(cr, p.grid);
    set_colour(cr, fig.grid_colour);
    stroke_style(cr, pens, pens.grid, p.grid_dashed ? LineStyle::dashed : LineStyle::solid);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
  }
  stroke_segments(cr, p.tick_marks);
  set_colour(cr, fig.tick_colour);
  stroke_style(cr, pens, pens.tick, LineStyle::solid);
  cairo_stroke(cr);
  // Series of both axes, then the spines, then the boxes above all of them, so that no
  // series of one axis hides the legend of the other.
  cairo_save(cr);
  cairo_rectangle(cr, a.x, a.y, a.w, a.h);
  cairo_clip(cr);
  for (const SeriesMarks& s : p.series) draw_series(cr, pens, s);
  cairo_restore(cr);
  // Spines in the style's colour; white ones hide the grid and tick marks along the edges.
  cairo_rectangle(cr, a.x, a.y, a.w, a.h);
  set_colour(cr, fig.spine_colour);
  stroke_style(cr, pens, pens.spine, LineStyle::solid);
  cairo_stroke(cr);
  for (const BoxMarks& b : p.boxes) draw_box(cr, fig, b, text);
  for (const TextLine& t : p.texts) text.draw(cr, t);
}

}  // namespace

namespace {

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

// Lays the figure out on a W x H surface (pixels, or points on a vector surface) and paints it
// there: the one drawing of every format.
FigureMarks draw_figure(cairo_t* cr, const Figure& figure, double W, double H) {
  prepare_text();
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("plot: ") + cairo_status_to_string(cairo_status(cr)));
  }
  PangoText text(cr, style_by_name(figure.style).font_family);
  FigureMarks marks = lay_out(figure, W, H, text);
  set_colour(cr, marks.background);
  cairo_paint(cr);
  for (const PanelMarks& p : marks.panels) draw_panel(cr, marks, p, text);
  return marks;
}

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The figure drawn on a vector surface of width_in x height_in inches (72 points each), as the
// bytes of the file.
std::string vector_bytes(const Figure& figure, FigureFormat format) {
  const double w_pt = figure.width_in * 72.0, h_pt = figure.height_in * 72.0;
  std::string bytes;
  cairo_surface_t* raw =
      format == FigureFormat::svg
          ? cairo_svg_surface_create_for_stream(append_bytes, &bytes, w_pt, h_pt)
          : cairo_pdf_surface_create_for_stream(append_bytes, &bytes, w_pt, h_pt);
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(raw,
                                                                             cairo_surface_destroy);
  if (format == FigureFormat::svg)
    cairo_svg_surface_restrict_to_version(surface.get(), CAIRO_SVG_VERSION_1_1);
  {
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()),
                                                          cairo_destroy);
    draw_figure(cr.get(), figure, w_pt, h_pt);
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
  draw_figure(cr.get(), figure, img.width, img.height);
  cairo_surface_flush(surface.get());
  return img;
}

FigureLayout figure_layout(const Figure& figure, double width, double height) {
  const cairo_rectangle_t extents{0, 0, std::max(width, 1.0), std::max(height, 1.0)};
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents), cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  return layout_of(draw_figure(cr.get(), figure, extents.width, extents.height));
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
