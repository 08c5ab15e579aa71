// Fuzz target of the menu's node drawers: arbitrary section-4 tables and BSS, the records the
// save restores (SlotRecords, the RecordTable's SavedRecords, the set-up block with the NameTable,
// the pairing records, the SlotRowTable's EntryListRecords), the section-2 tables the drawers read
// and the blocks of its lists, message texts, a node with its shape and layout, and images of
// arbitrary sizes, through every drawer of the node renderer's kind table that is a translated
// routine (kinds whose drawer the renderer still reaches through the function lookup are skipped,
// so drawers that land later are fuzzed as they come) and the renderer's caption path of kinds
// 0xF0-0xF3. Each kind runs through the node renderer under the display-list bound that the frame
// step sets, from a cursor no further than the bound, with the vertex half at the least room the
// frame step draws a node with.
//
// Whatever the input, nothing may crash, hang or trip a sanitizer; the guard bytes around the
// display-list block and the vertex block must stay as they were after each drawer, both cursors
// must stay inside their blocks, and no byte of the first 8 MiB may change outside the
// display-list half from the cursor on, the vertex block, the stack (the drawers' frames) and the
// state the services keep (resource and text image caches, text slots, the page texts' buffer,
// the text table's frame count).
//
// Input: 16 header bytes (image width, height, format and colours; text image stride, height and
// width, kept to -1024..1023 as the cache makes them; the display-list cursor's offset in its half
// in commands; bit 0 of byte 15: the layout lies outside guest memory, bit 1: so does the shape),
// then the bytes the node (136), its shape (12) and layout (32 points), the section-4 data and
// BSS, the restored records, the section-2 tables and list blocks and the message texts are taken
// from, repeated to fill them.
#include "fuzz_rdram.h"
#include "fuzz_target.h"
#include "menu_fuzz_support.h"

#include "../section4/menu_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_results.h"
#include "tvn2/play/match_records.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace tvn2;
namespace m = tvn2::menu;
namespace fe = tvn2::frontend;
using tvn2_fuzz::Range;

constexpr std::size_t header = 16;
constexpr std::uint32_t node = 0x80500000u;
constexpr std::uint32_t shape = 0x80500100u;
constexpr std::uint32_t layout = 0x80500200u;
constexpr std::uint32_t layout_points = 32;
constexpr std::uint32_t cursor_word = 0x80500400u; // the renderer's caller's cursor word
constexpr std::uint32_t texts = 0x80530000u;       // message i at texts + 16 (i & 63)
constexpr std::uint32_t image = 0x80540000u;       // the image every planted resource entry holds
constexpr std::uint32_t image_table = 0x80580000u; // the text image cache
constexpr std::uint32_t slot_table = 0x80590000u;
constexpr std::uint32_t text_texels = 0x80700000u;
using tvn2_fuzz::dl_block; // two halves
using tvn2_fuzz::vertex_block;
constexpr std::uint32_t stack_top = 0x807FFF00u;
using tvn2_fuzz::watched_begin;
using tvn2_fuzz::watched_bytes;
constexpr std::uint32_t planted_resources = 96; // asset keys 1-96: the fixed images of the drawers
constexpr std::uint32_t planted_texts = 32;

// Words of section 2 that hold the heap blocks of its lists (date records, glyph indexes, entry
// bytes, group words, item and picture ids): each points at a block of arbitrary bytes.
constexpr std::uint32_t block_words[] = {tvn2::fesave::outcome_table_word,    tvn2::fesave::outcome_order_word,
                                         fe::shell::lists::scratch_word,      fe::shell::lists::positions_word,
                                         fe::shell::lists::group_values_word, fe::shell::lists::entries_word};
constexpr std::uint32_t blocks = 0x80510000u;
constexpr std::uint32_t block_bytes = 0x1000u;

// Guest memory the input fills: the section-4 data (its tables), the section-4 BSS past the work
// buffer words (shared words, list records, screen records, name indexes), the SlotRecords and
// the RecordTable, the pairing records, the set-up block with the NameTable and the selection
// record, the SlotRowTable with the glyph codes before it, the section-2 tables the drawers read
// and the blocks of its lists.
constexpr Range filled[] = {
    {0x8016A580u, m::node_pool_word}, // the section's own data start
    {m::node_scale + 4, m::vtx_cursor},
    {m::vtx_cursor + 4, tvn2::heap_arena},
    {m::setup::pairing_state, m::setup::pairing_state + m::setup::state::bytes},
    {tvn2::play::match::slot_stats, tvn2::play::match::slot_stats + 0xA30},
    {fe::shell::pairing_table, fesave::stage_word + 4},
    {tvn2::active_variants, tvn2::active_variants + 0x10},
    {fesave::option_bytes, fesave::selected_slot},
    {tvn2::active_ids, fesave::entry_records + 10u * 58u},
    {tvn2::frontend::shell::builtin_records, tvn2::fesave::outcome_table_word}, // the wide cells' image keys
    {fe::shell::lists::kind_list_records,
     fe::shell::lists::kind_list_records + 0x404},                        // the base messages of the table rows
    {fe::shell::lists::kind_lists, fe::shell::lists::kind_lists + 0x100}, // the table list's entries
    {blocks, blocks + block_bytes* std::size(block_words)},
};

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("menu drawer fuzz");
}

