// The main window: title, icon, size limit, theme, menu bar, F1-F4, and start-up failures.
#include "ui/app.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "app_env.hpp"
#include "support/files.hpp"
#include "thermo/systems.hpp"

// Xlib's macros (None, Bool, Status) would clash with names inside GoogleTest: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velmora {
namespace {

using test::settle;
using test::tk;

class MainApplicationTest : public test::AppTest {
 protected:
  // The page whose widgets lie on top at the middle of the container.
  PageKind page_on_top() {
    tk().call({"update"});
    const std::string c = app().container();
    const int x = std::stoi(tk().call({"winfo", "rootx", c})) +
                  std::stoi(tk().call({"winfo", "width", c})) / 2;
    const int y = std::stoi(tk().call({"winfo", "rooty", c})) +
                  std::stoi(tk().call({"winfo", "height", c})) / 2;
    const std::string w = tk().call({"winfo", "containing", x, y});
    const std::string legal = app().page_path(PageKind::LegalInformation);
    const std::string sim = app().page_path(PageKind::Simulation);
    const std::string insight = app().page_path(PageKind::DesignInsight);
    const std::string explore = app().page_path(PageKind::Explore);
    if (w.rfind(legal, 0) == 0) return PageKind::LegalInformation;
    if (w.rfind(insight, 0) == 0) return PageKind::DesignInsight;
    if (w.rfind(explore, 0) == 0) return PageKind::Explore;
    EXPECT_EQ(w.rfind(sim, 0), 0u) << "window on top: " << w;
    return PageKind::Simulation;
  }
};

TEST_F(MainApplicationTest, WindowHasTitleIconMinimumSizeAndTheme) {
  EXPECT_EQ(tk().call({"wm", "title", "."}), "Velmora");
  const auto minsize = tcl::split_list(tk().get(), tk().call_obj({"wm", "minsize", "."}).get());
  ASSERT_EQ(minsize.size(), 2u);
  EXPECT_GE(std::stoi(minsize[0]), 800);
  EXPECT_GE(std::stoi(minsize[1]), 530);
  // The largest icon that X takes as a window property.
  EXPECT_EQ(tk().call({"image", "width", app().icon_image()}), "128");
  EXPECT_EQ(tk().call({"winfo", "rgb", ".", tk().call({".", "cget", "-background"})}),
            "65535 65535 65535");
  EXPECT_EQ(tk().call({"ttk::style", "theme", "use"}), "velmora-light");
  // Tk keeps the scaling as a screen size in millimetres: it reads back close, not exact.
  EXPECT_NEAR(std::stod(tk().call({"tk", "scaling"})), 1.35, 0.005);
  EXPECT_TRUE(app().icon_path().is_absolute());
  EXPECT_EQ(app().current_page(), PageKind::Simulation);
  EXPECT_EQ(page_on_top(), PageKind::Simulation);
}

// Tk's message boxes and file and folder choosers carry the program's window class, as its
// own windows do, so that a desktop groups them with the program.
TEST_F(MainApplicationTest, TkDialogsTakeTheProgramsWindowClass) {
  // Run from inside the dialog's own wait: once the dialog stands, its class is noted and the
  // wait it sits in is answered.
  tk().call({"proc", "velmora_test_answer", "w var value",
             "if {![winfo exists $w] || ![winfo ismapped $w]} {\n"
             "  after 10 [list velmora_test_answer $w $var $value]\n"
             "  return\n"
             "}\n"
             "lappend ::velmora_test_classes [winfo class $w]\n"
             "set $var $value"});
  const struct {
    const char* dialog;
    std::vector<tcl::Word> call;
    const char* window;
    const char* wait_variable;
  } cases[] = {
      {"message box",
       {"tk_messageBox", "-parent", ".", "-message", "m"},
       ".__tk__messagebox",
       "::tk::Priv(button)"},
      {"file chooser",
       {"tk_getSaveFile", "-parent", "."},
       ".__tk_filedialog",
       "::tk::Priv(selectFilePath)"},
      {"folder chooser",
       {"tk_chooseDirectory", "-parent", "."},
       ".__tk_choosedir",
       "::tk::Priv(selectFilePath)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    tk().set_var("velmora_test_classes", "");
    tk().call(
        {"after", "idle", tcl::list({"velmora_test_answer", c.window, c.wait_variable, "ok"})});
    tk().call(c.call);
    // The main window's class: Velmora in the program, the test interpreter's own here.
    EXPECT_EQ(tk().get_var("velmora_test_classes"), tk().call({"winfo", "class", "."}));
  }
  tk().call({"rename", "velmora_test_answer", ""});
}

TEST_F(MainApplicationTest, WindowManagerIsOfferedTheIcon) {
  // Read the icon property as a window manager would, from Tk's wrapper: the parent of ".".
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  Window root = 0;
  Window wrapper = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  XQueryTree(dpy, std::stoul(tk().call({"winfo", "id", "."}), nullptr, 16), &root, &wrapper,
             &children, &n);
  if (children) XFree(children);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long rest = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(dpy, wrapper, XInternAtom(dpy, "_NET_WM_ICON", False), 0, 1 << 20, False,
                     XA_CARDINAL, &type, &format, &items, &rest, &data);
  ASSERT_NE(data, nullptr);
  const auto* longs = reinterpret_cast<const unsigned long*>(data);
  EXPECT_EQ(longs[0], 128u);  // width and height of the first icon
  EXPECT_EQ(longs[1], 128u);
  EXPECT_GT(items, 2u + 128u * 128u);  // the smaller sizes follow
  XFree(data);
  XCloseDisplay(dpy);
}

TEST_F(MainApplicationTest, WindowCannotBeMadeSmallerThan800By530) {
  tk().call({"wm", "geometry", ".", "300x200"});
  settle();
  EXPECT_GE(std::stoi(tk().call({"winfo", "width", "."})), 800);
  EXPECT_GE(std::stoi(tk().call({"winfo", "height", "."})), 530);
  tk().call({"wm", "geometry", ".", ""});
}

TEST_F(MainApplicationTest, EveryControlStaysInsideTheSmallestWindow) {
  tk().call({"wm", "geometry", ".", "300x200"});
  settle(10);
  const int width = std::stoi(tk().call({"winfo", "width", "."}));
  const int height = std::stoi(tk().call({"winfo", "height", "."}));
  EXPECT_GE(width, std::stoi(tk().call({"winfo", "reqwidth", "."})));
  EXPECT_GE(height, std::stoi(tk().call({"winfo", "reqheight", "."})));
  SimulationPage& page = app().simulation_page();
  // The run button at the bottom and the inputs on the right are whole inside the window.
  const int root_x = std::stoi(tk().call({"winfo", "rootx", "."}));
  const int root_y = std::stoi(tk().call({"winfo", "rooty", "."}));
  for (const std::string& w : {page.start_button(), page.reflux_ratio_input().entry(),
                               page.stages_input().entry(), page.restore_button()}) {
    const int right = std::stoi(tk().call({"winfo", "rootx", w})) - root_x +
                      std::stoi(tk().call({"winfo", "width", w}));
    const int bottom = std::stoi(tk().call({"winfo", "rooty", w})) - root_y +
                       std::stoi(tk().call({"winfo", "height", w}));
    EXPECT_LE(right, width) << w;
    EXPECT_LE(bottom, height) << w;
  }
  tk().call({"wm", "geometry", ".", ""});
}

TEST_F(MainApplicationTest, PagesShareOneStretchingCell) {
  const PageKind pages[] = {PageKind::Simulation, PageKind::LegalInformation,
                            PageKind::DesignInsight};
  for (PageKind page : pages) {
    app().show_frame(page);
    settle();
    const std::string info = tk().call({"grid", "info", app().page_path(page)});
    EXPECT_NE(info.find("-row 0"), std::string::npos) << info;
    EXPECT_NE(info.find("-column 0"), std::string::npos) << info;
    EXPECT_NE(info.find("-sticky nesw"), std::string::npos) << info;
    // The other pages are out of the window, not merely underneath.
    for (PageKind other : pages) {
      if (other == page) continue;
      EXPECT_EQ(tk().call({"winfo", "ismapped", app().page_path(other)}), "0");
    }
  }
  EXPECT_EQ(tk().call({"grid", "rowconfigure", app().container(), 0, "-weight"}), "1");
  EXPECT_EQ(tk().call({"grid", "columnconfigure", app().container(), 0, "-weight"}), "1");
}

TEST_F(MainApplicationTest, MenuBarHasFourCascadesThatSwitchPages) {
  const std::string bar = app().menubar();
  EXPECT_EQ(tk().call({".", "cget", "-menu"}), bar);
  ASSERT_EQ(tk().call({bar, "index", "end"}), "3");
  const struct {
    const char* label;
    PageKind page;
    const char* key;
  } cascades[] = {{"Simulator", PageKind::Simulation, "F1"},
                  {"Legal Information", PageKind::LegalInformation, "F2"},
                  {"Design Insight", PageKind::DesignInsight, "F3"},
                  {"Explore", PageKind::Explore, "F4"}};
  // Away from the first page first, so that each invocation is seen to change the page.
  for (int i : {1, 2, 3, 0}) {
    EXPECT_EQ(tk().call({bar, "entrycget", i, "-label"}), cascades[i].label);
    const std::string menu = tk().call({bar, "entrycget", i, "-menu"});
    EXPECT_EQ(tk().call({menu, "cget", "-tearoff"}), "0");
    EXPECT_EQ(tk().call({menu, "cget", "-activebackground"}), "blue");
    // The Simulator menu also holds "Results Folder...".
    EXPECT_EQ(tk().call({menu, "index", "end"}), i == 0 ? "2" : "0");
    EXPECT_EQ(tk().call({menu, "entrycget", 0, "-label"}), cascades[i].label);
    EXPECT_EQ(tk().call({menu, "entrycget", 0, "-accelerator"}), cascades[i].key);
    tk().call({menu, "invoke", 0});
    EXPECT_EQ(app().current_page(), cascades[i].page);
    EXPECT_EQ(page_on_top(), cascades[i].page);
  }
}

// Saving never dead-ends: the user picks a folder that can be written, and it is remembered; a
// folder that cannot be written is refused with its reason; the status line says where the
// runs go when the usual place was passed over, and which folder failed and why.
TEST_F(MainApplicationTest, ResultsFolderIsChosenCheckedAndRemembered) {
  const std::string menu = tk().call({app().menubar(), "entrycget", 0, "-menu"});
  EXPECT_EQ(tk().call({menu, "entrycget", 1, "-label"}), "Results Folder\u2026");
  const std::string status = app().simulation_page().status_label();
  const auto status_text = [&] { return tk().call({status, "cget", "-text"}); };
  const testing::TempDir tmp("velmora_choice");
  const std::string before = app().app_state().results_base_folder;

  folder_answer_.reset();  // cancelled
  tk().call({menu, "invoke", 1});
  EXPECT_EQ(app().app_state().results_base_folder, before);

  std::ofstream(tmp.path() / "file") << "";
  folder_answer_ = (tmp.path() / "file" / "sub").string();
  tk().call({menu, "invoke", 1});
  EXPECT_EQ(status_text(), "Folder " + *folder_answer_ +
                               " Cannot Be Written (Not a directory)!\n Please Choose Another "
                               "Results Folder!");
  EXPECT_EQ(app().app_state().results_base_folder, before);
  EXPECT_FALSE(std::filesystem::exists(settings_file()));

  folder_answer_ = (tmp.path() / "chosen").string();
  tk().call({menu, "invoke", 1});
  EXPECT_EQ(app().app_state().results_base_folder, *folder_answer_ + "/");
  EXPECT_EQ(status_text(), "Results Will Be Saved in " + *folder_answer_);
  EXPECT_EQ(remembered_results_folder(settings_file()), *folder_answer_);

  // After the first completed run the session keeps its folder; the choice waits for a start.
  app().app_state().run_counter = 1;
  folder_answer_ = tmp.path().string();
  tk().call({menu, "invoke", 1});
  EXPECT_EQ(app().app_state().results_base_folder, (tmp.path() / "chosen/").string());
  EXPECT_EQ(status_text(),
            "Results Folder " + tmp.path().string() + " Is Used from the Next Start");
  EXPECT_EQ(remembered_results_folder(settings_file()), tmp.path());
  app().app_state().run_counter = 0;

  ResultsLocation fell_back;
  fell_back.base = "/srv/data/velmora/";
  fell_back.passed_over = {{"/srv/docs/Velmora/", "Permission denied"}};
  app().use_results_location(fell_back);
  EXPECT_EQ(app().app_state().results_base_folder, "/srv/data/velmora/");
  EXPECT_EQ(status_text(),
            "Results Are Saved in /srv/data/velmora\n(/srv/docs/Velmora: Permission denied)");
  fell_back.writable = false;
  fell_back.base = "/srv/docs/Velmora/";
  app().use_results_location(fell_back);
  EXPECT_EQ(status_text(),
            "No Results Folder Can Be Written! /srv/docs/Velmora: Permission denied\nPlease "
            "Choose One: Simulator > Results Folder");
}

TEST_F(MainApplicationTest, FunctionKeysSwitchPagesWhereverTheFocusIs) {
  const std::string textbox = app().legal_page().textbox();
  for (const std::string& focus : {std::string("."), textbox, app().container()}) {
    SCOPED_TRACE("focus on " + focus);
    test::focus_on(focus);
    test::press(focus, "F2");
    settle();
    EXPECT_EQ(app().current_page(), PageKind::LegalInformation);
    EXPECT_EQ(page_on_top(), PageKind::LegalInformation);
    test::press(focus, "F3");
    settle();
    EXPECT_EQ(app().current_page(), PageKind::DesignInsight);
    EXPECT_EQ(page_on_top(), PageKind::DesignInsight);
    test::press(focus, "F4");
    settle();
    EXPECT_EQ(app().current_page(), PageKind::Explore);
    EXPECT_EQ(page_on_top(), PageKind::Explore);
    test::press(focus, "F1");
    settle();
    EXPECT_EQ(app().current_page(), PageKind::Simulation);
    EXPECT_EQ(page_on_top(), PageKind::Simulation);
  }
}

// The Tab stops from the focused control round to it again, as Tab moves the focus.
std::vector<std::string> tab_walk() {
  std::vector<std::string> stops;
  const std::string first = tk().call({"focus"});
  for (int i = 0; i < 40; ++i) {
    stops.push_back(tk().call({"focus"}));
    test::press(stops.back(), "Tab");
    settle(2);
    if (tk().call({"focus"}) == first) break;
  }
  return stops;
}

TEST_F(MainApplicationTest, TabVisitsOnlyThePageOnScreenInReadingOrder) {
  SimulationPage& sim = app().simulation_page();
  const std::vector<std::string> simulation_order = {sim.mode_select().option_menu(),
                                                     sim.system_select().entry(),
                                                     sim.feed_flow_input().entry(),
                                                     sim.feed_composition_input().entry(),
                                                     sim.feed_temperature_input().entry(),
                                                     sim.reboiler_power_input().entry(),
                                                     sim.reflux_ratio_input().entry(),
                                                     sim.reboiler_efficiency_input().entry(),
                                                     sim.stages_input().entry(),
                                                     sim.name_input().entry(),
                                                     sim.start_button()};
  DesignInsightPage& insight = app().design_insight_page();
  TargetPanel& target = insight.target_panel();
  const std::vector<std::string> insight_order = {
      insight.setting_select(),    insight.from_entry(),   insight.to_entry(),
      insight.points_entry(),      insight.sweep_button(), target.key_select(),
      target.value_entry(),        target.vary_select(),   target.find_button(),
      insight.save_figure_button()};
  struct Case {
    PageKind page, away;  // shown after `away`, so that the switch places the focus
    std::vector<std::string> order;
  } cases[] = {
      {PageKind::Simulation, PageKind::LegalInformation, simulation_order},
      {PageKind::DesignInsight, PageKind::Simulation, insight_order},
      {PageKind::LegalInformation, PageKind::Simulation, {app().legal_page().textbox()}},
  };
  test::focus_on(".");
  for (const Case& c : cases) {
    app().show_frame(c.away);
    app().show_frame(c.page);
    settle();
    SCOPED_TRACE(app().page_path(c.page));
    // The switch put the focus on the page's first control.
    EXPECT_EQ(tk().call({"focus"}), c.order.front());
    EXPECT_EQ(tab_walk(), c.order);
  }
}

// A system file opened from the menu joins the choosers of the pages, is taken by the
// Simulation page and remembered; a refused one is named with its line and field, and nothing
// changes.
TEST_F(MainApplicationTest, SystemFileIsOpenedChosenAndRemembered) {
  const std::string menu = tk().call({app().menubar(), "entrycget", 0, "-menu"});
  EXPECT_EQ(tk().call({menu, "entrycget", 2, "-label"}), "Open System File\u2026");
  SimulationPage& sim = app().simulation_page();
  const auto status_text = [&] { return tk().call({sim.status_label(), "cget", "-text"}); };
  const testing::TempDir tmp("velmora_system_file");
  const std::string before = sim.system_select().get();
  const std::vector<std::string> options = sim.system_select().options();

  const auto bad = tmp.path() / "bad.vsys";
  std::ofstream(bad) << "[system]\nname = Lab Pair\ncomponents = ethanol / water\n"
                        "wilson = 0.2 abc\n";
  file_answer_ = bad.string();
  tk().call({menu, "invoke", 2});
  settle();
  EXPECT_NE(status_text().find("line 4"), std::string::npos) << status_text();
  EXPECT_NE(status_text().find("wilson"), std::string::npos) << status_text();
  EXPECT_EQ(sim.system_select().get(), before);
  EXPECT_EQ(sim.system_select().options(), options);
  EXPECT_EQ(find_system("Lab Pair"), nullptr);
  EXPECT_TRUE(remembered_system_files(settings_file()).empty());

  const auto good = tmp.path() / "good.vsys";
  std::ofstream(good) << "[system]\nname = Lab Pair\nshort = Lab EW\n"
                         "components = ethanol / water\nwilson = 0.2 0.9\n";
  file_answer_ = good.string();
  tk().call({menu, "invoke", 2});
  settle();
  EXPECT_EQ(sim.system_select().get(), "Lab Pair");
  EXPECT_EQ(sim.system_select().options().back(), "Lab Pair");
  EXPECT_EQ(app().explore_page().system_select().options().back(), "Lab Pair");
  EXPECT_NE(status_text().find("Opened Lab Pair"), std::string::npos) << status_text();
  EXPECT_EQ(remembered_system_files(settings_file()), std::vector<std::filesystem::path>{good});
}

// At the next start a remembered file is open again; one that has gone is said, forgotten, and
// the window starts all the same.
TEST_F(MainApplicationTest, RememberedSystemFilesReopenAtStart) {
  const testing::TempDir tmp("velmora_system_file");
  const auto good = tmp.path() / "kept.vsys";
  std::ofstream(good) << "[system]\nname = Kept Lab Pair\ncomponents = ethanol / water\n"
                         "wilson = 0.2 0.9\n";
  const auto gone = tmp.path() / "gone.vsys";
  remember_system_file(settings_file(), good);
  remember_system_file(settings_file(), gone);
  restart();
  SimulationPage& sim = app().simulation_page();
  EXPECT_EQ(sim.system_select().options().back(), "Kept Lab Pair");
  EXPECT_EQ(sim.system_select().get(), std::string(all_systems().front()->name));
  const std::string status = tk().call({sim.status_label(), "cget", "-text"});
  EXPECT_NE(status.find("gone.vsys is missing"), std::string::npos) << status;
  EXPECT_EQ(remembered_system_files(settings_file()), std::vector<std::filesystem::path>{good});
}

TEST_F(MainApplicationTest, KeysNeverReachAHiddenPage) {
  DesignInsightPage& insight = app().design_insight_page();
  app().show_frame(PageKind::DesignInsight);
  settle();
  test::focus_on(insight.sweep_button());
  // F1 from the insight page's button: the focus goes with the page.
  test::press(insight.sweep_button(), "F1");
  settle();
  EXPECT_EQ(app().current_page(), PageKind::Simulation);
  EXPECT_EQ(tk().call({"focus"}), app().simulation_page().mode_select().option_menu());
  // Return and typing aimed at the hidden page's controls reach the focused control instead.
  test::press(insight.sweep_button(), "Return");
  test::press(insight.from_entry(), "1");
  settle();
  EXPECT_FALSE(insight.sweeping());
  EXPECT_TRUE(insight.sweep_points().empty());
  EXPECT_EQ(tk().call({insight.from_entry(), "get"}), "0.5");
  // The legal page's Tab stops hold none of the simulation page's inputs.
  app().show_frame(PageKind::LegalInformation);
  settle();
  const std::string reflux = app().simulation_page().reflux_ratio_input().entry();
  for (const std::string& stop : tab_walk()) EXPECT_NE(stop, reflux);
  EXPECT_EQ(tk().call({reflux, "get"}), "2.87");
}

TEST_F(MainApplicationTest, HiddenPageKeepsWhatItShows) {
  const std::string textbox = app().legal_page().textbox();
  app().show_frame(PageKind::LegalInformation);
  settle();
  tk().call({textbox, "yview", "moveto", 0.5});
  const std::string where = tk().call({textbox, "yview"});
  app().show_frame(PageKind::Simulation);
  app().show_frame(PageKind::LegalInformation);
  settle();
  EXPECT_EQ(tk().call({textbox, "yview"}), where);
}

// ----- start-up failures ----------------------------------------------------------------------

class AssetFailureTest : public ::testing::Test {
 protected:
  std::string start_error() {
    ShellSettings s;
    s.asset_dir = dir_;
    try {
      MainApplication app(test::tk(), s);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  velmora::testing::TempDir tmp_{"velmora_assets"};
  const std::filesystem::path& dir_ = tmp_.path();
};

TEST_F(AssetFailureTest, MissingAssetsStopStartUpWithTheLoadersMessage) {
  const std::filesystem::path assets = std::filesystem::path(VELMORA_SOURCE_DIR) / "assets";
  const char* needed[] = {"orvelicon.ico", "azure.tcl", "distillation_column_t1T.png"};
  for (const char* missing : needed) {
    SCOPED_TRACE(missing);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    for (const char* name : needed)
      if (name != missing) std::filesystem::copy_file(assets / name, dir_ / name);
    const std::string error = start_error();
    EXPECT_NE(error.find(missing), std::string::npos) << error;
  }
  // A failed start leaves nothing behind: a complete one works afterwards.
  std::filesystem::copy_file(assets / needed[2], dir_ / needed[2]);
  EXPECT_EQ(start_error(), "");
}

}  // namespace
}  // namespace velmora
