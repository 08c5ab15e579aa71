// 3D play overlay: the move data a computer participant's deciders consult, derived once at its
// set-up: six short lists of candidate moves filtered by the participant's move flags, the
// validation of its key move against its capability bits, and the behaviour flags of its key
// move. The source, condition and behaviour tables are section-5 game data.
#include "ai_internal.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace pf = tvn2::play::profile_field;

namespace {

std::uint32_t definition(const std::uint8_t* rdram, std::uint32_t k) {
    return lw(rdram, actor_slot(k) + sf::profile);
}

// The behaviour class of key move m (-1: none), with the definition's style word.
std::int32_t behaviour_class(std::int32_t m, std::uint32_t style) {
    const bool bit2 = (style & 0x04u) != 0;
    switch (m) {
    case 5: case 10: case 15: case 20: return 0;
    case 25: case 30: case 35: case 40: case 45: case 50: case 55: case 60: case 65: return bit2 ? 0 : 1;
    case 70: case 71: case 72: return bit2 ? 3 : 2;
    case 73: case 74: case 75: case 76: return 4;
    case 77: case 78: case 79: case 80: return 5;
    case 81: case 82: case 83: return 6;
    case 86: case 94: return 7;
    case 90: case 98: return 8;
    case 102: return 9;
    case 108: case 113: return 10;
    case 118: case 123: return 11;
    case 128: case 129: return 12;
    case 130: case 132: return 13;
    case 134: case 136: return 14;
    case 138: case 139: return 15;
    case 186: case 188: case 190: return 16;
    case 192: case 194: case 196: case 198: return 17;
    case 104: return 18;
    case 105: return 19;
    case 200: case 202: return 20;
    case 205: return 21;
    case 256: return 22;
    case 257: return 23;
    case 278: return 24;
    case 273: return 25;
    case 275: return 26;
    default: return -1;
    }
}

} // namespace

// Builds slot a0's six move lists and stores their counts.
void func_8010A560(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4) & 3u;
    for (std::uint32_t i = 0; i < 6; ++i) {
        const MoveList& l = move_lists[i];
        const std::uint32_t n = call(rdram, ctx, func_8010A6A8, k, l.capacity, l.entries + l.slot_size * k, l.source);
        sh(rdram, move_list_counts + move_list_counts_size * k + 2 * i, static_cast<std::uint16_t>(n));
    }
}

// Fills the list a2 of slot a0 from the a1 source entries at a3: an entry qualifies when its
// mask is 0 or shares a bit with the definition's word +0x34; each one written holds its move
// and whether the slot's descriptor of that move is marked. v0 = the count; with none, the first
// entry's move is -1.
void func_8010A6A8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4) & 3u;
    const auto capacity = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::uint32_t entries = reg32(ctx->r6), source = reg32(ctx->r7);
    const std::uint32_t flags = lw(rdram, definition(rdram, k) + pf::move_flags);
    const std::uint32_t table = move_tables + move_table_size * k;
    std::uint32_t n = 0;
    for (std::int32_t i = 0; i < capacity; ++i) {
        const std::uint32_t e = source + 8u * static_cast<std::uint32_t>(i);
        const std::uint32_t mask = lw(rdram, e);
        if (mask != 0 && (mask & flags) == 0) {
            continue;
        }
        const auto move = static_cast<std::int16_t>(lw(rdram, e + 4));
        sh(rdram, entries + 4 * n, static_cast<std::uint16_t>(move));
        sb(rdram, entries + 4 * n + 2, move_marked(rdram, table, move) ? 1 : 0);
        ++n;
    }
    if (n == 0) {
        sh(rdram, entries, 0xFFFF);
    }
    set_result32(ctx, n);
}

// Validates slot a0's key move: when the condition table names it, it stands only if its mask
// shares a bit with the definition's halfword +0x38 (kind 1) or word +0x34 (other kinds).
void func_8010A7B0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4) & 3u;
    const std::uint32_t key = key_moves + 4 * k;
    const std::uint32_t m = lw(rdram, key);
    for (std::uint32_t i = 0; i < key_move_condition_count; ++i) {
        const std::uint32_t e = key_move_conditions + 12 * i;
        if (lw(rdram, e) != m) {
            continue;
        }
        const std::uint32_t def = definition(rdram, k);
        const std::uint32_t mask = lw(rdram, e + 4);
        const std::uint32_t have = lw(rdram, e + 8) == 1 ? sext(lh(rdram, def + pf::special_flags))
                                                         : lw(rdram, def + pf::move_flags);
        if ((mask & have) == 0) {
            sw(rdram, key, 0);
        }
        return;
    }
}

// Sets behaviourFlags of slot a0's AiRecord from the behaviour class of its key move (0 for a key
// move without a class).
void func_8010A868(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4) & 3u;
    const std::int32_t c = behaviour_class(static_cast<std::int32_t>(lw(rdram, key_moves + 4 * k)),
                                           lw(rdram, definition(rdram, k) + pf::style_flags));
    const std::uint16_t flags = c < 0 ? 0 : lhu(rdram, behaviour_table + 2u * static_cast<std::uint32_t>(c));
    sh(rdram, record(k) + field::behaviour_flags, flags);
}
