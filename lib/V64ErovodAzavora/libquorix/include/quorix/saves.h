// The save image (the cartridge's save RAM kept in host memory), the save thread that writes it
// to the save file shortly after each change, and the choice of save file.
//
// The image is guarded by the save mutex; every copy into or out of it takes that mutex. Writes
// are collected: a burst of changes is written once, about 10 ms after the last one.
#pragma once

#include "guestos/guest_context.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace quorix {

// Bytes of save image that a save type selects (0 for an unknown type).
std::size_t save_image_size(std::uint32_t save_type);

// Names the save file of the current game, sizes and loads the image, and starts the save
// thread. Game start thread, after the mods are loaded. Throws std::bad_optional_access with no
// current game, std::filesystem::filesystem_error when the saves folder cannot be made or no
// file can be made in it (it is a file, or read-only), or in the folder a link at the save file
// leads into (path1 names the folder that failed); the save file is then not touched and the
// thread not started.
void start_saving(std::uint8_t* rdram);

// Stops and joins the save thread if it runs, writing any change it has not written yet.
void finish_save_thread();

// Copy into the save image and post one change notification. False (nothing copied) when the
// range leaves the image or, for guest memory, the readable region.
bool store_save_from_rdram(const std::uint8_t* rdram, std::uint32_t vram, std::uint32_t offset, std::size_t length);
bool store_save_bytes(const void* src, std::uint32_t offset, std::size_t length);

// Copy out of the save image. False (nothing copied) when the range leaves the image or the
// readable guest region.
bool fetch_save_bytes(void* dst, std::uint32_t offset, std::size_t length);
bool fetch_save_to_rdram(std::uint8_t* rdram, std::uint32_t vram, std::uint32_t offset, std::size_t length);

// Bytes of the current save image (0 before start_saving).
std::size_t current_save_image_size();

// Keeps the save file's bytes as they are on disk in a file of its own beside it, "<save
// file>.kept<N>" with the first free N from 1, which no later save write replaces (unlike the
// ".bak" that every write renews). Called before the game overwrites a save it did not
// recognise or repairs one. Returns
// the copy's path; an empty path when there is no save file yet (nothing to keep) or the copy
// cannot be written (a message on stderr says so). Game threads; waits for a file write in
// progress.
std::filesystem::path keep_save_file_copy();

// Sets the save file path: <config>/saves/<subfolder>/<name>.bin (subfolder may be empty).
void build_save_file_path(std::string_view subfolder, std::string_view name);

// A copy of the save file path.
std::filesystem::path get_save_file_path();

// True when `name` can name a save file or subfolder inside the saves folder: not empty, not
// "." or "..", and free of path separators, drive colons and NUL.
bool is_safe_save_component(std::string_view name);

// Switches to another save file: pending changes are written to the old file first, then the
// new one is loaded (a missing file gives a zeroed image). Returns false and changes nothing
// when the name or a non-empty subfolder is unsafe. Waits for the save thread only while it
// runs. Throws std::filesystem::filesystem_error when the folder cannot be made.
bool change_save_file(std::string_view subfolder, std::string_view name);

// --- Diagnostics and tuning -----------------------------------------------------------------

// Save file writes completed since the process started.
std::uint64_t save_file_writes();

// Blocks until at least `count` writes have completed or `limit` has passed; true if reached.
bool wait_for_save_file_writes(std::uint64_t count, std::chrono::milliseconds limit);

// How long the save thread waits for a further change before it writes (10 ms by default).
void set_save_quiet_period(std::chrono::microseconds period);

} // namespace quorix

// Mod export "quorix_change_save_file": a0 = vram of a UTF-8 name; switches to the save file
// <saves>/<calling mod's id>/<name>.bin. An unsafe name or an empty mod id is refused with a
// message and changes nothing. Game thread.
void quorix_change_save_file(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index);
