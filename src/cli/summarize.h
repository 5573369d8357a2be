#pragma once
// What `summarize` and `sweep` share: the Summary folder of finished simulations.

#include <filesystem>
#include <vector>

#include "summary/summary.h"

namespace tivara::cli {

// Reads the simulation folders and summarizes them on `jobs` threads; the
// warnings go to standard error. Throws SummaryError.
Summary summarizeSimulations(const std::vector<std::filesystem::path>& simulations, unsigned jobs);

// Writes parent/Summary with shares.csv and confusion.csv and returns it.
std::filesystem::path writeSummaryFolder(const Summary& summary,
                                         const std::filesystem::path& parent);

}  // namespace tivara::cli
