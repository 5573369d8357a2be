#include "actions/summarize.h"

#include "actions/readers.h"
#include "common/text.h"

namespace tivara {

SimulationFolder readSimulationFolder(const std::filesystem::path& dir) {
    Settings settings;
    try {
        settings = readSimulationSettings(Config::readFile(dir / "cfg.ini")).settings;
    } catch (const std::exception& e) {
        throw SummaryError("cannot summarize " + pathText(dir) + ": " + e.what());
    }
    return readSimulationFolder(dir, settings);
}

}  // namespace tivara
