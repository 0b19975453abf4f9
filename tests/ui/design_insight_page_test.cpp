// The Design Insight page: it follows the simulation page's system and runs, sweeps in slices
// without touching the run state, saves its CSV through the save question, and resizes.
#include "ui/design_insight_page.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app_env.hpp"
#include "column/column_limits.hpp"
#include "column/result_files.hpp"
#include "support/files.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::settle;
using test::tk;

// Every test starts from this fixture. Results go under a fresh temporary folder. The simulation
// page's output is captured, and every yes/no question is answered yes so no dialog blocks. Each
// save-path question is recorded and answered with save_to_.
class DesignInsightPageTest : public test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The trailing slash matters: the folder-check in the save test compares against this string,
    // normalised.
    app().app_state().results_base_folder = dir_.path().string() + "/";
    // Captured here so a test can prove a sweep writes nothing to the run output.
    sim().set_output(out_);
    sim().set_ask([](const YesNoQuestion&) { return true; });
    // The stub records the suggested file name and starting folder of every question. It returns
    // save_to_, which stays empty until a test sets it, and an empty answer acts as a cancelled
    // dialog.
    page().set_ask_save_path(
        [this](const std::string& name, const std::string& folder) -> std::optional<std::string> {
          suggested_.push_back(name);
          save_folders_.push_back(folder);
          return save_to_;
        });
  }

  SimulationPage& sim() { return app().simulation_page(); }
  DesignInsightPage& page() { return app().design_insight_page(); }
  // Names the system in the chooser and presses Return, as a user does.
  void choose(SystemChooser& c, const std::string& name) {
    // Key presses go to the window with the focus, so the entry is focused before Return is sent.
    test::focus_on(c.entry());
    tk().call({c.entry(), "set", name});
    test::press(c.entry(), "Return");
    settle();
  }
  void choose(Dropdown& d, const std::string& item) {
    const auto& items = d.options();
    const auto it = std::find(items.begin(), items.end(), item);
    ASSERT_NE(it, items.end()) << item;
    // The item's position in options() is used as the menu entry index, so the menu must list its
    // entries in that same order.
    tk().call({d.menu(), "invoke", static_cast<int>(it - items.begin())});
    settle();
  }
  void show() {
    app().show_frame(PageKind::DesignInsight);
    settle();
  }
  void set_entry(const std::string& entry, const std::string& text) {
    tk().call({entry, "delete", 0, "end"});
    tk().call({entry, "insert", 0, text});
  }
  void choose_setting(const std::string& label) {
    tk().call({page().setting_select(), "set", label});
    tk().call({"event", "generate", page().setting_select(), "<<ComboboxSelected>>"});
    settle();
  }
  // Presses Sweep and lets the event loop run until the sweep is done.
  void sweep() {
    tk().call({page().sweep_button(), "invoke"});
    // Each Tcl_DoOneEvent runs at most one queued event, such as one sweep slice. The bound of
    // 20000 makes a sweep that never finishes fail the test instead of hanging it.
    for (int i = 0; i < 20000 && page().sweeping(); ++i) Tcl_DoOneEvent(TCL_ALL_EVENTS);
    settle();
  }
  int toplevels() {
    int n = 0;
    // Only the direct children of the main window are counted, which is where new top-level
    // windows appear.
    for (const auto& w :
         tcl::split_list(tk().get(), tk().call_obj({"winfo", "children", "."}).get()))
      // A toplevel window whatever its class; menus are toplevels of their own kind.
      if (tk().call({"winfo", "toplevel", w}) == w && tk().call({"winfo", "class", w}) != "Menu")
        ++n;
    return n;
  }

  velmora::testing::TempDir dir_{"velmora_insight"};
  std::ostringstream out_;
  // Empty means the next save question is cancelled.
  std::optional<std::string> save_to_;
  // One entry per save question asked, in order, so their sizes count the questions.
  std::vector<std::string> suggested_, save_folders_;
};

