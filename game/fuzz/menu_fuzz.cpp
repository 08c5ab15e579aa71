// Fuzz target of the menu system's core and its screen logic: arbitrary screen, descriptor and
// shape tables (ROM data a mod's patch can change) and arbitrary values in the fields restored
// from the save image (member count, the option bytes of screens 2 and 14, the name records) run
// through the init, up to 200 frames of arbitrary pad words and the exit. The input also sets the
// set-up mode (two-entry series bit 0x1000 included), the post-match word before the first frame
// and before some later ones, and the screen the menu start resumes on, so the resume roads and
// the post-match step run with arbitrary step answers. Node actions and the
// answers of the steps run through the real command dispatcher. The routines of the menu's other
// parts and the shell's save and message routines are stand-ins; those that answer a result code
// answer arbitrary codes from the input. Before some frames a command of 0x400-0x459 chosen by
// the input runs on the current screen. After the init and after every frame the current screen
// must be one of 0-33; after the exit the heap
// must hold as many blocks as before, and no byte of guest memory may have changed outside the
// menu's records and buffers, the set-up block and screen-state words it drives, the resident
// services' tables (scene draw table and records, resource cache, texture and text slots, sound
// and music state) and the stack.
//
// A screen whose descriptors lie outside the menus' data stops the program when it is entered
// (the unit tests show it), so a screen whose descriptor word points outside guest memory has no
// nodes here.
//
// Input: 34 x 2 bytes of ScreenInfoTable (node count mod 24; descriptor offset in units of 22
// bytes, or with bit 7 an address outside guest memory and no nodes), 16 control bytes (the first screen mod
// 34, the camera's answer frame by frame; the first byte's low bits choose the exit code set at
// frame 150), 8 bytes of restored fields (member count, option bytes option_sound and option_cursor,
// the set-up mode half, the post-match word, the return screen),
// then the bytes the descriptor array, the NodeShapeTable, the point lists, the name records, the
// pad words, the commands frame by frame and the stand-ins' answers are taken from (repeated to fill them; shape
// point-list words with bit 31 of the entry's first byte clear point into the point area, otherwise outside guest
// memory).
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
#include "tvn2/menu_appearance.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_display.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_records.h"
#include "tvn2/menu_results.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/scene.h"
#include "tvn2/sound_driver.h"
#include "tvn2/sound_effects.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"
#include "guestos/threads.h"
#include "quorix/sections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;
namespace stage = tvn2::frontend::stage;

constexpr std::uint32_t descriptor_area = 0x80500000u;
constexpr std::uint32_t descriptor_area_bytes = 0x3000u;
constexpr std::uint32_t point_area = 0x80510000u;
constexpr std::uint32_t point_area_bytes = 0x2000u;
constexpr std::uint32_t record_pool = 0x80600000u;
constexpr std::uint32_t image_cache_table = 0x80620000u;
constexpr std::uint32_t stack_top = 0x807FFF00u;
constexpr std::uint32_t watched_begin = guestos::rdram_base_vram;
constexpr std::uint32_t watched_bytes = 0x800000u;
constexpr std::uint32_t text_slot_area = 0x80630000u;
constexpr std::uint32_t character_files = 0x80700000u; // empty asset tables and a static record
constexpr std::size_t header = 34 * 2 + 16 + 8;
constexpr int frames = 200;
constexpr std::uint32_t setup_block_end =
    tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * setup_entry_count;

using tvn2_fuzz::fill_cyclic;
using tvn2_fuzz::Range;

