// Fuzz target of the menu's display groups and text images: an arbitrary ElementList (codes,
// positions, argument words and count), arbitrary section-4 tables (image and text kinds, caption
// rows, rule points, layout tables, colours), match records, set-up bytes and message texts, and
// text images of arbitrary sizes, through the group drawer, its element drawers and the
// information panel. Whatever the input, nothing may crash, hang or trip a sanitizer, and each
// drawer's list must end where its cursor says, within a bound of what it drew.
//
// Input: bytes 0-1 countdown, 2-3 flags, 4-5 FrontEndModeHalf, 6-7 member count, 8-9 and 10-11
// the two selected members, 12-15 the character index, 16-17 element count (low 10 bits), 18-19
// panel grey and alpha, 20-21 panel scale, 22-27 the stride, height and width of the text
// images (kept to -1024..1023); then, in order and zero-padded, 768 bytes of elements, the section-4 tables, the
// match and custom records, the set-up block and 1 KiB of message texts.
#include "fuzz_rdram.h"
#include "fuzz_target.h"
#include "menu_fuzz_support.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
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

constexpr std::size_t header = 28;
constexpr std::uint32_t elements = 0x80520000u;
constexpr std::uint32_t element_list = 0x80528000u;
constexpr std::uint32_t texts = 0x80530000u; // message i at texts + 16 i (the pointer table's 310)
constexpr std::uint32_t texts_bytes = 0x400u;
constexpr std::uint32_t image_table = 0x80580000u;
constexpr std::uint32_t slot_table = 0x80590000u;
constexpr std::uint32_t cursor = 0x805A0000u;
constexpr std::uint32_t list = 0x80800000u; // past the cleared 8 MiB: at most 1023 elements' lists
constexpr std::uint32_t list_room_per_element = 0x40000u;

struct Window {
    std::uint32_t address, bytes;
};
constexpr Window windows[] = {
    {elements, 64 * 12},
    {m::image_kind_table, 0xD60u},              // ImageKindTable .. the rule mark
    {0x800A3100u, 0x580u},                      // the program's own window: custom rows, match records, name rows
    {tvn2::frontend::shell::mode_half, 0x2A0u}, // set-up block, entry bytes, member names
    {texts, texts_bytes},
};

std::uint32_t be16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}
std::uint32_t be32(const std::uint8_t* p) {
    return (be16(p) << 16) | be16(p + 2);
}

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("menu groups fuzz");
}

