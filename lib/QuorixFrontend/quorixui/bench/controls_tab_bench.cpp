// The Controls tab of the settings by the number of custom profiles in controls.json: opening it and
// closing it again with Escape (the first time in a run and later), a frame drawn while it is shown,
// and the UI's shutdown after it was shown (what Exit waits for). The real UI state, config modal and pages, on a
// renderer that records nothing; keys go through the input layer and the frame loop as a player's do.
// It ends with one line: the first open and close with 100,000 profiles against that with 10.
#include "quorixui/assign_players_modal.h"
#include "quorixui/config_registry.h"
#include "quorixui/config_tabs.h"
#include "quorixui/graphics_tab.h"
#include "quorixui/menu_input.h"
#include "quorixui/prompt.h"
#include "quorixui/ui_context.h"
#include "quorixui/ui_state.h"
#include "quorixui/ui_tasks.h"
#include "quorixui_testing/null_ui_renderer.h"
#include "quorixui_testing/sdl_test_events.h"

#include "quorix/paths.h"
#include "quorixinput/events.h"
#include "quorixinput/host_hooks.h"
#include "quorixinput/input_state.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The UI as the program starts it, on a data folder whose controls.json holds `profiles` custom
// keyboard profiles with no mappings of their own.
class Ui {
public:
    explicit Ui(std::size_t profiles) {
        folder_ =
            fs::temp_directory_path() / ("quorix_controls_tab_bench_" +
                                         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(folder_);
        {
            std::ofstream out(folder_ / "controls.json");
            out << R"({"version":3,"controllers":[],"profiles":[)";
            for (std::size_t i = 0; i < profiles; ++i) {
                out << (i == 0 ? "" : ",") << R"({"key":"pad_)" << i << R"(","name":"Pad )" << i
                    << R"(","device":"Keyboard","custom":true})";
            }
            out << "]}";
        }
        quorix::set_config_path(folder_);
        quorixinput::reset_input_state();
        quorixui::register_primary_font("InterVariable.ttf", "Inter Variable");
        quorixui::set_ui_renderer_factory(&quorixui_testing::make_null_ui_renderer);
        quorixui::config::reset_config_registry();
        quorixui::config::set_config_page_builders({});
        quorixui::config::create_general_tab({.rumble = true, .gyro = false, .mouse = false}, "General");
        quorixui::config::create_graphics_tab("Graphics");
        quorixui::config::create_controls_tab("Controls");
        quorixui::config::create_sound_tab("Sound");
        quorixui::config::finalize();
        quorixui::UiFrontendHooks hooks;
        hooks.init_prompt_context = &quorixui::init_prompt_context;
        hooks.init_assign_players_modal = &quorixui::init_assign_players_modal;
        hooks.init_config_modal = &quorixui::config::init_modal;
        hooks.get_config_modal_context = &quorixui::config::get_modal_context;
        hooks.open_config_modal = &quorixui::config::open_modal;
        quorixui::set_frontend_hooks(hooks);
        quorixui::init_ui(nullptr, nullptr);

        quorixinput::InputHostHooks input;
        quorixui::set_ui_input_hooks(input);
        quorixinput::set_host_hooks(input);
    }
    ~Ui() {
        quorixinput::set_host_hooks({});
        stop();
        quorixui::config::reset_config_registry();
        quorixui::config::reset_general_tab_state();
        quorixui::config::reset_graphics_tab_state();
        quorixui::set_ui_renderer_factory(nullptr);
        quorixinput::reset_input_state();
        quorix::set_config_path({});
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    // The UI's shutdown as the renderer's hook runs it at exit.
    static void stop() { quorixui_testing::stop_ui(); }

    static void frame() { quorixui::draw_ui(nullptr, nullptr); }
    // The Controls tab shown, as the launcher's Controls entry shows it, and its first frames drawn.
    static void open_controls() {
        quorixui::config::set_tab("controls");
        quorixui::config::open_modal();
        frame();
        frame();
    }
    // Escape pressed and let go, a frame each, which closes the settings.
    static void press_escape() {
        for (const bool down : {true, false}) {
            SDL_Event e = sdl_test_events::key_event(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, down);
            quorixinput::handle_event(nullptr, &e);
            frame();
        }
    }

private:
    fs::path folder_;
};

// The first time in a run: the page also makes the per-player keyboard profiles, which the close saves.
void FirstOpenAndCloseControlsTab(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto ui = std::make_unique<Ui>(static_cast<std::size_t>(state.range(0)));
        state.ResumeTiming();
        Ui::open_controls();
        Ui::press_escape();
        state.PauseTiming();
        if (quorixui::is_context_shown(quorixui::config::get_modal_context()))
            state.SkipWithError("Escape left the settings open");
        ui.reset();
        state.ResumeTiming();
    }
}

void OpenAndCloseControlsTab(benchmark::State& state) {
    Ui ui(static_cast<std::size_t>(state.range(0)));
    Ui::open_controls(); // past the first time
    Ui::press_escape();
    for (auto _ : state) {
        Ui::open_controls();
        Ui::press_escape();
        if (quorixui::is_context_shown(quorixui::config::get_modal_context()))
            state.SkipWithError("Escape left the settings open");
    }
}

void FrameWithControlsTabShown(benchmark::State& state) {
    Ui ui(static_cast<std::size_t>(state.range(0)));
    Ui::open_controls();
    for (auto _ : state)
        Ui::frame();
}

void ShutdownAfterControlsTab(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto ui = std::make_unique<Ui>(static_cast<std::size_t>(state.range(0)));
        Ui::open_controls();
        Ui::press_escape();
        state.ResumeTiming();
        ui->stop();
        state.PauseTiming();
        ui.reset();
        state.ResumeTiming();
    }
}

// Each iteration starts a UI anew (not timed), so these run a fixed few times. The first open and
// close with 10 profiles is the measure the one with 100,000 is held against (see main).
BENCHMARK(FirstOpenAndCloseControlsTab)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAndCloseControlsTab)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameWithControlsTabShown)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ShutdownAfterControlsTab)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The console's report, and the mean time per iteration of each size of the first open and close.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred &&
                run.run_name.function_name == "FirstOpenAndCloseControlsTab") {
                first_open[run.run_name.args] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }
    std::map<std::string, double> first_open; // by the profile count, in the benchmark's time unit
};

} // namespace

// After the table, the first open and close with 100,000 profiles as a multiple of that with 10, a
// figure that does not hang on the machine's speed. The close saves controls.json, whose cost grows
// with the profiles and is nearly all of the time with 100,000, so the figure is well above 1; a
// slowdown shows as a larger one.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto few = reporter.first_open.find("10");
    const auto many = reporter.first_open.find("100000");
    if (few != reporter.first_open.end() && many != reporter.first_open.end() && few->second > 0) {
        std::printf("FirstOpenAndCloseControlsTab: 100,000 profiles take %.2f times as long as 10 "
                    "(%.1f ms against %.1f ms)\n",
                    many->second / few->second, many->second, few->second);
    } else {
        std::printf("FirstOpenAndCloseControlsTab: the ratio of 100,000 profiles to 10 needs both runs "
                    "(a --benchmark_filter left one out, or one failed)\n");
    }
    return 0;
}
