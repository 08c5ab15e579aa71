// Main segment: character ids and indexes, the profile and card look-ups, the attribute curve,
// the queries that read the character data blocks when they are loaded and the
// ActiveCharacterTable otherwise, and the fill of an ActiveCharacterSlot.
//
// The packed profile fields are read and unpacked by front-end overlay routines, called through
// the function lookup: they exist only while the front-end overlay is mapped.
#include "character_support.h"

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::characters;

namespace {

bool data_loaded(const std::uint8_t* rdram, std::uint32_t block_word) {
    return lw(rdram, block_word) != 0;
}

std::uint32_t active_id(const std::uint8_t* rdram, std::uint32_t s) {
    return lhu(rdram, active_ids + 2 * s);
}

// The ActiveCharacterTable slot of an id: the first slot with the id and, when `variant` is not
// negative, that variant byte; failing that the first with the id; failing that slot 0.
std::uint32_t active_slot_of(const std::uint8_t* rdram, std::uint32_t id, std::int32_t variant, bool match_variant) {
    id &= 0xFFFFu;
    std::uint32_t chosen = 0;
    bool found = false;
    if (match_variant) {
        for (std::uint32_t s = 0; s < active_slot_count && !found; ++s) {
            if (active_id(rdram, s) == id &&
                (variant < 0 || static_cast<std::int32_t>(lbu(rdram, active_variants + s)) == variant)) {
                chosen = s;
                found = true;
            }
        }
    }
    for (std::uint32_t s = 0; s < active_slot_count && !found; ++s) {
        if (active_id(rdram, s) == id) {
            chosen = s;
            found = true;
        }
    }
    return active_slots + active_slot_bytes * chosen;
}

std::int32_t attribute_curve(std::int32_t x) {
    std::int32_t y;
    if (x < 170) {
        y = 170;
    } else if (x <= 210) {
        y = x;
    } else if (x <= 250) {
        y = 210;
    } else {
        y = 170 + 40 * (x - 251) / 3;
    }
    return 255 * (y - 170) / 40;
}

std::uint32_t profile_of_id(const std::uint8_t* rdram, std::uint32_t id) {
    return profile_of(rdram, index_of(rdram, id));
}

std::uint32_t card_of_id(const std::uint8_t* rdram, std::uint32_t id, std::uint32_t variant) {
    return card_of(rdram, index_of(rdram, id), variant);
}

std::int32_t row_value(const std::uint8_t* rdram, std::uint32_t profile) {
    return lh(rdram, profile_row_table + 6u * lbu(rdram, profile + 10));
}

void copy_bytes(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t src, std::uint32_t n) {
    guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(dst), guestos::sign_extend_addr(src), n);
}

} // namespace

// v0 = the card of id a0, variant a1 & 3, when the card block is loaded; else the card-shaped
// view (+244) of the id's ActiveCharacterTable slot.
void func_80009A7C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    const std::uint32_t variant = reg32(ctx->r5);
    if (data_loaded(rdram, card_block)) {
        set_result32(ctx, card_of_id(rdram, id, variant));
        return;
    }
    set_result32(ctx, active_slot_of(rdram, id, 0, false) + active_slot::card);
}

// v0 = address of the second name of id a0, variant a1.
void func_80009B10(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    const std::uint32_t variant = reg32(ctx->r5);
    if (data_loaded(rdram, card_block)) {
        set_result32(ctx, card_of_id(rdram, id, variant) + card_second_name);
        return;
    }
    set_result32(ctx, active_slot_of(rdram, id, 0, false) + active_slot::second_name);
}

// v0 = address of the action data of id a0 with variant a1 (negative: any variant).
void func_80009BA8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    const std::int32_t variant = static_cast<std::int32_t>(reg32(ctx->r5));
    if (data_loaded(rdram, card_block)) {
        set_result32(ctx, card_of_id(rdram, id, static_cast<std::uint32_t>(variant)) + card_action_data);
        return;
    }
    set_result32(ctx, active_slot_of(rdram, id, variant, true) + active_slot::action_data);
}

// v0 = attribute A of id a0 plus 150.
void func_80009C74(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lhu(rdram, profile_of_id(rdram, reg32(ctx->r4))) + 150u);
}

// v0 = small value a1 (profile byte +6 + a1) of id a0.
void func_80009C98(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lbu(rdram, profile_of_id(rdram, reg32(ctx->r4)) + 6 + reg32(ctx->r5)));
}

// v0 = the attribute curve of a0.
void func_80009CC4(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::uint32_t>(attribute_curve(static_cast<std::int32_t>(reg32(ctx->r4)))));
}

// v0 = the curve of id a0's attribute A plus 150, from the profile or the slot.
void func_80009D50(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    if (data_loaded(rdram, profile_block)) {
        set_result32(ctx, static_cast<std::uint32_t>(attribute_curve(lhu(rdram, profile_of_id(rdram, id)) + 150)));
        return;
    }
    set_result32(ctx, lbu(rdram, active_slot_of(rdram, id, 0, false) + active_slot::curve));
}

