// The settings dialogs opened from the real main window: what they show, what
// "OK"/"Start" and "Cancel" store, pickers, colours, the distribution
// drop-down, the check boxes, the "Required input" flow and the tips.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/dialog.h"
#include "app/dialogs/tooltip.h"
#include "app_test_util.h"
#include "common/table.h"
#include "config/ini.h"
#include "plot/qtpath.h"

namespace fs = std::filesystem;
using namespace tivara;
using namespace tivara::test;

namespace {

// One grid cell as text: "row:column text(padx,pady){tip}". Fields show as
// [objectName], drop-downs as <options>, headings with their font; the margin
// only where the widget has one.
QString describe(QWidget* w) {
    // A label reports its font only when it is bold, so a heading reads e.g. "Settings: General
    // [Arial 12 bold]" while a form label is its bare text. QLabel derives from QFrame, so this
    // test must come before the QFrame branch below, or every label would read as a panel.
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QFont f = label->font();
        return label->text() +
               (f.bold() ? QString(" [%1 %2 bold]").arg(f.family()).arg(f.pointSize()) : QString());
    }
    // Check boxes get a "check " prefix, so "check Nose" cannot be mistaken for a label or button
    // reading "Nose"; a push button is just its text, e.g. "OK".
    if (auto* check = qobject_cast<QCheckBox*>(w)) return "check " + check->text();
    if (auto* button = qobject_cast<QPushButton*>(w)) return button->text();
    // A line edit is shown by its objectName, not its text, so the layout comparison does not
    // depend on the stored values the field opens with.
    if (auto* field = qobject_cast<QLineEdit*>(w)) return "[" + field->objectName() + "]";
    // Options are joined in index order, e.g. "<Gamma|Normal|Uniform>"; the distribution test
    // relies on that order when it picks indexes 0 and 2.
    if (auto* box = qobject_cast<QComboBox*>(w)) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        return "<" + items.join('|') + ">";
    }
    // Only frames that are not labels reach this branch, such as the 450x150 panel behind the
    // landmark check boxes; the panel's current size is part of the text, so the size is checked
    // too.
    if (auto* frame = qobject_cast<QFrame*>(w)) {
        return QString("panel %1x%2").arg(frame->width()).arg(frame->height());
    }
    // Any other widget shows its class name, so an unexpected kind of cell still appears in the
    // comparison instead of being dropped.
    return w->metaObject()->className();
}

// Reads the dialog's grid into one line per widget, ordered by row and then column, so a whole
// dialog layout can be compared with an expected list as a single string.
QStringList cells(SettingsDialog* dialog) {
    QGridLayout* grid = dialog->grid();
    std::vector<std::pair<std::pair<int, int>, QString>> found;
    for (int i = 0; i < grid->count(); ++i) {
        int row, column, rows, columns;
        // getItemPosition gives the top-left cell and the span; only the top-left cell goes into
        // the text, e.g. the panel at 14:0 that covers four rows and two columns.
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        QWidget* cell = grid->itemAt(i)->widget();
        // Grid items without a widget, such as nested layouts or spacers, are skipped.
        if (!cell) continue;
        QWidget* w = cell;
        QString margin;
        // Only an exact QWidget with a layout counts as a padding wrapper: its first layout item
        // is the real widget, and its left and top contents margins become "(padx,pady)". A
        // subclass such as QFrame fails the metaObject comparison and is described as itself, with
        // no margin.
        if (cell->metaObject() == &QWidget::staticMetaObject && cell->layout()) {
            w = cell->layout()->itemAt(0)->widget();
            const QMargins m = cell->layout()->contentsMargins();
            margin = QString("(%1,%2)").arg(m.left()).arg(m.top());
        }
        // Example: the title field in row 2, wrapped with margins 0 and 10, gives "2:1
        // [title](0,10)".
        QString text = QString("%1:%2 ").arg(row).arg(column) + describe(w) + margin;
        if (rows > 1 || columns > 1) text += QString(" span %1x%2").arg(rows).arg(columns);
        // The tip is looked up among the direct children of the described widget, not of the
        // wrapper, and goes after the margin and span, e.g. "{Choose plot title...}".
        if (auto* tip = w->findChild<ToolTip*>(QString(), Qt::FindDirectChildrenOnly))
            text += "{" + tip->text() + "}";
        found.push_back({{row, column}, text});
    }
    // The pair compares row before column. stable_sort keeps the grid's insertion order among
    // widgets that share a cell, which is why the expected lists put "14:0 panel..." before "14:0
    // Target points:" in the OpenFace target points dialog.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (const auto& f : found) out << f.second;
    return out;
}

// The two cells of a form row.
QStringList form(int row, const QString& label, const QString& key, const QString& margin,
                 const QString& tip) {
    // form(2, "Title", "title", "(0,10)", "Choose plot title...") gives "2:0 Title" and "2:1
    // [title](0,10){Choose plot title...}": the label cell carries no margin or tip, the field
    // cell carries both. The three-argument arg fills %2, %3 and %4 in one pass.
    return {QString("%1:0 ").arg(row) + label,
            QString("%1:1 [%2]%3{%4}").arg(row).arg(key, margin, tip)};
}

// The start button sits in column 0 and Cancel in column 1 of the same row; both are wrapped with
// (0,10) and have no tip.
QStringList buttons(int row, const QString& start) {
    return {QString("%1:0 %2(0,10)").arg(row).arg(start), QString("%1:1 Cancel(0,10)").arg(row)};
}

// A heading always sits in column 0 as a bold 12-point Arial label with margin (0,10).
QStringList heading(int row, const QString& text) {
    return {QString("%1:0 %2 [Arial 12 bold](0,10)").arg(row).arg(text)};
}

// Eleven rows from first: seven fields, a "Distribution:" label, the drop-down in column 0 without
// a tip, then two more fields. With first = 2 they fill rows 2 to 12 and the buttons go to row 13;
// with first = 3 they end at row 13. distributionPadx 0 means the drop-down shows no margin, while
// 50 gives "(50,0)".
QStringList simulationRows(int first, const QString& length, const QString& accuracyTip,
                           int distributionPadx) {
    const QString m = "(0,10)";
    return form(first, "Viewing distance [cm]", "distanceSim", m, "Specify viewing distance...") +
           form(first + 1, "Frequency [fps]", "fps", m, "Choose data frequency...") +
           form(first + 2, "Sample size", "sampleSize", m,
                "Choose number of virtual participants...") +
           form(first + 3, "Runs per sample", "runsPerSample", m,
                "Choose number of runs per virtual participants...") +
           form(first + 4, length, "durationSeconds", m, "Choose length of run...") +
           form(first + 5, "Acurracy [°]", "accuracy", m, accuracyTip) +
           form(first + 6, "Precision [°]", "precision", m, "Choose Precision [SD]...") +
           QStringList{QString("%1:0 Distribution:(0,10)").arg(first + 7),
                       QString("%1:0 <Gamma|Normal|Uniform>").arg(first + 8) +
                           (distributionPadx ? QString("(%1,0)").arg(distributionPadx) : "")} +
           form(first + 9, "Standard deviation", "sd", m,
                "Choose standard deviation of data distribution...") +
           form(first + 10, "Skew", "skew", m, "Choose skrewness of data distribution...");
}

