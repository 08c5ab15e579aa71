// The cost of loading controls.json by its number of profiles (each with no mappings of its own,
// so that it takes the defaults), with the load's growth fitted to the number, and of saving them
// again, whose time follows the size of the file written.
#include "quorixinput/quorixinput.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path write_profiles(std::size_t count) {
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
    return path;
}

void LoadControls(benchmark::State& state) {
    const fs::path path = write_profiles(static_cast<std::size_t>(state.range(0)));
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

// Each save follows a change of one binding, so that each writes the file.
void SaveControls(benchmark::State& state) {
    const fs::path path = write_profiles(static_cast<std::size_t>(state.range(0)));
    quorixinput::reset_input_state();
    quorixinput::load_input_profiles(path);
    const int profile = quorixinput::find_input_profile("pad_0");
    bool saved = true;
    std::int32_t key = 4;
    for (auto _ : state) {
        state.PauseTiming();
        quorixinput::set_input_binding(profile, quorixinput::GameInput::A, 0,
                                       {quorixinput::input_type_keyboard, key++ % 200 + 4});
        state.ResumeTiming();
        saved = quorixinput::save_input_profiles(path) && saved;
    }
    if (!saved)
        state.SkipWithError("the profiles were not saved");
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    std::error_code ec;
    for (const char* suffix : {"", ".bak"})
        fs::remove(path.string() + suffix, ec);
}
BENCHMARK(SaveControls)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
