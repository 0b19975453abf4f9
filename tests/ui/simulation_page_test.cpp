// The simulation page: start-up texts, range tables on mode and system changes, restore,
// and runs from the button through the plot window, the labels and the result files.
#include "ui/simulation_page.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app_env.hpp"
#include "column/labels.hpp"
#include "column/run.hpp"
#include "platform/folder_lock.hpp"
#include "support/files.hpp"
#include "ui/plot_window.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::settle;
using test::tk;

// "Run #{run}  Runtime: {seconds with three decimals}s", then "Saved in {folder}" on a line of
// its own.
bool success_text(const std::string& status, int run) {
  // Exactly two lines are accepted: the compare checks the ten characters "\nSaved in " at the
  // first break, the second find refuses a third line, and the folder must end in a slash.
  const auto line_end = status.find('\n');
  if (line_end == std::string::npos || status.compare(line_end, 10, "\nSaved in ") != 0 ||
      status.find('\n', line_end + 1) != std::string::npos || status.back() != '/')
    return false;
  const std::string text = status.substr(0, line_end);
  const std::string head = "Run #" + std::to_string(run) + "  Runtime: ";
  // The size check wants at least six characters after the head, since "0.000s" is the shortest
  // runtime this form allows.
  if (text.rfind(head, 0) != 0 || text.size() < head.size() + 6 || text.back() != 's') return false;
  // t is the runtime without the head and the trailing 's'. For "Run #1  Runtime: 12.345s", t is
  // "12.345": the dot is at 2 with three digits after it and every other character is a digit, so
  // the text passes, while "12.34s" fails the three-decimal check.
  const std::string t = text.substr(head.size(), text.size() - head.size() - 1);
  const auto dot = t.find('.');
  if (dot == std::string::npos || dot == 0 || t.size() - dot - 1 != 3) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (i != dot && !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  return true;
}

// A copy of each yes/no question the page asked, kept so a test can check its title, text, detail
// and default button after the run.
struct Question {
  std::string title, text, detail;
  bool default_yes = true;
};

// Each test gets a fresh temporary results base, the page's solver output captured in out_, and
// every question recorded in questions_ and answered from answers_ in order.
class SimulationPageTest : public test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    tmp_.emplace("velmora_page_test");
    base_ = tmp_->path();
    // The base is stored with a trailing slash; the results of a run named Data then land in
    // base_/Results/Velmora_Data, the path folder() builds.
    app().app_state().results_base_folder = base_.string() + "/";
    page().set_output(out_);
    page().set_ask([this](const YesNoQuestion& q) {
      questions_.push_back({q.title, q.text, q.detail, q.default_yes});
      // An empty queue answers yes, so a test that sets no answers lets every question through.
      if (answers_.empty()) return true;
      const bool a = answers_.front();
      answers_.pop_front();
      return a;
    });
  }
  void TearDown() override {
    // The app is torn down before the temporary folder is removed.
    AppTest::TearDown();
    tmp_.reset();
  }

  SimulationPage& page() { return app().simulation_page(); }
  AppState& state() { return app().app_state(); }
  std::string info() { return tk().call({page().status_label(), "cget", "-text"}); }
  // Both colours go through winfo rgb, so the comparison with yellow() holds whether the label
  // names its colour by word or by hex.
  std::string info_background() {
    return tk().call({"winfo", "rgb", page().status_label(),
                      tk().call({page().status_label(), "cget", "-background"})});
  }
  std::string yellow() { return tk().call({"winfo", "rgb", ".", "yellow"}); }

  // Chooses an item of a menu the way a click on it does.
  // Names the system in the chooser and presses Return, as a user does.
  void choose(SystemChooser& c, const std::string& name) {
    // The name is set straight into the chooser's entry and Return commits it, so the page applies
    // the system as it would for a typed name.
    test::focus_on(c.entry());
    tk().call({c.entry(), "set", name});
    test::press(c.entry(), "Return");
    settle();
  }
  void choose(Dropdown& d, const std::string& item) {
    // Menu entries are invoked by index, so an item's place in options() must match its place in
    // the menu; an item that is not offered fails the test here instead of invoking a wrong entry.
    const auto& items = d.options();
    const auto it = std::find(items.begin(), items.end(), item);
    ASSERT_NE(it, items.end()) << item;
    tk().call({d.menu(), "invoke", static_cast<int>(it - items.begin())});
    settle();
  }
  // Writes a text into an input as a user does: focus, erase, type, leave.
  void enter(NumberInput& input, const std::string& text) {
    // Leaving the field matters: on leaving, the entry may put a value of its own in place of the
    // typed text, as the Tab test further down shows.
    test::focus_on(input.entry());
    test::erase_all(input.entry());
    test::type_text(input.entry(), text);
    test::leave_field();
  }
  // Settling after the invoke lets the run's window, labels and files appear before any check
  // looks at them.
  void run() {
    tk().call({page().start_button(), "invoke"});
    settle();
  }
  // The seven inputs in the order of the input table.
  std::vector<NumberInput*> inputs() {
    // The order matches kStartCaptions and kStartTexts, which captions() and texts() are compared
    // against.
    return {&page().feed_flow_input(),
            &page().feed_composition_input(),
            &page().feed_temperature_input(),
            &page().reboiler_power_input(),
            &page().reflux_ratio_input(),
            &page().reboiler_efficiency_input(),
            &page().stages_input()};
  }
  std::vector<std::string> captions() {
    std::vector<std::string> v;
    for (auto* i : inputs()) v.push_back(i->caption());
    return v;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> v;
    for (auto* i : inputs()) v.push_back(i->entry_text());
    return v;
  }
  // Items on the column picture other than the picture itself.
  int label_count() {
    // All canvas items minus those tagged "diagram": 0 while only the column picture is drawn, 17
    // after a successful run.
    const auto all =
        tcl::split_list(tk().get(), tk().call_obj({page().column_canvas(), "find", "all"}).get());
    const auto pic = tcl::split_list(
        tk().get(), tk().call_obj({page().column_canvas(), "find", "withtag", "diagram"}).get());
    return static_cast<int>(all.size() - pic.size());
  }
  // Open toplevels titled "Distillation Plots".
  int plot_windows() {
    // Only children of "." that are their own toplevel and carry the plot title count, so the plot
    // window's inner widgets and the main window's other children are left out.
    int n = 0;
    for (const auto& w :
         tcl::split_list(tk().get(), tk().call_obj({"winfo", "children", "."}).get()))
      if (tk().call({"winfo", "toplevel", w}) == w &&
          tk().call({"wm", "title", w}) == "Distillation Plots")
        ++n;
    return n;
  }
  // The button counts as enabled unless its ttk state holds disabled.
  bool restore_enabled() { return !test::in_state(page().restore_button(), "disabled"); }
  // For the name "Data" this gives base_/Results/Velmora_Data, the folder the status line names
  // after a run.
  fs::path folder(const std::string& name) { return base_ / "Results" / ("Velmora_" + name); }
  // The Design settings under which the column cannot be solved.
  void enter_failing_settings() {
    // Design mode comes first: under the Lab ranges, values such as 135 L/h or 43 stages would be
    // replaced with a bound when the field is left.
    choose(page().mode_select(), "Design Simulation");
    enter(page().feed_flow_input(), "135");
    enter(page().feed_composition_input(), "0.15");
    enter(page().feed_temperature_input(), "70");
    enter(page().reflux_ratio_input(), "2.74");
    enter(page().stages_input(), "43");
    enter(page().reboiler_power_input(), "798.9");
    enter(page().reboiler_efficiency_input(), "55");
  }

  std::optional<velmora::testing::TempDir> tmp_;
  fs::path base_;
  std::ostringstream out_;
  std::deque<bool> answers_;
  std::vector<Question> questions_;
};