// Before any run, the phase data comes from the chosen system alone and the run-dependent rows
// show a dash.
TEST_F(DesignInsightPageTest, ShowsThePhaseDiagramOfTheChosenSystemBeforeAnyRun) {
  show();
  EXPECT_EQ(page().system(), "Ethanol-Water System");
  EXPECT_EQ(page().table_value("Azeotrope"), "x = 0.912, 78.17 \u00b0C");
  EXPECT_EQ(page().table_value("R_min"), "\u2013");
  EXPECT_EQ(page().hint(), "Run a simulation to see the column limits of its run.");
  EXPECT_GT(page().render_count(), 0);
  // The figure is rendered to the label's current width, not to a fixed size.
  EXPECT_EQ(tk().call({"image", "width", page().photo()}),
            tk().call({"winfo", "width", page().figure_label()}));

  // The system is changed on the simulation page; the insight page follows it when shown again.
  app().show_frame(PageKind::Simulation);
  choose(sim().system_select(), "Methanol-Isopropanol System");
  show();
  EXPECT_EQ(page().system(), "Methanol-Isopropanol System");
  EXPECT_EQ(page().table_value("Azeotrope"), "none");
  EXPECT_FALSE(page().phase().azeotrope.has_value());
  // The sweep range follows the system: Lab reflux for methanol-isopropanol is 0.7 to 4.
  EXPECT_EQ(tk().call({page().from_entry(), "get"}), "0.7");
  EXPECT_EQ(tk().call({page().to_entry(), "get"}), "4");
}

TEST_F(DesignInsightPageTest, ARunsLimitsFillTheTable) {
  tk().call({sim().start_button(), "invoke"});
  settle();
  // One successful run, numbered 1, whose limits the table then shows.
  ASSERT_EQ(app().app_state().run_counter, 1);
  show();
  ASSERT_TRUE(page().limits().has_value());
  const ColumnLimits& l = *page().limits();
  EXPECT_EQ(l.reflux.kind, PinchKind::feed);
  char r_min[32];
  // The table prints R_min with four decimals, so the expected text is formatted the same way.
  std::snprintf(r_min, sizeof r_min, "%.4f", l.reflux.R_min);
  EXPECT_EQ(page().table_value("R_min"), r_min);
  // Comparing rfind(prefix, 0) with 0 is a starts-with check, used because the pinch composition
  // varies.
  EXPECT_EQ(page().table_value("Pinch").rfind("feed, x = 0.", 0), 0u);
  EXPECT_EQ(page().table_value("R"), "2.87");
  EXPECT_EQ(page().table_value("Number of stages"), "7");
  // The test assumes the run produced an ideal stage count and N_min; dereferencing an empty
  // optional here would be undefined.
  EXPECT_EQ(page().table_value("Ideal stages at R"), std::to_string(*l.ideal_stages));
  EXPECT_EQ(page().table_value("N_min"), std::to_string(*l.N_min));
  EXPECT_EQ(page().hint(), "");

  // A run of the other system leaves the table to that system.
  app().show_frame(PageKind::Simulation);
  choose(sim().system_select(), "Methanol-Isopropanol System");
  show();
  EXPECT_FALSE(page().limits().has_value());
  EXPECT_EQ(page().hint(),
            "The last run was of the Ethanol-Water System; run this system to see its column "
            "limits.");
}

