// Fuzz target of the bracket's lines and their path animation (node kind 0x12): arbitrary section-4
// bracket data (colour, corner and offset tables, the side line lists, the path records and match
// slot tables by size, the toggle and the animation's state words), an arbitrary CompetitionRecord
// and the fourth controller's newly pressed buttons frame by frame, through up to 200 frames of the
// bracket's line drawing, which runs the animation while the toggle is on. The table words point
// into a data block of arbitrary bytes (line items, path records and segment lists, match slots) or,
// by the input, outside guest memory. Each frame draws under the display-list bound that the frame
// step sets, from a cursor no further than the bound, with the vertex half at the least room the
// frame step draws a node with.
//
// Whatever the input, nothing may crash, hang or trip a sanitizer; the guard bytes around the
// display-list and vertex blocks must stay as they were after each frame, both cursors must stay
// inside their blocks, and no byte of the first 8 MiB may change outside the display-list half from
// the cursor on, the vertex block, the data block (the lit flags, done counters and winners the
// animation moves), the toggle and the animation's words, the record's line alpha and the stack.
//
// Input: byte 0 the first side's size A, byte 1 the second side's size B (both taken as signed
// bytes), byte 2 the toggle's start and bit 0 of byte 3: table words outside guest memory where
// the data byte has bit 7 set; then 2 bytes per frame, the fourth pad's newly pressed buttons; the
// bytes after them fill, repeated, the bracket tables, the animation state and the data block.
#include "fuzz_rdram.h"
#include "fuzz_target.h"
#include "menu_fuzz_support.h"

#include "../section4/menu_internal.h"

#include "tvn2/frontend_dl.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_results.h"

#include "guestos/guest_memory.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace tvn2;
namespace m = tvn2::menu;
namespace bk = tvn2::menu::bracket;
namespace fe = tvn2::frontend;
using tvn2_fuzz::Range;

constexpr std::size_t frames = 200;
constexpr std::size_t header = 4 + 2 * frames;
constexpr std::uint32_t cursor_word = 0x80500000u;
constexpr std::uint32_t data_block = 0x80510000u; // line items, path records, segments, match slots
constexpr std::uint32_t data_bytes = 0x4000u;
using tvn2_fuzz::dl_block; // two halves
using tvn2_fuzz::vertex_block;
using tvn2_fuzz::watched_begin;
using tvn2_fuzz::watched_bytes;

// The section-4 bracket data the input fills: colour tables, corner words, the offset-set words,
// the side list words, the path record words, the match slot tables, the toggle and the state.
constexpr Range tables = {bk::colours_h, bk::anim_choice + 4};
// The words among them that hold addresses: each is pointed into the data block.
struct PointerWords {
    std::uint32_t first, count;
};
constexpr PointerWords pointer_words[] = {
    {bk::corners, 4},
    {bk::first_offsets_h, 1},
    {bk::first_offsets_v, 1},
    {bk::second_offsets_h, 1},
    {bk::second_offsets_v, 1},
    {bk::first_lists, bk::side_table_entries},
    {bk::second_lists, bk::side_table_entries},
    {bk::path_records, bk::side_table_entries},
    {bk::working_slots, bk::slot_tables_entries},
    {bk::template_slots, bk::slot_tables_entries},
};

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("menu bracket path fuzz");
}

