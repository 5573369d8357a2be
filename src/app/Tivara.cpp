/*
 * Builds the main window around the figure: a fixed bottom toolbar with Home and Zoom, a menu bar
 * whose entries open settings dialogs or run the File actions, and a status bar with the status
 * line, a hidden Cancel button and a Messages button. Every menu handler runs through guard, which
 * clears the status line, resets the store's provenance to the action's name and turns any
 * exception into one reported line, so the event loop goes on. report is the single path for
 * messages: it writes the status line, the session list, an open Messages window and standard
 * error. Image and save paths are read from and stored under section "settings" of the store's
 * config, and storing one saves the config at once.
 */
#include "app/Tivara.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <iostream>

#include "app/busy.h"
#include "app/dialogs/dialogs.h"
#include "app/plots.h"
#include "app/questions.h"
#include "plot/compose.h"
#include "plot/qtpath.h"

namespace tivara {

// Gives the absolute folder of a stored file path, but only when that folder exists as a
// directory. An empty stored text or a folder that is gone gives an empty QString. For example,
// "C:/data/face.png" with C:/data present gives "C:/data".
QString folderOf(const std::string& stored) {
    if (stored.empty()) return {};
    const QFileInfo info(QString::fromStdString(stored));
    const QFileInfo folder(info.absolutePath());
    return folder.isDir() ? folder.absoluteFilePath() : QString();
}

namespace {

// The toolbar's two tools, drawn here so they look alike on every platform.
QIcon toolIcon(bool zoom) {
    // Draws on a 48×48 transparent pixmap with a 4-pixel round pen. Zoom gets a circle of radius
    // 13 at (20,20) with a handle out to (43,43); Home gets a roof polyline, walls and a door
    // rectangle.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor("#303030"), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (zoom) {
        p.drawEllipse(QPointF(20, 20), 13, 13);
        p.drawLine(QPointF(30, 30), QPointF(43, 43));
    } else {
        p.drawPolyline(QPolygonF({QPointF(5, 24), QPointF(24, 6), QPointF(43, 24)}));
        p.drawPolyline(
            QPolygonF({QPointF(11, 20), QPointF(11, 42), QPointF(37, 42), QPointF(37, 20)}));
        p.drawRect(QRectF(20, 29, 8, 13));
    }
    return QIcon(pixmap);
}

}  // namespace

