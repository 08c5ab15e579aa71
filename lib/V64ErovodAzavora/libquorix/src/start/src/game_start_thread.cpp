// The "Game Start Thread": the runtime's threads first, then each requested game start; and
// the routine that starts the guest function of every later game thread.
#include "quorix/game_start.h"

#include "guestos/audio_interface.h"
#include "guestos/errors.h"
#include "guestos/events.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "guestos/timers.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "quorix/game_state.h"
#include "quorix/mod_facades.h"
#include "quorix/mod_loading.h"
#include "quorix/paths.h"
#include "quorix/pi.h"
#include "quorix/saves.h"
#include "quorix/sections.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quorix {
namespace detail {
std::atomic<std::int32_t>& game_status_word();
} // namespace detail

namespace {

constexpr std::uint32_t boot_rom_offset = 0x1000;
constexpr std::uint32_t boot_length = 0x100000;
constexpr std::uint32_t patch_data_vram = 0x80801000u;

constexpr std::uint32_t tv_type_vram = 0x80000300u;
constexpr std::uint32_t rom_base_vram = 0x80000308u;
constexpr std::uint32_t memory_size_vram = 0x80000318u;

// The start failed: back to "no game started", so the launcher may start again.
bool abandon_start() {
    std::atomic<std::int32_t>& status = detail::game_status_word();
    status.exchange(static_cast<std::int32_t>(GameStatus::None));
    status.notify_all();
    return false;
}

void write_boot_variables(std::uint8_t* rdram) {
    guestos::store_u32(rdram, tv_type_vram, 1);             // NTSC
    guestos::store_u32(rdram, rom_base_vram, 0xB0000000u);  // 64-bit store: high word
    guestos::store_u32(rdram, rom_base_vram + 4, 0);        // and low word
    guestos::store_u32(rdram, memory_size_vram, 0x800000u); // 8 MiB
}

// The box for a save file that cannot be written where it goes, naming the folder that failed: the
// saves folder, or the folder a link at the save file's path leads into; or the path that is too
// long.
std::string saves_folder_message(const std::filesystem::filesystem_error& e) {
    const std::filesystem::path failed = e.path1();
    const std::string reason = e.code().message();
    if (e.code() == std::errc::filename_too_long && !failed.empty()) {
        // The folders may be fine: the path of the file (or folder) made in them is what is too long.
        const std::string path = "\"" + path_text(failed) + "\"";
        const std::string named = failed == platform::temp_file_path(get_save_file_path())
                                      ? "of the file the game writes each save to first, " + path + ","
                                      : path;
        return "The game cannot save: the path " + named + " is " + std::to_string(path_text(failed).size()) +
               " bytes long, longer than this system allows (" + reason +
               ").\nMove the data folder to a place with a shorter path, then start the program again.";
    }
    if (failed.empty() || failed == get_saves_folder_path()) {
        return "The saves folder \"" + path_text(get_saves_folder_path()) + "\" cannot be used: " + reason +
               ".\nMake sure it is a folder you may write to, then start the program again.";
    }
    const std::filesystem::path save_file = get_save_file_path();
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(save_file, ec))) {
        return "The save file \"" + path_text(save_file) + "\" is a link into the folder \"" + path_text(failed) +
               "\", which cannot be used: " + reason +
               ".\nMake that folder one you may write to, or remove the link, then start the program again.";
    }
    return "The folder \"" + path_text(failed) + "\" of the save file cannot be used: " + reason +
           ".\nMake sure it is a folder you may write to, then start the program again.";
}

// Loads the enabled mods; false (after showing the errors) when any failed.
bool load_enabled_mods(const GameEntry& entry, std::uint8_t* rdram, std::uint32_t& ram_used) {
    const ModLoadingHooks& hooks = mod_loading_hooks();
    if (entry.mod_game_id.empty() || hooks.load_mods == nullptr) {
        return true;
    }
    const std::string mode = current_game_mode();
    std::vector<ModLoadErrorRecord> errors;
    {
        std::lock_guard lock(mods::mod_context_mutex());
        errors = hooks.load_mods(entry, mode, rdram, mod_code_vram, ram_used);
    }
    if (errors.empty()) {
        return true;
    }
    guestos::error_message_box(mod_load_error_message(errors));
    return false;
}

} // namespace