// v0 = attribute B of id a0 plus 70.
void func_80009E6C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lhu(rdram, profile_of_id(rdram, reg32(ctx->r4)) + 2) + 70u);
}

// v0 = attribute C of id a0 (high byte << 8 | low byte), from the profile or the slot.
void func_80009E90(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    if (data_loaded(rdram, profile_block)) {
        const std::uint32_t p = profile_of_id(rdram, id);
        set_result32(ctx, (static_cast<std::uint32_t>(lbu(rdram, p + 5)) << 8) | lbu(rdram, p + 4));
        return;
    }
    const std::uint32_t slot = active_slot_of(rdram, id, 0, false);
    set_result32(ctx, (static_cast<std::uint32_t>(lbu(rdram, slot + active_slot::attribute_c_high)) << 8) |
                          lbu(rdram, slot + active_slot::attribute_c_low));
}

// v0 = the row value of id a0 (signed), from the row table or the slot.
void func_80009F44(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    if (data_loaded(rdram, profile_block)) {
        set_result32(ctx, static_cast<std::uint32_t>(row_value(rdram, profile_of_id(rdram, id))));
        return;
    }
    const std::int8_t v =
        static_cast<std::int8_t>(lbu(rdram, active_slot_of(rdram, id, 0, false) + active_slot::row_value));
    set_result32(ctx, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
}

// v0 = attribute D (profile byte +11) of id a0.
void func_80009FF4(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lbu(rdram, profile_of_id(rdram, reg32(ctx->r4)) + 11));
}

// v0 = field a1 of the 50 packed profile fields of id a0 (front-end reader).
void func_8000A014(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t profile = profile_of_id(rdram, reg32(ctx->r4));
    const std::uint32_t field = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, get_function(frontend_read_field50), profile + profile_fields50, field); // front-end overlay
}

// v0 = field a1 of the 172 packed profile fields of id a0 (front-end reader).
void func_8000A04C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t profile = profile_of_id(rdram, reg32(ctx->r4));
    const std::uint32_t field = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, get_function(frontend_read_field172), profile + profile_fields172, field); // front-end overlay
}

// v0 = the CharacterId of index a0.
void func_8000A270(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, id_of(rdram, reg32(ctx->r4)));
}

// v0 = the CharacterIndex of id a0.
void func_8000A2B0(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, index_of(rdram, reg32(ctx->r4)));
}

// v0 = 0 for a template id (0xCxx), else 1.
void func_8000A524(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, (reg32(ctx->r4) & 0xF00u) == 0xC00u ? 0 : 1);
}

// v0 = the card of index a0, variant a1 & 3.
void func_8000AC4C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, card_of(rdram, reg32(ctx->r4), reg32(ctx->r5)));
}

// v0 = the card of id a0, variant a1 & 3.
void func_8000ACB4(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, card_of_id(rdram, reg32(ctx->r4), reg32(ctx->r5)));
}

// v0 = the profile of index a0.
void func_8000AD80(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, profile_of(rdram, reg32(ctx->r4)));
}

// v0 = the profile of id a0.
void func_8000ADEC(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, profile_of_id(rdram, reg32(ctx->r4)));
}

// Unpacks the 172 packed fields of the profile a0 into a stack buffer and drops them.
void func_8000B184(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t profile = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20 + 352);
    // Into the front-end overlay.
    call(rdram, ctx, get_function(frontend_unpack_fields172), frame.at(0x20), profile + profile_fields172);
}

// Fills the ActiveCharacterSlot a2 for id a0, card variant a1 & 3; an id of index 0 changes
// nothing.
void func_8000B748(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    const std::uint32_t variant = reg32(ctx->r5);
    const std::uint32_t slot = reg32(ctx->r6);
    const std::uint32_t index = index_of(rdram, id);
    if (index == 0) {
        return;
    }
    const std::uint32_t p = profile_of(rdram, index);
    const std::uint32_t k = card_of(rdram, index, variant);
    StackFrame frame(ctx, 0x20);
    sb(rdram, slot + active_slot::attribute_c_low, lbu(rdram, p + 4));
    sb(rdram, slot + active_slot::attribute_c_high, lbu(rdram, p + 5));
    sb(rdram, slot + active_slot::curve, static_cast<std::uint8_t>(attribute_curve(lhu(rdram, p) + 150)));
    sb(rdram, slot + active_slot::row_value, static_cast<std::uint8_t>(row_value(rdram, p)));
    // Into the front-end overlay.
    call(rdram, ctx, get_function(frontend_slot_fields), p + profile_fields50, p + profile_fields172, slot);
    copy_bytes(rdram, slot + active_slot::card, k + card_name, 25);
    copy_bytes(rdram, slot + active_slot::second_name, k + card_second_name, 15);
    copy_bytes(rdram, slot + active_slot::action_data, k + card_action_data, 21);
}