// Six rows from first with margin (10,15): four fields and two colour buttons. The colour buttons
// have no field of their own, their text holds a line break, and the center-points button alone
// has pady 5. With first = 2 the rows end at 7 and the buttons go to row 8.
QStringList aoiRows(int first) {
    const QString m = "(10,15)";
    return form(first, "Viewing distance [cm]", "distanceAOI", m, "Specify viewing distance...") +
           form(first + 1, "AOI radius [°]", "radius", m, "Specify AOI size...") +
           QStringList{QString("%1:0 Color AOI \n boundaries(10,15){Choose color of AOI "
                               "boundaries...}")
                           .arg(first + 2)} +
           form(first + 3, "Linewidth [px]", "lineWidth", m,
                "Choose linewidth of AOI boundaries...") +
           QStringList{QString("%1:0 Color AOI \n center points(10,5){Choose color of AOI center "
                               "points...}")
                           .arg(first + 4)} +
           form(first + 5, "Center points size [px]", "centerSize", m,
                "Choose size of AOI center points...");
}

// The export format drop-down of the gaze data dialogs.
QStringList exportFormatRow(int row) {
    // Seven options in index order; the drop-down has margin (0,10) and a tip, while its label in
    // column 0 has neither.
    return {QString("%1:0 Export format").arg(row),
            QString("%1:1 <as configured|recognised by its header|Tobii Pro Lab (TSV)|"
                    "Pupil Core (surface export)|Pupil Neon (gaze.csv)|Gazepoint|"
                    "EyeLink sample report>(0,10){Choose the eye tracker that exported the data "
                    "file...}")
                .arg(row)};
}

// A path field in column 0 with its picker button in column 1.
QStringList pathField(int row, const QString& field, const QString& button, const QString& margin,
                      const QString& tip) {
    // Here the field is bare, and the margin and tip belong to the picker button, the reverse of
    // form().
    return {QString("%1:0 [%2]").arg(row).arg(field),
            QString("%1:1 %2%3{%4}").arg(row).arg(button, margin, tip)};
}

const QString kTargetTip = "Specify path to target points file...";
const QString kDataTip = "Specify path to gaze data file...";
const QString kExeTip = "Specify path to OpenFace executable...";

// One settings dialog as the tests see it when it is opened through the main window's menu action.
struct DialogCase {
    // objectName of the main window action that opens the dialog.
    const char* menuAction;
    const char* objectName;
    // Compared exactly, trailing spaces included.
    QString title;
    // The size the dialog opens at before any widening for fonts; its height must match exactly.
    QSize size;
    QStringList cells;
    // Config section that the dialog's fields store into.
    std::string section;
    // Field keys in the order Start stores them, which can differ from the order on screen: the
    // data plot stores alpha and size before the delimiter. The order matters because storing
    // stops at the first refused field.
    std::vector<std::string> storeOrder;
    // objectName of the button that stores: okButton for the general settings, startButton
    // everywhere else.
    const char* startButton;
    // With texts that are no numbers, "Start" runs its action: a simulation or
    // the gaze data plot then fails and the dialog stays open; the AOI plots
    // end quietly without an image (the scripted image question is cancelled).
    bool closesOnStart;
};

std::vector<DialogCase> dialogCases() {
    const std::vector<std::string> simOrder = {
        "distanceSim", "fps",       "sampleSize", "runsPerSample", "durationSeconds",
        "accuracy",    "precision", "sd",         "skew"};
    const std::vector<std::string> aoiOrder = {"distanceAOI", "radius", "lineWidth", "centerSize"};
    // The landmark block of the OpenFace target points dialog. simulationRows(3, ...) ends at row
    // 13, so the panel starts at 14 and spans rows 14 to 17 and both columns, with the heading in
    // the same cell after it in insertion order.
    const QStringList simFlags = {"14:0 panel 450x150 span 4x2",
                                  "14:0 Target points: [Arial 12 bold](0,10)",
                                  "15:0 check LeftEye{Target point on left eye?}",
                                  "15:1 check RightEye{Target point on right eye?}",
                                  "16:0 check Nose{Target point on nose?}",
                                  "16:1 check Mouth{Target point on mouth?}",
                                  "17:0 check Forehead{Target point on forehead?}"};
    // The OpenFace AOIs block: aoiRows(2) ends at 7, the heading takes row 8, the program path row
    // 9 and the ellipse colour row 10, so the panel starts at 11. Ellipse takes the place Forehead
    // has in the simulation block.
    const QStringList aoiFlags = {"11:0 panel 450x150 span 4x2",
                                  "11:0 AOIs: [Arial 12 bold](0,10)",
                                  "12:0 check LeftEye{Center point on left eye?}",
                                  "12:1 check RightEye{Center point on right eye?}",
                                  "13:0 check Nose{Center point on nose?}",
                                  "13:1 check Mouth{Center point on mouth?}",
                                  "14:0 check Ellipse{Face ellipse?}"};
    // Manual target points stores sampleSize and runsPerSample before fps, although fps is its
    // second row on screen; the other simulation dialogs use simOrder. Headings sit in row 0 or
    // row 1 depending on the dialog, and the expected rows follow that.
    return {
        {"actionGeneralSettings",
         "settingsGUIgeneral",
         "Settings: General",
         {450, 275},
         heading(0, "Settings: General") +
             form(2, "Title", "title", "(0,10)", "Choose plot title...") +
             form(3, "Axis [0 = off, 1 = on]", "axis", "(0,10)", "Show axis?") +
             form(4, "Limits X axis [xStart, xStop]", "xLim", "(0,10)", "Specify X axis limit...") +
             form(5, "Limits Y axis [yStart, yStop]", "yLim", "(0,10)", "Specify Y axis limit...") +
             buttons(6, "OK"),
         "generalSettings",
         {"title", "axis", "xLim", "yLim"},
         "okButton",
         true},
        {"actionPlotGazeData",
         "settingsGUIplotData",
         "Settings: Plot data           ",
         {450, 515},
         heading(0, "Settings: Plot data") +
             pathField(1, "gazeDataPath", "Select data file", "(5,20)", kDataTip) +
             form(2, "Delimiter", "delimiter", "(0,10)", "Choose delimiter of data file...") +
             form(3, "Name X column", "xColumn", "(0,10)",
                  "Specify column name of X coordinates...") +
             form(4, "Name Y column", "yColumn", "(0,10)",
                  "Specify column name of Y coordinates...") +
             form(5, "Name of targeted AOI column", "originColumn", "(0,10)",
                  "Specify column name of target AOI...") +
             QStringList{"6:0 Color data(0,20){Choose color of data points...}"} +
             form(7, "Transparency", "alpha", "(0,10)", "Choose transparency of data points...") +
             form(8, "Markersize", "size", "(0,10)", "Choose size of data points...") +
             exportFormatRow(9) + buttons(10, "Start"),
         "dataSettings",
         {"alpha", "size", "delimiter", "xColumn", "yColumn", "originColumn"},
         "startButton",
         false},
        {"actionAnalyzeClassification",
         "settingsGUIanalyzeData",
         "Settings: Analyze data        ",
         {450, 390},
         heading(0, "Settings: Analyze data") +
             pathField(1, "targetPointsPath", "Select target point file", "(5,20)", kTargetTip) +
             pathField(2, "gazeDataPath", "Select data file", "(5,20)", kDataTip) +
             form(3, "AOI radius [°]", "radiusAnalyze", "(10,15)", "Specify AOI size...") +
             exportFormatRow(4) +
             QStringList{"5:0 Face ellipse",
                         "5:1 <from the landmark program|none>(0,10){Choose where the face "
                         "ellipse comes from...}"} +
             buttons(6, "Start"),
         "analyzeSettings",
         {"radiusAnalyze"},
         "startButton",
         true},
        {"actionManualTargetPoints",
         "settingsGUIsimulationManual",
         "Settings: Manual target points",
         {450, 535},
         heading(1, "Settings: Manual target points") +
             simulationRows(2, "Trial length [seconds]", "Choose Accuracy...", 0) +
             buttons(13, "Start"),
         "simulationSettings",
         {"distanceSim", "sampleSize", "runsPerSample", "fps", "durationSeconds", "accuracy",
          "precision", "sd", "skew"},
         "startButton",
         true},
        {"actionOpenFaceTargetPoints",
         "settingsGUIsimulation",
         "Settings: OpenFace target points",
         {450, 750},
         heading(1, "Settings: OpenFace target points") +
             pathField(2, "openFacePath", "Select OpenFace\nexecutable", "(0,10)", kExeTip) +
             simulationRows(3, "Trial length [sec]", "Choose Accuracy...", 50) + simFlags +
             buttons(18, "Start"),
         "simulationSettings",
         simOrder,
         "startButton",
         false},
        {"actionSimulationLoadTargetPoints",
         "settingsGUIsimulationTarget",
         "Settings: Load target points",
         {450, 600},
         heading(0, "Settings: Load target points") +
             pathField(1, "targetPointsPath", "Select target point file", "(5,20)", kTargetTip) +
             simulationRows(2, "Trial length [sec]",
                            "Choose accuracy / mean of data distribution...", 50) +
             buttons(13, "Start"),
         "simulationSettings",
         simOrder,
         "startButton",
         false},
        {"actionManualAOIs",
         "settingsGUImanualAOI",
         "Settings: Manual center points",
         {450, 425},
         heading(1, "Settings: Manual center points") + aoiRows(2) + buttons(8, "Start"),
         "aoiSettings",
         aoiOrder,
         "startButton",
         true},
        {"actionOpenFaceAOIs",
         "settingsGUIopenface",
         "Settings: OpenFace center points",
         {450, 775},
         heading(1, "Settings: OpenFace center points") + aoiRows(2) +
             heading(8, "OpenFace settings") +
             pathField(9, "openFacePath", "Select OpenFace\nexecutable", "(5,20)", kExeTip) +
             QStringList{"10:0 Color Ellipse(10,20){Choose color of face ellipse boundary...}"} +
             aoiFlags + buttons(15, "Start"),
         "aoiSettings",
         aoiOrder,
         "startButton",
         true},
        {"actionAoiLoadTargetPoints",
         "settingsGUItargetAOI",
         "Settings: Load target points  ",
         {450, 490},
         heading(1, "Settings: Load target points") +
             pathField(2, "targetPointsPath", "Select target point file", "(5,20)", kTargetTip) +
             aoiRows(3) + buttons(9, "Start"),
         "aoiSettings",
         aoiOrder,
         "startButton",
         true},
    };
}

