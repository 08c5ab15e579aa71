// Sub-overlay B: the questions the set-up screens ask about character codes and member groups. A
// code is available when the character list holds it and its class needs no unlock flag or the
// flag is set; placeable when the set-up can still take it as well. A group holds at most 8 items,
// so a count restored from the save is taken up to 8.
#include "../menu_internal.h"
#include "menu_member_groups_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t group_count = member_groups;
constexpr std::uint32_t group_items = member_group_items;
constexpr std::uint32_t last_listed_index = 98u;
constexpr std::uint32_t group_pick_mode = 4u;

bool available(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t code) {
    return s32(call(rdram, ctx, func_8014D030, code)) != 0;
}
bool placeable(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t code) {
    return available(rdram, ctx, code) && s32(call(rdram, ctx, func_8011D4E0, code)) >= 0;
}

} // namespace

// The items of group g up to the 8 a group holds (a restored count may say more); 0 for g > 16.
std::uint32_t tvn2::menu::detail::group_size(const std::uint8_t* rdram, std::uint32_t g) {
    if (g >= group_count) {
        return 0;
    }
    return std::min<std::uint32_t>(lhu(rdram, tvn2::character_group_table + name_record_bytes * g + group_count_field),
                                   group_items);
}

// v0 = -1 in group-pick mode 4; otherwise 1 unless (a0 & 0xF00) is 0xC00, then 0.
void func_8014CFB8(std::uint8_t* rdram, GuestContext* ctx) {
    if (lw(rdram, frontend::shell::menu_mode_word) == group_pick_mode) {
        set_result32(ctx, all_ones);
        return;
    }
    set_result32(ctx, (reg32(ctx->r4) & 0xF00u) != 0xC00u ? 1u : 0u);
}

// The random pick's acceptance test: every code passes. v0 = -1.
void func_8014CFF0_s4(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, all_ones);
}

// v0 = -1 when character code a0 is available, else 0.
void func_8014D030(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t code = reg32(ctx->r4);
    if (call(rdram, ctx, func_8000A2B0, code) == 0) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t k = call(rdram, ctx, func_8000A3AC, code);
    if (k == 0) {
        set_result32(ctx, all_ones);
        return;
    }
    set_result32(ctx, call(rdram, ctx, func_800F4668, k - 1) != 0 ? all_ones : 0u);
}

// v0 = the number of list indexes 1-98 whose code needs an unlock flag that is set.
void func_8014D07C(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t count = 0;
    for (std::uint32_t i = 1; i <= last_listed_index; ++i) {
        const std::uint32_t code = call(rdram, ctx, func_8000A270, i);
        const std::uint32_t k = call(rdram, ctx, func_8000A3AC, code);
        if (k != 0 && call(rdram, ctx, func_800F4668, k - 1) != 0) {
            ++count;
        }
    }
    set_result32(ctx, count);
}

// v0 = -1 when group a0 still offers a placeable code, or, in the exchange mode 0x82, has room
// for another item; else 0.
void func_8014D0E0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4);
    const std::uint32_t items = group_size(rdram, g);
    for (std::uint32_t i = 0; i < items; ++i) {
        if (placeable(rdram, ctx, call(rdram, ctx, func_8000A2FC, g, i))) {
            set_result32(ctx, all_ones);
            return;
        }
    }
    const bool room = s32(lw(rdram, frontend::shell::menu_mode_word)) == exchange_mode && g < group_count &&
                      lhu(rdram, tvn2::character_group_table + name_record_bytes * g + group_count_field) < group_items;
    set_result32(ctx, room ? all_ones : 0u);
}

// v0 = the position of code a1 among the available members of group a0; 0 when it is not there.
void func_8014D1E4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4);
    const std::uint32_t code = reg32(ctx->r5);
    const std::uint32_t items = group_size(rdram, g);
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < items; ++i) {
        const std::uint32_t m = call(rdram, ctx, func_8000A2FC, g, i);
        if (!available(rdram, ctx, m)) {
            continue;
        }
        if (m == code) {
            set_result32(ctx, n);
            return;
        }
        ++n;
    }
    set_result32(ctx, 0);
}
