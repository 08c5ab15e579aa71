// Sub-overlay B: the set-up block that the menus build the next match in. The mode kind, the
// 50-entry SetupEntryTable with its accessors and reset, the free variant of a member and the
// variant cycling, the random member pick of the member pages, the pair records with their
// relations, and the outcome code of the last match.
//
// The random pick draws at most max_pick_draws candidates: when none passes it returns the
// current screen and changes nothing, where an endless draw would hang the game thread. The
// variant cycling stops after one turn of the four variants whatever the variant it starts from.
#include "../menu_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t max_pick_draws = 1000;
constexpr std::uint32_t member_screen_a = 19;
constexpr std::uint32_t member_screen_b = 20;

std::uint32_t entry_at(std::uint32_t k) {
    return tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * k;
}

std::uint32_t mode_kind(const std::uint8_t* rdram) {
    return lhu(rdram, tvn2::frontend::shell::mode_half) & 0xFu;
}

std::int32_t wrap_variant(std::int32_t v) {
    return v > 3 ? 0 : v < 0 ? 3 : v;
}

std::uint32_t outcome_code(const std::uint8_t* rdram, std::uint32_t w) {
    static constexpr std::uint32_t bits[] = {0x400,   0x1000,  0x2000,  0x4000,  0x8000,
                                             0x10000, 0x20000, 0x40000, 0x80000, 0x800000};
    static constexpr std::uint32_t codes[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (std::size_t i = 0; i < std::size(bits); ++i) {
        if ((w & bits[i]) != 0) {
            return codes[i];
        }
    }
    return (lw(rdram, play::match_rule_word) & 0x1000u) != 0 && (w & 0x1E000000u) != 0 ? 11u : 1u;
}

bool members_ok(std::uint32_t count, std::int32_t i, std::int32_t j) {
    return i >= 0 && j >= 0 && static_cast<std::uint32_t>(i) < count && static_cast<std::uint32_t>(j) < count;
}

std::uint32_t swap_directed(std::uint32_t r) {
    return r == 1 ? 2u : r == 2 ? 1u : r;
}

std::uint32_t glyph_call(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, std::uint32_t k) {
    const std::uint32_t e = entry_at(k);
    return call(rdram, ctx, fn, static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, e + entry::id))),
                lbu(rdram, e + entry::variant) & 3u);
}

} // namespace

// v0 = the mode kind, the low nibble of FrontEndModeHalf.
// @size 0x10
void func_8011BB50_s4(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, mode_kind(rdram));
}

// Writes 255, 50, 50, 50, 50, 50, 0, 0 at a0.
// @size 0x2C
void func_8011BB60(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = reg32(ctx->r4);
    static constexpr std::uint8_t bytes[] = {255, 50, 50, 50, 50, 50, 0, 0};
    for (std::uint32_t i = 0; i < 8; ++i) {
        sb(rdram, a + i, bytes[i]);
    }
}

// Resets all 50 entries (id -1, variant 255, reset bytes) and clears two words.
// @size 0x98
void func_8011BB8C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    for (std::uint32_t k = 0; k < setup_entry_count; ++k) {
        call(rdram, ctx, func_8011D958, k, 0xFFFFFFFFu, 0xFFFFFFFFu);
        call(rdram, ctx, func_8011BB60, entry_at(k) + entry::reset_bytes);
    }
    for (const std::uint32_t w : reset_cleared) {
        sw(rdram, w, 0);
    }
}

// v0 = the outcome code of outcome word a0.
// @size 0xC8
void func_8011C804(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, outcome_code(rdram, reg32(ctx->r4)));
}

// Fills pair record a0 with relation a1 and the bytes and text of the current source entry.
// @size 0x144
void func_8011C8CC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    const auto relation = static_cast<std::uint8_t>(ctx->r5);
    StackFrame frame(ctx, 0x18);
    sb(rdram, r + pair::relation, relation);
    const std::uint32_t e =
        pair_source_table +
        12u * static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, tvn2::play::match::result_entry_count)));
    sb(rdram, r + pair::a, static_cast<std::uint8_t>(lhu(rdram, e + 0)));
    sb(rdram, r + pair::b, static_cast<std::uint8_t>(lhu(rdram, e + 2)));
    sb(rdram, r + pair::c, static_cast<std::uint8_t>(lhu(rdram, e + 4)));
    std::uint32_t text = call(rdram, ctx, func_800FDF20, lhu(rdram, e + 6));
    if (text == 0) {
        text = 0xF0u + outcome_code(rdram, lw(rdram, tvn2::play::match::result_flags));
    }
    sh(rdram, r + pair::text, static_cast<std::uint16_t>(text));
}

// v0 = the relation byte of pair record a0.
// @size 0x14
void func_8011CA10(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    set_result32(ctx, static_cast<std::uint32_t>(
                          static_cast<std::int8_t>(lbu(rdram, tvn2::frontend::shell::pairing_table + 8u * p + 3u))));
}

