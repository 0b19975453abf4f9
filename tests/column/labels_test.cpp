// The run's labels on the column picture: texts and number formats, drawing order, tags,
// colours that follow the key, scaling, and places that stay clear of each other and of the
// shipped picture's lines.
#include "column/labels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

TEST(PictureLabels, DefaultRunGivesTheSeventeenTextsInDrawingOrder) {
  const char* expected[] = {
      "Blue: Input",
      "Purple: Output",
      "Number of Stages: 7",
      "Optimum Feed Location: 4",
      "Feed Flow: 0.033 mol/s",
      "EtOH Frac: 0.15",
      "EtOH Frac: 0.615",
      "Dist. Flow: 0.006 mol/s",
      "EtOH Frac: 0.021",
      "Bot. Flow: 0.026 mol/s",
      "Reflux Ratio: 2.87",
      "Condenser Duty: -8.8 kW",
      "Reboiler Duty: 11.6 kW",
      "Reboiler Power: 21.1 kW",
      "Reboiler Efficiency: 55%",
      "Tray 6",
      "7",
  };
  const auto labels = picture_labels(ethanol_water_defaults(), 1.0);
  ASSERT_EQ(labels.size(), std::size(expected));
  for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i].text, expected[i]) << i + 1;
}

// The key says what the colours mean: what the user sets is blue, what the run works out is
// purple, in the key's own colour and font. The column's size, the feed, the reflux ratio and
// the reboiler are set; the feed stage, the products and the duties are worked out.
TEST(PictureLabels, EveryLabelIsColouredAsTheKeySays) {
  const auto labels = picture_labels(ethanol_water_defaults(), 1.0);
  ASSERT_EQ(labels.size(), 17u);
  const PictureLabel& input_key = labels[0];
  const PictureLabel& output_key = labels[1];
  ASSERT_EQ(input_key.text, "Blue: Input");
  ASSERT_EQ(output_key.text, "Purple: Output");
  EXPECT_EQ(input_key.colour, "blue");
  EXPECT_EQ(output_key.colour, "purple");
  EXPECT_NE(input_key.font, output_key.font) << "told apart without colour, too";

  const std::set<std::string_view> set_by_user{"NS", "F", "feed", "RR", "RPL", "RPEFF"};
  const std::set<std::string_view> worked_out{"FT", "dist", "D", "bot", "B", "CD", "RD"};
  for (std::size_t i = 2; i < labels.size(); ++i) {
    const PictureLabel& l = labels[i];
    SCOPED_TRACE(l.text);
    ASSERT_TRUE(set_by_user.count(l.tag) + worked_out.count(l.tag) == 1) << l.tag;
    const PictureLabel& key = set_by_user.count(l.tag) ? input_key : output_key;
    EXPECT_EQ(l.colour, key.colour);
    EXPECT_EQ(l.font, key.font);
  }
}

// No two labels cover each other: boxes a line of text high and about 5.5 px a character wide
// (Arial at 10 pt) around their centres stay apart.
TEST(PictureLabels, LabelsDoNotOverlap) {
  for (const int stages : {7, 50}) {
    LabelValues v = ethanol_water_defaults();
    v.stages = stages;
    const auto labels = picture_labels(v, 1.0);
    const auto half_width = [](const PictureLabel& l) { return 2.75 * l.text.size(); };
    for (std::size_t i = 0; i < labels.size(); ++i)
      for (std::size_t j = 0; j < i; ++j) {
        const PictureLabel &a = labels[i], &b = labels[j];
        const bool apart_x = std::abs(a.x - b.x) >= half_width(a) + half_width(b);
        const bool apart_y = std::abs(a.y - b.y) >= 10;
        EXPECT_TRUE(apart_x || apart_y) << "\"" << a.text << "\" covers \"" << b.text << "\"";
      }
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
      // An input between two steps shows as typed; ".1f" rounds the value as held (54.55 is
      // held as 54.5499...).
      {"efficiency 54.5", [](LabelValues& v) { v.reboiler_efficiency_pct = 54.5; }, 15,
       "Reboiler Efficiency: 54.5%"},
      {"efficiency 54.55", [](LabelValues& v) { v.reboiler_efficiency_pct = 54.55; }, 15,
       "Reboiler Efficiency: 54.5%"},
      {"feed 0.155", [](LabelValues& v) { v.zF = 0.155; }, 6, "EtOH Frac: 0.155"},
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
