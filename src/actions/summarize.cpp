#include "actions/summarize.h"

#include "actions/readers.h"
#include "common/text.h"

namespace tivara {

SimulationFolder readSimulationFolder(const std::filesystem::path& dir, DegreeScale* scale,
                                      bool participantFiles) {
    SimulationSettings read;
    Config config;
    try {
        config = Config::readFile(dir / "cfg.ini");
        read = readSimulationSettings(config, recordedImageWidth(dir));
    } catch (const std::exception& e) {
        throw SummaryError("cannot summarize " + pathText(dir) + ": " + e.what());
    }
    if (scale) *scale = read.scale;
    SimulationFolder folder = readSimulationFolder(dir, read.settings, participantFiles);
    for (const Config::Section& section : config.sections()) {
        if (section.name == "display") folder.display = section.entries;
    }
    return folder;
}

}  // namespace tivara
