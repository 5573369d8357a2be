#include <QComboBox>
#include <QLineEdit>
#include <memory>

#include "app/Tivara.h"
#include "app/dialogs/dialog.h"
#include "app/dialogs/dialogs.h"

namespace tivara {

SettingsDialog* settingsGUIanalyzeData(MainWindow& root) {
    auto dialog = std::make_unique<SettingsDialog>(root, "settingsGUIanalyzeData",
                                                   "Settings: Analyze data        ",
                                                   QSize(450, 345), "Analyze classification");
    SettingsDialog& d = *dialog;
    createHeading(d, "Settings: Analyze data", 0);
    createTargetPointsField(d, 1, root.session().store.get("targetPoints"));
    createDataFileField(d, 2);
    createForm(d, {{3, "AOI radius [°]", "radiusAnalyze", "Specify AOI size..."}}, 10, 15);
    QComboBox* format = createExportFormatChoice(d, 4);
    createStoreAndRun(d, 5, "Start", "analyzeSettings", {"radiusAnalyze"},
                      [format](MainWindow& w) {
                          applyExportFormatChoice(w, format);
                          selectTargetName(w);
                      });
    d.show();
    return dialog.release();
}

SettingsDialog* requiredInput(MainWindow& root) {
    auto dialog = std::make_unique<SettingsDialog>(root, "requiredInput", "Required input",
                                                   QSize(450, 175), "Analyze classification");
    SettingsDialog& d = *dialog;
    createEntry(d, "Name of targeted AOI column", 1, 1, "", 10, 15)->setObjectName("originColumn");
    createStoreAndRun(d, 2, "OK", "dataSettings", {"originColumn"},
                      [](MainWindow& w) { w.actions().plotStackedBar(); });
    d.show();
    return dialog.release();
}

void selectTargetName(MainWindow& root) {
    if (root.session().store.config.value("dataSettings", "originColumn").empty()) {
        // The prompt does not hold up the caller: the dialog that ran this closes.
        requiredInput(root);
        return;
    }
    root.actions().plotStackedBar();
}

}  // namespace tivara
