// Main segment: the CharacterGroupTable (17 named groups of up to eight member pairs), built
// from fixed data and the message table and then edited by the menus, and the look-ups over it,
// over the CharacterPairList and over the MarkedCharacterList.
//
// The fixed lists are guest data: a member list gives at most eight members, a group name is
// cut to fit its 22 bytes, a group's count is taken as at most eight, and the two byte lists
// end at their 0 key or after 256 entries.
#include "character_support.h"
#include "tvn2/text_support.h"

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::characters;

namespace {

constexpr std::uint32_t max_list_entries = 256;

std::uint32_t group_at(std::uint32_t g) {
    return character_group_table + g * character_group_bytes;
}

// A group's member count, as far as its eight pairs go.
std::uint32_t count_of(const std::uint8_t* rdram, std::uint32_t group) {
    const std::uint32_t n = lhu(rdram, group + group_count_field);
    return n < group_pairs ? n : group_pairs;
}

std::uint32_t pair_id(const std::uint8_t* rdram, std::uint32_t group, std::uint32_t position) {
    return lhu(rdram, group + 4 * position);
}

std::uint32_t pair_value(const std::uint8_t* rdram, std::uint32_t group, std::uint32_t position) {
    return lhu(rdram, group + 4 * position + 2);
}

// group << 8 | position of the first pair with `id`, searching the groups upward or downward;
// -1 when none.
std::int32_t find_member(const std::uint8_t* rdram, std::uint32_t id, bool downward) {
    for (std::uint32_t i = 0; i < character_group_count; ++i) {
        const std::uint32_t g = downward ? character_group_count - 1 - i : i;
        const std::uint32_t group = group_at(g);
        const std::uint32_t n = count_of(rdram, group);
        for (std::uint32_t t = 0; t < n; ++t) {
            if (pair_id(rdram, group, t) == (id & 0xFFFFu)) {
                return static_cast<std::int32_t>(g << 8 | t);
            }
        }
    }
    return -1;
}

// The group (or position) of an id; bit 0x1000 asks for a downward search for id & 0xFFF.
std::uint32_t group_or_position(const std::uint8_t* rdram, std::uint32_t id, bool want_group) {
    const bool downward = (id & 0x1000u) != 0;
    const std::int32_t found = find_member(rdram, downward ? id & 0xFFFu : id, downward);
    if (found < 0) {
        return 255;
    }
    return want_group ? static_cast<std::uint32_t>(found) >> 8 : static_cast<std::uint32_t>(found) & 0xFFu;
}

} // namespace

// v0 = group << 8 | position of the first pair (groups 0 up to 16) holding id a0; -1 when none.
void func_80009910(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::uint32_t>(find_member(rdram, reg32(ctx->r4), false)));
}

// As func_80009910, searching the groups from 16 down to 0.
void func_8000998C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::uint32_t>(find_member(rdram, reg32(ctx->r4), true)));
}

// v0 = group and v1 = position + 1 of the first pair whose member value is a0; v0 = 0 when none
// (v1 then says nothing).
void func_80009A04(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t value = reg32(ctx->r4) & 0xFFFFu;
    for (std::uint32_t g = 0; g < character_group_count; ++g) {
        const std::uint32_t group = group_at(g);
        const std::uint32_t n = count_of(rdram, group);
        for (std::uint32_t t = 0; t < n; ++t) {
            if (pair_value(rdram, group, t) == value) {
                set_result32(ctx, g);
                ctx->r3 = static_cast<std::int64_t>(t + 1);
                return;
            }
        }
    }
    set_result32(ctx, 0);
    ctx->r3 = 0;
}

// v0 = position of id a0 in its group (bit 0x1000: downward search), 255 when absent.
void func_8000A084(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, group_or_position(rdram, reg32(ctx->r4), false));
}

// v0 = group of id a0 (bit 0x1000: downward search), 255 when absent.
void func_8000A178(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, group_or_position(rdram, reg32(ctx->r4), true));
}

// v0 = member id of pair a1 of group a0; the first default value when out of range.
void func_8000A2FC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4);
    const std::int32_t t = static_cast<std::int32_t>(reg32(ctx->r5));
    if (g > 16 || t < 0 || static_cast<std::uint32_t>(t) >= count_of(rdram, group_at(g))) {
        set_result32(ctx, lhu(rdram, group_default_pair));
        return;
    }
    set_result32(ctx, pair_id(rdram, group_at(g), static_cast<std::uint32_t>(t)));
}

// v0 = member value of pair a1 of group a0; the second default value when out of range.
void func_8000A354(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4);
    const std::int32_t t = static_cast<std::int32_t>(reg32(ctx->r5));
    if (g > 16 || t < 0 || static_cast<std::uint32_t>(t) >= count_of(rdram, group_at(g))) {
        set_result32(ctx, lhu(rdram, group_default_pair + 2));
        return;
    }
    set_result32(ctx, pair_value(rdram, group_at(g), static_cast<std::uint32_t>(t)));
}

