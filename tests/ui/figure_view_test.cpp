// The figure view: a burst of sizes renders once at the last, a hidden figure waits to be shown,
// and a view or widget that goes first leaves nothing behind that could call into freed memory.
#include "ui/figure_view.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "tk_env.hpp"

namespace velmora {
namespace {

using test::run_until;
using test::tk;
using Size = std::pair<int, int>;

// An opaque white picture of the asked size: what is drawn does not matter here, only when.
plot::Image blank(int width, int height) {
  plot::Image image;
  image.width = width;
  image.height = height;
  image.stride = 4 * width;
  image.data.assign(static_cast<std::size_t>(image.stride) * height, 0xff);
  return image;
}

bool image_exists(const std::string& name) {
  return tk().call({"lsearch", "-exact", tk().call_obj({"image", "names"}), name}) != "-1";
}

class FigureViewTest : public test::TkTest {
 protected:
  void SetUp() override {
    TkTest::SetUp();
    tk().call({parent(), "configure", "-width", 400, "-height", 300});
    // Background errors are collected, not shown: a binding left calling a deleted command
    // would land here.
    errors_ = tk().unique_name("figure_errors");
    handler_ = tk().unique_name("figure_error_handler");
    tk().call({"set", errors_, ""});
    tk().call({"proc", handler_, "msg options", "lappend ::" + errors_ + " $msg"});
    old_handler_ = tk().call({"interp", "bgerror", ""});
    tk().call({"interp", "bgerror", "", handler_});
  }
  void TearDown() override {
    view_.reset();
    tk().call({"interp", "bgerror", "", old_handler_});
    tk().call({"rename", handler_, ""});
    TkTest::TearDown();
  }

  void make_view() {
    FigureViewOptions o;
    o.photo_stem = "figure_test";
    o.frame_width = 100;
    o.frame_height = 80;
    o.may_draw = [this] { return may_draw_; };
    o.render = [this](int width, int height) {
      rendered_.emplace_back(width, height);
      return blank(width, height);
    };
    view_ = std::make_unique<FigureView>(tk(), tk().child_path(parent(), "figure"), std::move(o));
    widget_ = view_->path();
  }
  // Sizes the view's widget and lays it out; the settle timer cannot fire in between, since
  // idle tasks run no timers.
  void size_to(int width, int height) {
    tk().call({"place", widget_, "-x", 0, "-y", 0, "-width", width, "-height", height});
    tk().call({"update", "idletasks"});
  }
  // Runs the loop until a timer due after the view's settle time has fired: by then a
  // settle timer set before it has fired too, or was cancelled.
  void run_past_settle() {
    const std::string flag = tk().unique_name("figure_settled");
    tk().call({"after", FigureView::kResizeSettleMs + 1, tcl::list({"set", "::" + flag, 1})});
    ASSERT_TRUE(run_until([&] { return tk().call({"info", "exists", "::" + flag}) == "1"; }));
    tk().call({"unset", "::" + flag});
  }
  std::string errors() { return tk().call({"set", errors_}); }

  std::unique_ptr<FigureView> view_;
  std::string widget_;  // the view's frame, which may outlive it
  bool may_draw_ = true;
  std::vector<Size> rendered_;
  std::string errors_, handler_, old_handler_;
};

TEST_F(FigureViewTest, ResizeBurstRendersOnceAtTheSettledSize) {
  make_view();
  for (const auto& [w, h] : {Size{200, 100}, Size{240, 120}, Size{300, 150}}) size_to(w, h);
  ASSERT_TRUE(view_->resize_pending());
  ASSERT_TRUE(run_until([&] { return !view_->resize_pending(); }));
  EXPECT_EQ(rendered_, (std::vector<Size>{{300, 150}}));
  EXPECT_EQ(view_->render_count(), 1);
  EXPECT_EQ(tk().call({"image", "width", view_->photo()}), "300");
  EXPECT_EQ(tk().call({"image", "height", view_->photo()}), "150");

  // A burst that ends at the size already drawn draws nothing.
  size_to(320, 160);
  size_to(300, 150);
  ASSERT_TRUE(run_until([&] { return !view_->resize_pending(); }));
  EXPECT_EQ(view_->render_count(), 1);
  EXPECT_EQ(errors(), "");
}

TEST_F(FigureViewTest, AFigureThatMayNotDrawWaitsStaleUntilRedrawn) {
  make_view();
  may_draw_ = false;  // a page behind another
  size_to(260, 130);
  ASSERT_TRUE(run_until([&] { return !view_->resize_pending(); }));
  EXPECT_TRUE(rendered_.empty());
  EXPECT_TRUE(view_->stale());
  view_->redraw();
  EXPECT_TRUE(rendered_.empty()) << "still hidden";

  may_draw_ = true;  // shown again: drawn at the size the widget has
  view_->redraw();
  EXPECT_EQ(rendered_, (std::vector<Size>{{260, 130}}));
  EXPECT_FALSE(view_->stale());
}

TEST_F(FigureViewTest, ViewDestroyedWithAResizePendingLeavesNothingToCall) {
  make_view();
  size_to(200, 100);
  ASSERT_TRUE(view_->resize_pending());
  const std::string label = view_->label(), photo = view_->photo();
  const std::string command = view_->configure_command();
  view_.reset();

  EXPECT_EQ(tk().call({"info", "commands", command}), "");
  EXPECT_EQ(tk().call({"bind", widget_, "<Configure>"}), "");
  EXPECT_EQ(tk().call({"bind", label, "<Destroy>"}), "");
  EXPECT_FALSE(image_exists(photo));
  // The widget lives on: sizing and destroying it calls nothing of the view.
  size_to(240, 120);
  run_past_settle();
  tk().call({"destroy", widget_});
  tk().call({"update"});
  EXPECT_TRUE(rendered_.empty());
  EXPECT_EQ(errors(), "");
}

TEST_F(FigureViewTest, WidgetDestroyedWithAResizePendingDrawsNothing) {
  make_view();
  size_to(200, 100);
  ASSERT_TRUE(view_->resize_pending());
  const std::string photo = view_->photo();
  tk().call({"destroy", widget_});  // the user closed the window
  EXPECT_FALSE(image_exists(photo)) << "the picture goes with its window";
  run_past_settle();
  EXPECT_TRUE(rendered_.empty());
  view_->redraw();
  EXPECT_TRUE(rendered_.empty());
  EXPECT_NO_THROW(view_.reset());
  EXPECT_EQ(errors(), "");
}

}  // namespace
}  // namespace velmora
