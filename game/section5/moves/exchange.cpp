// 3D play overlay: the exchange resolver, which decides what the acting participant and its
// opponent do when the acting one's move lands (hold, counter, pass or reversal), binds both
// moves, starts their animations and puts the pair into their next actions; the reversal test
// it uses; and the follow-up binder of moves with a follow-up.
#include "../play_math.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"

#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace mf = tvn2::play::move_field;
namespace df = tvn2::play::descriptor_field;

namespace {

// Passed as the third argument to func_80126050, which gives the final verdict in the reversal
// test.
constexpr std::uint32_t reversal_kind = 10;

void or16(std::uint8_t* rdram, FieldAt<2> at, std::uint16_t bits) {
    sh(rdram, at, static_cast<std::uint16_t>(lhu(rdram, at) | bits));
}

// The halfword is sign-extended, so a slot number of -1 arrives as 0xFFFFFFFF and not as 0xFFFF.
std::uint32_t slot_number(const std::uint8_t* rdram, SlotView s) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, s + sf::slot_number)));
}

// The descriptor word is read again on every call, so a query made after bind looks at the move
// bound by then. The resolver relies on this when it tests keep_on_reversal right after binding
// A's move.
std::uint32_t descriptor_flags(const std::uint8_t* rdram, SlotView s) {
    return lw(rdram, readable_descriptor(lw(rdram, s + mf::descriptor)) + df::flags);
}

std::int16_t move_index(const std::uint8_t* rdram, SlotView s) {
    return lh(rdram, s + mf::index);
}

void bind(std::uint8_t* rdram, GuestContext* ctx, SlotView s, std::uint32_t table, std::uint32_t index) {
    call(rdram, ctx, func_800FA104, s, table, index);
}

// The order of the two slots matters: the callers here pass A first and D second, then bind the
// result on D.
std::uint32_t variant(std::uint8_t* rdram, GuestContext* ctx, SlotView x, SlotView y) {
    return call(rdram, ctx, func_800FA230, x, y, 0);
}

// Animation `role` of the current move of `of`, started on `on` with option 1.
void start_role(std::uint8_t* rdram, GuestContext* ctx, SlotView on, SlotView of, std::uint32_t role) {
    // The id comes from the move of `of` but plays on `on`; that is how a receiver gets an
    // animation belonging to the other participant's move. Bind the move before calling this, or
    // the id is looked up from the previous one.
    const std::uint32_t id = call(rdram, ctx, func_80141E0C, of, role);
    call(rdram, ctx, func_80140BC0, on, id, 1);
}

// The doer animation of a's move on a and its receiver animation on d.
void start_move(std::uint8_t* rdram, GuestContext* ctx, SlotView a, SlotView d) {
    start_role(rdram, ctx, a, a, 0);
    start_role(rdram, ctx, d, a, 1);
}

void pair(std::uint8_t* rdram, GuestContext* ctx, SlotView x, std::uint32_t xa, SlotView y, std::uint32_t ya) {
    call(rdram, ctx, func_800F9138, x, xa, y, ya);
}

void mark_bound(std::uint8_t* rdram, SlotView a, SlotView d) {
    for (const SlotView s : {a, d}) {
        or16(rdram, s + sf::state_flags, 0x0001);
        or16(rdram, s + sf::update_flags, 0x0002);
    }
}

// More than a query: the routine behind it clears the escape bits of both slots and marks x with 2
// on success. The would-be reverser goes first, the doer second.
bool reverses(std::uint8_t* rdram, GuestContext* ctx, SlotView x, SlotView y) {
    return call(rdram, ctx, func_800FB160, x, y) != 0;
}

// Hit mask of the kinds 180-203 that have one; -1 for the others.
std::int32_t hit_mask(std::int32_t k) {
    // Zero is a real mask here, since kind 180 stores it. The "none" answer is therefore -1, on
    // which the resolver leaves the slot's old mask in place.
    switch (k) {
    case 180: return 0;
    case 183:
    case 184: return 1;
    case 187: return 2;
    case 189: return 4;
    case 191: return 8;
    case 193: return 16;
    case 195: return 32;
    case 197: return 64;
    case 199: return 128;
    case 201: return 256;
    case 203: return 512;
    default: return -1;
    }
}

