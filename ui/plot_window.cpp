// The plot window: toplevel, icon, the figure view that fills the grid (re-rendered once a resize
// has settled), the save bar and the window's keys.
#include "ui/plot_window.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "column/completed_run.hpp"
#include "column/result_files.hpp"
#include "platform/write_trouble.hpp"
#include "ui/widgets.hpp"

namespace velmora {

// The returned function keeps `interp` by reference and `widget` by value, so the interpreter must
// outlive it. The widget's toplevel is looked up each time the dialog opens, not once here.
AskFigurePath tk_ask_figure_path(tcl::Interp& interp, std::string widget) {
  return [&interp, widget = std::move(widget)](
             const std::string& name, const std::string& folder) -> std::optional<std::string> {
    const tcl::Obj types =
        tcl::list({tcl::list({"PNG picture", ".png"}), tcl::list({"SVG drawing", ".svg"}),
                   tcl::list({"PDF document", ".pdf"})});
    std::vector<tcl::Word> call = {"tk_getSaveFile",
                                   "-parent",
                                   interp.call({"winfo", "toplevel", widget}),
                                   "-title",
                                   "Save Figure As",
                                   "-initialfile",
                                   name,
                                   "-defaultextension",
                                   ".png",
                                   "-filetypes",
                                   types};
    // With no folder, -initialdir is left out and Tk picks the folder the dialog opens in.
    if (!folder.empty()) {
      call.emplace_back("-initialdir");
      call.emplace_back(folder);
    }
    const std::string path = interp.call(call);
    // tk_getSaveFile returns an empty string when the user cancels, which becomes "none".
    if (path.empty()) return std::nullopt;
    return path;
  };
}

// Only generic and system error categories carry errno-style values, so a code from any other
// category is reported as EIO. A bare name such as "fig.png" has an empty parent path, so its
// folder is taken as ".".
std::string write_failure(const std::system_error& e, const std::string& path) {
  const int code = e.code().category() == std::generic_category() ||
                           e.code().category() == std::system_category()
                       ? e.code().value()
                       : EIO;
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return write_trouble_text(write_trouble(code, folder.empty() ? "." : folder), code);
}

// Checks run in order: a results folder's own files are refused, then an unknown extension, and
// only then is anything written. A system_error gets a reason from write_failure plus its code's
// message as detail; any other exception gives its what().
Outcome save_figure_as(const plot::Figure& figure, const std::string& path) {
  // A results folder's picture, workbook or lock belongs to the run that wrote it.
  if (const auto problem = results_file_problem(path))
    return {Severity::error, "Not saved: " + *problem};
  const auto format = plot::figure_format_of(path);
  if (!format) return {Severity::error, "Not saved: name the figure .png, .svg or .pdf"};
  try {
    plot::save_figure(figure, path, *format, kPictureDpi);
  } catch (const std::system_error& e) {
    return {Severity::error, "Not saved: could not write " + path + ": " + write_failure(e, path),
            e.code().message()};
  } catch (const std::exception& e) {
    return {Severity::error, "Not saved: could not write " + path, e.what()};
  }
  return {Severity::ok, "Saved " + path};
}

// Example: screen 1920x1080, want 1200x600, centre (960,540). The room is 1904x1040, so the size
// stays 1200x600 and the outer frame is 1216x640. x = clamp(352, 0, 704) = 352 and y = clamp(220,
// 0, 440) = 220. The max(1, …) and max(0, …) keep each clamp's lower bound at or below its upper
// bound on very small screens.
WindowPlace place_on_screen(int want_width, int want_height, int screen_width, int screen_height,
                            int centre_x, int centre_y) {
  WindowPlace p;
  const int room_w = std::max(1, screen_width - 2 * kWindowBorder);
  const int room_h = std::max(1, screen_height - kWindowTitleBar - kWindowBorder);
  p.width = std::clamp(want_width, 1, room_w);
  p.height = std::clamp(want_height, 1, room_h);
  // The outer frame's corner, kept on the screen; the window lies inside its frame.
  const int outer_w = p.width + 2 * kWindowBorder;
  const int outer_h = p.height + kWindowTitleBar + kWindowBorder;
  p.x = std::clamp(centre_x - outer_w / 2, 0, std::max(0, screen_width - outer_w));
  p.y = std::clamp(centre_y - outer_h / 2, 0, std::max(0, screen_height - outer_h));
  return p;
}

namespace {

// Strict comparisons make rectangles that only share an edge count as not meeting.
bool meets(const WindowPlace& a, const WindowPlace& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

// Example: screen width 1920, main at x=0 and 800 wide. room_right is 1120 and room_left is 0, so
// the window goes right with width min(1200, 1120-16) = 1104 at x=800. Equal room on both sides
// picks the right, because of the >=.
WindowPlace place_beside(int want_width, int want_height, int screen_width, int screen_height,
                         const WindowPlace& main, const std::vector<WindowPlace>& controls) {
  const int frame_w = 2 * kWindowBorder, frame_h = kWindowTitleBar + kWindowBorder;
  const int room_right = screen_width - (main.x + main.width), room_left = main.x;
  const int room_below = screen_height - (main.y + main.height);
  const int fit_h = std::clamp(want_height, 1, std::max(1, screen_height - frame_h));
  if (std::max(room_right, room_left) >= kBesideMinWidth) {
    const bool right = room_right >= room_left;
    WindowPlace p;
    // The room is at least kBesideMinWidth here, so subtracting the frame still leaves a positive
    // upper bound for the clamp.
    p.width = std::clamp(want_width, 1, (right ? room_right : room_left) - frame_w);
    p.height = fit_h;
    p.x = right ? main.x + main.width : main.x - p.width - frame_w;
    // The top follows the main window's top but is pulled up so the frame's bottom stays on the
    // screen.
    p.y = std::clamp(main.y, 0, std::max(0, screen_height - p.height - frame_h));
    return p;
  }
  if (room_below >= kBelowMinHeight) {
    WindowPlace p;
    p.width = std::clamp(want_width, 1, std::max(1, screen_width - frame_w));
    p.height = std::clamp(want_height, 1, room_below - frame_h);
    p.x = std::clamp(main.x, 0, std::max(0, screen_width - p.width - frame_w));
    p.y = main.y + main.height;
    return p;
  }
  // No room: the screen's corners and its middle at the wanted size, the one over the fewest
  // controls (the first of equals).
  const WindowPlace middle = place_on_screen(want_width, want_height, screen_width, screen_height,
                                             screen_width / 2, screen_height / 2);
  // Every candidate uses the size place_on_screen chose for the middle, so all five positions fit
  // wholly on the screen.
  const int right_x = std::max(0, screen_width - middle.width - frame_w);
  const int bottom_y = std::max(0, screen_height - middle.height - frame_h);
  std::optional<WindowPlace> best;
  std::size_t fewest = 0;
  // The candidates are bottom-right, bottom-left, top-right, top-left, then the middle. The strict
  // < keeps the earliest among equal counts, so bottom-right wins a tie.
  for (const auto& [x, y] :
       {std::pair{right_x, bottom_y}, std::pair{0, bottom_y}, std::pair{right_x, 0},
        std::pair{0, 0}, std::pair{middle.x, middle.y}}) {
    const WindowPlace p{x, y, middle.width, middle.height};
    // The overlap test uses the outer frame, matching the screen-pixel rectangles of the controls.
    const WindowPlace outer{x, y, p.width + frame_w, p.height + frame_h};
    const auto n = static_cast<std::size_t>(std::count_if(
        controls.begin(), controls.end(), [&](const WindowPlace& c) { return meets(outer, c); }));
    if (!best || n < fewest) {
      best = p;
      fewest = n;
    }
  }
  return *best;
}

// Example: x=100, rootx=108 gives side 8; y=50, rooty=82 gives top 32. A client area of 800x600
// then gives an outer frame of 816x640. max(0, …) keeps a border from going negative.
WindowPlace outer_frame(tcl::Interp& interp, const std::string& toplevel) {
  auto number = [&](const char* what) { return std::stoi(interp.call({"winfo", what, toplevel})); };
  // winfo x and y of a toplevel are its frame's corner; the frame is as wide left as right and
  // below.
  const int x = number("x"), y = number("y");
  const int side = std::max(0, number("rootx") - x), top = std::max(0, number("rooty") - y);
  return {x, y, number("width") + 2 * side, number("height") + top + side};
}

// The walk is depth-first over an explicit stack. It descends through containers of any class, but
// records only mapped widgets whose class is listed, at their screen coordinates (rootx/rooty).
std::vector<WindowPlace> control_places(tcl::Interp& interp, const std::string& toplevel) {
  static const std::vector<std::string> kControls = {
      "TEntry",      "Entry",        "TButton",     "Button", "TCombobox", "TCheckbutton",
      "Checkbutton", "TRadiobutton", "Radiobutton", "TScale", "Scale",     "TMenubutton",
      "Menubutton",  "TSpinbox",     "Spinbox",     "Listbox"};
  std::vector<WindowPlace> out;
  std::vector<std::string> todo = {toplevel};
  while (!todo.empty()) {
    const std::string w = todo.back();
    todo.pop_back();
    const tcl::Obj children = interp.call_obj({"winfo", "children", w});
    for (const std::string& child : tcl::split_list(interp.get(), children.get())) {
      // A child in another toplevel, such as a plot window under ".", is skipped together with
      // everything beneath it.
      if (interp.call({"winfo", "toplevel", child}) != toplevel) continue;  // another window
      todo.push_back(child);
      const std::string cls = interp.call({"winfo", "class", child});
      if (std::find(kControls.begin(), kControls.end(), cls) == kControls.end()) continue;
      if (interp.call({"winfo", "ismapped", child}) != "1") continue;
      out.push_back({std::stoi(interp.call({"winfo", "rootx", child})),
                     std::stoi(interp.call({"winfo", "rooty", child})),
                     std::stoi(interp.call({"winfo", "width", child})),
                     std::stoi(interp.call({"winfo", "height", child}))});
    }
  }
  return out;
}

PlotWindow::PlotWindow(tcl::Interp& interp, plot::Figure figure, const std::string& title,
                       const std::string& geometry, const std::string& icon_image)
    : interp_(interp),
      figure_(std::move(figure)),
      path_(interp.child_path(".", "plots")),
      key_cmd_(interp, "plot_key", [this](tcl::Args args) {
        // Each binding calls this command with one word naming the key or action, and for "moved"
        // also the %W widget.
        const std::string key = args.empty() ? "" : Tcl_GetString(args[0]);
        if (key == "moved") {
          // <Configure> on the toplevel also fires for every widget inside it, so only events for
          // the toplevel itself report a move.
          if (args.size() > 1 && Tcl_GetString(args[1]) == path_ && moved_)
            moved_(this->geometry());
        } else if (key == "close") {
          close();
        } else if (key == "save") {
          save_figure_as();
        } else if (page_keys_) {
          // Non-numeric words give 0 from atoi, so only 1 to 4 reach page_keys_.
          const int n = std::atoi(key.c_str());
          if (n >= 1 && n <= 4) page_keys_(n);
        }
        return std::string();
      }) {
  // The main window's class, so that the desktop groups the plots with the program.
  interp_.call({"toplevel", path_, "-class", interp_.call({"winfo", "class", "."})});
  interp_.call({"wm", "title", path_, title});
  // Where the user left the last one; else the size asked for beside the main window, over
  // none of its controls where the screen has room, and wholly on the screen.
  int w = 1200, h = 600, x = 0, y = 0;
  // sscanf counts the fields matched: "1200x600" gives 2 and "830x600+1090+0" gives 4. A result of
  // 3 is still placed beside the main window. Fewer than 2 fields, or a non-positive size, falls
  // back to 1200x600.
  const int fields = std::sscanf(geometry.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y);
  if (fields < 2 || w < 1 || h < 1) {
    w = 1200;
    h = 600;
  }
  auto number = [this](const char* what, const char* window) {
    return std::stoi(interp_.call({"winfo", what, window}));
  };
  // Pending geometry work is flushed first, so the main window's frame and controls are measured
  // where they now stand.
  interp_.call({"update", "idletasks"});  // the main window's controls where they stand
  // A full geometry is used as given and is not clamped to the screen.
  const WindowPlace place =
      fields == 4 ? WindowPlace{x, y, w, h}
                  : place_beside(w, h, number("screenwidth", "."), number("screenheight", "."),
                                 outer_frame(interp_, "."), control_places(interp_, "."));
  w = place.width;
  h = place.height;
  interp_.call({"wm", "geometry", path_,
                std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(place.x) + "+" +
                    std::to_string(place.y)});
  if (!icon_image.empty()) interp_.call({"wm", "iconphoto", path_, icon_image});

  // The figure, re-rendered at the size the window gives it once a resize has settled.
  FigureViewOptions figure_options;
  figure_options.photo_stem = "plot";
  figure_options.label_options = {"-padx", 0, "-pady", 0};
  // Renders are skipped once the toplevel has been destroyed.
  figure_options.may_draw = [this] { return exists(); };
  figure_options.render = [this](int width, int height) {
    return plot::render(figure_, width, height);
  };
  view_ = std::make_unique<FigureView>(interp_, path_ + ".figure", std::move(figure_options));
  // The figure takes rows 0–1, which carry weight. The bar sits in row 2 with no weight, so only
  // the figure grows when the window is resized.
  interp_.call({"grid", view_->path(), "-row", 0, "-column", 0, "-rowspan", 2, "-columnspan", 3,
                "-sticky", "nsew"});
  for (int r = 0; r < 2; ++r) interp_.call({"grid", "rowconfigure", path_, r, "-weight", 1});
  for (int c = 0; c < 3; ++c) interp_.call({"grid", "columnconfigure", path_, c, "-weight", 1});
  build_bar();
  bind_keys();
  interp_.call({"bind", path_, "<Configure>", tcl::list({key_cmd_.name(), "moved", "%W"})});
  // This is the default dialog; set_ask_path can replace it afterwards.
  ask_path_ = tk_ask_figure_path(interp_, path_);

  // The window opens at its place; the figure starts at the size the bar leaves it.
  interp_.call({"update", "idletasks"});
  // The first render takes the window's height less the bar's requested height, never below 2
  // pixels.
  view_->render_at(w, std::max(2, h - std::stoi(interp_.call({"winfo", "reqheight", bar_}))));
}

PlotWindow::~PlotWindow() {
  // The figure's photo goes with the window.
  close();
}

// A Tcl error, for example from an interpreter that is shutting down, counts as "no window".
bool PlotWindow::exists() const {
  try {
    return interp_.call({"winfo", "exists", path_}) == "1";
  } catch (const tcl::Error&) {
    return false;
  }
}

void PlotWindow::close() noexcept {
  try {
    // Destroying only an existing window lets close run again harmlessly after the user closed it.
    if (exists()) interp_.call({"destroy", path_});
  } catch (...) {
    // A window that cannot be destroyed any more is gone with the interpreter.
  }
}

void PlotWindow::build_bar() {
  // Under the figure: the save button and the line that tells what came of a save.
  bar_ = path_ + ".bar";
  interp_.call({"frame", bar_, "-background", "white"});
  interp_.call({"grid", bar_, "-row", 2, "-column", 0, "-columnspan", 3, "-sticky", "we"});
  save_button_ = bar_ + ".save";
  interp_.call({"ttk::button", save_button_, "-text", "Save Figure As\u2026", "-command",
                tcl::list({key_cmd_.name(), "save"})});
  interp_.call({"pack", save_button_, "-side", "left", "-padx", 6, "-pady", 4});
  // Return on the focused save button invokes it as a click would.
  interp_.call({"bind", save_button_, "<Return>", tcl::list({save_button_, "invoke"})});
  save_label_ = bar_ + ".status";
  interp_.call({"label", save_label_, "-text",
                "PNG, SVG or PDF by the name's extension  \u00b7  "
                "Ctrl+S save  \u00b7  Esc close  \u00b7  F1\u2013F4 main window",
                "-background", "white", "-foreground", "#555555", "-anchor", "w"});
  interp_.call({"pack", save_label_, "-side", "left", "-fill", "x", "-expand", 1, "-padx", 6});
}

void PlotWindow::bind_keys() {
  // On the toplevel: its tag is on every widget inside, so the keys work wherever the focus is.
  const auto bind = [this](const char* event, const char* what) {
    // The trailing break stops the remaining bind tags from also handling the key.
    interp_.call({"bind", path_, event, tcl::list({key_cmd_.name(), what}).str() + "\nbreak"});
  };
  bind("<Escape>", "close");
  bind("<Control-w>", "close");
  // Tk tells the lower- and upper-case keysyms apart (Shift or Caps Lock held), so each binding is
  // made for both.
  bind("<Control-W>", "close");
  bind("<Control-s>", "save");
  bind("<Control-S>", "save");
  bind("<F1>", "1");
  bind("<F2>", "2");
  bind("<F3>", "3");
  bind("<F4>", "4");
}

void PlotWindow::save_figure_as() {
  // The dialog processes events while it is open, so the window may be gone when it returns. It is
  // checked again before the status line is written.
  if (!ask_path_ || !exists()) return;
  const auto path = ask_path_(suggested_name_, suggested_folder_);
  if (!path || !exists()) return;
  show_status_line(interp_, save_label_, velmora::save_figure_as(figure_, *path));
}

// Empty once the window is gone, so callers need not check exists() first.
std::string PlotWindow::geometry() const {
  return exists() ? interp_.call({"wm", "geometry", path_}) : std::string();
}

// The text of the line beside the save button, or empty when the window no longer exists.
std::string PlotWindow::save_status() const {
  return exists() ? interp_.call({save_label_, "cget", "-text"}) : std::string();
}

}  // namespace velmora
