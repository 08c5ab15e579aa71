// 3D play overlay: the reaction test that many deciders and command handlers end with. It
// always sets a command: 13 (the reaction) when the self's posture pair allows none, or when a
// per-mille chance from the self's marked reaction moves or its level passes; else 3.
#include "ai_internal.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace pf = tvn2::play::profile_field;

namespace {

constexpr std::uint16_t reacting_pairs = 0x8401;
constexpr std::int32_t reaction = 13, no_reaction = 3;

// True when one of the `count` move indexes at `moves` is marked in the table.
bool any_marked(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t moves, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (move_marked(rdram, table, lh(rdram, moves + 2 * i))) {
            return true;
        }
    }
    return false;
}

// The test from its second check on, for the self s and the record r; `options` bit 1 marks a
// successful reaction.
void test_from_carrying(std::uint8_t* rdram, GuestContext* ctx, SlotView s, std::uint32_t r, std::uint32_t options) {
    if ((lbu(rdram, s + sf::carrying) & 1u) != 0 ||
        (lw(rdram, slot_profile(rdram, s) + pf::move_flags) & 0x01800000u) == 0) {
        set_command(rdram, reaction, set_by::plain);
        return;
    }
    const std::uint32_t table = lw(rdram, r + field::move_table);
    const bool first = any_marked(rdram, table, reaction_moves_first, 4);
    const bool second = any_marked(rdram, table, reaction_moves_second, 2);
    std::int32_t c = 0;
    if (first && second) {
        c = 500;
    } else if (first) {
        c = 800;
    } else if (second) {
        c = 200;
    } else {
        c = lh(rdram, reaction_chances + 2u * static_cast<std::uint32_t>(static_cast<std::int32_t>(
                                                  static_cast<std::int8_t>(lbu(rdram, ai::rating::level)))));
    }
    if (chance(rdram, ctx, c) != 0) {
        set_command(rdram, reaction, (options & 2u) != 0 ? set_by::marked : set_by::plain);
    } else {
        set_command(rdram, no_reaction, set_by::plain);
    }
}

} // namespace

// The reaction test (a0 = options: bit 1 marks a successful command 13). No result.
void func_800FE854(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t options = reg32(ctx->r4);
    const std::uint32_t r = current(rdram);
    if ((lhu(rdram, r + field::reaction_flags) & reacting_pairs) == 0) {
        set_command(rdram, reaction, set_by::plain);
        return;
    }
    ctx->r3 = sign_extend32(self(rdram).address());
    ctx->r4 = sign_extend32(r);
    ctx->r5 = sign_extend32(options);
    func_800FE884_s5(rdram, ctx);
}

// Entered inside the reaction test, at its second check: v1 = the self's ActorSlot, a0 = the
// AiRecord whose move table the test reads, a1 = the options word. Runs the rest of the test;
// its command goes, as every setter's, to the current record. No result.
void func_800FE884_s5(std::uint8_t* rdram, GuestContext* ctx) {
    test_from_carrying(rdram, ctx, SlotView{reg32(ctx->r3)}, reg32(ctx->r4), reg32(ctx->r5));
}
