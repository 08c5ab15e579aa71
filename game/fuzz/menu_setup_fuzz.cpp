// Fuzz target of the menu's set-up steps: arbitrary member and roster counts, set-up mode, stage
// word, PairingTable, MemberStageBytes, MemberIndexMap and SetupEntryTable (the values the front
// end restores from the save), arbitrary section-4 pairing tables (bracket starts and rows, button
// rows, stage node kinds, group ranges and stage value lists) and arbitrary action codes on the
// nodes of screens 8 and 13. The pairing set-up and the stage layout run, then 200 frames of the
// real screen logic with arbitrary pads on screen 8 and then on screen 13 (the screen is put back
// when the logic leaves it), with the node actions and the steps' answers run through the real
// command dispatcher. The routines of the menu's other parts are stand-ins that answer arbitrary
// codes from the input. No byte of guest memory may change outside the set-up records, the menu's
// screen records and node pool, the words the screen logic and the dispatcher drive and the stack.
//
// Input: 16 bytes of restored fields (member count, roster count, mode half, stage word, the
// current pairing, whether the screen-8 lists keep moving, the first screen-13 frame), then the
// bytes the records, tables, action codes, pads and answers are taken from, repeated to fill them.
#include "fuzz_rdram.h"
#include "fuzz_target.h"
#include "menu_fuzz_stand_ins.h"
#include "menu_fuzz_support.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_progression.h"
#include "tvn2/model_slots.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/scene.h"
#include "tvn2/sound_effects.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;

constexpr std::uint32_t descriptor_area = 0x80500000u;
constexpr std::uint32_t stage_list_area = 0x80510000u; // the stage value lists' bytes
constexpr std::uint32_t record_pool = 0x80600000u;
constexpr std::uint32_t image_cache_table = 0x80620000u;
constexpr std::uint32_t text_slot_area = 0x80630000u;
constexpr std::uint32_t character_files = 0x80700000u; // empty asset tables and a static record
constexpr std::uint32_t stack_top = 0x807FFF00u;
constexpr std::uint32_t watched_begin = guestos::rdram_base_vram;
constexpr std::uint32_t watched_bytes = 0x800000u;
constexpr std::size_t header = 16;
constexpr int frames = 200;
constexpr std::uint32_t controller_pads = tvn2::frontend::pad_repeat_masks; // u16 by controller 0-3

using tvn2_fuzz::fill_cyclic;
using tvn2_fuzz::Range;

// Guest ranges [begin, end) the run may write.
// The section-2 BSS's first bound (0x80118000) is the program's own.
constexpr Range writable[] = {
    {frontend::shell::exit_code_word, setup_side_word + 4},             // FrontEndState words
    {frontend::stage::flash_alpha, frontend::stage::flash_alpha + 4},   // section-2 data the screen logic lowers
    {frontend::shell::state_frames, frontend::shell::state_frames + 4}, // screen-state words
    {frontend::shell::argument_a, frontend::shell::argument_a + 4},     //
    {frontend::shell::state_word, frontend::shell::state_word + 4},
    {frontend::shell::argument_b, frontend::shell::argument_b + 4}, //
    {frontend::shell::sub_state, frontend::shell::sub_state + 4},   //
    {frontend::shell::user_record_index, frontend::shell::user_record_index + 4},
    {outcome_slot, outcome_slot + 4},           // the outcome slot the commands look up
    {text_slot_area, text_slot_area + 40 * 88}, // the text slots of the prompts
    {text_default_colour, text_default_colour + 8},
    {image_cache_table, text_slot_area}, // the image cache the text images use
    {text_image_budget, text_image_budget + 4},
    {draw_table, draw_table_count + 2}, // DrawTable and its counts
    {heap_rover & ~15u, (heap_rover & ~15u) + 16},
    {heap_live_count, heap_live_count + 4},
    {tvn2::play::match::group_sizes, tvn2::play::match::group_sizes + 4},
    {tvn2::play::slot_codes, tvn2::play::slot_codes + 16},
    {tvn2::play::slot_controllers, tvn2::play::slot_controllers + 16},
    {tvn2::menu::post_match::match_option_byte, tvn2::menu::post_match::match_option_byte + 1},
    {frontend::shell::mode_half,
     frontend::shell::setup_entry_table + setup::entry_bytes* setup::entry_count},    // the set-up block
    {fesave::member_stage_bytes, fesave::member_index_map + setup::member_count_max}, // stages and index map
    {frontend::shell::pairing_table, frontend::shell::pairing_table + setup::pairing_bytes* setup::pairing_entries},
    {setup::member_entry_copy, fesave::stage_word + 4}, // member entry copies and the stage word
    {setup::pairing_state, setup::pairing_state + setup::state::bytes},
    {fesave::selection_record, fesave::selection_record + setup::selection_record_bytes},
    {fesave::option_bytes, fesave::option_bytes + setup::option_byte_count + 2}, // with screen 2's cursor
    {tvn2::menu::progress::character, tvn2::menu::progress::character + 0x10},   // the match record's pair
    {tvn2::play::slot_codes, tvn2::slot_objects},                                // ParticipantRecords words
    {tvn2::play::slot_variants, tvn2::play::slot_variants + 0x10},               //
    {play::match_rule_word, play::match_rule_word + 4},                          //
    {edit_index, edit_index + 4},                                                //
    {tvn2::sfx::looped_handle, tvn2::sfx::set_b_current}, // the sound glue's music and sound words
    {0x80118000u, tvn2::frontend::sub_overlay_init},      // section-2 BSS the screen logic drives
    {node_pool_word, heap_arena_end},                     // section-4 BSS: screen records, nodes, swap state
    {record_pool, record_pool + 600 * draw_record::size},
    {0x807F0000u, 0x80800000u}, // the stack
};

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("menu setup fuzz");
}

