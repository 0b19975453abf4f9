// Figures as JSON: every field of plot::Figure under its own name.
#include "web/core/figure_json.hpp"

#include <string>

#include "column/number_text.hpp"
#include "column/run_record.hpp"

namespace velmora::web {

namespace {

using nlohmann::json;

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
  if (text.empty()) return nullptr;  // the next colour of the style's cycle
  const auto rgb = plot::parse_colour(text);
  if (!rgb) return text;
  return format_text("#%02X%02X%02X", static_cast<int>(rgb->r * 255 + 0.5),
                     static_cast<int>(rgb->g * 255 + 0.5), static_cast<int>(rgb->b * 255 + 0.5));
}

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

json range_json(const plot::Range& r) {
  return {json_number(r.lo), json_number(r.hi)};
}

}  // namespace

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