// What the lookup holds at a drawer that is not translated yet: the kind is skipped.
void not_translated(std::uint8_t*, GuestContext*) {}

std::uint32_t be16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}

[[noreturn]] void fail(const char* what, std::uint16_t kind, std::uint32_t at) {
    std::fprintf(stderr, "menu drawer fuzz: kind 0x%04X %s (0x%08X)\n", kind, what, at);
    std::abort();
}

// Node n drawn as the frame step draws it: the display list bounded by the half less the overlay's
// room, from the cursor on.
void draw(std::uint8_t* rdram, std::uint32_t half, std::uint32_t at) {
    sw(rdram, cursor_word, at);
    fe::DlLimitScope limit(half, half + m::dl_half_bytes - m::detail::overlay_dl_room, half + m::dl_half_bytes);
    tvn2_fuzz::call(rdram, func_801197D8, {cursor_word, node, node});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    static const std::vector<m::KindDrawer> kinds = [] {
        for (const m::KindDrawer& k : m::kind_drawers()) {
            quorix::add_loaded_function(k.vram, not_translated);
        }
        return m::kind_drawers();
    }();
    guestos::fill_guest(rdram, guestos::sign_extend_addr(watched_begin), 0, watched_bytes);

    const std::uint8_t* rest = data + header;
    const std::size_t rest_size = size - header;
    std::size_t offset = 0;
    tvn2_fuzz::fill_cyclic(rdram, node, m::node_bytes, rest, rest_size, offset);
    tvn2_fuzz::fill_cyclic(rdram, shape, m::node_shape_bytes, rest, rest_size, offset);
    tvn2_fuzz::fill_cyclic(rdram, layout, 8 * layout_points, rest, rest_size, offset);
    for (const Range& r : filled) {
        tvn2_fuzz::fill_cyclic(rdram, r.begin, r.end - r.begin, rest, rest_size, offset);
    }
    tvn2_fuzz::fill_cyclic(rdram, texts, 64 * 16, rest, rest_size, offset);
    for (std::uint32_t i = 0; i < std::size(block_words); ++i) {
        sw(rdram, block_words[i], blocks + block_bytes * i);
    }
    sw(rdram, node + m::node::shape, (data[15] & 2u) != 0 ? 0x00001000u : shape);
    sw(rdram, shape + m::node_shape::points, (data[15] & 1u) != 0 ? 0x00002000u : layout);
    // The bracket's lines are drawn with the path animation off: the animation keeps its state in
    // the section-4 tables it animates, which the write check below does not allow.
    sw(rdram, m::bracket::toggle, lw(rdram, m::bracket::toggle) & ~1u);

    // The text and image services as the menus find them: message texts, text images of the first
    // texts in the styles the drawers ask for (no other text gets one), and the images of asset
    // keys 1-96 in the resource cache.
    for (std::uint32_t i = 0; i < fe::table_messages; ++i) {
        sw(rdram, fe::message_pointer_table + 4u * i, texts + 16u * (i & 63u));
    }
    sw(rdram, text_image_cache, image_table);
    sw(rdram, text_slot_table_pointer, slot_table);
    sw(rdram, text_image_budget, text_image_budget_limit);
    tvn2_fuzz::call(rdram, func_800F0C40, {});
    auto small = [](std::uint32_t v) {
        return static_cast<std::uint16_t>(std::clamp<std::int32_t>(static_cast<std::int16_t>(v), -1024, 1023));
    };
    const std::uint16_t styles[] = {0x0030, 0x0031, 0x8030, 0x8031, 0x0000, 0x8000, 0x8020, 0x0020};
    for (std::uint32_t i = 0; i < planted_texts; ++i) {
        tvn2_fuzz::plant_text_image(rdram, image_table, i, texts + 16u * i, styles[i & 7u],
                                    static_cast<std::uint16_t>(be16(data + 6) & 0x3FFu), small(be16(data + 8)),
                                    small(be16(data + 10)), text_texels + 0x100u * i);
    }
    sh(rdram, image + fe::image_header::width, static_cast<std::uint16_t>(be16(data)));
    sh(rdram, image + fe::image_header::height, static_cast<std::uint16_t>(be16(data + 2)));
    sb(rdram, image + fe::image_header::format, data[4]);
    sh(rdram, image + fe::image_header::colours, data[5]);
    for (std::uint32_t k = 1; k <= planted_resources; ++k) {
        const std::uint32_t e = fe::resource_cache + fe::resource_entry_bytes * (fe::resource_entries - k);
        sw(rdram, e + fe::resource_entry::key, k);
        sw(rdram, e + fe::resource_entry::address, image);
        sw(rdram, e + fe::resource_entry::countdown, 2);
        sw(rdram, e + fe::resource_entry::flags, 0);
    }

    // The second halves of both blocks in use; the vertex half with the least room the frame step
    // draws a node with.
    const auto [half, vertex_start] = tvn2_fuzz::place_blocks(
        rdram, dl_block, vertex_block, m::detail::node_vertex_room + m::detail::closing_vertex_room);
    // The frame step draws a node from a cursor no further than its bound.
    const std::uint32_t bound = m::dl_half_bytes - m::detail::overlay_dl_room;
    const std::uint32_t at = half + 8u * (be16(data + 12) % (bound / 8 + 1));

    static std::vector<std::uint8_t> before;
    tvn2_fuzz::snapshot(rdram, watched_begin, watched_bytes, before);
    const std::uint8_t variant = lbu(rdram, node + m::node::variant);
    std::vector<std::uint16_t> drawn;
    for (const m::KindDrawer& k : kinds) {
        if (m::kind_drawer(k.vram) != not_translated) {
            drawn.push_back(k.kind);
        }
    }
    for (const std::uint16_t high : {0xF000, 0xF100, 0xF200, 0xF300}) {
        drawn.push_back(high);
    }
    for (const std::uint16_t high : drawn) {
        const auto kind = static_cast<std::uint16_t>(high | variant);
        sh(rdram, node + m::node::kind, kind);
        sw(rdram, m::vtx_cursor, vertex_start);
        draw(rdram, half, at);
        if (const tvn2_fuzz::DrawFault f =
                tvn2_fuzz::check_drawing(rdram, dl_block, vertex_block, cursor_word, half, at, vertex_start);
            f.what != nullptr) {
            fail(f.what, kind, f.at);
        }
    }

    const Range writable[] = {
        {at, half + m::dl_half_bytes},                                         // the display-list half from the cursor
        {vertex_block, vertex_block + m::vertex_block_bytes},                  // the vertex block
        {cursor_word, cursor_word + 4},                                        //
        {m::vtx_cursor, m::vtx_cursor + 4},                                    //
        {0x807F0000u, 0x80800000u},                                            // the stack: the drawers' frames
        {fe::resource_cache, fe::resource_cache + 16u * fe::resource_entries}, // aged by the loads
        {image_table, image_table + text_image_record_bytes * 128u},           // the text image cache
        {slot_table, slot_table + text_slot_bytes * text_slot_count},          // the texts the builders keep
        {m::drawers::table_frames, m::drawers::table_frames + 4},              // the text table's frame count
        // The bracket's plate highlight mask and the alpha it hands the bracket lines.
        {m::drawers::pairing_diagram::highlight_mask, m::drawers::pairing_diagram::highlight_mask + 4},
        {m::setup::pairing_state + m::setup::state::line_alpha,
         m::setup::pairing_state + m::setup::state::line_alpha + 4},
        {node + m::node::kind, node + m::node::kind + 2}, // the kind each run draws
        // The page texts' buffer, cache key and character table.
        {m::page_texts::buffer, m::page_texts::buffer + m::page_texts::line_bytes * m::page_texts::line_count},
        {m::page_texts::cache_key, m::page_texts::cache_key + 4},
        {m::page_texts::table_word, m::page_texts::table_word + 4},
    };
    if (tvn2_fuzz::report_writes_outside(rdram, watched_begin, before, writable, "menu drawer fuzz") != 0) {
        std::abort();
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    // Header: image 64 x 32 in 4 bits, text images 40 x 10, the cursor at the half's start, the
    // layout and shape in guest memory; then a node and tables of small values.
    auto seed = [](std::vector<std::uint8_t> h, std::vector<std::uint8_t> rest) {
        h.resize(header, 0);
        h.insert(h.end(), rest.begin(), rest.end());
        return h;
    };
    const std::vector<std::uint8_t> base = {0, 64, 0, 32, 4, 16, 0, 40, 0, 10, 0, 40, 0, 0, 0, 0};
    std::vector<std::uint8_t> calm(300);
    for (std::size_t i = 0; i < calm.size(); ++i) {
        calm[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0xFF : i % 5);
    }
    std::vector<std::uint8_t> wild(512);
    for (std::size_t i = 0; i < wild.size(); ++i) {
        wild[i] = static_cast<std::uint8_t>(i * 73 + 11);
    }
    return {
        seed(base, calm),
        seed(base, wild),
        seed({0xFF, 0xFF, 0xFF, 0xFF, 8, 0xFF, 0x03, 0xFF, 0x7F, 0xFF, 0x80, 0, 0x11, 0xFF, 0, 3}, wild),
        seed({0, 1, 0, 1, 4, 1, 0, 1, 0, 1, 0, 1, 0x08, 0xFC, 0, 0}, {0x80, 0x00, 0x7F, 0xFF, 0x01}),
    };
}
