// The plot window of a run: a toplevel "Distillation Plots" that shows the result figure as a
// photo image and renders it anew at the window's size once a resize has settled.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/outcome.hpp"
#include "platform/plot.hpp"
#include "ui/figure_view.hpp"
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

// The least width beside the main window worth opening the plot window in; less room than
// that puts it below the main window.
inline constexpr int kBesideMinWidth = 600;
inline constexpr int kBelowMinHeight = 300;

// Where the plot window opens so that it hides none of the main window's controls: beside the
// main window (`main` is its outer frame) on the side with more room, sized to that room, when
// that room is at least kBesideMinWidth wide; else below it when kBelowMinHeight are free
// there; else, at the wanted size, the place on the screen over the fewest of `controls` (the
// main window's entries and buttons, in screen pixels).
WindowPlace place_beside(int want_width, int want_height, int screen_width, int screen_height,
                         const WindowPlace& main, const std::vector<WindowPlace>& controls);

// The main window's outer frame and the places of its entries, buttons, lists and sliders on
// the screen.
WindowPlace outer_frame(tcl::Interp& interp, const std::string& toplevel);
std::vector<WindowPlace> control_places(tcl::Interp& interp, const std::string& toplevel);

// Asks where to save a figure: the suggested file name and the folder the dialog opens in, the
// chosen path out (none: cancelled).
using AskFigurePath = std::function<std::optional<std::string>(const std::string& suggested_name,
                                                               const std::string& folder)>;

// Tk's save dialog over the toplevel of `widget`, offering PNG, SVG and PDF (PNG when the
// name is given no extension).
AskFigurePath tk_ask_figure_path(tcl::Interp& interp, std::string widget);

// Why a file could not be written, in a few words: the folder's permissions, the file's own,
// a read-only disk, a missing folder, a full disk (the Save Figure and Save CSV lines).
std::string write_failure(const std::system_error& e, const std::string& path);

// Writes the figure in the format its name's extension gives: PNG (3600 x 1800, as a run's
// picture), SVG or PDF. What came of it, in the user's words.
Outcome save_figure_as(const plot::Figure& figure, const std::string& path);

class PlotWindow {
 public:
  // Opens the toplevel with the title, size ("1200x600") and icon photo, and shows the figure
  // in it, rendered at the size the window starts with. A size alone opens the window beside
  // the main window (place_beside); a whole geometry ("830x600+1090+0", where the user left the
  // last one) opens it there.
  PlotWindow(tcl::Interp& interp, plot::Figure figure, const std::string& title,
             const std::string& geometry, const std::string& icon_image);
  // Closes the window (if the user has not) and deletes its photo image.
  ~PlotWindow();
  PlotWindow(const PlotWindow&) = delete;
  PlotWindow& operator=(const PlotWindow&) = delete;

  // Destroys the window; doing so after the user closed it does nothing.
  void close() noexcept;
  bool exists() const;

  // F1-F4 in the window: told the key's number (1-4), to bring the main window forward on
  // that page. Escape and Ctrl+W close the window; Ctrl+S saves the figure.
  void set_page_keys(std::function<void(int)> f) { page_keys_ = std::move(f); }
  // The window's geometry ("WxH+X+Y") each time it is moved or resized, by the user or the
  // window manager.
  void set_moved(std::function<void(const std::string&)> f) { moved_ = std::move(f); }
  std::string geometry() const;
  // The save dialog (Tk's unless replaced), and the name and folder it suggests.
  void set_ask_path(AskFigurePath ask) { ask_path_ = std::move(ask); }
  void set_suggested_file(std::string name, std::string folder) {
    suggested_name_ = std::move(name);
    suggested_folder_ = std::move(folder);
  }
  // "Save Figure As…": asks for a name and writes the figure in that name's format; the line
  // beside the button tells what came of it.
  void save_figure_as();
  const std::string& save_button() const { return save_button_; }
  std::string save_status() const;

  const std::string& path() const { return path_; }
  const std::string& figure_widget() const { return view_->label(); }
  const std::string& photo() const { return view_->photo(); }
  int rendered_width() const { return view_->rendered_width(); }
  int rendered_height() const { return view_->rendered_height(); }
  int render_count() const { return view_->render_count(); }

  // How long the figure waits after the last <Configure> before it renders again.
  static constexpr int kResizeSettleMs = FigureView::kResizeSettleMs;

 private:
  void build_bar();
  void bind_keys();

  tcl::Interp& interp_;
  plot::Figure figure_;
  std::string path_;
  std::string bar_, save_button_, save_label_;
  std::function<void(int)> page_keys_;
  std::function<void(const std::string&)> moved_;
  AskFigurePath ask_path_;
  std::string suggested_name_ = "Velmora_Figure.png", suggested_folder_;
  tcl::Command key_cmd_;
  std::unique_ptr<FigureView> view_;
};

}  // namespace velmora
