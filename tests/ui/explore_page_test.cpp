// The Explore page: it opens on the simulation page's values, its sliders step at the values'
// precision, every change ends with the latest settings drawn, a failed solve leaves empty
// axes, the pin overlays a column, and the hand-over types the values into the simulation page
// without a run.
#include "ui/explore_page.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "app_env.hpp"
#include "column/figure.hpp"
#include "column/run.hpp"
#include "support/files.hpp"

// Tk's header brings Xlib's macros (Status, None): it comes last.
#include <tk.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::settle;
using test::tk;
using S = Setting;

// The photo's pixels, to tell pictures apart and to compare with a frame rendered here.
std::string photo_pixels(const std::string& photo) {
  Tk_PhotoHandle h = Tk_FindPhoto(tk().get(), photo.c_str());
  if (!h) return {};
  Tk_PhotoImageBlock b;
  Tk_PhotoGetImage(h, &b);
  std::string out;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      for (int c = 0; c < 3; ++c)
        out.push_back(static_cast<char>(b.pixelPtr[y * b.pitch + x * b.pixelSize + b.offset[c]]));
  return out;
}

// A rendered figure in the same form as photo_pixels.
std::string image_pixels(const plot::Image& im) {
  std::string out;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      const std::uint32_t p = im.pixel(x, y);
      out.push_back(static_cast<char>(p >> 16 & 0xFF));
      out.push_back(static_cast<char>(p >> 8 & 0xFF));
      out.push_back(static_cast<char>(p & 0xFF));
    }
  return out;
}

class ExplorePageTest : public test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app().app_state().results_base_folder = dir_.path().string() + "/";
    sim().set_output(out_);
  }

  SimulationPage& sim() { return app().simulation_page(); }
  ExplorePage& page() { return app().explore_page(); }
  std::string status() { return tk().call({page().status_label(), "cget", "-text"}); }
  std::string warnings() { return tk().call({page().warning_label(), "cget", "-text"}); }

  // Shows the page with F4 and waits for its first frame.
  void open_page() {
    test::focus_on(".");
    test::press(".", "F4");
    wait_for_frames();
  }
  // Lets the event loop run until no frame is in the making.
  void wait_for_frames() {
    // However busy the machine: the bound only ends a page that never finishes.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while ((page().frame_in_making() || !page().drawn()) &&
           std::chrono::steady_clock::now() < give_up)
      settle(2);
    ASSERT_FALSE(page().frame_in_making());
  }
  // Names the system in the chooser and presses Return, as a user does.
  void choose(SystemChooser& c, const std::string& name) {
    test::focus_on(c.entry());
    tk().call({c.entry(), "set", name});
    test::press(c.entry(), "Return");
    settle();
  }
  void choose(Dropdown& d, const std::string& item) {
    const auto& items = d.options();
    const auto it = std::find(items.begin(), items.end(), item);
    ASSERT_NE(it, items.end()) << item;
    tk().call({d.menu(), "invoke", static_cast<int>(it - items.begin())});
    settle();
  }
  void type_into(NumberInput& input, const std::string& text) {
    tk().call({input.entry(), "delete", 0, "end"});
    tk().call({input.entry(), "insert", 0, text});
  }
  // The frame the page would draw for its settings now, made here.
  std::string expected_pixels(const PinnedOverlay* pinned = nullptr) {
    const int w = std::stoi(tk().call({"image", "width", page().photo()}));
    const int h = std::stoi(tk().call({"image", "height", page().photo()}));
    const EquilibriumCurve curve(*find_system(page().settings().system));
    return image_pixels(make_explore_frame(page().settings(), pinned, curve, w, h).image);
  }
  bool results_folder_exists() { return fs::exists(dir_.path() / "Results"); }

  velmora::testing::TempDir dir_{"velmora_explore_test"};
  std::ostringstream out_;
};

