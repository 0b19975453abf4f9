// SystemChooser driven from the keyboard: typing filters the list, Return and the opened list
// choose, a text that names nothing changes nothing.
#include "ui/system_chooser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "thermo/systems.hpp"
#include "tk_env.hpp"

namespace velmora {
namespace {

using test::erase_all;
using test::focus_on;
using test::press;
using test::settle;
using test::tk;
using test::type_text;

class SystemChooserTest : public test::TkTest {
 protected:
  // Builds the chooser with a callback that records every name it reports, then packs it and
  // settles so the widget is mapped before any test types into it.
  void SetUp() override {
    test::TkTest::SetUp();
    chooser_ =
        std::make_unique<SystemChooser>(tk(), parent(), "Binary Distillation System",
                                        [this](const std::string& s) { chosen_.push_back(s); });
    tk().call({"pack", chooser_->path()});
    settle();
  }
  // The chooser is reset before the base teardown runs, so its widget goes while the Tk
  // environment it was built in still exists.
  void TearDown() override {
    chooser_.reset();
    test::TkTest::TearDown();
  }
  // Erasing before typing makes each call start from an empty field, whatever name is currently
  // chosen.
  void type(const std::string& text) {
    focus_on(chooser_->entry());
    erase_all(chooser_->entry());
    type_text(chooser_->entry(), text);
  }
  std::string text() { return tk().call({chooser_->entry(), "get"}); }
  // Computes the expected filter from the core's own list and match rule, keeping the core's
  // order, so the chooser is checked against that rule.
  std::vector<std::string> names_matching(const std::string& typed) {
    std::vector<std::string> out;
    for (const BinarySystem* sys : all_systems())
      if (system_matches(*sys, typed)) out.emplace_back(sys->name);
    return out;
  }
  std::unique_ptr<SystemChooser> chooser_;
  std::vector<std::string> chosen_;
};

TEST_F(SystemChooserTest, ListsEverySystemInTheCoresOrder) {
  std::vector<std::string> all;
  for (const BinarySystem* sys : all_systems()) all.emplace_back(sys->name);
  // At start both the full option list and the shown list hold every system, and the first one is
  // chosen.
  EXPECT_EQ(chooser_->options(), all);
  EXPECT_EQ(chooser_->shown(), all);
  EXPECT_EQ(chooser_->get(), all.front());
  EXPECT_EQ(text(), all.front());
}

TEST_F(SystemChooserTest, MatchesEveryWordOfTheTextInAnyNameCaseIgnored) {
  const BinarySystem& ipa = kMethanolIsopropanolSystem;
  struct Case {
    const char* typed;
    bool matches;
  };
  // Each case pairs a text with whether the methanol and isopropanol system should match it; an
  // empty text matches, and one unknown word such as "xyz" fails the whole text.
  const Case cases[] = {
      {"", true},
      {"isoprop", true},
      {"ISOPROPANOL methanol", true},
      {"isopropanol / methanol", true},
      {"methanol + isopropanol", true},
      {"MeOH", true},
      {"ethanol water", false},
      {"isopropanol xyz", false},
  };
  for (const Case& c : cases) EXPECT_EQ(system_matches(ipa, c.typed), c.matches) << c.typed;
}

TEST_F(SystemChooserTest, TypingFiltersAndReturnChoosesTheFirstMatch) {
  type("isoprop");
  EXPECT_EQ(chooser_->shown(), names_matching("isoprop"));
  // Asserting here keeps front() from running on an empty list.
  ASSERT_FALSE(chooser_->shown().empty());
  const std::string first = chooser_->shown().front();
  press(chooser_->entry(), "Return");
  settle();
  EXPECT_EQ(chooser_->get(), first);
  EXPECT_EQ(chosen_, std::vector<std::string>{first});
  EXPECT_EQ(text(), first);
  // Chosen, the list offers everything again.
  EXPECT_EQ(chooser_->shown(), chooser_->options());
}

TEST_F(SystemChooserTest, DownOpensTheFilteredListAndReturnInItChooses) {
  type("water");
  const std::vector<std::string> shown = chooser_->shown();
  ASSERT_FALSE(shown.empty());
  press(chooser_->entry(), "Down");
  const std::string list = chooser_->entry() + ".popdown.f.l";
  // Waits until focus moves into the opened list, since the list does not open at once.
  ASSERT_TRUE(test::run_until([&] { return tk().call({"focus"}) == list; }));
  // The list starts on its first item; Down steps to the next where there is one.
  const std::size_t pick = shown.size() > 1 ? 1 : 0;
  if (pick == 1) press(list, "Down");
  press(list, "Return");
  settle();
  EXPECT_EQ(chooser_->get(), shown[pick]);
  EXPECT_EQ(chosen_, std::vector<std::string>{shown[pick]});
}

TEST_F(SystemChooserTest, TypingAfterEnteringTheFieldReplacesTheChosenName) {
  // As a user does: Tab or a click into the field, then the pair's name, no erasing first.
  focus_on(chooser_->entry());
  settle();
  type_text(chooser_->entry(), "isoprop");
  // The field holds only the typed text, so the chosen name was replaced rather than extended.
  EXPECT_EQ(text(), "isoprop");
  press(chooser_->entry(), "Return");
  settle();
  EXPECT_EQ(chooser_->get(), names_matching("isoprop").front());
}

TEST_F(SystemChooserTest, TextThatNamesNothingChangesNothing) {
  const std::string before = chooser_->get();
  // Each key is tried from a fresh nonmatching text, and each must restore the chosen name and the
  // full list.
  for (const char* key : {"Return", "Escape"}) {
    type("no such pair");
    EXPECT_TRUE(chooser_->shown().empty());
    press(chooser_->entry(), key);
    settle();
    EXPECT_EQ(chooser_->get(), before) << key;
    EXPECT_EQ(text(), before) << key;
    EXPECT_EQ(chooser_->shown(), chooser_->options()) << key;
  }
  // Leaving the field puts the name back too.
  type("isoprop");
  test::leave_field();
  EXPECT_EQ(text(), before);
  // The callback never fired across all of these attempts.
  EXPECT_TRUE(chosen_.empty());
}

}  // namespace
}  // namespace velmora
