// Redrawing the figure with the face image: at full view and zoomed in deep,
// where a scaled copy of the whole image would grow with the square of the zoom.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "bench_app.h"
#include "plot/figure.h"
#include "plot/parts.h"

namespace {

// A shown figure of 640 × 600 pixels on screen with the sample face in it.
struct FaceFigure {
    FaceFigure() {
        fig.canvas()->resize(640, 600);
        host.show();
        QApplication::processEvents();
        face = QImage(TIVARA_FACE_PNG);
        if (!face.isNull()) fig.showImage(face);
    }
    QApplication& application = tivara::bench::app();  // first: widgets need it
    QWidget host;
    tivara::Figure fig{&host};
    QImage face;
};

void BM_ReplotFaceImage(benchmark::State& state) {
    FaceFigure shown;
    tivara::Figure& fig = shown.fig;
    if (shown.face.isNull()) {
        state.SkipWithError("face.png not found");
        return;
    }
    // Zoom factor around the left eye.
    const double zoom = static_cast<double>(state.range(0));
    const double cx = 160, cy = 230;
    fig.xAxis()->setRange(cx - 225 / zoom, cx + 225 / zoom);
    fig.yAxis()->setRange(cy - 255 / zoom, cy + 255 / zoom);
    for (auto _ : state) {
        fig.canvas()->replot(QCustomPlot::rpImmediateRefresh);
    }
    state.counters["canvas_px"] = fig.canvas()->width() * fig.canvas()->height();
}
BENCHMARK(BM_ReplotFaceImage)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SavePng(benchmark::State& state) {
    FaceFigure shown;
    tivara::Figure& fig = shown.fig;
    if (shown.face.isNull()) {
        state.SkipWithError("face.png not found");
        return;
    }
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "tivara_figure_bench.png";
    for (auto _ : state) fig.save(file);
    std::filesystem::remove(file);
}
BENCHMARK(BM_SavePng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
