// The run's labels on the column picture: texts and number formats, drawing order, tags,
// colours and fonts, scaling, and places that the shipped picture leaves clear.
#include "column/labels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/image.hpp"

namespace velmora {
namespace {

// A run of the ethanol-water system at its default settings.
LabelValues ethanol_water_defaults() {
  LabelValues v;
  v.stages = 7;
  v.feed_stage = 4;
  v.F = 0.0327;
  v.zF = 0.15;
  v.xD = 0.6154;
  v.D = 0.00625;
  v.xB = 0.0213;
  v.B = 0.02645;
  v.R = 2.87;
  v.Qc = -8.8169;
  v.Qr = 11.605;
  v.reboiler_power_kW = 21.1;
  v.reboiler_efficiency_pct = 55.0;
  v.mvc_symbol = "EtOH";
  return v;
}

TEST(PictureLabels, DefaultRunGivesTheSeventeenLabelsInDrawingOrder) {
  const PictureLabel expected[] = {
      {"Inp", 49, 450, "Blue: Input", "blue", "Arial 10"},
      {"Outp", 60, 465, "Purple: Output", "purple", "Arial 10 italic"},
      {"NS", 250, 180, "Number of Stages: 7", "blue", "Arial 10"},
      {"FT", 250, 196, "Optimum Feed Location: 4", "purple", "Arial 10 italic"},
      {"F", 250, 211, "Feed Flow: 0.033 mol/s", "blue", "Arial 10"},
      {"feed", 250, 226, "EtOH Frac: 0.15", "blue", "Arial 10"},
      {"dist", 325, 65, "EtOH Frac: 0.615", "purple", "Arial 10 italic"},
      {"D", 325, 77, "Dist. Flow: 0.006 mol/s", "purple", "Arial 10 italic"},
      {"bot", 292, 455, "EtOH Frac: 0.021", "purple", "Arial 10 italic"},
      {"B", 292, 467, "Bot. Flow: 0.026 mol/s", "purple", "Arial 10 italic"},
      {"RR", 205, 120, "Reflux Ratio: 2.87", "blue", "Arial 10"},
      {"CD", 80, 17, "Condenser Duty: -8.8 kW", "purple", "Arial 10 italic"},
      {"RD", 300, 335, "Reboiler Duty: 11.6 kW", "purple", "Arial 10 italic"},
      {"RPL", 310, 390, "Reboiler Power: 21.1 kW", "blue", "Arial 10"},
      {"RPEFF", 310, 405, "Reboiler Efficiency: 55%", "blue", "Arial 10"},
      {"NS", 27, 330, "Tray 6", "blue", "Arial 10"},
      {"NS", 190, 358, "7", "blue", "Arial 10"},
  };
  const auto labels = picture_labels(ethanol_water_defaults(), 1.0);
  ASSERT_EQ(labels.size(), std::size(expected));
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE("label " + std::to_string(i + 1));
    EXPECT_EQ(labels[i].tag, expected[i].tag);
    EXPECT_EQ(labels[i].x, expected[i].x);
    EXPECT_EQ(labels[i].y, expected[i].y);
    EXPECT_EQ(labels[i].text, expected[i].text);
    EXPECT_EQ(labels[i].colour, expected[i].colour);
    EXPECT_EQ(labels[i].font, expected[i].font);
  }
}

TEST(PictureLabels, NumberFormatsFollowTheValuesKind) {
  const struct {
    const char* what;
    std::function<void(LabelValues&)> change;
    std::size_t order;  // 1-based, as drawn
    std::string text;
  } cases[] = {
      // A real reflux ratio keeps its decimal part.
      {"whole reflux ratio", [](LabelValues& v) { v.R = 3.0; }, 11, "Reflux Ratio: 3.0"},
      // ".0f" rounds the value as held, ties to the even digit.
      {"efficiency 54.5", [](LabelValues& v) { v.reboiler_efficiency_pct = 54.5; }, 15,
       "Reboiler Efficiency: 54%"},
      {"efficiency 55.5", [](LabelValues& v) { v.reboiler_efficiency_pct = 55.5; }, 15,
       "Reboiler Efficiency: 56%"},
      {"methanol feed",
       [](LabelValues& v) {
         v.mvc_symbol = "MeOH";
         v.zF = 0.44;
       },
       6, "MeOH Frac: 0.44"},
      {"methanol distillate",
       [](LabelValues& v) {
         v.mvc_symbol = "MeOH";
         v.xD = 0.9;
       },
       7, "MeOH Frac: 0.900"},
      {"methanol bottoms",
       [](LabelValues& v) {
         v.mvc_symbol = "MeOH";
         v.xB = 0.0005;
       },
       9, "MeOH Frac: 0.001"},
      {"50 stages", [](LabelValues& v) { v.stages = 50; }, 3, "Number of Stages: 50"},
      {"50 stages, last tray", [](LabelValues& v) { v.stages = 50; }, 16, "Tray 49"},
      {"50 stages, reboiler", [](LabelValues& v) { v.stages = 50; }, 17, "50"},
  };
  const auto defaults = picture_labels(ethanol_water_defaults(), 1.0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LabelValues v = ethanol_water_defaults();
    c.change(v);
    const auto labels = picture_labels(v, 1.0);
    ASSERT_EQ(labels.size(), 17u);
    EXPECT_EQ(labels[c.order - 1].text, c.text);
    // Texts change, places do not.
    for (std::size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i].x, defaults[i].x);
      EXPECT_EQ(labels[i].y, defaults[i].y);
    }
  }
}