// "s1%", "e2": values that tell the fields apart.
std::string tag(const char* prefix, std::size_t i, const char* suffix = "") {
    // tag("s", 3, "%%") gives "s3%%" and tag("e", 2) gives "e2"; the index makes every field's
    // value unique, so a value stored under the wrong key is caught.
    std::string text = prefix;
    text += std::to_string(i);
    text += suffix;
    return text;
}

// Adds lookups on the fixture's dialogs and config store; start, open, status and cfgIni come from
// MainWindowFixture.
class DialogsTest : public MainWindowFixture {
  protected:
    // Finds a button in the given dialog by its objectName.
    static QPushButton* button(SettingsDialog* d, const char* name) {
        return d->widget<QPushButton>(name);
    }
    // Reads the in-memory config, which can differ from the saved file until the next save.
    std::string value(const std::string& section, const std::string& key) const {
        return start.store->config.value(section, key);
    }
    // Serialises the whole in-memory config, so comparing it before and after an action catches a
    // store into any section, not only the one under test.
    std::string memory() const { return start.store->config.toIni("\n"); }
};

}  // namespace

// Opens every dialog of dialogCases() through its menu action and compares title, parent,
// modality, size, the full grid, and the field and button colours.
TEST_F(DialogsTest, EveryMenuEntryOpensItsDialogWithTitleSizeAndRows) {
    for (const DialogCase& c : dialogCases()) {
        SCOPED_TRACE(c.objectName);
        SettingsDialog* d = open(c.menuAction, c.objectName);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), c.title);
        // Parented to the main window and not modal, so several dialogs can be open at the same
        // time, as the two-copies test needs.
        EXPECT_EQ(d->parentWidget(), window.get());
        EXPECT_FALSE(d->isModal());
        // The given size, widened only where the platform's fonts need more room.
        EXPECT_EQ(d->size(), c.size.expandedTo(d->minimumSizeHint()));
        // Only the width may grow: the height must equal the given one.
        EXPECT_EQ(d->size().height(), c.size.height());
        // Joined into one string, so a mismatch prints the whole layout side by side.
        EXPECT_EQ(cells(d).join('\n').toStdString(), c.cells.join('\n').toStdString());
        for (QPushButton* b : d->findChildren<QPushButton*>())
            EXPECT_TRUE(b->styleSheet().contains("#dbdbdb")) << b->text().toStdString();
        // Every key that Start stores must exist as a line edit with that objectName; a missing
        // one stops this dialog's checks.
        for (const std::string& key : c.storeOrder) {
            QLineEdit* field = d->widget<QLineEdit>(QString::fromStdString(key));
            ASSERT_NE(field, nullptr) << key;
            EXPECT_TRUE(field->styleSheet().contains("#f0f0f0"));
        }
        d->close();
    }
    // Pending events are processed first: once the closes are handled, no SettingsDialog child of
    // the window may be left.
    settle();
    EXPECT_TRUE(window->findChildren<SettingsDialog*>().isEmpty());
}

// For each dialog and each field position, checks that Start stores the fields one by one in
// storeOrder and stops at the first refused one. A final pass with valid texts checks that all of
// them are stored and saved.
TEST_F(DialogsTest, FieldsShowTheStoredValuesAndStartStoresThemInOrderAndSaves) {
    for (const DialogCase& c : dialogCases()) {
        SCOPED_TRACE(c.objectName);
        const std::size_t n = c.storeOrder.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Seeds each key with "s<i>%%"; the field then opens showing a single "%", e.g. "s1%",
            // as the check below expects.
            start.store->config.set(c.section, c.storeOrder[i], tag("s", i, "%%"));
        }
        // Saved, so the file holds the seeds and any later write to it would show.
        start.store->saveConfig();

        // A lone "%" at position k: the fields before it are stored in memory,
        // nothing is saved, nothing runs and the dialog stays open.
        for (std::size_t k = 0; k < n; ++k) {
            SCOPED_TRACE(c.storeOrder[k]);
            SettingsDialog* d = open(c.menuAction, c.objectName);
            ASSERT_NE(d, nullptr);
            // fieldsOf gives the line edits in storeOrder, so fields[i] belongs to storeOrder[i].
            const std::vector<QLineEdit*> fields = fieldsOf(*d, c.storeOrder);
            for (std::size_t i = 0; i < n; ++i) {
                EXPECT_EQ(fields[i]->text().toStdString(), tag("s", i, "%"));
                // Texts without "%" are valid and are stored as typed.
                fields[i]->setText(QString("e%1").arg(i));
            }
            // Overwrites the k-th field. With k = 2, for example, keys 0 and 1 are stored as "e0"
            // and "e1" and storing stops at key 2.
            fields[k]->setText("50%");
            const std::string saved = cfgIni();
            button(d, c.startButton)->click();
            // The status names the dialog's action, the refused key and its text in quotes.
            EXPECT_TRUE(status().startsWith(d->action() + ": " +
                                            QString::fromStdString(c.storeOrder[k]) + " \"50%\""))
                << status().toStdString();
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(cfgIni(), saved);
            for (std::size_t i = 0; i < n; ++i) {
                // Keys before k hold the typed texts; key k and the keys after it still read as
                // their seeds, the same text the fields opened with.
                EXPECT_EQ(value(c.section, c.storeOrder[i]),
                          i < k ? tag("e", i) : tag("s", i, "%"));
            }
            d->close();
            // Restores the keys this pass changed, so the next pass again opens with every field
            // showing "s<i>%".
            for (std::size_t i = 0; i < k; ++i) {
                start.store->config.set(c.section, c.storeOrder[i], tag("s", i, "%%"));
            }
        }

        // Final pass: every field valid, the first one emptied.
        SettingsDialog* d = open(c.menuAction, c.objectName);
        ASSERT_NE(d, nullptr);
        // Becomes null once the dialog is deleted, which separates the dialogs that close on Start
        // from those that stay open.
        const QPointer<SettingsDialog> alive(d);
        const std::vector<QLineEdit*> fields = fieldsOf(*d, c.storeOrder);
        for (std::size_t i = 0; i < n; ++i) fields[i]->setText(QString("e%1").arg(i));
        fields[0]->setText("");  // the empty text is stored too
        button(d, c.startButton)->click();
        for (std::size_t i = 0; i < n; ++i) {
            // Key 0 expects the empty string, which is stored like any other text.
            const std::string expected = i == 0 ? "" : tag("e", i);
            EXPECT_EQ(value(c.section, c.storeOrder[i]), expected);
            std::string key = c.storeOrder[i];
            // Keys are written in lower case in the file, e.g. "durationSeconds" as
            // "durationseconds = e4". The trailing newline stops "e1" from matching a line that
            // holds "e10", and pins key 0's empty value to the end of its line.
            std::transform(key.begin(), key.end(), key.begin(), ::tolower);
            EXPECT_NE(cfgIni().find(key + " = " + expected + "\n"), std::string::npos) << key;
        }
        settle();
        // Must match closesOnStart; on failure the status shows why the run ended.
        EXPECT_EQ(alive.isNull(), c.closesOnStart) << status().toStdString();
        // Dialogs whose run failed stay open and are closed here, so the next case starts without
        // them.
        if (alive) alive->close();
        settle();
    }
}

