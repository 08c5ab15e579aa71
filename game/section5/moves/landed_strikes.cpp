// 3D play overlay: the landed-strike resolution. Once the strike-target search has found the
// struck participant, the striker's strike flags become the struck one's hit flags; from them,
// its posture and its action follow its reaction flags, a counter or a follow-up, the hit chain
// and its next action, partly by a weighted draw over rows of the overlay's data. The facing test
// and the counter test are its parts that the contact of other moves calls as well.
//
// The per-mille chances are drawn in the order the rules are tested; none is drawn early.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/strikes.h"

#include <cstdint>
#include <initializer_list>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace st = tvn2::play::strike;

namespace {

// Bundles one strike's context so that the helpers read like rules. The accessors go to guest
// memory each time, so they see what called routines have written. They can be const because they
// change the slots, not this struct.
struct Landing {
    std::uint8_t* rdram;
    GuestContext* ctx;
    SlotView s, t;

    std::uint32_t h() const { return lw(rdram, t + sf::hit_flags); }
    std::uint32_t m() const { return lw(rdram, t + sf::hit_animation); }
    void set_h(std::uint32_t v) const { sw(rdram, t + sf::hit_flags, v); }
    void or_m(std::uint32_t bits) const { sw(rdram, t + sf::hit_animation, m() | bits); }
    bool chance(std::uint32_t per_mille) const { return call(rdram, ctx, func_801408D8, per_mille) != 0; }
    void act(std::uint32_t id) const { call(rdram, ctx, func_800F8FF0, t, id); }
    std::int16_t action(SlotView p) const { return lh(rdram, p + sf::action); }
    bool has16(SlotView p, SlotField<2> f, std::uint16_t bits) const { return (lhu(rdram, p + f) & bits) != 0; }
};

std::uint32_t slot_of(const std::uint8_t* rdram, SlotView p) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, p + sf::slot_number)));
}

// The same bit must be set in both slots: 0x20 and 0x20 share a posture, 0x20 and 0x40 do not.
bool shares_posture(const std::uint8_t* rdram, SlotView s, SlotView t) {
    return (lhu(rdram, s + sf::state_flags) & lhu(rdram, t + sf::state_flags) & 0x68u) != 0;
}

bool one_of(std::int32_t v, std::initializer_list<std::int32_t> set) {
    for (const std::int32_t x : set) {
        if (v == x) {
            return true;
        }
    }
    return false;
}

// The counter-flag bit of the striker's move index.
std::uint32_t counter_bit(std::int16_t move) {
    // Each listed move yields a single bit, which the counter test uses to choose the paired
    // actions. An unlisted move gives 0 and ends in the general pair, 109 and 110.
    switch (move) {
    case 20: return 0x2000;
    case 21: return 0x4000;
    case 23: return 0x8000;
    case 24: return 0x10000;
    case 41: return 0x20000;
    case 42: return 0x40000;
    case 85: return 0x80000;
    case 186: return 0x2;
    case 188: return 0x4;
    case 190: return 0x8;
    case 192: return 0x10;
    case 194: return 0x20;
    case 196: return 0x40;
    case 198: return 0x80;
    case 200: return 0x100;
    case 202: return 0x200;
    case 219: return 0x400;
    default: return 0;
    }
}

// The weighted reaction's row for the meter band b.
std::uint32_t reaction_row(const Landing& l, std::uint32_t h, std::uint32_t b) {
    // Returns the guest address of a row of halfword weights. The order of the tests is the
    // priority: flag 0x40 beats lying, lying beats actions 54 and 53, and those beat the plain
    // rows. Within each group, struck comes before bit 2, and bit 2 before soft, which means bit 0
    // is clear.
    const bool lying = l.has16(l.t, sf::state_flags, 0x800);
    const bool struck = (h & 0x200202u) != 0, bit2 = (h & 0x4u) != 0, soft = (h & 0x1u) == 0;
    const std::int16_t a = l.action(l.t);
    if ((h & 0x40u) != 0) {
        return st::row::raised + 4 * b;
    }
    if (lying) {
        return struck ? st::row::lying_struck + 4 * b
               : bit2 ? st::row::lying_bit2
               : soft ? st::row::lying_soft
                      : st::row::lying + 4 * b;
    }
    if (a == 54) {
        return struck ? st::row::action54_struck + 4 * b
               : bit2 ? st::row::action54_bit2
               : soft ? st::row::action54_soft
                      : st::row::action54 + 4 * b;
    }
    if (a == 53) {
        return struck ? st::row::action53_struck + 4 * b
               : bit2 ? st::row::action53_bit2
               : soft ? st::row::action53_soft
                      : st::row::action53 + 6 * b;
    }
    if (struck) {
        return st::row::struck + 4 * b;
    }
    if (bit2) {
        return st::row::bit2;
    }
    if (soft) {
        return st::row::soft;
    }
    const auto chain = static_cast<std::int8_t>(lbu(l.rdram, l.t + sf::hit_chain));
    // The band steps by 4 bytes and the chain by 16: band 3 with chain 2 reads 12 + 32 = 44 bytes
    // past by_chain. The resolver stores the raised chain first, so this strike is already
    // counted.
    return st::row::by_chain + 4 * b + static_cast<std::uint32_t>(16 * static_cast<std::int32_t>(chain));
}

