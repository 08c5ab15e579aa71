// Fuzz target of the menu's list and cell drawers (value cells, swatch rows, choice row, row-bar
// list, table lists): an arbitrary node (its fields, variant and layout), arbitrary section-4
// tables, section-2 list tables and words (the list words pointing into a data area or outside
// guest memory), listed records, marked rows and set-up bytes, and image resources of arbitrary
// sizes, through each drawer as the node renderer calls it. Whatever the input, nothing may crash,
// hang or trip a sanitizer; the list must end inside its buffer and the vertex cursor inside the
// pool, and no byte of guest memory may change outside the list, the pool, the stack and the
// resident services' tables (resource cache, text slots).
//
// Input: byte 0 the drawer, byte 1 the variant, bytes 2-9 the answers of the width fraction
// (cycled), bytes 10-21 six u16 image resource sizes (width, height of the bar, plate and frame
// images); then, in order and repeated to fill them, the node's 136 bytes, its 24 layout points,
// the section-4 tables, the section-4 doubles, the section-2 tables, the data area, the listed
// records, the marked rows and the set-up bytes.
#include "fuzz_rdram.h"
#include "fuzz_target.h"
#include "menu_fuzz_support.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_appearance.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace tvn2;
namespace m = tvn2::menu;
namespace dr = tvn2::menu::drawers;

constexpr std::size_t header = 22;
constexpr std::uint32_t node = 0x80500000u;
constexpr std::uint32_t shape = 0x80500100u; // NodeDisplayRecord: no own list, the layout
constexpr std::uint32_t layout = 0x80500200u;
constexpr std::uint32_t data_area = 0x80510000u;
constexpr std::uint32_t data_area_bytes = 0x4000u;
constexpr std::uint32_t images = 0x80520000u; // 0x100 per image resource
constexpr std::uint32_t cursor = 0x80530000u;
constexpr std::uint32_t list = 0x80540000u;
constexpr std::uint32_t list_bytes = 0x10000u;
constexpr std::uint32_t pool = 0x80560000u;
constexpr std::uint32_t image_table = 0x80580000u;
constexpr std::uint32_t slot_table = 0x80590000u;
constexpr std::uint32_t stack_top = 0x807FFF00u;

constexpr std::uint32_t drawers[] = {0x5100, 0x5400, 0x5500, 0x5700, 0x5800, 0x5900, 0x5A00, 0x5B00};

using tvn2_fuzz::Range;
// Tables filled from the input; a bare bound is the program's own, round the tables the drawers read.
constexpr Range filled[] = {
    {node, node + m::node_bytes},
    {layout, layout + 24 * 8},
    {m::image_kind_table, 0x80170A00u},       // section-4 tables: panels, captions, frames, colours, choices, fractions
    {dr::grid_scale, dr::grid_scale + 0x200}, // section-4 doubles
    {0x80105F70u, 0x80106100u},               // value tables
    {0x80109380u, 0x80109400u},               // row messages
    {tvn2::frontend::shell::lists::kind_lists,
     tvn2::frontend::shell::lists::kind_lists + 0x480}, // entry lists and the list words
    {0x80119080u, 0x801193C0u},                         // list words, fallback colours, grid texts
    {data_area, data_area + data_area_bytes},
    {tvn2::menu::commands::slot_summaries, tvn2::menu::commands::slot_summaries + 5 * dr::list_record::bytes},
    {dr::marked_rows, dr::marked_rows + 8},
    {tvn2::frontend::shell::mode_half, m::setup::member_record}, // the set-up block's head
    {fesave::selected_slot, fesave::selected_slot + 1},          // the listed record shown
};
// Guest ranges the drawers and the services they call may write.
constexpr Range writable[] = {
    {cursor, cursor + 4},
    {list, list + list_bytes},
    {pool, pool + m::vertex_block_bytes},
    {m::vtx_cursor, m::vtx_cursor + 4},
    {frontend::resource_cache, frontend::resource_cache + 128 * frontend::resource_entry_bytes},
    {image_table, image_table + 128 * text_image_record_bytes},
    {slot_table, slot_table + text_slot_count* text_slot_bytes},
    {text_image_budget, text_image_budget + 4},
    {text_default_colour, text_default_colour + 8},
    {0x807F0000u, 0x80800000u}, // the stack
};
// Words of the section-2 list tables that hold addresses: into the data area, or (bit 31 of the
// input word clear) outside guest memory.
constexpr std::uint32_t list_words[] = {tvn2::frontend::shell::lists::scratch_word,
                                        tvn2::frontend::shell::lists::group_values_word,
                                        tvn2::frontend::shell::lists::entries_word,
                                        tvn2::frontend::shell::lists::positions_word, m::edit::edited_variant_word};

const std::uint8_t* fractions = nullptr;
constexpr std::uint32_t item_table = m::value_editor::item_table; // 4-byte entries, byte +0 the width fraction

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("menu list drawers fuzz");
}