TEST_F(DesignInsightPageTest, TheTableAndTheSweepNeverShowAStaleRun) {
  tk().call({sim().start_button(), "invoke"});
  settle();
  show();
  EXPECT_EQ(page().run_caption(),
            "Run #1: Ethanol-Water System, Lab Simulation, R = 2.87, 7 stages");
  ASSERT_TRUE(page().limits().has_value());

  // A sweep marks the last run's value of its setting and names what it held.
  choose_setting("Reflux Ratio");
  sweep();
  // 21 is the default point count the page offers.
  ASSERT_EQ(page().sweep_points().size(), 21u);
  EXPECT_NE(page().sweep_status().find("Held: Lab Simulation, F = 45.0 L/h"), std::string::npos);

  // A sweep of another setting starts from an empty plot.
  choose_setting("Feed Temperature (\u00b0C)");
  // Switching the swept setting discards the previous points and disables saving until a new sweep
  // finishes.
  EXPECT_TRUE(page().sweep_points().empty());
  EXPECT_EQ(page().sweep_status(), "");
  EXPECT_TRUE(test::in_state(page().save_button(), "disabled"));
  sweep();
  // The feed temperature sweep starts at the low end of its range in force, 20 °C.
  EXPECT_EQ(page().sweep_points().front().value, 20);

  // A failed run clears the table with a sentence.
  app().show_frame(PageKind::Simulation);
  // A mode change alone, with no run, already clears the sweep, the limits and the caption.
  choose(sim().mode_select(), "Design Simulation");
  show();
  EXPECT_TRUE(page().sweep_points().empty()) << "the mode changed";
  EXPECT_EQ(page().sweep_status(), "The mode changed to Design Simulation: sweep again.");
  EXPECT_FALSE(page().limits().has_value());
  EXPECT_EQ(page().hint(),
            "The mode changed to Design Simulation: run a simulation to see its column limits.");
  EXPECT_EQ(page().run_caption(), "No run shown.");

  app().show_frame(PageKind::Simulation);
  // Entry values chosen so the Design run fails.
  test::focus_on(sim().feed_flow_input().entry());
  tk().call({sim().feed_flow_input().entry(), "delete", 0, "end"});
  tk().call({sim().feed_flow_input().entry(), "insert", 0, "1000"});
  tk().call({sim().reboiler_power_input().entry(), "delete", 0, "end"});
  tk().call({sim().reboiler_power_input().entry(), "insert", 0, "10"});
  tk().call({sim().feed_temperature_input().entry(), "delete", 0, "end"});
  tk().call({sim().feed_temperature_input().entry(), "insert", 0, "10"});
  tk().call({sim().start_button(), "invoke"});
  settle();
  // A failed run takes no run number, so the counter stays at 1.
  ASSERT_EQ(app().app_state().run_counter, 1) << "the run failed";
  show();
  EXPECT_FALSE(page().limits().has_value());
  EXPECT_EQ(page().hint().rfind("The last run failed (Design Simulation, Ethanol-Water System)", 0),
            0u)
      << page().hint();
  EXPECT_EQ(page().table_value("R_min"), "\u2013");

  // The next usable run fills it again, under its own number.
  app().show_frame(PageKind::Simulation);
  tk().call({sim().feed_flow_input().entry(), "delete", 0, "end"});
  tk().call({sim().feed_flow_input().entry(), "insert", 0, "45"});
  tk().call({sim().reboiler_power_input().entry(), "delete", 0, "end"});
  tk().call({sim().reboiler_power_input().entry(), "insert", 0, "21.1"});
  tk().call({sim().feed_temperature_input().entry(), "delete", 0, "end"});
  tk().call({sim().feed_temperature_input().entry(), "insert", 0, "25"});
  tk().call({sim().start_button(), "invoke"});
  settle();
  show();
  // The next good run is numbered 2, counting only runs that succeeded.
  EXPECT_EQ(page().run_caption().rfind("Run #2: Ethanol-Water System, Design Simulation", 0), 0u)
      << page().run_caption();
  EXPECT_EQ(page().hint(), "");
}

// A sweep solves columns on its own and must leave every piece of run state untouched.
TEST_F(DesignInsightPageTest, SweepSolvesEveryPointAndLeavesTheRunStateAlone) {
  show();
  choose_setting("Reflux Ratio");
  EXPECT_EQ(tk().call({page().from_entry(), "get"}), "0.5");
  EXPECT_EQ(tk().call({page().to_entry(), "get"}), "3.5");
  EXPECT_EQ(tk().call({page().points_entry(), "get"}), "21");
  EXPECT_TRUE(test::in_state(page().save_button(), "disabled"));
  // The window count is taken before the sweep to prove that no plot or dialog window opens.
  const int windows = toplevels();
  ::testing::internal::CaptureStdout();
  sweep();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(page().sweep_points().size(), 21u);
  EXPECT_EQ(page().sweep_points().front().value, 0.5);
  EXPECT_EQ(page().sweep_points().back().value, 3.5);
  // Failed and not-closed points are counted from the results, so the expected status holds
  // whatever the solver returns per point.
  int failed = 0, open = 0;
  for (const SweepPoint& p : page().sweep_points()) {
    failed += p.failed;
    open += !p.failed && !p.closed;
  }
  // The status names what the sweep held fixed.
  EXPECT_EQ(page().sweep_status(),
            "21 points: " + std::to_string(failed) + " failed, " + std::to_string(open) +
                " not closed. Held: Lab Simulation, F = 45.0 L/h, zF = 0.15, TF = 25.0 \u00b0C, "
                "stages = 7, Qreb = 21.1 kW, efficiency = 55.0 %.");
  // The progress bar ends at the number of points solved.
  EXPECT_EQ(tk().call({page().progress_bar(), "cget", "-value"}), "21");
  EXPECT_FALSE(test::in_state(page().save_button(), "disabled"));
  // No run number, no files, no labels, no output, no plot window.
  const AppState& st = app().app_state();
  EXPECT_EQ(st.run_counter, 0);
  EXPECT_FALSE(st.last_run.has_value());
  // No results folder means the sweep wrote no files.
  EXPECT_FALSE(fs::exists(dir_.path() / "Results"));
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(toplevels(), windows);
  EXPECT_EQ(sim().plot_window(), nullptr);
  EXPECT_TRUE(test::in_state(sim().restore_button(), "disabled"));
}