// picking_ is built from fig_ and session_.drawing. Members are initialised in declaration order,
// which is session_, fig_, picking_, then actions_, so both references are already valid when
// picking_ is built.
MainWindow::MainWindow(Session& session, QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      fig_(this),
      picking_(fig_, session_.drawing),
      actions_(*this) {
    createBaseWindow();
    // Clearing the figure drops the remembered last AOI plot, so "Save AOIs..." cannot write
    // shapes that are no longer shown.
    connect(&fig_, &Figure::cleared, this, [this] { session_.drawing.lastAois.reset(); });
}

void MainWindow::createBaseWindow() {
    setObjectName("root");
    setWindowTitle("Tivara");
    // A missing or unreadable icon leaves the platform's default.
    const QString iconFile = toQString(session_.workDir / "ico" / "Tivara_Icon.ico");
    if (QFileInfo::exists(iconFile)) {
        const QIcon icon(iconFile);
        if (!icon.availableSizes().isEmpty()) setWindowIcon(icon);
    }
    setContextMenuPolicy(Qt::NoContextMenu);  // the toolbar cannot be hidden

    setCentralWidget(fig_.widget());
    fig_.widget()->setMinimumSize(200, 150);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName("navigationToolbar");
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* home = new QAction(toolIcon(false), "Home", this);
    home->setObjectName("actionHome");
    home->setToolTip("Reset original view");
    auto* zoom = new QAction(toolIcon(true), "Zoom", this);
    zoom->setObjectName("actionZoom");
    zoom->setToolTip("Zoom to rectangle");
    zoom->setCheckable(true);
    toolbar->addSeparator();
    toolbar->addAction(home);
    toolbar->addSeparator();
    toolbar->addAction(zoom);
    toolbar->addSeparator();
    // The toolbar can be neither moved nor floated, so it stays at the bottom below the figure.
    addToolBar(Qt::BottomToolBarArea, toolbar);
    connect(home, &QAction::triggered, this, [this] { fig_.home(); });
    // Zoom is checkable, and its checked state is passed on as it is, so zoom mode stays on until
    // the button is unchecked.
    connect(zoom, &QAction::toggled, this, [this](bool on) { fig_.setZoomMode(on); });

    QMenuBar* bar = menuBar();
    bar->setObjectName("menuBar");
    QMenu* file = bar->addMenu("File");
    file->setObjectName("menuFile");
    QAction* open = addEntry(file, "Open Image...", "actionOpenImage");
    QAction* save = addEntry(file, "Save", "actionSave");
    QAction* saveAs = addEntry(file, "Save as...", "actionSaveAs");
    // Beside the figure's saves: it saves what the figure shows, as shapes.
    QAction* saveAois = addEntry(file, "Save AOIs...", "actionSaveAOIs");
    QAction* load = addEntry(file, "Load settings...", "actionLoadSettings");
    // openDialog routes the entry through guard, and the entry's menu text becomes the action name
    // in any error line.
    openDialog(addEntry(file, "General settings", "actionGeneralSettings"), settingsGUIgeneral);
    openDialog(addEntry(file, "Display...", "actionDisplay"), settingsGUIdisplay);

    QMenu* generate = bar->addMenu("Generate gaze data");
    generate->setObjectName("menuGenerateGazeData");
    openDialog(addEntry(generate, "Manual target points", "actionManualTargetPoints"),
               settingsGUIsimulationManual);
    openDialog(addEntry(generate, "OpenFace target points", "actionOpenFaceTargetPoints"),
               settingsGUIsimulation);
    openDialog(addEntry(generate, "Load target points...", "actionSimulationLoadTargetPoints"),
               settingsGUIsimulationTarget);

    QMenu* aois = bar->addMenu("Plot AOIs");
    aois->setObjectName("menuPlotAOIs");
    openDialog(addEntry(aois, "Manual AOIs", "actionManualAOIs"), settingsGUImanualAOI);
    openDialog(addEntry(aois, "OpenFace AOIs", "actionOpenFaceAOIs"), settingsGUIopenface);
    openDialog(addEntry(aois, "Load target points...", "actionAoiLoadTargetPoints"),
               settingsGUItargetAOI);

    // Commands on the menu bar itself: one click runs them.
    QAction* plotData = bar->addAction("Plot gaze data");
    plotData->setObjectName("actionPlotGazeData");
    openDialog(plotData, settingsGUIplotData);
    QAction* analyze = bar->addAction("Analyze classification");
    analyze->setObjectName("actionAnalyzeClassification");
    openDialog(analyze, settingsGUIanalyzeData);

    // Each File entry runs its handler inside guard with its menu text. A throw from saveFile, for
    // example, is reported as "Save: <reason>".
    connect(open, &QAction::triggered, this,
            [this] { guard("Open Image...", [this] { selectFile(); }); });
    connect(save, &QAction::triggered, this, [this] { guard("Save", [this] { saveFile(); }); });
    connect(saveAs, &QAction::triggered, this,
            [this] { guard("Save as...", [this] { saveAsFile(); }); });
    connect(saveAois, &QAction::triggered, this,
            [this] { guard("Save AOIs...", [this] { saveAOIs(*this); }); });
    connect(load, &QAction::triggered, this,
            [this] { guard("Load settings...", [this] { loadConfigFile(); }); });

    statusBar()->setObjectName("statusBar");
    // Beside the status bar's own (passing) texts, the last message stays.
    statusLine_ = new StatusLine(statusBar());
    statusBar()->addPermanentWidget(statusLine_, 1);
    // The Cancel button is added to the status bar but starts hidden.
    landmarkCancel_ = new QToolButton(statusBar());
    landmarkCancel_->setObjectName("cancelLandmarkProgram");
    landmarkCancel_->setText("Cancel");
    landmarkCancel_->setToolTip("Stop the landmark program");
    statusBar()->addPermanentWidget(landmarkCancel_);
    landmarkCancel_->hide();
    auto* messages = new QToolButton(statusBar());
    messages->setObjectName("messagesButton");
    messages->setText("Messages");
    messages->setToolTip("Every message of this session, with its time");
    messages->setAutoRaise(true);
    statusBar()->addPermanentWidget(messages);
    connect(messages, &QToolButton::clicked, this, [this] { showMessages(); });
    resize(680, 720);
}

// The objectName set here is what action() and menu() look up later through findChild.
QAction* MainWindow::addEntry(QMenu* menu, const QString& text, const QString& name) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    return action;
}

