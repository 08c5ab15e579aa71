// Program entry: where output goes, the crash reporters, audio, the controller database, the
// game's registration, input defaults and settings, the boot choice, the callback tables and the
// runtime's start.
#include "audio_output.h"
#include "data_folder_lock.h"
#include "default_bindings.h"
#include "diagnostics.h"
#include "entry_callbacks.h"
#include "entry_options.h"
#include "game_report.h"
#include "game_report_words.h"
#include "mod_wiring.h"
#include "program_build.h"
#include "render_context.h"
#include "shutdown_signals.h"
#include "start_watch.h"
#include "switches.h"
#include "texture_pack_mods.h"
#include "ui_wiring.h"
#include "window_callbacks.h"

#include "guestos/audio_interface.h"
#include "guestos/si.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/crash_reporter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/switches.h"
#include "quorix/game_registry.h"
#include "quorix/game_start.h"
#include "quorix/mods/facades.h"
#include "quorix/paths.h"
#include "quorix/start.h"
#include "quorixinput/controller_db.h"
#include "quorixinput/quorixinput.h"
#include "quorixui/prism_context.h"
#include "quorixui/program_config.h"
#include "quorixui/theme.h"
#include "rsp/rsp.h"
#include "tvn2/registration.h"
#include "tvn2/section_table.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

const quorix::Version program_version{0, 1, 0, ""};
std::vector<quorix::GameEntry> supported_games;

// Started with standard output or error closed, the program writes what would go there to its log
// file in the data folder; when that cannot be made they go nowhere (never to a file opened
// later). The line that says why, and the stream still open to take it (null: nothing to say).
struct OutputNote {
    std::FILE* stream = nullptr;
    std::string text;
};