// A tab or a space typed as the delimiter was saved as itself, and cfg.ini
// dropped it as the blanks around a value: the next start read it as empty.
TEST_F(DialogsTest, ATabTypedAsTheDelimiterIsKeptAndASpaceRefused) {
    // Each pair is the typed text and what is stored: a real tab is written as the two characters
    // backslash and t, a semicolon as itself, and an already escaped "\t" unchanged. Read back
    // from the saved file, each gives ';' or a tab.
    const std::pair<QString, std::string> kept[] = {{"\t", "\\t"}, {";", ";"}, {"\\t", "\\t"}};
    for (const auto& [typed, stored] : kept) {
        SettingsDialog* d = open("actionPlotGazeData", "settingsGUIplotData");
        ASSERT_NE(d, nullptr);
        d->widget<QLineEdit>("delimiter")->setText(typed);
        // Start also runs the plot, which may write to stderr; the output is captured only to keep
        // it out of the test log.
        testing::internal::CaptureStderr();
        button(d, "startButton")->click();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(value("dataSettings", "delimiter"), stored);
        EXPECT_NE(cfgIni().find("delimiter = " + stored + "\n"), std::string::npos) << cfgIni();
        // Parses the saved file text rather than the in-memory value, so this checks the round
        // trip through cfg.ini.
        EXPECT_EQ(parseDelimiter(Config::parse(cfgIni()).value("dataSettings", "delimiter")),
                  stored == ";" ? ';' : '\t');
        d->close();
        settle();
    }
    // A single space, two tabs and two spaces are each refused, even though a single tab is kept
    // above.
    for (const QString typed : {" ", "\t\t", "  "}) {
        SettingsDialog* d = open("actionPlotGazeData", "settingsGUIplotData");
        ASSERT_NE(d, nullptr);
        d->widget<QLineEdit>("delimiter")->setText(typed);
        const std::string saved = cfgIni();
        testing::internal::CaptureStderr();
        button(d, "startButton")->click();
        testing::internal::GetCapturedStderr();
        // The message begins with the action's name and the delimiter field.
        EXPECT_TRUE(status().startsWith("Plot gaze data: delimiter \""));
        EXPECT_TRUE(status().endsWith("a space cannot be the delimiter; write \\t for a tab"))
            << status().toStdString();
        // A refused delimiter leaves the dialog open and the saved file as it was.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(cfgIni(), saved);
        d->close();
        settle();
    }
}

// For every dialog, Cancel after editing every line edit, path fields included, deletes the dialog
// and changes neither the in-memory config nor the saved file.
TEST_F(DialogsTest, CancelStoresNothing) {
    for (const DialogCase& c : dialogCases()) {
        SCOPED_TRACE(c.objectName);
        SettingsDialog* d = open(c.menuAction, c.objectName);
        ASSERT_NE(d, nullptr);
        // Every line edit found, not only the storeOrder ones, gets a text that would show up if
        // Cancel stored anything.
        for (QLineEdit* field : d->findChildren<QLineEdit*>()) field->setText("changed");
        const std::string before = memory();
        const std::string saved = cfgIni();
        const QPointer<SettingsDialog> alive(d);
        button(d, "cancelButton")->click();
        // The dialog is deleted only once pending events run, so the pointer is checked after
        // settle.
        settle();
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(memory(), before);
        EXPECT_EQ(cfgIni(), saved);
    }
}

// Runs Start in three dialogs against real files: AOIs from loaded target points, the gaze data
// plot, and OpenFace AOIs with nothing to draw.
TEST_F(DialogsTest, StartRunsTheDrawingActionsWithTheStoredFiles) {
    const fs::path face = fs::path(TIVARA_FIXTURES_DIR) / "face.png";
    // Two target points and two gaze points; the gaze file also has the Original_AOI column.
    writeAll(dir() / "targets.csv", "X,Y\n155.5,229.5\n290,234.5\n");
    writeAll(dir() / "gaze.csv", "X,Y,Original_AOI\n150,230,1\n290,235,2\n");
    start.store->config.set("settings", "image", face.string());
    start.store->config.set("settings", "targetPoints", (dir() / "targets.csv").string());
    start.store->config.set("settings", "gazeData", (dir() / "gaze.csv").string());
    // kind is a null pointer used only for its type: decltype(kind) is the pointer type given to
    // dynamic_cast, so count(static_cast<GazeLayer*>(nullptr)) counts the canvas plottables that
    // are GazeLayers.
    auto count = [&](auto* kind) {
        int n = 0;
        for (int i = 0; i < window->canvas()->plottableCount(); ++i)
            n += dynamic_cast<decltype(kind)>(window->canvas()->plottable(i)) != nullptr;
        return n;
    };

    SettingsDialog* d = open("actionAoiLoadTargetPoints", "settingsGUItargetAOI");
    ASSERT_NE(d, nullptr);
    button(d, "startButton")->click();
    // An empty status means the action ran without an error.
    EXPECT_EQ(status(), "");
    EXPECT_EQ(count(static_cast<DrawingPlottable*>(nullptr)), 1);
    EXPECT_FALSE(d->isVisible());

    d = open("actionPlotGazeData", "settingsGUIplotData");
    ASSERT_NE(d, nullptr);
    button(d, "startButton")->click();
    EXPECT_EQ(status(), "");
    EXPECT_EQ(count(static_cast<GazeLayer*>(nullptr)), 1);

    // With every landmark unticked, OpenFace AOIs says so and its dialog stays.
    for (const char* key : {"leftEye", "rightEye", "nose", "mouth"})
        start.store->check("aoiSettings", key);
    d = open("actionOpenFaceAOIs", "settingsGUIopenface");
    ASSERT_NE(d, nullptr);
    testing::internal::CaptureStderr();
    button(d, "startButton")->click();
    testing::internal::GetCapturedStderr();
    // The status lists the four landmarks that the check calls cover; the ellipse key is not among
    // them.
    EXPECT_EQ(status(),
              "Plot AOIs → OpenFace AOIs: every landmark (LeftEye, RightEye, Nose, Mouth) is "
              "unticked; nothing to draw");
    EXPECT_TRUE(d->isVisible());
    // No drawing is on the canvas at this point.
    EXPECT_EQ(count(static_cast<DrawingPlottable*>(nullptr)), 0);
    d->close();
    settle();
}

