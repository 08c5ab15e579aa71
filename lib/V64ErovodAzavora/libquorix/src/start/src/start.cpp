// quorix::start: installation of the callbacks, the window, the mods, guest memory, the exports
// to mods, the "Game Start Thread", the main loop and the orderly shutdown.
#include "quorix/start.h"

#include "guestos/errors.h"
#include "guestos/events.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "guestos/si.h"
#include "guestos/threads.h"
#include "guestos/timers.h"
#include "n64quorix/live_generator.h"
#include "platform/process.h"
#include "quorix/game_registry.h"
#include "quorix/game_start.h"
#include "quorix/mod_loading.h"
#include "quorix/mods/facades.h"
#include "quorix/saves.h"
#include "rsp/rsp.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quorix {
namespace {

// How long shutdown waits for the game-start thread before leaving it to the process's end.
constexpr auto game_start_thread_grace = std::chrono::seconds(3);

// Tells shutdown when the game-start thread is done.
struct ThreadEnd {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;

    void mark() {
        std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    }
    bool wait_for(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return ended; });
    }
};

void install_callbacks(const StartCallbacks& cb) {
    set_rsp_ucode_lookup(&cb.rsp);
    const RspRuntimeCallbacks rsp{&init_rsp_tables, &run_rsp_ucode_task};
    guestos::set_callbacks(rsp, cb.renderer, cb.audio, cb.input, cb.events, cb.error, cb.threads);
    guestos::set_game_started_query(&is_game_started);
    guestos::set_thread_entry_runner(&run_thread_entry);
    guestos::set_save_path_source(&get_save_file_path);
    guestos::set_save_image_access({&fetch_save_bytes, &store_save_bytes});
}

// Sizes of address space as a player reads them: "2 GiB", "1.5 GiB", "768 MiB".
std::string size_text(std::uint64_t bytes) {
    constexpr std::uint64_t mib = 1024ull * 1024;
    constexpr std::uint64_t gib = 1024 * mib;
    if (bytes < gib) {
        return std::to_string(bytes / mib) + " MiB";
    }
    const std::uint64_t tenths = bytes * 10 / gib;
    return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " GiB";
}

// The box of a start without guest memory: that memory ran out, and the process's limit of
// address space when it has one.
std::string no_guest_memory_message() {
    std::string text = "Failed to allocate memory! The program ran out of memory: the " +
                       size_text(guestos::rdram_reservation_size) +
                       " of address space that the game's memory needs could not be reserved";
    if (const std::optional<platform::ProcessLimit> limit = platform::address_space_limit()) {
        text += ", as the process may use only " + size_text(limit->value) + " (the limit that " + limit->setting +
                " sets); raise that limit, then start the program again";
    }
    return text + ".";
}

bool no_window(const WindowHandle& w) {
    return w.window == nullptr && w.thread_id == 0xFFFFFFFFu;
}

// Stops the runtime's threads and frees guest memory, unless a game thread could still use it.
void shut_down(std::thread& game_start, ThreadEnd& game_start_end, guestos::RdramRegion& rdram) {
    guestos::signal_renderer_shutdown();
    const bool start_thread_ended =
        game_start_end.wait_for(std::chrono::duration_cast<std::chrono::milliseconds>(game_start_thread_grace));
    if (start_thread_ended) {
        game_start.join();
    } else {
        std::fprintf(stderr, "[jtn] the game start thread did not end; it is left to the end of the process\n");
        game_start.detach();
    }
    guestos::join_event_threads();
    guestos::stop_timer_thread();
    guestos::join_thread_cleanup();
    guestos::finish_pak_writes();
    finish_save_thread();
    if (start_thread_ended && guestos::live_thread_count() == 0) {
        rdram.release();
    } else {
        // A game thread still inside translated code would fault on freed memory.
        std::fprintf(stderr, "[jtn] game threads still run; guest memory is kept until the process ends\n");
        new guestos::RdramRegion(std::move(rdram));
    }
}

} // namespace

int start(const Version& version, WindowHandle& window, const StartCallbacks& callbacks) {
    set_project_version(version);
    // The callbacks first, so a stored ROM that is in the way is reported in a message box.
    install_callbacks(callbacks);
    check_registered_roms();

    void* gfx_data = callbacks.graphics.create_gfx != nullptr ? callbacks.graphics.create_gfx() : nullptr;
    if (no_window(window) && callbacks.graphics.create_window != nullptr) {
        window = callbacks.graphics.create_window(gfx_data);
    }

    // Mod folders that cannot be made cost the mods, not the game.
    const mods::ModFolderReport mod_folders = mods::prepare_mod_folders();
    for (const std::string& notice : mod_folders.notices) {
        guestos::notice_message_box(notice);
    }
    if (!mod_folders.problem.empty()) {
        guestos::error_message_box(mod_folders.problem);
    }
    N64Quorix::init_live_generator();
    if (mod_folders.problem.empty()) {
        mods::scan_mods();
    }

    guestos::RdramRegion rdram = guestos::RdramRegion::reserve();
    if (!rdram.valid()) {
        guestos::error_message_box(no_guest_memory_message());
        return 1;
    }
    register_mod_exports();

    // Shared: a thread left running at shutdown still marks its end after start returns.
    auto game_start_end = std::make_shared<ThreadEnd>();
    std::uint8_t* const base = rdram.base();
    const WindowHandle start_window = window;
    std::thread game_start([base, start_window, game_start_end] {
        game_start_thread_body(base, start_window);
        game_start_end->mark();
    });

    while (!guestos::exit_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (callbacks.graphics.update_gfx != nullptr) {
            callbacks.graphics.update_gfx(gfx_data);
        }
    }
    shut_down(game_start, *game_start_end, rdram);
    return program_exit_status();
}

} // namespace quorix
