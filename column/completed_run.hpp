// What a usable run shows and stores, made in one place for the window and the batch tool: the
// result figure, the six tables (also printed) and the values written on the column picture.
#pragma once

#include <iosfwd>
#include <optional>

#include "column/labels.hpp"
#include "column/result_files.hpp"
#include "column/run.hpp"
#include "column/tables.hpp"
#include "platform/plot.hpp"

namespace velmora {

// Resolution of the saved picture of the plots: 12 x 6 inches at 300 dpi is 3600 x 1800 pixels.
inline constexpr double kPictureDpi = 300;

struct CompletedRun {
  plot::Figure figure;
  RunResults tables;
  LabelValues labels;
};

// The outputs of a usable run numbered run_number; prints "Column Settings" and "Run Info" to
// `out`. A figure built already (on a worker thread) is taken over instead of built again.
CompletedRun complete_run(const RunReport& run, int run_number, std::ostream& out,
                          std::optional<plot::Figure> figure = std::nullopt);

// The inputs and results of a run as the column picture shows them.
LabelValues label_values(const RunReport& run);

// Writes the figure as the run's PNG picture (for the save step); with `also` SVG or PDF, the
// same figure in that format too, under the picture's name with that extension.
SavePicture save_figure_png(const plot::Figure& figure,
                            plot::FigureFormat also = plot::FigureFormat::png);

}  // namespace velmora