// The Lab ranges of the Ethanol-Water system as the page shows them at start-up; the Lab feed
// temperature range of 20-90 differs from the 20-49 a later mode change applies.
const std::vector<std::string> kStartCaptions = {
    "Feed Rate (15-100 L/h)",          "Feed EtOH mole fraction (0.1-0.6)",
    "Feed Temperature (20-90\u00b0C)", "Reboiler Power (10-60 kW)",
    "Reflux Ratio (0.5-3.5)",          "Reboiler Efficiency (50-60%)",
    "Number of Stages (5-10)"};
// The entry texts at start-up, in the same order as the captions.
const std::vector<std::string> kStartTexts = {"45", "0.15", "25", "21.1", "2.87", "55", "7"};

// Every failed save of a run stays on the status line, above the last text.
TEST(SaveStatusShown, KeepsEachFailureAboveTheLastText) {
  // Each case lists the outcomes of one run in order. A success alone gains the "Saved in" line;
  // an error before a success makes the whole text an error with the failure above the success;
  // with no success among them, the failures stand alone and no folder line is added.
  const Outcome picture{Severity::error, "Disk Full, Graphical Result for Run 2 Not Saved!"};
  const Outcome book{
      Severity::error,
      "Disk Full, Numerical Result for Run 2 Not Saved!\nPlease Free Space on the Disk!"};
  const Outcome saved{Severity::ok, "Run #2  Runtime: 1.000s"};
  const struct {
    std::vector<Outcome> statuses;
    Outcome shown;
  } cases[] = {
      {{saved}, {Severity::ok, "Run #2  Runtime: 1.000s\nSaved in ~/R"}},
      {{picture, saved},
       {Severity::error, picture.text + "\nRun #2  Runtime: 1.000s\nSaved in ~/R"}},
      {{picture, book}, {Severity::error, picture.text + "\n" + book.text}},
  };
  for (const auto& c : cases) EXPECT_EQ(save_status_shown(c.statuses, "~/R"), c.shown);
}

TEST_F(SimulationPageTest, StartsInLabModeWithTheInputTable) {
  EXPECT_EQ(captions(), kStartCaptions);
  EXPECT_EQ(texts(), kStartTexts);
  EXPECT_EQ(info(), "No Run Yet");  // no runtime before a run
  // The status label's font option reads back as the size 20.
  EXPECT_EQ(tk().call({page().status_label(), "cget", "-font"}), "20");
  EXPECT_EQ(page().mode_select().get(), "Lab Simulation");
  EXPECT_EQ(page().system_select().get(), "Ethanol-Water System");
  EXPECT_EQ(page().name_input().entry_text(), "Data");
  // Restore has nothing to bring back before the first run.
  EXPECT_FALSE(restore_enabled());
  EXPECT_EQ(tk().call({page().notice(), "cget", "-text"}),
            "\u00a9 The Velmora contributors \u00b7 GPL-3.0-or-later");
  EXPECT_EQ(page().applied_mode(), "Lab Simulation");
  EXPECT_EQ(page().applied_system(), "Ethanol-Water System");

  // The column picture at 370 x 460 from (10, 0) on a canvas of at least 390 x 480 that
  // shows canvas coordinates 0..390 x 0..480 whole (it grows where labels need room).
  const std::string c = page().column_canvas();
  EXPECT_GE(std::stoi(tk().call({c, "cget", "-width"})), 390);
  EXPECT_GE(std::stoi(tk().call({c, "cget", "-height"})), 480);
  // canvasx and canvasy of window pixel 0 at most 0 mean the view starts at or before canvas
  // coordinate 0; with the two checks below, the whole 390 x 480 area is in view.
  EXPECT_LE(std::stod(tk().call({c, "canvasx", 0})), 0);
  EXPECT_LE(std::stod(tk().call({c, "canvasy", 0})), 0);
  EXPECT_GE(std::stod(tk().call({c, "canvasx", tk().call({"winfo", "width", c})})), 390);
  EXPECT_GE(std::stod(tk().call({c, "canvasy", tk().call({"winfo", "height", c})})), 480);
  // The diagram image sits at canvas (10, 0), and its photo keeps the 370 x 460 size checked next.
  EXPECT_EQ(tk().call({page().column_canvas(), "coords", "diagram"}), "10.0 0.0");
  EXPECT_EQ(tk().call({"image", "width", page().column_photo()}), "370");
  EXPECT_EQ(tk().call({"image", "height", page().column_photo()}), "460");
  EXPECT_EQ(label_count(), 0);
}

TEST_F(SimulationPageTest, ModeChangesApplyTheirRangeTables) {
  // The mode already shown changes nothing: the captions keep their units.
  choose(page().mode_select(), "Lab Simulation");
  EXPECT_EQ(captions(), kStartCaptions);

  // Both values fit the start-up Lab ranges. Under Design, 15 L/h lies below 40-1000 and becomes
  // 40, while 70 fits 10-70 and stays.
  enter(page().feed_flow_input(), "15");
  enter(page().feed_temperature_input(), "70");
  choose(page().mode_select(), "Design Simulation");
  EXPECT_EQ(captions(), (std::vector<std::string>{
                            "Feed Rate (40-1000 L/h)", "Feed EtOH mole fraction (0.1-0.8)",
                            "Feed Temperature (10-70\u00b0C)", "Reboiler Power (10-1000 kW)",
                            "Reflux Ratio (0.5-5)", "Reboiler Efficiency (50-60%)",
                            "Number of Stages (5-50)"}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"40", "0.15", "70", "21.1", "2.87", "55", "7"}));
  EXPECT_EQ(page().applied_mode(), "Design Simulation");

  // Back in Lab the feed temperature range is 20-49, so 70 goes in at the bound 49; 40 L/h fits
  // 15-100 and is kept.
  choose(page().mode_select(), "Lab Simulation");
  EXPECT_EQ(page().feed_temperature_input().caption(), "Feed Temperature (20-49\u00b0C)");
  EXPECT_EQ(page().feed_temperature_input().entry_text(), "49");
  EXPECT_EQ(page().feed_flow_input().entry_text(), "40");
}

