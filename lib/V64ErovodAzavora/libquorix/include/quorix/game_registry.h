// The registry of games the program can run, the check of a player's ROM image and the copy
// of it kept in the data folder, and the program's version.
#pragma once

#include "guestos/guest_context.h"
#include "quorix/version.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

struct GameEntry {
    std::uint64_t rom_hash = 0;  // XXH3-64 of the whole big-endian image, padded to 4 bytes
    std::string internal_name;   // ROM header name at 0x20; tells a wrong version from a wrong game
    std::size_t rom_size = 0;    // bytes of the supported image; tells a cut-short or damaged copy (0: not known)
    std::string display_name;    // must not be empty
    std::string game_id;         // registry key; names the stored ROM and the save file
    std::string mod_game_id;     // mods load only when not empty
    std::uint32_t save_type = 0; // 3: 32 KiB of SRAM
    std::span<const std::uint8_t> thumbnail; // PNG bytes, not owned
    bool flag = false;
    // When set, the mod loader runs it on the ROM image before loading mod code.
    std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)> decompress_rom;
    std::int64_t entrypoint_address = 0; // sign-extended guest address; also the boot copy's load address
    NativeFunction entrypoint = nullptr;
    NativeFunction thread_start_hook = nullptr; // run with each game thread's fresh context
    NativeFunction init_hook = nullptr;         // run once per start, before the mods load
};

// Result of select_rom; rom_check_result_text gives the text the launcher shows.
enum class RomCheckResult : int {
    Good = 0,
    FailedToOpen = 1,     // missing, a folder, unreadable or empty
    NotARom = 2,          // no known byte order, too short to be a ROM of this game, or not a plain
                          // file (a named pipe, device or socket is refused without being opened)
    IncorrectRom = 3,     // another game
    NotYet = 4,           // a known game that is not supported yet
    IncorrectVersion = 5, // this game, another version
    OtherError = 6,       // the game id is not registered
    CutShort = 7,         // this game's header, shorter than the supported image
    Damaged = 8,          // this game's header and the supported image's size, other contents
    NotStored = 9,        // the supported image, whose copy in the data folder cannot be written
};

// The fixed text of a result ("" for Good).
const char* rom_check_result_text(RomCheckResult result);

// What the player is shown for a result of select_rom on this thread: the fixed text, and for
// NotStored the reason the copy could not be written ("No space left on device", ...).
std::string rom_check_message(RomCheckResult result);

// Registers a game; an id already registered keeps its first entry. An empty display name is
// fatal ("Game display name was not set."). Main thread, before the runtime starts.
bool register_game(const GameEntry& entry);

// The registered entry, or null.
const GameEntry* find_game(std::string_view game_id);

// Checks a ROM file for the game and, when it is the supported image, stores a big-endian
// copy in the data folder. Writes nothing for any other result. Caller's thread. A folder or
// other non-file in the stored copy's place is renamed aside first, with a message (see
// check_stored_rom).
RomCheckResult select_rom(const std::filesystem::path& path, std::string_view game_id);

// Checks every registered game's stored copy (deleting invalid ones) and remembers the valid
// ones for is_rom_valid. Called once when the runtime starts.
void check_registered_roms();

// True when the game's stored ROM was valid when check_registered_roms ran.
bool is_rom_valid(std::string_view game_id);

// True when the stored copy matches the digest; an invalid copy is deleted (when it cannot be,
// stderr says why and the answer is false all the same; nothing is thrown). A folder, pipe or
// device at the stored copy's path is renamed to the path plus ".old" (or ".old1", ...) and
// reported through guestos::error_message_box, so a fresh copy can be stored; when it cannot be
// renamed that is reported too. Either way the answer is false.
bool check_stored_rom(const GameEntry& entry);

// Checks the stored copy and, when valid, makes it the ROM image (set_rom_contents).
bool load_stored_rom(std::string_view game_id);

// The program's version (0.0.0 until set when the runtime starts).
const Version& get_project_version();
void set_project_version(const Version& version);

} // namespace quorix
