#pragma once
// What `summarize` and `sweep` share: the Summary folder of finished simulations.

#include <filesystem>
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

// Reads the simulation folders and summarizes them on `jobs` threads; the
// warnings and each different degree scale (once) go to standard error.
// Throws SummaryError.
StudySummary summarizeSimulations(const std::vector<std::filesystem::path>& simulations,
                                  unsigned jobs);

// The kind of file of the summary figures.
enum class FigureFormat { Png, Svg, Pdf };

// --png, --svg, --pdf: one of them, PNG when none is given.
void addFigureFormatOptions(CLI::App& command, FigureFormat& format);

// Writes parent/Summary with shares.csv, confusion.csv, display.csv when a
// simulation used the display settings, the shares figure and one confusion
// heatmap of the gaze samples per accuracy (and precision) and radius, and
// returns it.
std::filesystem::path writeSummaryFolder(const StudySummary& study,
                                         const std::filesystem::path& parent, FigureFormat format);

}  // namespace tivara::cli