// Design mode with 50 stages and the maximum of 201 points makes the sweep long enough to span
// more than one slice.
TEST_F(DesignInsightPageTest, ALongSweepGoesInSlicesAndCanBeStopped) {
  app().show_frame(PageKind::Simulation);
  choose(sim().mode_select(), "Design Simulation");
  sim().stages_input().set(Number::integer(50));
  show();
  choose_setting("Reflux Ratio");
  // 201 is the largest point count the page accepts.
  set_entry(page().points_entry(), "201");
  tk().call({page().sweep_button(), "invoke"});
  // The sweep is still running right after the press, so it was scheduled in slices rather than
  // solved inside the button's command.
  ASSERT_TRUE(page().sweeping());
  EXPECT_EQ(tk().call({page().sweep_button(), "cget", "-text"}), "Stop");
  // A single event runs one slice, so the number done must lie strictly between 0 and 201.
  Tcl_DoOneEvent(TCL_ALL_EVENTS);  // one slice
  EXPECT_TRUE(page().sweeping());
  const std::size_t done = page().sweep_points().size();
  EXPECT_GT(done, 0u);
  EXPECT_LT(done, 201u);
  // While sweeping, the same button is Stop.
  tk().call({page().sweep_button(), "invoke"});
  EXPECT_FALSE(page().sweeping());
  EXPECT_EQ(tk().call({page().sweep_button(), "cget", "-text"}), "Sweep");
  // The loop runs for a while after Stop; an unchanged count proves no further slice was solved.
  settle(50);
  EXPECT_EQ(page().sweep_points().size(), done) << "nothing solved after Stop";
  EXPECT_NE(page().sweep_status().find("stopped"), std::string::npos);
}

TEST_F(DesignInsightPageTest, RefusesValuesOutsideTheRangeOfTheMode) {
  show();
  choose_setting("Feed Rate (L/h)");
  // Each case breaks one field. From 10 is below Lab's 15, To is not a number, 202 is over 201,
  // and 2.5 is not whole.
  const struct {
    const char* from;
    const char* to;
    const char* points;
    const char* message;
  } cases[] = {
      {"10", "100", "21", "From must be a number from 15 to 100 (Lab Simulation)."},
      {"15", "abc", "21", "To must be a number from 15 to 100 (Lab Simulation)."},
      {"15", "100", "202", "Points must be a whole number from 1 to 201."},
      {"15", "100", "2.5", "Points must be a whole number from 1 to 201."},
  };
  for (const auto& c : cases) {
    set_entry(page().from_entry(), c.from);
    set_entry(page().to_entry(), c.to);
    set_entry(page().points_entry(), c.points);
    tk().call({page().sweep_button(), "invoke"});
    // A refused input never starts a sweep, and the message replaces the status.
    EXPECT_FALSE(page().sweeping());
    EXPECT_EQ(page().sweep_status(), c.message);
  }
  // No rejected case left any points behind.
  EXPECT_TRUE(page().sweep_points().empty());
}