TEST_F(SimulationPageTest, SystemChangeAppliesItsRangesAndDefaults) {
  // These three values fit the new system's ranges too, yet the change below replaces every one of
  // them with the system's defaults: 60 L/h becomes 45, 3.1 becomes 1.5 and 9 stages become 7.
  enter(page().reflux_ratio_input(), "3.1");
  enter(page().feed_flow_input(), "60");
  enter(page().stages_input(), "9");
  choose(page().system_select(), "Methanol-Isopropanol System");
  EXPECT_EQ(captions(),
            (std::vector<std::string>{"Feed Rate (28-83 L/h)", "Feed MeOH mole fraction (0.2-0.7)",
                                      "Feed Temperature (10-50\u00b0C)",
                                      "Reboiler Power (13-36 kW)", "Reflux Ratio (0.7-4)",
                                      "Reboiler Efficiency (50-60%)", "Number of Stages (5-10)"}));
  // The new system writes its feed temperature default as "25.0", unlike the "25" shown at
  // start-up.
  EXPECT_EQ(texts(), (std::vector<std::string>{"45", "0.44", "25.0", "23", "1.5", "55", "7"}));
  // No system change is left in progress once the choice has settled.
  EXPECT_FALSE(page().changing_system());
  EXPECT_EQ(page().applied_system(), "Methanol-Isopropanol System");

  // The system already shown changes nothing.
  enter(page().reflux_ratio_input(), "3.3");
  choose(page().system_select(), "Methanol-Isopropanol System");
  EXPECT_EQ(page().reflux_ratio_input().entry_text(), "3.3");

  // Switching back writes the Ethanol-Water defaults, again with "25.0" for the temperature.
  choose(page().system_select(), "Ethanol-Water System");
  EXPECT_EQ(page().feed_composition_input().caption(), "Feed EtOH mole fraction (0.1-0.6)");
  EXPECT_EQ(texts(), (std::vector<std::string>{"45", "0.15", "25.0", "21.1", "2.87", "55", "7"}));
}

TEST_F(SimulationPageTest, RunFromTheButtonWritesPictureWorkbookLabelsAndWindow) {
  run();
  EXPECT_TRUE(success_text(info(), 1)) << info();
  // The folder the files went to, whole: it lies outside the home folder.
  EXPECT_EQ(info().substr(info().find('\n') + 1), "Saved in " + folder("Data").string() + "/");
  // A clean run leaves the status line without the yellow warning background.
  EXPECT_NE(info_background(), yellow());
  EXPECT_EQ(state().run_counter, 1);
  const fs::path pic = folder("Data") / "Velmora_Data_Graph_Run1.png";
  ASSERT_TRUE(fs::exists(pic));
  EXPECT_TRUE(fs::exists(folder("Data") / "Velmora_Data_Results.xlsx"));
  // The picture is the figure at 300 dpi: 3600 x 1800, read from the PNG header.
  std::ifstream png(pic, std::ios::binary);
  unsigned char head[24] = {};
  png.read(reinterpret_cast<char*>(head), 24);
  auto be32 = [&](int at) {
    return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
  };
  EXPECT_EQ(be32(16), 3600);
  EXPECT_EQ(be32(20), 1800);

  EXPECT_EQ(plot_windows(), 1);
  ASSERT_NE(page().plot_window(), nullptr);
  EXPECT_EQ(tk().call({"wm", "title", page().plot_window()->path()}), "Distillation Plots");
  EXPECT_EQ(label_count(), 17);
  // The reflux ratio label, tagged RR, shows the value the run used.
  EXPECT_EQ(tk().call({page().column_canvas(), "itemcget", "RR", "-text"}), "Reflux Ratio: 2.87");
  EXPECT_TRUE(restore_enabled());
  // After the first run the name entry is disabled, shown either by its ttk state or by a classic
  // -state option.
  EXPECT_TRUE(test::in_state(page().name_input().entry(), "disabled") ||
              tk().call({page().name_input().entry(), "cget", "-state"}) == "disabled");
  // The solver's report goes to the stream set with set_output, with these section headings among
  // its lines.
  EXPECT_NE(out_.str().find("xB_check: "), std::string::npos);
  EXPECT_NE(out_.str().find("Column Settings"), std::string::npos);
  EXPECT_NE(out_.str().find("Run Info"), std::string::npos);
  EXPECT_TRUE(questions_.empty()) << "no folder existed, so nothing is asked";
  // The run's record keeps its settings, which Restore later brings back.
  EXPECT_EQ(state().last_run->mode, "Lab Simulation");
  EXPECT_EQ(state().last_run->stages, 7);
}

TEST_F(SimulationPageTest, PictureNamesItsRunWhileTheFormShowsAnotherSystemOrMode) {
  // No caption exists before a run.
  EXPECT_EQ(page().picture_caption(), "");
  run();
  ASSERT_TRUE(success_text(info(), 1)) << info();
  struct Case {
    const char* system;
    const char* mode;
    const char* caption;
  };
  // The caption stays empty while the form shows the run's own system and mode; as soon as either
  // differs, it names run 1 with its system and its mode in short, and it goes again once both
  // match.
  const Case cases[] = {
      {"Ethanol-Water System", "Lab Simulation", ""},
      {"Methanol-Isopropanol System", "Lab Simulation",
       "Run #1 \u00b7 Ethanol-Water System \u00b7 Lab"},
      {"Methanol-Isopropanol System", "Design Simulation",
       "Run #1 \u00b7 Ethanol-Water System \u00b7 Lab"},
      {"Ethanol-Water System", "Design Simulation",
       "Run #1 \u00b7 Ethanol-Water System \u00b7 Lab"},
      {"Ethanol-Water System", "Lab Simulation", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + ", " + c.mode);
    choose(page().system_select(), c.system);
    choose(page().mode_select(), c.mode);
    EXPECT_EQ(page().picture_caption(), c.caption);
  }
  // A failed run takes the labels away, and the caption with them.
  choose(page().system_select(), "Methanol-Isopropanol System");
  ASSERT_NE(page().picture_caption(), "");
  enter_failing_settings();
  run();
  EXPECT_EQ(page().picture_caption(), "");
  EXPECT_EQ(tk().call({page().column_canvas(), "find", "withtag", "run_caption"}), "");
}

