// The plot window: its toplevel and grid, the figure's pixels in the photo, the re-render once a
// resize has settled, and closing twice or after the user has closed it.
#include "ui/plot_window.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "column/figure.hpp"
#include "column/run.hpp"
#include "platform/image.hpp"
#include "support/files.hpp"
#include "thermo/systems.hpp"
#include "tk_env.hpp"

namespace velmora {
namespace {

using test::settle;
using test::tk;

// The figure of the ethanol-water defaults, built once for all tests.
const plot::Figure& default_figure() {
  static const plot::Figure fig = [] {
    SimulationSettings s;
    s.system = std::string(kEthanolWater);
    s.mode = std::string(kLabMode);
    std::ostringstream out;
    const RunReport run = solve_run(s, out);
    EXPECT_FALSE(run.failed);
    return build_figure(figure_data(run));
  }();
  return fig;
}

class PlotWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    icon_ = tk().unique_name("test_icon");
    tk().call({"image", "create", "photo", icon_, "-width", 16, "-height", 16});
    // At a place of its own (as where the user left the last one): the size stays as asked.
    w_ = std::make_unique<PlotWindow>(tk(), default_figure(), "Distillation Plots", "1200x600+0+0",
                                      icon_);
    settle(30);
  }
  void TearDown() override {
    w_.reset();
    tk().call({"image", "delete", icon_});
    settle(5);
  }
  bool image_exists(const std::string& name) {
    return tk().call({"lsearch", "-exact", tk().call_obj({"image", "names"}), name}) != "-1";
  }
  std::string photo_rgb(int x, int y) { return tk().call({w_->photo(), "get", x, y}); }
  int bar_height() {
    return std::stoi(
        tk().call({"winfo", "height", tk().call({"winfo", "parent", w_->save_button()})}));
  }

  std::string icon_;
  std::unique_ptr<PlotWindow> w_;
};

TEST_F(PlotWindowTest, OpensWithTitleSizeAndFigureFillingTheGrid) {
  const std::string top = w_->path();
  // The main window's class, as the launcher names it: the desktop groups the windows.
  EXPECT_EQ(tk().call({"winfo", "class", top}), tk().call({"winfo", "class", "."}));
  EXPECT_EQ(tk().call({"wm", "title", top}), "Distillation Plots");
  EXPECT_EQ(tk().call({"winfo", "width", top}), "1200");
  EXPECT_EQ(tk().call({"winfo", "height", top}), "600");

  const auto info =
      tcl::split_list(tk().get(), tk().call_obj({"grid", "info", w_->figure_widget()}).get());
  std::map<std::string, std::string> opt;
  for (std::size_t i = 0; i + 1 < info.size(); i += 2) opt[info[i]] = info[i + 1];
  EXPECT_EQ(opt["-row"], "0");
  EXPECT_EQ(opt["-column"], "0");
  EXPECT_EQ(opt["-rowspan"], "2");
  EXPECT_EQ(opt["-columnspan"], "3");
  EXPECT_EQ(opt["-sticky"], "nesw");
  for (int r = 0; r < 2; ++r)
    EXPECT_EQ(tk().call({"grid", "rowconfigure", top, r, "-weight"}), "1") << "row " << r;
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(tk().call({"grid", "columnconfigure", top, c, "-weight"}), "1") << "column " << c;
  // The window holds the figure and, under it, the bar with the save button.
  EXPECT_EQ(tcl::split_list(tk().get(), tk().call_obj({"winfo", "children", top}).get()).size(),
            2u);
  EXPECT_EQ(tk().call({w_->save_button(), "cget", "-text"}), "Save Figure As\u2026");
}

