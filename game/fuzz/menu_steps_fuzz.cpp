// Fuzz target of the menu's set-up hand-over: arbitrary member groups, selection record, option
// bytes, set-up entries, slot controllers and user records (all restored from the save or the
// pak) and arbitrary nodes of screens 9, 18, 19, 20 and 31 run through the slot fills, the
// copy-out of the match words, screen 18's build and step, the member group screens and screen
// 9's list builder. Whatever the input, nothing may crash, hang or trip a sanitizer, and no byte
// may change outside the match records, the set-up block, the group table, the user records, the
// screens' nodes and records, the section-4 words the steps keep and the stack.
//
// Input: bytes 0-1 FrontEndModeHalf, 2-3 member count, 4-5 code count, 6-7 the two current
// members, 8 the group screens' use (one of eight values), 9 the current group, 10-11 the slot fill
// arguments and pads, 12-15 the entries in use and the controllers present; then, zero-padded in
// order, the MemberGroupTable, SelectionRecord, OptionBytes, SetupEntryTable, SlotControllerTable,
// RecordTable and 40 nodes.
#include "fuzz_rdram.h"
#include "fuzz_target.h"
#include "menu_fuzz_support.h"

#include "tvn2/characters.h"
#include "tvn2/controllers.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_display.h"
#include "tvn2/menu_match.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/play/match_words.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace tvn2;
namespace m = tvn2::menu;
namespace play = tvn2::play;

constexpr std::size_t header = 16;
constexpr std::uint32_t pool = 0x80600000u;
constexpr std::uint32_t watched_begin = guestos::rdram_base_vram;
constexpr std::uint32_t watched_bytes = 0x800000u;
struct Screen {
    std::uint32_t id, first, count;
};
constexpr Screen screens[] = {{9, 0, 11}, {18, 11, 13}, {19, 24, 12}, {20, 24, 12}, {31, 36, 17}};
constexpr std::uint32_t node_count = 53;
constexpr std::uint32_t input_nodes = 40;

constexpr tvn2_fuzz::Window windows[] = {
    {character_group_table, 17 * 56},   {fesave::selection_record, 20},
    {tvn2::play::option_bytes, 12},     {frontend::shell::setup_entry_table, 50 * 12},
    {play::slot_controllers, 16},       {fesave::group_table, 8 * m::user_record_bytes},
    {pool, input_nodes* m::node_bytes},
};

constexpr tvn2_fuzz::Range writable[] = {
    {play::match_rule_word, play::slot_settings + 32},
    {play::slot_codes, play::slot_codes + 16},
    {play::slot_controllers, play::slot_controllers + 16},
    {play::slot_variants, play::slot_variants + 16},
    {play::match_mode_word, play::match_mode_word + 4},
    {play::match_format_word, play::match_format_word + 4},
    {tvn2::active_ids, tvn2::active_ids + 80},
    {tvn2::active_variants, tvn2::active_variants + 40},
    {tvn2::active_slots, play::slot_levels + 8},
    {play::glyph_levels, play::glyph_levels + 40},
    {random_seed, random_seed + 4},
    {m::setup_side_word, m::setup_side_word + 4},
    {frontend::shell::mode_half, frontend::shell::setup_entry_table + 50 * 12}, // the set-up block
    {character_group_table, character_group_table + 17 * 56},
    {fesave::group_table, fesave::group_table + 16 * m::user_record_bytes},
    {m::edit_index, m::edit_index + 4},
    {frontend::shell::menu_mode_word, frontend::shell::menu_mode_word + 4},
    {frontend::shell::history_count, frontend::shell::history_count + 2},
    {m::sound_request, m::sound_request + 4},
    {m::match::player_ready_words, m::display::placement_row_base}, // the players' ready words
    {m::row_halves, m::row_halves + 34},                            // the group list
    {m::screen_records, m::screen_records + m::screen_count* m::screen_record_bytes},
    {frontend::shell::return_screen_half, frontend::shell::return_screen_half + 4}, // the screen the slot fill records
    {pool, pool + node_count* m::node_bytes},
    {0x807F0000u, 0x80800000u}, // the stack
};

std::uint32_t be16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("menu steps fuzz");
}

void no_effect(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 0;
}

