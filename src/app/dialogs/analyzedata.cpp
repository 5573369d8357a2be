/*
 * Builds the two dialogs of the "Analyze classification" action. The first collects the target
 * point file, gaze data file, AOI radius, export format and face ellipse source. The second asks
 * for the name of the targeted AOI column. Start in the first stores radiusAnalyze under
 * analyzeSettings, applies the export format choice, then calls selectTargetName. selectTargetName
 * plots the stacked bar at once, or first opens the second dialog when dataSettings has no
 * originColumn; that prompt stores the column and then plots. Each builder returns the shown
 * dialog, which deletes itself when closed.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "app/Tivara.h"
#include "app/dialogs/dialog.h"
#include "app/dialogs/dialogs.h"
#include "app/dialogs/tooltip.h"

namespace tivara {

namespace {

// "Face ellipse" in column 0 and its drop-down in column 1 of `row`: from the
// landmark program (the default) or none. Nothing is stored: each analysis
// says which it wants.
QComboBox* createEllipseChoice(SettingsDialog& dialog, int row) {
    auto* name = new QLabel("Face ellipse", &dialog);
    name->setStyleSheet("background: " + kFormBackground + ";");
    place(dialog, name, row, 0, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* box = new QComboBox(&dialog);
    box->setObjectName("faceEllipse");
    box->addItems({"from the landmark program", "none"});
    box->setCurrentIndex(0);
    place(dialog, box, row, 1, 0, 10, Qt::AlignLeft | Qt::AlignVCenter);
    CreateToolTip(box, "Choose where the face ellipse comes from...");
    return box;
}

}  // namespace

SettingsDialog* settingsGUIanalyzeData(MainWindow& root) {
    // The unique_ptr owns the dialog while it is built, so a throw from any builder below deletes
    // the half-made window; release() at the end leaves it to its parent and to delete-on-close.
    auto dialog = std::make_unique<SettingsDialog>(root, "settingsGUIanalyzeData",
                                                   "Settings: Analyze data        ",
                                                   QSize(450, 390), "Analyze classification");
    SettingsDialog& d = *dialog;
    createHeading(d, "Settings: Analyze data", 0);
    createTargetPointsField(d, 1, root.session().store.get("targetPoints"));
    createDataFileField(d, 2);
    createForm(d, {{3, "AOI radius [°]", "radiusAnalyze", "Specify AOI size..."}}, 10, 15);
    QComboBox* format = createExportFormatChoice(d, 4);
    QComboBox* ellipse = createEllipseChoice(d, 5);
    createStoreAndRun(d, 6, "Start", "analyzeSettings", {"radiusAnalyze"},
                      [format, ellipse](MainWindow& w) {
                          applyExportFormatChoice(w, format);
                          // Index 1 is "none"; every other index, including the default 0, means
                          // the landmark program.
                          selectTargetName(w, ellipse->currentIndex() == 1
                                                  ? FaceEllipseSource::None
                                                  : FaceEllipseSource::LandmarkProgram);
                      });
    d.show();
    return dialog.release();
}

SettingsDialog* requiredInput(MainWindow& root, FaceEllipseSource ellipse) {
    auto dialog = std::make_unique<SettingsDialog>(root, "requiredInput", "Required input",
                                                   QSize(450, 175), "Analyze classification");
    SettingsDialog& d = *dialog;
    // The objectName is the key fieldsOf looks up, so the store list below finds this field.
    createEntry(d, "Name of targeted AOI column", 1, 1, "", 10, 15)->setObjectName("originColumn");
    // Storing originColumn under dataSettings means the next selectTargetName finds it non-empty
    // and plots without asking again.
    createStoreAndRun(d, 2, "OK", "dataSettings", {"originColumn"},
                      [ellipse](MainWindow& w) { w.actions().plotStackedBar(ellipse); });
    d.show();
    return dialog.release();
}

void selectTargetName(MainWindow& root, FaceEllipseSource ellipse) {
    // Only an empty stored column opens the prompt; any stored text, right or wrong, goes straight
    // to the plot.
    if (root.session().store.config.value("dataSettings", "originColumn").empty()) {
        // The prompt does not hold up the caller: the dialog that ran this closes.
        requiredInput(root, ellipse);
        return;
    }
    root.actions().plotStackedBar(ellipse);
}

}  // namespace tivara
