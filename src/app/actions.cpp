#include "app/actions.h"

#include "app/Tivara.h"
#include "app/simulation_run.h"

namespace tivara {

void Actions::notBuilt(const QString& action, const QString& what) {
    root_.report(action + ": " + what + " is not built yet; settings saved");
}

void Actions::targetAOIs() {
    notBuilt("Plot AOIs → Load target points...", "the AOI plot");
}

void Actions::ofAOIs() {
    notBuilt("Plot AOIs → OpenFace AOIs", "the AOI plot");
}

bool Actions::imageReset() {
    Figure& fig = root_.fig();
    fig.clearAx();
    const std::optional<QImage> image = root_.getImageFile();
    if (!image) return false;
    fig.showImage(*image);
    return true;
}

bool Actions::manualTargetPoints(Completion completion) {
    if (!imageReset()) return false;
    root_.session().drawing.originPoints.clear();
    completion_ = std::move(completion);
    root_.fig().draw();
    notBuilt("Picking target points", "clicking target points on the image");
    return true;
}

void Actions::completeManualAOIs(const std::vector<Point>&) {
    notBuilt("Plot AOIs → Manual AOIs", "the AOI plot");
}

void Actions::completeManualTargetPoints(const std::vector<Point>& points) {
    if (points.empty()) return;
    simulate(root_, "Generate gaze data → Manual target points", SimulationSource::Manual, points);
}

void Actions::plotData() {
    notBuilt("Plot gaze data", "the gaze data plot");
}

void Actions::plotStackedBar() {
    notBuilt("Analyze classification", "the classification chart");
}

void Actions::startAccPrecOF() {
    simulate(root_, "Generate gaze data → OpenFace target points", SimulationSource::OpenFace);
}

void Actions::startAccPrecTargets() {
    simulate(root_, "Generate gaze data → Load target points...", SimulationSource::Targets);
}

}  // namespace tivara
