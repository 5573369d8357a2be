// The LRVT drawing and the AOI polygons of the sample face and of 100 random
// points forming one group; the drawing of the 100 points of bench/compare.sh.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "compare_points.h"
#include "geometry/voronoi_functions.h"
#include "lrvt/aoi_polygons.h"
#include "lrvt/voronoiLR.h"

namespace tivara {
namespace {

constexpr double kTwoDegrees = 57.958;  // 2 degrees at 131 cm, in pixels

// Left eye, right eye, nose, mouth of the sample face.
const std::vector<Point> kFace{{155.5, 229.5}, {290.0, 234.5}, {225.0, 300.0}, {222.0, 340.0}};
// The same and the forehead.
const std::vector<Point> kFaceWithForehead{
    {155.5, 229.5}, {290.0, 234.5}, {225.0, 300.0}, {222.0, 340.0}, {222.0, 192.0}};

std::vector<Point> randomPoints(std::int64_t seed) {
    std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
    std::uniform_real_distribution<double> x(120.0, 520.0), y(90.0, 390.0);
    std::vector<Point> points;
    for (int i = 0; i < 100; ++i) points.push_back({x(rng), y(rng)});
    return points;
}

void drawPoints(benchmark::State& state, const std::vector<Point>& points,
                double radius = kTwoDegrees) {
    const LrvtStyle style{
        .boundaryColor = "#000000", .centerColor = "#000000", .lineWidth = 1.0, .centerSize = 5};
    for (auto _ : state) {
        Drawing d;
        drawLRVTfromPoints(d, points, radius, style);
        benchmark::DoNotOptimize(d.primitives.data());
    }
}

// As `aois --json` draws them with the default settings: 2 degrees at 131 cm.
void BM_ComparePoints(benchmark::State& state) {
    drawPoints(state, bench::kComparePoints, degToPx(2.0, 1310.0));
}
BENCHMARK(BM_ComparePoints)->Unit(benchmark::kMillisecond);

void polygonsOf(benchmark::State& state, const std::vector<Point>& points) {
    for (auto _ : state) {
        std::vector<AoiPolygon> polygons = aoiPolygons(points, kTwoDegrees);
        benchmark::DoNotOptimize(polygons.data());
    }
}

void BM_Face(benchmark::State& state) {
    drawPoints(state, kFace);
}
BENCHMARK(BM_Face)->Unit(benchmark::kMillisecond);

void BM_Random100(benchmark::State& state) {
    drawPoints(state, randomPoints(state.range(0)));
}
BENCHMARK(BM_Random100)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_FacePolygons(benchmark::State& state) {
    polygonsOf(state, kFaceWithForehead);
}
BENCHMARK(BM_FacePolygons)->Unit(benchmark::kMicrosecond);

void BM_Random100Polygons(benchmark::State& state) {
    polygonsOf(state, randomPoints(state.range(0)));
}
BENCHMARK(BM_Random100Polygons)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tivara

BENCHMARK_MAIN();