void check_list(const std::uint8_t* rdram, std::uint32_t room, const char* what) {
    const std::uint32_t end = lw(rdram, cursor);
    if (end < list || end > list + room || ((end - list) & 7u) != 0) {
        std::fprintf(stderr, "menu groups fuzz: %s left the cursor at 0x%08X (list 0x%08X, room 0x%X)\n", what, end,
                     list, room);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    static const bool installed = [] {
        quorix::add_loaded_function(frontend_read_field50, func_800FE424_s2);
        return true;
    }();
    (void)installed;
    guestos::fill_guest(rdram, guestos::sign_extend_addr(guestos::rdram_base_vram), 0, guestos::game_rdram_size);

    std::size_t offset = header;
    for (const Window& w : windows) {
        const std::size_t n = std::min<std::size_t>(w.bytes, size > offset ? size - offset : 0);
        if (n != 0) {
            guestos::copy_to_guest(rdram, guestos::sign_extend_addr(w.address), data + offset, n);
        }
        offset += w.bytes;
    }
    for (std::uint32_t i = 0; i < frontend::table_messages; ++i) {
        sw(rdram, frontend::message_pointer_table + 4u * i, texts + 16u * (i & 63u));
    }
    sh(rdram, tvn2::frontend::shell::mode_half, static_cast<std::uint16_t>(be16(data + 4)));
    sh(rdram, tvn2::frontend::shell::member_count, static_cast<std::uint16_t>(be16(data + 6)));
    sh(rdram, tvn2::frontend::shell::pair_first, static_cast<std::uint16_t>(be16(data + 8)));
    sh(rdram, tvn2::frontend::shell::pair_second, static_cast<std::uint16_t>(be16(data + 10)));
    sw(rdram, tvn2::text_player_index, be32(data + 12));
    sw(rdram, text_image_cache, image_table);
    sw(rdram, text_slot_table_pointer, slot_table);
    sw(rdram, text_image_budget, text_image_budget_limit); // no other text gets an image
    tvn2_fuzz::call(rdram, func_800F0C40, {});
    // Images of the first 32 message texts in the styles the menu's text drawer asks for.
    // The cache makes images of at most a few hundred columns and rows; sizes stay within
    // -1024..1023 (rows 0..1023) so that an input draws in milliseconds.
    auto small = [](std::uint32_t v) {
        return static_cast<std::uint16_t>(std::clamp<std::int32_t>(static_cast<std::int16_t>(v), -1024, 1023));
    };
    const std::uint16_t stride = static_cast<std::uint16_t>(be16(data + 22) & 0x3FFu);
    const std::uint16_t height = small(be16(data + 24));
    const std::uint16_t width = small(be16(data + 26));
    const std::uint16_t styles[] = {0x30, 0x31, 0x8030, 0x8031};
    for (std::uint32_t i = 0; i < 32; ++i) {
        tvn2_fuzz::plant_text_image(rdram, image_table, i, texts + 16u * i, styles[i & 3u], stride, height, width,
                                    0x80700000u + 0x100u * i);
    }

    const std::uint32_t count = be16(data + 16) & 0x3FFu;
    sw(rdram, element_list, elements);
    sw(rdram, element_list + 4, count);
    sw(rdram, cursor, list);
    tvn2_fuzz::call(rdram, func_8012A734, {cursor, element_list, be16(data), be16(data + 2)});
    check_list(rdram, (count + 1) * list_room_per_element, "the group drawer");
    sw(rdram, cursor, list);
    tvn2_fuzz::call(rdram, func_80128FF8, {cursor, data[18], data[19], be16(data + 20)});
    check_list(rdram, list_room_per_element * 4, "the panel");
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    auto seed = [](std::vector<std::uint32_t> halves, std::vector<std::uint32_t> codes) {
        std::vector<std::uint8_t> s;
        for (const std::uint32_t h : halves) {
            s.push_back(static_cast<std::uint8_t>(h >> 8));
            s.push_back(static_cast<std::uint8_t>(h));
        }
        s.resize(header, 0);
        for (const std::uint32_t c : codes) {
            for (const std::uint32_t w : {c, 0x00F00064u, 0u}) {
                for (int b = 3; b >= 0; --b) {
                    s.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
                }
            }
        }
        return s;
    };
    // countdown, flags, mode, members, a, b, index (2 halves), count, grey/alpha, scale, stride, height, width
    return {
        seed({0x80, 2, 0x0000, 2, 1, 2, 0, 0, 6, 0xFF80, 0x100, 40, 10, 40},
             {0x80530000u, 0x0000F0C0u, 0x0000F001u, 0x00001335u, 0x00002105u, 0x00007003u}),
        seed({0x1FF, 8, 0x0097, 3, 0xFFFF, 0x8000, 0x7FFF, 0xFFFF, 5, 0x1FF, 0xFFFF, 0, 0, 0x7FFF},
             {0x00002200u, 0x000022FFu, 0x00002281u, 0x00001581u, 0x00007992u, 0x00030012u}),
        seed({0x7FFF, 0xFFFF, 0x20A6, 0, 0, 0, 0, 0, 0x3FF, 0, 0x8000, 0xFFFF, 0x8000, 0xFFFF},
             {0xFFFFFFFFu, 0x9FFFFFF0u, 0x00000A0Fu, 0x0000F0BFu, 0x00007900u, 0x00002201u}),
    };
}