// Guest ranges [begin, end) the run may write.
// The section-2 BSS's first bound (0x80118000) is the program's own.
constexpr Range writable[] = {
    {heap_rover & ~15u, (heap_rover & ~15u) + 16},                      // the heap's rover
    {frontend::shell::exit_code_word, setup_side_word + 4},             // FrontEndState words
    {stage::flash_alpha, stage::flash_alpha + 4},                       // section-2 data the screen logic lowers
    {frontend::shell::state_frames, frontend::shell::state_frames + 4}, // screen-state words
    {frontend::shell::argument_a, frontend::shell::argument_a + 4},     //
    {frontend::shell::state_word, frontend::shell::state_word + 4},     //
    {frontend::shell::argument_b, frontend::shell::argument_b + 4},     //
    {frontend::shell::sub_state, frontend::shell::sub_state + 4},       //
    {tvn2::fesave::stage_word, tvn2::fesave::stage_word + 4},           //
    {tvn2::frontend::shell::mode_half, setup_block_end},                // the set-up block
    {frontend::shell::user_record_index, frontend::shell::user_record_index + 4}, //
    {edit_index, edit_index + 4},                                                 //
    {option_cursor, option_cursor + 1},                                           // the option byte of command 0x416
    {outcome_slot, outcome_slot + 4},                               // the outcome slot the commands look up
    {text_slot_area, text_slot_area + 40 * 88},                     // the text slots of the prompts
    {tvn2::sfx::looped_handle, tvn2::sfx::set_b_current},           // the sound glue's music and sound words
    {tvn2::sound::mono_flag, tvn2::sound::command_table},           // the sound driver's mono flag (screens 14, 15)
    {text_default_colour, text_default_colour + 8},                 // the text renderer's colours
    {image_cache_table, text_slot_area},                            // the image cache the text images use
    {text_image_budget, text_image_budget + 4},                     // aged by the resource cache
    {draw_table, draw_table_count + 2},                             // DrawTable and its counts
    {play::match_rule_word, play::match_rule_word + 4},             //
    {heap_live_count, heap_live_count + 4},                         //
    {0x80118000u, tvn2::frontend::sub_overlay_init},                // section-2 BSS: fade, scene root, resource cache
    {stage::camera_field_of_view, stage::camera_jump_position + 4}, // the camera path's view and jump
    {stage::camera_table, stage::camera_buffers + 6 * 256},         // the camera path's tracks
    {node_pool_word, heap_arena_end},                               // section-4 BSS and the heap with the buffers
    {record_pool, record_pool + 600 * draw_record::size},           // the scene's draw records
    {0x807F0000u, 0x80800000u},                                     // the stack
    // The post-match step: pairing records, standings, competition words and the match slots.
    {tvn2::frontend::shell::pairing_table, tvn2::frontend::shell::pairing_table + 8 * post_match::pairing_count},
    {tvn2::fesave::member_stage_bytes, tvn2::fesave::member_stage_bytes + post_match::standings_count},
    {post_match::style_word, setup::pairing_state + setup::state::bytes},
    // The set-up steps: the member index map, the stage records the counts step clears (the member
    // entry copies among them) and the group sizes of the unit distribution.
    {fesave::member_index_map, fesave::member_index_map + setup::member_count_max},
    {tvn2::fesave::roster, fesave::stage_word},
    {tvn2::play::match::group_sizes, tvn2::play::match::group_sizes + 4},
    {tvn2::play::slot_codes, tvn2::play::slot_codes + 16},
    {tvn2::play::slot_variants, tvn2::play::slot_variants + 0x10},
    {tvn2::play::slot_controllers, tvn2::play::slot_controllers + 16},
    {tvn2::menu::post_match::match_option_byte, tvn2::menu::post_match::match_option_byte + 1},
    {outcome_slot, outcome_slot + 4},
    // The option screens' write-back and the copy-outs: the option bytes, the SelectionRecord and
    // the pair's ids with the change bytes of the match record.
    {fesave::option_bytes, fesave::option_bytes + setup::option_byte_count},
    {fesave::selection_record, fesave::selection_record + setup::selection_record_bytes},
    {tvn2::menu::progress::character, tvn2::menu::progress::character + 0x10},
    {random_seed, random_seed + 4},
    {display::requested_kind, display::crossfade_step + 4},              // the backdrop asked for and its cross-fade
    {fesave::group_table, fesave::group_table + 16 * user_record_bytes}, // the record list reloads the table
    {tvn2::menu::row_halves, tvn2::menu::row_halves + 4 * 32},           // the group list and button rows
    {bracket::toggle, bracket::anim_choice + 4},                         // the bracket's toggle and animation state
    // Screen 10: the save-derived blocks' words and the record marker word.
    {fesave::outcome_table_word, fesave::outcome_order_word + 4},
    {tvn2::menu::records::opened_marker_word, tvn2::menu::strip_targets},
    // The member exchange of screens 19 and 20 moves members between the groups of the name
    // records.
    {tvn2::character_group_table, tvn2::character_group_table + 17 * name_record_bytes},
    // The frame counter of the text table drawer (kind 0x7C, section-4 data).
    {drawers::table_frames, drawers::table_frames + 4},
    // Screen 26: the item list's preview words.
    {tvn2::menu::appearance::preview_frames, tvn2::menu::appearance::preview_key + 4},
    // Screen 12's chosen row: any row request is taken as it stands, and the rows' readers and
    // writers touch no row for one outside 0-9.
    {tvn2::frontend::shell::user_record_choice, tvn2::frontend::shell::user_record_choice + 1},
};