// v0 = the relation of members a0 and a1: 4 for the same member, 0 outside the member count, else
// the pair record's, 1 and 2 swapped when a0 < a1.
// @size 0x100
void func_8011CA24(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t i = s32(reg32(ctx->r4)), j = s32(reg32(ctx->r5));
    if (i == j) {
        set_result32(ctx, 4);
        return;
    }
    if (!members_ok(
            static_cast<std::uint32_t>(std::max<std::int16_t>(lh(rdram, tvn2::frontend::shell::member_count), 0)), i,
            j)) {
        set_result32(ctx, 0);
        return;
    }
    StackFrame frame(ctx, 0x18);
    const std::uint32_t p = call(rdram, ctx, func_800F6474, u32(i), u32(j));
    std::uint32_t r = static_cast<std::uint32_t>(
        static_cast<std::int8_t>(lbu(rdram, tvn2::frontend::shell::pairing_table + 8u * p + 3u)));
    if (i < j) {
        r = swap_directed(r);
    }
    set_result32(ctx, r);
}

// Sets the relation of members a0 and a1 to a2 (1 and 2 swapped when a1 < a0): v0 = the relation
// stored, 4 for the same member, 0 outside the member count (nothing stored then).
// @size 0xC8
void func_8011CB24(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t i = s32(reg32(ctx->r4)), j = s32(reg32(ctx->r5));
    std::uint32_t r = reg32(ctx->r6);
    if (i == j) {
        set_result32(ctx, 4);
        return;
    }
    if (!members_ok(
            static_cast<std::uint32_t>(std::max<std::int16_t>(lh(rdram, tvn2::frontend::shell::member_count), 0)), i,
            j)) {
        set_result32(ctx, 0);
        return;
    }
    if (j < i) {
        r = swap_directed(r);
    }
    StackFrame frame(ctx, 0x18);
    const std::uint32_t p = call(rdram, ctx, func_800F6474, u32(i), u32(j));
    call(rdram, ctx, func_8011C8CC, tvn2::frontend::shell::pairing_table + 8u * p, r);
    set_result32(ctx, r);
}

// v0 = the first variant 0-3 that no entry of member a0 holds, -1 when all four are taken;
// without variants 0 when the member has no entry, else -1.
// @size 0xA8
void func_8011D4E0(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, u32(free_slot(rdram, static_cast<std::uint16_t>(reg32(ctx->r4)))));
}

// Variant cycling (a0 member, a1 variant, a2 step): v0 = the next variant in steps of a2 (mod 4)
// that no entry of the member holds, a1 when none is free; without variants a1 + a2 (mod 4) when
// the member has no entry, else a1.
// @size 0x158
void func_8011D588(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t id = s32(reg32(ctx->r4));
    const std::int32_t v = s32(reg32(ctx->r5));
    const std::int32_t step = s32(reg32(ctx->r6));
    if (fixed_pick_rule(rdram)) {
        set_result32(ctx, u32(entry_holds(rdram, static_cast<std::uint16_t>(id), -1) ? v : wrap_variant(v + step)));
        return;
    }
    std::int32_t c = v;
    for (int turn = 0; turn < 4; ++turn) {
        c = wrap_variant(c + step);
        if (c == v || !entry_holds(rdram, static_cast<std::uint16_t>(id), c)) {
            set_result32(ctx, u32(c));
            return;
        }
    }
    set_result32(ctx, u32(v));
}

// Random member pick of the member pages: v0 = the screen to show (the current one when the
// member's record is the current page, else the other member page).
// @size 0x240
void func_8011D6E0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t s = lhu(rdram, frontend::shell::current_screen);
    std::uint32_t member = 0, record = 0;
    bool found = false;
    for (std::uint32_t draw = 0; draw < max_pick_draws && !found; ++draw) {
        const std::uint32_t r = call(rdram, ctx, func_80032050);
        member = call(rdram, ctx, func_8000A270, r % 99u);
        if (s32(member) < 1) {
            continue;
        }
        record = call(rdram, ctx, func_8000A178, member);
        if (record > 16) {
            continue;
        }
        if (call(rdram, ctx, func_8014D0E0, record) == 0 || call(rdram, ctx, func_8014D030, member) == 0) {
            continue;
        }
        if (free_slot(rdram, static_cast<std::uint16_t>(member)) == -1) {
            continue;
        }
        found = call(rdram, ctx, func_8014CFF0_s4, member) != 0;
    }
    if (!found) {
        set_result32(ctx, s);
        return;
    }
    const std::uint32_t cursor = call(rdram, ctx, func_8014D1E4, record, member);
    sh(rdram, name_cursor, static_cast<std::uint16_t>(cursor));
    std::uint32_t result = s;
    if (static_cast<std::int32_t>(record) == lh(rdram, page_index)) {
        sh(rdram, screen_record(s) + screen::selected, static_cast<std::uint16_t>(cursor));
    } else {
        result = s == member_screen_a ? member_screen_b : member_screen_a;
        sh(rdram, screen_record(s) + screen::page_x, 0);
        sh(rdram, screen_record(result) + screen::page_x, 0);
        sh(rdram, screen_record(s) + screen::selected, 9);
    }
    sw(rdram, pages_word, 0);
    sh(rdram, page_index, static_cast<std::uint16_t>(record));
    set_result32(ctx, result);
}

