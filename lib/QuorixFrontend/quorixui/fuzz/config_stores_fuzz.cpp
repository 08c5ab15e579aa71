// Fuzz target of the four settings files read at start-up: the input is split at 0x1E bytes into
// general.json, graphics.json, sound.json and controls.json (a missing part leaves no file), then
// the program's tabs are built and loaded. Whatever the files hold, loading must not throw.
#include "fuzz_target.h"

#include "quorixui/config_registry.h"
#include "quorixui/config_tabs.h"
#include "quorixui/graphics_tab.h"
#include "quorixui/ui_tasks.h"

#include "guestos/renderer_context.h"
#include "quorix/paths.h"
#include "quorixinput/input_state.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// Writes one fuzz input out as settings files in a scratch folder, points the config path there,
// then builds the four tabs and finalizes the registry, aborting on any exception. The folder and
// the stores outlive a call, so each run empties the folder and resets the stores before loading,
// to keep one input's settings from carrying over into the next. The seeds are joined with the
// same separator, which gives the fuzzer a start with several parts.
constexpr char separator = '\x1e';
constexpr const char* files[] = {"general.json", "graphics.json", "sound.json", "controls.json"};

// The path is fixed on the first call and reused by later ones; the process id keeps fuzzers
// running side by side apart.
const fs::path& data_folder() {
    static ScratchFolder scratch{scratch_root() / ("quorixui_config_fuzz_" + std::to_string(::getpid()))};
    return scratch.path;
}

void reset_stores() {
    // Repeats until a pass reports 0, so tasks queued by other tasks are run as well, before the
    // state below is reset.
    while (quorixui::run_ui_tasks() != 0) {
    }
    quorixui::config::reset_config_registry();
    quorixui::config::reset_general_tab_state();
    quorixui::config::reset_graphics_tab_state();
    guestos::renderer::set_graphics_config(guestos::renderer::GraphicsConfig{});
    quorixinput::reset_input_state();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& folder = data_folder();
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    quorix::set_config_path(folder);

    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (std::size_t i = 0; i < std::size(files) && !rest.empty(); ++i) {
        // The last file takes the rest, further separators included. With ^ for the separator,
        // "a^^b" gives general.json "a", an empty graphics.json and sound.json "b", but no
        // controls.json; "a^" gives general.json only.
        const std::size_t end = i + 1 < std::size(files) ? rest.find(separator) : std::string_view::npos;
        const std::string_view part = rest.substr(0, end);
        std::ofstream(folder / files[i], std::ios::binary)
            .write(part.data(), static_cast<std::streamsize>(part.size()));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }

    reset_stores();
    try {
        quorixui::config::create_general_tab({true, false, false}, "General");
        quorixui::config::create_graphics_tab("Graphics");
        quorixui::config::create_controls_tab("Controls");
        quorixui::config::create_sound_tab("Sound");
        quorixui::config::finalize();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "loading the settings files threw: %s\n", e.what());
        // The abort turns the exception into a crash, which the fuzzer reports with its input.
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "loading the settings files threw a non-standard exception\n");
        std::abort();
    }
    reset_stores();
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    // The seeds go from well-formed settings, through wrong types and a cut-off array, to a number
    // beyond double's range in an input of just two parts.
    const std::string seeds[] = {
        std::string(R"({"debug_mode":false,"rumble_strength":25,"joystick_deadzone":5,"background_input_mode":"On"})") +
            separator +
            R"({"res_option":"Auto","wm_option":"Windowed","ds_option":0,"rr_option":"Manual","rr_manual_value":144,)"
            R"("msaa_option":"MSAA4X","hr_option":"Expand","api_option":"Vulkan","hpfb_option":"On"})" +
            separator + R"({"main_volume":100})" + separator + R"({"profiles":[],"assignments":{},"mappings":{}})",
        std::string(R"({"rumble_strength":-3.5})") + separator + R"({"ds_option":-1.5,"res_option":7})" + separator +
            R"({"main_volume":"loud"})" + separator + "[1,2",
        std::string("{}") + separator + R"({"ds_option":"4","rr_manual_value":1e999})",
    };
    std::vector<std::vector<std::uint8_t>> out;
    for (const std::string& s : seeds)
        out.emplace_back(s.begin(), s.end());
    return out;
}
