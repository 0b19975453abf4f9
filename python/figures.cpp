// Figures for notebooks: a run's figure as PNG bytes and where its parts were drawn, and one
// panel of series in the program's plot style.
#include <pybind11/stl.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "column/figure.hpp"
#include "platform/plot.hpp"
#include "python/core.hpp"

namespace velmora::python {

namespace {

py::bytes png_bytes(const plot::Figure& figure, int width, int height);
void check_size(int width, int height);

}  // namespace

// The figure of a usable run as PNG bytes of width x height pixels.
py::bytes figure_png(const Run& run, int width, int height) {
  if (run.report.failed) throw py::value_error("the run failed: it has no figure");
  check_size(width, height);
  py::gil_scoped_release unlocked;
  return png_bytes(build_figure(figure_data(run.report)), width, height);
}

// Where the plotting layer put the run's figure at width x height pixels: per panel the axes,
// the legend and note boxes as [x, y, w, h] and every drawn marker and line vertex as [x, y],
// in pixels from the top left, to check that no box hides a point.
py::dict figure_layout(const Run& run, int width, int height) {
  if (run.report.failed) throw py::value_error("the run failed: it has no figure");
  check_size(width, height);
  plot::FigureLayout layout;
  {
    py::gil_scoped_release unlocked;
    layout = plot::figure_layout(build_figure(figure_data(run.report)), width, height);
  }
  auto list_of = [](const auto& rows) {
    py::list out;
    for (const auto& row : rows) {
      py::list values;
      for (double v : row) values.append(v);
      out.append(values);
    }
    return out;
  };
  py::list panels;
  for (const plot::PanelLayout& p : layout.panels) {
    py::dict panel;
    panel["axes"] = list_of(std::vector{p.axes})[0];
    panel["legends"] = list_of(p.legends);
    panel["notes"] = list_of(p.notes);
    panel["points"] = list_of(p.points);
    panels.append(panel);
  }
  py::dict out;
  out["panels"] = panels;
  return out;
}

namespace {

// A figure drawn at width x height pixels as PNG bytes, made in memory. Fonts or memory the
// system refuses end in an exception, never in the end of the interpreter.
py::bytes png_bytes(const plot::Figure& figure, int width, int height) {
  std::string bytes;
  try {
    bytes = plot::encode_png(plot::render(figure, width, height));
  } catch (const std::system_error& e) {
    throw std::runtime_error(std::string("cannot draw the figure: ") + e.what() +
                             " (the process's limit on threads or memory, ulimit -u or -v)");
  }
  py::gil_scoped_acquire locked;
  return py::bytes(bytes);
}

// The most points a series of plot_png draws per pixel of the picture's width: the first,
// lowest, highest and last of each pixel column, which draw the same line as all of them.
constexpr std::size_t kPointsPerColumn = 4;

// A line series of more points than that, its x in order, is thinned to them, so that a long
// noisy series costs time in proportion to its length (a line crossing itself everywhere
// costs the drawing library far more). Any other series of more points is refused. Ctrl-C is
// looked for as it goes.
void thin_series(plot::Series& s, const plot::Range& xr, int width) {
  const std::size_t n = s.x.size();
  const std::size_t most = kPointsPerColumn * static_cast<std::size_t>(width);
  if (n <= most) return;
  const std::string count = std::to_string(n) + " points";
  if (s.marker != plot::Marker::none)
    throw py::value_error("a series of " + count + " with markers: at most " +
                          std::to_string(most) +
                          " (4 per pixel of the width) are drawn; thin it first");
  if (s.line == plot::LineStyle::none) {
    s.x.clear();
    s.y.clear();
    return;
  }
  double last_x = -INFINITY;
  for (std::size_t i = 0; i < n; ++i) {
    if ((i & 0xFFFF) == 0 && PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (std::isnan(s.x[i])) continue;
    if (s.x[i] < last_x)
      throw py::value_error("a line of " + count + " whose x values are not in order: at most " +
                            std::to_string(most) +
                            " (4 per pixel of the width) are drawn; sort or thin it first");
    last_x = s.x[i];
  }
  std::vector<double> x, y;
  x.reserve(most + 16);
  y.reserve(most + 16);
  const double span = xr.hi - xr.lo;
  std::size_t first = 0, low = 0, high = 0, last = 0;
  long column = 0;
  bool open = false;
  const auto flush = [&] {
    if (!open) return;
    std::size_t kept[4] = {first, low, high, last};
    std::sort(kept, kept + 4);
    for (std::size_t k = 0; k < 4; ++k)
      if (k == 0 || kept[k] != kept[k - 1]) {
        x.push_back(s.x[kept[k]]);
        y.push_back(s.y[kept[k]]);
      }
    open = false;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if ((i & 0xFFFF) == 0 && PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) {
      // A gap in the line stays a gap, once.
      flush();
      if (x.empty() || std::isfinite(x.back())) {
        x.push_back(NAN);
        y.push_back(NAN);
      }
      continue;
    }
    const double at = std::floor((s.x[i] - xr.lo) / span * width);
    const long c = static_cast<long>(std::clamp(at, -1.0, static_cast<double>(width)));
    if (open && c != column) flush();
    if (!open) {
      open = true;
      column = c;
      first = low = high = i;
    }
    if (s.y[i] < s.y[low]) low = i;
    if (s.y[i] > s.y[high]) high = i;
    last = i;
  }
  flush();
  s.x = std::move(x);
  s.y = std::move(y);
}

void check_size(int width, int height) {
  if (width < 16 || height < 16 || width > 10000 || height > 10000)
    throw py::value_error("figure size " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels: each side must be 16 to 10000");
}

// One series of plot_png from its dict: x, y and optionally label, colour, line and marker.
plot::Series series_of(const py::dict& d) {
  if (!d.contains("x") || !d.contains("y")) throw py::value_error("a series needs x and y");
  plot::Series s;
  std::string line = "solid", marker = "none";
  try {
    if (d.contains("line")) line = d["line"].cast<std::string>();
    if (d.contains("marker")) marker = d["marker"].cast<std::string>();
    s.x = d["x"].cast<std::vector<double>>();
    s.y = d["y"].cast<std::vector<double>>();
    if (d.contains("label")) s.label = d["label"].cast<std::string>();
    if (d.contains("colour")) s.colour = d["colour"].cast<std::string>();
  } catch (const py::cast_error&) {
    throw py::type_error(
        "a series' x and y are sequences of numbers; label, colour, line and marker texts");
  }
  if (s.x.size() != s.y.size()) throw py::value_error("a series needs as many x as y values");
  if (!s.colour.empty() && !plot::parse_colour(s.colour))
    throw py::value_error("colour \"" + echo_text(s.colour) + "\" is not #RRGGBB or a colour name");
  if (line == "solid")
    s.line = plot::LineStyle::solid;
  else if (line == "dashed")
    s.line = plot::LineStyle::dashed;
  else if (line == "none")
    s.line = plot::LineStyle::none;
  else
    throw py::value_error("line \"" + echo_text(line) + "\": solid, dashed or none");
  if (marker == "none")
    s.marker = plot::Marker::none;
  else if (marker == "circle")
    s.marker = plot::Marker::circle;
  else if (marker == "square")
    s.marker = plot::Marker::square;
  else if (marker == "diamond")
    s.marker = plot::Marker::thin_diamond;
  else if (marker == "cross")
    s.marker = plot::Marker::cross;
  else
    throw py::value_error("marker \"" + echo_text(marker) +
                          "\": none, circle, square, diamond or cross");
  return s;
}

// One panel of line series in the program's plot style, for notebooks: series are dicts with
// x, y and optionally label, line ("solid", "dashed", "none"), marker ("none", "circle",
// "square", "diamond", "cross") and colour ("#RRGGBB").
py::bytes plot_png(const py::list& series, const std::string& title, const std::string& xlabel,
                   const std::string& ylabel, std::optional<std::pair<double, double>> xlim,
                   std::optional<std::pair<double, double>> ylim, int width, int height) {
  check_size(width, height);
  plot::Panel panel;
  panel.title = title;
  panel.xlabel = xlabel;
  panel.ylabel = ylabel;
  double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
  for (const py::handle item : series) {
    if (!py::isinstance<py::dict>(item))
      throw py::type_error("a series is a dict with x and y, not " +
                           std::string(py::str(item.get_type().attr("__name__"))));
    plot::Series s = series_of(py::reinterpret_borrow<py::dict>(item));
    for (int axis = 0; axis < 2; ++axis)
      for (double v : axis == 0 ? s.x : s.y)
        if (std::isfinite(v)) {
          lo[axis] = std::min(lo[axis], v);
          hi[axis] = std::max(hi[axis], v);
        }
    if (!s.label.empty()) panel.legend = plot::Corner::upper_right;
    panel.series.push_back(std::move(s));
  }
  auto range = [&](int axis, const std::optional<std::pair<double, double>>& given) {
    if (given) return plot::Range{given->first, given->second};
    if (!(lo[axis] < hi[axis]))
      return plot::Range{std::isfinite(lo[axis]) ? lo[axis] - 1 : 0,
                         std::isfinite(hi[axis]) ? hi[axis] + 1 : 1};
    const double pad = 0.05 * (hi[axis] - lo[axis]);
    return plot::Range{lo[axis] - pad, hi[axis] + pad};
  };
  panel.xlim = range(0, xlim);
  panel.ylim = range(1, ylim);
  for (plot::Series& s : panel.series) thin_series(s, panel.xlim, width);
  // Checked before anything is drawn: a range of no usable span is an error of the caller's.
  const auto shown = [](double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  };
  for (const auto& [name, r] : {std::pair{"x", panel.xlim}, std::pair{"y", panel.ylim}})
    if (const auto problem = plot::range_problem(r.lo, r.hi))
      throw py::value_error(std::string(name) + " axis from " + shown(r.lo) + " to " + shown(r.hi) +
                            ": " + *problem);
  plot::Figure figure;
  figure.width_in = width / 100.0;
  figure.height_in = height / 100.0;
  figure.panels.push_back(std::move(panel));
  py::gil_scoped_release unlocked;
  return png_bytes(figure, width, height);
}

}  // namespace

void bind_figures(py::module_& m) {
  m.def("plot_png", &plot_png, py::arg("series"), py::arg("title"), py::arg("xlabel"),
        py::arg("ylabel"), py::arg("xlim"), py::arg("ylim"), py::arg("width"), py::arg("height"));
}

}  // namespace velmora::python