TEST_F(ExplorePageTest, AValueReplacedOnTheSimulationPageIsNamedHere) {
  // Typed on the simulation page, then Tab (the entry puts a value in its place) and the page
  // opened with a click on its tab: the line under the status line names the entry, what was
  // typed and the value used, until a slider moves.
  const struct {
    std::string typed, line;
    double used;
  } cases[] = {
      {"abc", "Reflux Ratio: 'abc' is not a number \u2014 the run used 2.87.", 2.87},
      {"-5", "Reflux Ratio: -5 is outside 0.5\u20133.5 \u2014 the run used 0.5.", 0.5},
      {"1e999", "Reflux Ratio: 1e999 is outside 0.5\u20133.5 \u2014 the run used 3.5.", 3.5},
      {"", "Reflux Ratio: the entry was empty \u2014 the run used 2.87.", 2.87},
  };
  NumberInput& in = sim().reflux_ratio_input();
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"");
    app().show_frame(PageKind::Simulation);
    settle();
    test::focus_on(in.entry());
    test::erase_all(in.entry());
    test::type_text(in.entry(), c.typed);
    test::press(in.entry(), "Tab");
    settle();
    app().show_frame(PageKind::Explore);
    wait_for_frames();
    EXPECT_EQ(page().settings().R, c.used);
    EXPECT_EQ(warnings().rfind(c.line, 0), 0u) << warnings();
    test::focus_on(page().slider(Setting::F_Lh));
    test::press(page().slider(Setting::F_Lh), "Right");
    wait_for_frames();
    EXPECT_EQ(warnings().find("Reflux Ratio"), std::string::npos) << warnings();
  }
}

TEST_F(ExplorePageTest, F4OpensOnTheSimulationPageValuesWithTheRefluxSliderFocused) {
  // Values typed but never run: the page takes the entries as they stand; an unreadable entry
  // gives its default.
  type_into(sim().reflux_ratio_input(), "2.5");
  type_into(sim().feed_flow_input(), "60");
  type_into(sim().stages_input(), "abc");
  open_page();
  EXPECT_EQ(app().current_page(), PageKind::Explore);
  EXPECT_EQ(tk().call({"focus"}), page().first_control());
  EXPECT_EQ(page().settings().R, 2.5);
  EXPECT_EQ(page().settings().F_Lh, 60.0);
  EXPECT_EQ(page().settings().stages, 7);
  EXPECT_EQ(page().drawn()->R, 2.5);

  // Each slider carries its caption with the range in force and unit, and shows its value at
  // the precision a user types it with.
  const struct {
    S setting;
    const char* caption;
    const char* shown;
  } rows[] = {{S::F_Lh, "Feed Rate (15-100 L/h)", "60"},
              {S::zF, "Feed EtOH mole fraction (0.1-0.6)", "0.15"},
              {S::TF_C, "Feed Temperature (20-90\u00b0C)", "25"},
              {S::reboiler_power_kW, "Reboiler Power (10-60 kW)", "21.1"},
              {S::R, "Reflux Ratio (0.5-3.5)", "2.50"},
              {S::reboiler_efficiency_pct, "Reboiler Efficiency (50-60%)", "55"},
              {S::stages, "Number of Stages (5-10)", "7"}};
  for (const auto& r : rows) {
    EXPECT_EQ(page().caption(r.setting), r.caption);
    EXPECT_EQ(page().value_text(r.setting), r.shown);
  }
  EXPECT_NE(status().find("xD = "), std::string::npos) << status();
  EXPECT_NE(status().find("R/R_min = "), std::string::npos) << status();
  // The run's warnings in the warning colour, or "closes".
  std::ostringstream quiet;
  const RunReport run = solve_run(page().settings(), quiet);
  // The entry it could not read is named first, with the value used.
  std::string expected =
      "Number of Stages: 'abc' is not a number \u2014 the run used the default 7.";
  for (const std::string& w : run.warnings) expected += "  " + w + ".";
  EXPECT_EQ(warnings(), expected);
  if (!expected.empty()) {
    EXPECT_EQ(tk().call({page().warning_label(), "cget", "-foreground"}),
              SimulationPage::kWarningColour);
  }
  EXPECT_EQ(photo_pixels(page().photo()), expected_pixels());
}

