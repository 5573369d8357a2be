// The three "Plot AOIs" dialogs.

#include <QLabel>
#include <memory>

#include "app/Tivara.h"
#include "app/actions.h"
#include "app/dialogs/dialog.h"
#include "app/dialogs/dialogs.h"

namespace tivara {

namespace {

// Every dialog here stores its fields in the aoiSettings section.
const std::string kSection = "aoiSettings";
// The four text fields Start stores, in the order fieldsOf returns them and writeToConfig pairs
// them with keys; the colour buttons are not listed.
const std::vector<std::string> kStoreOrder = {"distanceAOI", "radius", "lineWidth", "centerSize"};

// The heading "Settings: <title words>" in row 1, then six rows from `first`
// on: distance, radius, boundary colour, line width, centre point colour and
// centre point size.
std::unique_ptr<SettingsDialog> aoiDialog(MainWindow& root, const QString& objectName,
                                          const QString& title, QSize size, const QString& entry,
                                          int first) {
    // The status-bar name is the menu path, so failures read "Plot AOIs → Manual AOIs: ...".
    auto dialog =
        std::make_unique<SettingsDialog>(root, objectName, title, size, "Plot AOIs → " + entry);
    SettingsDialog& d = *dialog;
    createHeading(d, title.trimmed(), 1);
    // Text fields take rows first, first+1, first+3 and first+5, leaving first+2 and first+4 to
    // the colour buttons; with first = 2 the fields sit in rows 2, 3, 5 and 7, the buttons in 4
    // and 6.
    createForm(d,
               {{first, "Viewing distance [cm]", "distanceAOI", "Specify viewing distance..."},
                {first + 1, "AOI radius [°]", "radius", "Specify AOI size..."},
                {first + 3, "Linewidth [px]", "lineWidth", "Choose linewidth of AOI boundaries..."},
                {first + 5, "Center points size [px]", "centerSize",
                 "Choose size of AOI center points..."}},
               10, 15);
    // Colour numbers 1 (boundaries) and 3 (centre points) are what chooseColor receives; the
    // ellipse button elsewhere uses 2.
    createColorButton(d, "Color AOI \n boundaries", 1, first + 2, 10, 15,
                      "Choose color of AOI boundaries...");
    createColorButton(d, "Color AOI \n center points", 3, first + 4, 10, 5,
                      "Choose color of AOI center points...");
    return dialog;
}

}  // namespace

SettingsDialog* settingsGUImanualAOI(MainWindow& root) {
    // first = 2 fills rows 2 to 7, so Start and Cancel go in row 8.
    auto dialog = aoiDialog(root, "settingsGUImanualAOI", "Settings: Manual center points",
                            QSize(450, 425), "Manual AOIs", 2);
    SettingsDialog* d = dialog.get();
    // Plain Start/Cancel rather than createStoreAndRun, because picking is started before the
    // fields are stored. writeToConfig gets no action and closes the dialog right after; the
    // confirm callback therefore captures the actions object rather than the dialog, which is gone
    // by then.
    createStartCancel(*d, 8, "Start", [d] {
        // Picking mode first; the AOIs are drawn when the points are confirmed.
        Actions& actions = d->root().actions();
        actions.manualTargetPoints(
            [&actions](const std::vector<Point>& points) { actions.completeManualAOIs(points); });
        writeToConfig(*d, kSection, kStoreOrder, fieldsOf(*d, kStoreOrder));
    });
    d->show();
    return dialog.release();
}

SettingsDialog* settingsGUIopenface(MainWindow& root) {
    // Fields fill rows 2 to 7, the OpenFace heading is row 8, the program field 9, the ellipse
    // colour button 10, the panel 11 to 14 and Start 15.
    auto dialog = aoiDialog(root, "settingsGUIopenface", "Settings: OpenFace center points",
                            QSize(450, 775), "OpenFace AOIs", 2);
    SettingsDialog& d = *dialog;
    createHeading(d, "OpenFace settings", 8)->setObjectName("openFaceHeading");
    createProgramField(d, 9, 5, 20);
    createColorButton(d, "Color Ellipse", 2, 10, 10, 20,
                      "Choose color of face ellipse boundary...");
    // Each box toggles its flag in aoiSettings at once; Start does not store them.
    createCheckboxPanel(d, 11, "AOIs:", kSection,
                        {{12, 0, "LeftEye", "leftEye", "Center point on left eye?"},
                         {12, 1, "RightEye", "rightEye", "Center point on right eye?"},
                         {13, 0, "Nose", "nose", "Center point on nose?"},
                         {13, 1, "Mouth", "mouth", "Center point on mouth?"},
                         {14, 0, "Ellipse", "ellipse", "Face ellipse?"}});
    // The program path typed in row 9 is checked and stored by writeToConfig before ofAOIs runs; a
    // refused path stops it before anything is saved.
    createStoreAndRun(d, 15, "Start", kSection, kStoreOrder,
                      [](MainWindow& w) { w.actions().ofAOIs(); });
    d.show();
    return dialog.release();
}

SettingsDialog* settingsGUItargetAOI(MainWindow& root) {
    // first = 3 because row 2 holds the target point field: text fields go to rows 3, 4, 6 and 8,
    // colour buttons to 5 and 7, Start to 9.
    auto dialog = aoiDialog(root, "settingsGUItargetAOI", "Settings: Load target points  ",
                            QSize(450, 490), "Load target points...", 3);
    SettingsDialog& d = *dialog;
    createTargetPointsField(d, 2, root.session().store.get("targetPoints"));
    createStoreAndRun(d, 9, "Start", kSection, kStoreOrder,
                      [](MainWindow& w) { w.actions().targetAOIs(); });
    d.show();
    return dialog.release();
}

}  // namespace tivara
