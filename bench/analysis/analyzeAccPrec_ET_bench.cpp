// Classifying and writing a large gaze data file.
//
//   analysis_bench                        the benchmarks (1 000 000 samples)
//   analysis_bench --make-gaze FILE [N]   writes a participant-style gaze file
//                                         and targets.csv beside it, for timing
//                                         `tivara-cli analyze` as a whole process

#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "analysis/analyzeAccPrec_ET.h"
#include "bench_files.h"
#include "common/numfmt.h"

namespace fs = std::filesystem;
using namespace tivara;

namespace {

constexpr std::size_t kSamples = 1'000'000;

// Samples around four face target points in the simulation's file format.
void makeGazeFile(const fs::path& file, std::size_t samples) {
    std::mt19937_64 random(7);
    std::normal_distribution<double> spread(0.0, 25.0);
    const double tx[] = {230.25, 370.4, 300.0, 300.0};
    const double ty[] = {301.0, 301.0, 380.0, 450.0};
    TableWriter out(file);
    out.header({"vpn", "run", "X", "Y", "Original_AOI", "Ellipse", "Found_AOI_rad_2.0"});
    for (std::size_t i = 0; i < samples; ++i) {
        const int aoi = static_cast<int>(i % 4);
        out.number(static_cast<double>(1 + i / 12000));
        out.number(static_cast<double>(1 + (i / 1200) % 10));
        out.number(tx[aoi] + spread(random));
        out.number(ty[aoi] + spread(random));
        out.number(aoi + 1.0);
        out.number(1.0);
        out.number(aoi + 1.0);
        out.endRow();
    }
    out.commit();
    TableWriter targets(file.parent_path() / "targets.csv");
    targets.header({"X", "Y"});
    for (int k = 0; k < 4; ++k) {
        targets.number(tx[k]);
        targets.number(ty[k]);
        targets.endRow();
    }
    targets.commit();
}

struct Fixture {
    bench::BenchFolder folder{"tivara_analysis_bench"};
    fs::path dir = folder.path();
    fs::path gaze = dir / "vpn1.csv";
    Fixture() { makeGazeFile(gaze, kSamples); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The defaults: columns X, Y and Original_AOI, 2 degrees at 131 cm.
AnalysisSettings defaults() {
    return {"X", "Y", "Original_AOI", 2.0, 1310.0, std::nullopt, {}, {}, {}};
}

LandmarkProvider ellipse() {
    return [] { return FaceEllipse{{300, 335}, 150.75, 225.0}; };
}

// Read the whole table, classify and write: what the window's analysis does
// after loading its settings.
void BM_ReadClassifyWrite(benchmark::State& state) {
    const AnalysisSettings settings = defaults();
    const TargetPoints targets = readTargetPoints(fixture().dir / "targets.csv");
    for (auto _ : state) {
        const Table gaze = readTable(fixture().gaze, ',');
        const AnalysisResult result =
            analyzeGazePoints(gaze, targets, settings, fixture().dir / "out", ellipse());
        benchmark::DoNotOptimize(result.shares);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ReadClassifyWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

// Classify and write only, the table already in memory.
void BM_ClassifyWrite(benchmark::State& state) {
    const AnalysisSettings settings = defaults();
    const TargetPoints targets = readTargetPoints(fixture().dir / "targets.csv");
    const Table gaze = readTable(fixture().gaze, ',');
    for (auto _ : state) {
        const AnalysisResult result =
            analyzeGazePoints(gaze, targets, settings, fixture().dir / "out", ellipse());
        benchmark::DoNotOptimize(result.shares);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ClassifyWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

// Read row by row, classify and write: what `tivara-cli analyze` does, its
// memory flat in the rows.
void BM_StreamClassifyWrite(benchmark::State& state) {
    const AnalysisSettings settings = defaults();
    const TargetPoints targets = readTargetPoints(fixture().dir / "targets.csv");
    const GazeRowReader rows = [](const TableRowSink& onHeader, const TableRowSink& onRow) {
        readTableRows(fixture().gaze, TableFormat{','}, onHeader, onRow);
    };
    for (auto _ : state) {
        const AnalysisResult result = analyzeGazeRows(rows, "vpn1.csv", targets, settings,
                                                      fixture().dir / "out", ellipse(),
                                                      /*alwaysNewFolder=*/true,
                                                      /*checkBeforeLandmarks=*/false);
        benchmark::DoNotOptimize(result.shares);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_StreamClassifyWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return bench::benchMain(argc, argv, "--make-gaze", kSamples,
                            [](const char* file, std::size_t n) { makeGazeFile(file, n); });
}
