#pragma once
// What the Start buttons of the settings dialogs run once the dialog has stored
// its fields: the AOI plots, picking mode, the gaze data plot, the
// classification chart and the simulations. Each reads its settings from the
// store when it runs and throws with a one-line reason when it fails.

#include <functional>
#include <vector>

#include "common/point.h"

namespace tivara {

class MainWindow;

// Where the analysis takes the face ellipse from: the landmark program, or
// none (no sample is inside it), as tivara-cli analyze --no-ellipse.
enum class FaceEllipseSource { LandmarkProgram, None };

class Actions {
  public:
    // Runs with the confirmed points when picking mode completes.
    using Completion = std::function<void(const std::vector<Point>&)>;

    explicit Actions(MainWindow& root) : root_(root) {}

    // "Plot AOIs": from the stored target point file, from the landmarks.
    void targetAOIs();
    void ofAOIs();
    // Picking mode: the image reset (plot area cleared, the stored image or
    // the one the user picks), the picked points emptied, then clicks collect
    // points until the user confirms them and `completion` runs. False when no
    // image could be had; picking mode is then not entered. (app/plots.h)
    bool manualTargetPoints(Completion completion);
    // The two completions: AOIs of the points, a simulation of them.
    void completeManualAOIs(const std::vector<Point>& points);
    void completeManualTargetPoints(const std::vector<Point>& points);

    // "Plot gaze data".
    void plotData();
    // The classification chart with the analysis.
    void plotStackedBar(FaceEllipseSource ellipse = FaceEllipseSource::LandmarkProgram);

    // "Generate gaze data": the landmarks of the image, the stored target point file.
    void startAccPrecOF();
    void startAccPrecTargets();

    // The plot area cleared and the image shown (not redrawn); false when no
    // image could be had.
    bool imageReset();

  private:
    MainWindow& root_;
};

}  // namespace tivara