void run(std::uint8_t* rdram, NativeFunction fn, std::uint32_t a0 = 0) {
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(stack_top);
    ctx.r4 = sign_extend32(a0);
    fn(rdram, &ctx);
}

// The action codes a node of screen 8 or 13 may carry: none, screens, back and the set-up
// commands of both screens.
constexpr std::int16_t actions[] = {0, 8, 13, 14, 18, 0x200, 0x43F, 0x440, 0x441, 0x450, 0x451, 0x41D, 0x416, 0x413};

// ScreenInfoTable and descriptors: screens 8 (23 nodes), 13 (19), 31 (10) and 4 nodes elsewhere,
// their links and action codes from the input.
void build_screens(std::uint8_t* rdram, const std::uint8_t* data, std::size_t size, std::size_t& offset) {
    std::uint32_t at = descriptor_area;
    for (std::uint32_t s = 0; s < screen_count; ++s) {
        const std::uint32_t count = s == 8 ? 23u : s == 13 ? 19u : s == overlay_screen ? 10u : 4u;
        const std::uint32_t e = screen_info_table + screen_info_bytes * s;
        sw(rdram, e + screen_info::descriptors, at);
        sb(rdram, e + screen_info::count, static_cast<std::uint8_t>(count));
        for (std::uint32_t k = 0; k < count; ++k, at += descriptor_bytes) {
            const auto next = [&] { return size == 0 ? std::uint8_t{0} : data[offset++ % size]; };
            sh(rdram, at + descriptor::kind, 0xFF00);
            for (const std::uint32_t link : {descriptor::up, descriptor::down, descriptor::left, descriptor::right}) {
                sb(rdram, at + link, static_cast<std::uint8_t>(next() % count));
            }
            sh(rdram, at + descriptor::linked, 0xFFFF);
            std::int16_t action = 0;
            if (s == 8) {
                action = k >= 1 && k <= 16 ? 1088 : k >= 20 ? 1087 : 0;
            }
            const std::uint8_t pick = next();
            if ((s == 8 || s == 13) && pick < 2 * std::size(actions)) {
                action = actions[pick % std::size(actions)];
            }
            sh(rdram, at + descriptor::action, static_cast<std::uint16_t>(action));
        }
        at = (at + 3u) & ~3u;
    }
    // Sub-overlay B's data as its overlay descriptor gives it: where a screen's descriptors must lie
    // when the menus enter it.
    sw(rdram, menu_data_start_word, descriptor_area);
    sw(rdram, menu_data_end_word, at);
}

