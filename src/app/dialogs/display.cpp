/*
 * Builds the display settings dialog: the screen's size in millimetres and pixels, and where the
 * face image sits on that screen. The OK handler stores nothing until checkDisplayFields has
 * passed. That helper writes the field texts into a copy of the stored config and runs
 * readDisplayGeometry on the copy. A throw there ends the handler before writeToConfig runs, and
 * no action follows the store.
 */
#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "actions/display.h"
#include "app/Tivara.h"
#include "app/dialogs/dialog.h"
#include "app/dialogs/dialogs.h"

namespace tivara {

namespace {

const std::string kSection = "display";

// The form's texts, refused as the actions would refuse them (partly set, or
// a size that is no number above 0) before anything is stored.
void checkDisplayFields(const SettingsDialog& dialog, const std::vector<std::string>& keys) {
    // A copy, so the trial leaves the stored config as it was, whether it throws or passes.
    Config trial = dialog.root().session().store.config;
    const std::vector<QLineEdit*> fields = fieldsOf(dialog, keys);
    // fields[i] is taken as the field of keys[i], so fieldsOf has to return the fields in the
    // order of keys.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        trial.set(kSection, keys[i], fields[i]->text().toStdString());
    }
    // The geometry is discarded; only whether this throws matters.
    readDisplayGeometry(trial);
}

}  // namespace

SettingsDialog* settingsGUIdisplay(MainWindow& root) {
    auto dialog = std::make_unique<SettingsDialog>(root, "settingsGUIdisplay", "Settings: Display",
                                                   QSize(450, 460), "Display...");
    SettingsDialog& d = *dialog;
    createHeading(d, "Settings: Display", 0);
    createForm(d,
               {{1, "Screen width [mm]", "screenWidthMm",
                 "Specify width of the screen's visible picture..."},
                {2, "Screen height [mm]", "screenHeightMm",
                 "Specify height of the screen's visible picture..."},
                {3, "Screen width [px]", "screenWidthPx", "Specify horizontal screen resolution..."},
                {4, "Screen height [px]", "screenHeightPx", "Specify vertical screen resolution..."},
                {6, "Image left edge [px]", "imageX",
                 "Specify screen x of the image's left edge..."},
                {7, "Image top edge [px]", "imageY", "Specify screen y of the image's top edge..."},
                {8, "Image width shown [px]", "imageWidth",
                 "Specify width of the image on the screen..."}},
               0, 10, kSection);
    // Row 5 sits between the screen rows 1–4 and the image rows 6–8.
    QLabel* image = createHeading(d, "Face image on the screen", 5);
    image->setObjectName("imageHeading");
    auto* hint = new QLabel("All fields empty: degrees by the fitted curve.", &d);
    hint->setObjectName("hint");
    place(d, hint, 9, 0, 0, 10, Qt::AlignLeft | Qt::AlignVCenter, 1, 2);

    const std::vector<std::string> keys(kDisplayKeys.begin(), kDisplayKeys.end());
    // The dialog pointer and the key list are captured by value, because the handler runs after
    // this function has returned.
    SettingsDialog* p = &d;
    // No action: the values take effect at the next conversion of degrees.
    createStartCancel(d, 10, "OK", [p, keys] {
        checkDisplayFields(*p, keys);
        writeToConfig(*p, kSection, keys, fieldsOf(*p, keys));
    });
    d.show();
    return dialog.release();
}

}  // namespace tivara
