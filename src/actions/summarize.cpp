#include "actions/summarize.h"

#include "actions/readers.h"
#include "common/text.h"

namespace tivara {

SimulationFolder readSimulationFolder(const std::filesystem::path& dir, DegreeScale* scale) {
    SimulationSettings read;
    try {
        read = readSimulationSettings(Config::readFile(dir / "cfg.ini"), recordedImageWidth(dir));
    } catch (const std::exception& e) {
        throw SummaryError("cannot summarize " + pathText(dir) + ": " + e.what());
    }
    if (scale) *scale = read.scale;
    return readSimulationFolder(dir, read.settings);
}

}  // namespace tivara