TEST_F(SimulationPageTest, FunctionKeysInThePlotWindowBringTheMainWindowForward) {
  run();
  ASSERT_NE(page().plot_window(), nullptr);
  const std::string figure = page().plot_window()->figure_widget();
  // Each function key shows its page in the main window, while the plot window stays open.
  const struct {
    const char* key;
    PageKind page;
  } keys[] = {{"F3", PageKind::DesignInsight},
              {"F2", PageKind::LegalInformation},
              {"F1", PageKind::Simulation}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    test::focus_on(figure);
    tk().call({"event", "generate", figure, "<KeyPress>", "-keysym", k.key});
    settle();
    EXPECT_EQ(app().current_page(), k.page);
    EXPECT_TRUE(page().plot_window()->exists());
  }
  // The main window has the focus, on the page shown.
  const std::string focus = tk().call({"focus"});
  // An empty focus means no widget holds it, which is taken as the main window.
  EXPECT_EQ(tk().call({"winfo", "toplevel", focus.empty() ? "." : focus}), ".");
}

TEST_F(SimulationPageTest, SecondRunReplacesWindowAndLabels) {
  run();
  // The first window's path is kept to show it is destroyed, not reused, by the second run.
  const std::string first_window = page().plot_window()->path();
  enter(page().reflux_ratio_input(), "3");
  run();
  EXPECT_TRUE(success_text(info(), 2)) << info();
  EXPECT_EQ(plot_windows(), 1);
  EXPECT_EQ(tk().call({"winfo", "exists", first_window}), "0");
  EXPECT_EQ(label_count(), 17);
  // The typed "3" is shown on the label as "3.0".
  EXPECT_EQ(tk().call({page().column_canvas(), "itemcget", "RR", "-text"}), "Reflux Ratio: 3.0");
  EXPECT_TRUE(fs::exists(folder("Data") / "Velmora_Data_Graph_Run2.png"));
  EXPECT_EQ(state().run_counter, 2);
}

TEST_F(SimulationPageTest, PlotWindowOpensBesideTheInputsAndStaysWhereTheUserPutsIt) {
  // The main window at its own size, as an earlier test may have left it larger than leaves
  // room beside it.
  tk().call({"wm", "geometry", ".", ""});
  settle(50);
  run();
  ASSERT_NE(page().plot_window(), nullptr);
  const std::string window = page().plot_window()->path();
  settle();
  auto number = [](const char* what, const std::string& w) {
    return std::stoi(tk().call({"winfo", what, w}));
  };
  const WindowPlace plots{number("rootx", window), number("rooty", window), number("width", window),
                          number("height", window)};
  // control_places lists where each control of the main window lies on the screen; more than eight
  // must be found for the overlap check to mean anything.
  const std::vector<WindowPlace> controls = control_places(tk(), ".");
  ASSERT_GT(controls.size(), 8u);
  // Two rectangles overlap when each starts before the other ends on both axes; no control may lie
  // under the plot window.
  for (const WindowPlace& c : controls)
    EXPECT_FALSE(plots.x < c.x + c.width && c.x < plots.x + plots.width &&
                 plots.y < c.y + c.height && c.y < plots.y + plots.height)
        << "a control at " << c.x << "," << c.y << " under the plots at " << plots.x << ","
        << plots.y << " " << plots.width << "x" << plots.height;
  // Moved and resized by the user: the next run's window opens there, at that size.
  tk().call({"wm", "geometry", window, "700x420+40+300"});
  settle();
  run();
  settle();
  const std::string again = page().plot_window()->path();
  EXPECT_EQ(number("width", again), 700);
  EXPECT_EQ(number("height", again), 420);
  EXPECT_EQ(tk().call({"wm", "geometry", again}), "700x420+40+300");
}

TEST_F(SimulationPageTest, FailedRunAfterSuccessClearsWindowAndLabels) {
  run();
  ASSERT_EQ(state().run_counter, 1);
  enter_failing_settings();
  run();
  // The failed run gets the warning text and yellow background, removes the plot window and the
  // labels, and keeps the run counter, Restore and the last run's record from the successful run
  // (Lab mode, 45 L/h).
  EXPECT_EQ(info(), "Invalid Settings, Simulation Failed!");
  EXPECT_EQ(info_background(), yellow());
  EXPECT_EQ(plot_windows(), 0);
  EXPECT_EQ(label_count(), 0);
  EXPECT_TRUE(restore_enabled());
  EXPECT_EQ(state().run_counter, 1);
  EXPECT_EQ(state().last_run->mode, "Lab Simulation");
  EXPECT_EQ(state().last_run->F_Lh, 45.0);

  // Each run colours the line by its own outcome: a clean success after a failure is plain.
  choose(page().mode_select(), "Lab Simulation");
  choose(page().system_select(), "Methanol-Isopropanol System");
  choose(page().system_select(), "Ethanol-Water System");
  run();
  EXPECT_TRUE(success_text(info(), 2)) << info();
  EXPECT_NE(info_background(), yellow());
  EXPECT_EQ(tk().call({page().run_warning(), "cget", "-text"}), "");
}

TEST_F(SimulationPageTest, AFailedRunSaysWhyOnTheWarningLine) {
  // Design settings the page accepts but the column cannot run: a large cold feed that the
  // smallest reboiler cannot boil.
  choose(page().mode_select(), "Design Simulation");
  enter(page().feed_flow_input(), "1000");
  enter(page().feed_temperature_input(), "10");
  enter(page().reboiler_power_input(), "10");
  run();
  EXPECT_EQ(info(), "Invalid Settings, Simulation Failed!");
  // The warning line carries the failure's reason followed by a full stop.
  EXPECT_EQ(page().run_warning_text(),
            std::string(failure_reason(FailureCause::too_little_vapour)) + ".");
  // The next clean run clears the reason and the yellow.
  enter(page().feed_flow_input(), "45");
  enter(page().feed_temperature_input(), "25");
  enter(page().reboiler_power_input(), "21.1");
  run();
  // The run counter is 1 because the failed run did not count.
  EXPECT_TRUE(success_text(info(), 1)) << info();
  EXPECT_EQ(page().run_warning_text(), "");
  EXPECT_NE(info_background(), yellow());
}