TEST_F(ExplorePageTest, OpensOnTheValuesAndRangesInForceAndChangesNoEntry) {
  // At start-up the feed temperature may be 20-90; 70 is allowed there though outside Lab's
  // 20-49. A reflux of 9 typed and not yet left runs at 3.5; an unreadable rate at the default.
  tk().call({sim().feed_temperature_input().entry(), "delete", 0, "end"});
  tk().call({sim().feed_temperature_input().entry(), "insert", 0, "70"});
  type_into(sim().reflux_ratio_input(), "9");
  type_into(sim().feed_flow_input(), "abc");
  std::vector<std::string> texts;
  for (Setting s : kPageOrder) texts.push_back(sim().input(s).entry_text());
  open_page();
  EXPECT_EQ(page().value_text(S::TF_C), "70");
  EXPECT_EQ(page().caption(S::TF_C), "Feed Temperature (20-90\u00b0C)");
  EXPECT_EQ(page().value_text(S::R), "3.50");
  EXPECT_EQ(page().value_text(S::F_Lh), "45");
  // Explore draws the column the Run button would run.
  const SimulationSettings run = sim().read_settings();
  for (Setting s : kSettings)
    EXPECT_EQ(setting_value(page().drawn().value(), s), setting_value(run, s)) << setting_key(s);
  // The visit changed no entry of the simulation page.
  for (std::size_t i = 0; i < kPageOrder.size(); ++i)
    EXPECT_EQ(sim().input(kPageOrder[i]).entry_text(), texts[i]);
  app().show_frame(PageKind::Simulation);
  for (std::size_t i = 0; i < kPageOrder.size(); ++i)
    EXPECT_EQ(sim().input(kPageOrder[i]).entry_text(), texts[i]);
}

TEST_F(ExplorePageTest, ChangeSystemGivesEachSystemRecordsDefaults) {
  open_page();
  for (const std::string_view mode : {kLabMode, kDesignMode}) {
    page().change_mode(std::string(mode));
    for (const BinarySystem* sys : {&kEthanolWaterSystem, &kMethanolIsopropanolSystem}) {
      // From another system, with every slider moved off its default first.
      for (const BinarySystem* other : {&kEthanolWaterSystem, &kMethanolIsopropanolSystem})
        if (other != sys) page().change_system(std::string(other->name));
      for (Setting s : kSettings) page().go_to_end(s, true);
      page().change_system(std::string(sys->name));
      for (Setting s : kSettings)
        EXPECT_EQ(page().value(s), setting_default(*sys, s).value)
            << sys->name << ", " << mode << ": " << setting_key(s);
    }
  }
  wait_for_frames();
}

TEST_F(ExplorePageTest, TwentyRightPressesMoveTheDiagramsAndTheStatusLineWithoutARun) {
  open_page();
  const std::string picture = photo_pixels(page().photo());
  const std::string line = status();
  const std::string slider = page().first_control();
  for (int i = 0; i < 20; ++i) test::press(slider, "Right");
  wait_for_frames();
  EXPECT_DOUBLE_EQ(page().settings().R, 3.07);
  EXPECT_EQ(page().value_text(S::R), "3.07");
  EXPECT_NE(status(), line);
  EXPECT_NE(photo_pixels(page().photo()), picture);
  EXPECT_EQ(photo_pixels(page().photo()), expected_pixels());
  // Explore numbers no run and writes nothing.
  EXPECT_EQ(app().app_state().run_counter, 0);
  EXPECT_FALSE(app().app_state().last_run);
  EXPECT_FALSE(results_folder_exists());

  // Away and back with the simulation page untouched: the page keeps where it was.
  app().show_frame(PageKind::Simulation);
  app().show_frame(PageKind::Explore);
  wait_for_frames();
  EXPECT_DOUBLE_EQ(page().settings().R, 3.07);
}

