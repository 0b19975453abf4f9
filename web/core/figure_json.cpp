// Figures as JSON: every field of plot::Figure under its own name.
#include "web/core/figure_json.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "column/number_text.hpp"
#include "column/run_record.hpp"
#include "platform/plot_layout.hpp"

namespace velmora::web {

namespace {

using nlohmann::json;

// Gives the JSON name of a line style. `line_of` maps these same strings back. A value outside the
// three cases falls through the switch and is written as "solid".
const char* line_name(plot::LineStyle s) {
  switch (s) {
    case plot::LineStyle::solid:
      return "solid";
    case plot::LineStyle::dashed:
      return "dashed";
    case plot::LineStyle::none:
      return "none";
  }
  return "solid";
}

// Gives the JSON name of a marker. `marker_of` and the marker outline table in `figure_marks_json`
// both look markers up by these strings, so a renamed case changes both the written and the
// accepted name.
const char* marker_name(plot::Marker m) {
  switch (m) {
    case plot::Marker::none:
      return "none";
    case plot::Marker::circle:
      return "circle";
    case plot::Marker::thin_diamond:
      return "thin_diamond";
    case plot::Marker::square:
      return "square";
    case plot::Marker::cross:
      return "cross";
  }
  return "none";
}

// Gives the JSON name of a grid style. Any value outside the switch becomes "solid", which is also
// what `grid_of` returns for an unknown string.
const char* grid_name(plot::Grid g) {
  switch (g) {
    case plot::Grid::none:
      return "none";
    case plot::Grid::solid:
      return "solid";
    case plot::Grid::dashed:
      return "dashed";
  }
  return "solid";
}

// An unset corner becomes JSON null rather than a string. `corner_of` turns null back into an
// empty optional and matches strings by comparing against this function's results, so the two stay
// in step only while every case here has its own name.
json corner(const std::optional<plot::Corner>& c) {
  if (!c) return nullptr;
  switch (*c) {
    case plot::Corner::upper_left:
      return "upper_left";
    case plot::Corner::upper_right:
      return "upper_right";
    case plot::Corner::lower_left:
      return "lower_left";
    case plot::Corner::lower_right:
      return "lower_right";
    case plot::Corner::upper_center:
      return "upper_center";
    case plot::Corner::lower_center:
      return "lower_center";
    case plot::Corner::center_left:
      return "center_left";
    case plot::Corner::center_right:
      return "center_right";
    case plot::Corner::center:
      return "center";
  }
  return nullptr;
}

json colour_of(const std::string& text) {
  // A parsed colour is written as uppercase hex. Each component is scaled by 255 and rounded half
  // up, so a component of 0.5 gives 127.5 + 0.5 = 128, which is "80". Text the parser rejects is
  // passed through unchanged.
  if (text.empty()) return nullptr;  // the next colour of the style's cycle
  const auto rgb = plot::parse_colour(text);
  if (!rgb) return text;
  return format_text("#%02X%02X%02X", static_cast<int>(rgb->r * 255 + 0.5),
                     static_cast<int>(rgb->g * 255 + 0.5), static_cast<int>(rgb->b * 255 + 0.5));
}

// Writes one object per series under the key names that `series_of` reads back. `json_numbers`
// turns each coordinate list into an array in which a non-finite value is null.
json series_json(const std::vector<plot::Series>& series) {
  json out = json::array();
  for (const plot::Series& s : series)
    out.push_back({{"x", json_numbers(s.x)},
                   {"y", json_numbers(s.y)},
                   {"line", line_name(s.line)},
                   {"marker", marker_name(s.marker)},
                   {"colour", colour_of(s.colour)},
                   {"label", s.label},
                   {"opacity", s.opacity}});
  return out;
}

// Writes a range as a two-element array [lo, hi]. `range_of` reads it back by index 0 and 1.
json range_json(const plot::Range& r) {
  return {json_number(r.lo), json_number(r.hi)};
}

}  // namespace

// The style is looked up by name and written out field by field, so the page has every colour,
// size and margin without a style table of its own. `figure_from_json` reads back only the style's
// name and ignores the other fields.
json figure_json(const plot::Figure& f) {
  const plot::Style& st = plot::style_by_name(f.style);
  json style = {{"name", st.name},
                {"figure_background", st.figure_background},
                {"panel_background", st.panel_background},
                {"spine_colour", st.spine_colour},
                {"grid_colour", st.grid_colour},
                {"label_colour", st.label_colour},
                {"text_colour", st.text_colour},
                {"cycle", st.cycle},
                {"font_family", st.font_family},
                {"font_pt", st.font_pt},
                {"label_pt", st.label_pt},
                {"title_pt", st.title_pt},
                {"line_pt", st.line_pt},
                {"marker_pt", st.marker_pt},
                {"grid_line_pt", st.grid_line_pt},
                {"tick_length_pt", st.tick_length_pt},
                {"tick_width_pt", st.tick_width_pt},
                {"left", st.left},
                {"right", st.right},
                {"bottom", st.bottom},
                {"top", st.top}};
  json panels = json::array();
  for (const plot::Panel& p : f.panels) {
    // Every key is written even when empty. An unset title size becomes null, and "secondary"
    // starts as null. This matters because `figure_from_json` reads each key with `at()`, which
    // throws on a missing key.
    json panel = {{"title", p.title},
                  {"title_size", p.title_size ? json(*p.title_size) : json()},
                  {"xlabel", p.xlabel},
                  {"ylabel", p.ylabel},
                  {"xlim", range_json(p.xlim)},
                  {"ylim", range_json(p.ylim)},
                  {"xticks_whole", p.xticks_whole},
                  {"series", series_json(p.series)},
                  {"grid", grid_name(p.grid)},
                  {"ticks_inward", p.ticks_inward},
                  {"legend", corner(p.legend)},
                  {"legend_best", p.legend_best},
                  {"note", p.note},
                  {"note_at", corner(p.note_at)},
                  {"secondary", nullptr}};
    // Only a panel with a second axis replaces the null with an object. `figure_from_json` tests
    // for an object, not for the key.
    if (p.secondary) {
      const plot::SecondaryAxis& s = *p.secondary;
      panel["secondary"] = {{"ylabel", s.ylabel},
                            {"ylim", range_json(s.ylim)},
                            {"series", series_json(s.series)},
                            {"legend", corner(s.legend)},
                            {"grid", grid_name(s.grid)},
                            {"ticks_inward", s.ticks_inward}};
    }
    panels.push_back(std::move(panel));
  }
  return {{"width_in", f.width_in}, {"height_in", f.height_in}, {"dpi", f.dpi},
          {"wspace", f.wspace},     {"style", style},           {"panels", panels}};
}

}  // namespace velmora::web