TEST_F(SimulationPageTest, ARunSaysWhichTypedValuesItReplacedAndShowsThem) {
  // Each row: the system, the entry, its text as typed (put in as a paste would, without
  // leaving), the line on the warning area and the text the entry shows after the run.
  const std::string mvc_note = "Feed MeOH mole fraction: '0.3\\x0a0.4' is not a number";
  struct Case {
    const char* system;
    Setting setting;
    std::string typed, line, shown;
  } cases[] = {
      {"Ethanol-Water System", Setting::F_Lh, "abc",
       "Feed Rate: 'abc' is not a number \u2014 the run used the default 45 L/h", "45"},
      {"Ethanol-Water System", Setting::R, "9",
       "Reflux Ratio: 9 is outside 0.5\u20133.5 \u2014 the run used 3.5", "3.5"},
      {"Ethanol-Water System", Setting::R, "1e308",
       "Reflux Ratio: 1e308 is outside 0.5\u20133.5 \u2014 the run used 3.5", "3.5"},
      {"Ethanol-Water System", Setting::TF_C, "",
       "Feed Temperature: the entry is empty \u2014 the run used the default 25\u00b0C", "25"},
      {"Ethanol-Water System", Setting::stages, "7.6",
       "Number of Stages: 7.6 is not a whole number \u2014 the run used 7", "7"},
      {"Ethanol-Water System", Setting::reboiler_power_kW, "75",
       "Reboiler Power: 75 is outside 10\u201360 kW \u2014 the run used 60 kW", "60"},
      // The default is the chosen system's, never the first system's.
      {"Methanol-Isopropanol System", Setting::zF, "0.3\n0.4",
       mvc_note + " \u2014 the run used the default 0.44", "0.44"},
      // The same value in other words replaces nothing.
      {"Ethanol-Water System", Setting::reboiler_power_kW, "21,1", "", "21.1"},
  };
  int runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(setting_key(c.setting)) + " \"" + c.typed + "\"");
    // The system is only chosen when it differs, since choosing a system writes its defaults over
    // every entry.
    if (page().system_select().get() != c.system) choose(page().system_select(), c.system);
    NumberInput& in = page().input(c.setting);
    // Deleting and inserting directly, without leaving the field, keeps the typed text in the
    // entry until the run replaces it.
    tk().call({in.entry(), "delete", 0, "end"});
    tk().call({in.entry(), "insert", 0, c.typed});
    // A text that is no number in range shows its red message at once, however it came in.
    if (!c.line.empty() && c.setting != Setting::stages) {
      EXPECT_NE(in.error_text(), "");
    }
    // read_settings, called before the run, gives the values the run is expected to use.
    const SimulationSettings used = page().read_settings();
    run();
    ASSERT_EQ(state().run_counter, ++runs) << info();
    EXPECT_TRUE(success_text(info(), runs)) << info();
    // With nothing replaced, the warning line holds no "entry: value" message.
    if (c.line.empty()) {
      EXPECT_EQ(page().run_warning_text().find(": "), std::string::npos)
          << page().run_warning_text();
    } else {
      // rfind at 0 checks the warning starts with the expected line and its full stop; other lines
      // may follow.
      EXPECT_EQ(page().run_warning_text().rfind(c.line + ".", 0), 0u) << page().run_warning_text();
    }
    EXPECT_EQ(in.entry_text(), c.shown);
    EXPECT_EQ(in.error_text(), "");
    // The run used what read_settings said, and the record keeps it.
    EXPECT_EQ(setting_value(*state().last_run, c.setting), setting_value(used, c.setting));
    EXPECT_EQ(read_entry_number(c.shown), setting_value(used, c.setting));
  }
}

TEST_F(SimulationPageTest, AValueReplacedOnLeavingTheEntryIsNamedAtTheNextRun) {
  // Typed, then Tab (the entry puts a value in its place), then a click on Run: the line
  // under the status line names the entry, what was typed and what the run used.
  struct Case {
    // On Tab the entry replaces the text itself: "abc" and the empty text give back 2.87, -5 goes
    // in at the lower bound 0.5 and 1e999 at the upper bound 3.5.
    std::string typed, line, shown;
  } cases[] = {
      {"abc", "Reflux Ratio: 'abc' is not a number \u2014 the run used 2.87", "2.87"},
      {"-5", "Reflux Ratio: -5 is outside 0.5\u20133.5 \u2014 the run used 0.5", "0.5"},
      {"1e999", "Reflux Ratio: 1e999 is outside 0.5\u20133.5 \u2014 the run used 3.5", "3.5"},
      {"", "Reflux Ratio: the entry was empty \u2014 the run used 2.87", "2.87"},
  };
  NumberInput& in = page().input(Setting::R);
  int runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"");
    test::focus_on(in.entry());
    test::erase_all(in.entry());
    // An emptied entry says so while it is empty.
    EXPECT_EQ(in.error_text(), "Empty");
    test::type_text(in.entry(), c.typed);
    test::press(in.entry(), "Tab");
    settle();
    EXPECT_EQ(in.entry_text(), c.shown);
    run();
    ASSERT_EQ(state().run_counter, ++runs) << info();
    EXPECT_EQ(page().run_warning_text().rfind(c.line + ".", 0), 0u) << page().run_warning_text();
    // The record's reflux ratio is the number the entry shows after Tab.
    EXPECT_EQ(state().last_run->R, *read_entry_number(c.shown));
    // Said once: the next run with the value in place says nothing about it.
    run();
    ++runs;
    EXPECT_EQ(page().run_warning_text().find("Reflux Ratio"), std::string::npos)
        << page().run_warning_text();
  }
}

TEST_F(SimulationPageTest, ARefusedNameIsNamedBeforeTheValues) {
  // The name's parentheses and spaces are not allowed characters, and the emptied feed rate adds a
  // second line after the name's.
  page().name_input().set("Lab 3 (group A)");
  tk().call({page().feed_flow_input().entry(), "delete", 0, "end"});
  run();
  ASSERT_EQ(state().run_counter, 1) << info();
  EXPECT_EQ(page().run_warning_text().rfind(
                "Simulation File Name: 'Lab 3 (group A)' cannot name a file (Use only (A-Z), "
                "(0-9), (-), (_)) \u2014 the run used the default Data.\n"
                "Feed Rate: the entry is empty \u2014 the run used the default 45 L/h.",
                0),
            0u)
      << page().run_warning_text();
  // The refused name is replaced by Data in the entry as well.
  EXPECT_EQ(page().name_input().entry_text(), "Data");
}

TEST_F(SimulationPageTest, ReadingTheSettingsTouchesNoEntry) {
  // 70 fits the start-up range 20-90, so it is kept and does not appear in replaced.
  enter(page().feed_temperature_input(), "70");  // within the start-up range 20-90
  tk().call({page().reflux_ratio_input().entry(), "delete", 0, "end"});
  tk().call({page().reflux_ratio_input().entry(), "insert", 0, "9"});
  const std::vector<std::string> before = texts();
  std::vector<std::string> replaced;
  // Reading only reports: the entries keep their texts, the red message shows the range, and the
  // settings carry 3.5 in place of 9.
  const SimulationSettings s = page().read_settings(&replaced);
  EXPECT_EQ(texts(), before);
  EXPECT_EQ(page().reflux_ratio_input().error_text(), "Range: 0.5-3.5");
  EXPECT_DOUBLE_EQ(s.TF_C, 70);
  EXPECT_DOUBLE_EQ(s.R, 3.5);
  EXPECT_EQ(replaced, (std::vector<std::string>{
                          "Reflux Ratio: 9 is outside 0.5\u20133.5 \u2014 the run used 3.5"}));
}