TEST(PictureLabels, PlacesScaleWithThePicture) {
  const auto base = picture_labels(ethanol_water_defaults(), 1.0);
  const auto doubled = picture_labels(ethanol_water_defaults(), 2.0);
  ASSERT_EQ(doubled.size(), base.size());
  for (std::size_t i = 0; i < base.size(); ++i) {
    EXPECT_EQ(doubled[i].x, 2 * base[i].x) << i;
    EXPECT_EQ(doubled[i].y, 2 * base[i].y) << i;
    EXPECT_EQ(doubled[i].text, base[i].text) << i;
  }
}

TEST(PictureLabels, OneDeletionByTheFifteenTagsRemovesEveryLabel) {
  const auto& tags = label_tags();
  const std::set<std::string_view> distinct(tags.begin(), tags.end());
  EXPECT_EQ(distinct.size(), 15u);
  EXPECT_EQ(distinct.count("diagram"), 0u) << "the picture itself must survive the deletion";

  const auto labels = picture_labels(ethanol_water_defaults(), 1.0);
  std::set<std::string_view> used;
  for (const auto& label : labels) {
    EXPECT_EQ(distinct.count(label.tag), 1u) << label.tag;
    used.insert(label.tag);
  }
  EXPECT_EQ(used, distinct) << "every tag belongs to some label";
  const auto ns = std::count_if(labels.begin(), labels.end(),
                                [](const PictureLabel& l) { return l.tag == "NS"; });
  EXPECT_EQ(ns, 3);
}

// The shipped picture keeps the middle of every label clear of its dark lines: a box of
// about the height of a line of text and a few characters wide around each label's centre.
TEST(PictureLabels, ShippedPictureLeavesTheLabelPlacesClear) {
  const auto picture = load_png_resized(
      std::filesystem::path(VELMORA_SOURCE_DIR) / "assets/distillation_column_t1T.png", 370, 460);
  const int left = 10;  // the picture's place on the canvas
  for (const auto& label : picture_labels(ethanol_water_defaults(), 1.0)) {
    const int half_width = std::min<int>(20, 3 * static_cast<int>(label.text.size()));
    for (int y = label.y - 5; y <= label.y + 5; ++y) {
      for (int x = label.x - half_width; x <= label.x + half_width; ++x) {
        const int px = x - left;
        if (px < 0 || px >= picture.width || y < 0 || y >= picture.height) continue;
        const auto* p = picture.pixel(px, y);
        const int luminance = (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
        ASSERT_GT(luminance, 170) << label.tag << " \"" << label.text << "\" covers a line at ("
                                  << x << ", " << y << ")";
      }
    }
  }
}

}  // namespace
}  // namespace velmora
