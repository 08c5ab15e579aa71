// The cost of loading controls.json by its number of profiles (each with no mappings of its own,
// so that it takes the defaults): the time per profile stays flat as the file grows.
#include "quorixinput/quorixinput.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void LoadControls(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const fs::path path = fs::temp_directory_path() /
                          ("quorix_controls_bench_" + std::to_string(count) + "_" +
                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".json");
    {
        std::ofstream out(path);
        out << R"({"version":3,"controllers":[],"profiles":[)";
        for (std::size_t i = 0; i < count; ++i) {
            out << (i == 0 ? "" : ",") << R"({"key":"pad_)" << i
                << R"(","name":"Pad","device":"Keyboard","custom":true})";
        }
        out << "]}";
    }
    for (auto _ : state) {
        state.PauseTiming();
        quorixinput::reset_input_state();
        state.ResumeTiming();
        benchmark::DoNotOptimize(quorixinput::load_input_profiles(path));
    }
    state.SetComplexityN(state.range(0));
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    fs::remove(path);
}
BENCHMARK(LoadControls)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
