// Sub-overlay B: member pages and list scrolls. The member pages (screens 19 and 20) slide
// sideways when a page turns; the two member lists of screen 8 scroll 14 units a row to keep the
// selected member in view, and a one-row strip slides to a target offset.
//
// The member count, the scroll positions and the page index come back from the save image and are
// guest data: rows are placed only where screen 8 has the node, and the page turn gives up after
// one cycle of the 17 pages when no page is accepted, keeping the page it had.
#include "../menu_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t page_screen_a = 19;
constexpr std::uint32_t page_screen_b = 20;
constexpr std::uint32_t list_screen = 8;
constexpr std::int32_t row_units = 14;
constexpr std::int32_t visible_rows = 8;

std::int32_t get(const std::uint8_t* rdram, std::uint32_t a) {
    return lh(rdram, a);
}
void put(std::uint8_t* rdram, std::uint32_t a, std::int32_t v) {
    sh(rdram, a, static_cast<std::uint16_t>(v));
}

// The scene matrix of a member page at x (heading 180, scale 1, y 214, z -900).
void page_matrix(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t r, float x) {
    StackFrame frame(ctx, 0x28);
    set_stack_arg(rdram, ctx, 4, bits_of(1.0f));
    set_stack_arg(rdram, ctx, 5, bits_of(x));
    set_stack_arg(rdram, ctx, 6, bits_of(214.0f));
    set_stack_arg(rdram, ctx, 7, bits_of(-900.0f));
    call(rdram, ctx, func_80031C90, r + screen::scene_matrix, bits_of(0.0f), bits_of(0.0f), bits_of(180.0f));
}

// Moves `scroll` by `speed` (accelerated by `step`) toward `target`, landing on it with speed 0.
void approach(std::uint8_t* rdram, std::uint32_t scroll, std::uint32_t speed, std::int32_t target, std::int32_t step) {
    std::int32_t s = get(rdram, scroll);
    std::int32_t v = get(rdram, speed);
    if (s < target) {
        v += step;
        s += v;
        if (s >= target) {
            s = target;
            v = 0;
        }
    } else if (s > target) {
        v -= step;
        s += v;
        if (s <= target) {
            s = target;
            v = 0;
        }
    } else {
        v = 0;
    }
    put(rdram, scroll, s);
    put(rdram, speed, v);
}

// One list's scroll toward the window [f + lo, f + hi] rows; at rest it sits on a row.
void scroll_list(std::uint8_t* rdram, std::uint32_t scroll, std::uint32_t speed, std::int32_t f, std::int32_t lo,
                 std::int32_t hi) {
    const std::int32_t low = (f + lo) * row_units;
    const std::int32_t high = (f + hi) * row_units;
    const std::int32_t s = get(rdram, scroll);
    if (s < low) {
        approach(rdram, scroll, speed, low, 8);
    } else if (s > high) {
        approach(rdram, scroll, speed, high, 8);
    } else {
        put(rdram, speed, 0);
    }
    if (get(rdram, speed) == 0) {
        const std::int32_t at = get(rdram, scroll);
        put(rdram, scroll, at - at % row_units);
    }
}

void clamp_list(std::uint8_t* rdram, std::uint32_t scroll, std::uint32_t speed, std::int32_t most) {
    const std::int32_t s = get(rdram, scroll);
    if (s < 0) {
        put(rdram, scroll, 0);
        put(rdram, speed, 0);
    } else if (s > most) {
        put(rdram, scroll, most);
        put(rdram, speed, 0);
    }
}

} // namespace

// Page matrices (a0 pages word): with a0 non-zero screens 19 and 20 sit at their page x less
// scroll 1, else both at x 0.
// @size 0x194
void func_8011BC24(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t pages = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    for (const std::uint32_t s : {page_screen_a, page_screen_b}) {
        const std::uint32_t r = screen_record(s);
        const float x =
            pages != 0 ? static_cast<float>(get(rdram, r + screen::page_x) - get(rdram, scroll_half)) : 0.0f;
        page_matrix(rdram, ctx, r, x);
    }
}

