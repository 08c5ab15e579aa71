// What the runtime's start needs of the mod system's code loading: the registration of the
// functions exported to mods, the loading of the enabled mods at each game start and the mod
// heap. The mod system installs its functions here; without them no exports are registered
// beyond the runtime's own and no mod code is loaded.
#pragma once

#include "quorix/game_registry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorix {

// Guest address from which mod code is placed; the mod heap follows it up to the 512 MiB mark.
inline constexpr std::uint32_t mod_code_vram = 0x81000000u;

struct ModLoadErrorRecord {
    std::string mod_id;
    std::int32_t code = 0; // a quorix::mods::ModLoadError value
    std::string detail;    // may be empty
};

struct ModLoadingHooks {
    // Registers the heap, configuration and hook exports (quorix::register_base_export...).
    void (*register_exports)() = nullptr;
    // Loads the enabled mods of `game` from guest `code_vram`, adding the bytes of guest memory
    // used to `ram_used`; returns the load errors. Called with the mod-context mutex held.
    std::vector<ModLoadErrorRecord> (*load_mods)(const GameEntry& game, const std::string& game_mode,
                                                 std::uint8_t* rdram, std::uint32_t code_vram,
                                                 std::uint32_t& ram_used) = nullptr;
    // Makes the region from guest `heap_vram` to the 512 MiB mark the mod heap.
    void (*init_mod_heap)(std::uint8_t* rdram, std::uint32_t heap_vram) = nullptr;
};

// Installs a copy of `hooks`. Main thread, before quorix::start.
void set_mod_loading_hooks(const ModLoadingHooks& hooks);
const ModLoadingHooks& mod_loading_hooks();

// Registers every function exported to mods: the runtime's own ("quorix_change_save_file")
// and the mod system's. Called once by quorix::start.
void register_mod_exports();

// The message shown when mods fail to load: "Error loading mods:\n\n" and one line per error
// with the mod's display name (or id), the error text and the detail in parentheses.
std::string mod_load_error_message(const std::vector<ModLoadErrorRecord>& errors);

} // namespace quorix
