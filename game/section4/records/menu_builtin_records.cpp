// Sub-overlay B: screen 11, the list of the available built-in records: six rows over the list
// with a scroll bar, beside the picture of the current user record. Entry 21 is never listed
// while the set-up is in the pairs format.
#include "../menu_internal.h"

#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_value_editor.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t builtin_entries = 23u;
constexpr std::uint32_t pairs_only_entry = 21u;
constexpr std::uint32_t rows = 6u;
constexpr std::uint32_t picture_node = 6u;
constexpr std::uint32_t scroll_node = 7u;
constexpr std::uint16_t row_kind = 0x7B00u;
constexpr std::uint16_t picture_kind = 0x7800u;
constexpr std::uint16_t scroll_kind = 0x0C00u;

std::uint32_t n11(const std::uint8_t* rdram, std::uint32_t k) {
    return node_at(rdram, shared_screen::builtin_records, s32(k));
}
// The mask of the entries that are listed.
std::uint32_t listed_mask(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t m = call_vram(rdram, ctx, fesave::routine::builtin_available) & ((1u << builtin_entries) - 1u);
    if ((lhu(rdram, frontend::shell::mode_half) & 0x20u) != 0) {
        m &= ~(1u << pairs_only_entry);
    }
    return m;
}
void scroll_bar(std::uint8_t* rdram, std::int32_t count, std::int32_t first) {
    const std::uint32_t n = n11(rdram, scroll_node);
    if (count < 7) {
        set_node_flags(rdram, n, node::off, 0);
        return;
    }
    set_node_flags(rdram, n, 0, node::skip_mask);
    set_node_u16(rdram, n, node::kind, static_cast<std::uint16_t>(scroll_kind + first));
    set_node_u16(rdram, n, node::state, static_cast<std::uint16_t>((count << 8) | 6));
}

} // namespace

// Fills rows 0-5 of screen 11 from list position a0 (the entries after the a0-th available one).
// v0 = the number of available entries.
void func_8015BAE8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t p = s32(reg32(ctx->r4));
    const std::uint32_t m = listed_mask(rdram, ctx);
    std::uint32_t count = 0;
    std::uint32_t row = 0;
    for (std::uint32_t i = 0; i < builtin_entries; ++i) {
        if ((m & (1u << i)) == 0) {
            continue;
        }
        if (s32(count) >= p && row < rows) {
            const std::uint32_t n = n11(rdram, row++);
            set_node_u16(rdram, n, node::kind, static_cast<std::uint16_t>(row_kind + i));
            set_node_flags(rdram, n, 0, node::skip_mask);
        }
        ++count;
    }
    for (; row < rows; ++row) {
        set_node_flags(rdram, n11(rdram, row), node::off, 0);
    }
    set_result32(ctx, count);
}

// Change step of screen 11: the current record's picture, the list from its first entry, the
// focus on the first row and the scroll bar. No result.
void func_8015BC60(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = screen_record(shared_screen::builtin_records);
    set_node_u16(rdram, n11(rdram, picture_node), node::kind,
                 static_cast<std::uint16_t>(picture_kind + lw(rdram, frontend::shell::user_record_index)));
    sh(rdram, rec + screen::state, 0);
    const std::int32_t count = s32(call(rdram, ctx, func_8015BAE8, 0));
    sw(rdram, value_editor::list_count, u32(count));
    sh(rdram, rec + screen::selected, 0);
    scroll_bar(rdram, count, 0);
}

// Screen 11's step: up and down (C-up and C-down by six) move the focus and scroll the list at
// its ends. v0 = -1.
void func_8015BCFC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = screen_record(shared_screen::builtin_records);
    const std::int32_t f0 = lh(rdram, rec + screen::selected);
    const std::int32_t t0 = static_cast<std::int16_t>(lhu(rdram, rec + screen::state));
    const std::int32_t count = s32(lw(rdram, value_editor::list_count));
    const std::uint16_t pad = lhu(rdram, pad_repeat);
    std::int32_t f = f0, t = t0;
    if ((pad & button::d_up) != 0) {
        f -= 1;
    } else if ((pad & button::c_up) != 0) {
        f -= 6;
    } else if ((pad & button::d_down) != 0) {
        f += 1;
    } else if ((pad & button::c_down) != 0) {
        f += 6;
    }
    if (f < 0) {
        t = std::max(t + f, 0);
        f = 0;
    } else if (f > 5) {
        t = std::min(t + f - 5, count - 6);
        f = 5;
    }
    if (f != f0) {
        sh(rdram, rec + screen::selected, static_cast<std::uint16_t>(f));
        request_sound(rdram, sound::value);
    }
    if (t != t0) {
        sh(rdram, rec + screen::state, static_cast<std::uint16_t>(t));
        call(rdram, ctx, func_8015BAE8, u32(t));
        set_node_u16(rdram, n11(rdram, scroll_node), node::kind, static_cast<std::uint16_t>(scroll_kind + t));
        request_sound(rdram, sound::value);
    }
    set_result32(ctx, 0xFFFFFFFFu);
}