// Steps 9 and 10 of the resolution: the reaction flags and T's next action.
void react(const Landing& l, std::int32_t reaction_class) {
    // Two stages follow. The flag rules first gather bits in the hit animation word; then the
    // first matching rule picks the action and returns. h is a local copy, so code that alters the
    // flags must update both it and the slot.
    std::uint32_t h = l.h();
    // Both bits are required, and the 300 per-mille draw is made only then. If it succeeds, bit
    // 0x10000 leads to action 56 further down.
    if ((h & 0x20010u) == 0x20010u) {
        l.or_m(0x20);
        if (l.chance(300)) {
            l.or_m(0x10000);
        }
    }
    if ((h & 0x44000u) == 0x44000u) {
        l.or_m(0x02);
    }
    // Flag 0x10000 is the one the facing test adds, so a strike on a participant turned away from
    // the striker does not get this bit.
    if ((h & 0x400008u) != 0 && (h & 0x10000u) == 0) {
        l.or_m(0x80);
    }
    if ((h & 0x200002u) != 0 && lbu(l.rdram, readable_descriptor(lw(l.rdram, l.s + move_field::descriptor)) +
                                                 descriptor_field::side_variant) != 0) {
        l.or_m(0x8000);
    }
    if ((h & 0x8000u) != 0) {
        l.or_m(0x40);
        if (l.chance(500)) {
            l.or_m(0x10000);
        }
    }
    // True when 0x400 is set and 0x10000, 0x20000 and 0x40000 are all clear.
    if ((h & 0x70400u) == 0x400u) {
        l.or_m(0x100);
    }
    if ((h & 0x1000u) != 0) {
        if ((h & 0x20000u) != 0) {
            l.or_m(0x10);
        } else {
            // Without 0x20000, flag 0x1000 is turned into the plain bit 0: 0x1100 becomes 0x101.
            // The changed value is stored back because later code reads the slot.
            h = (h & ~0x21001u) | 1u;
            l.set_h(h);
        }
    }
    if ((h & 0x2000u) != 0) {
        if ((h & 0x40000u) != 0) {
            l.or_m(0x01);
        } else {
            // The same conversion for 0x2000 when 0x40000 is missing: 0x2100 becomes 0x101.
            h = (h & ~0x42001u) | 1u;
            l.set_h(h);
        }
    }

    // Comes ahead of the remaining rules, so a successful draw above settles on action 56 whatever
    // other bits were gathered.
    if ((l.m() & 0x10000u) != 0) {
        l.act(56);
        return;
    }
    if ((h & 0x20000u) != 0) {
        l.or_m((h & 0x20u) != 0 ? 0x0Cu : 0x04u);
    }
    // Skipped when 0x2000 and 0x40000 together have already set bit 0x01, so the two bits are not
    // combined here.
    if ((h & 0x40000u) != 0 && (l.m() & 0x1u) == 0) {
        l.or_m(0x02);
    }
    // Below the height limit T keeps its action and only moves to phase 4. At or above it, the
    // flag has no effect here and the rules below decide. The limit is a double, so the float is
    // widened for the comparison.
    if ((h & 0x80000u) != 0 &&
        static_cast<double>(lwf(l.rdram, l.t + sf::reference_point[2])) < ldf(l.rdram, st::low_joint_limit)) {
        l.or_m((h & 0x1u) != 0 ? 0x2000u : 0x4000u);
        sh(l.rdram, l.t + sf::phase, 4);
        return;
    }
    // The mask covers the bits gathered by the rules above, so any of them leads to action 48
    // without a weighted draw. The reaction class bits and the facing bit 0x800000 lie outside it
    // and do not count.
    if ((l.m() & 0x81F7u) != 0) {
        l.act(48);
        return;
    }
    if ((h & 0x404518u) != 0) {
        l.or_m((h & 0x100u) != 0 && reaction_class == 4 ? 0x40000u : 0x20000u);
        l.act(48);
        return;
    }
    const auto meter = static_cast<std::int32_t>(call(l.rdram, l.ctx, func_8013070C, l.t));
    std::uint32_t b = 0;
    // Counts the thresholds the meter has reached. With thresholds of 30, 60 and 90, say, a meter
    // of 60 gives band 2, because equality counts as reached.
    while (b < 4 && meter >= lh(l.rdram, st::meter_bands + 2 * b)) {
        ++b;
    }
    const std::uint32_t v = reaction_row(l, h, b);
    auto x = static_cast<std::int32_t>(call(l.rdram, l.ctx, func_8014088C));
    std::uint32_t r = 0;
    // Walks the weights until the draw fits. With weights 200 and 300, a draw of 450 leaves 250
    // after the first and stops at r = 1. A draw equal to a weight stays on that entry.
    while (r < 4 && x > lh(l.rdram, v + 2 * r)) {
        x -= lh(l.rdram, v + 2 * r);
        ++r;
    }
    // For these flags the first weight stands for result 1, not 0, so they cannot end in the
    // 0x40000 reaction.
    if ((h & 0x200206u) != 0) {
        ++r;
    }
    switch (r) {
    case 0: l.or_m(0x40000); break;
    case 1:
        l.or_m(0x10000);
        l.act(56);
        return;
    case 2: l.or_m(0x20000); break;
    default: break;
    }
    l.act(48);
}

} // namespace

