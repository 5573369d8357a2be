/*
 * Reads a finished simulation folder for a summary. The folder's cfg.ini is read, and its settings
 * are converted as the simulation converted them, using the image width recorded in the folder.
 * The resulting Settings go to the overload that reads the folder's files. The function then adds
 * landmark names to unnamed landmark points and copies the [display] entries.
 */
#include "actions/summarize.h"

#include "actions/readers.h"
#include "common/text.h"
#include "config/flags.h"
#include "geometry/landmarks.h"

namespace tivara {

SimulationFolder readSimulationFolder(const std::filesystem::path& dir, DegreeScale* scale,
                                      bool participantFiles) {
    SimulationSettings read;
    Config config;
    try {
        config = Config::readFile(dir / "cfg.ini");
        read = readSimulationSettings(config, recordedImageWidth(dir));
    } catch (const std::exception& e) {
        // Only reading and converting cfg.ini are wrapped here. Errors from the overload below
        // propagate as that overload throws them.
        throw SummaryError("cannot summarize " + pathText(dir) + ": " + e.what());
    }
    if (scale) *scale = read.scale;
    // Passing Settings selects the other readSimulationFolder overload, not this function again.
    SimulationFolder folder = readSimulationFolder(dir, read.settings, participantFiles);
    // A landmark simulation (the one that records a face ellipse) keeps its
    // points as X,Y: their names follow from the landmarks ticked in its cfg.ini.
    if (folder.targetNames.empty() && folder.faceEllipse) {
        const auto ticked = [&](const char* key) {
            return flagSet(config.value("simulation", key), FlagReading::SetWhenOne);
        };
        const LandmarkChoice choice{ticked("leftEye"), ticked("rightEye"), ticked("nose"),
                                    ticked("mouth"), ticked("forehead")};
        std::vector<std::string> names = chosenLandmarkNames(choice);
        // The names are applied only when their count matches the points. For example, three
        // ticked boxes with four target points leave the points unnamed.
        if (names.size() == folder.targets.size()) folder.targetNames = std::move(names);
    }
    for (const Config::Section& section : config.sections()) {
        // With several [display] sections, the last one's entries win.
        if (section.name == "display") folder.display = section.entries;
    }
    return folder;
}

}  // namespace tivara
