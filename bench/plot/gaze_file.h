#pragma once
// The gaze data file of the plot benchmarks: 1,000,000 samples in clouds
// around five points of the face, coloured by 5 source values (X,Y,Original_AOI).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace tivara::bench {

inline constexpr int kGazeSamples = 1'000'000;

// X,Y,Original_AOI: clouds around five points of the face, written once.
inline const std::filesystem::path& gazeFile() {
    namespace fs = std::filesystem;
    static const fs::path file = [] {
        const fs::path f = fs::temp_directory_path() / "tivara_gaze_bench_1M.csv";
        if (fs::exists(f)) return f;
        std::mt19937_64 rng(1);
        std::normal_distribution<double> spread(0.0, 25.0);
        const double cx[] = {155.5, 290, 225, 222, 222};
        const double cy[] = {229.5, 234.5, 300, 340, 192};
        std::ofstream out(f);
        out << "X,Y,Original_AOI\n";
        char line[96];
        for (int i = 0; i < kGazeSamples; ++i) {
            const int k = (i / 1000) % 5;
            std::snprintf(line, sizeof line, "%.4f,%.4f,%d\n", cx[k] + spread(rng),
                          cy[k] + spread(rng), k + 1);
            out << line;
        }
        return f;
    }();
    return file;
}

}  // namespace tivara::bench