namespace velmora::web {

namespace {

// Any string other than "dashed" or "none" gives a solid line. A non-string value makes `get`
// throw.
plot::LineStyle line_of(const json& j) {
  const std::string s = j.get<std::string>();
  return s == "dashed" ? plot::LineStyle::dashed
         : s == "none" ? plot::LineStyle::none
                       : plot::LineStyle::solid;
}

// `none` is not in the candidate list, so "none" and any unknown name both come back as
// `Marker::none`.
plot::Marker marker_of(const json& j) {
  const std::string s = j.get<std::string>();
  for (plot::Marker m : {plot::Marker::circle, plot::Marker::thin_diamond, plot::Marker::square,
                         plot::Marker::cross})
    if (s == marker_name(m)) return m;
  return plot::Marker::none;
}

// Unknown strings give a solid grid, matching the fallback in `grid_name`.
plot::Grid grid_of(const json& j) {
  const std::string s = j.get<std::string>();
  return s == "none" ? plot::Grid::none : s == "dashed" ? plot::Grid::dashed : plot::Grid::solid;
}

// Null, or any other non-string value, gives no corner. A string is matched by comparing it with
// the JSON that `corner` writes for each of the nine corners, and an unmatched string also gives
// no corner.
std::optional<plot::Corner> corner_of(const json& j) {
  if (!j.is_string()) return std::nullopt;
  for (plot::Corner c :
       {plot::Corner::upper_left, plot::Corner::upper_right, plot::Corner::lower_left,
        plot::Corner::lower_right, plot::Corner::upper_center, plot::Corner::lower_center,
        plot::Corner::center_left, plot::Corner::center_right, plot::Corner::center})
    if (corner(c) == j) return c;
  return std::nullopt;
}

std::vector<double> numbers_of(const json& j) {
  std::vector<double> out;
  // Null, which `figure_json` writes for a non-finite coordinate, comes back as NaN, so a break in
  // a line survives the round trip. An infinity written out also returns as NaN.
  for (const json& v : j) out.push_back(v.is_number() ? v.get<double>() : NAN);
  return out;
}

plot::Range range_of(const json& j) {
  // Each end of the range is NaN unless it is a number. `at` throws if the array holds fewer than
  // two elements.
  return {j.at(0).is_number() ? j.at(0).get<double>() : NAN,
          j.at(1).is_number() ? j.at(1).get<double>() : NAN};
}

std::vector<plot::Series> series_of(const json& j) {
  std::vector<plot::Series> out;
  for (const json& s : j)
    out.push_back({numbers_of(s.at("x")), numbers_of(s.at("y")), line_of(s.at("line")),
                   marker_of(s.at("marker")),
                   s.at("colour").is_string() ? s.at("colour").get<std::string>() : "",
                   s.at("label").get<std::string>(), s.at("opacity").get<double>()});
  return out;
}

// Rounded to a thousandth of a point: finer than any screen, and a third of the text.
json length(double v) {
  // A non-finite length becomes null. For example, 12.34567 becomes round(12345.67) / 1000 =
  // 12.346.
  return std::isfinite(v) ? json(std::round(v * 1000) / 1000) : json();
}

// Writes a rectangle as [x, y, w, h] in points.
json rect_json(const plot::Rect& r) {
  return {length(r.x), length(r.y), length(r.w), length(r.h)};
}

json segments_json(const std::vector<plot::Segment>& segments) {
  json out = json::array();
  for (const plot::Segment& s : segments)
    out.push_back({length(s.x0), length(s.y0), length(s.x1), length(s.y1)});
  return out;
}

json points_json(const std::vector<std::array<double, 2>>& points) {
  json out = json::array();
  for (const auto& [x, y] : points) out.push_back({length(x), length(y)});
  return out;
}

// The colour here is always the resolved hex from `plot::hex_colour`. Unlike `colour_of`, it is
// never null and never the raw text.
json look_json(const plot::Look& look) {
  return {{"line", line_name(look.line)},
          {"marker", marker_name(look.marker)},
          {"colour", plot::hex_colour(look.colour)},
          {"opacity", look.opacity}};
}

json text_json(const plot::TextLine& t) {
  return {{"text", t.text},
          {"size", length(t.size)},
          {"x", length(t.x)},
          {"y", length(t.y)},
          {"width", length(t.width)},
          {"upright", t.upright},
          {"colour", plot::hex_colour(t.colour)}};
}

json texts_json(const std::vector<plot::TextLine>& texts) {
  json out = json::array();
  for (const plot::TextLine& t : texts) out.push_back(text_json(t));
  return out;
}

}  // namespace

// Every key that `figure_json` writes is read with `at()`, so a missing key throws instead of
// taking a default. The style is taken by name alone.
plot::Figure figure_from_json(const json& d) {
  plot::Figure f;
  f.width_in = d.at("width_in").get<double>();
  f.height_in = d.at("height_in").get<double>();
  f.dpi = d.at("dpi").get<double>();
  f.wspace = d.at("wspace").get<double>();
  f.style = d.at("style").at("name").get<std::string>();
  for (const json& p : d.at("panels")) {
    plot::Panel panel;
    panel.title = p.at("title").get<std::string>();
    if (p.at("title_size").is_number()) panel.title_size = p.at("title_size").get<double>();
    panel.xlabel = p.at("xlabel").get<std::string>();
    panel.ylabel = p.at("ylabel").get<std::string>();
    panel.xlim = range_of(p.at("xlim"));
    panel.ylim = range_of(p.at("ylim"));
    panel.xticks_whole = p.at("xticks_whole").get<bool>();
    panel.series = series_of(p.at("series"));
    panel.grid = grid_of(p.at("grid"));
    panel.ticks_inward = p.at("ticks_inward").get<bool>();
    panel.legend = corner_of(p.at("legend"));
    panel.legend_best = p.at("legend_best").get<bool>();
    panel.note = p.at("note").get<std::string>();
    // A missing note corner falls back to upper_left, while a missing legend corner stays unset. A
    // note therefore always has a place.
    panel.note_at = corner_of(p.at("note_at")).value_or(plot::Corner::upper_left);
    // Any non-object value, null included, leaves the panel without a second axis.
    if (const json& s = p.at("secondary"); s.is_object()) {
      plot::SecondaryAxis sec;
      sec.ylabel = s.at("ylabel").get<std::string>();
      sec.ylim = range_of(s.at("ylim"));
      sec.series = series_of(s.at("series"));
      sec.legend = corner_of(s.at("legend"));
      sec.grid = grid_of(s.at("grid"));
      sec.ticks_inward = s.at("ticks_inward").get<bool>();
      panel.secondary = std::move(sec);
    }
    f.panels.push_back(std::move(panel));
  }
  return f;
}

// {"width", "height", "pens": {line, marker, marker_edge, grid, tick, spine, box_edge, box_round,
//  box_alpha, dash_on, dash_off}, "colours": {background, panel, grid, ticks, spine, box_edge},
//  "markers": {name: outline about the centre, at the marker's size; a circle has none},
//  "panels": [{"axes": [x, y, w, h], "grid": [[x0, y0, x1, y1], ...], "grid_dashed",
//   "ticks": segments, "series": [{line, marker, colour, opacity, "points": [[x, y], ...]}]
//   (a null coordinate breaks the line), "boxes": [{"note", "box", "face", "entries":
//   [{line, marker, colour, opacity, "handle": segment, "text"}], "lines": [text, ...]}],
//   "texts": [text, ...], "points": every drawn point inside the axes}]}
// where a text is {"text", "size", "x", "y" (the start of its baseline), "width", "upright",
// "colour"}; lengths in points from the top left.
json figure_marks_json(const plot::Figure& figure, int panel) {
  // The style and the figure are copied because the single-panel case rewrites the style's margins
  // and the figure's width and panel list. The caller's objects stay untouched.
  plot::Style style = plot::style_by_name(figure.style);
  plot::Figure f = figure;
  // Inches are converted to points at 72 per inch.
  const double W = figure.width_in * 72, H = figure.height_in * 72;
  double width = W;
  const auto n = static_cast<int>(figure.panels.size());
  // A negative panel, or a figure with no panels, lays out the whole figure. A panel past the last
  // one is clamped to the last.
  if (panel >= 0 && n > 0) {
    const auto i = static_cast<std::size_t>(std::min(panel, n - 1));
    // One panel's width is the span between the style's left and right fractions, shared among n
    // panels and n − 1 gaps of wspace panel widths each. For example, with W = 720, left 0.1,
    // right 0.9, n = 2 and wspace 0.25, w = 576 / 2.25 = 256.
    const double w = (style.right - style.left) * W / (n + (n - 1) * figure.wspace);
    // Room for the tick labels and the axis label, on the right only where a second axis is.
    const double left = std::min(style.left * W, 62.0);
    const double right = figure.panels[i].secondary ? std::min((1 - style.right) * W, 62.0) : 16.0;
    // In the example without a second axis, the width is 62 + 256 + 16 = 334 points.
    width = left + w + right;
    f.width_in = width / 72;
    f.panels = {figure.panels[i]};
    // The margins are re-expressed as fractions of the new, narrower width, so the axes keep their
    // absolute size. In the example, left becomes 62 / 334 and right becomes 318 / 334.
    style.left = left / width;
    style.right = (left + w) / width;
  }
  plot::FontTableMeasure measure;
  // The layout is done at the possibly narrowed width but at the full figure height.
  const plot::FigureMarks marks = plot::lay_out(f, style, width, H, measure);
  const plot::Pens& p = marks.pens;
  json markers = json::object();
  // Outlines are drawn at the pen's marker size, so the page can place each one about a point
  // without scaling it.
  for (plot::Marker m : {plot::Marker::circle, plot::Marker::thin_diamond, plot::Marker::square,
                         plot::Marker::cross})
    markers[marker_name(m)] = points_json(plot::marker_outline(m, p.marker));
  json panels = json::array();
  // Each panel in the layout becomes one panel object, with its series points, legend and note
  // boxes, texts and grid in points.
  for (const plot::PanelMarks& pm : marks.panels) {
    json series = json::array();
    for (const plot::SeriesMarks& s : pm.series) {
      json one = look_json(s.look);
      one["points"] = points_json(s.points);
      series.push_back(std::move(one));
    }
    json boxes = json::array();
    for (const plot::BoxMarks& b : pm.boxes) {
      json entries = json::array();
      for (const plot::LegendEntry& e : b.entries) {
        json one = look_json(e.look);
        // `segments_json` takes a list, so the single handle is wrapped in one and its only array
        // is taken back out.
        one["handle"] = segments_json({e.handle}).at(0);
        one["text"] = text_json(e.text);
        entries.push_back(std::move(one));
      }
      boxes.push_back({{"note", b.note},
                       {"box", rect_json(b.box)},
                       {"face", plot::hex_colour(b.face)},
                       {"entries", std::move(entries)},
                       {"lines", texts_json(b.lines)}});
    }
    panels.push_back({{"axes", rect_json(pm.axes)},
                      {"grid", segments_json(pm.grid)},
                      {"grid_dashed", pm.grid_dashed},
                      {"ticks", segments_json(pm.tick_marks)},
                      {"series", std::move(series)},
                      {"boxes", std::move(boxes)},
                      {"texts", texts_json(pm.texts)},
                      {"points", points_json(pm.points)}});
  }
  // Pen widths go through `length` for rounding. The box alpha and the dash lengths are written as
  // they are.
  return {{"width", length(marks.width)},
          {"height", length(marks.height)},
          {"pens",
           {{"line", length(p.line)},
            {"marker", length(p.marker)},
            {"marker_edge", length(p.marker_edge)},
            {"grid", length(p.grid)},
            {"tick", length(p.tick)},
            {"spine", length(p.spine)},
            {"box_edge", length(p.box_edge)},
            {"box_round", length(p.box_round)},
            {"box_alpha", p.box_alpha},
            {"dash_on", p.dash_on},
            {"dash_off", p.dash_off}}},
          {"colours",
           {{"background", plot::hex_colour(marks.background)},
            {"panel", plot::hex_colour(marks.panel_background)},
            {"grid", plot::hex_colour(marks.grid_colour)},
            {"ticks", plot::hex_colour(marks.tick_colour)},
            {"spine", plot::hex_colour(marks.spine_colour)},
            {"box_edge", plot::hex_colour(marks.box_edge_colour)}}},
          {"markers", std::move(markers)},
          {"panels", std::move(panels)}};
}

}  // namespace velmora::web