// Two copies of the data plot dialog and the general settings dialog are open side by side; each
// copy's Start stores the texts of its own fields.
TEST_F(DialogsTest, TwoCopiesOfOneDialogEachStoreTheirOwnFields) {
    SettingsDialog* a = open("actionPlotGazeData", "settingsGUIplotData");
    SettingsDialog* b = open("actionPlotGazeData", "settingsGUIplotData");
    // Opening the same menu action twice gives two separate dialogs.
    ASSERT_TRUE(a && b && a != b);
    SettingsDialog* general = open("actionGeneralSettings", "settingsGUIgeneral");
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(a->isVisible() && b->isVisible());

    a->widget<QLineEdit>("xColumn")->setText("gaze_x");
    b->widget<QLineEdit>("xColumn")->setText("x_0");
    b->widget<QLineEdit>("yColumn")->setText("y_0");
    // b stores first, so a's later Start overwrites xColumn and yColumn with a's own field texts.
    button(b, "startButton")->click();
    EXPECT_EQ(value("dataSettings", "xColumn"), "x_0");
    button(a, "startButton")->click();
    EXPECT_EQ(value("dataSettings", "xColumn"), "gaze_x");
    EXPECT_EQ(value("dataSettings", "yColumn"), "Y");  // a's field still held the old value
    // Start in the data dialogs leaves the unrelated general dialog open.
    EXPECT_TRUE(general->isVisible());
    general->close();
    settle();
}

// For each dialog with a data path field: the field shows the stored path and the picker stores
// and saves its choice. A cancelled picker and a missing typed file store nothing, and a typed
// file is stored only on Start.
TEST_F(DialogsTest, PathFieldsShowThePickersChoiceAndStoreTypedPathsOnStart) {
    const struct {
        const char* menuAction;
        const char* objectName;
        const char* field;
        const char* button;
        const char* key;
        QString title;
        QString filters;
    } cases[] = {
        {"actionPlotGazeData", "settingsGUIplotData", "gazeDataPath", "selectDataFile", "gazeData",
         "Open data file", "Data files (*.csv *.txt *.tsv);;All files (*)"},
        {"actionAnalyzeClassification", "settingsGUIanalyzeData", "targetPointsPath",
         "selectTargetPoints", "targetPoints", "Open target points file",
         "Data files (*.csv *.txt);;All files (*)"},
        {"actionAoiLoadTargetPoints", "settingsGUItargetAOI", "targetPointsPath",
         "selectTargetPoints", "targetPoints", "Open target points file",
         "Data files (*.csv *.txt);;All files (*)"},
        {"actionSimulationLoadTargetPoints", "settingsGUIsimulationTarget", "targetPointsPath",
         "selectTargetPoints", "targetPoints", "Open target points file",
         "Data files (*.csv *.txt);;All files (*)"},
    };
    // The old folder's name holds a space and a "%", so the path has to survive the "%" escaping
    // in the config.
    fs::create_directories(dir() / "old 100%");
    fs::create_directories(dir() / "new");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objectName);
        const QString old = qdir() + "/old 100%/points.csv";
        // Stored escaped; the field must show the path unescaped, equal to old.
        start.store->config.set("settings", c.key, escapePercent(old.toStdString()));
        SettingsDialog* d = open(c.menuAction, c.objectName);
        ASSERT_NE(d, nullptr);
        QLineEdit* field = d->widget<QLineEdit>(c.field);
        EXPECT_EQ(field->text(), old);

        // Counts the earlier questions, so exactly one new file question can be checked.
        const std::size_t asked = ask.asked().size();
        const QString chosen = qdir() + "/new/data.csv";
        // Scripts the answer to the next file question, so the picker click gets chosen without a
        // real dialog.
        ask.answerFile(chosen);
        button(d, c.button)->click();
        ASSERT_EQ(ask.asked().size(), asked + 1);
        const FileQuestion& q = ask.asked().back().question;
        EXPECT_EQ(q.title, c.title);
        EXPECT_EQ(filterString(q.filters), c.filters);
        // The picker opens in the folder of the path currently set.
        EXPECT_EQ(q.initialDir, qdir() + "/old 100%");
        // The choice is stored and saved at once, without Start.
        EXPECT_EQ(stored(c.key), chosen.toStdString());
        EXPECT_NE(cfgIni().find(chosen.toStdString()), std::string::npos);
        EXPECT_EQ(field->text(), chosen);

        // A cancelled picker stores nothing and leaves the field.
        ask.cancelNext();
        button(d, c.button)->click();
        EXPECT_EQ(field->text(), chosen);
        EXPECT_EQ(stored(c.key), chosen.toStdString());

        // A typed path that names no file is refused, naming it; nothing
        // else is stored and the dialog stays open.
        const QString missing = qdir() + "/new/missing.csv";
        field->setText(missing);
        const std::string before = cfgIni();
        button(d, "startButton")->click();
        EXPECT_TRUE(status().contains("\"" + missing + "\" does not exist")) << status().toStdString();
        EXPECT_EQ(stored(c.key), chosen.toStdString());
        // The saved file is unchanged, not only the key.
        EXPECT_EQ(cfgIni(), before);
        EXPECT_TRUE(d->isVisible());

        // A typed file is stored on Start as typed, "%" included.
        const QString typed = qdir() + "/old 100%/typed.csv";
        // The file must exist, since a missing one is refused as above.
        writeAll(toPath(typed), "X,Y\n1,2\n");
        field->setText(typed);
        button(d, "startButton")->click();
        EXPECT_EQ(stored(c.key), typed.toStdString()) << status().toStdString();
        // Whether Start closes the dialog differs between these dialogs, so it is closed only if
        // it is still shown.
        if (d->isVisible()) d->close();
        // ... and not on Cancel.
        settle();
        d = open(c.menuAction, c.objectName);
        // Opened again after settle; a new path typed and then cancelled must leave the typed path
        // stored.
        d->widget<QLineEdit>(c.field)->setText(qdir() + "/new/data.csv");
        button(d, "cancelButton")->click();
        EXPECT_EQ(stored(c.key), typed.toStdString());
        settle();
    }
}

