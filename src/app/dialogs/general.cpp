/*
 * Builds the general settings dialog: plot title, axis switch and the X and Y limits on rows 2 to
 * 5. OK on row 6 stores those four fields under generalSettings through createStoreAndRun and runs
 * no follow-up action.
 */
#include <memory>

#include "app/Tivara.h"
#include "app/dialogs/dialog.h"
#include "app/dialogs/dialogs.h"

namespace tivara {

SettingsDialog* settingsGUIgeneral(MainWindow& root) {
    auto dialog = std::make_unique<SettingsDialog>(root, "settingsGUIgeneral", "Settings: General",
                                                   QSize(450, 275), "General settings");
    SettingsDialog& d = *dialog;
    createHeading(d, "Settings: General", 0);
    createForm(d,
               {{2, "Title", "title", "Choose plot title..."},
                {3, "Axis [0 = off, 1 = on]", "axis", "Show axis?"},
                {4, "Limits X axis [xStart, xStop]", "xLim", "Specify X axis limit..."},
                {5, "Limits Y axis [yStart, yStop]", "yLim", "Specify Y axis limit..."}},
               0, 10);
    // No action: the values take effect at the next drawing.
    createStoreAndRun(d, 6, "OK", "generalSettings", {"title", "axis", "xLim", "yLim"});
    d.show();
    return dialog.release();
}

}  // namespace tivara
