// The mod export that switches the save file to one inside the calling mod's save folder.
#include "quorix/mod_facades.h"
#include "quorix/saves.h"

#include "guestos/guest_context.h"
#include "guestos/guest_memory.h"

#include <cstdio>

namespace {

// Longest save name a mod may pass, in bytes.
constexpr std::size_t max_save_name_bytes = 255;

} // namespace

void quorix_change_save_file(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index) {
    const std::string name = guestos::read_guest_string(rdram, ctx->r4, max_save_name_bytes + 1);
    const std::string mod_id = quorix::mods::get_mod_id(mod_index);
    if (mod_id.empty() || name.size() > max_save_name_bytes) {
        std::fprintf(stderr, "[quorix] refusing save file change from mod %zu\n", mod_index);
        return;
    }
    try {
        quorix::change_save_file(mod_id, name);
    } catch (const std::filesystem::filesystem_error& e) {
        std::fprintf(stderr, "[quorix] could not change the save file: %s\n", e.what());
    }
}