// The entry and the function pointer are captured by value. The dialog pointer that open returns
// is not used here.
void MainWindow::openDialog(QAction* entry, SettingsDialog* (*open)(MainWindow&)) {
    connect(entry, &QAction::triggered, this,
            [this, entry, open] { guard(entry->text(), [this, open] { open(*this); }); });
}

// findChild searches the window's children recursively and returns nullptr when no action has that
// name.
QAction* MainWindow::action(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

QMenu* MainWindow::menu(const QString& objectName) const {
    return findChild<QMenu*>(objectName);
}

// simplified() collapses runs of whitespace, newlines included, so multi-line error text becomes
// one line; for example "a\n   b" becomes "a b". The message is stored with the current time
// before it is forwarded to the Messages window.
void MainWindow::report(const QString& message) {
    const QString line = message.simplified();
    statusLine_->setLine(line);
    messages_.push_back({QDateTime::currentDateTime(), line});
    // messagesWindow_ is a QPointer, so it reads as null once the window is destroyed, and this
    // call is then skipped.
    if (messagesWindow_) messagesWindow_->add(messages_.back());
    std::cerr << line.toStdString() << std::endl;
}

void MainWindow::clearStatus() {
    statusLine_->setLine(QString());
}

QString MainWindow::statusText() const {
    return statusLine_->line();
}

// The window is created once, with the message list as it stands then; later lines reach it
// through report's add call.
MessagesWindow* MainWindow::showMessages() {
    if (!messagesWindow_) messagesWindow_ = new MessagesWindow(this, messages_);
    messagesWindow_->show();
    messagesWindow_->raise();
    messagesWindow_->activateWindow();
    return messagesWindow_;
}

// Reports nothing for an empty list. Action "OpenFace AOIs" with warnings {"a","b"} becomes one
// line: "OpenFace AOIs: a; b".
void MainWindow::reportWarnings(const QString& action, const std::vector<std::string>& warnings) {
    if (warnings.empty()) return;
    QStringList lines;
    for (const std::string& w : warnings) lines << QString::fromStdString(w);
    report(action + ": " + lines.join("; "));
}

// The provenance is reset before the handler runs, so inputs recorded by an earlier action do not
// leak into this one's manifests.
void MainWindow::guard(const QString& action, const std::function<void()>& handler) {
    clearStatus();
    // Each action records only what it reads in the manifests of its folders.
    session_.store.provenance = Provenance{};
    session_.store.provenance.windowAction = action.toStdString();
    try {
        handler();
    } catch (const std::exception& e) {
        report(action + ": " + QString::fromUtf8(e.what()));
    } catch (...) {
        report(action + ": failed for an unknown reason");
    }
}

// The close is always accepted; endProgram_ runs afterwards, and only when one was set.
void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (endProgram_) endProgram_();
}

// Any std::exception thrown by the config lookup turns into an empty string, which callers treat
// as "nothing stored".
std::string MainWindow::storedSetting(const char* key) const {
    try {
        return session_.store.config.value("settings", key);
    } catch (const std::exception&) {
        return {};
    }
}

// The path passes through escapePercent so that a "%" in it reads back unchanged. Because
// saveConfig writes at once, this call can throw, and saveAsFile relies on that.
void MainWindow::storePath(const char* key, const QString& path) {
    session_.store.config.set("settings", key, escapePercent(path.toStdString()));
    session_.store.saveConfig();
}