// The OpenFace path picker in both dialogs that have it accepts an executable file or an existing
// .csv file. Anything else is refused, and nothing is stored.
TEST_F(DialogsTest, TheProgramPickerTakesAnExecutableProgramOrALandmarkCsv) {
    const fs::path program = dir() / "FaceLandmarkImg";
    // A script file that becomes executable only once the permission is added further down.
    writeAll(program, "#!/bin/sh\n");
    writeAll(dir() / "notes.txt", "not a program\n");
    for (const char* which : {"actionOpenFaceTargetPoints", "actionOpenFaceAOIs"}) {
        SCOPED_TRACE(which);
        // Cleared on each pass, so each dialog starts with no program stored.
        start.store->config.set("settings", "openFace", "");
        SettingsDialog* d =
            open(which, which == std::string("actionOpenFaceAOIs") ? "settingsGUIopenface"
                                                                   : "settingsGUIsimulation");
        ASSERT_NE(d, nullptr);
        // The execute bit is removed at the start of each pass because the previous pass added it.
        fs::permissions(program, fs::perms::owner_exec, fs::perm_options::remove);
        ask.answerFile(qdir() + "/FaceLandmarkImg");
        button(d, "selectPathExe")->click();
        const FileQuestion& q = ask.asked().back().question;
        EXPECT_EQ(q.title, "Open OpenFace executable");
        // The first filter matches the program's own file name.
        EXPECT_EQ(filterString(q.filters),
                  "FaceLandmarkImg (FaceLandmarkImg);;Landmark CSV (*.csv);;All files (*)");
        // The file exists but has no execute permission and no .csv name, so it is refused.
        EXPECT_TRUE(status().contains("is not an executable program nor a landmark CSV"))
            << status().toStdString();
        EXPECT_EQ(stored("openFace"), "");

        // A landmark CSV needs no execute permission, but must be a file.
        ask.answerFile(qdir() + "/gone.csv");
        button(d, "selectPathExe")->click();
        EXPECT_TRUE(status().contains("\"" + qdir() + "/gone.csv\" is not a file"))
            << status().toStdString();
        EXPECT_EQ(stored("openFace"), "");
        writeAll(dir() / "face.csv", "face,confidence\n");
        ask.answerFile(qdir() + "/face.csv");
        button(d, "selectPathExe")->click();
        EXPECT_EQ(stored("openFace"), (qdir() + "/face.csv").toStdString());
        // Cleared, so the next accepted choice can be seen being stored.
        start.store->config.set("settings", "openFace", "");

        // With the owner execute bit back, the same file is accepted with an empty status and
        // shown in the field.
        fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
        ask.answerFile(qdir() + "/FaceLandmarkImg");
        button(d, "selectPathExe")->click();
        EXPECT_EQ(status(), "");
        EXPECT_EQ(stored("openFace"), (qdir() + "/FaceLandmarkImg").toStdString());
        QLineEdit* field = d->widget<QLineEdit>("openFacePath");
        EXPECT_EQ(field->text(), qdir() + "/FaceLandmarkImg");

        // Typed, the same rule holds on Start.
        field->setText(qdir() + "/notes.txt");
        // Start refuses the typed text file with the same wording, prefixed by "the landmark
        // program", and keeps the program the picker stored.
        button(d, "startButton")->click();
        EXPECT_TRUE(status().contains("the landmark program \"" + qdir() +
                                      "/notes.txt\" is not an executable program nor a landmark CSV"))
            << status().toStdString();
        EXPECT_EQ(stored("openFace"), (qdir() + "/FaceLandmarkImg").toStdString());
        d->close();
    }
    settle();
}

// Each colour button opens a colour question. A cancelled question stores nothing; a chosen colour
// is stored under the button's key and saved at once, and a later Cancel keeps it.
TEST_F(DialogsTest, ColourButtonsStoreTheChosenColourUnderTheirKey) {
    const struct {
        const char* menuAction;
        const char* objectName;
        const char* button;
        const char* section;
        const char* key;
    } cases[] = {
        {"actionPlotGazeData", "settingsGUIplotData", "chooseColor4", "dataSettings", "color"},
        {"actionManualAOIs", "settingsGUImanualAOI", "chooseColor1", "aoiSettings", "color"},
        {"actionManualAOIs", "settingsGUImanualAOI", "chooseColor3", "aoiSettings",
         "colorCenterpoints"},
        {"actionOpenFaceAOIs", "settingsGUIopenface", "chooseColor2", "aoiSettings",
         "colorEllipse"},
        {"actionAoiLoadTargetPoints", "settingsGUItargetAOI", "chooseColor3", "aoiSettings",
         "colorCenterpoints"},
    };
    // Makes each case's colour distinct: the green part runs 0x10, 0x21, 0x32, 0x43, 0x54, so the
    // first case stores "#ab100c" and the second "#ab210c".
    int shade = 0x10;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.objectName) + " " + c.button);
        SettingsDialog* d = open(c.menuAction, c.objectName);
        ASSERT_NE(d, nullptr);
        const std::string before = memory();
        // The next colour question is answered with a cancel, so memory must not change.
        ask.cancelNextColor();
        button(d, c.button)->click();
        EXPECT_EQ(ask.asked().back().kind, ScriptedQuestions::Kind::Color);
        EXPECT_EQ(ask.asked().back().question.title, "Choose color");
        EXPECT_EQ(memory(), before);

        const QColor chosen(0xAB, shade, 0x0C);
        ask.answerColor(chosen);
        button(d, c.button)->click();
        button(d, "cancelButton")->click();  // the colour stays stored and saved
        // QColor::name gives "#rrggbb" in lower case, seven characters including the "#".
        const std::string hex = chosen.name().toStdString();
        EXPECT_EQ(hex.size(), 7u);
        EXPECT_EQ(value(c.section, c.key), hex);
        // The file key is the lower-cased config key, e.g. "colorcenterpoints = #ab320c" for the
        // third case.
        EXPECT_NE(cfgIni().find(QString(c.key).toLower().toStdString() + " = " + hex),
                  std::string::npos);
        shade += 0x11;
    }
    // Number 1 never touches the gaze data colour.
    EXPECT_EQ(value("dataSettings", "color"), "#ab100c");
    settle();
}

// In each simulation dialog the distribution drop-down opens at the stored value, and each
// activation stores and saves the chosen option at once.
TEST_F(DialogsTest, TheDistributionOpensAtTheStoredValueAndStoresEveryChoiceAtOnce) {
    for (const char* name :
         {"settingsGUIsimulationManual", "settingsGUIsimulation", "settingsGUIsimulationTarget"}) {
        SCOPED_TRACE(name);
        const char* menu =
            std::string(name) == "settingsGUIsimulationManual" ? "actionManualTargetPoints"
            : std::string(name) == "settingsGUIsimulation"     ? "actionOpenFaceTargetPoints"
                                                               : "actionSimulationLoadTargetPoints";
        // Saved, so the file checks further down start from Normal.
        start.store->config.set("simulationSettings", "distribution", "Normal");
        start.store->saveConfig();
        SettingsDialog* d = open(menu, name);
        ASSERT_NE(d, nullptr);
        auto* box = d->widget<QComboBox>("distribution");
        EXPECT_EQ(box->currentText(), "Normal");
        EXPECT_EQ(value("simulationSettings", "distribution"), "Normal");

        // Choosing the option shown stores it too.
        box->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which QComboBox sends only for a user's choice,
        // so the signal is emitted directly.
        box->activated(0);
        EXPECT_EQ(value("simulationSettings", "distribution"), "Gamma");
        EXPECT_NE(cfgIni().find("distribution = Gamma\n"), std::string::npos);

        box->setCurrentIndex(2);
        box->activated(2);
        // Cancel after choosing Uniform at index 2 does not undo the stored choice.
        button(d, "cancelButton")->click();
        EXPECT_EQ(value("simulationSettings", "distribution"), "Uniform");
        EXPECT_NE(cfgIni().find("distribution = Uniform\n"), std::string::npos);
        settle();
        // A new dialog shows the choice stored by the last one.
        SettingsDialog* again = open(menu, name);
        EXPECT_EQ(again->widget<QComboBox>("distribution")->currentText(), "Uniform");
        again->close();

        // A value the simulation refuses is not passed off as one it takes.
        start.store->config.set("simulationSettings", "distribution", "gamma");
        SettingsDialog* odd = open(menu, name);
        // The stored lower-case "gamma" matches none of the options, so nothing is selected and
        // the index is -1.
        EXPECT_EQ(odd->widget<QComboBox>("distribution")->currentIndex(), -1);
        odd->close();
    }
    settle();
}