TEST_F(PlotWindowTest, PhotoHoldsTheRenderedFigureInItsOwnColours) {
  // The figure fills the window above the save bar.
  const int h = 600 - bar_height();
  EXPECT_EQ(tk().call({"image", "width", w_->photo()}), "1200");
  EXPECT_EQ(tk().call({"image", "height", w_->photo()}), std::to_string(h));
  EXPECT_EQ(w_->render_count(), 1) << "rendered once, at the size the figure gets";
  // Compare against the plot layer's own pixels: a swapped channel shows on any coloured pixel.
  const plot::Image ref = plot::render(default_figure(), 1200, h);
  int coloured = 0;
  for (int y = 5; y < h; y += 37) {
    for (int x = 3; x < 1200; x += 41) {
      const std::uint32_t p = ref.pixel(x, y);
      const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      if (r != g || g != b) ++coloured;
      ASSERT_EQ(photo_rgb(x, y),
                std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b))
          << "at " << x << "," << y;
    }
  }
  EXPECT_GT(coloured, 0) << "the sample should meet some coloured pixels";
}

TEST_F(PlotWindowTest, ResizeRendersOnceAfterItSettles) {
  ASSERT_EQ(w_->render_count(), 1);
  for (const char* g : {"1000x520", "900x480", "800x450"}) {
    tk().call({"wm", "geometry", w_->path(), g});
    tk().call({"update"});
  }
  tk().pump_for(std::chrono::milliseconds(20));
  EXPECT_EQ(w_->render_count(), 1) << "no render while the size still moves";
  // The render comes once the size has settled, however late the loop gets to it.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (w_->render_count() < 2 && std::chrono::steady_clock::now() < give_up)
    tk().pump_for(std::chrono::milliseconds(10));
  EXPECT_EQ(w_->render_count(), 2);
  EXPECT_EQ(w_->rendered_width(), 800);
  EXPECT_EQ(w_->rendered_height(), 450 - bar_height());
  EXPECT_EQ(tk().call({"image", "width", w_->photo()}), "800");
  EXPECT_EQ(tk().call({"image", "height", w_->photo()}), std::to_string(450 - bar_height()));

  // Back to the same size: nothing to render.
  tk().call({"wm", "geometry", w_->path(), "800x450"});
  settle(PlotWindow::kResizeSettleMs + 80);
  EXPECT_EQ(w_->render_count(), 2);
}

TEST_F(PlotWindowTest, ClosingIsSafeTwiceAndAfterTheUserClosedIt) {
  const std::string photo = w_->photo();
  ASSERT_TRUE(image_exists(photo));
  // The user closes the window: the picture goes with it, and closing later does nothing.
  tk().call({"destroy", w_->path()});
  settle();
  EXPECT_FALSE(w_->exists());
  EXPECT_FALSE(image_exists(photo));
  EXPECT_NO_THROW(w_->close());
  EXPECT_NO_THROW(w_.reset());
}

TEST_F(PlotWindowTest, EscapeAndControlWCloseTheWindow) {
  for (const char* key : {"<KeyPress-Escape>", "<Control-KeyPress-w>"}) {
    SCOPED_TRACE(key);
    w_ = std::make_unique<PlotWindow>(tk(), default_figure(), "Distillation Plots", "600x300",
                                      icon_);
    settle();
    // From the figure and from the button alike: the keys belong to the whole window.
    for (const bool on_button : {false, true}) {
      ASSERT_TRUE(w_->exists());
      const std::string target = on_button ? w_->save_button() : w_->figure_widget();
      test::focus_on(target);
      tk().call({"event", "generate", target, key});
      settle();
      EXPECT_FALSE(w_->exists()) << target;
      w_ = std::make_unique<PlotWindow>(tk(), default_figure(), "Distillation Plots", "600x300",
                                        icon_);
      settle();
    }
  }
}

TEST_F(PlotWindowTest, FunctionKeysNameTheirPageAndLeaveTheWindowOpen) {
  std::vector<int> told;
  w_->set_page_keys([&](int page) { told.push_back(page); });
  test::focus_on(w_->figure_widget());
  for (const char* key : {"F3", "F1", "F4", "F2"})
    tk().call({"event", "generate", w_->figure_widget(), "<KeyPress>", "-keysym", key});
  settle();
  EXPECT_EQ(told, (std::vector<int>{3, 1, 4, 2}));
  EXPECT_TRUE(w_->exists());
}