// Landed strike: a0 = striker S, a1 = struck T, a2 = strike flags F. Unless T is held immune
// (+0x72 bit 0 or 1 without bit 4), records the strike on T and gives T its reaction: a counter,
// a follow-up, a new frame counter or its next action.
void func_80134BB0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)}, t{reg32(ctx->r5)};
    const std::uint32_t flags = reg32(ctx->r6);
    StackFrame frame(ctx, 0x30);
    const Landing l{rdram, ctx, s, t};
    const std::uint8_t hold = lbu(rdram, t + sf::hold_bits);
    // Hold bits 0x01 end the routine before anything is written; 0x11 lets the strike through.
    if ((hold & 0x03u) != 0 && (hold & 0x10u) == 0) {
        return;
    }
    sb(rdram, s + sf::hit_chain, 0);
    const std::uint32_t own = slot_of(rdram, s);
    sw(rdram, t + sf::holder, own);
    // When T is S's pair mate, its faced slot is left alone; the holder has been updated either
    // way.
    if (slot_of(rdram, t) != lw(rdram, s + sf::pair_mate)) {
        sw(rdram, t + sf::faced, own);
    }
    // Both words must be reset before the facing test below, which only adds bits to them.
    // Resetting them afterwards would lose its result, and not resetting them would mix in the
    // previous strike.
    l.set_h(flags);
    sw(rdram, t + sf::hit_animation, 0);
    call(rdram, ctx, func_801509CC, t, t, flags);
    call(rdram, ctx, func_80135A34, s, t);

    // The class becomes one of three bits: 0 gives 0x100000, 1 gives 0x200000, 2 to 5 give
    // 0x400000. Other values set none. The number itself is also handed on to react.
    const auto reaction_class = static_cast<std::int8_t>(
        lbu(rdram, readable_descriptor(lw(rdram, s + move_field::descriptor)) + descriptor_field::reaction_class));
    if (reaction_class == 0) {
        l.or_m(0x100000);
    } else if (reaction_class == 1) {
        l.or_m(0x200000);
    } else if (reaction_class >= 2 && reaction_class <= 5) {
        l.or_m(0x400000);
    }

    const bool free_to_counter = (lbu(rdram, t + sf::control) & 1u) == 0;
    // Depends on the facing test having run: a T marked by it is not open.
    const bool open = (l.h() & 0x600u) == 0 && !l.has16(t, sf::body_flags, 0x2);
    switch (l.action(t)) {
    case 79:
        if (free_to_counter) {
            // The counter is tried only while the work counter is below 3. If it fails or is too
            // late, an open T moves to action 80; otherwise the strike is resolved in full.
            if (lh(rdram, t + sf::work_counter) < 3 && call(rdram, ctx, func_80135504, t, s) == 1) {
                return;
            }
            if (open) {
                call(rdram, ctx, func_800F8F34, t, 80);
                return;
            }
        }
        break;
    case 80:
        // The strike ends here without a new action, though the holder, hit flags and class bits
        // recorded above remain.
        if (free_to_counter && open) {
            return;
        }
        break;
    // Actions 177, 55 and 24 feed flags into react, which has rules for these bits. They do not
    // settle the reaction themselves.
    case 177: l.set_h(l.h() | 0x80000u); break;
    case 55: l.set_h(l.h() | 0x40000u); break;
    case 24:
        if ((lbu(rdram, t + sf::press_bits) & 1u) != 0) {
            l.set_h(l.h() | 0x20000u);
        }
        break;
    case 27: call(rdram, ctx, func_80130968, t, static_cast<std::uint32_t>(-10)); break;
    case 53:
    case 54:
    case 56:
        // The order of the two calls matters: the counter test starts actions when it succeeds, so
        // it may run only after the first call has allowed it.
        if (call(rdram, ctx, func_80144414, t, 0, 0, 2) != 0 && call(rdram, ctx, func_80135504, t, s) == 1) {
            return;
        }
        break;
    case 9:
        if ((l.h() & 0x600u) != 0 && l.has16(s, sf::state_flags, 0x08)) {
            return;
        }
        break;
    default: break;
    }

    call(rdram, ctx, func_800FA338, s, (l.h() & 0x600u) != 0 ? 2u : 0u);
    sh(rdram, s + sf::action_options, static_cast<std::uint16_t>(lhu(rdram, s + sf::action_options) & ~0x200u));

    if (l.has16(t, sf::state_flags, 0x10)) {
        const std::uint32_t h = l.h();
        // Later tests overwrite earlier ones rather than adding to them, so the last match wins.
        // Flags 0x5 first draw between 512 and 1024, then 0x4 forces 1024. The draw is still made,
        // so reordering the tests would change the random sequence.
        std::uint32_t level = 0;
        if ((h & 0x1u) != 0) {
            level = l.chance(700) ? 512 : 1024;
        }
        if ((h & 0x1000E0u) != 0) {
            level = l.chance(800) ? 512 : 1024;
        }
        if ((h & 0x306u) != 0) {
            level = 1024;
        }
        if ((h & 0x4418u) != 0) {
            level = l.has16(s, sf::state_flags, 0x20) ? 1024 : 2048;
        }
        if ((h & 0x600000u) != 0) {
            level = 4096;
        } else if (level == 0) {
            level = 1024;
        }
        l.or_m(level);
        l.act(48);
        return;
    }

    // A nonzero answer ends the resolution before the hit chain is counted.
    if (call(rdram, ctx, func_80135B60, s, s, t, 0) != 0) {
        return;
    }
    auto chain = static_cast<std::int8_t>(lbu(rdram, t + sf::hit_chain) + 1);
    // The chain stops at 4: 3 becomes 4, and 4 goes to 5 and back to 4. It is stored before react,
    // whose row choice reads it from the slot.
    if (chain >= 5) {
        chain = 4;
    }
    sb(rdram, t + sf::hit_chain, static_cast<std::uint8_t>(chain));
    call(rdram, ctx, func_80135E28, t, 0);
    react(l, reaction_class);
}

