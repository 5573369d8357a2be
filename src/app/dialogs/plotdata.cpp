/*
 * Builds the plot data dialog: data file, delimiter, column names, transparency, marker size, a
 * colour button and an export format choice. Start passes six keys of dataSettings to
 * createStoreAndRun, together with a callback. That callback applies the chosen export format and
 * then runs plotData.
 */
#include <QComboBox>
#include <memory>

#include "app/Tivara.h"
#include "app/dialogs/dialog.h"
#include "app/dialogs/dialogs.h"

namespace tivara {

SettingsDialog* settingsGUIplotData(MainWindow& root) {
    auto dialog = std::make_unique<SettingsDialog>(root, "settingsGUIplotData",
                                                   "Settings: Plot data           ",
                                                   QSize(450, 515), "Plot gaze data");
    SettingsDialog& d = *dialog;
    createHeading(d, "Settings: Plot data", 0);
    createDataFileField(d, 1);
    createForm(
        d,
        {{2, "Delimiter", "delimiter", "Choose delimiter of data file..."},
         {3, "Name X column", "xColumn", "Specify column name of X coordinates..."},
         {4, "Name Y column", "yColumn", "Specify column name of Y coordinates..."},
         {5, "Name of targeted AOI column", "originColumn", "Specify column name of target AOI..."},
         {7, "Transparency", "alpha", "Choose transparency of data points..."},
         {8, "Markersize", "size", "Choose size of data points..."}},
        0, 10);
    // The colour button takes row 6, between the column-name rows and transparency on row 7.
    createColorButton(d, "Color data", 4, 6, 0, 20, "Choose color of data points...");
    QComboBox* format = createExportFormatChoice(d, 9);
    createStoreAndRun(d, 10, "Start", "dataSettings",
                      {"alpha", "size", "delimiter", "xColumn", "yColumn", "originColumn"},
                      [format](MainWindow& w) {
                          applyExportFormatChoice(w, format);
                          w.actions().plotData();
                      });
    d.show();
    return dialog.release();
}

}  // namespace tivara
