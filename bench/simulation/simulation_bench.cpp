// Where a simulation spends its time: drawing the clouds, classifying the
// samples, formatting the numbers and writing the files, and the whole thing.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/simulation.h"
#include "common/numfmt.h"
#include "config/settings.h"
#include "config/targetpoints.h"
#include "simulation/simulateAccPrec_ET.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;

const std::vector<Point> kFive = {{155.5, 229.5}, {290, 234.5}, {225, 300}, {222, 340}, {222, 192}};

Settings benchSettings(long long samples, std::vector<double> radii) {
    Settings s;
    s.size = 30;
    s.runs = 10;
    s.accuracy = 0.5;
    s.precision = 0.3;
    s.fps = samples;
    s.duration = 1;
    s.distance = 1310;
    s.skew = 0.6;
    s.sd = 0.25;
    s.LRVTrad = std::move(radii);
    return s;
}

fs::path benchDir(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("tivara-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// One run of five target points, 120 samples each: drawing alone (no radius)
// and drawing with classification for one radius.
void BM_Run(benchmark::State& state) {
    const Settings cfg =
        benchSettings(120, state.range(0) ? std::vector<double>{2.0} : std::vector<double>{});
    RandomEngine rng(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(simulateAccPrec(rng, 0.5, 0.3, 1.0, kFive, cfg, std::nullopt));
    }
    state.SetItemsProcessed(state.iterations() * 600);
}
BENCHMARK(BM_Run)->Arg(0)->Arg(1)->ArgName("radii");

// The shortest form of the 12 000 coordinates of one participant file, no file.
void BM_FormatCoordinates(benchmark::State& state) {
    RandomEngine rng(2);
    const RunResult run =
        simulateAccPrec(rng, 0.5, 0.3, 1.0, kFive, benchSettings(120, {2}), std::nullopt);
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (int j = 0; j < 10; ++j) {
            for (std::size_t i = 0; i < run.x.size(); ++i) {
                appendShortest(out, run.x[i]);
                appendShortest(out, run.y[i]);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 12000);
}
BENCHMARK(BM_FormatCoordinates);

// The same 6000 rows appended to a string with no field checks and no file:
// the floor that formatting and assembling leave for BM_WriteParticipant.
void BM_AssembleRows(benchmark::State& state) {
    RandomEngine rng(3);
    const Settings cfg = benchSettings(120, {2});
    std::vector<RunResult> runs;
    for (int j = 0; j < 10; ++j)
        runs.push_back(simulateAccPrec(rng, 0.5, 0.3, 1.0, kFive, cfg, std::nullopt));
    const std::string small[] = {"-1.0", "0.0", "1.0", "2.0", "3.0", "4.0",
                                 "5.0",  "6.0", "7.0", "8.0", "9.0", "10.0"};
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (std::size_t t = 0; t < kFive.size(); ++t) {
            for (std::size_t j = 0; j < runs.size(); ++j) {
                for (std::size_t s = 0; s < 120; ++s) {
                    const std::size_t i = runs[j].at(s, t);
                    out += small[2];
                    out += ',';
                    out += small[j + 2];
                    out += ',';
                    appendShortest(out, runs[j].x[i]);
                    out += ',';
                    appendShortest(out, runs[j].y[i]);
                    out += ',';
                    out += small[t + 2];
                    out += ',';
                    out += small[runs[j].ellipse[i] + 1];
                    out += ',';
                    out += small[runs[j].aoi[0][i] + 1];
                    out += '\n';
                }
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 6000);
}
BENCHMARK(BM_AssembleRows)->Unit(benchmark::kMillisecond);

// One participant file of the defaults: 6000 rows, formatted and written.
void BM_WriteParticipant(benchmark::State& state) {
    const fs::path dir = benchDir("write");
    RandomEngine rng(3);
    const Settings cfg = benchSettings(120, {2});
    std::vector<RunResult> runs;
    for (int j = 0; j < 10; ++j)
        runs.push_back(simulateAccPrec(rng, 0.5, 0.3, 1.0, kFive, cfg, std::nullopt));
    for (auto _ : state) saveSimulatedDataAgg(dir, 1, runs, cfg, kFive.size());
    state.SetItemsProcessed(state.iterations() * 6000);
    fs::remove_all(dir);
}
BENCHMARK(BM_WriteParticipant)->Unit(benchmark::kMillisecond);

long maxRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A whole simulation through the file entry point: snapshot, every participant
// file and the fixation file. Arguments: participants, samples per run.
void BM_Simulation(benchmark::State& state) {
    const fs::path dir =
        benchDir("sim-" + std::to_string(state.range(0)) + "-" + std::to_string(state.range(1)));
    writeTargetPoints(dir / "targets.csv", TargetPoints::fromPoints(kFive));
    ConfigStore store(dir / "cfg.ini", dir / "output", false);
    store.loadCfgIni();
    store.config.set("settings", "targetPoints", (dir / "targets.csv").generic_string());
    store.config.set("simulationSettings", "sampleSize", std::to_string(state.range(0)));
    store.config.set("simulationSettings", "fps", std::to_string(state.range(1)));
    RandomEngine rng(4);
    SimulationCall call;
    call.rng = &rng;
    const long rssBefore = maxRssKiB();
    for (auto _ : state) startAccPrecTargets(store, call);
    state.counters["rows"] = static_cast<double>(state.range(0) * 10 * state.range(1) * 5);
    state.counters["maxRssGrowthMiB"] = static_cast<double>(maxRssKiB() - rssBefore) / 1024.0;
    fs::remove_all(dir);
}
BENCHMARK(BM_Simulation)->Args({30, 120})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simulation)->Args({300, 1000})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tivara

BENCHMARK_MAIN();