// The ranges above and the match rule bytes.
const std::vector<tvn2_fuzz::Range> all_writable = [] {
    std::vector<tvn2_fuzz::Range> all(std::begin(writable), std::end(writable));
    all.insert(all.end(), std::begin(tvn2_fuzz::rule_bytes), std::end(tvn2_fuzz::rule_bytes));
    return all;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    static const bool installed = [] {
        // Routines of other work and of the front-end overlay: no effect, v0 = 0.
        for (const std::uint32_t vram :
             {tvn2::frontend_read_field172, tvn2::frontend_read_field50, tvn2::frontend_slot_fields,
              tvn2::fesave::routine::builtin_selection, tvn2::menu::value_editor::via::save_groups,
              tvn2::fesave::routine::records_restore, tvn2::fesave::routine::records_write,
              tvn2::menu::value_editor::via::save_date}) {
            quorix::add_loaded_function(vram, no_effect);
        }
        return true;
    }();
    (void)installed;
    guestos::fill_guest(rdram, guestos::sign_extend_addr(watched_begin), 0, watched_bytes);

    std::size_t offset = header;
    tvn2_fuzz::copy_windows(rdram, windows, data, size, offset);
    sw(rdram, m::node_pool_word, pool);
    for (const Screen& s : screens) {
        const std::uint32_t info = m::screen_info_table + m::screen_info_bytes * s.id;
        sb(rdram, info + m::screen_info::count, static_cast<std::uint8_t>(s.count));
        const std::uint32_t r = m::screen_records + m::screen_record_bytes * s.id;
        sw(rdram, r + m::screen::info, info);
        sw(rdram, r + m::screen::nodes, pool + m::node_bytes * s.first);
        sh(rdram, r + m::screen::selected, static_cast<std::uint16_t>(data[11] % 14));
    }
    sh(rdram, tvn2::frontend::shell::mode_half, static_cast<std::uint16_t>(be16(data + 0)));
    sh(rdram, tvn2::frontend::shell::member_count, static_cast<std::uint16_t>(be16(data + 2)));
    sh(rdram, tvn2::fesave::roster_member_count, static_cast<std::uint16_t>(be16(data + 4)));
    sh(rdram, tvn2::frontend::shell::pair_first, data[6]);
    sh(rdram, tvn2::frontend::shell::pair_second, data[7]);
    static constexpr std::uint32_t uses[] = {0, 1, 2, 4, 0x80, 0x81, 0x82, 0xFFFFFF7Eu};
    sw(rdram, tvn2::frontend::shell::menu_mode_word, uses[data[8] & 7u]);
    sh(rdram, m::page_index, data[9]);
    sw(rdram, tvn2::menu::setup::member_record, tvn2::character_group_table + 56u * (data[9] % 17u));
    sw(rdram, m::edit_index, data[12]);
    sw(rdram, tvn2::frontend::shell_pad_count, data[13] % 5u);
    sh(rdram, m::name_cursor, static_cast<std::uint16_t>(static_cast<std::int8_t>(data[14])));
    sw(rdram, tvn2::frontend::shell::user_record_index, static_cast<std::uint32_t>(static_cast<std::int8_t>(data[15])));
    sh(rdram, tvn2::frontend::shell::history_count, data[10] & 7u);
    for (std::uint32_t pad = 0; pad < 4; ++pad) {
        sh(rdram, tvn2::controllers::pad_state_of(pad) + tvn2::controllers::pad::pressed,
           static_cast<std::uint16_t>(data[10] << 8));
    }
    sh(rdram, m::pad_repeat, static_cast<std::uint16_t>(data[11] << 8));
    static std::vector<std::uint8_t> before;
    tvn2_fuzz::snapshot(rdram, watched_begin, watched_bytes, before);

    tvn2_fuzz::call(rdram, func_8014B3C0, {data[10] & 1u});
    tvn2_fuzz::call(rdram, func_8014C81C, {(data[10] >> 1) & 1u});
    tvn2_fuzz::call(rdram, func_8014BE08, {});
    tvn2_fuzz::call(rdram, func_8014AFBC, {1});
    tvn2_fuzz::call(rdram, func_8014AE10, {});
    tvn2_fuzz::call(rdram, func_8014AFBC, {0});
    tvn2_fuzz::call(rdram, func_8014CD98, {0});
    for (const std::uint32_t s : {19u, 20u}) {
        tvn2_fuzz::call(rdram, func_8014D5E8, {s});
        tvn2_fuzz::call(rdram, func_8014D830, {s});
        tvn2_fuzz::call(rdram, func_8014DC70, {s});
        tvn2_fuzz::call(rdram, func_8014D830, {s});
        tvn2_fuzz::call(rdram, func_8014DE8C, {s});
        tvn2_fuzz::call(rdram, func_8014D530, {data[14], m::screen_records + m::screen_record_bytes * s});
    }
    tvn2_fuzz::call(rdram, func_80159678, {0x80u | (data[15] & 7u)});
    tvn2_fuzz::call(rdram, func_801597F0, {});

    if (tvn2_fuzz::report_writes_outside(rdram, watched_begin, before, all_writable, "menu steps fuzz") != 0) {
        std::abort();
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const std::uint16_t mode : {0x0000, 0x0010, 0x0020, 0x0040, 0x0140, 0x0081, 0x2006, 0x100B}) {
        std::vector<std::uint8_t> s(header + 17 * 56 + 20 + 12 + 600 + 16, 0);
        s[0] = static_cast<std::uint8_t>(mode >> 8);
        s[1] = static_cast<std::uint8_t>(mode);
        s[3] = 4;
        s[5] = 12;
        s[7] = 1;
        s[8] = static_cast<std::uint8_t>(mode & 7u);
        s[12] = 2;
        s[13] = 2;
        s[15] = 0xFF;
        for (std::uint32_t g = 0; g < 17; ++g) { // each group: three edited codes and count 3 (or 200)
            for (std::uint32_t i = 0; i < 3; ++i) {
                s[header + 56 * g + 4 * i] = 0x0D;
                s[header + 56 * g + 4 * i + 1] = static_cast<std::uint8_t>(1 + (g + i) % 16);
            }
            s[header + 56 * g + 0x21] = g == 5 ? 200 : 3;
        }
        seeds.push_back(s);
    }
    return seeds;
}
