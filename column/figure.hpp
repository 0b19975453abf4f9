// The three-panel result figure of a run, built as a description for the plotting layer.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/plot.hpp"

namespace velmora {

// What the figure shows, handed over by the run.
struct FigureData {
  std::string mvc;  // "EtOH" or "MeOH"
  double xD = 0, xB = 0, zF = 0;
  std::array<double, 2> xint{};    // operating-line intersection (x, y)
  std::vector<double> xp, yp;      // staircase with stage efficiency, 2*Na+1 points
  std::vector<double> xpe, ype;    // ideal staircase
  bool ideal_complete = true;      // false when the ideal stepping stopped above xB (pinch)
  std::vector<double> xT, yT, TT;  // stage profile, top to bottom
  std::vector<double> eq_x, eq_y;  // equilibrium curve, 101 points x = 0, 0.01, ..., 1
};

// A column kept to compare with: its staircases and stage profiles are drawn faintly under the
// current run's, with one legend entry.
struct PinnedOverlay {
  FigureData data;
  std::string label;  // "pinned: R = 2.87, N = 7"
};

// Builds the 12 x 6 inch figure of three panels.
plot::Figure build_figure(const FigureData& data);
// The same with a pinned column drawn under it; without one it is build_figure(data).
plot::Figure build_figure(const FigureData& data, const PinnedOverlay* pinned);

// The three panels' titles and axes with no series on them (no usable run to show).
plot::Figure build_empty_figure(const std::string& mvc);

}  // namespace velmora
