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

// Builds the 12 x 6 inch figure of three panels.
plot::Figure build_figure(const FigureData& data);

}  // namespace velmora