// One frame of the page scroll: scroll 1 eases back to 0 by 6 a frame; screens 19 and 20 are
// drawn while not current as long as it moves.
// @size 0xD4
void func_8011BDB8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    std::int32_t s = get(rdram, scroll_half);
    std::int32_t v = get(rdram, tvn2::menu::scroll_speeds);
    if (s > 0) {
        v -= 6;
        s += v;
        if (s <= 0) {
            s = v = 0;
        }
    } else if (s < 0) {
        v += 6;
        s += v;
        if (s >= 0) {
            s = v = 0;
        }
    }
    put(rdram, scroll_half, s);
    put(rdram, tvn2::menu::scroll_speeds, v);
    for (const std::uint32_t p : {page_screen_a, page_screen_b}) {
        sh(rdram, screen_record(p) + screen::state, v != 0 ? 1 : 0);
    }
    call(rdram, ctx, func_8011BC24, lw(rdram, pages_word));
}

// Page turn (a0 direction: +1, -1 or 0, which moves forward too): the next page the name records
// accept, wrapping over 0-16; a page that none accepts in a full cycle keeps the page. With +1 or
// -1 the other member screen slides in: v0 = it; else v0 = the current screen.
// @size 0x19C
void func_8011BE8C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t d = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    put(rdram, tvn2::menu::scroll_speeds, 0);
    const std::int32_t start = get(rdram, page_index);
    std::int32_t p = start;
    bool found = false;
    for (std::int32_t tries = 0; tries < name_page_count && !found; ++tries) {
        p = d >= 0 ? (p + 1 >= name_page_count ? 0 : p + 1) : (p - 1 < 0 ? name_page_count - 1 : p - 1);
        put(rdram, page_index, p);
        found = call(rdram, ctx, func_8014D0E0, u32(p)) != 0;
    }
    if (!found) {
        p = start;
        put(rdram, page_index, p);
    }
    sw(rdram, tvn2::menu::setup::member_record, tvn2::character_group_table + name_record_bytes * u32(p));
    const std::uint32_t current = current_id(rdram);
    if (d != 1 && d != -1) {
        set_result32(ctx, current);
        return;
    }
    const std::uint32_t target = current == page_screen_a ? page_screen_b : page_screen_a;
    put(rdram, scroll_half, 96 * d);
    sh(rdram, screen_record(target) + screen::page_x, 0);
    if (current < screen_count) {
        put(rdram, screen_record(current) + screen::page_x, 96 * d);
    }
    for (const std::uint32_t s : {current, target}) {
        if (s < screen_count) {
            sh(rdram, screen_record(s) + screen::slide, 0);
            sh(rdram, screen_record(s) + screen::slide_speed, 0);
        }
    }
    call(rdram, ctx, func_8011BC24, lw(rdram, pages_word));
    set_result32(ctx, target);
}

// One frame of the strip slide (a0 target index into the strip targets): v0 = -1 while it moves,
// 0 at rest. Rows 9-16 sit 120 units left when the count is exactly 9.
// @size 0x194
void func_8011C028(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t i = reg32(ctx->r4);
    const std::int32_t t = lh(rdram, strip_targets + 2u * i);
    const std::int32_t entry_speed = get(rdram, tvn2::menu::scroll_speeds);
    approach(rdram, scroll_half, tvn2::menu::scroll_speeds, t, 8);
    const std::int32_t s = get(rdram, scroll_half);
    if (entry_speed != 0 || get(rdram, tvn2::menu::scroll_speeds) != 0) {
        const std::uint32_t n0 = node_at(rdram, list_screen, 0);
        set_x(rdram, n0, static_cast<float>(s));
        set_y(rdram, n0, 24.0f);
        const bool nine = get(rdram, tvn2::frontend::shell::member_count) == 9;
        for (std::int32_t k = 1; k <= 18; ++k) {
            const std::uint32_t n = node_at(rdram, list_screen, k);
            const std::uint32_t e = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
            if (n == 0 || !readable(e, descriptor_bytes)) {
                continue;
            }
            float x = static_cast<float>(lh(rdram, e) + s);
            if (nine && k >= 9 && k <= 16) {
                x -= 120.0f;
            }
            swf(rdram, n + node::x, x);
        }
    }
    set_result32(ctx, get(rdram, tvn2::menu::scroll_speeds) != 0 ? 0xFFFFFFFFu : 0u);
}