TEST_F(PlotWindowTest, ControlSSavesTheFigureInTheFormatOfTheChosenName) {
  velmora::testing::TempDir dir{"velmora_plot_window"};
  std::optional<std::string> answer;
  std::vector<std::pair<std::string, std::string>> asked;
  w_->set_suggested_file("Velmora_Data_Graph_Run1.png", dir.path().string());
  w_->set_ask_path([&](const std::string& name, const std::string& folder) {
    asked.emplace_back(name, folder);
    return answer;
  });
  struct Case {
    const char* name;
    const char* starts_with;  // the file's first bytes; "" for no file
    bool saved;
  };
  const Case cases[] = {
      {"f.png", "\x89PNG", true},
      {"f.svg", "<?xml", true},
      {"f.PDF", "%PDF-", true},
      {"f.jpg", "", false},
  };
  test::focus_on(w_->figure_widget());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer = (dir.path() / c.name).string();
    tk().call({"event", "generate", w_->figure_widget(), "<Control-KeyPress-s>"});
    settle();
    const std::string bytes =
        std::filesystem::exists(*answer) ? velmora::testing::bytes_of(*answer) : "";
    EXPECT_EQ(bytes.substr(0, std::string(c.starts_with).size()), c.starts_with);
    EXPECT_EQ(bytes.empty(), !c.saved);
    if (c.saved) {
      EXPECT_EQ(w_->save_status(), "Saved " + *answer);
    } else {
      EXPECT_EQ(w_->save_status(), "Not saved: name the figure .png, .svg or .pdf");
    }
  }
  // A file of a results folder is never taken over, whatever its format.
  const auto results = dir.path() / "Results" / "Velmora_Data";
  std::filesystem::create_directories(results);
  answer = (results / "Velmora_Data_Graph_Run1.svg").string();
  tk().call({"event", "generate", w_->figure_widget(), "<Control-KeyPress-s>"});
  settle();
  EXPECT_FALSE(std::filesystem::exists(*answer));
  EXPECT_EQ(
      w_->save_status().rfind("Not saved: " + *answer + " is a picture of a results folder", 0), 0u)
      << w_->save_status();
  // A folder that takes no files: the line names the folder's permissions; a missing one says
  // so.
  const auto locked = dir.path() / "locked";
  std::filesystem::create_directory(locked);
  {
    velmora::testing::WriteLock lock(locked);
    if (lock.locked()) {
      answer = (locked / "f.png").string();
      tk().call({"event", "generate", w_->figure_widget(), "<Control-KeyPress-s>"});
      settle();
      EXPECT_EQ(w_->save_status(), "Not saved: could not write " + *answer +
                                       ": the folder's permissions do not allow writing in it");
    }
  }
  answer = (dir.path() / "gone" / "f.png").string();
  tk().call({"event", "generate", w_->figure_widget(), "<Control-KeyPress-s>"});
  settle();
  EXPECT_EQ(w_->save_status(),
            "Not saved: could not write " + *answer + ": the folder does not exist");
  // The PNG is the run's picture size.
  EXPECT_EQ(load_png(dir.path() / "f.png").width, 3600);
  EXPECT_EQ(load_png(dir.path() / "f.png").height, 1800);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(),
            std::make_pair(std::string("Velmora_Data_Graph_Run1.png"), dir.path().string()));

  // The button asks too; a cancelled dialog writes nothing and keeps the line as it was.
  const std::string before = w_->save_status();
  answer.reset();
  tk().call({w_->save_button(), "invoke"});
  settle();
  // The cases, the results file, the two refused folders, the button.
  EXPECT_EQ(asked.size(), std::size(cases) + 4);
  EXPECT_EQ(w_->save_status(), before);
}

