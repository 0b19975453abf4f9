// A figure shown in a Tk photo image inside a label, drawn anew at the size its widget gets once
// a resize has settled. The plot window, the Design Insight page and Explore show their figures
// through it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plot.hpp"
#include "ui/tcl.hpp"

namespace velmora {

// Draws the figure at width x height pixels.
using RenderFigure = std::function<plot::Image(int width, int height)>;
// Told the size the figure's widget has, for a page that makes its pictures elsewhere (on a
// worker thread) and hands them to FigureView::show.
using FigureResized = std::function<void(int width, int height)>;

struct FigureViewOptions {
  std::string_view photo_stem;  // the photo is named "velmora_{stem}N"
  // How long the view waits after the last <Configure> before it acts on the size; 0: at once.
  int settle_ms = 100;
  // A size below this either way is a widget not laid out yet: nothing is drawn at it.
  int smallest_px = 2;
  // Above zero: the label fills a white frame that asks for this much room (so that the figure
  // never raises the window's minimum size), and <Configure> is watched on the frame.
  int frame_width = 0, frame_height = 0;
  // Further options of the label ("-anchor", "n").
  std::vector<tcl::Word> label_options;
  // Whether the figure may be drawn now (the window still exists, the page is on screen); a
  // settled resize or a redraw that may not draw leaves the figure stale.
  std::function<bool()> may_draw;
  // Exactly one of these: render the figure, or be told the size.
  RenderFigure render;
  FigureResized resized;
};

class FigureView {
 public:
  // Builds the widget at `path`: the label, or the frame holding the label at `path`.image.
  // The caller places path() with grid or place.
  FigureView(tcl::Interp& interp, std::string path, FigureViewOptions options);
  // Takes its bindings off a widget that is still there, cancels a resize waiting to settle,
  // deletes its command and the photo image.
  ~FigureView();
  FigureView(const FigureView&) = delete;
  FigureView& operator=(const FigureView&) = delete;

  // Renders at this size now (when not below the smallest size).
  void render_at(int width, int height);
  // The figure changed: rendered now at the widget's size where it may draw, else marked stale.
  void redraw();
  // A picture made elsewhere, shown as it is.
  void show(const plot::Image& image);
  // "Save Figure As…" in the top right corner of a framed figure, in the white margin above
  // the panels, running the command; Return on it presses it. Returns the button's path.
  std::string add_save_button(const std::string& command);

  const std::string& path() const { return path_; }
  const std::string& label() const { return label_; }
  const std::string& photo() const { return photo_; }
  // The size the widget settled at (0 before its first <Configure>).
  int width() const { return width_; }
  int height() const { return height_; }
  int rendered_width() const { return rendered_width_; }
  int rendered_height() const { return rendered_height_; }
  int render_count() const { return renders_; }
  bool stale() const { return stale_; }
  bool resize_pending() const { return timers_.pending() > 0; }
  const std::string& configure_command() const { return configure_cmd_.name(); }

  static constexpr int kResizeSettleMs = 100;

 private:
  void on_configure(int width, int height);
  void settled(int width, int height);
  void unbind(const std::string& widget, const char* event, const std::string& script) noexcept;

  tcl::Interp& interp_;
  FigureViewOptions options_;
  std::string path_, label_, photo_;
  std::string configure_script_, destroy_script_;
  int width_ = 0, height_ = 0;
  int rendered_width_ = 0, rendered_height_ = 0, renders_ = 0;
  bool stale_ = true;
  bool gone_ = false;  // the label was destroyed
  unsigned long resize_generation_ = 0;
  tcl::TimerQueue timers_;
  tcl::Command configure_cmd_, destroyed_cmd_;
};

}  // namespace velmora
