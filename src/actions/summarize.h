#pragma once
// Simulation folders read for a summary: the settings of their cfg.ini read
// as a simulation reads them.

#include <filesystem>

#include "actions/display.h"
#include "summary/summary.h"

namespace tivara {

// readSimulationFolder with the simulation settings and the [display] section
// of dir/cfg.ini, degrees turned into pixels as the simulation turned them (the
// image's width from its display.csv when it holds one); `scale`, when given,
// receives how. Throws SummaryError naming the folder, also for a cfg.ini that
// cannot be read or whose settings do not convert.
SimulationFolder readSimulationFolder(const std::filesystem::path& dir,
                                      DegreeScale* scale = nullptr,
                                      bool participantFiles = true);

}  // namespace tivara
