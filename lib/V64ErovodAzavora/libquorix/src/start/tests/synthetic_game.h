// A small synthetic game for the runtime-start tests: a section table of native functions, a
// ROM image holding its boot segment and one overlay, and a registration record. Its boot code
// starts an idle thread, which starts the main thread; the main thread starts a worker thread,
// waits for VI retraces, runs an audio and a graphics task, maps the overlay by DMA and writes
// the save, then reports that it is done.
#pragma once

#include "guestos/callbacks.h"
#include "quorix/game_registry.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace synthetic {

inline constexpr const char* game_id = "test.synthetic";
inline constexpr std::uint32_t save_type = 3;
inline constexpr std::uint32_t overlay_rom = 0x102000;
inline constexpr std::uint32_t overlay_vram = 0x80400000u;
inline constexpr std::uint32_t overlay_rom_word = 0x0BADF00Du; // first word of the overlay image
inline constexpr std::uint32_t overlay_marker = 0x0E0E0E0Eu;   // what the overlay's function stores
inline constexpr std::uint32_t worker_argument = 0x1234;
inline constexpr char save_bytes[] = "SYNTHETIC SAVE!"; // 16 bytes with the NUL

// What the game saw, filled by its threads.
struct Progress {
    std::atomic<int> boot_copies{0}; // init-hook calls (one per start that got past the ROM)
    std::atomic<int> entry_calls{0};
    std::atomic<int> thread_hooks{0}; // thread-start hook calls
    std::atomic<std::uint32_t> worker_message{0};
    std::atomic<int> retraces{0};
    std::atomic<std::uint32_t> sp_message{0};
    std::atomic<std::uint32_t> dp_message{0};
    std::atomic<int> audio_tasks{0};
    std::atomic<int> graphics_tasks_done{0};
    std::atomic<std::uint32_t> overlay_first_word{0};
    std::atomic<std::uint32_t> overlay_result{0};
    std::atomic<bool> done{false};
};
Progress& progress();
// Zeroes every field (a child process starts from its parent's values).
void reset_progress();

// The big-endian ROM image.
std::vector<std::uint8_t> rom_image();
// Registers the section table and the game (mod game id "synthetic") once per process.
void register_game();
// The RSP table whose microcode fills the audio output with a known pattern.
RspCallbackTable rsp_callbacks();

} // namespace synthetic
