// The routines of the menu's other parts, of the shell and of later work that the menu core, its
// screen logic and command dispatcher reach through the function lookup, for the menu fuzz
// programs to put stand-ins at: those without a result a stand-in of no effect, the steps and
// routines that answer an arbitrary result. A routine leaves these lists when it lands.
#pragma once

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_results.h"
#include "tvn2/menu_value_editor.h"

#include "guestos/guest_context.h"
#include "quorix/sections.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tvn2_fuzz {

// Every routine the menu core reaches through the function lookup.
inline constexpr std::uint32_t menu_stand_ins[] = {
    tvn2::frontend_read_field172, // the front-end overlay's profile readers and slot fields (main-segment lookups)
    tvn2::frontend_read_field50,
    tvn2::frontend_slot_fields,
    tvn2::menu::value_editor::via::save_date,        // the record close of screen 9
    tvn2::menu::outcomes::load_counters,             // the outcome counters and history rows from the save
    tvn2::menu::outcomes::store_counters,            // both into the save
    tvn2::menu::value_editor::via::save_short_names, // the short names into the save
    tvn2::frontend_pack_fields50,  // the record packer of screens 24, 28 and 29 (section 2, through the lookup)
    tvn2::frontend_pack_fields172, // the entry-table packers of the edited character (section 2, through the lookup)
    tvn2::frontend_unpack_fields172,
    tvn2::frontend_card_build,    // the appearance packer of screen 26 (section 2, through the lookup)
    tvn2::frontend_profile_build, // the front-end overlay's card and profile builders (main-segment lookups)
};

// The menu's screen and command steps, the shell's save and message routines and the post-match
// step's callees: arbitrary answers.
inline constexpr std::uint32_t menu_answering[] = {
    tvn2::fesave::routine::reset_layout,        // a control layout reset
    tvn2::fesave::routine::store_selection,     // the selection into the save
    tvn2::fesave::routine::store_layout,        // a control layout into the save
    tvn2::fesave::routine::builtin_available,   // the available built-in records
    tvn2::fesave::routine::records_restore,     // the user records from the save
    tvn2::fesave::routine::records_write,       // the user records into the save
    tvn2::fesave::routine::builtin_selection,   // a built-in or user record into the selection record
    tvn2::menu::value_editor::via::save_groups, // the member groups into the save
    tvn2::fesave::routine::pak_characters_read, // the Controller Pak reads and writes of screen 10
    tvn2::fesave::routine::pak_characters_write,
    tvn2::fesave::routine::pak_records_read,
    tvn2::fesave::routine::pak_records_write,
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
    quorix::add_loaded_function(tvn2::fesave::routine::pak_check, menu_no_pak);
    const std::pair<std::uint32_t, NativeFunction> resident[] = {
        {tvn2::frontend::shell::menu::setup_records_fill, func_8014AFBC},
        {tvn2::frontend::shell::menu::setup_copy_out, func_8014BE08},
        {tvn2::frontend::shell::menu::member_screen_setup, func_8014D5E8},
        {tvn2::frontend::shell::menu::results_league, func_801534FC},
        {tvn2::frontend::shell::menu::close_408, func_80157EEC},
        {tvn2::frontend::shell::menu::close_409, func_801597F0},
        {tvn2::frontend::shell::menu::browser_leave, func_801645B8},
        {tvn2::frontend::shell::menu::screen32_value, func_80165EE0},
        {tvn2::frontend::shell::menu::presentation, func_80165F30},
        {tvn2::frontend::shell::menu::overlay_update, func_80166498},
        {tvn2::frontend::shell::menu::node_values, func_80166C34},
        {tvn2::frontend::shell::menu::page_end, func_80167FBC},
        {tvn2::fesave::recount_points_vram, func_80168110},
        {tvn2::frontend::shell::menu::results_fill, func_80168A90},
        {tvn2::menu::results::count_up_step, func_8015F2A8},
        {tvn2::frontend::shell::menu::list_step, func_80158318},
        {tvn2::frontend::shell::menu::results_setup, func_80158FBC},
        {tvn2::frontend::shell::menu::show_variant, func_8015FA48},
        {tvn2::frontend::shell::menu::browser_nodes, func_80160560},
    };
    for (const auto& [vram, fn] : resident) {
        quorix::add_loaded_function(vram, fn);
    }
}

} // namespace tvn2_fuzz
