// Draws the column picture of the simulation page (assets/distillation_column_t1T.png) with Cairo.
// Usage: make_column_picture [output.png]; the picture is 370 x 460, the size it is shown at,
// so that start-up loads it without resampling.
//
// Geometry is written in canvas pixels of the page's 390 x 480 canvas, on which the picture is
// shown at 370 x 460 from (10, 0), so that the drawing can be checked against the places of the
// run's labels (column/labels.cpp). The picture carries no text: the labels are the run's own.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kWidth = 370;
constexpr int kHeight = 460;
constexpr double kScale = 1.0;  // picture pixels per canvas pixel
constexpr double kCanvasLeft = 10.0;

struct Rgb {
  double r, g, b;
};
constexpr Rgb kInk{0.17, 0.20, 0.25};         // vessel outlines, pipes, trays
constexpr Rgb kShellLight{0.96, 0.97, 0.98};  // vessel fill at its middle
constexpr Rgb kShellDark{0.80, 0.83, 0.87};   // vessel fill at its edges
constexpr Rgb kLiquid{0.78, 0.88, 0.86};      // liquid held in the sump and the reboiler
constexpr Rgb kHeat{0.86, 0.36, 0.11};        // heat flows: condenser and reboiler duties
constexpr Rgb kCoolant{0.35, 0.55, 0.55};     // condenser coil

// Column shell (canvas pixels).
constexpr double kColLeft = 55, kColRight = 145, kColTop = 92, kColBottom = 350, kHead = 12;
constexpr double kColMid = (kColLeft + kColRight) / 2;
// Trays from the top tray to the second-to-last stage, which sits beside the "Tray N-1" label.
constexpr double kTopTray = 122, kLastTray = 330;
constexpr int kTrays = 8;
// Condenser and reflux drum at the top, reboiler at the bottom right.
constexpr double kCondLeft = 35, kCondRight = 125, kCondY = 53, kCondHalf = 11;
constexpr double kDrumLeft = 165, kDrumRight = 225, kDrumY = 53, kDrumHalf = 10;
constexpr double kRebLeft = 172, kRebRight = 208, kRebTop = 336, kRebBottom = 382;
// Stream levels.
constexpr double kRefluxX = 205, kRefluxY = 104;
constexpr double kFeedY = 248;
constexpr double kVapourReturnY = 344;
constexpr double kBottomsY = 436;
constexpr double kStreamEnd = 377;

void set(cairo_t* cr, Rgb c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Elliptical arc about (cx, cy) with radii rx, ry, added to the current path.
void ellipse_arc(cairo_t* cr, double cx, double cy, double rx, double ry, double a0, double a1) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, a0, a1);
  cairo_restore(cr);
}

// A vertical vessel with elliptical heads; the straight side runs from top to bottom.
void vertical_vessel_path(cairo_t* cr, double left, double right, double top, double bottom,
                          double head) {
  const double mid = (left + right) / 2, r = (right - left) / 2;
  cairo_new_path(cr);
  ellipse_arc(cr, mid, top, r, head, kPi, 2 * kPi);
  cairo_line_to(cr, right, bottom);
  ellipse_arc(cr, mid, bottom, r, head, 0, kPi);
  cairo_close_path(cr);
}

// A horizontal vessel with elliptical heads at both ends.
void horizontal_vessel_path(cairo_t* cr, double left, double right, double cy, double half,
                            double head) {
  cairo_new_path(cr);
  ellipse_arc(cr, left + head, cy, head, half, kPi / 2, 3 * kPi / 2);
  cairo_line_to(cr, right - head, cy - half);
  ellipse_arc(cr, right - head, cy, head, half, -kPi / 2, kPi / 2);
  cairo_close_path(cr);
}

// Fills the current path with a cylinder's shading across the given axis and strokes it.
void shade_and_stroke(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
  cairo_pattern_add_color_stop_rgb(p, 0.0, kShellDark.r, kShellDark.g, kShellDark.b);
  cairo_pattern_add_color_stop_rgb(p, 0.4, kShellLight.r, kShellLight.g, kShellLight.b);
  cairo_pattern_add_color_stop_rgb(p, 1.0, kShellDark.r, kShellDark.g, kShellDark.b);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  set(cr, kInk);
  cairo_set_line_width(cr, 2.0);
  cairo_stroke(cr);
}

void polyline(cairo_t* cr, std::initializer_list<std::pair<double, double>> pts, double width) {
  cairo_new_path(cr);
  bool first = true;
  for (auto [x, y] : pts) {
    if (first)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
    first = false;
  }
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_stroke(cr);
}

