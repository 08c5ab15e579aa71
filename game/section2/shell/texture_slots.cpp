// Front-end overlay: the texture-slot table (64 requested elements: key, position, draw flags)
// and the fade list (96 levels from 0 to 255 that rise while an element is requested and fall
// once it is not). Screens request elements here every frame; the sub-overlays' element drawers
// walk the fade list, draw, lower the levels and release what stayed unrequested.
//
// Both tables are heap blocks: when the heap cannot give them, the start reports it once and the
// requests answer 0 (nothing drawn). A slot's item list is guest data, so the release reads only
// items that lie in guest memory and at most as many as a table holds.
#include "frontend_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;

namespace {

namespace ts = texture_slot;
namespace fe = display_group;

constexpr std::uint32_t fade_list_bytes = display_group_count * display_group_bytes; // 1152
constexpr std::uint32_t slot_table_bytes = texture_slots * texture_slot_bytes;       // 1280
constexpr std::uint32_t stored_key_bit = 0x10000000u;

std::uint32_t slot_at(std::uint32_t table, std::uint32_t i) {
    return table + texture_slot_bytes * i;
}

std::int32_t rate_step(std::uint32_t code, std::int32_t base) {
    switch (code & 7u) {
    case 1: return 255;
    case 2: return base / 2;
    case 3: return base;
    case 4: return base * 4;
    default: return base * 2;
    }
}

// The slot holding `key` (and `flags` unless `key_only`), else the first free slot, which gets
// the key (and the flags); 0 when there is neither or no table.
std::uint32_t find_or_claim(std::uint8_t* rdram, std::uint32_t key, std::uint32_t flags, bool key_only) {
    const std::uint32_t table = lw(rdram, texture_slot_table_word);
    if (table == 0) {
        return 0;
    }
    for (std::uint32_t i = 0; i < texture_slots; ++i) {
        const std::uint32_t s = slot_at(table, i);
        if (lw(rdram, s + ts::key) == key && (key_only || lw(rdram, s + ts::flags) == flags)) {
            return s;
        }
    }
    for (std::uint32_t i = 0; i < texture_slots; ++i) {
        const std::uint32_t s = slot_at(table, i);
        if (lw(rdram, s + ts::key) == 0) {
            sw(rdram, s + ts::key, key);
            if (!key_only) {
                sw(rdram, s + ts::flags, flags);
            }
            return s;
        }
    }
    return 0;
}

void request(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    std::uint32_t key = reg32(ctx->r4);
    const std::uint32_t x = reg32(ctx->r5);
    const std::uint32_t y = reg32(ctx->r6);
    const std::uint32_t flags = reg32(ctx->r7);
    const std::uint32_t code = lw(rdram, frame.at(0x20 + 0x10));
    if (key <= 0x0FFFFFFFu) {
        key |= stored_key_bit;
    }
    const bool key_only = (code & key_only_match) != 0;
    const std::uint32_t slot = find_or_claim(rdram, key, flags, key_only);
    if (slot == 0) {
        set_result32(ctx, 0);
        return;
    }
    if (key_only) {
        sw(rdram, slot + ts::flags, flags);
    }
    sh(rdram, slot + ts::x, static_cast<std::uint16_t>(x));
    sh(rdram, slot + ts::y, static_cast<std::uint16_t>(y));
    set_result32(ctx, call(rdram, ctx, func_800E99B0, slot, code));
}

} // namespace

// Start: allocates the fade list and the slot table, empties both and clears the drawers' words.
void func_800E9878(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t fades = call(rdram, ctx, func_80000898, fade_list_bytes);
    sw(rdram, group_table_word, fades);
    const std::uint32_t slots = call(rdram, ctx, func_80000898, slot_table_bytes);
    sw(rdram, texture_slot_table_word, slots);
    if (fades == 0) {
        detail::report_heap_failure(detail::HeapUser::texture_tables, fade_list_bytes);
    } else {
        for (std::uint32_t i = 0; i < display_group_count; ++i) {
            sw(rdram, fades + display_group_bytes * i + fe::slot, 0);
        }
    }
    if (slots == 0) {
        detail::report_heap_failure(detail::HeapUser::texture_tables, slot_table_bytes);
    } else {
        for (std::uint32_t i = 0; i < texture_slots; ++i) {
            const std::uint32_t s = slot_at(slots, i);
            sw(rdram, s + ts::items, s + ts::key);
            sw(rdram, s + ts::item_count, 1);
            sw(rdram, s + ts::key, 0);
            sw(rdram, s + ts::flags, 0);
        }
    }
    for (const std::uint32_t w : slot_start_cleared) {
        sw(rdram, w, 0);
    }
}

