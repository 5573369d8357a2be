/*
 * Implements the settings-dialog building blocks: a top-level SettingsDialog with a grid, and
 * factories that put labels, entries, buttons, path fields, drop-downs and check boxes into its
 * cells. Form fields are filled from the ConfigStore when built and found again by objectName.
 * Path fields also carry their key and the path they last showed as properties, so storeTypedPaths
 * can tell typed text from picked text. Start runs createStoreAndRun → createStartCancel → guard →
 * writeToConfig: check and store typed paths, set each key, save, run the action, close if still
 * open. Drop-downs and check boxes instead write as soon as they are used, each handler going
 * through the dialog's guard.
 */
#include "app/dialogs/dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "actions/formats.h"
#include "app/Tivara.h"
#include "app/dialogs/pickers.h"
#include "app/dialogs/tooltip.h"
#include "common/text.h"
#include "config/ini.h"
#include "plot/qtpath.h"

namespace tivara {

namespace {

// An empty colour yields an empty style sheet, keeping the default look instead of writing
// "background: ;".
QString backgroundStyle(const QString& background) {
    return background.isEmpty() ? QString() : "background: " + background + ";";
}

// The width of '0' in the widget's font is the unit behind "characters wide" for buttons and path
// fields.
int charWidth(const QWidget* widget) {
    return widget->fontMetrics().horizontalAdvance(QLatin1Char('0'));
}

// A field's text as stored. cfg.ini drops the blanks around every value, so a
// tab typed as the delimiter is stored as "\t", which reads as a tab, and a
// space, which nothing could keep, is refused.
std::string storedText(const std::string& section, const std::string& key, std::string text) {
    // Only the delimiter of dataSettings is translated; every other key is stored exactly as
    // typed.
    if (section != "dataSettings" || key != "delimiter") return text;
    // A lone tab becomes the two characters backslash and t.
    if (text == "\t") return "\\t";
    // Text made only of spaces or tabs, such as "  " or "\t\t", is refused; empty text passes and
    // is stored empty.
    if (!text.empty() && text.find_first_not_of(" \t") == std::string::npos) {
        throw ConfigError("delimiter " + inQuotes(text) +
                          " is blank, and cfg.ini drops the blanks around a value: a space "
                          "cannot be the delimiter; write \\t for a tab");
    }
    return text;
}

}  // namespace

SettingsDialog::SettingsDialog(MainWindow& root, const QString& objectName, const QString& title,
                               QSize size, QString action)
    : QWidget(&root, Qt::Window),
      root_(root),
      grid_(new QGridLayout(this)),
      action_(std::move(action)) {
    setObjectName(objectName);
    setWindowTitle(title);
    // Closing deletes the dialog, so any lambda that may outlive a close must check a QPointer
    // rather than trust its raw pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Room at the right: a dialog wider than its size keeps its buttons off the edge.
    grid_->setContentsMargins(0, 0, 10, 0);
    grid_->setSpacing(0);
    // The rows sit at the top-left; extra space stays empty below and to the right.
    grid_->setRowStretch(100, 1);
    grid_->setColumnStretch(2, 1);
    resize(size);
}

void SettingsDialog::guard(const std::function<void()>& handler) const {
    // A copy: the handler may let events run that close and delete this dialog.
    const QString action = action_;
    root_.guard(action, handler);
}

// With any padding the widget goes into a plain container whose layout margins are the padding.
// For padx = 10, pady = 15 the margins are 10, 15, 10, 15. Without padding the widget sits in the
// cell directly. The alignment applies to the cell content, i.e. the container.
void place(SettingsDialog& dialog, QWidget* widget, int row, int column, int padx, int pady,
           Qt::Alignment alignment, int rowSpan, int columnSpan) {
    QWidget* cell = widget;
    if (padx != 0 || pady != 0) {
        cell = new QWidget(&dialog);
        auto* box = new QHBoxLayout(cell);
        box->setContentsMargins(padx, pady, padx, pady);
        box->setSpacing(0);
        box->addWidget(widget);
    }
    dialog.grid()->addWidget(cell, row, column, rowSpan, columnSpan, alignment);
}

QLabel* createHeading(SettingsDialog& dialog, const QString& text, int row,
                      const QString& background) {
    auto* label = new QLabel(text, &dialog);
    label->setObjectName("heading");
    label->setFont(QFont("Arial", 12, QFont::Bold));
    label->setStyleSheet(backgroundStyle(background));
    place(dialog, label, row, 0, 0, 10, Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLineEdit* createEntry(SettingsDialog& dialog, const QString& label, int row, int column,
                       const QString& text, int padx, int pady, const QString& background,
                       Qt::Alignment labelAlignment) {
    auto* name = new QLabel(label, &dialog);
    name->setStyleSheet(backgroundStyle(background));
    // The label always takes column 0 without margin, whatever `column` the field goes to.
    place(dialog, name, row, 0, 0, 0, labelAlignment | Qt::AlignVCenter);
    auto* field = new QLineEdit(&dialog);
    field->setStyleSheet(backgroundStyle(background));
    field->setText(text);  // leaves the insertion cursor after the text
    place(dialog, field, row, column, padx, pady, Qt::AlignLeft | Qt::AlignVCenter);
    return field;
}

QPushButton* createButton(SettingsDialog& dialog, const QString& text,
                          const std::function<void()>& command, int width, int row, int column,
                          int padx, int pady, const QString& background) {
    auto* button = new QPushButton(text, &dialog);
    button->setStyleSheet("QPushButton { " + backgroundStyle(background) +
                          " border: 1px solid #adadad; padding: 3px 6px; }"
                          " QPushButton:pressed { background: #c4c4c4; }");
    // Wide enough for `width` characters; longer texts widen it rather than be cut.
    button->setMinimumWidth(charWidth(button) * width + 12);
    // The dialog is the connection's context, so the connection ends when the dialog is deleted;
    // the command is copied into the lambda.
    QObject::connect(button, &QPushButton::clicked, &dialog, [command] { command(); });
    place(dialog, button, row, column, padx, pady, Qt::AlignLeft | Qt::AlignVCenter);
    return button;
}

void createForm(SettingsDialog& dialog, const std::vector<FormRow>& rows, int padx, int pady,
                const std::string& section) {
    const ConfigStore& store = dialog.root().session().store;
    for (const FormRow& r : rows) {
        std::string shown;
        // Without a section the value comes from the store's get; with one it is read from the
        // config only when present, so a missing key shows an empty field.
        if (section.empty()) {
            shown = store.get(r.key);
        } else if (store.config.has(section, r.key)) {
            shown = store.config.value(section, r.key);
        }
        QLineEdit* field = createEntry(dialog, r.label, r.row, 1, QString::fromStdString(shown),
                                       padx, pady);
        // The key as objectName is what fieldsOf and dialog.widget look up.
        field->setObjectName(QString::fromStdString(r.key));
        CreateToolTip(field, r.tip);
    }
}

std::vector<QLineEdit*> fieldsOf(const SettingsDialog& dialog,
                                 const std::vector<std::string>& keys) {
    std::vector<QLineEdit*> fields;
    for (const std::string& key : keys) {
        // findChild searches recursively by default, so fields wrapped in a padding container are
        // found too.
        QLineEdit* field = dialog.widget<QLineEdit>(QString::fromStdString(key));
        // A store list naming a field the dialog never built fails here, at Start, before anything
        // is stored.
        if (!field) throw std::logic_error("the dialog has no field for " + key);
        fields.push_back(field);
    }
    return fields;
}

namespace {

// The key a path field stores, and the text it showed last that was not typed.
constexpr const char* kPathKey = "pathKey";
constexpr const char* kPathShown = "pathShown";

// Text and the "shown" property are set together, so the field counts as typed only once its text
// differs from the last shown path.
void showPath(QLineEdit* field, const QString& path) {
    field->setText(path);
    field->setProperty(kPathShown, path);
}

}  // namespace

QLineEdit* createPathField(SettingsDialog& dialog, const char* key, const QString& fieldName,
                           const QString& shown, int row, const QString& buttonName,
                           const QString& buttonText, const PathPicker& picker, int padx, int pady,
                           const QString& tip) {
    auto* field = new QLineEdit(&dialog);
    field->setObjectName(fieldName);
    field->setProperty(kPathKey, QString::fromLatin1(key));
    showPath(field, shown);
    // Fixed at 40 '0' widths plus 8 pixels, so long paths scroll instead of widening the dialog.
    field->setFixedWidth(charWidth(field) * 40 + 8);
    place(dialog, field, row, 0, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    SettingsDialog* d = &dialog;
    // The picker opens a file dialog and lets events run; if the settings dialog is closed
    // meanwhile, this pointer becomes null and the choice is not shown.
    const QPointer<QLineEdit> shownIn(field);
    QPushButton* button = createButton(
        dialog, buttonText,
        [d, picker, shownIn] {
            d->guard([picker, shownIn] {
                const std::optional<QString> chosen = picker();
                // A cancelled picker returns nothing and leaves the field, typed text included, as
                // it was.
                if (chosen && shownIn) showPath(shownIn, *chosen);
            });
        },
        20, row, 1, padx, pady, kButtonBackground);
    button->setObjectName(buttonName);
    CreateToolTip(button, tip);
    return field;
}

QLineEdit* createTargetPointsField(SettingsDialog& dialog, int row, const std::string& shown) {
    SettingsDialog* d = &dialog;
    return createPathField(
        dialog, "targetPoints", "targetPointsPath", QString::fromStdString(shown), row,
        "selectTargetPoints", "Select target point file",
        [d] { return selectTargetPoints(d->root(), d); }, 5, 20,
        "Specify path to target points file...");
}

QLineEdit* createDataFileField(SettingsDialog& dialog, int row) {
    SettingsDialog* d = &dialog;
    return createPathField(
        dialog, "gazeData", "gazeDataPath",
        QString::fromStdString(dialog.root().storedSetting("gazeData")), row, "selectDataFile",
        "Select data file", [d] { return selectDataFile(d->root(), d); }, 5, 20,
        "Specify path to gaze data file...");
}

QLineEdit* createProgramField(SettingsDialog& dialog, int row, int padx, int pady) {
    SettingsDialog* d = &dialog;
    return createPathField(
        dialog, "openFace", "openFacePath",
        QString::fromStdString(dialog.root().storedSetting("openFace")), row, "selectPathExe",
        "Select OpenFace\nexecutable",
        [d]() -> std::optional<QString> {
            const QString path = selectPathExe(d->root(), d);
            if (path.isEmpty()) return std::nullopt;
            return path;
        },
        padx, pady, "Specify path to OpenFace executable...");
}

void storeTypedPaths(SettingsDialog& dialog) {
    // All are checked before any is stored: a refused path stores none.
    std::vector<std::pair<std::string, QString>> typed;
    // Every line edit of the dialog is visited; only those with a path key are considered.
    for (const QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
        const QString key = field->property(kPathKey).toString();
        // Example: the field showed "/a.csv" and the user typed "/b.csv", so it is checked; typing
        // "/a.csv" back counts as untouched and is skipped.
        if (key.isEmpty() || field->text() == field->property(kPathShown).toString()) continue;
        const QString path = field->text();
        // An emptied field stores no file: the action asks for one when it needs it.
        if (!path.isEmpty()) {
            const QString problem =
                key == "openFace" ? programPathProblem(path) : filePathProblem(path);
            if (!problem.isEmpty()) {
                throw std::runtime_error(
                    (QString(key == "openFace"     ? "the landmark program "
                             : key == "gazeData"   ? "the gaze data file "
                                                   : "the target point file ") +
                     problem)
                        .toStdString());
            }
        }
        // An emptied field is still collected, so its key is stored as empty.
        typed.emplace_back(key.toStdString(), path);
    }
    ConfigStore& store = dialog.root().session().store;
    for (const auto& [key, path] : typed) {
        // Stored in memory under settings only; writeToConfig's saveConfig writes them out.
        store.config.set("settings", key, escapePercent(path.toStdString()));
    }
}

QPushButton* createColorButton(SettingsDialog& dialog, const QString& text, int number, int row,
                               int padx, int pady, const QString& tip) {
    SettingsDialog* d = &dialog;
    QPushButton* button = createButton(
        dialog, text, [d, number] { d->guard([d, number] { chooseColor(d->root(), d, number); }); },
        20, row, 0, padx, pady, kButtonBackground);
    button->setObjectName("chooseColor" + QString::number(number));
    CreateToolTip(button, tip);
    return button;
}

QComboBox* createDistribution(SettingsDialog& dialog, int row, int padx) {
    auto* label = new QLabel("Distribution:", &dialog);
    label->setObjectName("distributionLabel");
    place(dialog, label, row, 0, 0, 10, Qt::AlignLeft | Qt::AlignVCenter);
    auto* box = new QComboBox(&dialog);
    box->setObjectName("distribution");
    box->addItems({"Gamma", "Normal", "Uniform"});
    // The value the simulation will use; one of no option shows none.
    std::string stored;
    // A missing value is swallowed, leaving `stored` empty.
    try {
        stored = dialog.root().session().store.config.value("simulationSettings", "distribution");
    } catch (const std::exception&) {
    }
    // Text not among the three options, empty text included, gives index -1, so no option is
    // shown.
    box->setCurrentIndex(box->findText(QString::fromStdString(stored)));
    SettingsDialog* d = &dialog;
    // `activated` also reports choosing the option already shown.
    QObject::connect(box, &QComboBox::activated, &dialog, [d, box](int index) {
        // Stored and saved at once, independently of Start.
        d->guard([d, box, index] { writeChoiceToConfig(d->root(), box->itemText(index)); });
    });
    // The drop-down sits one row below its label, in column 0.
    place(dialog, box, row + 1, 0, padx, 0, Qt::AlignLeft | Qt::AlignVCenter);
    return box;
}

QComboBox* createExportFormatChoice(SettingsDialog& dialog, int row) {
    auto* name = new QLabel("Export format", &dialog);
    name->setStyleSheet(backgroundStyle(kFormBackground));
    place(dialog, name, row, 0, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* box = new QComboBox(&dialog);
    box->setObjectName("exportFormat");
    // No data on this item: currentData is empty and applyExportFormatChoice stores nothing.
    box->addItem("as configured");
    box->addItem("recognised by its header", "auto");
    for (const ExportFormat& f : exportFormats()) {
        // The label is what the user sees; the format's name is the item data that
        // applyExportFormatChoice looks up.
        box->addItem(QString::fromUtf8(f.label.data(), static_cast<qsizetype>(f.label.size())),
                     QString::fromUtf8(f.name.data(), static_cast<qsizetype>(f.name.size())));
    }
    box->setCurrentIndex(0);
    place(dialog, box, row, 1, 0, 10, Qt::AlignLeft | Qt::AlignVCenter);
    CreateToolTip(box, "Choose the eye tracker that exported the data file...");
    return box;
}

void applyExportFormatChoice(MainWindow& root, const QComboBox* box) {
    const std::string name = box->currentData().toString().toStdString();
    // An empty name is the "as configured" item.
    if (name.empty()) return;
    ConfigStore& store = root.session().store;
    ChosenFormat chosen;
    if (name == "auto") {
        const std::string stored = store.get("gazeData");
        if (stored.empty()) {
            throw ExportFormatError(
                "no gaze data file is selected whose header tells its format: select one first");
        }
        const std::filesystem::path file = toPath(QString::fromStdString(stored));
        // Reads the stored file's header; the call can throw when the file fits no format.
        chosen = recogniseExportFormat(file);
        root.report(QString::fromStdString(pathText(file.filename()) + " is read as " +
                                           std::string(chosen.format->label) +
                                           " (recognised by its header)"));
    } else {
        // The names in the drop-down come from exportFormats(), so each one is looked up among
        // those same formats.
        chosen = chooseExportFormat(*findExportFormat(name));
    }
    applyExportFormat(store.config, chosen);
    // The format settings are saved at once, before the analysis runs.
    store.saveConfig();
}

void createCheckboxPanel(SettingsDialog& dialog, int row, const QString& heading,
                         const std::string& section, const std::vector<FlagBox>& boxes) {
    auto* panel = new QFrame(&dialog);
    panel->setObjectName("checkboxPanel");
    panel->setFixedSize(450, 150);
    panel->setStyleSheet(backgroundStyle(kPanelBackground));
    // Added straight to the grid without padding, spanning rows row to row+3 over both columns;
    // the heading and boxes placed later in those cells are drawn on top of it.
    dialog.grid()->addWidget(panel, row, 0, 4, 2, Qt::AlignLeft | Qt::AlignTop);

    QLabel* title = createHeading(dialog, heading, row, kPanelBackground);
    title->setObjectName("panelHeading");
    ConfigStore& store = dialog.root().session().store;
    SettingsDialog* d = &dialog;
    for (const FlagBox& b : boxes) {
        auto* check = new QCheckBox(b.label, &dialog);
        check->setObjectName(QString::fromStdString(b.key));
        check->setStyleSheet(backgroundStyle(kPanelBackground));
        check->setChecked(store.isChecked(section, b.key));  // setCheckbox
        // Only the holder changes; cfg.ini follows at the next save.
        QObject::connect(check, &QCheckBox::clicked, &dialog, [d, section, key = b.key] {
            d->guard([d, &section, &key] { d->root().session().store.check(section, key); });
        });
        CreateToolTip(check, b.tip);
        place(dialog, check, b.row, b.column, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void writeToConfig(SettingsDialog& dialog, const std::string& section,
                   const std::vector<std::string>& keys, const std::vector<QLineEdit*>& fields,
                   const std::function<void()>& action) {
    storeTypedPaths(dialog);
    ConfigStore& store = dialog.root().session().store;
    // Keys and fields are paired by position up to the shorter list.
    for (std::size_t i = 0; i < keys.size() && i < fields.size(); ++i) {
        // A refused value throws here, after earlier keys were set in memory and before
        // saveConfig.
        store.config.set(section, keys[i],
                         storedText(section, keys[i], fields[i]->text().toStdString()));
    }
    store.saveConfig();
    // The action may let events run (the simulation), and so the dialog be closed.
    const QPointer<SettingsDialog> alive(&dialog);
    if (action) action();
    // Closing only if the action left the dialog alive; if the action throws, this line is not
    // reached and the dialog stays open.
    if (alive) alive->close();
}

void createStartCancel(SettingsDialog& dialog, int row, const QString& startText,
                       const std::function<void()>& onStart) {
    SettingsDialog* d = &dialog;
    QPushButton* start = createButton(
        dialog, startText, [d, onStart] { d->guard(onStart); }, 10, row, 0, 0, 10,
        kButtonBackground);
    // Only the text "OK" gives okButton; any other start text gives startButton.
    start->setObjectName(startText == "OK" ? "okButton" : "startButton");
    QPushButton* cancel = createButton(
        dialog, "Cancel", [d] { d->close(); }, 10, row, 1, 0, 10, kButtonBackground);
    cancel->setObjectName("cancelButton");
}

void createStoreAndRun(SettingsDialog& dialog, int row, const QString& startText,
                       const std::string& section, const std::vector<std::string>& keys,
                       const std::function<void(MainWindow&)>& action) {
    SettingsDialog* d = &dialog;
    // section, keys and action are copied in, so the handler holds no reference to the caller's
    // arguments.
    createStartCancel(dialog, row, startText, [d, section, keys, action] {
        std::function<void()> run;
        // `action` refers to the copy captured above, which lives while this handler runs; run is
        // called inside writeToConfig before it returns.
        if (action) run = [d, &action] { action(d->root()); };
        // fieldsOf runs first, so a missing field throws before any path or value is stored.
        writeToConfig(*d, section, keys, fieldsOf(*d, keys), run);
    });
}

void writeChoiceToConfig(MainWindow& root, const QString& choice) {
    ConfigStore& store = root.session().store;
    // Only simulationSettings' distribution changes; the text is stored as shown, e.g. "Gamma".
    store.config.set("simulationSettings", "distribution", choice.toStdString());
    store.saveConfig();
}

}  // namespace tivara
