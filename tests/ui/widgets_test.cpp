// Dropdown, NumberInput and FilenameInput driven through the interpreter: typed keys, focus
// changes and menu invocations, with the events pumped as the event loop would.
#include "ui/widgets.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "tk_env.hpp"

namespace velmora {
namespace {

using test::erase_all;
using test::focus_on;
using test::in_state;
using test::leave_field;
using test::settle;
using test::tk;
using test::type_text;

Number I(long long n) {
  return Number::integer(n);
}
Number R(double v) {
  return Number::real(v);
}

// Through TkTest each test gets a fresh frame packed in ".", and TearDown destroys the frame with
// the widgets built in it.
class NumberInputTest : public test::TkTest {};
class FilenameInputTest : public test::TkTest {};
class DropdownTest : public test::TkTest {};

// ----- NumberInput: typing, the live message, and what leaving the entry writes back -------

struct TypedNumberCase {
  Number default_value, minimum, maximum;
  std::string typed;
  std::string live_error;     // shown while the entry still has the focus
  std::string after_leaving;  // also the text that get() leaves
  // Compared with EXPECT_DOUBLE_EQ, so a real such as 0.1 matches the widget's parse.
  double value;               // get() on the typed text
};

TEST_F(NumberInputTest, TypedTextIsCheckedLiveAndForcedIntoRangeOnLeaving) {
  // Unreadable text ("abc", "nan", "1.2.3") falls back to the default 45 on leaving, while
  // readable text outside the range is clamped. "150" becomes 100, "-20" becomes 15, and "inf"
  // counts as above the range and becomes 100.
  const TypedNumberCase cases[] = {
      {I(45), I(15), I(100), "abc", "Invalid Number", "45", 45},
      {I(45), I(15), I(100), "", "Empty", "45", 45},  // an emptied entry says so
      {I(45), I(15), I(100), "150", "Range: 15-100", "100", 100},
      {I(45), I(15), I(100), "15", "", "15", 15},
      {I(45), I(15), I(100), "100", "", "100", 100},
      {I(45), I(15), I(100), "14.999", "Range: 15-100", "15", 15},
      {I(45), I(15), I(100), "1e2", "", "1e2", 100},  // in range: kept as written
      {I(45), I(15), I(100), "-20", "Range: 15-100", "15", 15},
      {I(45), I(15), I(100), "inf", "Range: 15-100", "100", 100},
      {I(45), I(15), I(100), "nan", "Invalid Number", "45", 45},
      {I(45), I(15), I(100), "1.2.3", "Invalid Number", "45", 45},
      {R(0.15), R(0.1), R(0.6), "0.05", "Range: 0.1-0.6", "0.1", 0.1},
      {R(0.15), R(0.1), R(0.6), "0.6", "", "0.6", 0.6},
      // A default outside the bounds is written back as it is.
      {R(0.15), R(0.2), R(0.7), "", "Empty", "0.15", 0.15},
      // A decimal comma is a decimal point, and is written back as one.
      {R(0.15), R(0.1), R(0.6), "0,25", "", "0.25", 0.25},
      {R(0.15), R(0.1), R(0.6), "0,05", "Range: 0.1-0.6", "0.1", 0.1},
      {R(0.15), R(0.1), R(0.6), "1,2,3", "Invalid Number", "0.15", 0.15},
      {R(0.15), R(0.1), R(0.6), "0,2.5", "Invalid Number", "0.15", 0.15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\" within " + number_text(c.minimum) + "-" +
                 number_text(c.maximum));
    // A fresh NumberInput per case, so no text or message from an earlier case is seen.
    NumberInput in(tk(), parent(), c.default_value, c.minimum, c.maximum, "Value");
    tk().call({"pack", in.path()});
    // Key events reach only the window that holds the focus, so the entry takes it before any key
    // is sent.
    focus_on(in.entry());
    EXPECT_TRUE(in.has_focus());
    // The default text "45" is removed key by key, so the entry then holds exactly what is typed.
    erase_all(in.entry());
    type_text(in.entry(), c.typed);
    // If a key were refused or altered, every later check in the case would be meaningless, so the
    // case stops here.
    ASSERT_EQ(in.entry_text(), c.typed);
    EXPECT_EQ(in.error_text(), c.live_error);
    // The invalid state is on exactly when a live message is shown.
    EXPECT_EQ(in_state(in.entry(), "invalid"), !c.live_error.empty());

    leave_field();
    EXPECT_FALSE(in.has_focus());
    // Leaving writes the forced value back. With "14.999" the entry now reads "15".
    EXPECT_EQ(in.entry_text(), c.after_leaving);
    EXPECT_EQ(in.error_text(), "");
    EXPECT_FALSE(in_state(in.entry(), "invalid"));
    EXPECT_FALSE(in_state(in.entry(), "focus"));

    // get() forces the typed text into range the same way.
    focus_on(in.entry());
    erase_all(in.entry());
    type_text(in.entry(), c.typed);
    // The focus is kept this time: get() alone performs the same write-back, clears the message
    // and returns the forced value.
    EXPECT_DOUBLE_EQ(in.get(), c.value);
    EXPECT_EQ(in.entry_text(), c.after_leaving);
    EXPECT_EQ(in.error_text(), "");
    EXPECT_FALSE(in_state(in.entry(), "invalid"));
    // The focus is moved away before the next case builds its own input.
    leave_field();
  }
}

TEST_F(NumberInputTest, APastedTextIsCheckedAtOnce) {
  // A paste comes with no key of its own: the check follows the text, not the keys.
  NumberInput in(tk(), parent(), I(45), I(15), I(100), "Feed Rate");
  const struct {
    const char* pasted;
    const char* error;
  } cases[] = {{"0.3\n0.4", "Invalid Number"}, {"500", "Range: 15-100"}, {"60", ""}};
  for (const auto& c : cases) {
    // The entry is emptied by its widget command, not by keys, so no key event comes before the
    // paste.
    tk().call({in.entry(), "delete", 0, "end"});
    tk().call({"clipboard", "clear"});
    // "0.3\n0.4" keeps its newline in the entry and cannot be read as one number, so it gets
    // Invalid Number.
    tk().call({"clipboard", "append", c.pasted});
    tk().call({"event", "generate", in.entry(), "<<Paste>>"});
    EXPECT_EQ(in.entry_text(), c.pasted);
    // No settle comes between the paste and this check, so the message must be set while the
    // <<Paste>> event is handled.
    EXPECT_EQ(in.error_text(), c.error) << c.pasted;  // no event loop turn in between
  }
}

TEST_F(NumberInputTest, ControlASelectsTheWholeTextSoTypingReplacesIt) {
  NumberInput number(tk(), parent(), I(45), I(15), I(100), "Feed Rate");
  FilenameInput name(tk(), parent(), "Name", "Data");
  tk().call({"pack", number.path()});
  tk().call({"pack", name.path()});
  struct Case {
    std::string entry, typed, after;
  } cases[] = {{number.entry(), "60", "60"}, {name.entry(), "Run2", "Run2"}};
  for (const Case& c : cases) {
    focus_on(c.entry);
    // The cursor is put at index 1 first: a selection from 0 to end then shows the whole text was
    // selected, not just the part from the cursor on.
    tk().call({c.entry, "icursor", 1});
    // The key is a with -state 4, the combination the test's name calls Control-A.
    tk().call({"event", "generate", c.entry, "<KeyPress>", "-keysym", "a", "-state", 4});
    settle();
    EXPECT_EQ(tk().call({c.entry, "selection", "present"}), "1") << c.entry;
    EXPECT_EQ(tk().call({c.entry, "index", "sel.first"}), "0");
    EXPECT_EQ(tk().call({c.entry, "index", "sel.last"}), tk().call({c.entry, "index", "end"}));
    // Typing over the selection replaces it, so the result is exactly the typed text and not the
    // old text with it inserted.
    type_text(c.entry, c.typed);
    EXPECT_EQ(tk().call({c.entry, "get"}), c.after);
  }
}

TEST_F(NumberInputTest, ValidTextClearsAnEarlierError) {
  NumberInput in(tk(), parent(), I(45), I(15), I(100), "Feed Rate");
  tk().call({"pack", in.path()});
  focus_on(in.entry());
  erase_all(in.entry());
  type_text(in.entry(), "5");
  EXPECT_EQ(in.error_text(), "Range: 15-100");
  // "5" is below 15 and shows the range message; with "0" the text is "50", in range, and the next
  // key clears the message.
  type_text(in.entry(), "0");  // now "50"
  EXPECT_EQ(in.error_text(), "");
  EXPECT_FALSE(in_state(in.entry(), "invalid"));
}

TEST_F(NumberInputTest, GetClampsTextLeftInTheEntry) {
  NumberInput in(tk(), parent(), I(45), I(15), I(100), "Feed Rate");
  // "150" is written straight into the entry's textvariable, bypassing the key checks, so get() is
  // the only step that sees it. It returns 100 and writes "100" back.
  tk().call({"set", tk().call({in.entry(), "cget", "-textvariable"}), "150"});
  EXPECT_DOUBLE_EQ(in.get(), 100.0);
  EXPECT_EQ(in.entry_text(), "100");
}

TEST_F(NumberInputTest, CaptionShowsBoundsAndUnitOnlyWhenAsked) {
  NumberInput plain(tk(), parent(), I(45), I(15), I(100), "Feed Rate");
  EXPECT_EQ(plain.caption(), "Feed Rate");
  EXPECT_EQ(tk().call({plain.label(), "cget", "-text"}), "Feed Rate");
  EXPECT_EQ(plain.entry_text(), "45");

  auto shown = [](const char* unit) {
    // The unit is appended as given, so " L/h" brings its own space and "°C" sits against the
    // bound.
    NumberInput::Options o;
    o.display_bounds = true;
    o.unit = unit;
    return o;
  };
  NumberInput rate(tk(), parent(), I(45), I(15), I(100), "Feed Rate", shown(" L/h"));
  EXPECT_EQ(rate.caption(), "Feed Rate (15-100 L/h)");
  NumberInput temp(tk(), parent(), I(25), I(20), I(90), "Feed Temperature", shown("°C"));
  EXPECT_EQ(temp.caption(), "Feed Temperature (20-90°C)");
  NumberInput fraction(tk(), parent(), R(0.15), R(0.1), R(0.6), "Feed EtOH mole fraction",
                       shown(""));
  EXPECT_EQ(fraction.caption(), "Feed EtOH mole fraction (0.1-0.6)");
  EXPECT_EQ(fraction.entry_text(), "0.15");
  // The width is left at its Options default here, and the entry shows it as 30.
  EXPECT_EQ(tk().call({fraction.entry(), "cget", "-width"}), "30");
}

TEST_F(NumberInputTest, UpdateBoundsClampsTheTextAndWritesTheCaptionWithItsUnit) {
  NumberInput in(tk(), parent(), I(45), I(15), I(100), "Feed Rate",
                 {.display_bounds = true, .unit = " L/h", .command = {}});
  in.set(I(100));
  // The text 100 is above the new maximum 83, so it is clamped and written as "83".
  in.update_bounds(I(28), I(83));
  EXPECT_EQ(in.caption(), "Feed Rate (28-83 L/h)");
  EXPECT_EQ(in.entry_text(), "83");
  // Mixed kinds are each written in their own form: 0.5 as a real, 1000 as an integer.
  in.update_bounds(R(0.5), I(1000));
  EXPECT_EQ(in.caption(), "Feed Rate (0.5-1000 L/h)");
  EXPECT_EQ(in.entry_text(), "83");  // fits: stays as written

  // The caption of update_label is kept by later bounds.
  in.update_label("Feed MeOH flow");
  EXPECT_EQ(in.caption(), "Feed MeOH flow (0.5-1000 L/h)");
  in.update_bounds(I(40), I(80));
  EXPECT_EQ(in.caption(), "Feed MeOH flow (40-80 L/h)");
  EXPECT_EQ(in.entry_text(), "80");

  // Without display_bounds the caption stays the bare label through both calls.
  NumberInput plain(tk(), parent(), I(7), I(5), I(10), "Number of Stages");
  plain.update_label("Stages");
  EXPECT_EQ(plain.caption(), "Stages");
  plain.update_bounds(I(5), I(50));
  EXPECT_EQ(plain.caption(), "Stages");
}

TEST_F(NumberInputTest, UpdateBoundsOnAnUnreadableTextWritesTheDefault) {
  NumberInput in(tk(), parent(), I(45), I(15), I(100), "Feed Rate");
  // Unreadable text gives update_bounds nothing to clamp, so it writes the default instead.
  tk().call({"set", tk().call({in.entry(), "cget", "-textvariable"}), "x"});
  in.update_bounds(I(50), I(60));  // the default 45 is written even below the new minimum
  EXPECT_EQ(in.entry_text(), "45");
}

TEST_F(NumberInputTest, SetKeepsTheKindOfTheValue) {
  NumberInput in(tk(), parent(), I(45), I(15), I(100), "Feed Rate");
  in.set(I(45));
  EXPECT_EQ(in.entry_text(), "45");
  // A real keeps its decimal even when whole: 45.0 is written "45.0", not "45".
  in.set(R(45.0));
  EXPECT_EQ(in.entry_text(), "45.0");
  in.set(R(21.1));
  EXPECT_EQ(in.entry_text(), "21.1");
  // update_default writes the new default into the entry as well. Here it reads "50.0", and the
  // stored default is no longer an integer.
  in.update_default(I(50));
  EXPECT_EQ(in.entry_text(), "50.0");
  EXPECT_FALSE(in.default_value().is_integer);
}

TEST_F(NumberInputTest, SetAndUpdateDefaultOutsideTheBoundsThrowAndChangeNothing) {
  NumberInput in(tk(), parent(), I(45), I(15), I(100), "Feed Rate");
  // 60 is a valid starting point; the rejected calls below must leave it as it is.
  in.set(I(60));
  try {
    in.set(I(101));
    FAIL() << "set(101) did not throw";
  } catch (const BoundsError& e) {
    // The set message writes the integer argument as 101, while the update_default message below
    // writes its integer 200 as "200.0".
    EXPECT_STREQ(e.what(),
                 "New Value is outside of currently set bounds\nNew Value:101\nBounds: 15-100");
  }
  // A real below the minimum 15 is rejected just as an integer above 100 is.
  EXPECT_THROW(in.set(R(14.5)), BoundsError);
  try {
    in.update_default(I(200));
    FAIL() << "update_default(200) did not throw";
  } catch (const BoundsError& e) {
    EXPECT_STREQ(e.what(),
                 "New Default is outside of currently set bounds\nNew Default:200.0\n"
                 "Bounds: 15-100");
  }
  // Both throws happen before anything is changed: the text stays "60", and the default stays the
  // integer 45.
  EXPECT_EQ(in.entry_text(), "60");
  EXPECT_DOUBLE_EQ(in.default_value().value, 45.0);
  EXPECT_TRUE(in.default_value().is_integer);
}

TEST_F(NumberInputTest, CommandGetsTheValueAfterAValidKeyOnly) {
  std::vector<double> calls;
  NumberInput in(tk(), parent(), I(45), I(15), I(100), "Feed Rate",
                 {.width = 30, .display_bounds = false, .unit = "", .command = [&calls](double v) {
                    calls.push_back(v);
                  }});
  tk().call({"pack", in.path()});
  focus_on(in.entry());
  erase_all(in.entry());  // "4" is below the range, then empty: no call
  // Calls from erasing "45" are dropped, so only the keys typed below are counted.
  calls.clear();
  // "6" is below 15, so no call. "62" is in range and gives one call with 62. "62x" is invalid, so
  // the count stays at 1.
  type_text(in.entry(), "6");
  EXPECT_TRUE(calls.empty());
  type_text(in.entry(), "2");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_DOUBLE_EQ(calls[0], 62.0);
  type_text(in.entry(), "x");
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(NumberInputTest, DisableStopsTypingAndGreysTheText) {
  NumberInput in(tk(), parent(), I(45), I(15), I(100), "Feed Rate");
  tk().call({"pack", in.path()});
  in.disable();
  EXPECT_TRUE(in_state(in.entry(), "disabled"));
  // A disabled NumberInput turns its text grey; enable sets it back to black.
  EXPECT_EQ(tk().call({in.entry(), "cget", "-foreground"}), "grey");
  focus_on(in.entry());
  // Keys are ignored while disabled, so the text stays "45".
  type_text(in.entry(), "9");
  EXPECT_EQ(in.entry_text(), "45");
  in.set(I(50));  // the program may still write it
  EXPECT_EQ(in.entry_text(), "50");
  in.enable();
  EXPECT_FALSE(in_state(in.entry(), "disabled"));
  EXPECT_EQ(tk().call({in.entry(), "cget", "-foreground"}), "black");
}

TEST_F(NumberInputTest, PendingChecksDieWithTheWidget) {
  // Two inputs with a pending check and command each; one is destroyed before they are due.
  std::vector<double> kept_calls, freed_calls;
  // Each input gets its own vector, so a call from the freed input would show up apart from the
  // kept one's.
  auto make = [this](std::vector<double>& calls) {
    return std::make_unique<NumberInput>(
        tk(), parent(), I(45), I(15), I(100), "Feed Rate",
        NumberInput::Options{
            .width = 30, .display_bounds = false, .unit = "", .command = [&calls](double v) {
              calls.push_back(v);
            }});
  };
  auto kept = make(kept_calls);
  auto freed = make(freed_calls);
  for (NumberInput* in : {kept.get(), freed.get()}) {
    // Both inputs get a pending check and command before any event loop turn, so both are still
    // pending when freed is reset.
    in->validate();
    in->command_handler_delay();
  }
  freed.reset();
  settle();  // nothing may run on the freed widget
  // The kept input's command runs once with its text 45; the freed input's never runs.
  EXPECT_EQ(kept_calls, std::vector<double>{45.0});
  EXPECT_TRUE(freed_calls.empty());
}

// ----- FilenameInput -------------------------------------------------------------------------

TEST_F(FilenameInputTest, NamesAreCheckedInOrderAndBadNamesGiveWayToTheDefault) {
  // Twenty-five characters exactly, the default limit; one more character goes over it.
  const std::string c25(25, 'a');
  struct Case {
    std::string typed;
    std::string error;
  };
  // The last case both has a space and runs past the limit, yet reports the character rule, so
  // characters are checked before length.
  const Case cases[] = {
      {"Run_01", ""},
      {"A-b_9", ""},
      {"run 1", "Use only (A-Z), (0-9), (-), (_)"},
      {"run.1", "Use only (A-Z), (0-9), (-), (_)"},
      {c25, ""},
      {c25 + "b", "Exceeds 25 Character Limit"},
      {c25 + " b", "Use only (A-Z), (0-9), (-), (_)"},  // characters are looked at first
      {"", "Empty Filename"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    FilenameInput in(tk(), parent(), "Enter Simulation File Name", "Data");
    tk().call({"pack", in.path()});
    focus_on(in.entry());
    erase_all(in.entry());
    type_text(in.entry(), c.typed);
    ASSERT_EQ(in.entry_text(), c.typed);
    EXPECT_EQ(in.error_text(), c.error);
    EXPECT_EQ(in_state(in.entry(), "invalid"), !c.error.empty());

    leave_field();
    EXPECT_FALSE(in.has_focus());
    // On leaving, a name with an error gives way to the default "Data"; a valid name stays as
    // typed.
    EXPECT_EQ(in.entry_text(), c.error.empty() ? c.typed : "Data");
    EXPECT_EQ(in.error_text(), "");
    EXPECT_FALSE(in_state(in.entry(), "invalid"));
    EXPECT_FALSE(in_state(in.entry(), "focus"));
  }
}

TEST_F(FilenameInputTest, GetChecksAndReturnsTheTextAsTyped) {
  FilenameInput in(tk(), parent(), "Enter Simulation File Name", "Data");
  EXPECT_EQ(tk().call({in.label(), "cget", "-text"}), "Enter Simulation File Name");
  EXPECT_EQ(in.get(), "Data");
  in.set("My-Run");
  EXPECT_EQ(in.get(), "My-Run");
  in.set("my run");
  // Unlike leaving the entry, get() puts no default in place: it returns the bad name and only
  // shows the message.
  EXPECT_EQ(in.get(), "my run");  // returned unchanged, with the error shown
  EXPECT_EQ(in.error_text(), "Use only (A-Z), (0-9), (-), (_)");
  EXPECT_TRUE(in_state(in.entry(), "invalid"));
}

TEST_F(FilenameInputTest, LimitIsTheWidgets) {
  // The fifth argument is the widget's own limit, which the message then quotes in place of 25.
  FilenameInput in(tk(), parent(), "Name", "Data", 5);
  in.set("abcdef");
  in.get();
  EXPECT_EQ(in.error_text(), "Exceeds 5 Character Limit");
}

TEST_F(FilenameInputTest, SetWorksWhileDisabledAndDisableKeepsTheColour) {
  FilenameInput in(tk(), parent(), "Name", "Data");
  // The colour is read before disable; unlike NumberInput, FilenameInput keeps it.
  const std::string colour = tk().call({in.entry(), "cget", "-foreground"});
  in.disable();
  EXPECT_TRUE(in_state(in.entry(), "disabled"));
  EXPECT_EQ(tk().call({in.entry(), "cget", "-foreground"}), colour);
  in.set("Second");
  EXPECT_EQ(in.entry_text(), "Second");
  in.enable();
  EXPECT_FALSE(in_state(in.entry(), "disabled"));
}

TEST_F(FilenameInputTest, UnreadableTextIsReportedAsCase5) {
  std::ostringstream diag;
  FilenameInput in(tk(), parent(), "Name", "Data", 25, 30, diag);
  tk().call({"destroy", in.entry()});  // lets the variable go without the entry re-making it
  // The variable is unset, then an entry with the same path is built without a textvariable, so
  // the text cannot be read.
  tk().call({"unset", in.filename_variable()});
  tk().call({"ttk::entry", in.entry()});
  // The unreadable text fails the check, writes "Case 5" to the diagnostic stream, and is reported
  // as an empty filename.
  EXPECT_FALSE(in.name_validation());
  EXPECT_EQ(diag.str(), "Case 5\n");
  EXPECT_EQ(in.error_text(), "Empty Filename");
  EXPECT_TRUE(in_state(in.entry(), "invalid"));
}

// ----- Dropdown ------------------------------------------------------------------------------

const std::vector<std::string> modes = {"Lab Simulation", "Design Simulation"};

TEST_F(DropdownTest, ListsTheItemsWithTheFirstSelected) {
  Dropdown d(tk(), parent(), modes, "Simulation Mode", 15);
  EXPECT_EQ(d.get(), "Lab Simulation");
  EXPECT_EQ(tk().call({d.label(), "cget", "-text"}), "Simulation Mode");
  EXPECT_EQ(tk().call({d.option_menu(), "cget", "-width"}), "15");
  // The menu's last index is 1, so both items are there, and with tearoff 0 item 1 is the second
  // mode.
  EXPECT_EQ(tk().call({d.menu(), "index", "end"}), "1");
  EXPECT_EQ(tk().call({d.menu(), "entrycget", 1, "-label"}), "Design Simulation");
  EXPECT_EQ(tk().call({d.menu(), "cget", "-tearoff"}), "0");

  Dropdown bare(tk(), parent(), modes, "");
  EXPECT_EQ(bare.label(), "");
  // With an empty label no label widget exists: label() is "" and the option menu is the only
  // child.
  EXPECT_EQ(tk().call({"winfo", "children", bare.path()}), bare.option_menu());
  bare.change_label("Mode");
  // change_label on a bare dropdown makes the label and packs it before the option menu.
  EXPECT_EQ(tk().call({"pack", "slaves", bare.path()}), bare.label() + " " + bare.option_menu());
}

TEST_F(DropdownTest, ChoosingCallsTheCommandEvenForTheSelectedItem) {
  std::vector<std::string> calls;
  Dropdown d(tk(), parent(), modes, "Simulation Mode", 15,
             [&calls](const std::string& s) { calls.push_back(s); });
  tk().call({d.menu(), "invoke", 0});
  // Choosing the item that is already selected still calls the command.
  tk().call({d.menu(), "invoke", 0});
  tk().call({d.menu(), "invoke", 1});
  EXPECT_EQ(calls,
            (std::vector<std::string>{"Lab Simulation", "Lab Simulation", "Design Simulation"}));
  EXPECT_EQ(d.get(), "Design Simulation");

  // set() changes the selection without calling the command, so the count stays at 3.
  d.set("Lab Simulation");
  EXPECT_EQ(d.get(), "Lab Simulation");
  EXPECT_EQ(calls.size(), 3u);
  d.change_label("Mode");
  EXPECT_EQ(tk().call({d.label(), "cget", "-text"}), "Mode");
}

TEST_F(DropdownTest, UpdateOptionsReplacesTheItemsWhichCallNoCommand) {
  int calls = 0;
  Dropdown d(tk(), parent(), modes, "Simulation Mode", 15,
             [&calls](const std::string&) { ++calls; });
  const std::vector<std::string> systems = {"Ethanol-Water System", "Methanol-Isopropanol System",
                                            "Third"};
  // The new items replace the old ones and the first becomes the selection. The menu now ends at
  // index 2.
  d.update_options(systems);
  EXPECT_EQ(d.options(), systems);
  EXPECT_EQ(d.get(), "Ethanol-Water System");
  EXPECT_EQ(tk().call({d.menu(), "index", "end"}), "2");
  tk().call({d.menu(), "invoke", 1});
  EXPECT_EQ(d.get(), "Methanol-Isopropanol System");
  // Choosing a replaced item changes the selection but never calls the command given at
  // construction.
  EXPECT_EQ(calls, 0);
}

TEST_F(DropdownTest, ReturnOnTheFocusedMenuOpensItsList) {
  Dropdown d(tk(), parent(), modes, "Simulation Mode");
  tk().call({"pack", d.path()});
  focus_on(d.option_menu());
  ASSERT_EQ(tk().call({"winfo", "ismapped", d.menu()}), "0");
  test::press(d.option_menu(), "Return");
  settle();
  EXPECT_EQ(tk().call({"winfo", "ismapped", d.menu()}), "1");
  // The menu button took the focus, and the open list took it from there.
  EXPECT_EQ(tk().call({"focus"}).rfind(d.option_menu(), 0), 0u);
  // The list is closed and its grab released, so it holds no input for the tests that follow.
  tk().call({d.menu(), "unpost"});
  tk().call({"grab", "release", d.menu()});
  settle();
}

// ----- Typed text is data, never a script ----------------------------------------------------

TEST_F(NumberInputTest, TypedTclCommandsAreNeverRun) {
  const velmora::testing::TempDir tmp{"velmora_typed"};
  const std::filesystem::path marker = tmp.path() / "ran";
  // Evaluated as Tcl, the brackets would run touch and create the marker file; the file's absence
  // at the end shows no text was ever run.
  const std::string attack = "[exec touch " + marker.string() + "]";

  NumberInput number(tk(), parent(), I(45), I(15), I(100), "Feed Rate");
  FilenameInput name(tk(), parent(), "Name", "Data");
  // The bracketed text is both the first item and the label, and "$tcl_version" would be
  // substituted if evaluated.
  Dropdown menu(tk(), parent(), {attack, "$tcl_version"}, attack, 15, [](const std::string&) {});
  tk().call({"pack", number.path(), name.path(), menu.path()});

  focus_on(number.entry());
  erase_all(number.entry());
  type_text(number.entry(), attack);
  EXPECT_EQ(number.entry_text(), attack);
  EXPECT_EQ(number.error_text(), "Invalid Number");
  leave_field();
  // Leaving replaced the unreadable text with the default, so get() returns 45.
  EXPECT_DOUBLE_EQ(number.get(), 45.0);

  focus_on(name.entry());
  erase_all(name.entry());
  type_text(name.entry(), attack);
  // get() checks the name but returns it unchanged, brackets and all.
  EXPECT_EQ(name.get(), attack);
  name.set(attack);
  leave_field();

  tk().call({menu.menu(), "invoke", 0});
  EXPECT_EQ(menu.get(), attack);
  tk().call({menu.menu(), "invoke", 1});
  EXPECT_EQ(menu.get(), "$tcl_version");
  // Deferred checks and commands run here, before the file is looked for.
  settle();
  EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace velmora