TEST_F(SimulationPageTest, TheWarningAreaKeepsItsHeightAndTheRunButtonStaysPut) {
  auto button_y = [this] {
    tk().call({"update"});
    return std::stoi(tk().call({"winfo", "rooty", page().start_button()}));
  };
  const std::string area = page().run_warning();
  const std::string empty_height = tk().call({"winfo", "height", area});
  const int empty_y = button_y();
  // tk::FocusOK gives 0 while the area is empty, so Tab passes over it.
  EXPECT_EQ(tk().call({"tk::FocusOK", area}), "0");  // no Tab stop while it says nothing
  // A failure's reason fills the area: it neither grows nor moves what lies below.
  choose(page().mode_select(), "Design Simulation");
  enter(page().feed_flow_input(), "1000");
  enter(page().feed_temperature_input(), "10");
  enter(page().reboiler_power_input(), "10");
  run();
  EXPECT_NE(page().run_warning_text(), "");
  // The area keeps the height it had empty, and the Run button below it stays where it was.
  EXPECT_EQ(tk().call({"winfo", "height", area}), empty_height);
  EXPECT_EQ(button_y(), empty_y);
  // The whole text is in a tip while the pointer is over the area.
  tk().call({"event", "generate", area, "<Enter>"});
  settle();
  // The tip is a child of the area named "tip", and its text is in a child named "text".
  const std::string tip = area + ".tip";
  EXPECT_EQ(tk().call({"winfo", "exists", tip}), "1");
  EXPECT_EQ(tk().call({tip + ".text", "cget", "-text"}), page().run_warning_text());
  tk().call({"event", "generate", area, "<Leave>"});
  settle();
  EXPECT_EQ(tk().call({"winfo", "exists", tip}), "0");
  // By keyboard too: a Tab stop now, whose focus shows the whole text.
  EXPECT_EQ(tk().call({"tk::FocusOK", area}), "1");
  test::focus_on(area);
  settle();
  EXPECT_EQ(tk().call({"winfo", "exists", tip}), "1");
  test::focus_on(page().start_button());
  settle();
  EXPECT_EQ(tk().call({"winfo", "exists", tip}), "0");
}

TEST_F(SimulationPageTest, ElevenTabsAndReturnStartARunFromStartUp) {
  test::focus_on(".");
  // From the main window the Tab order runs through mode, system, the seven inputs, the name and
  // the Run button: eleven stops, with the disabled Restore skipped.
  for (int i = 0; i < 11; ++i) {
    const std::string focus = tk().call({"focus"});
    // An empty focus is sent to the main window.
    test::press(focus.empty() ? "." : focus, "Tab");
    settle(2);
  }
  EXPECT_EQ(tk().call({"focus"}), page().start_button());
  test::press(page().start_button(), "Return");
  settle();
  EXPECT_EQ(state().run_counter, 1);
}

TEST_F(SimulationPageTest, FailedRunAfterTheUserClosedTheWindowRaisesNothing) {
  run();
  // The user closes the plot window before the failing run, which must then find no window to
  // close.
  tk().call({"destroy", page().plot_window()->path()});
  settle();
  enter_failing_settings();
  EXPECT_NO_THROW(run());
  EXPECT_EQ(info(), "Invalid Settings, Simulation Failed!");
  EXPECT_EQ(label_count(), 0);
}

TEST_F(SimulationPageTest, FirstFailedAttemptChangesOnlyTheStatusLine) {
  enter_failing_settings();
  run();
  EXPECT_EQ(info(), "Invalid Settings, Simulation Failed!");
  // A failure with no earlier run leaves the counter at 0, Restore disabled, no plot window and
  // the name still editable.
  EXPECT_EQ(state().run_counter, 0);
  EXPECT_FALSE(restore_enabled());
  EXPECT_EQ(plot_windows(), 0);
  EXPECT_EQ(tk().call({page().name_input().entry(), "cget", "-state"}), "normal");
}

TEST_F(SimulationPageTest, ExistingFolderIsKeptOnNoAndReplacedOnYes) {
  fs::create_directories(folder("Data"));
  std::ofstream(folder("Data") / "earlier.txt") << "earlier run";

  // The folder holds three PNG files, one workbook and earlier.txt, the counts the question's
  // detail reports.
  for (const char* picture : {"a.png", "b.png", "c.png"}) std::ofstream(folder("Data") / picture);
  std::ofstream(folder("Data") / "Velmora_Data_Results.xlsx");

  // Answering No solves nothing: out_ stays empty, the counter stays 0 and the folder keeps its
  // files.
  answers_ = {false};
  run();
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].title, "Warning");
  EXPECT_EQ(questions_[0].text, "Folder Already Exists, Overwrite?");
  // Which folder, what it holds, and No for a reflexive Return.
  EXPECT_EQ(questions_[0].detail, folder("Data").lexically_normal().string() +
                                      "/\nIt holds 3 pictures, 1 workbook and 1 other file.");
  // No is the default, so a Return pressed without reading keeps the folder.
  EXPECT_FALSE(questions_[0].default_yes);
  EXPECT_EQ(info(), "Folder Already Exists!\n Please Re-enter Simulation File Name!");
  EXPECT_EQ(info_background(), yellow());
  EXPECT_TRUE(fs::exists(folder("Data") / "earlier.txt"));
  EXPECT_EQ(state().run_counter, 0);
  EXPECT_EQ(plot_windows(), 0);
  EXPECT_TRUE(out_.str().empty()) << "nothing is solved";

  // Yes replaces the folder: earlier.txt is gone and the new workbook is written.
  answers_ = {true};
  run();
  EXPECT_EQ(questions_.size(), 2u);
  EXPECT_FALSE(fs::exists(folder("Data") / "earlier.txt"));
  EXPECT_TRUE(fs::exists(folder("Data") / "Velmora_Data_Results.xlsx"));
  EXPECT_EQ(state().run_counter, 1);

  // Once this window has written into the folder, later runs do not ask again.
  run();  // later runs never ask
  EXPECT_EQ(questions_.size(), 2u);
}

TEST_F(SimulationPageTest, AFolderAnotherSessionWritesIntoIsRefusedOnTheStatusLine) {
  FileLock other_session;
  fs::create_directories(base_ / "Results");
  // The lock is taken before any run, at the path results_lock_path gives for the folder with its
  // trailing slash.
  ASSERT_EQ(other_session.lock(results_lock_path(folder("Data").string() + "/")),
            FileLock::Result::locked);
  run();
  // The message names the folder by its last part only, and no folder is created and nothing
  // solved.
  EXPECT_EQ(info(),
            "Folder Velmora_Data Is in Use by Another Session!\n Please Re-enter Simulation File "
            "Name!");
  EXPECT_EQ(info_background(), yellow());
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(state().run_counter, 0);
  EXPECT_FALSE(fs::exists(folder("Data")));
  EXPECT_TRUE(out_.str().empty()) << "nothing is solved";

  // Once the other session ends, the run goes ahead and this window holds the folder.
  other_session.unlock();
  run();
  EXPECT_EQ(state().run_counter, 1);
  // After the run this page holds the lock, so the other session now gets busy.
  EXPECT_EQ(other_session.lock(results_lock_path(folder("Data").string() + "/")),
            FileLock::Result::busy);
}

