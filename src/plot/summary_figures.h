#pragma once
// Drawing the figures of study summaries (plot/summary_figure_data.h) into
// files. Needs a QApplication (the figure module makes one).

#include "plot/figure_data.h"
#include "plot/summary_figure_data.h"

namespace tivara {

// Each writes its file whole or not at all; raster formats at twice the
// figure's size. Throw FigureSaveError.
void writeSharesFigure(const SharesFigure& figure);
void writeConfusionFigure(const ConfusionFigure& figure);

// Every figure in turn; stops at the first that fails. Never throws: a
// failure is in the outcome's error.
FigureOutcome writeSummaryFigures(const SummaryFigures& figures);

}  // namespace tivara
