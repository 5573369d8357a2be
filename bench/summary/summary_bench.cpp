// Where a summary spends its time: scanning participant files, and whole
// summaries of a folder on one and on two threads; a sweep on one and two, of
// three accuracies and of one; and a large sweep that keeps only its summary.
// The files come from a real simulation at 1000 samples per run and 11 radii
// (50 000 rows per participant).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/readers.h"
#include "actions/summarize.h"
#include "actions/sweep.h"
#include "config/settings.h"
#include "config/targetpoints.h"
#include "simulation/simulateAccPrec_ET.h"
#include "summary/summary.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;

const std::vector<Point> kFive = {{155.5, 229.5}, {290, 234.5}, {225, 300}, {222, 340}, {222, 192}};
constexpr long long kParticipants = 20;
constexpr long long kRowsPerParticipant = 10 * 1000 * 5;

// A finished simulation of kParticipants, made once per program run.
const fs::path& simulationFolder() {
    static const fs::path dir = [] {
        const fs::path d =
            fs::temp_directory_path() / ("tivara-bench-summary-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        Config config;
        config.installDefaults();
        config.set("simulationSettings", "sampleSize", std::to_string(kParticipants));
        config.set("simulationSettings", "fps", "1000");
        config.set("aoiSettings", "radius", "0.5;0.75;1;1.25;1.5;1.75;2;2.25;2.5;2.75;3");
        writeSnapshot(d, config, TargetPoints::fromPoints(kFive));
        RandomEngine rng(1);
        SimulationRequest request;
        request.settings = readSimulationSettings(config).settings;
        request.targets = kFive;
        request.snapshotDir = d;
        request.rng = &rng;
        request.distribution = [] { return std::string("Gamma"); };
        startAccPrecSimulation(request);
        return d;
    }();
    return dir;
}

long maxRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One participant file: 50 000 rows of 17 columns, of which 12 are read.
void BM_ScanParticipantFile(benchmark::State& state) {
    const SimulationFolder folder = readSimulationFolder(simulationFolder());
    const fs::path file = folder.participants.front().file;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scanParticipantFile(file, folder.radii, 5));
    }
    state.SetItemsProcessed(state.iterations() * kRowsPerParticipant);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(file)));
}
BENCHMARK(BM_ScanParticipantFile)->Unit(benchmark::kMillisecond);

// The whole folder (1 M rows), files in the page cache. Argument: threads.
void BM_SummarizeFolder(benchmark::State& state) {
    const SimulationFolder folder = readSimulationFolder(simulationFolder());
    const long rssBefore = maxRssKiB();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            summarizeFolders({&folder, 1}, static_cast<unsigned>(state.range(0))));
    }
    state.SetItemsProcessed(state.iterations() * kParticipants * kRowsPerParticipant);
    state.counters["maxRssGrowthMiB"] = static_cast<double>(maxRssKiB() - rssBefore) / 1024.0;
}
BENCHMARK(BM_SummarizeFolder)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("jobs")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 3 accuracies at the default settings (30 participants × 10 runs × 120
// samples, 5 target points) and 11 radii, without the summary. Argument: threads.
void BM_Sweep(benchmark::State& state) {
    const fs::path dir =
        fs::temp_directory_path() / ("tivara-bench-sweep-" + std::to_string(::getpid()));
    SweepPlan plan;
    plan.settings.installDefaults();
    plan.accuracies = {0.5, 1, 1.5};
    plan.precisions = {0.3};
    plan.radii = {0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.75, 3};
    plan.targets = TargetPoints::fromPoints(kFive);
    plan.seed = 1;
    plan.jobs = static_cast<unsigned>(state.range(0));
    const PlannedSweep planned = planSweep(plan);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir);
        state.ResumeTiming();
        runSweep(planned, dir, {});
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_Sweep)->Arg(1)->Arg(2)->ArgName("jobs")->Unit(benchmark::kMillisecond)->UseRealTime();

std::uint64_t bytesBelow(const fs::path& dir) {
    std::uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) bytes += entry.file_size();
    }
    return bytes;
}

// A sweep and its summary as `sweep --keep summary --no-figures` runs them:
// participants classified in memory, only snapshots, fixation points and tables
// written. Arguments: participants, accuracies, radii, threads. Counter diskMiB:
// the bytes the sweep leaves.
void BM_SweepKeepSummary(benchmark::State& state) {
    const fs::path dir =
        fs::temp_directory_path() / ("tivara-bench-lean-" + std::to_string(::getpid()));
    Config settings;
    settings.installDefaults();
    settings.set("simulationSettings", "sampleSize", std::to_string(state.range(0)));
    SweepPlan plan;
    plan.settings = settings;
    for (long a = 0; a < state.range(1); ++a) plan.accuracies.push_back(0.25 + 0.125 * a);
    plan.precisions = {0.3};
    for (long r = 0; r < state.range(2); ++r) plan.radii.push_back(0.25 + 0.125 * r);
    plan.targets = TargetPoints::fromPoints(kFive);
    plan.seed = 1;
    plan.jobs = static_cast<unsigned>(state.range(3));
    plan.keepParticipantFiles = false;
    const PlannedSweep planned = planSweep(plan);
    std::uint64_t disk = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir);
        state.ResumeTiming();
        const SweepResult result = runSweep(planned, dir, {});
        std::vector<SimulationFolder> folders;
        for (std::size_t k = 0; k < result.simulationDirs.size(); ++k) {
            folders.push_back(readSimulationFolder(result.simulationDirs[k], nullptr, false));
            for (std::size_t i = 0; i < result.counted[k].size(); ++i) {
                folders.back().participants[i].counts = result.counted[k][i];
            }
        }
        const Summary summary = summarizeFolders(folders, plan.jobs);
        fs::create_directories(dir / "Summary");
        writeSharesTable(dir / "Summary" / "shares.csv", summary);
        writeConfusionTable(dir / "Summary" / "confusion.csv", summary);
        writeAgreementTable(dir / "Summary" / "agreement.csv", summary);
        writeRecommendationTable(dir / "Summary" / "recommendation.csv", summary, std::nullopt);
        disk = bytesBelow(dir);
    }
    state.counters["diskMiB"] = static_cast<double>(disk) / (1024.0 * 1024.0);
    fs::remove_all(dir);
}
BENCHMARK(BM_SweepKeepSummary)
    ->Args({300, 20, 30, 2})
    ->Args({300, 1, 30, 1})
    ->Args({300, 1, 30, 2})
    ->ArgNames({"participants", "accuracies", "radii", "jobs"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace tivara

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(tivara::simulationFolder(), ec);
    return 0;
}