// One frame of both member lists of screen 8 (list A on scroll 2, list B on scroll 1): v0 = -1
// while a list moves, 0 at rest. Rows are nodes 1 .. count of screen 8, as far as it has them.
// @size 0x648
void func_8011C1BC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t count = get(rdram, tvn2::frontend::shell::member_count);
    if (count < visible_rows + 1) {
        set_result32(ctx, 0);
        return;
    }
    const std::int32_t ia = get(rdram, tvn2::frontend::shell::pair_first);
    const std::int32_t ib = get(rdram, tvn2::frontend::shell::pair_second);
    const bool near_top = ia < 16 || ib < 16;
    const std::int32_t lo = near_top ? -5 : -16;
    const std::int32_t hi = near_top ? -2 : -16;
    const std::int32_t entry_1 = get(rdram, tvn2::menu::scroll_speeds);
    const std::int32_t entry_2 = get(rdram, scroll_speed_2);
    if (ia >= 0) {
        scroll_list(rdram, scroll_half_2, scroll_speed_2, ia, lo, hi);
    }
    if (ib >= 0) {
        scroll_list(rdram, scroll_half, tvn2::menu::scroll_speeds, ib, lo, hi);
    }
    const std::int32_t most = row_units * count - row_units * visible_rows;
    clamp_list(rdram, scroll_half_2, scroll_speed_2, most);
    clamp_list(rdram, scroll_half, tvn2::menu::scroll_speeds, most);

    const std::int32_t s1 = get(rdram, scroll_half);
    const std::int32_t s2 = get(rdram, scroll_half_2);
    const std::int32_t v1 = get(rdram, tvn2::menu::scroll_speeds);
    const std::int32_t v2 = get(rdram, scroll_speed_2);
    const std::int32_t a = s2 / row_units;
    const std::int32_t b = s1 / row_units;
    set_node_u16(rdram, node_at(rdram, list_screen, 19), node::kind, static_cast<std::uint16_t>(0x0C00 + a));
    if (entry_1 == 0 && entry_2 == 0 && v1 == 0 && v2 == 0) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t n0 = node_at(rdram, list_screen, 0);
    set_x(rdram, n0, static_cast<float>(ldf(rdram, list_bases + 0) - static_cast<double>(s1 % row_units)));
    set_y(rdram, n0, static_cast<float>(ldf(rdram, list_bases + 8) - static_cast<double>(s2 % row_units)));
    const std::uint32_t n18 = node_at(rdram, list_screen, 18);
    set_x(rdram, n18, static_cast<float>(ldf(rdram, list_bases + 16) - static_cast<double>(s1)));
    set_node_u16(rdram, n18, node::state, static_cast<std::uint16_t>(v1 != 0 ? b | 0x8000 : b));
    const std::uint32_t n17 = node_at(rdram, list_screen, 17);
    set_y(rdram, n17, static_cast<float>(ldf(rdram, list_bases + 24) - static_cast<double>(s2)));
    set_node_u16(rdram, n17, node::state, static_cast<std::uint16_t>(v2 != 0 ? a | 0x8000 : a));
    set_node_u16(rdram, n0, node::state, static_cast<std::uint16_t>((a << 4) | b));
    const std::int32_t first = v2 != 0 ? a - 1 : a;
    const std::int32_t last = v2 != 0 ? a + visible_rows : a + visible_rows - 1;
    const double row_base = ldf(rdram, list_bases + 32);
    for (std::int32_t n = 0; n < count; ++n) {
        const std::uint32_t row = node_at(rdram, list_screen, n + 1);
        if (row == 0) {
            break; // the screen has no more nodes
        }
        swf(rdram, row + node::y, static_cast<float>(row_base + static_cast<double>(row_units * n - s2)));
        set_node_u16(rdram, row, node::state, n < first || n > last ? 1 : 0);
    }
    if (v1 != 0 || v2 != 0) {
        set_node_u16(rdram, n0, node::state, static_cast<std::uint16_t>(node_u16(rdram, n0, node::state) | 0x8000u));
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    set_result32(ctx, 0);
}