TEST_F(ExplorePageTest, KeysStepAtTheShownPrecisionAndStopAtTheRangeEnds) {
  open_page();
  const struct {
    S setting;
    const char* key;
    double from, to;
  } cases[] = {
      {S::R, "Right", 2.87, 2.88},
      {S::R, "Left", 2.87, 2.86},
      {S::R, "Prior", 2.87, 2.97},
      {S::R, "Next", 2.87, 2.77},
      {S::R, "Home", 2.87, 0.5},
      {S::R, "End", 2.87, 3.5},
      {S::R, "Right", 3.5, 3.5},
      {S::stages, "Right", 7, 8},
      {S::stages, "Next", 7, 5},
      {S::reboiler_power_kW, "Right", 21.1, 21.2},
      {S::zF, "Left", 0.15, 0.14},
      {S::F_Lh, "Prior", 45, 55},
      {S::TF_C, "End", 25, 90},  // the simulation page's start-up range
      {S::reboiler_efficiency_pct, "Home", 55, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " from " + std::to_string(c.from));
    page().set_value(c.setting, c.from);
    test::focus_on(page().slider(c.setting));  // keys go to the window with the focus
    test::press(page().slider(c.setting), c.key);
    EXPECT_DOUBLE_EQ(page().value(c.setting), c.to);
    page().set_value(S::stages, 7);
  }
  // A drag lands between steps: the value snaps to the step, as a typed value would.
  tk().call({page().slider(S::R), "set", 1.23456});
  EXPECT_DOUBLE_EQ(page().settings().R, 1.23);
  tk().call({page().slider(S::stages), "set", 8.6});
  EXPECT_EQ(page().settings().stages, 9);
  wait_for_frames();
}

TEST_F(ExplorePageTest, TabReachesEverySlider) {
  open_page();
  std::set<std::string> reached;
  std::string w = page().first_control();
  for (int i = 0; i < 40; ++i) {
    reached.insert(w);
    w = tk().call({"tk_focusNext", w});
  }
  for (S s : kPageOrder) EXPECT_TRUE(reached.count(page().slider(s))) << page().slider(s);
}

// The frame on the Tk thread and the one on a worker thread behave alike.
class ExploreFramePathTest : public ExplorePageTest, public ::testing::WithParamInterface<int> {};

TEST_P(ExploreFramePathTest, AHundredQuickChangesEndWithTheLastValueDrawn) {
  page().set_worker_threshold(std::chrono::milliseconds(GetParam()));
  open_page();
  const int before = page().frames_drawn();
  const std::string slider = page().slider(S::R);
  // As a drag does: the scale moves and calls its command each time.
  for (int i = 1; i <= 100; ++i) tk().call({slider, "set", 0.5 + 0.025 * i});
  EXPECT_DOUBLE_EQ(page().settings().R, 3.0);
  wait_for_frames();
  EXPECT_DOUBLE_EQ(page().drawn()->R, 3.0);
  EXPECT_LE(page().frames_drawn() - before, 3);  // one frame in the making, then the latest
  EXPECT_EQ(page().frames_made_on_worker() > 0, GetParam() == 0);
  EXPECT_EQ(photo_pixels(page().photo()), expected_pixels());
  EXPECT_NE(status().find("xD = "), std::string::npos);
}

// A threshold of a minute keeps every frame on the Tk thread however slow the build or busy
// the machine (a sanitizer build on a loaded machine takes more than 50 ms a frame).
INSTANTIATE_TEST_SUITE_P(OnTheTkThreadAndOnAWorker, ExploreFramePathTest,
                         ::testing::Values(60000, 0),
                         [](const auto& info) { return info.param ? "TkThread" : "Worker"; });

