// The outputs of a usable run, shared by the window and the batch tool.
#include "column/completed_run.hpp"

#include <filesystem>
#include <string>
#include <utility>

namespace velmora {

LabelValues label_values(const RunReport& run) {
  LabelValues v;
  v.stages = run.settings.stages;
  v.feed_stage = run.feed_stage;
  v.F = run.feed.F;
  v.zF = run.settings.zF;
  // The picture shows compositions without solver noise: "0.000", never "-0.000".
  v.xD = without_noise(run.state.xD);
  v.D = run.state.D;
  v.xB = without_noise(run.xB);
  v.B = run.state.B;
  v.R = run.settings.R;
  v.Qc = run.Qc;
  v.Qr = run.Qr;
  v.reboiler_power_kW = run.settings.reboiler_power_kW;
  v.reboiler_efficiency_pct = run.settings.reboiler_efficiency_pct;
  v.mvc_symbol = std::string(run.sys->mvc_symbol);
  return v;
}

CompletedRun complete_run(const RunReport& run, int run_number, std::ostream& out,
                          std::optional<plot::Figure> figure) {
  // A figure handed in is moved out of the optional rather than copied; only without one is it
  // built here from the run's figure data.
  CompletedRun done{figure ? std::move(*figure) : build_figure(figure_data(run)),
                    build_tables(run, run_number), label_values(run)};
  print_tables(done.tables, out);
  return done;
}

SavePicture save_figure_png(const plot::Figure& figure, plot::FigureFormat also) {
  // The lambda holds a reference to the figure, so the figure must outlive the returned
  // SavePicture and every call to it.
  return [&figure, also](const std::string& path) {
    plot::save_png(figure, path, kPictureDpi);
    // The PNG is always written first; with PNG as the extra format nothing more is written, so
    // the file is not saved twice.
    if (also == plot::FigureFormat::png) return;
    std::filesystem::path other(path);
    // Same directory and stem as the PNG, with only the extension swapped for the extra format's.
    other.replace_extension(plot::figure_format_extension(also));
    plot::save_figure(figure, other.string(), also, kPictureDpi);
  };
}

}  // namespace velmora
