#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusBar>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Tivara.h"
#include "app/dialogs/dialog.h"
#include "app/questions.h"
#include "app/startup.h"
#include "plot/parts.h"  // tests look inside the figure
#include "test_files.h"

namespace tivara::test {

// The one QApplication of a test program, made on first use (in the child
// process too, when a death test runs).
inline QApplication& ensureApp() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline std::filesystem::path fsPath(const QTemporaryDir& dir) {
    return std::filesystem::path(dir.path().toStdU16String());
}

// The real main window over a fresh working folder, with scripted answers.
class MainWindowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureApp();
        ASSERT_TRUE(work.isValid() && program.isValid());
        start = startUp(fsPath(program), fsPath(work));
        ASSERT_TRUE(start.messages.empty());
        session = std::make_unique<Session>(*start.store, ask, fsPath(work));
        window = std::make_unique<MainWindow>(*session);
        window->resize(640, 600);
        window->show();
        window->fig().draw();
    }

    std::filesystem::path dir() const { return fsPath(work); }
    QString qdir() const { return work.path(); }
    QString status() const { return window->statusText(); }
    std::string cfgIni() const { return readAll(dir() / "cfg.ini"); }
    std::string stored(const char* key) const { return start.store->config.value("settings", key); }
    void trigger(const char* action) { window->action(action)->trigger(); }
    // Opens a dialog from its menu entry: the newest one of that name, null when none shows.
    SettingsDialog* open(const char* menuAction, const char* objectName) {
        trigger(menuAction);
        const auto found =
            window->findChildren<SettingsDialog*>(objectName, Qt::FindDirectChildrenOnly);
        if (found.isEmpty()) return nullptr;
        SettingsDialog* d = found.last();
        return d->isVisible() ? d : nullptr;
    }
    // Lets closed dialogs be deleted, as the event loop would.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QTemporaryDir work, program;
    ScriptedQuestions ask;
    StartUp start;
    std::unique_ptr<Session> session;
    std::unique_ptr<MainWindow> window;
};

// Target points 200 pixels apart at (100, 100), (300, 100) and (200, 400), far
// more than the analysis radius of 2° at 131 cm (about 58 pixels).
inline constexpr const char* kAnalysisTargets = "X,Y\n100,100\n300,100\n200,400\n";

// A gaze data file of samples aimed at AOI 1: `correct` of them at its target
// point, `falsely` at AOI 2's and `none` in no AOI.
inline void writeGazeFile(const std::filesystem::path& file, int correct, int falsely, int none,
                          char delimiter = ',') {
    const auto row = [&](const char* x, const char* y) {
        return std::string(x) + delimiter + y + delimiter + "1\n";
    };
    std::string text = std::string("X") + delimiter + "Y" + delimiter + "Original_AOI\n";
    for (int i = 0; i < correct; ++i) text += row("100", "100");
    for (int i = 0; i < falsely; ++i) text += row("300", "100");
    for (int i = 0; i < none; ++i) text += row("10", "500");
    writeAll(file, text);
}

// What "Analyze classification" needs in `dir`, the working folder while it
// runs (the landmark program writes there): gaze.csv, targets.csv and the
// sample face, stored with the stand-in landmark program.
inline void setUpAnalysis(ConfigStore& store, const std::filesystem::path& dir) {
    std::filesystem::copy_file(std::filesystem::path(TIVARA_FIXTURES_DIR) / "face.png",
                               dir / "face.png", std::filesystem::copy_options::overwrite_existing);
    writeAll(dir / "targets.csv", kAnalysisTargets);
    writeGazeFile(dir / "gaze.csv", 5, 3, 2);
    store.config.set("settings", "image", "face.png");
    store.config.set(
        "settings", "openFace",
        (std::filesystem::path(TIVARA_FIXTURES_DIR) / "landmarks" / "FaceLandmarkImg").string());
    store.config.set("settings", "gazeData", (dir / "gaze.csv").string());
    store.config.set("settings", "targetPoints", (dir / "targets.csv").string());
}

}  // namespace tivara::test