void to_screen(std::uint8_t* rdram, std::uint32_t s) {
    sh(rdram, frontend::shell::current_screen, static_cast<std::uint16_t>(s));
    const std::uint32_t r = screen_records + screen_record_bytes * s;
    sh(rdram, r + screen::slide, 0);
    sh(rdram, r + screen::slide_speed, 0);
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
    const std::uint8_t* rest = data + header;
    const std::size_t rest_size = size - header;
    std::size_t offset = 0;
    tvn2_fuzz::menu_answers = {rest, rest_size, 0};

    // The menu, built by the real init.
    build_screens(rdram, rest, rest_size, offset);
    sw(rdram, text_slot_table_pointer, text_slot_area);
    for (std::uint32_t r = 0; r < 32; ++r) {
        sh(rdram, sfx::music_tracks + 2u * r, 0xFFFF);
    }
    sw(rdram, sound_request, 0xFFFFFFFFu);
    sw(rdram, draw_record_pool_word, record_pool);
    sw(rdram, text_image_cache, image_cache_table);
    run(rdram, func_800F0C40);
    run(rdram, func_80119450_s4);
    for (const std::uint32_t s : {8u, 13u}) {
        const std::uint32_t count = s == 8 ? 23u : 19u;
        for (std::uint32_t k = 0; k < count; ++k) {
            sb(rdram,
               lw(rdram, screen_records + screen_record_bytes * s + screen::nodes) + node_bytes * k + node::alpha, 255);
        }
    }

    // The restored set-up and the section-4 pairing tables.
    sh(rdram, tvn2::frontend::shell::member_count, static_cast<std::uint16_t>(data[0] << 8 | data[1]));
    sh(rdram, tvn2::fesave::roster_member_count, static_cast<std::uint16_t>(data[2] << 8 | data[3]));
    sh(rdram, tvn2::frontend::shell::mode_half, static_cast<std::uint16_t>(data[4] << 8 | data[5]));
    sw(rdram, tvn2::fesave::stage_word,
       static_cast<std::uint32_t>(data[6] << 24 | data[7] << 16 | data[8] << 8 | data[9]));
    sw(rdram, setup::pairing_state + setup::state::current,
       static_cast<std::uint32_t>(static_cast<std::int8_t>(data[10])));
    const bool lists_move = (data[11] & 1u) != 0; // else the screen-8 lists are at rest every frame
    fill_cyclic(rdram, tvn2::frontend::shell::pairing_table, setup::pairing_bytes * setup::pairing_entries, rest,
                rest_size, offset);
    fill_cyclic(rdram, tvn2::fesave::member_stage_bytes, 2 * setup::member_count_max, rest, rest_size, offset);
    fill_cyclic(rdram, tvn2::frontend::shell::setup_entry_table, setup::entry_bytes * setup::entry_count, rest,
                rest_size, offset);
    fill_cyclic(rdram, setup::bracket_starts, 20, rest, rest_size, offset);
    fill_cyclic(rdram, setup::bracket_rows, 4 * 256, rest, rest_size, offset);
    fill_cyclic(rdram, setup::button_rows, 6 * 8, rest, rest_size, offset);
    fill_cyclic(rdram, setup::stage_node_kinds, 4 * 128, rest, rest_size, offset);
    fill_cyclic(rdram, setup::stage_group_ranges, 2 * 16, rest, rest_size, offset);
    fill_cyclic(rdram, stage_list_area, 0x100, rest, rest_size, offset);
    for (std::uint32_t i = 0; i < 128; ++i) {
        sw(rdram, setup::stage_value_lists + 4 * i, stage_list_area + (i & 0x3Fu) * 4u);
    }
    tvn2_fuzz::menu_answers = {rest, rest_size, offset};

    tvn2_fuzz::empty_character_files(rdram, character_files, character_files + 0x10000);
    static std::vector<std::uint8_t> before;
    tvn2_fuzz::snapshot(rdram, watched_begin, watched_bytes, before);

    to_screen(rdram, 8);
    run(rdram, func_80145CF8);
    const int stage_frame = 100 + data[12] % 50;
    for (int f = 0; f < frames; ++f) {
        const std::uint32_t s = f < stage_frame ? 8u : 13u;
        if (f == stage_frame) {
            run(rdram, func_801449BC);
        }
        if (lhu(rdram, tvn2::frontend::shell::current_screen) != s) {
            to_screen(rdram, s);
        }
        if (!lists_move) {
            sw(rdram, scroll_speeds, 0);
        }
        const std::uint32_t pads[] = {tvn2::frontend::pad_pressed, pad_repeat, controller_pads, controller_pads + 2};
        for (std::size_t i = 0; i < std::size(pads); ++i) {
            const std::size_t at = offset + 8u * static_cast<std::size_t>(f) + 2u * i;
            sh(rdram, pads[i],
               rest_size == 0 ? 0 : static_cast<std::uint16_t>(rest[at % rest_size] << 8 | rest[(at + 1) % rest_size]));
        }
        run(rdram, func_80124810);
        if (lhu(rdram, tvn2::frontend::shell::current_screen) >= screen_count) {
            std::fprintf(stderr, "menu setup fuzz: frame %d left the current screen at %u\n", f,
                         lhu(rdram, tvn2::frontend::shell::current_screen));
            std::abort();
        }
    }
    if (tvn2_fuzz::report_writes_outside(rdram, watched_begin, before, writable, "menu setup fuzz") != 0) {
        std::abort();
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    // Restored fields: member count, roster count, mode half, stage word, current pairing, moving
    // lists, screen-13 frame; then the records and tables.
    const auto seed = [](std::uint8_t members, std::uint8_t roster, std::uint8_t mode_hi, std::uint8_t mode_lo,
                         std::uint8_t stage, const std::vector<std::uint8_t>& tables) {
        std::vector<std::uint8_t> s = {0, members, 0, roster, mode_hi, mode_lo, 0, 0, 0, stage, 0, 0, 20, 0, 0, 0};
        s.insert(s.end(), tables.begin(), tables.end());
        return s;
    };
    return {
        // A bracket of nine members, all pairs of eight, two groups, and a stage progression.
        seed(9, 16, 0, 0x02, 0, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x80, 0x40, 0x20}),
        seed(8, 16, 0, 0x16, 0, {0x03, 0x00, 0x01, 0x01, 0x80, 0x00, 0x04, 0x00}),
        seed(3, 2, 0, 0x06, 0x12, {0x00, 0x00, 0x00, 0x03, 0x00, 0x05, 0x00, 0x00, 0x80, 0x00, 0x02}),
        seed(16, 40, 0x10, 0x07, 0x93, {0x0F, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x01, 0x00, 0x04, 0x00, 0x08}),
        seed(2, 5, 0x20, 0x22, 0x40, {0xFF, 0x00, 0x06, 0x07, 0x14, 0x15, 0x82, 0x00}),
        seed(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, {}),
    };
}