// Counter test: a0 = struck T, a1 = striker S. v0 = 1 when T turns the strike into a counter:
// T alone takes action 113 when facing away (+0x60 bit 1), else T and S start the paired counter
// chosen by S's move; 0 when no counter is possible.
void func_80135504(std::uint8_t* rdram, GuestContext* ctx) {
    // The arguments are in the opposite order to the landed strike: struck first, striker second.
    // The Landing below is still built as striker, then struck.
    const SlotView t{reg32(ctx->r4)}, s{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x20);
    const Landing l{rdram, ctx, s, t};
    const std::int16_t sa = l.action(s);
    const std::int16_t move = lh(rdram, s + move_field::index);
    const auto result = [&](std::uint32_t v) { set_result32(ctx, v); };
    // A participant cannot counter its own pair mate; this refusal leaves the hit mask unchanged.
    if (slot_of(rdram, s) == lw(rdram, t + sf::pair_mate)) {
        result(0);
        return;
    }
    if (l.has16(t, sf::body_flags, 0x2)) {
        if (l.action(t) == 79) {
            result(0);
            return;
        }
        // Striker actions 32 and 172 need no shared posture. The others must be listed and share
        // one, and action 7 passes here with any move, unlike in the paired case below.
        if (!(sa == 32 || sa == 172)) {
            if (!one_of(sa, {7, 8, 34, 35, 38, 39, 45, 46, 47}) || !shares_posture(rdram, s, t)) {
                result(0);
                return;
            }
        }
        call(rdram, ctx, func_8001606C, slot_of(rdram, t), st::counter_sound);
        call(rdram, ctx, func_800F8F34, t, 113);
        result(1);
        return;
    }
    // Cleared before the remaining refusals, so a counter refused from here on leaves no mask from
    // an earlier one.
    sw(rdram, t + sf::hit_mask, 0);
    if (!(sa == 32 || sa == 172)) {
        const bool close = one_of(sa, {8, 34, 35, 38, 39, 45, 46, 47}) || (sa == 7 && move != 204);
        if (!close || !shares_posture(rdram, s, t)) {
            result(0);
            return;
        }
    }
    std::uint32_t bits = 0;
    if (move == 174 || move == 175) {
        bits |= 1;
    }
    bits |= counter_bit(move);
    sw(rdram, t + sf::hit_mask, bits);
    call(rdram, ctx, func_8001606C, slot_of(rdram, t), st::counter_sound);
    // Since a move gives one bit at most, these branches do not compete: move 23 gives 0x8000 and
    // actions 111 and 112, move 219 gives 143 and 144, move 186 gives 109 and 110, and move 174
    // gives 114 and 115.
    if ((bits & 0x7E000u) != 0) {
        call(rdram, ctx, func_800F9090, t, 111, s, 112);
    } else if ((bits & 0x400u) != 0) {
        call(rdram, ctx, func_800F9090, t, 143, s, 144);
        // Moves 219 and 85 share actions 143 and 144; the flag word, written after the actions are
        // started, is what tells them apart.
        sw(rdram, t + sf::flag_word, 0x4020000u);
    } else if ((bits & 0x80000u) != 0) {
        call(rdram, ctx, func_800F9090, t, 143, s, 144);
        sw(rdram, t + sf::flag_word, 0x4000000u);
    } else {
        call(rdram, ctx, func_800FA338, t, 1);
        if ((bits & 1u) == 0) {
            call(rdram, ctx, func_800F9090, t, 109, s, 110);
        } else {
            call(rdram, ctx, func_800F9090, t, 114, s, 115);
        }
    }
    result(1);
}