// Kinds 73-80 draw one of their four moves.
std::uint32_t drawn_move(std::uint8_t* rdram, GuestContext* ctx, std::int32_t k) {
    // The kind selects only the group, not the move: kind 75 with a draw of 5 gives 73 + 1 = 74.
    // Kinds outside 73-80 pass through without using up a random number.
    if (k >= 73 && k <= 76) {
        return 73u + call(rdram, ctx, func_8014088C) % 4u;
    }
    if (k >= 77 && k <= 80) {
        return 77u + call(rdram, ctx, func_8014088C) % 4u;
    }
    return static_cast<std::uint32_t>(k);
}

} // namespace

// Exchange resolver of the ActionContext a0 (+0x3C acting A, +0x40 opponent D): v0 = 1 when it
// decided the exchange, 0 when A's move has no kind and no counter flags.
void func_800FA8B8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t context = reg32(ctx->r4);
    const SlotView a{lw(rdram, context + 0x3C)}, d{lw(rdram, context + 0x40)};
    StackFrame frame(ctx, 0x28);
    const std::uint8_t p = lbu(rdram, a + (sf::animation_record + animation_field::posture));
    // Postures 16 and 17 are settled before anything else, so on this path the escape bits stay as
    // they were and the move's kind is never looked at.
    if (p == 16 || p == 17) {
        call(rdram, ctx, func_8014133C, a);
        call(rdram, ctx, func_8014133C, d);
        pair(rdram, ctx, a, 96, d, 97);
        or16(rdram, a + sf::update_flags, 0x0001);
        or16(rdram, d + sf::update_flags, 0x0001);
        set_result32(ctx, 1);
        return;
    }
    for (const SlotView s : {a, d}) {
        // Only the low three bits are cleared; the upper five carry over. The reversal test, in
        // contrast, zeroes the whole byte.
        sb(rdram, s + sf::escape_bits, static_cast<std::uint8_t>(lbu(rdram, s + sf::escape_bits) & 0xF8u));
    }
    // Kind and flags are taken from the move A had on entry. Later binds replace A's move, but the
    // choice of branch still rests on this first descriptor.
    const RecordAt<MoveDescriptor> m = readable_descriptor(lw(rdram, a + mf::descriptor));
    const std::int32_t k = lh(rdram, m + df::kind);
    const std::uint32_t own = slot_number(rdram, a);
    // This must come before the general test for kind 0 below, which would otherwise answer 0 and
    // leave posture 6 undecided.
    if (p == 6 && k == 0) {
        call(rdram, ctx, func_8014133C, a);
        call(rdram, ctx, func_8014133C, d);
        call(rdram, ctx, func_800F8EE0, a, 84);
        call(rdram, ctx, func_800F8EE0, d, 85);
        sh(rdram, a + sf::phase, 2);
        sh(rdram, d + sf::phase, 2);
        // D's bit 2 has to be read before D's flag word is zeroed below. With D's word at 0x14 the
        // grip is 0x884 and A's counter starts at 210; with 0x10 it is 0x880 and the counter
        // starts at 150.
        const std::uint32_t grip = (lw(rdram, d + sf::flag_word) & 4u) | 0x880u;
        sw(rdram, a + sf::flag_word, grip);
        sh(rdram, a + sf::work_counter, (grip & 4u) != 0 ? 210 : 150);
        sh(rdram, d + sf::work_counter, 0);
        sw(rdram, d + sf::flag_word, 0);
        call(rdram, ctx, func_80140BC0, a, 7006, 1);
        call(rdram, ctx, func_80140BC0, d, 7007, 1);
        set_result32(ctx, 1);
        return;
    }
    const std::uint32_t flags = lw(rdram, m + df::flags);
    // Tested ahead of the kind, so a move of kind 0 that carries the counter flag still decides
    // the exchange.
    if ((flags & move_flag::counter) != 0) {
        call(rdram, ctx, func_80141384, a);
        call(rdram, ctx, func_80141384, d);
        const std::uint32_t table = static_cast<std::uint32_t>(
            static_cast<std::int32_t>(static_cast<std::int8_t>(lbu(rdram, a + mf::table_slot))));
        const std::uint32_t entry = move_entry(table, static_cast<std::uint16_t>(move_index(rdram, a)));
        // The table number is a signed byte and the move index an unsigned halfword; move_entry
        // joins them into one entry of a table with two bytes per entry. D thus remembers the
        // animation index of the move that A used.
        sh(rdram, d + sf::finishing_move, lhu(rdram, move_animation_index_table + 2u * entry));
        // The alternate flag shifts both actions by two: 75 and 76 become 77 and 78.
        const std::uint32_t c = (flags & move_flag::counter_alternate) != 0 ? 2u : 0u;
        pair(rdram, ctx, a, 75 + c, d, 76 + c);
        or16(rdram, a + sf::update_flags, 0x0001);
        or16(rdram, d + sf::update_flags, 0x0001);
        call(rdram, ctx, func_800FA338, a, 0);
        set_result32(ctx, 1);
        return;
    }
    if (k == 0) {
        set_result32(ctx, 0);
        return;
    }
    // In these kinds A goes on alone: D gets no action and no binding. Kinds 186, 188 and 190 lead
    // to action 35, the rest to action 7. Kinds 200 and 202 are not listed and fall to the 180-203
    // branch below.
    if (k == 186 || k == 188 || k == 190 || k == 192 || k == 194 || k == 196 || k == 198) {
        sw(rdram, a + sf::link_first, 0xFFFFFFFFu);
        sh(rdram, a + sf::update_flags, static_cast<std::uint16_t>(lhu(rdram, a + sf::update_flags) & ~0x0004u));
        call(rdram, ctx, func_8014133C, a);
        call(rdram, ctx, func_800F8F34, a, k <= 190 ? 35u : 7u);
        sh(rdram, a + sf::phase, 1);
        set_result32(ctx, 1);
        return;
    }
    call(rdram, ctx, func_8014133C, a);
    call(rdram, ctx, func_8014133C, d);
    if (k >= 180 && k <= 203) {
        const std::int32_t mask = hit_mask(k);
        if (mask >= 0) {
            sw(rdram, a + sf::hit_mask, static_cast<std::uint32_t>(mask));
        }
        // No move is bound and no animation started in this branch; the pair only changes actions,
        // and A's hit mask tells the kinds apart.
        pair(rdram, ctx, a, 109, d, 110);
    } else if (k >= 108 && k <= 123) {
        bind(rdram, ctx, a, own, static_cast<std::uint32_t>(k));
        // Both animations start from A's move before the reversal test. A successful reversal
        // therefore changes only the move bound on D, not the animations started here or the
        // actions 88 and 89.
        start_move(rdram, ctx, a, d);
        sw(rdram, a + sf::flag_word, lw(rdram, a + sf::flag_word) | 0x100u);
        if (reverses(rdram, ctx, d, a)) {
            bind(rdram, ctx, d, own, variant(rdram, ctx, a, d));
        }
        pair(rdram, ctx, a, 88, d, 89);
    } else {
        const std::uint32_t mv = drawn_move(rdram, ctx, k);
        bind(rdram, ctx, a, own, mv);
        // Read from D's profile, because D is the one who could reverse. It picks the branch; the
        // reversal test checks the same bit again and adds its own conditions.
        const bool may_reverse =
            (lw(rdram, slot_profile(rdram, d) + move_profile::style) & move_profile::may_reverse) != 0;
        const bool grapple = mv >= 73 && mv <= 80;
        if (grapple && may_reverse) {
            // Looks at the move just bound. Without the keep flag, A's move is replaced by 161
            // before the reversal test, so that test judges the replacement.
            if ((descriptor_flags(rdram, a) & move_flag::keep_on_reversal) == 0) {
                bind(rdram, ctx, a, own, 161);
            }
            if (reverses(rdram, ctx, d, a)) {
                const std::int16_t am = move_index(rdram, a);
                // The answer depends on what A ended up with: 161 is met by 162, a kept move of
                // 77-80 by 85, and one of 73-76 by 84. Index 78, for example, gives 85.
                const std::uint32_t n = am == 161 ? 162u : (am > 76 ? 85u : 84u);
                // D becomes the doer here, so the move comes from D's own table, D plays role 0
                // and A role 1, and the actions 104 and 105 swap sides. This path returns early
                // and must mark the pair itself.
                bind(rdram, ctx, d, slot_number(rdram, d), n);
                start_role(rdram, ctx, a, d, 1);
                start_role(rdram, ctx, d, d, 0);
                pair(rdram, ctx, d, 104, a, 105);
                mark_bound(rdram, a, d);
                set_result32(ctx, 1);
                return;
            }
            start_move(rdram, ctx, a, d);
            // Reached when the reversal failed: A carries out whichever move it has bound by now,
            // 161 or the kept one.
            pair(rdram, ctx, a, 104, d, 105);
        } else if (grapple || !may_reverse) {
            // Since the branch above took the grapples D may reverse, what arrives here has
            // may_reverse false, and no reversal test is needed.
            start_move(rdram, ctx, a, d);
            pair(rdram, ctx, a, 104, d, 105);
        } else {
            if ((descriptor_flags(rdram, a) & move_flag::keep_on_reversal) == 0) {
                bind(rdram, ctx, a, own, 159);
            }
            if (reverses(rdram, ctx, d, a)) {
                // Replacement move 159 has a fixed answer, 160 from D's own table. A kept move is
                // answered by a variant looked up in A's table instead.
                if (move_index(rdram, a) == 159) {
                    bind(rdram, ctx, d, slot_number(rdram, d), 160);
                } else {
                    bind(rdram, ctx, d, own, variant(rdram, ctx, a, d));
                }
            }
            // Runs whether or not D reversed: the animations still come from A's move, and the
            // actions are 102 and 103 either way. The reversal shows in D's bound move and in D's
            // escape bits.
            start_move(rdram, ctx, a, d);
            pair(rdram, ctx, a, 102, d, 103);
        }
    }
    mark_bound(rdram, a, d);
    set_result32(ctx, 1);
}

