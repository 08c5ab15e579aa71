// The routines of the menu's other parts, of the shell and of later work that the menu core, its
// screen logic and command dispatcher reach through the function lookup, for the menu fuzz
// programs to put stand-ins at: those without a result a stand-in of no effect, the steps and
// routines that answer an arbitrary result. A routine leaves these lists when it lands.
#pragma once

#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_drawers.h"

#include "guestos/guest_context.h"
#include "quorix/sections.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tvn2_fuzz {

// Every routine the menu core reaches through the function lookup.
inline constexpr std::uint32_t menu_stand_ins[] = {
    0x800FE2C4u, // the front-end overlay's profile readers and slot fields (main-segment lookups)
    0x800FE424u, 0x800FE884u,
    0x800F677Cu, // the record close of screen 9
    0x800FB190u, // the outcome counters and history rows from the save
    0x800FB324u, // both into the save
    0x800F6B7Cu, // the short names into the save
    0x800FE33Cu, // the record packer of screens 24, 28 and 29 (section 2, through the lookup)
    0x800FE188u, // the entry-table packers of the edited character (section 2, through the lookup)
    0x800FE224u,
    0x800FDC40u, // the appearance packer of screen 26 (section 2, through the lookup)
    0x800FE490u, // the front-end overlay's card and profile builders (main-segment lookups)
};

// The menu's screen and command steps, the shell's save and message routines and the post-match
// step's callees: arbitrary answers.
inline constexpr std::uint32_t menu_answering[] = {
    0x800F461Cu, // a control layout reset
    0x800F7834u, // the selection into the save
    0x800F8E90u, // a control layout into the save
    0x800F7B0Cu, // the available built-in records
    0x800F8110u, // the user records from the save
    0x800F8144u, // the user records into the save
    0x800F459Cu, // a built-in or user record into the selection record
    0x800F6F9Cu, // the member groups into the save
    0x800FB458u, // the Controller Pak reads and writes of screen 10
    0x800FB7F0u,
    0x800FBBE8u,
    0x800FBC9Cu,
    tvn2::menu::commands::save_area_pack,
    // The command dispatcher's callees: the shell's save and message routines, the command steps.
    tvn2::menu::commands::area1_restore,
    tvn2::menu::commands::area1_store,
    tvn2::menu::commands::area1_values,
    tvn2::menu::commands::area2_restore,
    tvn2::menu::commands::area2_store,
    tvn2::menu::commands::area2_values,
    tvn2::menu::commands::open_message,
    tvn2::menu::commands::roster_store,
    tvn2::menu::commands::settings_load,
    tvn2::menu::commands::settings_store,
};

// The bytes of the input the answering stand-ins give, read in turn.
struct MenuAnswers {
    const std::uint8_t* bytes = nullptr;
    std::size_t count = 0;
    std::size_t at = 0;
};
inline MenuAnswers menu_answers;

inline void menu_no_effect(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 0;
}
// A step of the menu's other parts: an arbitrary signed halfword as its result code (-1 when the
// input has no bytes left to give).
inline void menu_arbitrary_answer(std::uint8_t*, GuestContext* ctx) {
    MenuAnswers& a = menu_answers;
    if (a.count == 0) {
        ctx->r2 = -1;
        return;
    }
    const std::uint8_t hi = a.bytes[a.at++ % a.count];
    const std::uint8_t lo = a.bytes[a.at++ % a.count];
    ctx->r2 = static_cast<std::int16_t>(static_cast<std::uint16_t>(hi << 8 | lo));
}
// The Controller Pak check of screen 10: no pak (status 1), so that the character and record
// grids never open. Opening the character grid builds the edited characters from the asset
// files, which the fuzz programs do not serve.
inline void menu_no_pak(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 1;
}
// Puts the stand-ins at the routines of both lists, and the menu's own routines that the shell
// reaches through the lookup at their vrams, as the mapped section has them.
inline void install_menu_stand_ins() {
    for (const std::uint32_t vram : menu_stand_ins) {
        quorix::add_loaded_function(vram, menu_no_effect);
    }
    for (const std::uint32_t vram : menu_answering) {
        quorix::add_loaded_function(vram, menu_arbitrary_answer);
    }
    quorix::add_loaded_function(0x800F53D8u, menu_no_pak);
    const std::pair<std::uint32_t, NativeFunction> resident[] = {
        {0x8014AFBCu, func_8014AFBC}, {0x8014BE08u, func_8014BE08}, {0x8014D5E8u, func_8014D5E8},
        {0x801534FCu, func_801534FC}, {0x80157EECu, func_80157EEC}, {0x801597F0u, func_801597F0},
        {0x801645B8u, func_801645B8}, {0x80165EE0u, func_80165EE0}, {0x80165F30u, func_80165F30},
        {0x80166498u, func_80166498}, {0x80166C34u, func_80166C34}, {0x80167FBCu, func_80167FBC},
        {0x80168110u, func_80168110}, {0x80168A90u, func_80168A90}, {0x8015F2A8u, func_8015F2A8},
        {0x80158318u, func_80158318}, {0x80158FBCu, func_80158FBC}, {0x8015FA48u, func_8015FA48},
        {0x80160560u, func_80160560},
    };
    for (const auto& [vram, fn] : resident) {
        quorix::add_loaded_function(vram, fn);
    }
}

} // namespace tvn2_fuzz