// The ranges above and those of a match handed to play or simulated.
const std::vector<Range>& all_writable() {
    static const std::vector<Range> all = tvn2_fuzz::with_match_ranges(writable);
    return all;
}

std::uint8_t controls[16];
int frame_number = 0;

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("menu fuzz");
}

std::int32_t run(std::uint8_t* rdram, NativeFunction fn) {
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(stack_top);
    fn(rdram, &ctx);
    return static_cast<std::int32_t>(ctx.r2);
}

// The command dispatcher on screen s with its selected node (0 when the index names none).
void dispatch(std::uint8_t* rdram, std::uint32_t s, std::uint32_t code) {
    const std::uint32_t r = screen_records + screen_record_bytes * s;
    const std::int16_t k = lh(rdram, r + screen::selected);
    const std::uint32_t nodes = lw(rdram, r + screen::nodes);
    const std::uint32_t count = lbu(rdram, screen_info_table + screen_info_bytes * s + screen_info::count);
    const std::uint32_t n = nodes != 0 && k >= 0 && static_cast<std::uint32_t>(k) < count
                                ? nodes + node_bytes * static_cast<std::uint32_t>(k)
                                : 0u;
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(stack_top);
    ctx.r4 = sign_extend32(r);
    ctx.r5 = sign_extend32(code);
    ctx.r6 = sign_extend32(n);
    func_80120A84(rdram, &ctx);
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
    std::memcpy(controls, data + 34 * 2, sizeof controls);
    frame_number = 0;
    const std::uint8_t* restored = data + 34 * 2 + 16;

    // The tables.
    const std::uint8_t* rest = data + header;
    const std::size_t rest_size = size - header;
    std::size_t offset = 0;
    fill_cyclic(rdram, descriptor_area, descriptor_area_bytes, rest, rest_size, offset);
    fill_cyclic(rdram, point_area, point_area_bytes, rest, rest_size, offset);
    fill_cyclic(rdram, node_shape_table, 256 * node_shape_bytes, rest, rest_size, offset);
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t e = node_shape_table + node_shape_bytes * i;
        const std::uint32_t w = lw(rdram, e + node_shape::points);
        sw(rdram, e + node_shape::points,
           (lbu(rdram, e) & 0x80u) == 0 ? point_area + (w % point_area_bytes & ~7u) : 0x00001000u + (w & 0xFFFu));
    }
    for (std::uint32_t s = 0; s < screen_count; ++s) {
        const std::uint8_t where = data[2 * s + 1];
        const std::uint32_t e = screen_info_table + screen_info_bytes * s;
        sw(rdram, e + screen_info::descriptors,
           (where & 0x80u) != 0 ? 0x00002000u + where : descriptor_area + descriptor_bytes * (where & 0x7Fu));
        const std::uint32_t count = (where & 0x80u) != 0 ? 0u : data[2 * s] % 24u;
        sb(rdram, e + screen_info::count, static_cast<std::uint8_t>(count));
    }
    sw(rdram, menu_data_start_word, descriptor_area);
    sw(rdram, menu_data_end_word, descriptor_area + descriptor_area_bytes);
    fill_cyclic(rdram, tvn2::character_group_table, 17 * name_record_bytes, rest, rest_size, offset);
    tvn2_fuzz::menu_answers = {rest, rest_size, offset};
    sh(rdram, tvn2::frontend::shell::member_count, static_cast<std::uint16_t>(restored[0] << 8 | restored[1]));
    sb(rdram, option_sound, restored[2]);
    sb(rdram, option_cursor, restored[3]);
    const auto mode = static_cast<std::uint16_t>(restored[4] << 8 | restored[5]);
    sh(rdram, tvn2::frontend::shell::mode_half, mode);
    sh(rdram, tvn2::frontend::shell::return_screen_half, restored[7]);
    sw(rdram, text_slot_table_pointer, text_slot_area);
    for (std::uint32_t r = 0; r < 32; ++r) {
        sh(rdram, sfx::music_tracks + 2u * r, 0xFFFF); // no music track: its blocks outlive the menus
    }
    sw(rdram, sound_request, 0xFFFFFFFFu);
    sw(rdram, draw_record_pool_word, record_pool);
    sw(rdram, text_image_cache, image_cache_table);
    run(rdram, func_800F0C40);
    tvn2_fuzz::empty_character_files(rdram, character_files, character_files + 0x10000);

    static std::vector<std::uint8_t> before;
    tvn2_fuzz::snapshot(rdram, watched_begin, watched_bytes, before);
    const std::uint32_t live = lw(rdram, heap_live_count);

    run(rdram, func_80119450_s4);
    if (lhu(rdram, tvn2::frontend::shell::current_screen) >= screen_count) {
        std::fprintf(stderr, "menu fuzz: the menu start left the current screen at %u\n",
                     lhu(rdram, tvn2::frontend::shell::current_screen));
        std::abort();
    }
    if (restored[7] < 2) {
        sh(rdram, tvn2::frontend::shell::current_screen, static_cast<std::uint16_t>(controls[0] % screen_count));
    }
    sh(rdram, tvn2::frontend::shell::mode_half, mode);
    sw(rdram, post_match_flag, restored[6] & 7u);
    for (frame_number = 0; frame_number < frames; ++frame_number) {
        if (frame_number == 150) {
            static constexpr std::int32_t codes[] = {0, 1, 2000, -2};
            sw(rdram, tvn2::frontend::shell::exit_code_word, static_cast<std::uint32_t>(codes[controls[0] & 3]));
        }
        for (const std::uint32_t pad : {tvn2::frontend::pad_held, tvn2::frontend::pad_pressed, pad_repeat}) {
            const std::size_t at =
                offset + 6u * static_cast<std::size_t>(frame_number) + (pad - tvn2::frontend::pad_held);
            sh(rdram, pad,
               rest_size == 0 ? 0 : static_cast<std::uint16_t>(rest[at % rest_size] << 8 | rest[(at + 1) % rest_size]));
        }
        // Before some frames one command on the current screen, as a node's action would run it:
        // a byte below 0x5A gives command 0x400 + byte (0x459 lies outside the command range).
        if (rest_size != 0) {
            const std::uint8_t c = rest[(offset + 6u * frames + static_cast<std::size_t>(frame_number)) % rest_size];
            const std::uint32_t s = lhu(rdram, tvn2::frontend::shell::current_screen);
            if (c < 0x5A && s < screen_count) {
                dispatch(rdram, s, 0x400u + c);
            } else if (c >= 0xF8) { // a match came back: the post-match step replaces the input
                sh(rdram, tvn2::frontend::shell::mode_half, mode);
                sw(rdram, post_match_flag, c & 7u);
            }
        }
        const bool finished = run(rdram, func_8011946C_s4) != 0;
        if (lhu(rdram, tvn2::frontend::shell::current_screen) >= screen_count) {
            std::fprintf(stderr, "menu fuzz: frame %d left the current screen at %u\n", frame_number,
                         lhu(rdram, tvn2::frontend::shell::current_screen));
            std::abort();
        }
        if (finished) {
            break;
        }
    }
    run(rdram, func_80119488_s4);
    // The save-derived blocks that screens 10 and 30 open are given back by the back step; a run
    // that ends on one of them leaves them to the shell, which closes them.
    run(rdram, func_800FB030);
    // So are the edited character's blocks that screens 24 and 15 take.
    run(rdram, func_8015FE50);
    // Images the drawers left in the resource cache go once the shell's aging passes them by.
    for (int i = 0; i < 4; ++i) {
        run(rdram, func_800F0FC8);
    }

    if (lw(rdram, heap_live_count) != live) {
        std::fprintf(stderr, "menu fuzz: the exit left %u heap blocks, %u before the init\n",
                     lw(rdram, heap_live_count), live);
        std::abort();
    }
    if (tvn2_fuzz::report_writes_outside(rdram, watched_begin, before, all_writable(), "menu fuzz") != 0) {
        std::abort();
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    const auto seed = [](std::uint8_t count, std::uint8_t where, std::uint8_t control,
                         const std::vector<std::uint8_t>& tables) {
        std::vector<std::uint8_t> s;
        for (std::uint32_t i = 0; i < screen_count; ++i) {
            s.push_back(count);
            s.push_back(static_cast<std::uint8_t>(where + i));
        }
        for (std::uint32_t i = 0; i < 16; ++i) {
            s.push_back(static_cast<std::uint8_t>(control + 5 * i));
        }
        for (const std::uint8_t r : {std::uint8_t{0}, static_cast<std::uint8_t>(9 + control), std::uint8_t{0},
                                     static_cast<std::uint8_t>(40 * control)}) {
            s.push_back(r); // member count, option bytes option_sound and option_cursor
        }
        // The set-up mode, the post-match word and the return screen: a league, a bracket and a
        // two-entry series resumed after their match, or a fresh start.
        static constexpr std::uint8_t modes[][4] = {{0, 0, 0, 0}, {0, 4, 1, 8}, {0x10, 5, 2, 9}, {0x10, 1, 1, 12}};
        s.insert(s.end(), std::begin(modes[control & 3]), std::end(modes[control & 3]));
        s.insert(s.end(), tables.begin(), tables.end());
        return s;
    };
    return {
        seed(3, 0, 0, {0, 10, 0, 20, 0, 64, 1, 2, 3, 4, 0x30, 0x41, 0, 0, 0, 0x21, 0xFF, 0xFF, 0, 0, 0x08, 0x52}),
        seed(23, 5, 1, {0x81, 0x26, 0x08, 0x23, 0x0C, 0x05, 0xF0, 0x50, 0xFF, 0x00, 0x06, 0x00}),
        seed(12, 0x80, 2, {0x30, 0x00, 0x10, 0x00, 0x80, 0x00, 0x40, 0x00}),
        seed(17, 2, 3, {}),
        // Nodes with cursor links, value edits and action codes (screen ids, back, commands).
        seed(6, 0, 1, {0,    0,    0,    0,    0,    0,    1,    2,    3,    4,    0xFF, 0x00, 0,    0,
                       0,    0x03, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x09, 0,    0,    0,    0,    0,    0,
                       2,    0,    1,    5,    0xFF, 0x00, 0,    0,    0,    0x06, 0xFF, 0xFF, 0x04, 0x1C,
                       0x07, 0x13, 0x80, 0x00, 0x40, 0x00, 0x01, 0x00, 0x10, 0x00, 0x04, 0x00, 0x20, 0x00}),
    };
}
