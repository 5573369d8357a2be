/*
 * Forwards each Actions method to the free function of the same name in namespace tivara, passing
 * the main window. Where a file is needed, it passes a callback that asks for the file only if the
 * function calls it. The simulations all go through simulate, with a fixed action title and a
 * SimulationSource.
 */
#include "app/actions.h"

#include "app/Tivara.h"
#include "app/dialogs/pickers.h"
#include "app/plots.h"
#include "app/simulation_run.h"

namespace tivara {

void Actions::targetAOIs() {
    ::tivara::targetAOIs(root_, [this] { return getTargetFile(root_, &root_); });
}

void Actions::ofAOIs() {
    ::tivara::ofAOIs(root_, [this] { return selectPathExe(root_, &root_); });
}

bool Actions::imageReset() {
    return ::tivara::imageReset(root_);
}

bool Actions::manualTargetPoints(Completion completion) {
    return ::tivara::manualTargetPoints(root_, std::move(completion));
}

void Actions::completeManualAOIs(const std::vector<Point>& points) {
    ::tivara::completeManualAOIs(root_, points);
}

// An empty confirmed list runs no simulation.
void Actions::completeManualTargetPoints(const std::vector<Point>& points) {
    if (points.empty()) return;
    // Only the manual source passes points; the OpenFace and target-file simulations below pass
    // none.
    simulate(root_, "Generate gaze data → Manual target points", SimulationSource::Manual, points);
}

// Two lazy callbacks are passed, the first for the gaze data file and the second for the target
// point file.
void Actions::plotData() {
    ::tivara::plotData(
        root_, [this] { return getDataFile(root_, &root_); },
        [this] { return getTargetFile(root_, &root_); });
}

void Actions::plotStackedBar(FaceEllipseSource ellipse) {
    ::tivara::plotStackedBar(
        root_, [this] { return getDataFile(root_, &root_); },
        [this] { return getTargetFile(root_, &root_); }, ellipse);
}

void Actions::startAccPrecOF() {
    simulate(root_, "Generate gaze data → OpenFace target points", SimulationSource::OpenFace);
}

void Actions::startAccPrecTargets() {
    simulate(root_, "Generate gaze data → Load target points...", SimulationSource::Targets);
}

}  // namespace tivara
