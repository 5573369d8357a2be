#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusBar>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Tivara.h"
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
    QString status() const { return window->statusBar()->currentMessage(); }
    std::string cfgIni() const { return readAll(dir() / "cfg.ini"); }
    std::string stored(const char* key) const { return start.store->config.value("settings", key); }
    void trigger(const char* action) { window->action(action)->trigger(); }

    QTemporaryDir work, program;
    ScriptedQuestions ask;
    StartUp start;
    std::unique_ptr<Session> session;
    std::unique_ptr<MainWindow> window;
};

}  // namespace tivara::test