// Reversal test: v0 = 1 when the ActorSlot a0 (X) reverses the move of a1 (Y, the doer), with
// X +0x71 = 2; else 0. Both exchange marks are cleared first.
void func_800FB160(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView x{reg32(ctx->r4)}, y{reg32(ctx->r5)};
    // Cleared before any refusal, so a mark left by an earlier exchange cannot pass for the result
    // of this one.
    sb(rdram, x + sf::escape_bits, 0);
    sb(rdram, y + sf::escape_bits, 0);
    if ((descriptor_flags(rdram, y) & move_flag::reversible) == 0 ||
        (lw(rdram, slot_profile(rdram, x) + move_profile::style) & move_profile::may_reverse) == 0) {
        set_result32(ctx, 0);
        return;
    }
    // Refused when Y has one of meter bits 2 and 3 and X has neither. X at 0 against Y at 4 stops
    // here; X at 8 against Y at 4 goes on to the last test.
    if ((lbu(rdram, x + sf::meter_state) & 0x0Cu) == 0 && (lbu(rdram, y + sf::meter_state) & 0x0Cu) != 0) {
        set_result32(ctx, 0);
        return;
    }
    StackFrame frame(ctx, 0x18);
    if (call(rdram, ctx, func_80126050, x, y, reversal_kind) != 0) {
        sb(rdram, x + sf::escape_bits, 2);
        set_result32(ctx, 1);
        return;
    }
    set_result32(ctx, 0);
}

