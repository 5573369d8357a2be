#pragma once
// A simulation from the settings store, for the window and the command line:
// the target points (a file, picked points or the face landmarks), the
// snapshot, the typed settings and the request the driver runs.

#include <filesystem>
#include <string>
#include <vector>

#include "actions/readers.h"
#include "common/point.h"
#include "config/settings.h"
#include "simulation/simulateAccPrec_ET.h"

namespace tivara {

// What the shell brings to a simulation besides the settings.
struct SimulationCall {
    RandomEngine* rng = nullptr;  // required
    ProgressCallback progress;    // optional
    // Asked at every accuracy draw; empty: the name read with the other
    // settings. The window passes liveDistribution.
    DistributionProvider distribution;
    long long vpnNrStart = 1;
    RunObserver onRun;  // optional
    unsigned jobs = 1;  // threads drawing participants (the window's stays 1)
    LandmarkWait landmarkWait;  // optional: asked while the landmark program runs
};

// The landmark mode's target points, chosen by the simulation's check boxes,
// and face ellipse, from the landmark program. Throws
// LandmarkProgramNotStarted and LandmarkError as runLandmarkProgram does.
struct LandmarkTargets {
    std::vector<Point> points;
    std::vector<std::string> names;  // LeftEye, RightEye, Nose, Mouth, Forehead
    FaceEllipse ellipse;
    std::vector<std::string> warnings;  // several faces, low confidence
    std::string csvSha256;              // of the landmark file
};
LandmarkTargets getLandmarkTargets(const LandmarkSettings& settings);

// Entry points. Each reads the settings from `store` when it starts, writes
// the snapshot (a new time-stamped folder with cfg.ini and targetpoints.csv),
// reads the simulation settings (with the display settings set, display.csv
// joins the snapshot) and runs the driver. Failures before the
// snapshot throw with the reader's message (TableError, LandmarkError,
// ConfigError, FileError, SimulationError, MemoryError) and write nothing;
// later ones throw SimulationError naming what was written. Files written
// before stay. They do not refuse a second simulation: the caller does (the
// window keeps a flag).
//
// Landmark mode: target points and face ellipse from the landmark program on
// the configured image, chosen by the simulation's check boxes.
SimulationResult startAccPrecOF(ConfigStore& store, const SimulationCall& call);
// Points picked by hand, in picking order.
SimulationResult startAccPrecManual(ConfigStore& store, const SimulationCall& call,
                                    const std::vector<Point>& points);
// The target point file named by `targetPoints` of section settings.
SimulationResult startAccPrecTargets(ConfigStore& store, const SimulationCall& call);
// The target point file `file`, whatever `targetPoints` says.
SimulationResult startAccPrecTargetFile(ConfigStore& store, const SimulationCall& call,
                                        const std::filesystem::path& file);

}  // namespace tivara
