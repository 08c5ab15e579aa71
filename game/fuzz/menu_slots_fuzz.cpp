// Fuzz target of the save slots' screen and the value editor: arbitrary SlotSummaryTable and
// SlotRowTable, RecordTable and the slot and record names (all restored from the save or the
// pak), arbitrary item, day, blank and side-key tables, kanji list and nodes of screens 9, 11, 12,
// 15, 23 and 25, run through screen 12's codes (0x405 and 0x407 through the command dispatcher,
// 0x610-0x638 and 0x6B00-0x6B02 through the list command step at its vram, so that whatever is
// registered there runs), the value editor's open step for an item, 60 frames of arbitrary pads
// on screen 23 and its confirm key. Whatever the input, nothing may crash, hang or trip a
// sanitizer, and no byte may change outside those records, the editor's buffers and state words,
// the screens' nodes and records, the words the steps keep and the stack.
//
// Input: byte 0 the item (0x5102 + byte % 24), byte 1 the current record (signed), byte 2 the
// open slot (signed), byte 3 the slot row (signed), bytes 4-5 the packed value, byte 6 screen 12's
// code count, byte 7 the history count, then 60 frames of four bytes (pressed, repeat); then,
// zero-padded in order, SlotSummaryTable, SlotRowTable, RecordTable, the two section-2 texts, the
// short names, the name table, the stage and member texts, the section-4 tables, the kanji list
// and the nodes.
#include "fuzz_rdram.h"
#include "fuzz_target.h"
#include "menu_fuzz_stand_ins.h"
#include "menu_fuzz_support.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/play/match_words.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <cstdlib>
#include <vector>

namespace {

using namespace tvn2;
namespace m = tvn2::menu;
namespace cmd = tvn2::menu::commands;
namespace ve = tvn2::menu::value_editor;

constexpr std::size_t frames = 60;
constexpr std::size_t header = 8 + 4 * frames;
constexpr std::uint32_t pool = 0x80600000u;
constexpr std::uint32_t text_images = 0x80640000u; // the text image cache's table
constexpr std::uint32_t kanji_block = 0x80650000u; // heap block header; the kanji list follows
constexpr std::uint32_t kanji_rows = 64;
constexpr std::uint32_t watched_begin = guestos::rdram_base_vram;
constexpr std::uint32_t watched_bytes = 0x800000u;
struct Screen {
    std::uint32_t id, first, count;
};
constexpr Screen screens[] = {{9, 0, 11},  {11, 11, 8}, {12, 19, 16}, {15, 35, 4},
                              {23, 39, 9}, {25, 48, 4}, {31, 52, 17}};
constexpr std::uint32_t node_count = 69;

constexpr tvn2_fuzz::Window windows[] = {
    {cmd::slot_summaries, cmd::slot_summary_bytes* cmd::slot_summary_count},
    {fesave::entry_records, cmd::slot_row_bytes* cmd::slot_row_count},
    {fesave::group_table, 16 * m::user_record_bytes},
    {ve::part_text, 2 * ve::text_bytes},
    {tvn2::fesave::short_name_slots, 5 * ve::short_name_bytes},
    {character_group_table, m::setup::name_entries* m::setup::name_bytes},
    {fesave::roster, ve::stage_text_bytes + 16 * ve::member_text_bytes},
    {ve::item_table, 128 * ve::item_bytes},
    {ve::side_key_kinds, 24},
    {ve::days_per_month, 12},
    {ve::kanji_page_by_cell, ve::kanji_cells},
    {ve::blank_char, 2},
    {m::page_texts::group_markers, 2 * 46},
    {kanji_block + 16, 32 * kanji_rows},
    {pool, node_count* m::node_bytes},
};

constexpr tvn2_fuzz::Range writable[] = {
    {cmd::slot_summaries, cmd::slot_summaries + cmd::slot_summary_bytes* cmd::slot_summary_count},
    {fesave::entry_records, fesave::entry_records + cmd::slot_row_bytes* cmd::slot_row_count},
    {fesave::group_table, fesave::group_table + 16 * m::user_record_bytes},
    {m::user_record_copy, m::user_record_copy + m::user_record_bytes},
    {ve::part_text, ve::part_text + 2 * ve::text_bytes},
    {tvn2::fesave::short_name_slots, tvn2::fesave::short_name_slots + 5 * ve::short_name_bytes},
    {character_group_table, character_group_table + m::setup::name_entries* m::setup::name_bytes},
    {fesave::roster, fesave::roster + ve::stage_text_bytes + 16 * ve::member_text_bytes},
    {ve::opened_text, ve::working_text + ve::text_bytes}, // the editor's two texts
    {ve::column, ve::part + 4},                           // cursor, item and part
    {ve::grid_columns, ve::text_stored + 4},              // grid size and the stored flag
    {ve::year, ve::packed + 4},
    {ve::part_number, tvn2::menu::setup::stage_focus_word + 4},
    {ve::new_part, ve::new_part + ve::part_bytes},
    {ve::list_count, ve::list_count + 4},
    {ve::slot_halves, ve::slot_halves + 8},
    {frontend::shell::mode_half,
     frontend::shell::setup_entry_table + m::setup::entry_bytes* m::setup::entry_count}, // 0x407
    {fesave::stage_word, fesave::stage_word + 4},
    {m::edit_index, m::edit_index + 4},
    {m::edit_group, m::edit_group + 4},
    {frontend::shell::user_record_index, frontend::shell::user_record_index + 4},
    {frontend::scene_participants, frontend::scene_participants + 16},
    {m::history, m::history + 2 * 64},
    {frontend::shell::history_count, frontend::shell::history_count + 2},
    {m::sound_request, m::sound_request + 4},
    {m::screen_records, m::screen_records + m::screen_count* m::screen_record_bytes},
    {pool, pool + node_count* m::node_bytes},
    {m::page_texts::buffer, m::page_texts::buffer + m::page_texts::line_bytes* m::page_texts::line_count},
    {m::page_texts::cache_key, m::page_texts::cache_key + 4},
    {m::page_texts::table_word, m::page_texts::table_word + 4},
    {frontend::resource_cache, frontend::resource_cache + frontend::resource_entry_bytes* frontend::resource_entries},
    {text_images, text_images + text_image_record_bytes* text_image_records},
    // The stage name's follow-up computes the set-up again: the pairings and the competition.
    {frontend::shell::pairing_table,
     frontend::shell::pairing_table + m::setup::pairing_bytes* m::setup::pairing_entries},
    {m::setup::pairing_state, m::setup::pairing_state + m::setup::state::bytes},
    {fesave::member_stage_bytes, fesave::member_index_map + m::setup::member_count_max},
    {m::list_flags, m::list_flags + 2},
    {frontend::shell::current_screen, frontend::shell::current_screen + 2}, // set by the run between its parts
    {frontend::pad_pressed, m::pad_repeat + 2},                             // the frames' pads
    {0x807F0000u, 0x80800000u},                                             // the stack
    // Beside the shared ranges of screen 12 and a match: the chosen row, the state words, the
    // random seed.
    {frontend::shell::user_record_choice, frontend::shell::user_record_choice + 1},
    {frontend::shell::argument_a, frontend::shell::argument_a + 4},
    {frontend::shell::argument_b, frontend::shell::argument_b + 4},
    {play::match_rule_word, play::match_rule_word + 4},
    {random_seed, random_seed + 4},
    {fesave::selected_slot, fesave::selected_slot + 1},                             // the open save slot
    {frontend::shell::sub_state, frontend::shell::sub_state + 4},                   // the hand-off's sub-state
    {frontend::shell::return_screen_half, frontend::shell::return_screen_half + 4}, // the screen a match returns to
};

const std::vector<tvn2_fuzz::Range> all_writable = tvn2_fuzz::with_match_ranges(writable);

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("menu slots fuzz");
}