// Facing test: a0 = striker S, a1 = struck T. T's +0x60 bit 1 (and +0x48 bit 16, +0x4C bit 23)
// when T faces within a quarter turn of the line halfway between S's reference heading (turned
// half round for the moves that face backward) and the heading from S to T.
void func_80135A34(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)}, t{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x30);
    const std::uint32_t record = frame.at(0x18);
    // Only this bit is reset here. The matching bits in the hit flags and hit animation are added,
    // never removed, so the caller has to prepare those words.
    sh(rdram, t + sf::body_flags, static_cast<std::uint16_t>(lhu(rdram, t + sf::body_flags) & ~0x2u));
    auto r = lw(rdram, s + sf::heading);
    const std::int16_t move = lh(rdram, s + move_field::index);
    const bool backward =
        (lw(rdram, readable_descriptor(lw(rdram, s + move_field::descriptor)) + descriptor_field::flags) & 0x100000u) !=
        0;
    // Half a turn is 2048 units, so a full turn is 4096. Move 207 is turned only when its
    // descriptor has flag 0x100000; the listed moves are turned regardless.
    if (one_of(move, {219, 269, 270, 271, 278}) || (move == 207 && backward)) {
        r = call(rdram, ctx, func_8013F500, r, 2048);
    }
    call(rdram, ctx, func_8013F880, s + sf::reference_point, t + sf::reference_point, record);
    const auto d = static_cast<std::int32_t>(call(rdram, ctx, func_8013F67C, lw(rdram, record + 12), r));
    // The difference is signed, so halving it moves from S's heading toward the line to T on the
    // correct side. With r = 0 and T at heading 1000, the middle is 500.
    const std::uint32_t m = call(rdram, ctx, func_8013F500, r, static_cast<std::uint32_t>(d / 2));
    const auto e = static_cast<std::int32_t>(call(rdram, ctx, func_8013F67C, lw(rdram, t + sf::heading), m));
    // T's heading is compared with the direction of the strike, so a match means T has its back to
    // S. With the middle at 500, a heading of 1400 differs by 900 and sets the bits; 1600 differs
    // by 1100 and does not. Exactly 1024 does not count.
    if (abs_s32(e) < 1024) {
        sh(rdram, t + sf::body_flags, static_cast<std::uint16_t>(lhu(rdram, t + sf::body_flags) | 0x2u));
        sw(rdram, t + sf::hit_flags, lw(rdram, t + sf::hit_flags) | 0x10000u);
        sw(rdram, t + sf::hit_animation, lw(rdram, t + sf::hit_animation) | 0x800000u);
    }
}