// The dialog starts in the folder of the last stored image. The path is stored only after the file
// reads as an image, so a bad pick never replaces a good stored path.
std::optional<QImage> MainWindow::selectImageFile() {
    const FileQuestion question{"Open image file",
                                folderOf(storedSetting("image")),
                                {{"Image files", {"*.jpg", "*.png"}}, {"All files", {"*"}}},
                                {}};
    const std::optional<QString> path = session_.ask.openFile(this, question);
    if (!path) return std::nullopt;
    QString why;
    QImage image = readImageFile(*path, &why);
    if (image.isNull()) {
        report("Open Image...: cannot read \"" + *path + "\" as an image (" + why + ")");
        return std::nullopt;
    }
    storePath("image", *path);
    return image;
}

// The stored path is tried silently, with no reason buffer passed in. If it is unreadable, the
// code falls back to the dialog without reporting anything.
std::optional<QImage> MainWindow::getImageFile() {
    const std::string stored = storedSetting("image");
    if (!stored.empty()) {
        QImage image = readImageFile(QString::fromStdString(stored), nullptr);
        if (!image.isNull()) return image;
    }
    return selectImageFile();
}

// An image that is read successfully replaces everything in the plot area. The report names the
// path that selectImageFile has just stored.
void MainWindow::selectFile() {
    const std::optional<QImage> image = selectImageFile();
    // Nothing came back: the drawing stays as it is, on screen and in a later save.
    if (!image) return;
    fig_.clearAx();
    fig_.showImage(*image);
    fig_.draw();
    session_.store.saveConfig();
    report("Open Image...: showing " + QString::fromStdString(storedSetting("image")) + " (" +
           QString::number(image->width()) + " × " + QString::number(image->height()) +
           " pixels)");
}

// With no stored save path, this behaves exactly like "Save as...".
void MainWindow::saveFile() {
    const std::string stored = storedSetting("saveImage");
    if (stored.empty()) {
        saveAsFile();
        return;
    }
    {
        // The inner block confines the busy cursor to the write, so the cursor is restored before
        // the report.
        const BusyCursor busy;
        fig_.save(toPath(QString::fromStdString(stored)));
    }
    report("Save: saved " + QString::fromStdString(stored));
}

void MainWindow::saveAsFile() {
    const FileQuestion question{"Save as",
                                folderOf(storedSetting("saveImage")),
                                {{"Portable Network Graphics", {"*.png"}},
                                 {"Joint Photographic Experts Group", {"*.jpg"}},
                                 {"Portable Document Format", {"*.pdf"}},
                                 {"Tagged Image File Format", {"*.tiff"}}},
                                "png"};
    const std::optional<QString> answer = session_.ask.saveFile(this, question);
    if (!answer) return;
    QString path = *answer;
    // A name without an extension gets ".png": "chart" becomes "chart.png", while "chart.jpg" is
    // kept as it is.
    if (QFileInfo(path).suffix().isEmpty()) path += ".png";
    {
        const BusyCursor busy;
        fig_.save(toPath(path));
    }
    // The figure is already written at this point. A failure to store the path is rethrown with
    // the file name, so guard's line says that the save itself succeeded.
    try {
        storePath("saveImage", path);
    } catch (const std::exception& e) {
        throw std::runtime_error("saved \"" + path.toStdString() +
                                 "\", but its path was not stored: " + e.what());
    }
    report("Save as...: saved " + path);
}

// The dialog starts in the store's output folder. The chosen file's settings are loaded into the
// store, but nothing is saved here, as the report tells the user.
void MainWindow::loadConfigFile() {
    const FileQuestion question{"Open settings file",
                                toQString(session_.store.outputDir()),
                                {{"Text file", {"*.ini", "*.txt"}}, {"All files", {"*"}}},
                                {}};
    const std::optional<QString> path = session_.ask.openFile(this, question);
    if (!path) return;
    session_.store.loadConfigFile(toPath(*path));
    report("Load settings...: using the settings of " + *path +
           " (cfg.ini takes them at its next save)");
}

}  // namespace tivara