std::uint32_t be16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}

// The kanji list as asset file 4, held by the resource cache.
void put_kanji_list(std::uint8_t* rdram) {
    sw(rdram, kanji_block + heap_block::size, (32 * kanji_rows + 15) / 16 + 1);
    sw(rdram, kanji_block + heap_block::magic, heap_block::magic_allocated);
    const std::uint32_t e = frontend::resource_cache;
    sw(rdram, e + frontend::resource_entry::key, m::page_texts::character_table_file);
    sw(rdram, e + frontend::resource_entry::address, kanji_block + 16);
    sw(rdram, e + frontend::resource_entry::countdown, 2);
    sw(rdram, e + frontend::resource_entry::flags, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    static const bool installed = [] {
        tvn2_fuzz::install_menu_stand_ins();
        return true;
    }();
    (void)installed;
    guestos::fill_guest(rdram, guestos::sign_extend_addr(watched_begin), 0, watched_bytes);
    tvn2_fuzz::menu_answers = {data + 8, 4 * frames, 0};

    std::size_t offset = header;
    tvn2_fuzz::copy_windows(rdram, windows, data, size, offset);
    sw(rdram, m::node_pool_word, pool);
    for (const Screen& s : screens) {
        const std::uint32_t info = m::screen_info_table + m::screen_info_bytes * s.id;
        sb(rdram, info + m::screen_info::count, static_cast<std::uint8_t>(s.count));
        const std::uint32_t r = m::screen_records + m::screen_record_bytes * s.id;
        sw(rdram, r + m::screen::info, info);
        sw(rdram, r + m::screen::nodes, pool + m::node_bytes * s.first);
        sh(rdram, r + m::screen::selected, static_cast<std::uint16_t>(data[7] % (s.count + 2)));
    }
    put_kanji_list(rdram);
    sw(rdram, text_image_cache, text_images);
    sw(rdram, tvn2::frontend::shell::user_record_index, static_cast<std::uint32_t>(static_cast<std::int8_t>(data[1])));
    sb(rdram, tvn2::fesave::selected_slot, data[2]);
    sb(rdram, tvn2::frontend::shell::user_record_choice, data[3]);
    sw(rdram, ve::packed, be16(data + 4));
    sw(rdram, tvn2::menu::setup::member_record,
       tvn2::character_group_table + m::setup::name_bytes * (data[3] % m::setup::name_entries));
    sw(rdram, ve::part_number, data[6] % 9u);
    sw(rdram, tvn2::menu::setup::stage_focus_word, data[2] % 20u);
    sh(rdram, tvn2::frontend::shell::history_count, data[7] & 0x3Fu);
    sh(rdram, tvn2::frontend::shell::current_screen, 12);
    sh(rdram, tvn2::frontend::shell::mode_half, 11);
    static std::vector<std::uint8_t> before;
    tvn2_fuzz::snapshot(rdram, watched_begin, watched_bytes, before);

    // Screen 12's codes: the two commands, then the list codes through the progression's switch
    // and the save-slot switch.
    const std::uint32_t r12 = m::screen_records + m::screen_record_bytes * 12;
    const std::uint32_t focused = pool + m::node_bytes * (19 + data[7] % 16u);
    for (const std::uint32_t code : {0x405u, 0x407u}) {
        tvn2_fuzz::call(rdram, func_80120A84, {r12, code, focused});
    }
    sh(rdram, tvn2::frontend::shell::mode_half, 11);
    const std::uint32_t list_codes = 1u + data[6] % 44u;
    for (std::uint32_t i = 0; i < list_codes; ++i) {
        const std::uint32_t code = i < 41 ? 0x610u + i : 0x6B00u + (i - 41);
        tvn2_fuzz::call(rdram, func_80158318, {code});
        tvn2_fuzz::call(rdram, func_801504B4, {code});
    }

    // The value editor: opened for the item, 60 frames of pads, then the confirm key.
    sh(rdram, tvn2::frontend::shell::current_screen, 23);
    tvn2_fuzz::call(rdram, func_80160C94, {0x5102u + data[0] % 24u});
    for (std::size_t f = 0; f < frames; ++f) {
        const std::uint8_t* p = data + 8 + 4 * f;
        sh(rdram, tvn2::frontend::pad_pressed, static_cast<std::uint16_t>(be16(p)));
        sh(rdram, m::pad_repeat, static_cast<std::uint16_t>(be16(p + 2)));
        tvn2_fuzz::call(rdram, func_8015D8C4, {});
    }
    tvn2_fuzz::call(rdram, func_8015CDE8, {23});

    if (tvn2_fuzz::report_writes_outside(rdram, watched_begin, before, all_writable, "menu slots fuzz") != 0) {
        std::abort();
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    // Each item, on records and slots in and out of their tables, with pads that walk the grid,
    // the side keys and the pages.
    for (std::uint8_t item = 0; item < 24; ++item) {
        std::vector<std::uint8_t> s(header + 3 * 34 + 10 * 58 + 16 * 148 + 68 + 85, 0);
        s[0] = item;
        s[1] = static_cast<std::uint8_t>(item % 3 == 0 ? 0xFF : item % 8);
        s[2] = static_cast<std::uint8_t>(item % 4);
        s[3] = static_cast<std::uint8_t>(item % 11);
        s[4] = static_cast<std::uint8_t>(0x8C + item);
        s[5] = 0x4E;
        s[6] = static_cast<std::uint8_t>(item * 3);
        s[7] = item;
        static constexpr std::uint16_t pads[] = {0x0400, 0x0100, 0x8000, 0x0001, 0x0004, 0x0002, 0x4000,
                                                 0x0010, 0x0020, 0x0008, 0x0800, 0x0200, 0x1000};
        for (std::size_t f = 0; f < frames; ++f) {
            const std::uint16_t p = pads[(f + item) % std::size(pads)];
            const bool repeat = p >= 0x0100 && p <= 0x0800;
            s[8 + 4 * f + (repeat ? 2 : 0)] = static_cast<std::uint8_t>(p >> 8);
            s[8 + 4 * f + (repeat ? 3 : 1)] = static_cast<std::uint8_t>(p);
        }
        for (std::size_t i = header; i < s.size(); ++i) {
            s[i] = static_cast<std::uint8_t>(0x41 + (i * 7 + item) % 26); // long texts without an end
        }
        seeds.push_back(s);
    }
    return seeds;
}