// The data folder, found once at the start; none when the working folder cannot be searched for
// "portable.txt" or no home folder is known, which the player is told in one sentence.
std::optional<std::filesystem::path> find_data_folder() {
    std::string text;
    try {
        return quorixui::get_app_folder_path();
    } catch (const std::filesystem::filesystem_error& e) {
        const std::string where = e.path1().empty()
                                      ? std::string("its working folder cannot be found")
                                      : "its working folder \"" + platform::path_text(e.path1().parent_path()) +
                                            "\" cannot be searched for \"portable.txt\"";
        text = "The program cannot start: " + where + " (" + e.code().message() + "); start it from another folder.";
    } catch (const platform::NoDataFolder& e) {
        text = std::string("The program cannot start: ") + e.what() + ".";
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    quorixui::message_box(text.c_str());
    return std::nullopt;
}

OutputNote choose_output(bool show_console, const std::filesystem::path& folder) {
    if (show_console) {
        platform::open_console();
        return {};
    }
    const bool out = platform::stdout_usable();
    const bool err = platform::stderr_usable();
    if (out && err) {
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path log = folder / (quorixui::programconfig::get_program_id() + ".log");
    std::string problem;
    if (platform::redirect_closed_std_streams(log, &problem) || (!out && !err)) {
        return {};
    }
    return {out ? stdout : stderr, "[jtn] the log file " + platform::path_text(log) + " cannot be written (" + problem +
                                       "); standard " + (out ? "error" : "output") + " goes nowhere\n"};
}

void load_controller_mappings() {
    quorixinput::load_controller_database(quorixui::get_program_path() / quorixinput::controller_database_file);
}

quorix::StartCallbacks callback_tables() {
    quorix::StartCallbacks cb;
    cb.rsp.get_ucode_for_task = &choose_rsp_ucode;
    cb.renderer.create_render_context = &create_render_context;
    cb.audio.queue_samples = &enqueue_stereo_samples;
    cb.audio.get_frames_remaining = &queued_audio_frames;
    cb.audio.set_frequency = &request_audio_rate;
    cb.input.poll_input = &quorixinput::poll_inputs;
    cb.input.get_input = &quorixinput::get_input;
    cb.input.set_rumble = &quorixinput::set_rumble;
    cb.input.get_connected_device_info = &get_connected_device_info;
    cb.graphics = graphics_callbacks();
    install_build_input(cb.graphics);
    cb.events.vi_callback = &quorixinput::update_rumble;
    cb.error.show_error_message_box = &quorixui::message_box;
    cb.threads.get_game_thread_name = &name_game_thread;
    install_game_report(cb, game_report_words);
    return cb;
}

// The program from its first step to the status it ends with.
int run_program(int argc, char** argv) {
    install_quit_signal_handling();
    const bool show_console = has_show_console(argc, argv);
    quorixui::programconfig::set_program_name("Torvane 2: Quorixiled");
    quorixui::programconfig::set_program_id(program_id());
    // Its boxes are titled with the program's name.
    start_start_watch();
    const std::optional<std::filesystem::path> data_folder = find_data_folder();
    if (!data_folder || !make_data_folder(*data_folder)) {
        return 1;
    }
    const OutputNote output_note = choose_output(show_console, *data_folder);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    if (output_note.stream != nullptr) {
        std::fputs(output_note.text.c_str(), output_note.stream);
    }
    std::fprintf(stderr, "[jtn] main start\n");

    platform::install_crash_reporter();
    platform::request_fine_timer_resolution();
    arm_renderdoc_capture();

    SDL_SetMainReady();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        std::fprintf(stderr, "SDL audio could not start: %s\n", SDL_GetError());
    }
    reset_audio(32000);
    load_controller_mappings();

    guestos::set_dac_rounding(true);
    guestos::set_pak_in_own_image(true);

    register_build_microcode();
    install_build_shutdown_pause();
    supported_games.push_back(registered_game());
    for (const quorix::GameEntry& game : supported_games) {
        quorix::register_game(game);
    }
    if (!claim_data_folder(*data_folder)) {
        return 1; // another copy runs on it: nothing here may be written
    }
    quorix::set_config_path(*data_folder);
    quorix::register_section_table(tvn2::section_table_data());

    quorixui::register_primary_font("InterVariable.ttf", "Inter Variable");
    install_ui_hooks(supported_games);
    install_input_hooks();
    quorixinput::set_single_player_mode(false);
    quorixinput::set_player_count_range(1, 4);
    set_default_bindings();

    create_settings_tabs();
    // Before the runtime's first scan of the mods folder.
    quorix::mods::with_mod_context(register_texture_pack_mods);
    install_mod_loading_hooks();

    const std::optional<std::filesystem::path> autoboot =
        autoboot_rom(platform::switch_value(entry_switches::autoboot));
    if (autoboot) {
        const quorix::RomCheckResult result = quorix::select_rom(*autoboot, tvn2::game_id);
        if (result != quorix::RomCheckResult::Good) {
            // Told in a box too: whoever started the program on this file may have no terminal.
            const std::string text = quorix::rom_check_message(result);
            std::fprintf(stderr, "JTN_AUTOBOOT ROM validation failed (err=%d) for %s.\n", static_cast<int>(result),
                         autoboot->string().c_str());
            quorixui::message_box(text.c_str());
            exit_error("%s\n", text.c_str());
        }
    } else {
        register_launcher_setup();
    }

    const quorix::StartCallbacks tables = callback_tables();
    if (autoboot) {
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            quorix::start_game(tvn2::game_id, "");
        }).detach();
    }
    start_diagnostics();

    std::fprintf(stderr, "[jtn] calling quorix::start...\n");
    WindowHandle window{nullptr, 0xFFFFFFFFu};
    const int exit_status = quorix::start(program_version, window, tables);
    std::fprintf(stderr, "[jtn] quorix::start returned\n");
    quorixui::stop_dialog_thread();
    // Ends the mod settings' save thread before static destruction.
    quorix::mods::shutdown_mod_context();
    return exit_status;
}

} // namespace

int main(int argc, char** argv) {
    const int status = run_program(argc, argv);
    // A shutdown that another thread runs (after the loss of the display, or the last resort of
    // one held after a quit signal or a close) ends the process itself once the saves are
    // written: main's return would end it under that thread.
    claim_process_end_for_main();
    return status;
}