// A filled arrowhead with its tip at (x, y), pointing along (dx, dy).
void arrowhead(cairo_t* cr, double x, double y, double dx, double dy, double length = 7,
               double half_width = 3.5) {
  const double n = std::hypot(dx, dy);
  dx /= n;
  dy /= n;
  cairo_new_path(cr);
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x - dx * length - dy * half_width, y - dy * length + dx * half_width);
  cairo_line_to(cr, x - dx * length + dy * half_width, y - dy * length - dx * half_width);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// A process stream: a pipe through the points with an arrowhead where it ends.
void stream(cairo_t* cr, std::initializer_list<std::pair<double, double>> pts) {
  set(cr, kInk);
  polyline(cr, pts, 1.6);
  const auto* last = pts.end() - 1;
  const auto* before = pts.end() - 2;
  arrowhead(cr, last->first, last->second, last->first - before->first,
            last->second - before->second);
}

// A broad heat arrow from (x0, y0) to (x1, y1) along one axis.
void heat_arrow(cairo_t* cr, double x0, double y0, double x1, double y1) {
  set(cr, kHeat);
  const double dx = x1 - x0, dy = y1 - y0, n = std::hypot(dx, dy);
  const double ux = dx / n, uy = dy / n;
  const double head = 8;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  polyline(cr, {{x0, y0}, {x1 - ux * (head - 1), y1 - uy * (head - 1)}}, 3.2);
  arrowhead(cr, x1, y1, dx, dy, head, 6);
}

void draw_column(cairo_t* cr) {
  // Liquid in the sump below the last tray.
  vertical_vessel_path(cr, kColLeft, kColRight, kColTop, kColBottom, kHead);
  shade_and_stroke(cr, kColLeft, 0, kColRight, 0);
  cairo_save(cr);
  vertical_vessel_path(cr, kColLeft, kColRight, kColTop, kColBottom, kHead);
  cairo_clip(cr);
  set(cr, kLiquid, 0.85);
  cairo_rectangle(cr, kColLeft, kColBottom - 4, kColRight - kColLeft, 30);
  cairo_fill(cr);
  cairo_restore(cr);
  vertical_vessel_path(cr, kColLeft, kColRight, kColTop, kColBottom, kHead);
  set(cr, kInk);
  cairo_set_line_width(cr, 2.0);
  cairo_stroke(cr);

  // Sieve trays with their downcomers, on alternate sides; the lowest one is fixed to the
  // left wall, next to the tray label.
  const double gap = 18, inset = 1.0;
  for (int i = 0; i < kTrays; ++i) {
    const double y = kTopTray + (kLastTray - kTopTray) * i / (kTrays - 1);
    const bool from_left = (kTrays - 1 - i) % 2 == 0;
    const double wall = from_left ? kColLeft + inset : kColRight - inset;
    const double edge = from_left ? kColRight - gap : kColLeft + gap;
    set(cr, kInk);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    polyline(cr, {{wall, y}, {edge, y}}, 1.8);
    // Outlet weir above the tray, downcomer apron below it.
    polyline(cr, {{edge, y - 3.5}, {edge, y + 15}}, 1.2);
  }
}

