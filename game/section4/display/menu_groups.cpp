// Sub-overlay B: the display-group drawer. A group's ElementList is drawn in black at the group's
// level over a white environment; each DisplayElement goes by its code to the section-2 element,
// message, image and backdrop drawers or to the menu's own element drawers (name rows, icons,
// match cards, character cards, caption blocks, save bars). Codes 0xF0C0 and above are drawn as
// messages, codes 0xF000-0xF0BF through the TextKindTable.
//
// Element lists and the tables behind them are guest data: the count is read again after every
// element as the game does, but the walk stops at the first element outside guest memory (or past
// the wrap of the address space), and a table entry outside guest memory draws nothing.
#include "menu_groups_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

namespace g = groups;
namespace el = groups::element;

constexpr std::uint32_t composite_flag = 0x80000000u;
constexpr std::uint32_t ignored_bit = 0x10000000u;
constexpr std::uint32_t packed_key = 0xC0000000u;

// A name row (kind 0x13): the name of set-up entry v >> 4 and, unless w has any of bits 8-10
// set, the entry's number and its set-up byte beside it.
void name_row(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, std::uint32_t code, std::uint32_t y,
              std::uint32_t w) {
    const std::uint32_t entry = (code & 0xFFu) >> 4;
    const std::uint32_t name = call(rdram, ctx, func_8011DAA8_s4, entry);
    call_stack(rdram, ctx, func_800E95C8, c, name, 150, y, {255, w, 32});
    if ((w & 0x700u) != 0) {
        return;
    }
    call_stack(rdram, ctx, func_800E95C8, c, (code & 0xFu) | packed_key, 114, y, {255, w | 0x8C0u, 288});
    call_stack(rdram, ctx, func_800E95C8, c, lbu(rdram, tvn2::fesave::member_stage_bytes + entry) | packed_key, 380, y,
               {255, w | 0xC0u, 32});
}

void draw_element(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, std::uint32_t e, std::uint32_t n,
                  std::uint32_t flags) {
    const std::uint32_t code = lw(rdram, e + el::code);
    const std::uint32_t m = code & ~ignored_bit;
    const std::uint32_t kind = m & 0xFF00u;
    const std::uint32_t v = m & 0xFFu;
    const std::uint32_t x = u32(lh(rdram, e + el::x));
    const std::uint32_t y = u32(lh(rdram, e + el::y));
    const std::uint32_t w = lw(rdram, e + el::word);
    const std::uint32_t h = lhu(rdram, e + el::half);
    if ((code & composite_flag) != 0) {
        call_stack(rdram, ctx, func_800E95C8, c, m, x, y, {n, h, flags});
        return;
    }
    if (m - g::first_message_code < g::message_codes) {
        call_stack(rdram, ctx, func_800E95C8, c, message(rdram, ctx, m), x, y, {n, h, flags});
        return;
    }
    switch (kind) {
    case 0x0A00u: call_stack(rdram, ctx, func_800EB0E0, c, code & 0xFu, x, y, {n, w, flags}); break;
    case 0x0000u: {
        const std::uint32_t key_at = image_kind_table + 2u * m;
        if (readable(key_at, 2)) {
            call_stack(rdram, ctx, func_800E8B6C, c, lhu(rdram, key_at), x, y,
                       {u32(static_cast<std::int16_t>(n & 0xFFFFu)), h, flags});
        }
        break;
    }
    case 0x1300u: name_row(rdram, ctx, c, code, y, w); break;
    case 0x1500u: call(rdram, ctx, func_8012A56C, c, v, y, h); break;
    case 0x2200u: call(rdram, ctx, func_80129440, c, v, y, n); break;
    case 0x3100u: {
        const std::uint32_t ch = call(rdram, ctx, func_8000A270, v);
        call_stack(rdram, ctx, func_801283D4, c, ch, (m >> 16) & 3u, x, {y, n});
        break;
    }
    case 0x7000u: call_stack(rdram, ctx, func_8012A05C, c, v, e, n, {flags}); break;
    case 0x7900u: call(rdram, ctx, func_8012A214, c, v, y, n); break;
    case 0xF000u: {
        const std::uint32_t row = g::text_kind_base + 4u * m;
        if (readable(row, 4)) {
            const std::uint32_t t = message(rdram, ctx, lhu(rdram, row));
            call_stack(rdram, ctx, func_800E95C8, c, t, x, y, {n, h | lhu(rdram, row + 2), flags});
        }
        break;
    }
    default: break; // 0x2100 and the kinds without a drawer
    }
}

} // namespace

// Display group (a0 cursor word, a1 ElementList, a2 countdown n, a3 flags F): black at alpha n & 0xFF
// over a white environment, then every element of the list by its code, with n as the level and F
// as the layout flags.
// @size 0x434
void func_8012A734(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    const std::uint32_t list = reg32(ctx->r5);
    const std::uint32_t n = u32(static_cast<std::int16_t>(reg32(ctx->r6) & 0xFFFFu));
    const std::uint32_t flags = reg32(ctx->r7) & 0xFFFFu;
    StackFrame frame(ctx, 0x50);
    {
        frontend::DlCursor dl(rdram, c);
        dl.append(0xFA000000u, n & 0xFFu);
        dl.append(0xFB000000u, 0xFFFFFF00u);
        dl.store();
    }
    if (!readable(list, 8)) {
        return;
    }
    const std::uint32_t first = lw(rdram, list);
    for (std::uint32_t i = 0; i < lw(rdram, list + 4); ++i) {
        const std::uint32_t e = first + g::element_bytes * i;
        if (e < first || !readable(e, g::element_bytes)) {
            return;
        }
        draw_element(rdram, ctx, c, e, n, flags);
    }
}