// The landmark check boxes of the two OpenFace dialogs each read and toggle their own holder,
// simCfg or aoiCfg, and leave the file to the next save.
TEST_F(DialogsTest, CheckBoxesShowAndToggleTheirOwnHolderOnly) {
    ConfigStore& store = *start.store;
    // Set on the holders directly, so the boxes must show these values when they open.
    store.simCfg.forehead = "0";
    store.aoiCfg.nose = "0";
    SettingsDialog* sim = open("actionOpenFaceTargetPoints", "settingsGUIsimulation");
    SettingsDialog* aoi = open("actionOpenFaceAOIs", "settingsGUIopenface");
    ASSERT_TRUE(sim && aoi);
    for (const char* key : {"leftEye", "rightEye", "nose", "mouth", "forehead"}) {
        EXPECT_EQ(sim->widget<QCheckBox>(key)->isChecked(), store.isChecked("simulation", key));
    }
    for (const char* key : {"leftEye", "rightEye", "nose", "mouth", "ellipse"}) {
        EXPECT_EQ(aoi->widget<QCheckBox>(key)->isChecked(), store.isChecked("aoiSettings", key));
    }
    EXPECT_FALSE(sim->widget<QCheckBox>("forehead")->isChecked());
    EXPECT_TRUE(sim->widget<QCheckBox>("nose")->isChecked());
    EXPECT_FALSE(aoi->widget<QCheckBox>("nose")->isChecked());
    // The AOIs dialog has no forehead box.
    EXPECT_EQ(aoi->widget<QCheckBox>("forehead"), nullptr);

    const std::string saved = cfgIni();
    // A real mouse click, so the box's own toggling is what changes the holder.
    QTest::mouseClick(sim->widget<QCheckBox>("leftEye"), Qt::LeftButton);
    QTest::mouseClick(aoi->widget<QCheckBox>("ellipse"), Qt::LeftButton);
    // The simulation dialog's left-eye box changes simCfg only; the AOIs holder keeps "1".
    EXPECT_EQ(store.simCfg.lefteye, "0");
    EXPECT_EQ(store.aoiCfg.lefteye, "1");
    EXPECT_EQ(store.aoiCfg.ellipse, "0");
    EXPECT_EQ(store.simCfg.forehead, "0");
    // Only the holders change; the file follows at the next save, Cancel undoes nothing.
    EXPECT_EQ(cfgIni(), saved);
    button(sim, "cancelButton")->click();
    button(aoi, "cancelButton")->click();
    EXPECT_EQ(store.simCfg.lefteye, "0");
    // Only an explicit save writes the holders; the simulation holder is written under
    // [simulation], with lefteye as its first key.
    store.saveConfig();
    EXPECT_NE(cfgIni().find("[simulation]\nlefteye = 0\n"), std::string::npos);
    settle();
}

// Analyze classification with no targeted AOI column. Start stores the radius, hides the dialog
// and opens a "Required input" prompt. Cancel there runs nothing; OK stores the prompt's text,
// even when empty, and runs the chart.
TEST_F(DialogsTest, AnalyzeWithoutTargetedColumnAsksForItAndOKRunsTheChart) {
    start.store->config.set("dataSettings", "originColumn", "");
    SettingsDialog* analyze = open("actionAnalyzeClassification", "settingsGUIanalyzeData");
    ASSERT_NE(analyze, nullptr);
    analyze->widget<QLineEdit>("radiusAnalyze")->setText("1.5");
    button(analyze, "startButton")->click();
    EXPECT_FALSE(analyze->isVisible());
    EXPECT_EQ(value("analyzeSettings", "radiusAnalyze"), "1.5");
    EXPECT_EQ(status(), "");  // the chart has not run

    // The prompt is found by objectName among the main window's children.
    auto* prompt = window->findChild<SettingsDialog*>("requiredInput");
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->windowTitle(), "Required input");
    // 450x175, widened only where fonts need it; the prompt holds one field with margin (10,15),
    // plus OK and Cancel.
    EXPECT_EQ(prompt->size(), QSize(450, 175).expandedTo(prompt->minimumSizeHint()));
    EXPECT_EQ(cells(prompt).join('\n').toStdString(),
              "1:0 Name of targeted AOI column\n1:1 [originColumn](10,15)\n2:0 OK(0,10)\n"
              "2:1 Cancel(0,10)");
    EXPECT_EQ(prompt->widget<QLineEdit>("originColumn")->text(), "");

    // Cancel: nothing runs.
    button(prompt, "cancelButton")->click();
    EXPECT_EQ(status(), "");
    settle();

    // OK with the field left empty stores the empty text and runs the chart,
    // which fails; the prompt stays open.
    const CwdGuard cwd(dir());
    setUpAnalysis(*start.store, dir());
    // The file gets "AOI" while memory is set back to empty, so an "origincolumn = " line later
    // can only come from the prompt's OK storing and saving its empty field.
    start.store->config.set("dataSettings", "originColumn", "AOI");
    start.store->saveConfig();
    start.store->config.set("dataSettings", "originColumn", "");
    analyze = open("actionAnalyzeClassification", "settingsGUIanalyzeData");
    button(analyze, "startButton")->click();
    prompt = window->findChild<SettingsDialog*>("requiredInput");
    ASSERT_NE(prompt, nullptr);
    testing::internal::CaptureStderr();
    button(prompt, "okButton")->click();
    testing::internal::GetCapturedStderr();
    // The empty field was stored and saved over the "AOI" in the file.
    EXPECT_NE(cfgIni().find("origincolumn = \n"), std::string::npos);
    EXPECT_EQ(status(),
              "Analyze classification: no gaze data column is set for originColumn (dataSettings)");
    EXPECT_TRUE(prompt->isVisible());
    // No inset was drawn, since the run failed.
    EXPECT_EQ(session->drawing.ins, nullptr);

    // Named there, OK draws the chart and closes the prompt.
    prompt->widget<QLineEdit>("originColumn")->setText("Original_AOI");
    testing::internal::CaptureStderr();
    button(prompt, "okButton")->click();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(prompt->isVisible());
    // Now an inset is drawn and the status reports the classification result.
    EXPECT_NE(session->drawing.ins, nullptr);
    EXPECT_TRUE(status().startsWith("Analyze classification: correct 50.0%"))
        << status().toStdString();
    settle();

    // With a column set, Start runs the chart at once.
    analyze = open("actionAnalyzeClassification", "settingsGUIanalyzeData");
    testing::internal::CaptureStderr();
    // With originColumn stored by the prompt, Start runs the chart directly and no prompt appears.
    button(analyze, "startButton")->click();
    testing::internal::GetCapturedStderr();
    settle();
    EXPECT_EQ(window->findChild<SettingsDialog*>("requiredInput"), nullptr);
    EXPECT_TRUE(status().startsWith("Analyze classification: correct 50.0%"))
        << status().toStdString();
    // The inset layout holds a single element after the second run.
    EXPECT_EQ(window->ax()->insetLayout()->elementCount(), 1);
}