void draw_condenser_and_drum(cairo_t* cr) {
  // Vapour from the column top up into the condenser.
  set(cr, kInk);
  polyline(cr, {{kColMid, kColTop - kHead}, {kColMid, kCondY + kCondHalf}}, 1.6);
  arrowhead(cr, kColMid, kCondY + kCondHalf + 6, 0, -1, 6, 3);

  horizontal_vessel_path(cr, kCondLeft, kCondRight, kCondY, kCondHalf, 7);
  shade_and_stroke(cr, 0, kCondY - kCondHalf, 0, kCondY + kCondHalf);
  // Cooling coil through the shell.
  set(cr, kCoolant);
  cairo_new_path(cr);
  const double c0 = kCondLeft + 12, c1 = kCondRight - 12;
  const int loops = 6;
  cairo_move_to(cr, c0, kCondY + 6);
  for (int k = 0; k < loops; ++k) {
    const double xa = c0 + (c1 - c0) * (k + 0.5) / loops;
    const double xb = c0 + (c1 - c0) * (k + 1.0) / loops;
    cairo_line_to(cr, xa, kCondY - 6);
    cairo_line_to(cr, xb, kCondY + 6);
  }
  cairo_set_line_width(cr, 1.3);
  cairo_stroke(cr);

  // Condenser duty: the heat taken out, towards the duty label above.
  heat_arrow(cr, kCondLeft + (kCondRight - kCondLeft) / 2, kCondY - kCondHalf - 1,
             kCondLeft + (kCondRight - kCondLeft) / 2, kCondY - kCondHalf - 17);

  // Condensate into the reflux drum.
  stream(cr, {{kCondRight, kCondY}, {kDrumLeft, kDrumY}});
  horizontal_vessel_path(cr, kDrumLeft, kDrumRight, kDrumY, kDrumHalf, 6);
  shade_and_stroke(cr, 0, kDrumY - kDrumHalf, 0, kDrumY + kDrumHalf);
  cairo_save(cr);
  horizontal_vessel_path(cr, kDrumLeft, kDrumRight, kDrumY, kDrumHalf, 6);
  cairo_clip(cr);
  set(cr, kLiquid, 0.85);
  cairo_rectangle(cr, kDrumLeft, kDrumY + 2, kDrumRight - kDrumLeft, kDrumHalf);
  cairo_fill(cr);
  cairo_restore(cr);
  horizontal_vessel_path(cr, kDrumLeft, kDrumRight, kDrumY, kDrumHalf, 6);
  set(cr, kInk);
  cairo_set_line_width(cr, 2.0);
  cairo_stroke(cr);

  // Distillate to the right; reflux back down onto the top tray.
  stream(cr, {{kDrumRight, kDrumY}, {kStreamEnd, kDrumY}});
  stream(cr, {{kRefluxX, kDrumY + kDrumHalf}, {kRefluxX, kRefluxY}, {kColRight, kRefluxY}});
}

void draw_feed(cairo_t* cr) {
  stream(cr, {{kStreamEnd, kFeedY}, {kColRight, kFeedY}});
}

void draw_reboiler(cairo_t* cr) {
  const double mid = (kRebLeft + kRebRight) / 2, head = 7;
  // Liquid from the sump into the reboiler, vapour back under the last tray.
  stream(cr, {{kColMid, kColBottom + kHead}, {kColMid, 372}, {kRebLeft, 372}});
  stream(cr, {{kRebLeft, kVapourReturnY}, {kColRight, kVapourReturnY}});

  vertical_vessel_path(cr, kRebLeft, kRebRight, kRebTop + head, kRebBottom - head, head);
  shade_and_stroke(cr, kRebLeft, 0, kRebRight, 0);
  cairo_save(cr);
  vertical_vessel_path(cr, kRebLeft, kRebRight, kRebTop + head, kRebBottom - head, head);
  cairo_clip(cr);
  set(cr, kLiquid, 0.85);
  cairo_rectangle(cr, kRebLeft, 352, kRebRight - kRebLeft, kRebBottom - 352);
  cairo_fill(cr);
  cairo_restore(cr);
  vertical_vessel_path(cr, kRebLeft, kRebRight, kRebTop + head, kRebBottom - head, head);
  set(cr, kInk);
  cairo_set_line_width(cr, 2.0);
  cairo_stroke(cr);

  // Heating element in the liquid, under the stage number, fed from the right with the
  // reboiler duty; the arrow runs between the duty and the power labels.
  set(cr, kHeat);
  cairo_new_path(cr);
  const double h0 = kRebLeft + 6, h1 = kRebRight, hy = 372;
  cairo_move_to(cr, h1, hy);
  const int turns = 4;
  for (int k = 0; k <= 2 * turns; ++k) {
    const double x = h1 - 4 - (h1 - 4 - h0) * k / (2 * turns);
    cairo_line_to(cr, x, hy + (k % 2 == 0 ? -3.5 : 3.5));
  }
  cairo_set_line_width(cr, 1.3);
  cairo_stroke(cr);
  heat_arrow(cr, 264, hy, kRebRight + 1, hy);

  // Bottoms from the reboiler to the lower right.
  stream(cr, {{mid, kRebBottom}, {mid, kBottomsY}, {kStreamEnd, kBottomsY}});
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "assets/distillation_column_t1T.png";
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, kScale, kScale);
  cairo_translate(cr, -kCanvasLeft, 0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);

  draw_column(cr);
  draw_condenser_and_drum(cr);
  draw_feed(cr);
  draw_reboiler(cr);

  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png(surface, out);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "make_column_picture: cannot write %s: %s\n", out,
                 cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
