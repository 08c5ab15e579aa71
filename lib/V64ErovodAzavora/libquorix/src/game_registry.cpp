// The game registry, the set of games whose stored ROM is valid, and the program's version.
#include "quorix/game_registry.h"

#include "quorix/mod_facades.h"

#include "guestos/errors.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace quorix {
namespace {

// Keeps the known games and the ids of those whose stored ROM passed its check. register_game
// fills the map, check_registered_roms walks it and records the ids that pass, and is_rom_valid
// answers from that record without checking the ROM again. Games must therefore be registered
// first and checked second, or is_rom_valid says false. Only the insertion in register_game takes
// the mutex.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, GameEntry> games;
    std::unordered_set<std::string> valid_roms;
    Version project_version;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

const char* rom_check_result_text(RomCheckResult result) {
    switch (result) {
    case RomCheckResult::Good: return "";
    case RomCheckResult::FailedToOpen: return "Failed to open ROM file.";
    case RomCheckResult::NotARom: return "This is not a valid ROM file.";
    case RomCheckResult::IncorrectRom: return "This ROM is not the correct game.";
    case RomCheckResult::NotYet: return "This game isn't supported yet.";
    case RomCheckResult::IncorrectVersion:
        return "This ROM is the correct game, but the wrong version.\nThis project requires the NTSC-U N64 version "
               "of the game.";
    case RomCheckResult::CutShort:
        return "This ROM file is too short: it is the start of the game's image, but the rest is missing (a copy or "
               "download that did not finish, say). Copy the whole file again.";
    case RomCheckResult::Damaged:
        return "This ROM file is damaged: it is the game's image at its full size, but some of its contents differ "
               "from the supported image. Copy it again from a good source.";
    case RomCheckResult::NotStored: return "The ROM could not be copied into the data folder.";
    // Leaves the switch to share the last text with values outside the enumeration. Without a
    // default label, compilers can still warn about an enumerator that has no case.
    case RomCheckResult::OtherError: break;
    }
    return "An unknown error has occurred.";
}

bool register_game(const GameEntry& entry) {
    if (entry.display_name.empty()) {
        guestos::error_message_box("Game display name was not set.");
        guestos::fatal_exit(__FILE__, __LINE__, "register_game", 1);
    }
    {
        // The lock lasts only for this block, so it is released before register_mod_game_id takes
        // the mod context's mutex and the two are not held together here.
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // The first entry for an id is kept. A second one with the same id is dropped, but its mod
        // game id is still passed on below.
        r.games.try_emplace(entry.game_id, entry);
    }
    if (!entry.mod_game_id.empty()) {
        mods::register_mod_game_id(entry.mod_game_id);
    }
    return true;
}

const GameEntry* find_game(std::string_view game_id) {
    Registry& r = registry();
    const auto it = r.games.find(std::string(game_id));
    // The pointer refers to the entry inside the map. An unordered_map does not move its elements
    // when it grows, so later registrations leave the pointer valid.
    return it == r.games.end() ? nullptr : &it->second;
}

void check_registered_roms() {
    Registry& r = registry();
    for (const auto& [id, entry] : r.games) {
        if (check_stored_rom(entry)) {
            // Ids are only added, so a repeated check can pick up newly stored ROMs while the
            // earlier ids stay.
            r.valid_roms.insert(id);
        }
    }
}

bool is_rom_valid(std::string_view game_id) {
    return registry().valid_roms.contains(std::string(game_id));
}

const Version& get_project_version() {
    return registry().project_version;
}

void set_project_version(const Version& version) {
    registry().project_version = version;
}

} // namespace quorix