TEST_F(DesignInsightPageTest, SaveCsvWritesTheSweepWhereTheQuestionSays) {
  show();
  // The stages range in Lab mode is 5 to 10, so To defaults to 10.
  choose_setting("Number of Stages");
  EXPECT_EQ(tk().call({page().to_entry(), "get"}), "10");
  sweep();
  // A stages sweep takes whole values only, so 5 to 10 gives 6 points whatever the point count
  // says.
  ASSERT_EQ(page().sweep_points().size(), 6u);  // 5 to 10, whole stages

  // Cancelled: nothing written.
  tk().call({page().save_button(), "invoke"});
  ASSERT_EQ(suggested_.size(), 1u);
  EXPECT_EQ(suggested_[0], "Velmora_Sweep_Na.csv");

  const fs::path file = dir_.path() / "sweep.csv";
  save_to_ = file.string();
  // Kept so the test can show that saving leaves the sweep summary unchanged.
  const std::string summary = page().sweep_status();
  ASSERT_NE(summary.find("Held: "), std::string::npos) << summary;
  tk().call({page().save_button(), "invoke"});
  // The sweep's summary stays, with where the file went under it.
  EXPECT_EQ(page().sweep_status(), summary);
  EXPECT_EQ(page().save_status(), "Saved " + file.string());
  std::ifstream in(file);
  std::string header, line;
  std::getline(in, header);
  EXPECT_EQ(header.rfind("stages,failed,closed,xD,xB,D_mol_s,B_mol_s,Qc_kW,Qr_kW,R_min,system,", 0),
            0u)
      << header;
  int rows = 0;
  while (std::getline(in, line)) {
    ++rows;
    // Row n starts with stage 4 + n, so rows 1 to 6 hold stages 5 to 10 in order.
    EXPECT_EQ(line.rfind(std::to_string(4 + rows) + ",", 0), 0u) << line;
    EXPECT_NE(line.find(",Ethanol-Water System,Lab Simulation,"), std::string::npos) << line;
  }
  EXPECT_EQ(rows, 6);
  // Before any run the name's results folder does not exist: the dialog opens in the base.
  ASSERT_EQ(save_folders_.size(), 2u);
  EXPECT_EQ(fs::path(save_folders_[0]), fs::path(dir_.path().string() + "/").lexically_normal());

  // The parent folder does not exist, so the write must fail with a message naming the path.
  save_to_ = (dir_.path() / "missing" / "sweep.csv").string();
  tk().call({page().save_button(), "invoke"});
  EXPECT_EQ(page().save_status(),
            "Not saved: could not write " + *save_to_ + ": the folder does not exist");
  // The error is said in the warning colour on its own line; the summary keeps its colour.
  EXPECT_EQ(page().sweep_status(), summary);
  EXPECT_EQ(tk().call({page().sweep_status_label(), "cget", "-foreground"}), "black");
  // The failure goes to the separate save-status label in a colour other than black.
  EXPECT_NE(tk().call({page().save_status_label(), "cget", "-foreground"}), "black");

  // A results folder's workbook, named straight or through a link, is never written over.
  const std::string results = results_folder(dir_.path().string(), "Mine");
  fs::create_directories(results);
  const std::string book = workbook_path(results, "Mine");
  std::ofstream(book) << "workbook";
  const fs::path link = dir_.path() / "link.csv";
  // The link resolves to the workbook. The refusal message also names the canonical path, which
  // shows the check follows the link.
  fs::create_symlink(book, link);
  for (const std::string& named : {book, link.string()}) {
    save_to_ = named;
    tk().call({page().save_button(), "invoke"});
    EXPECT_EQ(page().save_status().rfind(
                  "Not saved: " + named + " is the workbook of a results folder", 0),
              0u)
        << page().save_status();
    EXPECT_NE(page().save_status().find(fs::canonical(book).string()), std::string::npos);
    // The workbook still holds its original bytes after both refused saves.
    EXPECT_EQ(velmora::testing::bytes_of(book), "workbook");
  }
}

TEST_F(DesignInsightPageTest, FigureFollowsTheWindowSize) {
  show();
  // The window is enlarged so the figure label grows past 1000 pixels wide.
  tk().call({"wm", "geometry", ".", "1300x900"});
  // The figure is drawn again once the new size has settled, however late the loop gets to it.
  const auto label_size = [&] {
    return std::pair{std::stoi(tk().call({"winfo", "width", page().figure_label()})),
                     std::stoi(tk().call({"winfo", "height", page().figure_label()}))};
  };
  // The test polls until the rendered size matches the label's size, because the redraw follows
  // the resize only after the loop settles.
  EXPECT_TRUE(test::run_until([&] {
    return std::pair{page().rendered_width(), page().rendered_height()} == label_size();
  }));
  EXPECT_GT(page().rendered_width(), 1000);
  // An empty geometry gives the window back its requested size, so later tests start from the
  // normal size.
  tk().call({"wm", "geometry", ".", ""});
}

}  // namespace
}  // namespace velmora