TEST_F(PlotWindowTest, DestroyingTheObjectClosesTheWindowAndDeletesThePhoto) {
  const std::string top = w_->path(), photo = w_->photo();
  w_->close();
  w_->close();
  EXPECT_EQ(tk().call({"winfo", "exists", top}), "0");
  w_.reset();
  EXPECT_FALSE(image_exists(photo));
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(PlacePlotWindow, KeepsItsSizeWhereItFitsAndLiesWhollyOnTheScreen) {
  // The frame adds kWindowBorder on three sides and the title bar on top.
  const int dw = 2 * kWindowBorder, dh = kWindowTitleBar + kWindowBorder;
  struct Case {
    int screen_w, screen_h, centre_x, centre_y;
    WindowPlace expected;
  } cases[] = {
      // Room to spare: the size asked for, centred on the main window.
      {1920, 1080, 960, 540, {960 - (1200 + dw) / 2, 540 - (600 + dh) / 2, 1200, 600}},
      // A main window near the right and bottom edges: moved back onto the screen.
      {1920, 1080, 1900, 1070, {1920 - 1200 - dw, 1080 - 600 - dh, 1200, 600}},
      // ... and near the left and top edges.
      {1920, 1080, 10, 10, {0, 0, 1200, 600}},
      // 1280 x 720 has room for 1200 x 600 with its frame: the whole frame stays on screen.
      {1280, 720, 640, 360, {640 - (1200 + dw) / 2, 360 - (600 + dh) / 2, 1200, 600}},
      // A smaller screen: the window shrinks to what the screen leaves and sits at its corner.
      {1024, 600, 512, 300, {0, 0, 1024 - dw, 600 - dh}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h));
    const WindowPlace p =
        place_on_screen(1200, 600, c.screen_w, c.screen_h, c.centre_x, c.centre_y);
    EXPECT_EQ(p, c.expected) << p.x << "," << p.y << " " << p.width << "x" << p.height;
    EXPECT_GE(p.x, 0);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.x + p.width + dw, c.screen_w);
    EXPECT_LE(p.y + p.height + dh, c.screen_h);
  }
}

TEST(PlacePlotWindow, BesideTheMainWindowElseBelowElseOverTheFewestControls) {
  const int dw = 2 * kWindowBorder, dh = kWindowTitleBar + kWindowBorder;
  // A main window of 1076 x 700 at the top left leaves 844 pixels of 1920 beside it.
  const WindowPlace left_main{0, 0, 1076, 700};
  const std::vector<WindowPlace> controls = {{20, 100, 200, 30}, {20, 600, 120, 30}};
  struct Case {
    const char* what;
    int screen_w, screen_h;
    WindowPlace main, expected;
  } cases[] = {
      {"right, narrowed to the room", 1920, 1080, left_main, {1076, 0, 844 - dw, 600}},
      {"left of a main window on the right",
       1920,
       1080,
       {844, 50, 1076, 700},
       {844 - 844, 50, 844 - dw, 600}},
      {"room for the whole window", 2560, 1440, left_main, {1076, 0, 1200, 600}},
      {"below, at 1366 x 1080", 1366, 1080, left_main, {0, 700, 1200, 380 - dh}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowPlace p = place_beside(1200, 600, c.screen_w, c.screen_h, c.main, controls);
    EXPECT_EQ(p, c.expected) << p.x << "," << p.y << " " << p.width << "x" << p.height;
    const WindowPlace outer{p.x, p.y, p.width + dw, p.height + dh};
    EXPECT_FALSE(outer.x < c.main.x + c.main.width && c.main.x < outer.x + outer.width &&
                 outer.y < c.main.y + c.main.height && c.main.y < outer.y + outer.height);
  }
  // 1280 x 720 filled by the main window: the corner over none of the controls (the lower
  // right), not the middle.
  const WindowPlace full{0, 0, 1280, 720};
  const WindowPlace p = place_beside(1200, 600, 1280, 720, full,
                                     {{10, 10, 100, 30}, {10, 680, 40, 30}, {1200, 20, 60, 30}});
  EXPECT_EQ(p, (WindowPlace{1280 - 1200 - dw, 720 - 600 - dh, 1200, 600}));
}

}  // namespace
}  // namespace velmora
