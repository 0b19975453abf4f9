// Texts, places, colours and fonts of the run's labels on the column picture.
#include "column/labels.hpp"

#include <utility>

#include "column/number_text.hpp"
#include "column/settings.hpp"
#include "platform/image.hpp"

namespace velmora {

namespace {

// Blue upright text marks inputs and purple italic text marks results, matching the two legend
// labels at the top of the list.
constexpr const char* kInputColour = "blue";
constexpr const char* kResultColour = "purple";
constexpr const char* kInputFont = "Arial 10";
constexpr const char* kResultFont = "Arial 10 italic";

}  // namespace

// The input labels take their text from picture_text, so they read like the setting they show. The
// result labels are built here with fixed decimals.
std::vector<PictureLabel> picture_labels(const LabelValues& v, double picture_scaling_factor) {
  const std::string frac = v.mvc_symbol + " Frac: ";
  const auto input = [&v](Setting s, double value) { return picture_text(s, value, v.mvc_symbol); };
  // Places fit the shipped picture, 370 x 460 drawn at (10, 0) on a 390 x 480 canvas.
  std::vector<PictureLabel> labels{
      {"Inp", 49, 450, "Blue: Input", kInputColour, kInputFont},
      {"Outp", 60, 465, "Purple: Output", kResultColour, kResultFont},
      {"NS", 250, 180, input(Setting::stages, v.stages), kInputColour, kInputFont},
      {"FT", 250, 196, "Optimum Feed Location: " + number_text(v.feed_stage), kResultColour,
       kResultFont},
      {"F", 250, 211, "Feed Flow: " + fixed_text(v.F, 3) + " mol/s", kInputColour, kInputFont},
      {"feed", 250, 226, input(Setting::zF, v.zF), kInputColour, kInputFont},
      {"dist", 325, 65, frac + fixed_text(v.xD, 3), kResultColour, kResultFont},
      {"D", 325, 77, "Dist. Flow: " + fixed_text(v.D, 3) + " mol/s", kResultColour, kResultFont},
      {"bot", 292, 455, frac + fixed_text(v.xB, 3), kResultColour, kResultFont},
      {"B", 292, 467, "Bot. Flow: " + fixed_text(v.B, 3) + " mol/s", kResultColour, kResultFont},
      {"RR", 205, 120, input(Setting::R, v.R), kInputColour, kInputFont},
      {"CD", 80, 17, "Condenser Duty: " + fixed_text(v.Qc, 1) + " kW", kResultColour, kResultFont},
      {"RD", 300, 335, "Reboiler Duty: " + fixed_text(v.Qr, 1) + " kW", kResultColour, kResultFont},
      {"RPL", 310, 390, input(Setting::reboiler_power_kW, v.reboiler_power_kW), kInputColour,
       kInputFont},
      {"RPEFF", 310, 405, input(Setting::reboiler_efficiency_pct, v.reboiler_efficiency_pct),
       kInputColour, kInputFont},
      // The second-to-last tray, beside the column, and the reboiler's stage number.
      {"NS", 27, 330, "Tray " + number_text(v.stages - 1), kInputColour, kInputFont},
      {"NS", 190, 358, number_text(v.stages), kInputColour, kInputFont},
  };
  // Positions are scaled only after every text is built. A factor of 1 leaves the shipped
  // coordinates as they are.
  for (auto& label : labels) {
    label.x = scaled_pixels(label.x, picture_scaling_factor);
    label.y = scaled_pixels(label.y, picture_scaling_factor);
  }
  return labels;
}

LabelValues widest_label_values(std::string mvc) {
  LabelValues v;
  // The widest value of an input is its Design maximum, or one short of it with every decimal
  // the picture shows.
  v.stages = static_cast<int>(kDesignRanges.stages.maximum.value);
  // The feed stage equals the stage maximum, so it has that number's width.
  v.feed_stage = v.stages;
  v.F = 99.999;
  v.zF = 0.999;
  // The compositions are negative so that the minus sign adds to their width. The three decimals
  // match the fixed_text precision used for them.
  v.xD = -0.999;
  v.D = 99.999;
  v.xB = -0.999;
  v.B = 99.999;
  // A reflux ratio with 17 significant digits makes number_text print its longest plain decimal.
  v.R = 1.2345678901234567;
  v.Qc = 9999.9;
  v.Qr = 9999.9;
  v.reboiler_power_kW = kDesignRanges.reboiler_power_kW.maximum.value;
  v.reboiler_efficiency_pct = 99.9;
  v.mvc_symbol = std::move(mvc);
  return v;
}

// The list holds each distinct tag once and in no drawing order. It lives in static storage, so
// the returned reference stays valid, and it must name every tag that picture_labels uses.
const std::array<std::string_view, 15>& label_tags() {
  static constexpr std::array<std::string_view, 15> tags{"NS", "FT",  "F",     "feed", "dist",
                                                         "D",  "bot", "B",     "RR",   "CD",
                                                         "RD", "RPL", "RPEFF", "Inp",  "Outp"};
  return tags;
}

}  // namespace velmora
