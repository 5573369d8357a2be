/*
 * Loads the figure module on first use and passes figure requests to its entry points, turning
 * each outcome into warnings or a CommandFailed. figureModule looks up the stamp, write and
 * summary entries once and caches them. A module that lacks an entry, or whose stamp differs from
 * kFigureModuleStamp, is refused. Both writers go through report, which prints the notes before
 * throwing on an error, so notes are shown even when the figure fails.
 */
#include "cli/figure_loader.h"

#include "cli/common.h"
#include "cli/module.h"
#include "plot/figure_entry_points.h"

namespace tivara::cli {

namespace {

struct FigureEntries {
    WriteFigureFunction write = nullptr;
    WriteSummaryFiguresFunction writeSummary = nullptr;
};

const FigureEntries& figureModule() {
    static FigureEntries entries;
    // entries.write is set only after every check passes, so a refused module leaves it null and a
    // later call checks again.
    if (entries.write) return entries;
    static const Module module(TIVARA_FIGURE_MODULE, "the figure module");
    const auto stamp = reinterpret_cast<FigureStampFunction>(module.entry("tivara_figure_stamp"));
    const auto write = reinterpret_cast<WriteFigureFunction>(module.entry("tivara_write_figure"));
    const auto writeSummary =
        reinterpret_cast<WriteSummaryFiguresFunction>(module.entry("tivara_write_summary_figures"));
    if (!stamp || !write || !writeSummary || stamp() != kFigureModuleStamp) {
        throw CommandFailed("the figure module " + module.fileText() +
                            " belongs to another build of tivara-cli");
    }
    entries.write = write;
    entries.writeSummary = writeSummary;
    return entries;
}

void report(const FigureOutcome& outcome) {
    printWarnings(outcome.notes);
    if (!outcome.error.empty()) throw CommandFailed(outcome.error);
}

}  // namespace

void writeFigureFile(FigureRequest request) {
    const FigureEntries& module = figureModule();
    FigureOutcome outcome;
    module.write(&request, &outcome);
    report(outcome);
}

bool writeSummaryFigureFiles(const SummaryFigures& figures) {
    const FigureEntries& module = figureModule();
    FigureOutcome outcome;
    module.writeSummary(&figures, &outcome);
    report(outcome);
    return !outcome.stopped;
}

}  // namespace tivara::cli
