// A figure of the plotting layer as JSON, for a page that draws it itself: its size, style,
// panels and series exactly as the figure builders made them.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/plot.hpp"

namespace velmora::web {

// {"width_in", "height_in", "dpi", "wspace", "style": {...}, "panels": [...]}; a non-finite
// coordinate is null (it breaks the line).
nlohmann::json figure_json(const plot::Figure& figure);

}  // namespace velmora::web