// A lock that cannot be taken (a folder in the lock file's place) refuses the run as the batch
// tool does: a window without the lock never writes, so no second window can take its runs.
TEST_F(SimulationPageTest, AFolderThatCannotBeLockedIsRefusedOnTheStatusLine) {
  const fs::path lock_file = results_lock_path(folder("Data").string() + "/");
  // A folder in the lock file's place makes the lock fail instead of reporting busy.
  fs::create_directories(lock_file);
  run();
  // This message names the full folder path and the reason the lock failed, unlike the busy
  // message above.
  EXPECT_EQ(info(), "Folder " + folder("Data").string() +
                        " Cannot Be Locked (Is a directory)!\n Please Choose Another Results "
                        "Folder!");
  EXPECT_EQ(info_background(), yellow());
  EXPECT_EQ(state().run_counter, 0);
  EXPECT_FALSE(fs::exists(folder("Data")));
}

TEST_F(SimulationPageTest, NameFieldTextNeverReachesAPathOrAScript) {
  // The run must never create this file; its absence at the end shows no command in a name was
  // run.
  const fs::path pwned = "/tmp/velmora_pwned";
  fs::remove(pwned);
  struct Case {
    // An empty name is run under "1"; the bracketed text and "../escape" fall back to Data;
    // "Trial_2-b" uses only allowed characters and is kept.
    std::string typed, used;
  } cases[] = {
      {"", "1"},
      {"[exec touch /tmp/velmora_pwned]", "Data"},
      {"../escape", "Data"},
      {"Trial_2-b", "Trial_2-b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("name \"" + c.typed + "\"");
    page().name_input().set(c.typed);
    run();
    EXPECT_EQ(page().name_input().entry_text(), c.used);
    EXPECT_TRUE(fs::exists(folder(c.used) / ("Velmora_" + c.used + "_Results.xlsx")));
    // Start the next case as a fresh first run.
    state().run_counter = 0;
    page().name_input().enable();
    fs::remove_all(base_ / "Results");
  }
  EXPECT_FALSE(fs::exists(pwned));
  EXPECT_FALSE(fs::exists(base_ / "escape"));
}

TEST_F(SimulationPageTest, RestoreAfterADesignRunBringsBackModeRangesAndValues) {
  choose(page().mode_select(), "Design Simulation");
  enter(page().stages_input(), "12");
  enter(page().feed_flow_input(), "50");
  run();
  ASSERT_EQ(state().run_counter, 1) << info();

  choose(page().mode_select(), "Lab Simulation");
  choose(page().system_select(), "Methanol-Isopropanol System");

  // No leaves the form as the user had it, in Lab mode with the other system.
  answers_ = {false};  // No leaves everything as it is
  tk().call({page().restore_button(), "invoke"});
  settle();
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].title, "Restore Option");
  EXPECT_EQ(questions_[0].text,
            "Restore Settings From Last Run?\nSimulation Mode, System, Feed Settings, and Column "
            "Settings Will ALL be Restored.");
  EXPECT_EQ(page().mode_select().get(), "Lab Simulation");

  answers_ = {true};
  tk().call({page().restore_button(), "invoke"});
  settle();
  EXPECT_EQ(page().mode_select().get(), "Design Simulation");
  EXPECT_EQ(page().system_select().get(), "Ethanol-Water System");
  EXPECT_EQ(page().stages_input().caption(), "Number of Stages (5-50)");
  EXPECT_EQ(page().feed_composition_input().caption(), "Feed EtOH mole fraction (0.1-0.8)");
  // The restored texts are the run's: 50 L/h and 12 stages with the Design ranges, the other
  // entries at the values the run used.
  EXPECT_EQ(texts(), (std::vector<std::string>{"50", "0.15", "25", "21.1", "2.87", "55", "12"}));
  EXPECT_FALSE(page().restoring());
  EXPECT_FALSE(page().changing_system());
  EXPECT_EQ(page().applied_mode(), "Design Simulation");
  EXPECT_EQ(page().applied_system(), "Ethanol-Water System");

  // Later changes work as usual again.
  choose(page().mode_select(), "Lab Simulation");
  EXPECT_EQ(page().stages_input().caption(), "Number of Stages (5-10)");
  EXPECT_EQ(page().stages_input().entry_text(), "10");
}

TEST_F(SimulationPageTest, RestoredValueOutsideTheRangeGoesInAtTheBound) {
  // 70 fits the start-up range 20-90, but restoring applies the Lab range 20-49, so 70 comes back
  // as 49 and the status line says so.
  enter(page().feed_temperature_input(), "70");  // allowed by the starting range 20-90
  run();
  ASSERT_EQ(state().run_counter, 1) << info();
  tk().call({page().restore_button(), "invoke"});
  settle();
  EXPECT_EQ(page().feed_temperature_input().caption(), "Feed Temperature (20-49\u00b0C)");
  EXPECT_EQ(texts(), (std::vector<std::string>{"45", "0.15", "49", "21.1", "2.87", "55", "7"}));
  EXPECT_EQ(info(), "Restored; Feed Temperature 70 was outside 20\u201349 and is set to 49");
  EXPECT_FALSE(page().restoring());
  choose(page().system_select(), "Methanol-Isopropanol System");
  // Restoring leaves no flag set, so the system change after it writes its defaults as usual.
  EXPECT_EQ(page().reflux_ratio_input().entry_text(), "1.5")
      << "system changes write defaults again";
}

