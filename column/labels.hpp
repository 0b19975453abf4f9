// The labels a successful run writes onto the column picture: inputs in blue, results in
// purple italics, each with one of fifteen tags so that one deletion clears a run's labels.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The run's inputs and results that the picture shows.
struct LabelValues {
  int stages = 0;                        // number of stages, the reboiler included
  int feed_stage = 0;                    // optimum feed location
  double F = 0.0;                        // feed flow, mol/s
  double zF = 0.0;                       // feed mole fraction of the MVC
  double xD = 0.0;                       // distillate mole fraction
  double D = 0.0;                        // distillate flow, mol/s
  double xB = 0.0;                       // bottoms mole fraction
  double B = 0.0;                        // bottoms flow, mol/s
  double R = 0.0;                        // reflux ratio
  double Qc = 0.0;                       // condenser duty, kW
  double Qr = 0.0;                       // reboiler duty, kW
  double reboiler_power_kW = 0.0;        // reboiler power, kW
  double reboiler_efficiency_pct = 0.0;  // reboiler efficiency, %
  std::string mvc_symbol;                // "EtOH" or "MeOH"
};

// One canvas text item; (x, y) is the centre of the text in canvas pixels.
struct PictureLabel {
  std::string tag;
  int x = 0;
  int y = 0;
  std::string text;
  std::string colour;  // Tk colour name
  std::string font;    // Tk font description
};

// The seventeen labels in drawing order (a later one lies on top), positions multiplied by
// the picture scaling factor and rounded to whole pixels.
std::vector<PictureLabel> picture_labels(const LabelValues& v, double picture_scaling_factor);

// Values that give each label its longest text in any run the page can start: 50 stages,
// 4-digit duties, flows up to 99.999 mol/s, compositions down to -0.999, a reflux ratio typed
// with 17 digits. The page makes room on its canvas for these.
LabelValues widest_label_values(std::string mvc);

// The fifteen tags whose deletion removes every label and nothing else of the picture.
const std::array<std::string_view, 15>& label_tags();

}  // namespace velmora
