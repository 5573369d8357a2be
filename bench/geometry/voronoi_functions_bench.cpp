// The AOI code of every simulated sample: 1 000 000 samples against 4 target points.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "geometry/voronoi_functions.h"

namespace {

using tivara::Point;

// Fixed seed 42: the same million points every run, centred near the targets at (222, 280), so
// most fall among them and some fall far outside.
std::vector<Point> samples(std::size_t n) {
    std::mt19937_64 rng(42);
    std::normal_distribution<double> x(222.0, 60.0), y(280.0, 70.0);
    std::vector<Point> out(n);
    for (Point& p : out) p = {x(rng), y(rng)};
    return out;
}

void BM_inLRVT_1M_samples_4_targets(benchmark::State& state) {
    const std::vector<Point> targets{
        {155.5, 229.5}, {290.0, 234.5}, {225.0, 300.0}, {222.0, 340.0}};
    const std::vector<Point> gaze = samples(1'000'000);
    // The argument is a radius in degrees, 1 or 3, turned into pixels at 131 cm.
    const double radius = tivara::degToPx(static_cast<double>(state.range(0)), 1310.0);
    for (auto _ : state) {
        long sum = 0;
        // The results are summed and passed to DoNotOptimize so the loop cannot be dropped as
        // unused.
        for (const Point& p : gaze) sum += tivara::inLRVT(targets, p, radius);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(gaze.size()));
}
BENCHMARK(BM_inLRVT_1M_samples_4_targets)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_inEllipse_1M_samples(benchmark::State& state) {
    const std::vector<Point> gaze = samples(1'000'000);
    for (auto _ : state) {
        long inside = 0;
        // The ellipse is fixed, so only the point varies between calls.
        for (const Point& p : gaze) inside += tivara::inEllipse({222, 257}, 123.2, 195.1, p);
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(gaze.size()));
}
BENCHMARK(BM_inEllipse_1M_samples)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
