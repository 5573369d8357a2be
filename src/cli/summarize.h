#pragma once
// What `summarize` and `sweep` share: the Summary folder of finished simulations.

#include <filesystem>
#include <vector>

#include "summary/summary.h"

namespace CLI {
class App;
}

namespace tivara::cli {

// Reads the simulation folders and summarizes them on `jobs` threads; the
// warnings go to standard error. Throws SummaryError.
Summary summarizeSimulations(const std::vector<std::filesystem::path>& simulations, unsigned jobs);

// The kind of file of the summary figures.
enum class FigureFormat { Png, Svg, Pdf };

// --png, --svg, --pdf: one of them, PNG when none is given.
void addFigureFormatOptions(CLI::App& command, FigureFormat& format);

// Writes parent/Summary with shares.csv, confusion.csv, the shares figure and
// one confusion heatmap of the gaze samples per accuracy (and precision) and
// radius, and returns it.
std::filesystem::path writeSummaryFolder(const Summary& summary,
                                         const std::filesystem::path& parent, FigureFormat format);

}  // namespace tivara::cli
