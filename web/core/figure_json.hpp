// A figure of the plotting layer as JSON, for a page that draws it itself: its size, style,
// panels and series exactly as the figure builders made them.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/plot.hpp"

namespace velmora::web {

// {"width_in", "height_in", "dpi", "wspace", "style": {...}, "panels": [...]}; a non-finite
// coordinate is null (it breaks the line).
nlohmann::json figure_json(const plot::Figure& figure);

// The figure figure_json describes, back as the plotting layer's (its style by name).
plot::Figure figure_from_json(const nlohmann::json& description);

// The described figure laid out by the plotting layer, on a surface in points (width_in * 72
// by height_in * 72), its text measured with the figure font's own widths: everything a page
// needs to draw it and nothing to work out. With panel >= 0, that panel alone, with the
// margins the whole figure gives its outer panels (for a narrow screen). See figure_marks_json
// in figure_json.cpp for the fields.
nlohmann::json figure_marks_json(const plot::Figure& figure, int panel = -1);

}  // namespace velmora::web
