// Costs of the shortest decimal form, of reading and writing large tables (numbers and
// text fields) and of digests.
#include <benchmark/benchmark.h>

#include <charconv>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/number.h"
#include "common/numfmt.h"
#include "common/sha256.h"
#include "common/table.h"

namespace tivara {
namespace {

constexpr int kRows = 1000000;

std::vector<double> randomCoordinates(std::size_t n) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> u(-100.0, 600.0);
    std::vector<double> v(n);
    for (double& x : v) x = u(rng);
    return v;
}

void BM_ShortestRandomDouble(benchmark::State& state) {
    const auto values = randomCoordinates(4096);
    std::string out;
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        appendShortest(out, values[i++ & 4095]);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ShortestRandomDouble);

void BM_ShortestSmallWhole(benchmark::State& state) {
    const double values[] = {1.0, -1.0, 0.0, 2.0, 30.0, 3.0, 4.0, 17.0};
    std::string out;
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        appendShortest(out, values[i++ & 7]);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ShortestSmallWhole);

struct TempFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("tivara-bench-" + std::to_string(std::random_device{}()));
    TempFolder() { std::filesystem::create_directories(path); }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Exported positions: shortest forms of 16 and 17 digits, read as a gaze
// file's fields are.
void BM_ReadLongDecimal(benchmark::State& state) {
    const auto values = randomCoordinates(4096);
    std::vector<std::string> texts;
    for (const double v : values) texts.push_back(shortestDouble(v));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(readNumber(texts[i++ & 4095]).value);
}
BENCHMARK(BM_ReadLongDecimal);

// The same texts through std::from_chars, which readNumber leaves them to
// where long double has no 64 bits.
void BM_FromCharsLongDecimal(benchmark::State& state) {
    const auto values = randomCoordinates(4096);
    std::vector<std::string> texts;
    for (const double v : values) texts.push_back(shortestDouble(v));
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& text = texts[i++ & 4095];
        double value = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_FromCharsLongDecimal);

// A participant file: vpn, run, X, Y, Original_AOI, Ellipse, Found_AOI_rad_2.0;
// with `background` formatted and written on a second thread.
void writeParticipantFile(const std::filesystem::path& file, int rows, bool background = false) {
    const auto xs = randomCoordinates(8192);
    TableWriter w(file, ',', background);
    w.header({"vpn", "run", "X", "Y", "Original_AOI", "Ellipse", "Found_AOI_rad_2.0"});
    for (int r = 0; r < rows; ++r) {
        w.number(1.0);
        w.number(static_cast<double>(1 + r % 10));
        w.number(xs[r & 8191]);
        w.number(xs[(r + 4000) & 8191]);
        w.number(static_cast<double>(1 + r % 5));
        w.number(static_cast<double>(r & 1));
        w.number(static_cast<double>(r % 6 - 1));
        w.endRow();
    }
    w.commit();
}

void BM_ReadMillionRowsSevenColumns(benchmark::State& state) {
    TempFolder dir;
    const auto file = dir.path / "vpn1.csv";
    writeParticipantFile(file, kRows);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    for (auto _ : state) {
        const Table t = readTable(file, ',');
        benchmark::DoNotOptimize(t.rows);
    }
}
BENCHMARK(BM_ReadMillionRowsSevenColumns)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Argument 1: in the background; the time is the caller's thread's, so it
// shows what the rows' maker is spared (real time: the whole).
void BM_WriteMillionRowsSevenColumns(benchmark::State& state) {
    TempFolder dir;
    const auto file = dir.path / "vpn1.csv";
    for (auto _ : state) writeParticipantFile(file, kRows, state.range(0) != 0);
}
BENCHMARK(BM_WriteMillionRowsSevenColumns)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// A million rows of short text fields (names, codes as written), the writer's
// check for quotes on every field: the path of tables whose cells are text.
void BM_WriteMillionRowsTextFields(benchmark::State& state) {
    TempFolder dir;
    const auto file = dir.path / "hits.csv";
    const std::string names[] = {"LeftEye", "RightEye", "Nose", "Mouth", "-1.0", "2.0"};
    for (auto _ : state) {
        TableWriter w(file);
        w.header({"participant", "stimulus", "aoi", "found", "code", "radius", "note"});
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < 7; ++c) w.text(names[(r + c) % 6]);
            w.endRow();
        }
        w.commit();
    }
}
BENCHMARK(BM_WriteMillionRowsTextFields)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Every input file of an output folder is digested: a 60 MB gaze file each analysis.
void BM_Sha256(benchmark::State& state) {
    std::string bytes(std::size_t{8} << 20, '\0');
    std::mt19937_64 rng(3);
    for (char& c : bytes) c = static_cast<char>(rng());
    for (auto _ : state) {
        Sha256 hash;
        hash.add(bytes);
        benchmark::DoNotOptimize(hash.hex());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tivara

BENCHMARK_MAIN();
