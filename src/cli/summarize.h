#pragma once
// What `summarize` and `sweep` share: the Summary folder of finished simulations.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/display.h"
#include "summary/summary.h"

namespace CLI {
class App;
}

namespace tivara::cli {

// A summary and how each of its simulations turned degrees into pixels.
struct StudySummary {
    Summary summary;
    std::vector<std::pair<std::string, DegreeScale>> scales;  // by folder, named as given
};

// Summarizes the folders on `jobs` threads with a progress line on standard
// error; the warnings go there too. Ctrl-C (a StopOnInterrupt of the caller)
// ends it with kInterruptedStatus. Throws SummaryError.
Summary summarizeSimulations(const std::vector<SimulationFolder>& folders, unsigned jobs);
// The same for folders on disk, read first (actions/summarize.h); each
// different degree scale goes (once) to standard error.
StudySummary summarizeSimulations(const std::vector<std::filesystem::path>& simulations,
                                  unsigned jobs);

// The kind of file of the summary figures.
enum class FigureFormat { Png, Svg, Pdf };

// What the Summary folder holds besides its tables.
struct SummaryOutput {
    FigureFormat format = FigureFormat::Png;
    bool figures = true;             // --no-figures: the tables only
    std::optional<double> maxFalse;  // --max-false, a fraction
};

// --max-false PERCENT, for the recommendation.
void addMaxFalseOption(CLI::App& command, std::optional<double>& percent);

// --png, --svg, --pdf: one of them, PNG when none is given.
void addFigureFormatOptions(CLI::App& command, FigureFormat& format);

// Writes parent/Summary with shares.csv, confusion.csv, agreement.csv,
// recommendation.csv, display.csv when a simulation used the display settings,
// and unless output.figures is false the shares figure and one confusion
// heatmap of the gaze samples per accuracy (and precision) and radius, and
// returns it; the recommendations go to standard error. Each file is whole or
// absent; Ctrl-C ends it between files with kInterruptedStatus.
std::filesystem::path writeSummaryFolder(const StudySummary& study,
                                         const std::filesystem::path& parent,
                                         const SummaryOutput& output);

}  // namespace tivara::cli
