#pragma once
// The building blocks shared by every settings dialog: the window, headings,
// form rows, buttons, path fields, the check-box panel and the store-and-run
// step of "OK" and "Start".

#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tivara {

class MainWindow;

// A settings dialog: a separate, non-modal window whose parent is the main
// window, with a grid of rows and two columns. It deletes itself when closed
// and holds nothing beyond its widgets. `action` names it in status-bar lines
// ("General settings: ...").
class SettingsDialog : public QWidget {
    Q_OBJECT
  public:
    SettingsDialog(MainWindow& root, const QString& objectName, const QString& title, QSize size,
                   QString action);

    MainWindow& root() const { return root_; }
    QGridLayout* grid() const { return grid_; }
    const QString& action() const { return action_; }

    // Runs a handler of this dialog's widgets through the main window's guard,
    // so a failure becomes one status-bar line naming the dialog.
    void guard(const std::function<void()>& handler) const;

    // A widget of the dialog by objectName (fields by their key: "distanceSim").
    template <typename T>
    T* widget(const QString& objectName) const {
        return findChild<T*>(objectName);
    }

  private:
    MainWindow& root_;
    QGridLayout* grid_;
    QString action_;
};

inline const QString kFormBackground = "#f0f0f0";
inline const QString kButtonBackground = "#dbdbdb";
inline const QString kPanelBackground = "#b8b1ae";

// Puts `widget` in a grid cell with an outer margin: `padx` pixels left and
// right, `pady` above and below.
void place(SettingsDialog& dialog, QWidget* widget, int row, int column, int padx, int pady,
           Qt::Alignment alignment = Qt::AlignLeft, int rowSpan = 1, int columnSpan = 1);

// A heading in "Arial 12 bold", left-aligned in column 0, 10 pixels above and below.
QLabel* createHeading(SettingsDialog& dialog, const QString& text, int row,
                      const QString& background = {});

// A label in column 0 of the row (no margin) and an entry field in `column` with
// the margin, both on `background`; the field starts with `text`.
QLineEdit* createEntry(SettingsDialog& dialog, const QString& label, int row, int column,
                       const QString& text, int padx, int pady,
                       const QString& background = kFormBackground,
                       Qt::Alignment labelAlignment = Qt::AlignLeft);

// A push button `width` characters wide; "\n" in `text` breaks the line.
QPushButton* createButton(SettingsDialog& dialog, const QString& text,
                          const std::function<void()>& command, int width, int row, int column,
                          int padx, int pady, const QString& background = kFormBackground);

// One form row of a dialog's table: the field's objectName is its key.
struct FormRow {
    int row;
    QString label;
    std::string key;
    QString tip;
};
// Form rows filled through `get`, or from `section` when given, each with its tip.
void createForm(SettingsDialog& dialog, const std::vector<FormRow>& rows, int padx, int pady,
                const std::string& section = {});

// The entry fields named by `keys`, in that order (the store list of a dialog).
std::vector<QLineEdit*> fieldsOf(const SettingsDialog& dialog,
                                 const std::vector<std::string>& keys);

// A picker of a path field: the chosen path (already stored), or nothing.
using PathPicker = std::function<std::optional<QString>()>;

// A path field (40 characters, column 0) showing `shown`, the path of `key`
// in section settings, with a picker button in column 1 that runs `picker`
// and shows its choice in the field. Text typed into the field is stored
// under `key` by writeToConfig.
QLineEdit* createPathField(SettingsDialog& dialog, const char* key, const QString& fieldName,
                           const QString& shown, int row, const QString& buttonName,
                           const QString& buttonText, const PathPicker& picker, int padx, int pady,
                           const QString& tip);

// The path fields of the three pickers, each with its button and tip:
// the target point file, the gaze data file and the landmark program.
QLineEdit* createTargetPointsField(SettingsDialog& dialog, int row, const std::string& shown);
QLineEdit* createDataFileField(SettingsDialog& dialog, int row);
QLineEdit* createProgramField(SettingsDialog& dialog, int row, int padx, int pady);

// Stores the paths typed into the dialog's path fields (those whose text is
// not what the field showed or its picker chose). Throws, storing none, when
// one names no file (for the landmark program: no program nor landmark CSV).
void storeTypedPaths(SettingsDialog& dialog);

// A colour button in column 0 that runs chooseColor with `number`.
QPushButton* createColorButton(SettingsDialog& dialog, const QString& text, int number, int row,
                               int padx, int pady, const QString& tip);

// The distribution drop-down: "Distribution:" in `row`, the drop-down below it
// with `padx`. It opens showing the stored distribution; every choice is
// stored at once (writeChoiceToConfig).
QComboBox* createDistribution(SettingsDialog& dialog, int row, int padx);

// One check box of the panel: it shows the flag of `section`'s holder and
// toggles it when clicked.
struct FlagBox {
    int row;
    int column;
    QString label;
    std::string key;
    QString tip;
};
// The export format drop-down of the gaze data dialogs: "Export format" in
// column 0 and the drop-down in column 1 of `row`, opening on "as
// configured", then "recognised by its header" and the export formats
// (actions/formats.h). Nothing is stored until applyExportFormatChoice.
QComboBox* createExportFormatChoice(SettingsDialog& dialog, int row);
// The format chosen in `box`, its data settings stored in dataSettings and
// saved; "as configured" stores nothing. "recognised by its header" reads the
// header of the stored gaze data file and says on the status bar which it
// chose. Throws ExportFormatError or TableError when it fits none.
void applyExportFormatChoice(MainWindow& root, const QComboBox* box);

// The grey check-box panel: 450 × 150 over both columns and four rows from
// `row`, its heading in the first row and the boxes below.
void createCheckboxPanel(SettingsDialog& dialog, int row, const QString& heading,
                         const std::string& section, const std::vector<FlagBox>& boxes);

// The store-and-run step: stores the typed paths (storeTypedPaths), then each
// field's text under the key at the same position in `section`, in list
// order, saves, runs `action` and closes the
// dialog. A tab typed as the delimiter is stored as "\t", which cfg.ini keeps;
// a blank one is refused. A refused value throws at that field: the fields before it stay
// stored in memory, nothing is saved, nothing runs and the dialog stays open.
// An action that throws leaves the dialog open with the values saved.
void writeToConfig(SettingsDialog& dialog, const std::string& section,
                   const std::vector<std::string>& keys, const std::vector<QLineEdit*>& fields,
                   const std::function<void()>& action = {});

// "OK" or "Start" in column 0 and "Cancel" in column 1 of the dialog's last row.
// `onStart` runs through the dialog's guard; "Cancel" closes the dialog.
void createStartCancel(SettingsDialog& dialog, int row, const QString& startText,
                       const std::function<void()>& onStart);

// "OK" or "Start" running writeToConfig with the dialog's section, store list
// and action, and "Cancel".
void createStoreAndRun(SettingsDialog& dialog, int row, const QString& startText,
                       const std::string& section, const std::vector<std::string>& keys,
                       const std::function<void(MainWindow&)>& action = {});

// Stores the drop-down's choice in `distribution` of simulationSettings and saves.
void writeChoiceToConfig(MainWindow& root, const QString& choice);

}  // namespace tivara
