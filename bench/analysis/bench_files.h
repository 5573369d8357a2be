#pragma once
// What the analysis benchmarks share: a folder of generated inputs that lives
// for the whole run, and a main that can also just write those inputs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace tivara::bench {

// A new folder under the temporary folder, removed at the end.
class BenchFolder {
  public:
    explicit BenchFolder(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() /
               (name + "_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
        std::filesystem::create_directories(dir_);
    }
    ~BenchFolder() { std::filesystem::remove_all(dir_); }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::filesystem::path& path() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

// `program FLAG PATH [N]` calls make(PATH, N or `samples`) and ends; anything
// else runs the benchmarks.
inline int benchMain(int argc, char** argv, const char* flag, std::size_t samples,
                     const std::function<void(const char*, std::size_t)>& make) {
    if (argc >= 3 && std::strcmp(argv[1], flag) == 0) {
        make(argv[2], argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : samples);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tivara::bench
