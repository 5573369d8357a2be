// The hit table and the metrics of a large recording: 1 000 000 samples,
// 5 AOIs, 3 radii, 10 participants × 2 stimuli.
//
//   hits_bench                              the benchmarks
//   hits_bench --make-recording DIR [N]     writes recording.csv, targets.csv
//                                           and stimuli.csv into DIR, for timing
//                                           `tivara-cli hits` and `metrics` as
//                                           whole processes

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "analysis/metrics.h"
#include "bench_files.h"
#include "common/table.h"

namespace fs = std::filesystem;
using namespace tivara;

namespace {

// One million rows: each participant gets 100,000 consecutive rows, split 50,000 for stimulus A
// and 50,000 for stimulus B. That gives P1 to P10, 20 groups in all.
constexpr std::size_t kSamples = 1'000'000;
// kX, kY and kNames are parallel arrays indexed 0 to 4. Both targets.csv and the in-memory request
// read them, so the file on disk and the AOIs in the request describe the same points.
const double kX[] = {230.25, 370.4, 300.0, 300.0, 300.0};
const double kY[] = {301.0, 301.0, 380.0, 450.0, 220.0};
const char* const kNames[] = {"LeftEye", "RightEye", "Nose", "Mouth", "Forehead"};

// An export-like recording: time in ms at 120 Hz, participant, stimulus,
// position, validity; the gaze dwells on one point for 30 samples, then moves on.
void makeRecording(const fs::path& dir, std::size_t samples) {
    // The fixed seed makes the recording identical on every run, so timings compare like with
    // like.
    std::mt19937_64 random(7);
    std::normal_distribution<double> spread(0.0, 20.0);
    // Six outcomes: 0 to 4 pick a face target and 5 means the gaze is off the face, so about one
    // dwell in six is off the face.
    std::uniform_int_distribution<int> next(0, 5);
    TableWriter out(dir / "recording.csv");
    out.header({"time", "participant", "stimulus", "X", "Y", "valid"});
    int target = 0;
    std::string participant = "P";
    for (std::size_t i = 0; i < samples; ++i) {
        // A new target every 30 samples; at 120 Hz that is a dwell of 250 ms.
        if (i % 30 == 0) target = next(random);
        // Time restarts at zero with each 50,000-row block, one per participant and stimulus. The
        // last row of a block gets 49,999 × 8.333 ≈ 416,658 ms.
        out.number(static_cast<double>(i % 50'000) * 8.333);
        // Cutting back to the leading "P" and appending reuses one string. Row 0 gives P1, row
        // 100,000 gives P2 and row 999,999 gives P10.
        participant.resize(1);
        participant += std::to_string(1 + i / 100'000);
        out.text(participant);
        // Within each participant's 100,000 rows, the first half is stimulus A and the second half
        // is stimulus B.
        out.text((i / 50'000) % 2 == 0 ? "A" : "B");
        // The point (600, 100) lies far from all five targets.
        if (target == 5) {  // off the face
            out.number(600.0 + spread(random));
            out.number(100.0 + spread(random));
        } else {
            out.number(kX[target] + spread(random));
            out.number(kY[target] + spread(random));
        }
        // Rows whose index is a multiple of 97 are written as invalid: rows 0, 97, 194 and so on,
        // 10,310 of the million.
        out.integer(i % 97 == 0 ? 0 : 1);
        out.endRow();
    }
    out.commit();
    TableWriter targets(dir / "targets.csv");
    targets.header({"x", "y", "name"});
    for (int k = 0; k < 5; ++k) {
        targets.number(kX[k]);
        targets.number(kY[k]);
        targets.text(kNames[k]);
        targets.endRow();
    }
    targets.commit();
    TableWriter map(dir / "stimuli.csv");
    map.header({"stimulus", "targets", "ellipse"});
    // Both stimuli use the same targets file, with an ellipse written as the same four numbers as
    // the FaceEllipse in request().
    for (const char* s : {"A", "B"}) {
        map.text(s);
        map.text("targets.csv");
        map.text("300 335 150.75 225");
        map.endRow();
    }
    map.commit();
}

// folder is declared before dir, so it exists when dir copies its path. The constructor body then
// fills it, and the folder is removed when the static Fixture is destroyed.
struct Fixture {
    bench::BenchFolder folder{"tivara_hits_bench"};
    fs::path dir = folder.path();
    Fixture() { makeRecording(dir, kSamples); }
};

// Created on first call. The recording is therefore written once, before the first timed loop, and
// shared by both benchmarks.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// 1, 1.5 and 2 degrees at 131 cm, as pixels.
HitsRequest request() {
    HitsRequest r;
    r.gaze = fixture().dir / "recording.csv";
    r.xColumn = std::string("X");
    r.yColumn = std::string("Y");
    // A row counts as valid only by its "valid" column, against the "1" that makeRecording writes
    // for valid rows.
    r.format.valid = parseValidityTest("valid", "1");
    r.format.set = true;
    r.radiiDegrees = {1.0, 1.5, 2.0};
    // Grouping by participant and stimulus matches the 10 × 2 blocks of the recording.
    r.by = {"participant", "stimulus"};
    r.perStimulus = true;
    for (const char* s : {"A", "B"}) {
        StimulusAois a;
        a.stimulus = std::string(s);
        a.targets.assign(
            {{kX[0], kY[0]}, {kX[1], kY[1]}, {kX[2], kY[2]}, {kX[3], kY[3]}, {kX[4], kY[4]}});
        a.names.assign(std::begin(kNames), std::end(kNames));
        a.ellipse = FaceEllipse{{300, 335}, 150.75, 225.0};
        // These are the three degree radii already in pixels, in the same order as radiiDegrees.
        // For example 57.96 / 2 ≈ 28.98 ≈ 28.97.
        a.radiiPx = {28.97, 43.46, 57.96};
        r.stimuli.push_back(a);
    }
    return r;
}

void BM_Hits(benchmark::State& state) {
    const HitsRequest r = request();
    for (auto _ : state) {
        // Every iteration overwrites the same hits.csv.
        const HitsSummary s = writeHits(r, fixture().dir / "hits.csv");
        benchmark::DoNotOptimize(s.counts.valid);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_Hits)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Metrics(benchmark::State& state) {
    const MetricsRequest m{request(), "time", 1.0, 100.0};
    for (auto _ : state) {
        const MetricsResult result = writeMetrics(m, fixture().dir);
        benchmark::DoNotOptimize(result.summary.counts.valid);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_Metrics)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return bench::benchMain(argc, argv, "--make-recording", kSamples,
                            [](const char* dir, std::size_t n) {
                                // makeRecording does not create DIR, so it is created here first.
                                fs::create_directories(dir);
                                makeRecording(dir, n);
                            });
}
