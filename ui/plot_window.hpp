// The plot window of a run: a toplevel "Distillation Plots" that shows the result figure as a
// photo image and renders it anew at the window's size once a resize has settled.
#pragma once

#include <string>

#include "platform/plot.hpp"
#include "ui/tcl.hpp"

namespace velmora {

// A window's place and size on a screen, as "WxH+X+Y" takes them.
struct WindowPlace {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowPlace&) const = default;
};

// Room a window manager adds around a window: a border left, right and below, the title bar
// above.
inline constexpr int kWindowBorder = 8;
inline constexpr int kWindowTitleBar = 32;

// The wanted size where the screen allows it, smaller where it does not, centred on (centre_x,
// centre_y) and moved so that the whole window, its frame included, lies on the screen.
WindowPlace place_on_screen(int want_width, int want_height, int screen_width, int screen_height,
                            int centre_x, int centre_y);

class PlotWindow {
 public:
  // Opens the toplevel with the title, size ("1200x600") and icon photo, and shows the figure
  // in it, rendered at the size the window starts with.
  PlotWindow(tcl::Interp& interp, plot::Figure figure, const std::string& title,
             const std::string& geometry, const std::string& icon_image);
  // Closes the window (if the user has not) and deletes its photo image.
  ~PlotWindow();
  PlotWindow(const PlotWindow&) = delete;
  PlotWindow& operator=(const PlotWindow&) = delete;

  // Destroys the window; doing so after the user closed it does nothing.
  void close() noexcept;
  bool exists() const;

  const std::string& path() const { return path_; }
  const std::string& figure_widget() const { return label_; }
  const std::string& photo() const { return photo_; }
  int rendered_width() const { return width_; }
  int rendered_height() const { return height_; }
  int render_count() const { return renders_; }

  // How long the figure waits after the last <Configure> before it renders again.
  static constexpr int kResizeSettleMs = 100;

 private:
  void on_configure(int width, int height);
  void render(int width, int height);

  tcl::Interp& interp_;
  plot::Figure figure_;
  std::string path_;
  std::string label_;
  std::string photo_;
  int width_ = 0, height_ = 0;
  int renders_ = 0;
  unsigned long resize_generation_ = 0;
  tcl::TimerQueue timers_;
  tcl::Command configure_cmd_;
  tcl::Command destroyed_cmd_;
};

}  // namespace velmora
