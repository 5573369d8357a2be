#pragma once
// Writing figures from tivara-cli through the figure module, which brings Qt
// Gui and Widgets along; loaded on the first figure, never for other commands.

#include "plot/figure_data.h"
#include "plot/summary_figure_data.h"

namespace tivara::cli {

// Writes the figure, taking the request's data; notes go to standard error as
// warnings. Throws CommandFailed when the module cannot be loaded or the figure
// cannot be made or written.
void writeFigureFile(FigureRequest request);

// Writes every figure of a study summary; false when figures.keepGoing
// stopped it between two figures. Throws CommandFailed as above.
bool writeSummaryFigureFiles(const SummaryFigures& figures);

}  // namespace tivara::cli
