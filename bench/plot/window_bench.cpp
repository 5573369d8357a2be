// "Plot gaze data" of 1,000,000 samples through the real window: the dialog's
// Start (store, save cfg.ini, settings, the stored file read once, colours,
// layer) up to the redrawn canvas, offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "app/Tivara.h"
#include "app/dialogs/dialog.h"
#include "app/questions.h"
#include "app/session.h"
#include "app/startup.h"
#include "bench_app.h"
#include "gaze_file.h"
#include "plot/parts.h"
#include "plot/qtpath.h"

namespace {

namespace fs = std::filesystem;

// Members are built in declaration order: the QApplication first, then the two temporary folders,
// all before the constructor body uses them. They are destroyed in reverse, so the window goes
// before the session it refers to.
struct Window {
    Window() {
        start = tivara::startUp(tivara::toPath(program.path()), tivara::toPath(work.path()));
        tivara::ConfigStore& store = *start.store;
        // Points the session at the shared million-sample file, so the dialog's Start reads it.
        store.config.set("settings", "gazeData", tivara::bench::gazeFile().string());
        store.config.set("dataSettings", "color", "#ff0000");
        store.config.set("dataSettings", "alpha", "0.5");
        session = std::make_unique<tivara::Session>(store, ask, tivara::toPath(work.path()));
        window = std::make_unique<tivara::MainWindow>(*session);
        window->show();
        window->fig().showImage(QImage(TIVARA_FACE_PNG));
        window->fig().draw();
        // Lets the first show and paint finish before any timing starts.
        QApplication::processEvents();
    }
    QApplication& application = tivara::bench::app();
    QTemporaryDir work, program;
    tivara::ScriptedQuestions ask;
    tivara::StartUp start;
    std::unique_ptr<tivara::Session> session;
    std::unique_ptr<tivara::MainWindow> window;
};

void BM_PlotGazeDataFromStart(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        // Only the click on Start and the repaint are timed; opening the dialog and finding its
        // button are not.
        state.PauseTiming();
        w.window->action("actionPlotGazeData")->trigger();
        // last() picks the most recently created dialog of that name.
        auto* dialog = w.window->findChildren<tivara::SettingsDialog*>("settingsGUIplotData").last();
        auto* start = dialog->widget<QPushButton>("startButton");
        state.ResumeTiming();
        start->click();
        w.window->canvas()->repaint();  // the redrawn window
        state.PauseTiming();
        // A non-empty status text is taken as a failed plot.
        if (!w.window->statusText().isEmpty()) state.SkipWithError("the plot failed");
        // Runs deletions posted with deleteLater during this iteration, so those objects are
        // destroyed outside the timed part.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["samples"] = tivara::bench::kGazeSamples;
}
BENCHMARK(BM_PlotGazeDataFromStart)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