// v0 = pair number + 1 of id a0's index in the CharacterPairList, 0 when absent.
void func_8000A3AC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t index = index_of(rdram, reg32(ctx->r4));
    for (std::uint32_t i = 0; i < max_list_entries; ++i) {
        const std::uint8_t key = lbu(rdram, character_pair_list + 2 * i);
        if (key == 0) {
            break;
        }
        if (key == index) {
            set_result32(ctx, lbu(rdram, character_pair_list + 2 * i + 1) + 1u);
            return;
        }
    }
    set_result32(ctx, 0);
}

// v0 = second key << 8 | first key of the pairs with pair number a0 (a later match overwrites
// the high byte).
void func_8000A440(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t number = reg32(ctx->r4);
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    bool first = true;
    for (std::uint32_t i = 0; i < max_list_entries; ++i) {
        const std::uint8_t key = lbu(rdram, character_pair_list + 2 * i);
        if (key == 0) {
            break;
        }
        if (lbu(rdram, character_pair_list + 2 * i + 1) == number) {
            if (first) {
                low = key;
                first = false;
            } else {
                high = key;
            }
        }
    }
    set_result32(ctx, high << 8 | low);
}

// v0 = 1-based position of id a0's index in the MarkedCharacterList, 0 when absent.
void func_8000A49C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t index = index_of(rdram, reg32(ctx->r4));
    for (std::uint32_t i = 0; i < max_list_entries; ++i) {
        const std::uint8_t b = lbu(rdram, marked_character_list + i);
        if (b == 0) {
            break;
        }
        if (b == index) {
            set_result32(ctx, i + 1);
            return;
        }
    }
    set_result32(ctx, 0);
}

// Builds the CharacterGroupTable from the GroupSourceList: names from the loaded MessageTable
// (left empty when none is loaded), members from the static records.
void func_8000A564(std::uint8_t* rdram, GuestContext* /*ctx*/) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(character_group_table), 0,
                        character_group_count * character_group_bytes);
    for (std::uint32_t g = 0; g < character_group_count; ++g) {
        const std::uint32_t group = group_at(g);
        const std::uint32_t source = group_source_list + 8 * g;
        const std::uint32_t name = message_text(rdram, lw(rdram, source + 4));
        if (name != 0) {
            text::copy_text(rdram, group + group_name, name, group_name_bytes - 1);
        }
        const std::uint32_t members = lw(rdram, source);
        std::uint32_t count = 0;
        while (count < group_pairs && text::readable(members + count)) {
            const std::uint8_t index = lbu(rdram, members + count);
            if (index == 0) {
                break;
            }
            const std::uint32_t record = static_record_of(rdram, index);
            if (record_readable(record)) {
                sh(rdram, group + 4 * count, lhu(rdram, record + static_record::id));
                sh(rdram, group + 4 * count + 2, lhu(rdram, record + static_record::second_id));
            }
            ++count;
        }
        sh(rdram, group + group_count_field, static_cast<std::uint16_t>(count));
    }
}

// Sets pair a1 of group a0 to (id a2, its index); the count stays.
void func_8000A69C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t group = group_at(reg32(ctx->r4));
    const std::uint32_t position = reg32(ctx->r5);
    const std::uint32_t id = reg32(ctx->r6);
    sh(rdram, group + 4 * position, static_cast<std::uint16_t>(id));
    sh(rdram, group + 4 * position + 2, static_cast<std::uint16_t>(index_of(rdram, id)));
}

// Moves the members of group a0 to the front, in order, and recounts them.
void func_8000A710(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t group = group_at(reg32(ctx->r4));
    bool moved = true;
    while (moved) {
        moved = false;
        for (std::uint32_t i = 0; i + 1 < group_pairs; ++i) {
            if (pair_id(rdram, group, i) == 0 && pair_id(rdram, group, i + 1) != 0) {
                sw(rdram, group + 4 * i, lw(rdram, group + 4 * (i + 1)));
                sw(rdram, group + 4 * (i + 1), 0);
                moved = true;
            }
        }
    }
    std::uint16_t count = 0;
    for (std::uint32_t i = 0; i < group_pairs; ++i) {
        if (pair_id(rdram, group, i) != 0) {
            ++count;
        }
    }
    sh(rdram, group + group_count_field, count);
}

// Copies 20 bytes of the name of group a0 to a1.
void func_8000A820(std::uint8_t* rdram, GuestContext* ctx) {
    guestos::copy_guest_to_guest(rdram, sign_extend32(reg32(ctx->r5)),
                                 sign_extend32(group_at(reg32(ctx->r4)) + group_name), 20);
}
