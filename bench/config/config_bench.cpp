// Reading a settings text with many sections, and a value with many
// per-cent references: both must stay linear in the size of the text.
#include <benchmark/benchmark.h>

#include <string>

#include "config/settings.h"

namespace tivara {
namespace {

// The default sections, then `extra` sections of two keys each.
std::string manySections(long extra) {
    Config defaults;
    defaults.installDefaults();
    std::string text = defaults.toIni("\n");
    for (long i = 0; i < extra; ++i) {
        const std::string n = std::to_string(i);
        text.append("[extra").append(n).append("]\nname = section ").append(n);
        text.append("\nvalue = %(name)s\n\n");
    }
    return text;
}

void BM_ParseManySections(benchmark::State& state) {
    const std::string text = manySections(state.range(0));
    for (auto _ : state) {
        Config config = Config::parse(text, "bench.ini");
        benchmark::DoNotOptimize(config.value("generalSettings", "title"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["sections"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ParseManySections)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One key referring to 1000 others in one section of 1000 keys.
void BM_ValueWithManyReferences(benchmark::State& state) {
    Config config;
    std::string all;
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        config.set("s", "k" + n, "v" + n);
        all.append("%(k").append(n).append(")s");
    }
    config.set("s", "all", all);
    for (auto _ : state) benchmark::DoNotOptimize(config.value("s", "all"));
}
BENCHMARK(BM_ValueWithManyReferences)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tivara
BENCHMARK_MAIN();
