// The three "Generate gaze data" dialogs.

#include <memory>

#include "app/Tivara.h"
#include "app/actions.h"
#include "app/dialogs/dialog.h"
#include "app/dialogs/dialogs.h"

namespace tivara {

namespace {

// All three dialogs store their fields in this one section.
const std::string kSection = "simulationSettings";
// These are the nine keys the OpenFace and target dialogs hand to createStoreAndRun. The manual
// dialog writes the same nine itself, in another order.
const std::vector<std::string> kStoreOrder = {
    "distanceSim", "fps",       "sampleSize", "runsPerSample", "durationSeconds",
    "accuracy",    "precision", "sd",         "skew"};

// Builds the dialog with the menu entry text "Generate gaze data → " + entry and puts its heading
// on headingRow. The caller shows the dialog and releases the unique_ptr.
std::unique_ptr<SettingsDialog> simulationDialog(MainWindow& root, const QString& objectName,
                                                 const QString& title, QSize size,
                                                 const QString& entry, int headingRow) {
    auto dialog = std::make_unique<SettingsDialog>(root, objectName, title, size,
                                                   "Generate gaze data → " + entry);
    createHeading(*dialog, title, headingRow);
    return dialog;
}

// The rows from `first` on: seven fields, the distribution drop-down,
// standard deviation and skew.
void createSimulationRows(SettingsDialog& d, int first, const QString& lengthLabel,
                          const QString& accuracyTip, int distributionPadx) {
    // From first on, the fields take rows first to first+6, then first+9 and first+10, leaving
    // first+7 and first+8 free; the drop-down goes on first+7. With first = 2, the fields take
    // rows 2–8, 11 and 12, the drop-down takes row 9, and the manual dialog puts Start on row 13.
    createForm(
        d,
        {{first, "Viewing distance [cm]", "distanceSim", "Specify viewing distance..."},
         {first + 1, "Frequency [fps]", "fps", "Choose data frequency..."},
         {first + 2, "Sample size", "sampleSize", "Choose number of virtual participants..."},
         {first + 3, "Runs per sample", "runsPerSample",
          "Choose number of runs per virtual participants..."},
         {first + 4, lengthLabel, "durationSeconds", "Choose length of run..."},
         {first + 5, "Acurracy [°]", "accuracy", accuracyTip},
         {first + 6, "Precision [°]", "precision", "Choose Precision [SD]..."},
         {first + 9, "Standard deviation", "sd",
          "Choose standard deviation of data distribution..."},
         {first + 10, "Skew", "skew", "Choose skrewness of data distribution..."}},
        0, 10);
    // distributionPadx is 0 in the manual dialog and 50 in the other two.
    createDistribution(d, first + 7, distributionPadx);
}

}  // namespace

SettingsDialog* settingsGUIsimulationManual(MainWindow& root) {
    auto dialog =
        simulationDialog(root, "settingsGUIsimulationManual", "Settings: Manual target points",
                         QSize(450, 535), "Manual target points", 1);
    // The lambda keeps this raw pointer, since the unique_ptr is released before the handler can
    // run.
    SettingsDialog* d = dialog.get();
    createSimulationRows(*d, 2, "Trial length [seconds]", "Choose Accuracy...", 0);
    // This uses createStartCancel rather than createStoreAndRun, as the handler both starts
    // picking mode and writes the fields itself.
    createStartCancel(*d, 13, "Start", [d] {
        // Picking mode first; the simulation starts when the points are confirmed
        // and reads the values stored here.
        Actions& actions = d->root().actions();
        // The completion callback hands the confirmed points to completeManualTargetPoints on the
        // same Actions object.
        actions.manualTargetPoints([&actions](const std::vector<Point>& points) {
            actions.completeManualTargetPoints(points);
        });
        const std::vector<std::string> keys = {
            "distanceSim", "sampleSize", "runsPerSample", "fps", "durationSeconds", "accuracy",
            "precision",   "sd",         "skew"};
        writeToConfig(*d, kSection, keys, fieldsOf(*d, keys));
    });
    d->show();
    return dialog.release();
}

SettingsDialog* settingsGUIsimulation(MainWindow& root) {
    // This is the tallest of the three: program field on row 2, simulation rows 3–13, checkbox
    // panel on rows 14–17 and Start on row 18.
    auto dialog =
        simulationDialog(root, "settingsGUIsimulation", "Settings: OpenFace target points",
                         QSize(450, 750), "OpenFace target points", 1);
    SettingsDialog& d = *dialog;
    createProgramField(d, 2, 0, 10);
    createSimulationRows(d, 3, "Trial length [sec]", "Choose Accuracy...", 50);
    // Five checkboxes in two columns over rows 15–17; Forehead sits alone on row 17.
    createCheckboxPanel(d, 14, "Target points:", "simulation",
                        {{15, 0, "LeftEye", "leftEye", "Target point on left eye?"},
                         {15, 1, "RightEye", "rightEye", "Target point on right eye?"},
                         {16, 0, "Nose", "nose", "Target point on nose?"},
                         {16, 1, "Mouth", "mouth", "Target point on mouth?"},
                         {17, 0, "Forehead", "forehead", "Target point on forehead?"}});
    createStoreAndRun(d, 18, "Start", kSection, kStoreOrder,
                      [](MainWindow& w) { w.actions().startAccPrecOF(); });
    d.show();
    return dialog.release();
}

SettingsDialog* settingsGUIsimulationTarget(MainWindow& root) {
    // The heading is on row 0 here, so the target point field, filled with the stored targetPoints
    // path, takes row 1. The simulation rows take 2–12 and Start takes row 13.
    auto dialog =
        simulationDialog(root, "settingsGUIsimulationTarget", "Settings: Load target points",
                         QSize(450, 600), "Load target points...", 0);
    SettingsDialog& d = *dialog;
    createTargetPointsField(d, 1, root.storedSetting("targetPoints"));
    createSimulationRows(d, 2, "Trial length [sec]",
                         "Choose accuracy / mean of data distribution...", 50);
    createStoreAndRun(d, 13, "Start", kSection, kStoreOrder,
                      [](MainWindow& w) { w.actions().startAccPrecTargets(); });
    d.show();
    return dialog.release();
}

}  // namespace tivara
