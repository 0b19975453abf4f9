// A case's texts checked against the ranges of its own mode and system: every value that cannot
// run is named with its column and the range in force, and quoted texts never carry control
// characters or their whole length into a message.
#include "column/case_check.hpp"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

// The numbers in the order of the cases header: F_Lh,zF,TF,R,Na,RP,Qreb_eff_set.
struct Numbers {
  std::vector<std::string> texts;
  std::array<std::string_view, kCaseNumbers> view() const {
    std::array<std::string_view, kCaseNumbers> v;
    for (std::size_t i = 0; i < kCaseNumbers; ++i) v[i] = texts.at(i);
    return v;
  }
};

Numbers numbers(const std::string& csv) {
  Numbers n;
  std::stringstream in(csv);
  for (std::string f; std::getline(in, f, ',');) n.texts.push_back(f);
  return n;
}

constexpr const char* kLabRow = "45,0.15,25,2.87,7,21.1,55";

TEST(CaseCheck, AGoodCaseGivesItsSettings) {
  const CheckedCase c =
      check_case(kEthanolWater, kLabMode, numbers("45,0.15,25.0,2.87,7.0,21.1,55").view());
  ASSERT_TRUE(c.problems.empty()) << c.problems.front();
  EXPECT_EQ(c.settings.system, kEthanolWater);
  EXPECT_EQ(c.settings.mode, kLabMode);
  EXPECT_EQ(c.settings.F_Lh, 45.0);
  EXPECT_EQ(c.settings.zF, 0.15);
  EXPECT_EQ(c.settings.TF_C, 25.0);
  EXPECT_EQ(c.settings.R, 2.87);
  EXPECT_EQ(c.settings.stages, 7) << "a whole number written as a real";
  EXPECT_EQ(c.stages_as_read, 7.0);
  EXPECT_EQ(c.settings.reboiler_power_kW, 21.1);
  EXPECT_EQ(c.settings.reboiler_efficiency_pct, 55.0);
}

TEST(CaseCheck, EachValueThatCannotRunIsNamed) {
  const struct {
    const char* name;
    std::string_view system, mode;
    std::string numbers;
    std::vector<std::string> problems;  // whole messages, in column order
  } cases[] = {
      {"unknown system: the numbers are still read, no range applies",
       "Benzene",
       kLabMode,
       "45,0.15,25,2.87,7,21.1,abc",
       {"column \"system\": unknown system \"Benzene\" (use \"Ethanol-Water System\", "
        "\"Methanol-Isopropanol System\", or a pair by its compounds, as \"acetone/water\")",
        "column \"Qreb_eff_set\": \"abc\" is not a number"}},
      {"unknown mode",
       kEthanolWater,
       "Lab",
       kLabRow,
       {"column \"mode\": unknown mode \"Lab\" (use \"Lab Simulation\" or \"Design Simulation\")"}},
      {"unreadable, empty and not-a-number texts",
       kEthanolWater,
       kLabMode,
       "abc,,nan,2.87,7,21.1,55",
       {"column \"F_Lh\": \"abc\" is not a number (allowed 15-100)",
        "column \"zF\": \"\" is not a number (allowed 0.1-0.6)",
        "column \"TF\": \"nan\" is not a number (allowed 20-49)"}},
      {"the Lab ranges of the case's own system",
       kEthanolWater,
       kLabMode,
       "45,0.15,60,3.8,7,21.1,55",
       {"column \"TF\": 60 is outside the allowed range 20-49 for Lab Simulation, "
        "Ethanol-Water System",
        "column \"R\": 3.8 is outside the allowed range 0.5-3.5 for Lab Simulation, "
        "Ethanol-Water System"}},
      {"an infinite value, against the Design ranges",
       kEthanolWater,
       kDesignMode,
       "45,0.15,25,inf,7,21.1,55",
       {"column \"R\": inf is outside the allowed range 0.5-5 for Design Simulation, "
        "Ethanol-Water System"}},
      {"stages outside the range",
       kMethanolIsopropanol,
       kLabMode,
       "45,0.44,25,1.5,10.5,23,55",
       {"column \"Na\": 10.5 is outside the allowed range 5-10 for Lab Simulation, "
        "Methanol-Isopropanol System"}},
      {"stages not whole",
       kMethanolIsopropanol,
       kLabMode,
       "45,0.44,25,1.5,6.99,23,55",
       {"column \"Na\": 6.99 is not a whole number of stages"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Numbers n = numbers(c.numbers);
    EXPECT_EQ(check_case(c.system, c.mode, n.view()).problems, c.problems);
  }
  // The value refused for one system runs for the other, whose Lab reflux goes to 4.
  EXPECT_TRUE(check_case(kMethanolIsopropanol, kLabMode, numbers("45,0.44,25,3.8,7,23,55").view())
                  .problems.empty());
}

TEST(CaseCheck, QuotedTextsAreEscapedAndCut) {
  const struct {
    std::string text;
    std::size_t shown;
    std::string echoed;
  } cases[] = {
      {"plain", 40, "plain"},
      {"a\x1b]0;x\x07\n\x7f", 40, "a\\x1b]0;x\\x07\\x0a\\x7f"},
      {std::string(50, 'A'), 40, std::string(40, 'A') + "... (50 bytes)"},
      // "é" is two bytes: a cut between them moves before the character.
      {"abc\xC3\xA9xyz", 4, "abc... (8 bytes)"},
      {"abc\xC3\xA9xyz", 5, "abc\xC3\xA9... (8 bytes)"},
      // Bytes that are not UTF-8 (a lone continuation, a cut character, an overlong form, a
      // UTF-16 text's zero bytes) reach no terminal as they are.
      {"a\x80"
       "b\xC3",
       40, "a\\x80b\\xc3"},
      {"\xC0\xAF", 40, "\\xc0\\xaf"},
      {std::string("m\0o", 3), 40, "m\\x00o"},
      // Characters that turn a line around or hide in it are named by their code point.
      {"evil\xE2\x80\xAE"
       "fdp.exe",
       40, "evil\\u202efdp.exe"},
      {"\xC2\x9B"
       "31m",
       40, "\\u009b31m"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82", 40,
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(echo_text(c.text, c.shown), c.echoed) << c.text;
}

}  // namespace
}  // namespace velmora
