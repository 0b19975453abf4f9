// Monitor widths read through XRandR from the test's X server.
#include "platform/monitors.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

// Xlib's macros (None, Bool, Status) would clash with names inside GoogleTest: it comes last.
#include <X11/Xlib.h>

namespace velmora {
namespace {

TEST(Monitors, WidestMonitorFitsTheScreen) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
  const auto widths = monitor_widths();
  Display* dpy = XOpenDisplay(nullptr);
  for (int attempt = 1; !dpy && attempt < 5; ++attempt) {
    usleep(20000);  // a busy server may refuse a connection for a moment
    dpy = XOpenDisplay(nullptr);
  }
  ASSERT_NE(dpy, nullptr);
  const int screen_width = DisplayWidth(dpy, DefaultScreen(dpy));
  XCloseDisplay(dpy);

  ASSERT_FALSE(widths.empty());
  for (int w : widths) EXPECT_GT(w, 0);
  // Under Xvfb the one monitor covers the whole screen.
  EXPECT_LE(*std::max_element(widths.begin(), widths.end()), screen_width);
}

TEST(Monitors, NoDisplayGivesNoWidths) {
  EXPECT_TRUE(monitor_widths(":9876").empty());
}

}  // namespace
}  // namespace velmora
