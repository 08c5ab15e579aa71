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
#include "render_context.h"
#include "shutdown_signals.h"
#include "test_pad.h"
#include "texture_pack_mods.h"
#include "ui_wiring.h"
#include "window_callbacks.h"

#include "guestos/audio_interface.h"
#include "guestos/si.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/crash_reporter.h"
#include "platform/files.h"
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

#ifdef TVN2_TEST_CARTRIDGE_IDENTITY
#include TVN2_TEST_CARTRIDGE_IDENTITY
#include <xxhash.h>

#include <fstream>
#include <iterator>
#include <optional>
#endif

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

#ifdef TVN2_TEST_CARTRIDGE_IDENTITY
// The test build runs on the synthetic cartridge: it registers that image in place of the
// supported ROM, under a program id of its own, so that its data folder (the stored ROM, saves and
// settings) is never the shipped program's, whose stored ROM it would otherwise delete as invalid.
// The cartridge's mutated images are the same game: when JTN_AUTOBOOT names one of them (as the
// generator writes it, big-endian), its digest is the one registered.
constexpr const char* program_id = "Tvn2QuorixiledCartridge";

std::uint32_t image_word(const std::vector<char>& bytes, std::uint32_t rom) {
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        v = v << 8 | static_cast<std::uint8_t>(bytes[rom + i]);
    }
    return v;
}

void put_image_word(std::vector<char>& bytes, std::uint32_t rom, std::uint32_t v) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        bytes[rom + i] = static_cast<char>(v >> (24 - 8 * i));
    }
}

// True when `bytes` are the registered image with exactly one fault that the generator's
// mutations write: a broken jump table entry or screen descriptor word, or one asset table word
// zeroed.
bool is_mutated_cartridge(std::vector<char> bytes) {
    namespace sites = tvn2_cartridge_identity::mutation_sites;
    const std::size_t table_end = sites::asset_table_rom + 4u * std::size_t{sites::asset_table_words};
    int faults = 0;
    for (const sites::Word& entry : sites::words) {
        if (entry.rom + 4u > bytes.size()) {
            return false;
        }
        if (image_word(bytes, entry.rom) != entry.value) {
            put_image_word(bytes, entry.rom, entry.value);
            ++faults;
        }
    }
    if (table_end > bytes.size()) {
        return false;
    }
    for (std::size_t r = 0; r < sites::asset_table_runs.size(); ++r) {
        const sites::Run& run = sites::asset_table_runs[r];
        const std::uint32_t end =
            r + 1 < sites::asset_table_runs.size() ? sites::asset_table_runs[r + 1].first : sites::asset_table_words;
        for (std::uint32_t k = run.first; k < end; ++k) {
            const std::uint32_t at = sites::asset_table_rom + 4u * k;
            const std::uint32_t word = image_word(bytes, at);
            if (word != run.value) {
                if (word != 0) {
                    return false;
                }
                put_image_word(bytes, at, run.value);
                ++faults;
            }
        }
    }
    return faults == 1 && XXH3_64bits(bytes.data(), bytes.size()) == tvn2_cartridge_identity::rom_hash;
}

