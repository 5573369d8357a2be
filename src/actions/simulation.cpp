/*
 * Turns a target-point source into a simulation run. Each entry point builds TargetPoints from its
 * source: points picked by hand, a target-point file, or the landmark program's output. The file
 * and image inputs are recorded in the store's provenance, and every source is then handed to
 * simulateWithSnapshot. That function reads the settings twice. A tolerant first read checks
 * bounds and memory before anything is written. After saveSession has written the snapshot, a
 * strict second read runs, and a failure there is rethrown together with the snapshot folder. The
 * request joins the read settings with the caller's engine, callbacks, job count and distribution
 * provider.
 */
#include "actions/simulation.h"

#include <optional>

#include "common/memory.h"
#include "common/text.h"
#include "config/targetpoints.h"

namespace tivara {

namespace {

// The snapshot, then the settings read and the driver run on them.
SimulationResult simulateWithSnapshot(ConfigStore& store, const SimulationCall& call,
                                      const TargetPoints& points,
                                      const std::optional<FaceEllipse>& faceEllipse) {
    // Settings too large for memory or beyond a physical bound end the
    // simulation before anything is written; those that do not convert end it after the snapshot.
    std::optional<SimulationSettings> early;
    try {
        early = readSimulationSettings(store.config);
    } catch (const ConfigError&) {
    }
    if (early) {
        // These checks run only when the early read converted. A ConfigError from it is swallowed,
        // so the second read inside the try reports that error together with the snapshot folder.
        // The memory check is sized by the number of target rows.
        checkDegreeBounds(early->settings);
        checkMemory(early->settings, points.rows.size(), memoryBudget());
    }

    SimulationRequest request;
    // From here on a snapshot folder exists, so every failure below must report it.
    request.snapshotDir = saveSession(store, points);
    SimulationSettings read;
    try {
        request.targets = points.xy();
        read = readSimulationSettings(store.config);
        writeDisplayRecord(request.snapshotDir, read.scale);
    } catch (...) {
        SimulationResult written;
        written.snapshotDir = request.snapshotDir;
        rethrowDescribed("", written);
    }
    // The settings are moved only after the try has succeeded, so `read` is complete here.
    request.settings = std::move(read.settings);
    request.faceEllipse = faceEllipse;
    request.rng = call.rng;
    request.distribution = call.distribution;
    // With no provider from the caller, a lambda returns the distribution name from the settings.
    // The name is moved into the lambda, so it outlives `read`.
    if (!request.distribution) {
        request.distribution = [name = std::move(read.distribution)] { return name; };
    }
    request.progress = call.progress;
    request.vpnNrStart = call.vpnNrStart;
    request.onRun = call.onRun;
    request.jobs = call.jobs;
    return startAccPrecSimulation(request);
}

}  // namespace

// The landmark points become AOIs, with the forehead set separately. The points and their names
// both follow the same simulationLandmarks choice, so they pair up in order.
LandmarkTargets getLandmarkTargets(const LandmarkSettings& settings) {
    Landmarks landmarks = runLandmarkProgram(settings.program);
    AOIs aois(landmarks.points);
    aois.setFH(landmarks.forehead);
    return {getLMtoSimulate(aois, settings.simulationLandmarks),
            chosenLandmarkNames(settings.simulationLandmarks), landmarks.ellipse,
            std::move(landmarks.warnings), std::move(landmarks.csvSha256)};
}

SimulationResult startAccPrecManual(ConfigStore& store, const SimulationCall& call,
                                    const std::vector<Point>& points) {
    return simulateWithSnapshot(store, call, TargetPoints::fromPoints(points), std::nullopt);
}

SimulationResult startAccPrecTargetFile(ConfigStore& store, const SimulationCall& call,
                                        const std::filesystem::path& file) {
    // The path must be checked here too, because callers may pass a file directly without going
    // through startAccPrecTargets.
    if (file.empty()) throw SimulationError("no target point file chosen");
    const TargetPoints points = readTargetPoints(file);
    // This is recorded only after readTargetPoints succeeded, so a file that cannot be read leaves
    // the provenance unchanged.
    store.provenance.addInput("target points", file);
    return simulateWithSnapshot(store, call, points, std::nullopt);
}

SimulationResult startAccPrecTargets(ConfigStore& store, const SimulationCall& call) {
    const std::string file = settingText(store.config, "settings", "targetPoints");
    if (file.empty()) {
        throw SimulationError("no target point file chosen (targetPoints of settings is empty)");
    }
    return startAccPrecTargetFile(store, call, file);
}

SimulationResult startAccPrecOF(ConfigStore& store, const SimulationCall& call) {
    LandmarkSettings settings = readLandmarkSettings(store);
    // The caller's wait hook must be set before getLandmarkTargets starts the program.
    settings.program.waiting = call.landmarkWait;
    const LandmarkTargets targets = getLandmarkTargets(settings);
    store.provenance.addInput("image", settings.program.image);
    store.provenance.landmarksSha256 = targets.csvSha256;
    // The snapshot stays X,Y: the names follow from the check boxes in its cfg.ini.
    SimulationResult result = simulateWithSnapshot(
        store, call, TargetPoints::fromPoints(targets.points), targets.ellipse);
    // The landmark warnings are attached only when the simulation returns. A throwing simulation
    // drops them.
    result.warnings = targets.warnings;
    return result;
}

}  // namespace tivara