// Tips appear on enter and vanish on leave. A button's tip appears 57 and 27 pixels beyond its
// top-left corner; a filled field's tip appears past the end of its text.
TEST_F(DialogsTest, TipsOpenBesideTheButtonCornerAndAfterTheFieldsText) {
    SettingsDialog* d = open("actionPlotGazeData", "settingsGUIplotData");
    ASSERT_NE(d, nullptr);
    // Waits until the dialog is shown on screen, so mapToGlobal gives real screen positions.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    // Events are sent directly and handled synchronously, so the tip exists as soon as the call
    // returns.
    auto enter = [](QWidget* w) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(w, &event);
    };
    auto leave = [](QWidget* w) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(w, &event);
    };
    auto tipOf = [](QWidget* w) { return w->findChild<ToolTip*>(); };

    QPushButton* select = button(d, "selectDataFile");
    enter(select);
    QLabel* tip = tipOf(select)->tipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->text(), "Specify path to gaze data file...");
    // Example: a button whose top-left corner is at screen (100, 200) gets its tip at (157, 227).
    EXPECT_EQ(tip->pos(), select->mapToGlobal(QPoint(0, 0)) + QPoint(57, 27));
    EXPECT_TRUE(tip->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(tip->font().family(), "tahoma");
    EXPECT_EQ(tip->font().pointSize(), 8);
    EXPECT_TRUE(tip->styleSheet().contains("#ffffe0"));
    // A second enter must reuse the tip label rather than add another child named toolTipWindow.
    enter(select);  // one tip window per widget
    EXPECT_EQ(select->findChildren<QLabel*>("toolTipWindow").size(), 1);
    leave(select);
    // Leaving clears the tip window.
    EXPECT_EQ(tipOf(select)->tipWindow(), nullptr);

    // A filled field: right of the end of its text, below the cursor's line.
    QLineEdit* field = d->widget<QLineEdit>("originColumn");
    // The field holds the stored column name, so it is filled.
    ASSERT_EQ(field->text(), "Original_AOI");
    const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The cursor sits at the end of the text, within 4 pixels of the text's width as the font
    // measures it.
    EXPECT_NEAR(cursor.x(), field->fontMetrics().horizontalAdvance("Original_AOI"), 4);
    enter(field);
    tip = tipOf(field)->tipWindow();
    ASSERT_NE(tip, nullptr);
    // The field's tip adds the cursor's x to the 57 and puts the 27 below the cursor's line,
    // measured from the field's top-left corner.
    EXPECT_EQ(tip->pos(), field->mapToGlobal(QPoint(0, 0)) +
                              QPoint(cursor.x() + 57, cursor.y() + cursor.height() + 27));
    leave(field);
    d->close();
    settle();
}

// "File" → "Display...": the screen and the image's place on it. "OK" stores
// the seven fields in order and saves; a form filled in part, or with a size
// that is no number above 0, is refused before anything is stored.
TEST_F(DialogsTest, DisplayStoresAllOrNoneAndRefusesAPartlyFilledForm) {
    // The keys in the order OK stores them, top to bottom on screen.
    const std::vector<std::string> order = {"screenWidthMm", "screenHeightMm", "screenWidthPx",
                                            "screenHeightPx", "imageX",        "imageY",
                                            "imageWidth"};
    SettingsDialog* d = open("actionDisplay", "settingsGUIdisplay");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Settings: Display");
    EXPECT_EQ(d->parentWidget(), window.get());
    EXPECT_FALSE(d->isModal());
    // Only the height is fixed; the width may be widened for fonts.
    EXPECT_EQ(d->size().height(), 460);
    const QString m = "(0,10)";
    const QStringList expected =
        heading(0, "Settings: Display") +
        form(1, "Screen width [mm]", "screenWidthMm", m,
             "Specify width of the screen's visible picture...") +
        form(2, "Screen height [mm]", "screenHeightMm", m,
             "Specify height of the screen's visible picture...") +
        form(3, "Screen width [px]", "screenWidthPx", m, "Specify horizontal screen resolution...") +
        form(4, "Screen height [px]", "screenHeightPx", m, "Specify vertical screen resolution...") +
        heading(5, "Face image on the screen") +
        form(6, "Image left edge [px]", "imageX", m, "Specify screen x of the image's left edge...") +
        form(7, "Image top edge [px]", "imageY", m, "Specify screen y of the image's top edge...") +
        form(8, "Image width shown [px]", "imageWidth", m,
             "Specify width of the image on the screen...") +
        QStringList{"9:0 All fields empty: degrees by the fitted curve.(0,10) span 1x2"} +
        buttons(10, "OK");
    EXPECT_EQ(cells(d).join('\n').toStdString(), expected.join('\n').toStdString());

    // The start-up save wrote the section empty: the form opens empty.
    EXPECT_NE(cfgIni().find("[display]\nscreenwidthmm = \n"), std::string::npos);
    std::vector<QLineEdit*> fields = fieldsOf(*d, order);
    // Numbers for one screen and image; a negative image top edge is accepted.
    const char* monitor[] = {"531.4", "298.9", "1920", "1080", "735", "-12", "450"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(fields[i]->text(), "");
        fields[i]->setText(monitor[i]);
    }
    const QPointer<SettingsDialog> first(d);
    // With all seven valid, OK stores and saves, and the dialog is deleted once events run.
    button(d, "okButton")->click();
    settle();
    EXPECT_EQ(status(), "");
    EXPECT_TRUE(first.isNull());
    // The saved section lists the seven keys in order, lower-cased.
    EXPECT_NE(cfgIni().find("[display]\nscreenwidthmm = 531.4\nscreenheightmm = 298.9\n"
                            "screenwidthpx = 1920\nscreenheightpx = 1080\nimagex = 735\n"
                            "imagey = -12\nimagewidth = 450\n"),
              std::string::npos)
        << cfgIni();

    // Each case changes fields of the stored form. A blank counts as empty, so imageX "" and
    // imageWidth " " leave the form partly set; "0" is not above 0; "24 inch" is not a number. For
    // the last case only part of the message is given.
    const struct {
        std::vector<std::pair<const char*, const char*>> changes;
        const char* status;
    } refused[] = {
        {{{"imageX", ""}, {"imageWidth", " "}},
         "Display...: the display settings are only partly set: imageX and imageWidth are empty "
         "in [display]; set all seven or none (none: the fitted curve)"},
        {{{"screenHeightPx", "0"}},
         "Display...: screenHeightPx \"0\" is not a size: it must be a number above 0"},
        {{{"screenWidthMm", "24 inch"}}, "screenWidthMm \"24 inch\""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.status);
        d = open("actionDisplay", "settingsGUIdisplay");
        ASSERT_NE(d, nullptr);
        fields = fieldsOf(*d, order);
        // Each refused case opens on the values stored by the first OK, since the refused cases
        // store nothing.
        for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(fields[i]->text(), monitor[i]);
        for (const auto& [key, text] : c.changes) d->widget<QLineEdit>(key)->setText(text);
        const std::string before = memory();
        const std::string saved = cfgIni();
        testing::internal::CaptureStderr();
        button(d, "okButton")->click();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(status().startsWith("Display...: ")) << status().toStdString();
        EXPECT_TRUE(status().contains(c.status)) << status().toStdString();
        // The status message is also written to stderr.
        EXPECT_NE(err.find(status().toStdString()), std::string::npos) << err;
        EXPECT_TRUE(d->isVisible());
        // Nothing of the form is stored, not even the valid fields before the refused one, unlike
        // Start in the settings dialogs.
        EXPECT_EQ(memory(), before);
        EXPECT_EQ(cfgIni(), saved);
        d->close();
        settle();
    }

    // All emptied: back to the fitted curve.
    d = open("actionDisplay", "settingsGUIdisplay");
    ASSERT_NE(d, nullptr);
    // Emptying all seven is accepted, and the section is saved empty again.
    for (QLineEdit* field : fieldsOf(*d, order)) field->setText("");
    button(d, "okButton")->click();
    settle();
    EXPECT_EQ(status(), "");
    EXPECT_NE(cfgIni().find("[display]\nscreenwidthmm = \nscreenheightmm = \n"), std::string::npos);
}
