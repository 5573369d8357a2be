/*
 * Builds the configuration store and the main window, then runs the event loop. startUp turns an
 * output-folder failure into a message instead of letting it escape, and adds the store's own
 * start-up messages after it. runApplication shows all of them as one status line once the window
 * is shown and drawn.
 */
#include "app/startup.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/Tivara.h"
#include "app/session.h"
#include "config/paths.h"

namespace fs = std::filesystem;

namespace tivara {

StartUp startUp(const fs::path& programDir, const fs::path& workDir) {
    StartUp result;
    // Fallback used when prepareOutputDir throws: the store is still made, with the folder beside
    // the program.
    fs::path outputDir = programDir / "output";
    try {
        std::string note;
        outputDir = prepareOutputDir(programDir, note);
        if (!note.empty()) result.messages.push_back(note);
    } catch (const std::exception& e) {
        result.messages.push_back(std::string("cannot make the output folder: ") + e.what());
    }
    result.store = std::make_unique<ConfigStore>(workDir / "cfg.ini", outputDir);
    for (std::string& m : result.store->startUp()) result.messages.push_back(std::move(m));
    return result;
}

int runApplication(QApplication& app, UserQuestions& ask, const fs::path& programDir,
                   const fs::path& workDir, std::function<void()> endProgram) {
    StartUp start = startUp(programDir, workDir);
    Session session(*start.store, ask, workDir);
    MainWindow window(session);
    // The application takes the window's icon only when the window has one, so windows without
    // their own icon default to it.
    if (!window.windowIcon().isNull()) app.setWindowIcon(window.windowIcon());
    window.setEndProgram(std::move(endProgram));
    window.show();
    window.fig().draw();
    if (!start.messages.empty()) {
        QStringList lines;
        for (const std::string& m : start.messages) lines << QString::fromStdString(m);
        // Example: the messages "a" and "b" become the single status line "a; b".
        window.report(lines.join("; "));
    }
    return app.exec();
}

void endProgramNow() {
    std::cout.flush();
    std::cerr.flush();
    // std::_Exit flushes nothing and runs no destructors or atexit handlers, so every C++ and C
    // output stream is flushed here first.
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace tivara