// The width fractions of the kinds (byte +0 of the value editor's item table): the input's
// answers in turn over the 128 entries.
void put_width_fractions(std::uint8_t* rdram) {
    for (std::uint32_t k = 0; k < 128; ++k) {
        sb(rdram, item_table + 4 * k, fractions[k % 8]);
    }
}

void image_resource(std::uint8_t* rdram, std::uint32_t i, std::uint32_t key, std::uint16_t w, std::uint16_t h) {
    const std::uint32_t image = images + 0x100u * i;
    const std::uint32_t e = frontend::resource_cache + frontend::resource_entry_bytes * (127u - i);
    sh(rdram, image + frontend::image_header::width, w);
    sh(rdram, image + frontend::image_header::height, h);
    sb(rdram, image + frontend::image_header::format, 4);
    sh(rdram, image + frontend::image_header::colours, 16);
    sw(rdram, e + frontend::resource_entry::key, key);
    sw(rdram, e + frontend::resource_entry::address, image);
    sw(rdram, e + frontend::resource_entry::countdown, 2);
    sw(rdram, e + frontend::resource_entry::flags, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    guestos::fill_guest(rdram, guestos::sign_extend_addr(guestos::rdram_base_vram), 0, guestos::game_rdram_size);
    fractions = data + 2;

    const std::uint8_t* rest = data + header;
    const std::size_t rest_size = size - header;
    std::size_t offset = 0;
    for (const Range& r : filled) {
        for (std::uint32_t a = r.begin; a < r.end; ++a) {
            sb(rdram, a, rest_size == 0 ? 0 : rest[offset++ % rest_size]);
        }
    }
    put_width_fractions(rdram);
    for (const std::uint32_t w : list_words) {
        const std::uint32_t v = lw(rdram, w);
        sw(rdram, w, (v & 0x80000000u) != 0 ? data_area + (v % data_area_bytes) : v & 0x7FFFFFFFu);
    }
    const std::uint32_t kind = drawers[data[0] % std::size(drawers)] | data[1];
    sh(rdram, node + m::node::kind, static_cast<std::uint16_t>(kind));
    sw(rdram, node + m::node::shape, shape);
    sw(rdram, shape + m::node_shape::display_list, 0);
    sw(rdram, shape + m::node_shape::points, layout);

    sw(rdram, text_image_cache, image_table);
    sw(rdram, text_slot_table_pointer, slot_table);
    sw(rdram, text_image_budget, text_image_budget_limit); // no text gets an image of its own
    tvn2_fuzz::call(rdram, func_800F0C40, {});
    const std::uint32_t keys[] = {0x35u, 0x37u, 0x38u, 0x39u, 52u, 55u, 57u, 70u, 93u};
    for (std::uint32_t i = 0; i < std::size(keys); ++i) {
        const std::uint32_t k = 10 + 4 * (i % 3);
        image_resource(rdram, i, keys[i], static_cast<std::uint16_t>((data[k] << 8 | data[k + 1]) & 0x3FFu),
                       static_cast<std::uint16_t>((data[k + 2] << 8 | data[k + 3]) & 0x3FFu));
    }
    sw(rdram, m::vertex_block_word, pool);
    sw(rdram, m::vtx_cursor, pool);
    sw(rdram, cursor, list);

    static std::vector<std::uint8_t> before;
    tvn2_fuzz::snapshot(rdram, guestos::rdram_base_vram, guestos::game_rdram_size, before);
    {
        frontend::DlLimitScope limit(list, list + list_bytes - 8, list + list_bytes);
        tvn2_fuzz::call(rdram, func_801197D8, {cursor, node, node});
    }
    const std::uint32_t end = lw(rdram, cursor);
    const std::uint32_t v = lw(rdram, m::vtx_cursor);
    if (end < list || end > list + list_bytes || ((end - list) & 7u) != 0) {
        std::fprintf(stderr, "menu list drawers fuzz: kind 0x%04X left the cursor at 0x%08X\n", kind, end);
        std::abort();
    }
    if (v < pool || v > pool + m::vertex_block_bytes) {
        std::fprintf(stderr, "menu list drawers fuzz: kind 0x%04X left the vertex cursor at 0x%08X\n", kind, v);
        std::abort();
    }
    if (tvn2_fuzz::report_writes_outside(rdram, guestos::rdram_base_vram, before, writable, "menu list drawers fuzz") !=
        0) {
        std::fprintf(stderr, "menu list drawers fuzz: kind 0x%04X\n", kind);
        std::abort();
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    for (std::uint8_t d = 0; d < std::size(drawers); ++d) {
        std::vector<std::uint8_t> s = {
            d, static_cast<std::uint8_t>(d * 3), 24, 12, 0, 30, 24, 8, 2, 1, 0, 32, 0, 16, 0, 64, 0, 12, 1, 0, 0, 8};
        for (std::uint32_t i = 0; i < 512; ++i) {
            s.push_back(static_cast<std::uint8_t>(i * 37 + d));
        }
        seeds.push_back(s);
    }
    return seeds;
}