// v0 = the number of entries in use (id > 0).
// @size 0x38
void func_8011D920(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t n = 0;
    for (std::uint32_t k = 0; k < setup_entry_count; ++k) {
        n += lh(rdram, entry_at(k) + entry::id) > 0 ? 1u : 0u;
    }
    set_result32(ctx, n);
}

// Entry a0: id a1, variant a2.
// @size 0x28
void func_8011D958(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = entry_at(reg32(ctx->r4));
    sh(rdram, e + entry::id, static_cast<std::uint16_t>(ctx->r5));
    sb(rdram, e + entry::variant, static_cast<std::uint8_t>(ctx->r6));
}

// Entry a0: id a1, variant a2, byte +3 a3.
// @size 0x34
void func_8011D980_s4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = entry_at(reg32(ctx->r4));
    sh(rdram, e + entry::id, static_cast<std::uint16_t>(ctx->r5));
    sb(rdram, e + entry::variant, static_cast<std::uint8_t>(ctx->r6));
    sb(rdram, e + entry::byte3, static_cast<std::uint8_t>(ctx->r7));
}

// As func_8011D958.
// @size 0x28
void func_8011D9B4(std::uint8_t* rdram, GuestContext* ctx) {
    func_8011D958(rdram, ctx);
}

// v0 = the glyph-cache entry of entry a0's id and variant.
// @size 0x3C
void func_8011D9DC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    set_result32(ctx, glyph_call(rdram, ctx, func_80009A7C, reg32(ctx->r4)));
}

// v0 = the glyph bitmap of entry a0's id and variant.
// @size 0x3C
void func_8011DA18(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    set_result32(ctx, glyph_call(rdram, ctx, func_80009B10, reg32(ctx->r4)));
}

// v0 = byte +3 of entry a0.
// @size 0x1C
void func_8011DA54(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lbu(rdram, entry_at(reg32(ctx->r4)) + entry::byte3));
}

// v0 = byte +3 of entry a0, or of entry pair a0 in pair mode.
// @size 0x38
void func_8011DA70_s4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t stride = (lhu(rdram, tvn2::frontend::shell::mode_half) & pair_mode) != 0 ? 24u : 12u;
    set_result32(ctx, lbu(rdram, tvn2::frontend::shell::setup_entry_table + stride * reg32(ctx->r4) + entry::byte3));
}

// v0 = the glyph text of entry a0; in pair mode the glyph bitmaps of entries 2a0 and 2a0 + 1
// joined.
// @size 0xB8
void func_8011DAA8_s4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    if ((lhu(rdram, tvn2::frontend::shell::mode_half) & pair_mode) == 0) {
        set_result32(ctx, glyph_call(rdram, ctx, func_80009A7C, k));
        return;
    }
    const std::uint32_t a = glyph_call(rdram, ctx, func_80009B10, 2u * k);
    const std::uint32_t b = glyph_call(rdram, ctx, func_80009B10, 2u * k + 1u);
    set_result32(ctx, call(rdram, ctx, func_801265B0, a, b));
}

// v0 = the id of entry a0, 0 when a0 > 49.
// @size 0x30
void func_8011DB60_s4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    set_result32(ctx, k < setup_entry_count
                          ? static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, entry_at(k) + entry::id)))
                          : 0u);
}

// v0 = the variant of entry a0, 0 when a0 > 49.
// @size 0x30
void func_8011DB90(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    set_result32(ctx, k < setup_entry_count ? lbu(rdram, entry_at(k) + entry::variant) : 0u);
}

// v0 = the per-slot word a0 of the first set.
// @size 0x14
void func_8011DBC0(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, tvn2::play::slot_codes + 4u * reg32(ctx->r4)));
}

// v0 = the glyph-cache entry of slot a0's two per-slot words.
// @size 0x34
void func_8011DBD4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t i = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    set_result32(ctx, call(rdram, ctx, func_80009A7C, lw(rdram, tvn2::play::slot_codes + 4u * i),
                           lw(rdram, slot_words_b + 4u * i)));
}

// v0 = the glyph bitmap of slot a0's two per-slot words.
// @size 0x34
void func_8011DC08(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t i = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    set_result32(ctx, call(rdram, ctx, func_80009B10, lw(rdram, tvn2::play::slot_codes + 4u * i),
                           lw(rdram, slot_words_b + 4u * i)));
}
