#pragma once
// The entry points of the figure module, as the module defines them and the
// loader of tivara-cli (cli/figure_loader.h) looks them up. The module is the
// plot library with Qt Gui and Widgets in a shared library that tivara-cli loads
// only when a command draws, so that every other command starts without them.
// It lies beside tivara-cli.

#include "plot/figure_data.h"
#include "plot/summary_figure_data.h"

namespace tivara {

// File name without platform prefix and suffix ("libtivara_figure.so" on Linux).
inline constexpr const char* kFigureModuleName = "tivara_figure";

// Both sides are built together; the stamp refuses a module left from another build.
inline constexpr int kFigureModuleStamp =
    1000 * 2 + static_cast<int>(sizeof(FigureRequest) + sizeof(GazeLayerData) + sizeof(Drawing) +
                                sizeof(SharesFigure) + sizeof(ConfusionFigure));

// int tivara_figure_stamp(void): kFigureModuleStamp of the module's build.
using FigureStampFunction = int (*)();
// void tivara_write_figure(FigureRequest*, FigureOutcome*): writes the figure,
// taking the request's data; the outcome says how it went.
using WriteFigureFunction = void (*)(FigureRequest*, FigureOutcome*);
// void tivara_write_summary_figures(const SummaryFigures*, FigureOutcome*):
// writes every figure of a study summary; the outcome says how it went.
using WriteSummaryFiguresFunction = void (*)(const SummaryFigures*, FigureOutcome*);

}  // namespace tivara
