// The LRVT drawing of the sample face and of 100 random points forming one group.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "lrvt/voronoiLR.h"

namespace tivara {
namespace {

constexpr double kTwoDegrees = 57.958;  // 2 degrees at 131 cm, in pixels

void drawPoints(benchmark::State& state, const std::vector<Point>& points) {
    const LrvtStyle style{
        .boundaryColor = "#000000", .centerColor = "#000000", .lineWidth = 1.0, .centerSize = 5};
    for (auto _ : state) {
        Drawing d;
        drawLRVTfromPoints(d, points, kTwoDegrees, style);
        benchmark::DoNotOptimize(d.primitives.data());
    }
}

void BM_Face(benchmark::State& state) {
    // Left eye, right eye, nose, mouth of the sample face.
    drawPoints(state, {{155.5, 229.5}, {290.0, 234.5}, {225.0, 300.0}, {222.0, 340.0}});
}
BENCHMARK(BM_Face)->Unit(benchmark::kMillisecond);

void BM_Random100(benchmark::State& state) {
    std::mt19937_64 rng(static_cast<std::uint64_t>(state.range(0)));
    std::uniform_real_distribution<double> x(120.0, 520.0), y(90.0, 390.0);
    std::vector<Point> points;
    for (int i = 0; i < 100; ++i) points.push_back({x(rng), y(rng)});
    drawPoints(state, points);
}
BENCHMARK(BM_Random100)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tivara

BENCHMARK_MAIN();
