// The figure view: the photo in its label, the <Configure> watch with its settle timer, and the
// bindings taken off again when the view goes before its widget.
#include "ui/figure_view.hpp"

#include <stdexcept>

#include "ui/photo.hpp"

namespace velmora {

FigureView::FigureView(tcl::Interp& interp, std::string path, FigureViewOptions options)
    : interp_(interp),
      options_(std::move(options)),
      path_(std::move(path)),
      timers_(interp),
      configure_cmd_(interp, "figure_configure",
                     [this](tcl::Args args) {
                       on_configure(tcl::int_arg(args, 0), tcl::int_arg(args, 1));
                       return std::string();
                     }),
      destroyed_cmd_(interp, "figure_destroyed", [this](tcl::Args) {
        // The window went: its picture goes with it, and nothing is drawn any more.
        gone_ = true;
        delete_photo(interp_, photo_);
        return std::string();
      }) {
  if (!options_.render == !options_.resized)
    throw std::invalid_argument("a figure view either renders or is told its size");
  const bool framed = options_.frame_width > 0 && options_.frame_height > 0;
  label_ = framed ? path_ + ".image" : path_;
  if (framed)
    interp_.call({"frame", path_, "-width", options_.frame_width, "-height", options_.frame_height,
                  "-background", "white"});
  photo_ = create_photo(interp_, options_.photo_stem);
  std::vector<tcl::Word> label = {"label", label_, "-image", photo_, "-background", "white"};
  for (const char* no_edge : {"-borderwidth", "-highlightthickness"}) {
    label.emplace_back(no_edge);
    label.emplace_back(0);
  }
  label.insert(label.end(), options_.label_options.begin(), options_.label_options.end());
  interp_.call(label);
  if (framed) interp_.call({"place", label_, "-x", 0, "-y", 0, "-relwidth", 1, "-relheight", 1});

  configure_script_ = tcl::list({configure_cmd_.name(), "%w", "%h"}).str();
  destroy_script_ = tcl::list({destroyed_cmd_.name()}).str();
  interp_.call({"bind", path_, "<Configure>", configure_script_});
  interp_.call({"bind", label_, "<Destroy>", destroy_script_});
}

FigureView::~FigureView() {
  // The widget may outlive the view (its owner destroys it later, or never): it must not call
  // the commands that go with this object.
  unbind(path_, "<Configure>", configure_script_);
  unbind(label_, "<Destroy>", destroy_script_);
  delete_photo(interp_, photo_);
}

void FigureView::unbind(const std::string& widget, const char* event,
                        const std::string& script) noexcept {
  try {
    if (interp_.call({"winfo", "exists", widget}) != "1") return;
    if (interp_.call({"bind", widget, event}) == script) interp_.call({"bind", widget, event, ""});
  } catch (...) {
    // The interpreter is on its way down; the widget goes with it.
  }
}

void FigureView::on_configure(int width, int height) {
  if (options_.settle_ms <= 0) {
    settled(width, height);
    return;
  }
  // Dragging a window edge sends a stream of sizes: act once the last one has settled.
  const unsigned long generation = ++resize_generation_;
  timers_.after(options_.settle_ms, [this, generation, width, height] {
    if (generation == resize_generation_) settled(width, height);
  });
}

void FigureView::settled(int width, int height) {
  if (gone_) return;
  const bool moved = width != width_ || height != height_;
  width_ = width;
  height_ = height;
  if (options_.resized) {
    if (moved) options_.resized(width, height);
    return;
  }
  if (options_.may_draw && !options_.may_draw()) return;
  if (width == rendered_width_ && height == rendered_height_ && !stale_) return;
  render_at(width, height);
}

void FigureView::redraw() {
  stale_ = true;
  if (gone_ || (options_.may_draw && !options_.may_draw())) return;
  render_at(std::stoi(interp_.call({"winfo", "width", path_})),
            std::stoi(interp_.call({"winfo", "height", path_})));
}

void FigureView::render_at(int width, int height) {
  if (!options_.render || gone_) return;
  if (width < options_.smallest_px || height < options_.smallest_px) return;
  show(options_.render(width, height));
}

void FigureView::show(const plot::Image& image) {
  put_argb32(interp_, photo_, image);
  rendered_width_ = image.width;
  rendered_height_ = image.height;
  stale_ = false;
  ++renders_;
}

std::string FigureView::add_save_button(const std::string& command) {
  const std::string button = path_ + ".save";
  interp_.call({"ttk::button", button, "-text", "Save Figure As\u2026", "-command", command});
  interp_.call({"place", button, "-relx", 1, "-x", -2, "-y", 2, "-anchor", "ne"});
  interp_.call({"bind", button, "<Return>", tcl::list({button, "invoke"})});
  return button;
}

}  // namespace velmora