// Follow-up binder of the ActionContext a0: v0 = 1 when it put the pair into actions 98/99; 0
// when A's move has no follow-up, or when A stands in height class 2 or 7 (then both moves are
// bound and their animations started, and the actions stay).
void func_800FB1F4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t context = reg32(ctx->r4);
    const SlotView a{lw(rdram, context + 0x3C)}, d{lw(rdram, context + 0x40)};
    if ((descriptor_flags(rdram, a) & move_flag::follow_up) == 0) {
        set_result32(ctx, 0);
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t own = slot_number(rdram, a);
    // The zero returned from this branch does not mean nothing happened: both moves have been
    // rebound and animations started. A is bound first, so the variant for D is looked up with A
    // already on move 287.
    if ((lhu(rdram, a + sf::state_flags) & 0x60u) != 0) {
        bind(rdram, ctx, a, lw(rdram, context + 0x00), 287);
        bind(rdram, ctx, d, own, variant(rdram, ctx, a, d));
        start_move(rdram, ctx, a, d);
        set_result32(ctx, 0);
        return;
    }
    // A keeps its move and only D is rebound. No animation is started here, unlike in the branch
    // above.
    bind(rdram, ctx, d, own, variant(rdram, ctx, a, d));
    pair(rdram, ctx, a, 98, d, 99);
    mark_bound(rdram, a, d);
    set_result32(ctx, 1);
}
