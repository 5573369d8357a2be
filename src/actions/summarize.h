#pragma once
// Simulation folders read for a summary: the settings of their cfg.ini read
// as a simulation reads them.

#include <filesystem>

#include "summary/summary.h"

namespace tivara {

// readSimulationFolder with the simulation settings of dir/cfg.ini. Throws
// SummaryError naming the folder, also for a cfg.ini that cannot be read or
// whose settings do not convert.
SimulationFolder readSimulationFolder(const std::filesystem::path& dir);

}  // namespace tivara