TEST_F(ExplorePageTest, FailedSolveShowsTheMessageAndEmptyAxesNeverTheOldPicture) {
  open_page();
  choose(page().mode_select(), "Design Simulation");
  // Settings in range whose column has no usable solution.
  page().set_value(S::F_Lh, 135);
  page().set_value(S::TF_C, 70);
  page().set_value(S::R, 2.74);
  page().set_value(S::stages, 43);
  page().set_value(S::reboiler_power_kW, 798.9);
  wait_for_frames();
  EXPECT_EQ(status(), "Simulation Failed: no usable column at these settings");
  // The simulation page's reason, under the figure and in its middle panel.
  const std::string reason(failure_reason(FailureCause::too_much_vapour));
  EXPECT_EQ(warnings(), reason + ".");
  const int w = std::stoi(tk().call({"image", "width", page().photo()}));
  const int h = std::stoi(tk().call({"image", "height", page().photo()}));
  EXPECT_EQ(photo_pixels(page().photo()),
            image_pixels(plot::render(readable_figure(failed_figure("EtOH", reason), w, h), w, h)));
  EXPECT_NE(photo_pixels(page().photo()),
            image_pixels(plot::render(readable_figure(build_empty_figure("EtOH"), w, h), w, h)));
  EXPECT_TRUE(test::in_state(page().pin_button(), "disabled"));

  // The 50-stage design column solves: its picture replaces the empty axes.
  page().set_value(S::F_Lh, 853);
  page().set_value(S::zF, 0.31);
  page().set_value(S::TF_C, 21);
  page().set_value(S::R, 3.14);
  page().set_value(S::stages, 50);
  page().set_value(S::reboiler_power_kW, 458.7);
  wait_for_frames();
  EXPECT_NE(status().find("xD = "), std::string::npos) << status();
  EXPECT_EQ(photo_pixels(page().photo()), expected_pixels());
}

TEST_F(ExplorePageTest, PinKeepsOneColumnUnderTheCurrentOneAndClearPinRemovesIt) {
  open_page();
  EXPECT_TRUE(test::in_state(page().clear_pin_button(), "disabled"));
  const EquilibriumCurve curve(kEthanolWaterSystem);
  // The pinned column at s, its legend naming what differs from the page's settings now.
  auto overlay_at = [&](const SimulationSettings& s) {
    return PinnedOverlay{*make_explore_frame(s, nullptr, curve, 100, 50).figure,
                         pinned_label(s, page().settings())};
  };
  const SimulationSettings first = page().settings();
  tk().call({page().pin_button(), "invoke"});
  EXPECT_TRUE(page().pinned());
  EXPECT_TRUE(test::in_state(page().clear_pin_button(), "!disabled"));
  page().set_value(S::R, 1.5);
  page().set_value(S::stages, 9);
  wait_for_frames();
  EXPECT_EQ(page().pin_label(), "pinned: R 2.87, Na 7");
  const PinnedOverlay first_overlay = overlay_at(first);
  EXPECT_EQ(photo_pixels(page().photo()), expected_pixels(&first_overlay));
  EXPECT_NE(photo_pixels(page().photo()), expected_pixels());

  // One pin at a time: pinning again replaces it.
  const SimulationSettings second = page().settings();
  tk().call({page().pin_button(), "invoke"});
  page().set_value(S::R, 3.2);
  wait_for_frames();
  const PinnedOverlay second_overlay = overlay_at(second);
  EXPECT_EQ(photo_pixels(page().photo()), expected_pixels(&second_overlay));

  tk().call({page().clear_pin_button(), "invoke"});
  wait_for_frames();
  EXPECT_FALSE(page().pinned());
  EXPECT_EQ(photo_pixels(page().photo()), expected_pixels());
  EXPECT_TRUE(test::in_state(page().clear_pin_button(), "disabled"));
}

