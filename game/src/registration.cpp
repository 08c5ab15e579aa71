// The game's registration record.
#include "tvn2/registration.h"

#include "tvn2/jump_tables.h"
#include "tvn2/section_table.h"

namespace tvn2 {

// Fills the runtime's game entry from build macros and the registration constants, with the boot
// routine as entry point and the jump table check as init hook.
const std::uint64_t rom_hash = TVN2_ROM_HASH;
const char* const rom_header_name = TVN2_ROM_HEADER_NAME;
const std::uint64_t rom_size = TVN2_ROM_SIZE;

quorix::GameEntry game_entry() {
    quorix::GameEntry e;
    e.rom_hash = rom_hash;
    e.internal_name = rom_header_name;
    e.rom_size = static_cast<std::size_t>(rom_size);
    e.display_name = display_name;
    e.game_id = game_id;
    e.mod_game_id = mod_game_id;
    e.save_type = save_type;
    e.flag = true;
    // The signed cast turns a vram from 0x80000000 up into a negative number.
    e.entrypoint_address = static_cast<std::int32_t>(entrypoint_vram);
    e.entrypoint = func_80000400;
    e.init_hook = check_image_jump_tables;
    return e;
}

} // namespace tvn2