// The digest of the image JTN_AUTOBOOT names when it is a mutated cartridge; 0 otherwise.
std::uint64_t mutated_autoboot_digest() {
    const char* path = std::getenv("JTN_AUTOBOOT");
    if (path == nullptr || *path == '\0') {
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize((bytes.size() + 3) & ~std::size_t{3}, 0);
    const std::uint64_t digest = XXH3_64bits(bytes.data(), bytes.size());
    if (digest == tvn2_cartridge_identity::rom_hash || !is_mutated_cartridge(std::move(bytes))) {
        return 0;
    }
    return digest;
}

quorix::GameEntry registered_game() {
    quorix::GameEntry entry = tvn2::game_entry();
    entry.rom_hash = tvn2_cartridge_identity::rom_hash;
    entry.internal_name = tvn2_cartridge_identity::header_name;
    entry.rom_size = static_cast<std::size_t>(tvn2_cartridge_identity::rom_size);
    if (const std::uint64_t mutated = mutated_autoboot_digest(); mutated != 0) {
        entry.rom_hash = mutated;
    }
    return entry;
}

// The test build's pad (JTN_TEST_PAD): attached at the first frame-loop update, once SDL's joystick
// subsystems run, then moved by its commands before each event pump.
std::optional<std::filesystem::path> test_pad_commands;

void update_gfx_with_test_pad(void* context) {
    attach_test_pad(*test_pad_commands); // only the first call attaches
    step_test_pad();
    update_gfx(context);
}

void install_test_pad(GraphicsCallbackTable& graphics) {
    test_pad_commands = test_pad_command_file(std::getenv("JTN_TEST_PAD"));
    if (test_pad_commands) {
        graphics.update_gfx = &update_gfx_with_test_pad;
    }
}

// The image's graphics microcode is synthetic: the renderer knows it only by the rows of its
// segments' hashes.
void register_cartridge_microcode() {
    std::vector<quorixui::renderer::MicrocodeRow> rows;
    for (const auto& segment : tvn2_cartridge_identity::graphics_microcode) {
        rows.push_back({segment.text, segment.length, segment.hash, tvn2_cartridge_identity::graphics_microcode_name});
    }
    quorixui::renderer::set_extra_microcode_rows(std::move(rows));
}
#else
constexpr const char* program_id = "Tvn2Quorixiled";
quorix::GameEntry registered_game() {
    return tvn2::game_entry();
}

void register_cartridge_microcode() {}

void install_test_pad(GraphicsCallbackTable&) {}
#endif

// Started with standard output or error closed, the program writes what would go there to its log
// file in the data folder; when that cannot be made they go nowhere (never to a file opened
// later). The line that says why, and the stream still open to take it (null: nothing to say).
struct OutputNote {
    std::FILE* stream = nullptr;
    std::string text;
};

// The data folder, found once at the start; none when the working folder cannot be searched for
// "portable.txt", which the player is told in one sentence.
std::optional<std::filesystem::path> find_data_folder() {
    try {
        return quorixui::get_app_folder_path();
    } catch (const std::filesystem::filesystem_error& e) {
        const std::string where = e.path1().empty()
                                      ? std::string("its working folder cannot be found")
                                      : "its working folder \"" + platform::path_text(e.path1().parent_path()) +
                                            "\" cannot be searched for \"portable.txt\"";
        const std::string text =
            "The program cannot start: " + where + " (" + e.code().message() + "); start it from another folder.";
        std::fprintf(stderr, "%s\n", text.c_str());
        quorixui::message_box(text.c_str());
        return std::nullopt;
    }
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
    install_test_pad(cb.graphics);
    cb.events.vi_callback = &quorixinput::update_rumble;
    cb.error.show_error_message_box = &quorixui::message_box;
    cb.threads.get_game_thread_name = &name_game_thread;
    install_game_report(cb, game_report_words);
    return cb;
}

} // namespace

int main(int argc, char** argv) {
    install_quit_signal_handling();
    const bool show_console = has_show_console(argc, argv);
    quorixui::programconfig::set_program_name("Torvane 2: Quorixiled");
    quorixui::programconfig::set_program_id(program_id);
    const std::optional<std::filesystem::path> data_folder = find_data_folder();
    if (!data_folder) {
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

    register_cartridge_microcode();
    supported_games.push_back(registered_game());
    for (const quorix::GameEntry& game : supported_games) {
        quorix::register_game(game);
    }
    std::error_code ec;
    std::filesystem::create_directories(*data_folder, ec);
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

    const std::optional<std::filesystem::path> autoboot = autoboot_rom(std::getenv("JTN_AUTOBOOT"));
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