TEST_F(ExplorePageTest, LeavingGivesBackTheWindowSizeItFoundUnlessTheUserResized) {
  const auto size = [] {
    tk().call({"update", "idletasks"});
    return tk().call({"winfo", "width", "."}) + "x" + tk().call({"winfo", "height", "."});
  };
  // The window at its smallest, as an earlier test may have left it larger.
  const auto least = tcl::split_list(tk().get(), tk().call_obj({"wm", "minsize", "."}).get());
  ASSERT_EQ(least.size(), 2u);
  tk().call({"wm", "geometry", ".", least[0] + "x" + least[1]});
  settle(50);
  const std::string found = size();
  ASSERT_EQ(found, least[0] + "x" + least[1]);
  open_page();
  settle(50);
  const std::string grown = size();
  ASSERT_NE(grown, found) << "the page widens the window for its figure";
  app().show_frame(PageKind::Simulation);
  settle(50);
  EXPECT_EQ(size(), found);
  // A size the user chose while on the page stays.
  open_page();
  settle(50);
  tk().call({"wm", "geometry", ".", "1500x850"});
  settle(50);
  app().show_frame(PageKind::Simulation);
  settle(50);
  EXPECT_EQ(size(), "1500x850");
}

TEST(PinnedLabel, NamesThePinnedSettingsThatDiffer) {
  SimulationSettings base;
  base.system = std::string(kEthanolWater);
  base.mode = std::string(kLabMode);
  base.reboiler_power_kW = 21.1;
  struct Case {
    std::function<void(SimulationSettings&)> move;  // applied to the current settings
    const char* label;
  };
  const Case cases[] = {
      {[](SimulationSettings&) {}, "pinned: same settings"},
      {[](SimulationSettings& s) { s.reboiler_power_kW = 23.4; }, "pinned: RP 21.1 kW"},
      {[](SimulationSettings& s) { s.R = 1.5; }, "pinned: R 2.87"},
      {[](SimulationSettings& s) {
         s.stages = 9;
         s.F_Lh = 60;
       },
       "pinned: F 45 L/h, Na 7"},
      {[](SimulationSettings& s) {
         s.zF = 0.3;
         s.TF_C = 40;
         s.reboiler_efficiency_pct = 70;
       },
       "pinned: zF 0.15, TF 25\u00b0C, RP_eff 55%"},
      {[](SimulationSettings& s) { s.mode = std::string(kDesignMode); }, "pinned: Lab"},
  };
  for (const Case& c : cases) {
    SimulationSettings current = base;
    c.move(current);
    EXPECT_EQ(pinned_label(base, current), c.label);
  }
}

TEST_F(ExplorePageTest, PinOfAnotherSystemIsClearedWithALineThatSaysSo) {
  open_page();
  tk().call({page().pin_button(), "invoke"});
  page().set_value(S::reboiler_power_kW, 23.4);
  wait_for_frames();
  EXPECT_NE(page().pin_label().find("RP "), std::string::npos) << page().pin_label();
  choose(page().system_select(), "Methanol-Isopropanol System");
  wait_for_frames();
  EXPECT_FALSE(page().pinned());
  EXPECT_TRUE(test::in_state(page().clear_pin_button(), "disabled"));
  EXPECT_NE(warnings().find("Pin cleared: it was a column of the Ethanol-Water System."),
            std::string::npos)
      << warnings();
  EXPECT_EQ(photo_pixels(page().photo()), expected_pixels());
  // Said once: the next move shows the column's own lines.
  page().set_value(S::R, 2);
  wait_for_frames();
  EXPECT_EQ(warnings().find("Pin cleared"), std::string::npos) << warnings();
}

