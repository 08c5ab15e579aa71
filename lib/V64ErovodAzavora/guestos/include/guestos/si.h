// The serial interface in place of the PIF: joybus command blocks run against the input
// callbacks, the accessory of port 0 (a Controller Pak kept in an image file beside the save
// file, or a Rumble Pak) and the game's controller initialisation. Game threads, one at a time.
//
// Sections: the device access; the Controller Pak image; seams to the runtime start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace guestos {

// --- The device access ---------------------------------------------------------------------

inline constexpr std::size_t pif_ram_size = 64;

// Direction 1: copies the game's block in and runs its commands; any other direction: runs
// the controller status and read commands of the held block again (so every frame's read
// sees fresh input) and copies the block out. Then sends the SI event. A block outside guest
// memory is refused with a message (the SI event is still sent).
void pif_ram_transfer(std::uint8_t* rdram, std::uint32_t direction, std::uint32_t block_vram);

// Runs the commands of a 64-byte block in joybus order; `reads_only` serves only the status
// and read commands and leaves every other answer as it stands.
void run_joybus_block(std::array<std::uint8_t, pif_ram_size>& block, bool reads_only);

// The game's controller initialisation: four ports, the status records at `status_vram` and
// the bits of every port with a device in the pattern byte at `pattern_vram`.
void controller_init(std::uint8_t* rdram, std::uint32_t pattern_vram, std::uint32_t status_vram);

struct StickBytes {
    std::int8_t x = 0;
    std::int8_t y = 0;
};
// The input layer's stick (-1..1 on each axis) as the console stick's octagon.
StickBytes map_stick(float x, float y);

// --- The Controller Pak image --------------------------------------------------------------

inline constexpr std::size_t pak_size = 0x8000;
using PakImage = std::array<std::uint8_t, pak_size>;

// The 8-bit data CRC (polynomial 0x85) of a 32-byte pak block.
std::uint8_t pak_data_crc(const std::uint8_t* block);

// Writes the empty pak file system into the first 768 bytes of `image`.
void format_empty_pak(PakImage& image);

// The pak file beside a save file: its extension replaced by ".pak.bin".
std::filesystem::path pak_path_for_save(const std::filesystem::path& save_path);

// The in-memory pak image (tests; read it only while no game thread runs).
const PakImage& pak_image();

// Pak writes mark the image dirty; the pak save thread writes it to its file (temporary file,
// sync, rename) at most once per this interval of the platform clock, at once for the pak of
// the save file left by a switch, and a last time when finished.
inline constexpr std::int64_t pak_write_interval_ms = 100;

// Stops the pak save thread after one last write attempt for every pending image (or makes
// that attempt on the calling thread when the thread does not run) and joins it. True when
// nothing is left unwritten; what failed stays pending for a later attempt. The runtime's
// shutdown calls it once the game threads have ended; a later pak write starts the thread
// again. Callers on two threads take turns.
bool finish_pak_writes();

// Keeps the pak as it is now (its changes not yet written included) in a file of its own beside
// the pak file, "<pak file>.kept<N>" with the first free N from 1, which no later pak write
// replaces. Called before the game overwrites data of the player's pak that it could not read.
// Returns the copy's path; an empty path when the pak lives in memory only or in the save image
// (the pak switch off), or when the copy cannot be written (a message on stderr says so). Game
// threads.
std::filesystem::path keep_pak_image_copy();

// Pak image files written since the process started (diagnostics, tests). Any thread.
std::uint64_t pak_image_writes();

// The platform-clock time from which the pak save thread makes its next write attempt: the last
// attempt plus a wait that starts at the write interval and doubles with each failed attempt in a
// row, at most 10 s, so a pak that cannot be written is not retried ten times a second for ever.
// Before any attempt, the current time. Diagnostics, tests; any thread.
std::int64_t pak_next_write_attempt_ns();

// --- Seams to the runtime start ------------------------------------------------------------

// Where the current save file is; the pak file follows it. Without a source the pak lives in
// memory only. After the save file changes, the next pak access loads the new pak.
void set_save_path_source(std::filesystem::path (*source)());

// The pak switch: on keeps pak data in the pak image; off reads and writes the save image at
// the same offsets through `fetch` and `store` (with none, reads give zeros, writes are lost).
struct SaveImageAccess {
    bool (*fetch)(void* dst, std::uint32_t offset, std::size_t length) = nullptr;
    bool (*store)(const void* src, std::uint32_t offset, std::size_t length) = nullptr;
};
void set_pak_in_own_image(bool on);
void set_save_image_access(const SaveImageAccess& access);

// Back to the process-start state: no ports, Controller Pak identity, pak not loaded (tests).
void reset_si_state();

} // namespace guestos
