// What the runtime itself holds of the mod system: the mod-context mutex, the hand-over of
// registered mod game ids, and the one query the runtime's own exports make. The mod system
// (target quorix_mods, header quorix/mods/facades.h) links this library and installs its
// context here when it creates it, so the runtime never links the mod system.
// Lock order: the game-state mutex before the mod-context mutex; no facade calls another.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace quorix::mods {

// The mod-context mutex (not recursive). Every facade holds it for one context operation.
std::mutex& mod_context_mutex();

// The operations of the mod context that code of this library calls. Each runs with the
// mod-context mutex held by the caller.
struct ModContextLink {
    void (*register_game)(const std::string& mod_game_id) = nullptr;
    std::string (*get_mod_id)(std::size_t mod_index) = nullptr;
};

// Installs the mod system's context (an empty link uninstalls it). The caller holds the
// mod-context mutex.
void install_mod_context_link(const ModContextLink& link);

// The mod game ids registered so far, in registration order, for a context created later.
// The caller holds the mod-context mutex.
const std::vector<std::string>& registered_mod_game_ids();

// Records a registered game's mod game id and hands it to the context when one exists. Takes
// the mod-context mutex.
void register_mod_game_id(const std::string& mod_game_id);

// The id of the opened mod at `mod_index`; empty when there is no such mod or no context. Takes
// the mod-context mutex.
std::string get_mod_id(std::size_t mod_index);

// The text of a block reason code; takes no lock.
const char* get_block_reason_text(int code);

} // namespace quorix::mods
