// The gaze data layer with 1,000,000 samples coloured by 5 source values:
// from the dialog's Start to the redrawn window (settings, file read, colours,
// layer, replot), the redraw of a zoom, and saving the figure.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "actions/readers.h"
#include "bench_app.h"
#include "gaze_file.h"
#include "common/table.h"
#include "plot/figure.h"
#include "plot/gaze_data.h"
#include "plot/parts.h"

namespace {

namespace fs = std::filesystem;

tivara::Config settings() {
    tivara::Config config;
    config.installDefaults();
    config.set("dataSettings", "color", "#ff0000");
    config.set("dataSettings", "alpha", "0.5");
    return config;
}

// The window's canvas, 640 × 600 pixels, with the sample face.
struct Window {
    Window() {
        fig.canvas()->resize(640, 600);
        host.show();
        QApplication::processEvents();
        fig.showImage(QImage(TIVARA_FACE_PNG));
        fig.draw();
    }
    QApplication& application = tivara::bench::app();
    QWidget host;
    tivara::Figure fig{&host};
};

// From the settings to the redrawn layer. Argument 1 reads the file a second
// time, as the window did when getDataFile read it only to test it: what
// reading it once saves.
void BM_GazePlotFromStart(benchmark::State& state) {
    const fs::path& file = tivara::bench::gazeFile();
    const tivara::Config config = settings();
    const bool testRead = state.range(0) != 0;
    Window window;
    QCPAbstractPlottable* layer = nullptr;
    for (auto _ : state) {
        const tivara::GazeSettings gaze = tivara::readGazeSettings(config);
        if (testRead) benchmark::DoNotOptimize(tivara::readTable(file, gaze.delimiter));
        tivara::GazeLayerData data = tivara::readGazeLayer(file, gaze);
        window.fig.removePlottable(layer);
        layer = window.fig.drawGaze(std::move(data));
        window.fig.canvas()->replot(QCustomPlot::rpImmediateRefresh);
    }
    state.counters["samples"] = tivara::bench::kGazeSamples;
}
BENCHMARK(BM_GazePlotFromStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Parts of the above: the file read alone and the layer's colours.
void BM_GazeFileRead(benchmark::State& state) {
    const fs::path& file = tivara::bench::gazeFile();
    for (auto _ : state) benchmark::DoNotOptimize(tivara::readTable(file, ','));
}
BENCHMARK(BM_GazeFileRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GazeLayerFromTable(benchmark::State& state) {
    const tivara::Table table = tivara::readTable(tivara::bench::gazeFile(), ',');
    const tivara::GazeSettings gaze = tivara::readGazeSettings(settings());
    for (auto _ : state) benchmark::DoNotOptimize(tivara::gazeLayerFromTable(table, gaze, "g"));
}
BENCHMARK(BM_GazeLayerFromTable)->Unit(benchmark::kMillisecond);

// A redraw with the layer shown: the whole image, then zoomed 4× and 16×.
void BM_GazeRedraw(benchmark::State& state) {
    Window window;
    const tivara::GazeSettings gaze = tivara::readGazeSettings(settings());
    window.fig.drawGaze(tivara::readGazeLayer(tivara::bench::gazeFile(), gaze));
    const double zoom = static_cast<double>(state.range(0));
    const double cx = 222, cy = 270;
    window.fig.xAxis()->setRange(cx - 225 / zoom, cx + 225 / zoom);
    window.fig.yAxis()->setRange(cy - 255 / zoom, cy + 255 / zoom);
    for (auto _ : state) window.fig.canvas()->replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_GazeRedraw)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// "Save as..." of the window with the layer shown: PNG, PDF and SVG (in that
// order of the argument). The counter "bytes" is the file's size.
void BM_GazeSave(benchmark::State& state) {
    static const char* const kNames[] = {"gaze.png", "gaze.pdf", "gaze.svg"};
    Window window;
    const tivara::GazeSettings gaze = tivara::readGazeSettings(settings());
    window.fig.drawGaze(tivara::readGazeLayer(tivara::bench::gazeFile(), gaze));
    window.fig.draw();
    const fs::path file = fs::temp_directory_path() / kNames[state.range(0)];
    for (auto _ : state) window.fig.save(file);
    state.counters["bytes"] = static_cast<double>(fs::file_size(file));
    state.SetLabel(kNames[state.range(0)]);
    fs::remove(file);
}
BENCHMARK(BM_GazeSave)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