[[noreturn]] void fail(const char* what, std::size_t frame, std::uint32_t at) {
    std::fprintf(stderr, "menu bracket path fuzz: frame %zu %s (0x%08X)\n", frame, what, at);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    guestos::fill_guest(rdram, guestos::sign_extend_addr(watched_begin), 0, watched_bytes);
    const std::uint8_t* rest = data + header;
    const std::size_t rest_size = size - header;
    std::size_t offset = 0;
    tvn2_fuzz::fill_cyclic(rdram, tables.begin, tables.end - tables.begin, rest, rest_size, offset);
    tvn2_fuzz::fill_cyclic(rdram, data_block, data_bytes, rest, rest_size, offset);
    for (const PointerWords& p : pointer_words) {
        for (std::uint32_t i = 0; i < p.count; ++i) {
            const std::uint32_t w = p.first + 4u * i;
            const std::uint32_t v = lw(rdram, w);
            const bool outside = (data[3] & 1u) != 0 && (v & 0x80000000u) != 0;
            // Into the block's first half, so that a table or list of any size the routines walk
            // from there (at most 256 line items) ends inside the block.
            sw(rdram, w, outside ? 0x00001000u + (v & 0xFFCu) : data_block + (v % (data_bytes / 2) & ~3u));
        }
    }
    sw(rdram, bk::toggle, data[2]);
    const std::uint32_t record = m::setup::pairing_state;
    sw(rdram, record + bk::first_size, static_cast<std::uint32_t>(static_cast<std::int8_t>(data[0])));
    sw(rdram, record + bk::second_size, static_cast<std::uint32_t>(static_cast<std::int8_t>(data[1])));
    sb(rdram, record + bk::alpha_byte, data[2]);

    const auto [half, vertex_start] = tvn2_fuzz::place_blocks(
        rdram, dl_block, vertex_block, m::detail::node_vertex_room + m::detail::closing_vertex_room);

    static std::vector<std::uint8_t> before;
    tvn2_fuzz::snapshot(rdram, watched_begin, watched_bytes, before);
    for (std::size_t f = 0; f < frames; ++f) {
        sh(rdram, bk::fourth_pad_pressed, static_cast<std::uint16_t>(data[4 + 2 * f] << 8 | data[5 + 2 * f]));
        sw(rdram, cursor_word, half);
        sw(rdram, m::vtx_cursor, vertex_start);
        {
            fe::DlLimitScope limit(half, half + m::dl_half_bytes - m::detail::overlay_dl_room, half + m::dl_half_bytes);
            tvn2_fuzz::call(rdram, func_80168D40, {cursor_word, m::vtx_cursor, record});
        }
        if (const tvn2_fuzz::DrawFault d =
                tvn2_fuzz::check_drawing(rdram, dl_block, vertex_block, cursor_word, half, half, vertex_start);
            d.what != nullptr) {
            fail(d.what, f, d.at);
        }
    }

    const Range writable[] = {
        {half, half + m::dl_half_bytes},                      // the display-list half
        {vertex_block, vertex_block + m::vertex_block_bytes}, // the vertex block
        {cursor_word, cursor_word + 4},                       //
        {m::vtx_cursor, m::vtx_cursor + 4},                   //
        {bk::fourth_pad_pressed, bk::fourth_pad_pressed + 2}, // the input of each frame
        {data_block, data_block + data_bytes},                // lit flags, done counters, winners
        {bk::toggle, bk::toggle + 4},                         // flipped by Z
        {bk::anim_total, bk::anim_choice + 4},                // the animation's state
        {0x807F0000u, 0x80800000u},                           // the stack
    };
    if (tvn2_fuzz::report_writes_outside(rdram, watched_begin, before, writable, "menu bracket path fuzz") != 0) {
        std::abort();
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    // Brackets of four, six and eight members, one- and two-sided, with A and B presses between
    // waits and a Z that hides and shows the animation; the tables from small repeating values.
    std::vector<std::vector<std::uint8_t>> seeds;
    static constexpr std::uint8_t sizes[][2] = {{4, 0}, {3, 3}, {8, 0}, {4, 4}, {9, 0}, {0xFF, 2}};
    for (std::size_t k = 0; k < std::size(sizes); ++k) {
        std::vector<std::uint8_t> s(header + 2048, 0);
        s[0] = sizes[k][0];
        s[1] = sizes[k][1];
        s[2] = static_cast<std::uint8_t>(0x81 | k << 1);
        s[3] = static_cast<std::uint8_t>(k & 1);
        for (std::size_t f = 0; f < frames; ++f) {
            const std::uint16_t pad = f % 70 == 3 ? 0x8000 : f % 70 == 40 ? 0x4000 : f == 150 ? 0x2000 : 0;
            s[4 + 2 * f] = static_cast<std::uint8_t>(pad >> 8);
            s[5 + 2 * f] = static_cast<std::uint8_t>(pad);
        }
        for (std::size_t i = header; i < s.size(); ++i) {
            s[i] = static_cast<std::uint8_t>(i % 5 == 0 ? (i >> 3) & 7 : (i * 29 + k * 7) % 3);
        }
        seeds.push_back(s);
    }
    return seeds;
}