bool wait_and_start_game(std::uint8_t* rdram, GuestContext* ctx) {
    std::atomic<std::int32_t>& status = detail::game_status_word();
    while (status.load() == static_cast<std::int32_t>(GameStatus::None)) {
        status.wait(static_cast<std::int32_t>(GameStatus::None));
    }
    if (status.load() != static_cast<std::int32_t>(GameStatus::Running) || guestos::exit_requested()) {
        return true;
    }

    std::string game_id;
    try {
        game_id = current_game_id();
    } catch (const std::bad_optional_access&) {
        return true; // quit right after the start
    }
    if (!load_stored_rom(game_id)) {
        guestos::error_message_box("Error opening stored ROM! Please restart this program.");
        return abandon_start();
    }
    const GameEntry* entry = find_game(game_id);
    if (entry == nullptr || entry->entrypoint == nullptr) {
        guestos::error_message_box("The game " + game_id + " is not registered with an entry function.");
        return abandon_start();
    }
    const auto entry_vram = static_cast<std::uint32_t>(entry->entrypoint_address);

    clear_loaded_sections();
    map_sections_in_rom_range(boot_rom_offset, entry_vram, boot_length);
    map_boot_resident_sections(boot_rom_offset, entry_vram, boot_length);
    rom_read(rdram, entry_vram, pi_rom_base + boot_rom_offset, boot_length);
    apply_patch_data(rdram, patch_data_vram);

    ctx->f_odd = reinterpret_cast<std::uint8_t*>(ctx) + 260;
    ctx->fr_mode = 0;
    write_boot_variables(rdram);
    if (entry->init_hook != nullptr) {
        entry->init_hook(rdram, ctx);
    }

    std::uint32_t mod_ram_used = 0;
    if (!load_enabled_mods(*entry, rdram, mod_ram_used)) {
        return abandon_start();
    }
    if (const auto init_heap = mod_loading_hooks().init_mod_heap) {
        init_heap(rdram, mod_code_vram + mod_ram_used);
    }

    set_save_type(entry->save_type);
    try {
        start_saving(rdram);
    } catch (const std::filesystem::filesystem_error& e) {
        // Without a usable saves folder every save would be lost: the game does not run.
        guestos::error_message_box(saves_folder_message(e));
        quit_after_error();
        return true;
    }
    if (guestos::exit_requested()) {
        return true;
    }
    try {
        entry->entrypoint(rdram, ctx);
    } catch (const guestos::thread_terminated&) {
    }
    return true;
}

void game_start_thread_body(std::uint8_t* rdram, WindowHandle window) {
    guestos::set_native_thread_name("Game Start Thread");
    platform::install_thread_signal_stack();
    try {
        guestos::preinit(rdram, window);
    } catch (const std::runtime_error& e) {
        // The renderer's message has been shown; nothing can run without it.
        std::fprintf(stderr, "[jtn] start-up ended: %s\n", e.what());
        quit_game();
        return;
    }
    GuestContext ctx{};
    try {
        while (!wait_and_start_game(rdram, &ctx)) {
        }
    } catch (const std::bad_optional_access&) {
        // The current game was cleared by a quit while the start ran.
        if (!guestos::exit_requested()) {
            throw;
        }
    }
}

void run_thread_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint32_t stack_pointer, std::uint32_t argument) {
    // A stack overflow in the game's code is reported like any other crash.
    platform::install_thread_signal_stack();
    const GameEntry* game = started_game_entry();
    if (game == nullptr) {
        std::fprintf(stderr, "[jtn] game thread at 0x%08X has no started game; it ends\n", entry);
        return;
    }
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = static_cast<std::int32_t>(stack_pointer);
    ctx.r4 = static_cast<std::int32_t>(argument);
    if (game->thread_start_hook != nullptr) {
        game->thread_start_hook(rdram, &ctx);
    }
    get_function(entry)(rdram, &ctx);
}

} // namespace quorix

namespace guestos {

void preinit(std::uint8_t* rdram, WindowHandle window) {
    mark_game_side_thread();
    init_events(rdram, window);
    start_timer_thread(rdram);
    start_audio();
    init_thread_cleanup();
}

} // namespace guestos