TEST_F(ExplorePageTest, ModeAndSystemMoveTheSlidersIntoTheirRanges) {
  open_page();
  choose(page().mode_select(), "Design Simulation");
  EXPECT_EQ(page().caption(S::stages), "Number of Stages (5-50)");
  EXPECT_EQ(page().caption(S::F_Lh), "Feed Rate (40-1000 L/h)");
  EXPECT_DOUBLE_EQ(page().settings().F_Lh, 45);
  page().set_value(S::stages, 40);
  page().set_value(S::F_Lh, 900);
  choose(page().mode_select(), "Lab Simulation");
  EXPECT_EQ(page().settings().stages, 10);
  EXPECT_DOUBLE_EQ(page().settings().F_Lh, 100);
  EXPECT_EQ(page().value_text(S::stages), "10");

  // A new system starts from its defaults, as on the simulation page.
  choose(page().system_select(), "Methanol-Isopropanol System");
  EXPECT_DOUBLE_EQ(page().settings().R, 1.5);
  EXPECT_DOUBLE_EQ(page().settings().zF, 0.44);
  EXPECT_DOUBLE_EQ(page().settings().reboiler_power_kW, 23);
  EXPECT_EQ(page().settings().stages, 7);
  EXPECT_EQ(page().caption(S::zF), "Feed MeOH mole fraction (0.2-0.7)");
  EXPECT_EQ(page().caption(S::R), "Reflux Ratio (0.7-4)");
  wait_for_frames();
  EXPECT_EQ(page().drawn()->system, "Methanol-Isopropanol System");
}

TEST_F(ExplorePageTest, UseIntoAnotherModeLeavesTheColumnPictureNamingItsRun) {
  // A run in Lab mode draws the picture's labels; Explore's values handed over in Design mode
  // leave those labels, and the caption says whose they are.
  tk().call({sim().start_button(), "invoke"});
  settle();
  ASSERT_EQ(app().app_state().run_counter, 1);
  EXPECT_EQ(sim().picture_caption(), "");
  open_page();
  choose(page().mode_select(), "Design Simulation");
  wait_for_frames();
  tk().call({page().use_button(), "invoke"});
  settle();
  EXPECT_EQ(sim().mode_select().get(), "Design Simulation");
  EXPECT_EQ(sim().picture_caption(), "Run #1 \u00b7 Ethanol-Water System \u00b7 Lab");
  // Back in the run's own mode the caption goes.
  open_page();
  choose(page().mode_select(), "Lab Simulation");
  wait_for_frames();
  tk().call({page().use_button(), "invoke"});
  settle();
  EXPECT_EQ(sim().picture_caption(), "");
}

TEST_F(ExplorePageTest, UseOnSimulationPageTypesTheValuesAndRunsNothing) {
  open_page();
  choose(page().mode_select(), "Design Simulation");
  choose(page().system_select(), "Methanol-Isopropanol System");
  page().set_value(S::R, 2.34);
  page().set_value(S::stages, 23);
  page().set_value(S::F_Lh, 120);
  page().set_value(S::reboiler_power_kW, 150.5);
  wait_for_frames();
  tk().call({page().use_button(), "invoke"});
  settle();
  EXPECT_EQ(app().current_page(), PageKind::Simulation);
  EXPECT_EQ(sim().mode_select().get(), "Design Simulation");
  EXPECT_EQ(sim().system_select().get(), "Methanol-Isopropanol System");
  const struct {
    NumberInput& input;
    const char* text;
  } typed[] = {{sim().reflux_ratio_input(), "2.34"},     {sim().stages_input(), "23"},
               {sim().feed_flow_input(), "120"},         {sim().reboiler_power_input(), "150.5"},
               {sim().feed_composition_input(), "0.44"}, {sim().feed_temperature_input(), "25"},
               {sim().reboiler_efficiency_input(), "55"}};
  for (const auto& t : typed) EXPECT_EQ(t.input.entry_text(), t.text) << t.input.caption();
  EXPECT_EQ(sim().stages_input().caption(), "Number of Stages (5-50)");
  // Nothing ran: no run number, no restore, no results folder.
  EXPECT_EQ(app().app_state().run_counter, 0);
  EXPECT_TRUE(test::in_state(sim().restore_button(), "disabled"));
  EXPECT_FALSE(results_folder_exists());

  // The run from the simulation page uses exactly those values.
  const SimulationSettings s = sim().read_settings();
  EXPECT_DOUBLE_EQ(s.R, 2.34);
  EXPECT_EQ(s.stages, 23);
}

}  // namespace
}  // namespace velmora
