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

RecordAt<ParticipantProfile> definition(const std::uint8_t* rdram, std::uint32_t k) {
    return slot_profile(rdram, actor_slot(k));
}

// Key moves and their behaviour classes: `plain`, or `styled` when the definition's style word has
// bit 2.
struct KeyClass {
    std::int16_t first, last;
    std::int8_t plain, styled;
};
constexpr KeyClass key_classes[] = {
    {5, 5, 0, 0},       {10, 10, 0, 0},     {15, 15, 0, 0},     {20, 20, 0, 0},     {25, 25, 1, 0},
    {30, 30, 1, 0},     {35, 35, 1, 0},     {40, 40, 1, 0},     {45, 45, 1, 0},     {50, 50, 1, 0},
    {55, 55, 1, 0},     {60, 60, 1, 0},     {65, 65, 1, 0},     {70, 72, 2, 3},     {73, 76, 4, 4},
    {77, 80, 5, 5},     {81, 83, 6, 6},     {86, 86, 7, 7},     {94, 94, 7, 7},     {90, 90, 8, 8},
    {98, 98, 8, 8},     {102, 102, 9, 9},   {108, 108, 10, 10}, {113, 113, 10, 10}, {118, 118, 11, 11},
    {123, 123, 11, 11}, {128, 129, 12, 12}, {130, 130, 13, 13}, {132, 132, 13, 13}, {134, 134, 14, 14},
    {136, 136, 14, 14}, {138, 139, 15, 15}, {186, 186, 16, 16}, {188, 188, 16, 16}, {190, 190, 16, 16},
    {192, 192, 17, 17}, {194, 194, 17, 17}, {196, 196, 17, 17}, {198, 198, 17, 17}, {104, 104, 18, 18},
    {105, 105, 19, 19}, {200, 200, 20, 20}, {202, 202, 20, 20}, {205, 205, 21, 21}, {256, 256, 22, 22},
    {257, 257, 23, 23}, {278, 278, 24, 24}, {273, 273, 25, 25}, {275, 275, 26, 26},
};

// The behaviour class of key move m (-1: none), with the definition's style word.
std::int32_t behaviour_class(std::int32_t m, std::uint32_t style) {
    for (const KeyClass& k : key_classes) {
        if (k.first <= m && m <= k.last) {
            return (style & 0x04u) != 0 ? k.styled : k.plain;
        }
    }
    return -1;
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
    const std::uint32_t table = slot_move_table + move_table_size * k;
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
        const RecordAt<ParticipantProfile> def = definition(rdram, k);
        const std::uint32_t mask = lw(rdram, e + 4);
        const std::uint32_t have =
            lw(rdram, e + 8) == 1 ? sext(lh(rdram, def + pf::special_flags)) : lw(rdram, def + pf::move_flags);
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