// Frees both tables.
void func_800E9920(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80000A00, lw(rdram, group_table_word));
    call(rdram, ctx, func_80000A00, lw(rdram, texture_slot_table_word));
}

// Rate step: a0 code (its low 3 bits), a1 base; v0 = 255, base / 2, base, base x 4 or base x 2.
void func_800E9950(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, rate_step(reg32(ctx->r4), static_cast<std::int32_t>(reg32(ctx->r5))));
}

// Registers a request of slot a0 with code a1 in the fade list: the entry of that slot and code
// rises by the step of base 32 (at most 255), or a free entry starts at it. v0 = -1, or 0 when the
// list is full (or missing).
void func_800E99B0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4);
    const std::uint32_t code = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t list = lw(rdram, group_table_word);
    set_result32(ctx, 0);
    if (list == 0) {
        return;
    }
    for (std::uint32_t i = 0; i < display_group_count; ++i) {
        const std::uint32_t e = list + display_group_bytes * i;
        if (lw(rdram, e + fe::slot) == slot && lhu(rdram, e + fe::code) == code) {
            const std::int32_t level = std::min(lh(rdram, e + fe::level) + rate_step(code, 32), 255);
            sh(rdram, e + fe::level, static_cast<std::uint16_t>(level));
            sw(rdram, e + fe::requested, 1);
            set_result32(ctx, -1);
            return;
        }
    }
    for (std::uint32_t i = 0; i < display_group_count; ++i) {
        const std::uint32_t e = list + display_group_bytes * i;
        if (lw(rdram, e + fe::slot) == 0) {
            sw(rdram, e + fe::slot, slot);
            sh(rdram, e + fe::code, static_cast<std::uint16_t>(code));
            sw(rdram, e + fe::requested, 1);
            sh(rdram, e + fe::level, static_cast<std::uint16_t>(rate_step(code, 32)));
            set_result32(ctx, -1);
            return;
        }
    }
}

// Releases fade entry a0: every item of its slot whose key has one of the top four bits set is
// cleared (the slot becomes free), then the entry itself.
void func_800E9B10(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = reg32(ctx->r4);
    const std::uint32_t slot = lw(rdram, e + fe::slot);
    if (slot != 0 && word_ok(slot) && word_ok(slot + ts::item_count)) {
        const std::uint32_t items = lw(rdram, slot + ts::items);
        const std::uint32_t count = std::min(lw(rdram, slot + ts::item_count), texture_slots);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t item = items + ts::item_bytes * i;
            if (!word_ok(item) || !word_ok(item + 8)) {
                break;
            }
            if ((lw(rdram, item) & 0xF0000000u) != 0) {
                sw(rdram, item + 8, 0);
                sw(rdram, item, 0);
            }
        }
    }
    sw(rdram, e + fe::slot, 0);
    sh(rdram, e + fe::level, 0);
}

// Request: a0 key, a1 x, a2 y, a3 flags word, sp+0x10 code (bit 15: match the key alone). Finds
// or claims the element's slot, refreshes its position and registers it; v0 = -1, or 0 when a
// table is full.
void func_800E9B68(std::uint8_t* rdram, GuestContext* ctx) {
    request(rdram, ctx);
}

// The same routine as func_800E9B68 under a second entry.
void func_800E9C74(std::uint8_t* rdram, GuestContext* ctx) {
    request(rdram, ctx);
}

// Request by packed id: a0 id (low 22 bits), a1 x, a2 y, a3 flags word, sp+0x10 code. The key
// carries the frame's request number, so the n-th packed request of a frame meets the n-th of the
// frame before. v0 as func_800E9B68.
void func_800E9D80(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t serial = lw(rdram, packed_key_serial);
    const std::uint32_t key = packed_image_key | (serial & 0xFFu) << 22 | (reg32(ctx->r4) & 0x3FFFFFu);
    const std::uint32_t x = reg32(ctx->r5);
    const std::uint32_t y = reg32(ctx->r6);
    const std::uint32_t flags = reg32(ctx->r7);
    const std::uint32_t code = lw(rdram, frame.at(0x20 + 0x10));
    const std::uint32_t slot = find_or_claim(rdram, key, flags, false);
    if (slot == 0) {
        set_result32(ctx, 0);
        return;
    }
    sh(rdram, slot + ts::x, static_cast<std::uint16_t>(x));
    sh(rdram, slot + ts::y, static_cast<std::uint16_t>(y));
    sw(rdram, packed_key_serial, serial + 1);
    set_result32(ctx, call(rdram, ctx, func_800E99B0, slot, code));
}