TEST_F(SimulationPageTest, ColumnThatDoesNotCloseIsNamedUnderTheStatusLine) {
  const std::string warning = page().run_warning();
  EXPECT_EQ(tk().call({warning, "cget", "-text"}), "");
  // A Lab column with no exact solution: stage 6 switches section across the jump.
  const std::pair<NumberInput*, const char*> settings[] = {
      {&page().feed_flow_input(), "51"},
      {&page().feed_composition_input(), "0.27"},
      {&page().feed_temperature_input(), "39"},
      {&page().reflux_ratio_input(), "1.52"},
      {&page().stages_input(), "7"},
      {&page().reboiler_power_input(), "16.7"},
      {&page().reboiler_efficiency_input(), "60"}};
  // Each value is entered under the Lab ranges it fits.
  for (const auto& [input, text] : settings) enter(*input, text);
  run();
  EXPECT_TRUE(success_text(info(), 1)) << info();
  // The run counts as a success and its labels are shown even though the column has no exact
  // solution.
  EXPECT_EQ(label_count(), 17) << "its results are still shown";
  // The area shows the warning wrapped to the settings' width, in at most its lines; a longer
  // text ends in an ellipsis there and stays whole in run_warning_text() and the tip.
  const std::string full = page().run_warning_text();
  EXPECT_THAT(full, ::testing::StartsWith("No exact solution exists for these settings"));
  EXPECT_THAT(full, ::testing::HasSubstr("stage 7 switches from the rectifying"));
  EXPECT_NE(out_.str().find("Warning: No exact solution exists"), std::string::npos);
  // The label shows at most kWarningLines lines; newlines are turned into spaces and a trailing "
  // …" is cut off, and what remains must be the start of the full text.
  std::string shown = tk().call({warning, "cget", "-text"});
  EXPECT_LE(std::count(shown.begin(), shown.end(), '\n'), SimulationPage::kWarningLines - 1);
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  const std::string ellipsis = " \u2026";
  if (shown.size() >= ellipsis.size() &&
      shown.compare(shown.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
    shown.resize(shown.size() - ellipsis.size());
  EXPECT_EQ(full.rfind(shown, 0), 0u) << shown;
  // In the warning colour, right under the status line, and wrapped to the page.
  EXPECT_EQ(tk().call({"winfo", "rgb", warning, tk().call({warning, "cget", "-foreground"})}),
            tk().call({"winfo", "rgb", ".", SimulationPage::kWarningColour}));
  EXPECT_EQ(tk().call({"winfo", "ismapped", warning}), "1");
  const auto info_bottom = std::stoi(tk().call({"winfo", "y", page().status_label()})) +
                           std::stoi(tk().call({"winfo", "height", page().status_label()}));
  EXPECT_GE(std::stoi(tk().call({"winfo", "y", warning})), info_bottom);
  // The area's requested width is bounded by the status label's width plus the page's width.
  EXPECT_LE(std::stoi(tk().call({"winfo", "reqwidth", warning})),
            std::stoi(tk().call({"winfo", "reqwidth", page().status_label()})) +
                std::stoi(tk().call({"winfo", "width", page().path()})));

  // The next run closes: the warning goes.
  enter(page().stages_input(), "7");
  // With these settings the column closes, and the warning text clears.
  enter(page().reflux_ratio_input(), "2.87");
  run();
  EXPECT_TRUE(success_text(info(), 2)) << info();
  EXPECT_EQ(tk().call({warning, "cget", "-text"}), "");
}

TEST_F(SimulationPageTest, LongestLabelsStayWholeOnTheCanvas) {
  // The page is built at 1.35, the largest scaling the shell chooses.
  const std::string c = page().column_canvas();
  for (const char* mvc : {"EtOH", "MeOH"}) {
    SCOPED_TRACE(mvc);
    page().draw_picture_labels(widest_label_values(mvc));
    settle();
    // canvasx and canvasy of pixel 0 give the canvas coordinates at the view's top left, and
    // adding the widget's size gives the bottom right; every label's bbox must lie inside.
    const int left = static_cast<int>(std::stod(tk().call({c, "canvasx", 0})));
    const int top = static_cast<int>(std::stod(tk().call({c, "canvasy", 0})));
    const int right = left + std::stoi(tk().call({"winfo", "width", c}));
    const int bottom = top + std::stoi(tk().call({"winfo", "height", c}));
    for (std::string_view tag : label_tags()) {
      const auto box =
          tcl::split_list(tk().get(), tk().call_obj({c, "bbox", std::string(tag)}).get());
      ASSERT_EQ(box.size(), 4u) << tag;
      EXPECT_GE(std::stoi(box[0]), left) << tag;
      EXPECT_GE(std::stoi(box[1]), top) << tag;
      EXPECT_LE(std::stoi(box[2]), right) << tag;
      EXPECT_LE(std::stoi(box[3]), bottom) << tag;
    }
    // Each label keeps its place and its centre anchor; the picture stays where it was.
    EXPECT_EQ(tk().call({c, "coords", "CD"}), "80.0 17.0");
    EXPECT_EQ(tk().call({c, "itemcget", "CD", "-anchor"}), "center");
    EXPECT_EQ(tk().call({c, "coords", "diagram"}), "10.0 0.0");
    // The labels are deleted so the next pass checks only its own labels.
    std::vector<tcl::Word> remove{c, "delete"};
    for (std::string_view tag : label_tags()) remove.emplace_back(std::string(tag));
    tk().call(remove);
  }
}

TEST_F(SimulationPageTest, DisabledNameFieldLooksDisabled) {
  run();
  const std::string entry = page().name_input().entry();
  ASSERT_TRUE(test::in_state(entry, "disabled"));
  // No colour of its own: the theme's grey for a disabled entry shows.
  EXPECT_EQ(tk().call({entry, "cget", "-foreground"}), "");
  EXPECT_EQ(tk().call({"winfo", "rgb", entry,
                       tk().call({"ttk::style", "lookup", "TEntry", "-foreground", "disabled"})}),
            tk().call({"winfo", "rgb", ".", "#9a9a9a"}));
  EXPECT_EQ(tk().call({"winfo", "rgb", entry,
                       tk().call({"ttk::style", "lookup", "TEntry", "-foreground"})}),
            tk().call({"winfo", "rgb", ".", "#1a1a1a"}));
}

TEST_F(SimulationPageTest, KeyboardTraversalAndReturnOnTheButtons) {
  auto order = [&] {
    std::vector<std::string> v;
    // Twelve steps of tk_focusNext from the mode menu give the traversal order the Tab key
    // follows.
    std::string w = page().mode_select().option_menu();
    for (int i = 0; i < 12; ++i) {
      v.push_back(w);
      w = tk().call({"tk_focusNext", w});
    }
    return v;
  };
  std::vector<std::string> expected = {page().mode_select().option_menu(),
                                       page().system_select().entry()};
  for (auto* i : inputs()) expected.push_back(i->entry());
  expected.push_back(page().name_input().entry());
  expected.push_back(page().start_button());
  const auto before = order();
  // While Restore is disabled it is not a stop, so the first eleven are mode, system, the seven
  // inputs, the name and Run.
  EXPECT_EQ(std::vector<std::string>(before.begin(), before.begin() + 11), expected);

  // Return on the disabled "Restore Settings" asks nothing.
  test::focus_on(page().restore_button());
  // Return on the disabled Restore button does nothing.
  test::press(page().restore_button(), "Return");
  settle();
  EXPECT_TRUE(questions_.empty());

  test::focus_on(page().start_button());
  test::press(page().start_button(), "Return");
  settle();
  ASSERT_EQ(state().run_counter, 1) << info();

  // After a run Restore is enabled and becomes the third stop, right after the system chooser.
  EXPECT_EQ(order().at(2), page().restore_button());

  test::focus_on(page().restore_button());
  test::press(page().restore_button(), "Return");
  settle();
  // Return on the enabled Restore asks the restore question.
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].title, "Restore Option");
}

}  // namespace
}  // namespace velmora
