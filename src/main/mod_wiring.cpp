/*
 * Adapts the process-wide mod context to the runtime's hook table: the runtime gets function
 * pointers, and the load hook converts the context's signed byte count and detailed errors into
 * the runtime's own types.
 */
#include "mod_wiring.h"

#include "quorix/mod_loading.h"
#include "quorix/mods/config_exports.h"
#include "quorix/mods/facades.h"
#include "quorix/mods/heap.h"

namespace {

// The game start thread's load, with the mod-context mutex held by the caller.
std::vector<quorix::ModLoadErrorRecord> load_mods_at_start(const quorix::GameEntry& game, const std::string& game_mode,
                                                           std::uint8_t* rdram, std::uint32_t code_vram,
                                                           std::uint32_t& ram_used) {
    std::int32_t used = 0;
    const std::vector<quorix::mods::ModLoadErrorDetails> errors = quorix::mods::process_mod_context().load_mods(
        game, game_mode, rdram, static_cast<std::int32_t>(code_vram), used);
    std::vector<quorix::ModLoadErrorRecord> records;
    for (const quorix::mods::ModLoadErrorDetails& e : errors) {
        records.push_back({e.mod_id, static_cast<std::int32_t>(e.error), e.error_param});
    }
    // One error record is enough to leave the caller's total untouched, even if the load reported
    // bytes used. Without errors the bytes are added to what was there: 0x100 before and 0x40 used
    // give 0x140.
    if (records.empty()) {
        ram_used += static_cast<std::uint32_t>(used);
    }
    return records;
}

} // namespace

void install_mod_loading_hooks() {
    quorix::ModLoadingHooks hooks;
    hooks.register_exports = &quorix::mods::register_mod_runtime_exports;
    hooks.load_mods = &load_mods_at_start;
    hooks.init_mod_heap = &quorix::init_mod_heap;
    quorix::set_mod_loading_hooks(hooks);
}
