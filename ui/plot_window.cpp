// The plot window: toplevel, icon, the figure view that fills the grid (re-rendered once a resize
// has settled), the save bar and the window's keys.
#include "ui/plot_window.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "column/completed_run.hpp"
#include "column/result_files.hpp"
#include "ui/widgets.hpp"

namespace velmora {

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
    if (!folder.empty()) {
      call.emplace_back("-initialdir");
      call.emplace_back(folder);
    }
    const std::string path = interp.call(call);
    if (path.empty()) return std::nullopt;
    return path;
  };
}

Outcome save_figure_as(const plot::Figure& figure, const std::string& path) {
  // A results folder's picture, workbook or lock belongs to the run that wrote it.
  if (const auto problem = results_file_problem(path))
    return {Severity::error, "Not saved: " + *problem};
  const auto format = plot::figure_format_of(path);
  if (!format) return {Severity::error, "Not saved: name the figure .png, .svg or .pdf"};
  try {
    plot::save_figure(figure, path, *format, kPictureDpi);
  } catch (const std::system_error& e) {
    return {Severity::error, "Not saved: could not write " + path, e.code().message()};
  } catch (const std::exception& e) {
    return {Severity::error, "Not saved: could not write " + path, e.what()};
  }
  return {Severity::ok, "Saved " + path};
}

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

PlotWindow::PlotWindow(tcl::Interp& interp, plot::Figure figure, const std::string& title,
                       const std::string& geometry, const std::string& icon_image)
    : interp_(interp),
      figure_(std::move(figure)),
      path_(interp.child_path(".", "plots")),
      key_cmd_(interp, "plot_key", [this](tcl::Args args) {
        const std::string key = args.empty() ? "" : Tcl_GetString(args[0]);
        if (key == "close") {
          close();
        } else if (key == "save") {
          save_figure_as();
        } else if (page_keys_) {
          const int n = std::atoi(key.c_str());
          if (n >= 1 && n <= 4) page_keys_(n);
        }
        return std::string();
      }) {
  // The main window's class, so that the desktop groups the plots with the program.
  interp_.call({"toplevel", path_, "-class", interp_.call({"winfo", "class", "."})});
  interp_.call({"wm", "title", path_, title});
  // The size asked for where the screen has room, over the middle of the main window, and
  // wholly on the screen.
  int w = 1200, h = 600;
  if (std::sscanf(geometry.c_str(), "%dx%d", &w, &h) != 2 || w < 1 || h < 1) {
    w = 1200;
    h = 600;
  }
  auto number = [this](const char* what, const char* window) {
    return std::stoi(interp_.call({"winfo", what, window}));
  };
  const WindowPlace place =
      place_on_screen(w, h, number("screenwidth", "."), number("screenheight", "."),
                      number("rootx", ".") + number("width", ".") / 2,
                      number("rooty", ".") + number("height", ".") / 2);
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
  figure_options.may_draw = [this] { return exists(); };
  figure_options.render = [this](int width, int height) {
    return plot::render(figure_, width, height);
  };
  view_ = std::make_unique<FigureView>(interp_, path_ + ".figure", std::move(figure_options));
  interp_.call({"grid", view_->path(), "-row", 0, "-column", 0, "-rowspan", 2, "-columnspan", 3,
                "-sticky", "nsew"});
  for (int r = 0; r < 2; ++r) interp_.call({"grid", "rowconfigure", path_, r, "-weight", 1});
  for (int c = 0; c < 3; ++c) interp_.call({"grid", "columnconfigure", path_, c, "-weight", 1});
  build_bar();
  bind_keys();
  ask_path_ = tk_ask_figure_path(interp_, path_);

  // The window opens at its place; the figure starts at the size the bar leaves it.
  interp_.call({"update", "idletasks"});
  view_->render_at(w, std::max(2, h - std::stoi(interp_.call({"winfo", "reqheight", bar_}))));
}

PlotWindow::~PlotWindow() {
  // The figure's photo goes with the window.
  close();
}

bool PlotWindow::exists() const {
  try {
    return interp_.call({"winfo", "exists", path_}) == "1";
  } catch (const tcl::Error&) {
    return false;
  }
}

void PlotWindow::close() noexcept {
  try {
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
    interp_.call({"bind", path_, event, tcl::list({key_cmd_.name(), what}).str() + "\nbreak"});
  };
  bind("<Escape>", "close");
  bind("<Control-w>", "close");
  bind("<Control-W>", "close");
  bind("<Control-s>", "save");
  bind("<Control-S>", "save");
  bind("<F1>", "1");
  bind("<F2>", "2");
  bind("<F3>", "3");
  bind("<F4>", "4");
}

void PlotWindow::save_figure_as() {
  if (!ask_path_ || !exists()) return;
  const auto path = ask_path_(suggested_name_, suggested_folder_);
  if (!path || !exists()) return;
  show_status_line(interp_, save_label_, velmora::save_figure_as(figure_, *path));
}

std::string PlotWindow::save_status() const {
  return exists() ? interp_.call({save_label_, "cget", "-text"}) : std::string();
}

}  // namespace velmora
