// The figure frame, the colours and the series builders shared by the result figure and the Design
// Insight figure.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/plot.hpp"

namespace velmora {

// One palette for the curves of both figures (colour-blind safe, after Okabe and Ito, with the
// ggplot red for highlighted points).
namespace palette {
inline constexpr const char* kOrange = "#E69F00";         // efficiency staircase
inline constexpr const char* kBlack = "#000000";          // q-line, boiling points, failures
inline constexpr const char* kVermillion = "#D55E00";     // diagonal, dew curve
inline constexpr const char* kBlue = "#0072B2";           // equilibrium and bubble curves
inline constexpr const char* kReddishPurple = "#CC79A7";  // stripping line
inline constexpr const char* kBluishGreen = "#009E73";    // rectifying line
inline constexpr const char* kRed = "#E24A33";            // azeotrope and pinch points
inline constexpr const char* kGrey = "#777777";           // points of a run that did not close
inline constexpr const char* kTrayTemperature = "orange";
}  // namespace palette

// An empty figure of the given size in the program's plot style, at window resolution.
inline plot::Figure ggplot_figure(double width_in, double height_in, double wspace) {
  plot::Figure fig;
  fig.width_in = width_in;
  fig.height_in = height_in;
  fig.dpi = 100;
  fig.wspace = wspace;
  fig.style = "ggplot";
  return fig;
}

// A line through the points, optionally dashed and labelled for the legend.
inline plot::Series line(std::vector<double> x, std::vector<double> y, const char* colour,
                         plot::LineStyle style = plot::LineStyle::solid, std::string label = {}) {
  plot::Series s;
  s.x = std::move(x);
  s.y = std::move(y);
  s.line = style;
  s.colour = colour;
  s.label = std::move(label);
  return s;
}

// Markers alone.
inline plot::Series points(std::vector<double> x, std::vector<double> y, plot::Marker marker,
                           const char* colour, std::string label = {}) {
  plot::Series s =
      line(std::move(x), std::move(y), colour, plot::LineStyle::none, std::move(label));
  s.marker = marker;
  return s;
}

}  // namespace velmora
