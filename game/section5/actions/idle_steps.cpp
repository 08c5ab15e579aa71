// 3D play overlay: the idle-state command steps that the standing handler offers its
// participant every frame, in the standing handler's order: the steps that read the contact
// word of the walking step (groups 1 and 2), the steps that read only the buttons and the
// stick (group 3), and their support functions (move code against the opponent, direction test
// by ring quarter, ring-corner occupancy, quarter-line snap, press reaction, grapple start).
// Each step starts an action and returns 1, or changes nothing that matters and returns 0.
#include "../play_math.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai_command_data.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"

#include "quorix/sections.h"

#include <cstdint>
#include <optional>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;
namespace it = tvn2::play::idle_table;
namespace il = tvn2::play::idle_limit;

namespace {

// Bits of the slot's state flags. The bare masks further down are unions of them: 0x68 is class 1,
// 2 or 7, 0x50 is class 3 or 7, 0x48 is class 1 or 7 and 0x60 is class 2 or 7.
constexpr std::uint16_t class1 = 0x08, class2 = 0x20, class3 = 0x10, class7 = 0x40;

// The view of a step on its ActionContext.
struct Step {
    std::uint8_t* rdram;
    GuestContext* ctx;
    // Guest address of the context. The two slot views are loaded through it, so it must stay
    // declared before them, as members are initialised in declaration order.
    std::uint32_t k;
    SlotView p, o;

    // Takes the context from r4, so a Step must be built before any guest call that can overwrite
    // the argument registers. For the same reason the steps read r5 and r6 right after it.
    Step(std::uint8_t* r, GuestContext* c)
        : rdram(r), ctx(c), k(reg32(c->r4)), p(lw(r, k + xf::actor)), o(lw(r, k + xf::opponent_actor)) {}

    std::uint16_t held() const { return lhu(rdram, k + xf::held); }
    std::uint16_t pressed() const { return lhu(rdram, k + xf::pressed); }
    float distance() const { return lwf(rdram, k + xf::distance); }
    std::int32_t to_opponent() const { return static_cast<std::int32_t>(lw(rdram, k + xf::heading)); }
    bool stick() const { return lw(rdram, k + xf::stick) != 0; }

    std::uint16_t flags(SlotView s) const { return lhu(rdram, s + sf::state_flags); }
    bool in(SlotView s, std::uint16_t cls) const { return (flags(s) & cls) != 0; }
    // True when both stand in the same class of the mask, not merely each in one of them: 0x08
    // against 0x20 under mask 0x68 gives 0.
    bool share(std::uint16_t mask) const { return (flags(p) & flags(o) & mask) != 0; }
    // Needs 0x0200 set and 0x0001 clear: flags 0x0208 pass, 0x0209 do not.
    bool open() const { return (flags(o) & 0x0201u) == 0x0200u; }
    std::int16_t action(SlotView s) const { return lh(rdram, s + sf::action); }
    std::uint32_t profile_word(Field<ParticipantProfile, 4> field) const {
        return lw(rdram, slot_profile(rdram, p) + field);
    }
    // The stored quarter picks one halfword, so quarter 3 reads offset 6. It is sign-extended and
    // has to be 0 to 3 when this is called.
    std::uint16_t quarter_mask(std::uint32_t table) const {
        return lhu(rdram,
                   table + 2u * static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, p + sf::ring_quarter))));
    }
    float x() const { return lwf(rdram, p + sf::position); }
    float z() const { return lwf(rdram, p + sf::position[2]); }
    double limit(std::uint32_t at) const { return ldf(rdram, at); }
    bool match_type_4() const { return lbu(rdram, match_type_byte) == 4; }
    float abs_x() const { return call_f12(rdram, ctx, func_8013F4B4, x()); }

    void set_action(std::uint32_t a) const { call(rdram, ctx, func_800F8F34, p, a); }
    void drop() const { call(rdram, ctx, func_801509CC, p); }
    // Drops the element, then binds P (action a) and O (action a + 1).
    void pair(std::uint32_t a) const {
        drop();
        call(rdram, ctx, func_800F9090, p, a, o, a + 1);
    }
    void set_target(std::int32_t code) const { sh(rdram, p + sf::target_code, static_cast<std::uint16_t>(code)); }
    std::int16_t target() const { return lh(rdram, p + sf::target_code); }
    void options(std::uint16_t bits) const {
        sh(rdram, p + sf::action_options, static_cast<std::uint16_t>(lhu(rdram, p + sf::action_options) | bits));
    }
    void body_bit(std::uint16_t bit, bool on) const {
        const std::uint16_t v = lhu(rdram, p + sf::body_flags);
        sh(rdram, p + sf::body_flags, static_cast<std::uint16_t>(on ? (v | bit) : (v & ~bit)));
    }
    // The fifth argument travels on the guest stack, so mode has to be stored before the call. The
    // radius goes over as raw float bits, and heading_out is a guest address, or 0 from callers
    // that want no heading.
    bool reach(float r, std::uint32_t heading_out, std::uint32_t mode) const {
        set_stack_arg(rdram, ctx, 4, mode);
        return call(rdram, ctx, func_800F937C, p, o, bits_of(r), heading_out) != 0;
    }
    bool permission() const { return call(rdram, ctx, func_80133A6C, p) != 0; }
    bool replay_permission() const { return call(rdram, ctx, func_80133A34, p) != 0; }
    // The routine compares target codes, so set_target has to come first; otherwise the answer is
    // for the old target.
    bool corner_free() const { return call(rdram, ctx, func_8014F914, p) == 1; }
    // Signed difference of two headings with 4096 units to a turn, so limits such as 512 and 910
    // mean 45 and about 80 degrees.
    std::int32_t diff(std::int32_t a, std::int32_t b) const {
        return static_cast<std::int32_t>(
            call(rdram, ctx, func_8013F67C, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)));
    }
    std::int32_t heading() const { return static_cast<std::int32_t>(lw(rdram, p + sf::heading)); }
    std::uint32_t quarter_of_point() const { return call(rdram, ctx, func_800F9D88, p + sf::reference_point); }
    std::uint32_t side_for(std::uint32_t w) const { return call(rdram, ctx, func_800F9CA4, p, w); }
    std::uint32_t direction_mask(std::uint32_t w) const {
        return lhu(rdram, it::direction_masks + 2u * call(rdram, ctx, func_80144340, w));
    }
};

void result(GuestContext* ctx, bool started) {
    set_result32(ctx, started ? 1u : 0u);
}

// The pair-rule part shared by class 3 and class 7 of func_8014E198: true when it decided.
bool pair_rule_part(const Step& s) {
    // False means that the caller goes on to its own tests, true that the press is used up.
    // Without the rule bit nothing is called.
    if ((lw(s.rdram, match_rule_word) & pair_rule_bit) == 0) {
        return false;
    }
    if (call(s.rdram, s.ctx, func_80148BD4, s.k) == 1) {
        return true;
    }
    // With permission, func_8014967C runs and false is still returned, so that the caller's own
    // permission test can go on to action 120.
    if (s.permission()) {
        call(s.rdram, s.ctx, func_8014967C, s.p);
        return false;
    }
    return call(s.rdram, s.ctx, func_801489AC, s.p) == 1;
}

} // namespace

// Move code of the ActorSlot a0 against a1 for actions 10 and 128: 273, 274, 275 or 281 by the
// opponent's state, or 0 when a0's profile lacks the code's bit (275 needs none).
void func_8014C050(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)}, o{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x20);
    // The code and its availability bit are changed together in each branch, since the last test
    // checks only the bit. The start values hold when no branch matches.
    std::int32_t code = 273;
    std::uint32_t bit = 0x20000;
    const std::uint16_t of = lhu(rdram, o + sf::state_flags);
    if ((lbu(rdram, o + sf::hold_bits) & 3u) != 0) {
        const std::int16_t a = lh(rdram, o + sf::action);
        if (a == 71 || a == 72 || a == 96 || a == 97) {
            code = 274;
            bit = 0x40000;
        } else if (a >= 75 && a <= 78) {
            // A faced word outside 0-3 names no holder: its move reads as one without flags.
            const std::uint32_t faced = lw(rdram, o + sf::faced);
            std::optional<SlotView> owner;
            // Hold bit 0 makes the opponent itself the owner; otherwise the faced word names a
            // slot. The unsigned comparison also turns away negative words, as -1 reads as
            // 0xFFFFFFFF.
            if ((lbu(rdram, o + sf::hold_bits) & 1u) != 0) {
                if (o.address() != 0) { // a zero opponent word names no holder either
                    owner = o;
                }
            } else if (faced < static_cast<std::uint32_t>(slot_count)) {
                owner = actor_slot(faced);
            }
            const std::uint32_t flags =
                !owner ? 0u
                       : lw(rdram,
                            readable_descriptor(lw(rdram, *owner + move_field::descriptor)) + descriptor_field::flags);
            // Without an owner the flags are 0, so this gives 274; flag 0x800000 keeps the code at
            // 273.
            if ((flags & 0x800000u) == 0) {
                code = 274;
                bit = 0x40000;
            }
        } else if (a == 139 && lh(rdram, o + sf::phase) <= 2 && (of & 0x48u) != 0) {
            code = 281;
            bit = 0x400000;
        }
    } else if (call(rdram, ctx, func_800FB940, p, o, 275) != 0) {
        set_result32(ctx, 275);
        return;
    } else if ((of & 0x200u) != 0) {
        code = 274;
        bit = 0x40000;
    }
    // Callers take 0 as no move, so a code of 274 without profile bit 0x40000 starts nothing.
    const bool allowed = (lw(rdram, slot_profile(rdram, p) + move_profile::availability) & bit) != 0;
    set_result32(ctx, allowed ? static_cast<std::uint32_t>(code) : 0u);
}

// Bit 0x8000 pressed (a1 the contact word): actions 123, 126, 128 and 124.
void func_8014DC30(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    const std::uint32_t w = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x28);
    const std::uint16_t h = s.held();
    if ((s.pressed() & 0x8000u) == 0) {
        return result(ctx, false);
    }
    // Either mode bit closes actions 123 and 126 only; 128 and 124 are still tried below.
    if ((lw(rdram, match_mode_word) & 0x0404u) == 0) {
        if (s.in(s.p, class1) && s.in(s.o, class2)) {
            // The target is written before the match-type test because that test reads it. It
            // stays written when the action is refused.
            s.set_target(static_cast<std::int32_t>(s.side_for(w)));
            if (!(s.match_type_4() && s.target() == 0 && s.limit(il::k0) >= s.abs_x())) {
                s.set_action(123);
                s.drop();
                return result(ctx, true);
            }
        }
        if (s.in(s.p, class3) && s.in(s.o, class2) && (s.profile_word(move_profile::availability) & 0x8000u) != 0 &&
            (h & s.quarter_mask(zone_buttons)) != 0) {
            if (!(s.match_type_4() && lh(rdram, s.p + sf::ring_quarter) == 0 && s.limit(il::k1) >= s.abs_x())) {
                s.set_action(126);
                return result(ctx, true);
            }
        }
    }
    if ((s.flags(s.p) & 0x50u) != 0 && s.in(s.o, class1) && (s.quarter_mask(ai::main_buttons) & w) != 0 &&
        call(rdram, ctx, func_80148610, s.p) != 0) {
        const std::uint32_t c = call(rdram, ctx, func_8014C050, s.p, s.o);
        // The code is stored even when it is 0, but only a nonzero one starts the action. Option 1
        // then marks a start made from class 7.
        sh(rdram, s.p + move_field::index, static_cast<std::uint16_t>(c));
        if (c != 0) {
            s.set_action(128);
            s.drop();
            if (s.in(s.p, class7)) {
                s.options(1);
            }
            return result(ctx, true);
        }
    }
    // Class 1 against class 7 is the reverse pairing. It asks for contact bit 0x0800 and an abs_x
    // below k2, and leaves option 2 instead of 1.
    if (s.in(s.p, class1) && s.in(s.o, class7) && (w & 0x0800u) != 0 && s.limit(il::k2) > s.abs_x()) {
        const std::uint32_t c = call(rdram, ctx, func_8014C050, s.p, s.o);
        sh(rdram, s.p + move_field::index, static_cast<std::uint16_t>(c));
        if (c != 0) {
            s.set_action(128);
            s.drop();
            s.options(2);
            return result(ctx, true);
        }
    }
    // func_80133834 takes a -1 from func_801443C8 as one of the four single directions and
    // anything else as a diagonal, so a held diagonal does not start action 124.
    if (s.share(0x48) && (s.flags(s.o) & 0x200u) != 0 && (s.profile_word(move_profile::availability) & 0x2000u) != 0 &&
        (h & 0x0F00u) != 0 && static_cast<std::int32_t>(call(rdram, ctx, func_801443C8, h)) == -1) {
        s.drop();
        s.set_target(static_cast<std::int32_t>(s.side_for(w)));
        s.set_action(124);
        return result(ctx, true);
    }
    result(ctx, false);
}

// Holding a direction of the ring quarter's masks (a1 the contact word, a2 0 resets the count,
// otherwise tests): the ninth consecutive frame starts action 2 toward the side held.
void func_8014DF78(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    const std::uint32_t w = reg32(ctx->r5) & 0xFFFFu, mode = reg32(ctx->r6);
    const FieldAt<4> count = s.p + sf::held_frames;
    if (mode == 0) {
        sw(rdram, count, 0);
        return result(ctx, false);
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t r = s.in(s.p, class3) ? call(rdram, ctx, func_80142EE0, s.p, w) : 0u;
    // Any frame that fails one test puts the count back to 0, so eight good frames, a miss and
    // eight more start nothing.
    if (r == 0 || (s.held() & w) == 0 || call(rdram, ctx, func_8014E100, s.p, w) != 1) {
        sw(rdram, count, 0);
        return result(ctx, false);
    }
    const std::uint32_t n = lw(rdram, count) + 1u;
    sw(rdram, count, n);
    if (static_cast<std::int32_t>(n) <= 8) {
        return result(ctx, false);
    }
    // An answer of 1 from func_80142EE0 selects the quarter before the stored one: 2 becomes 1,
    // and 0 wraps to 3 through the mask. Body bit 0x0004 keeps which way was taken.
    std::uint32_t q = static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, s.p + sf::ring_quarter)));
    if (r == 1) {
        q = (q - 1u) & 3u;
    }
    s.body_bit(0x0004, r == 1);
    s.set_target(static_cast<std::int32_t>(q));
    s.set_action(2);
    result(ctx, true);
}

// Direction test by ring quarter of the ActorSlot a0 for the contact word a1: 0 when the side
// of the slot's pair (slots 0-1 or 2-3) may not be left in that direction, else 1.
void func_8014E100(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const std::uint32_t w = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18);
    if (call(rdram, ctx, func_80148610, p) != 0) {
        return result(ctx, true);
    }
    const std::int16_t q = lh(rdram, p + sf::ring_quarter);
    bool refused = false;
    // With the direction bits read as in func_80133834, slots 0 and 1 cannot pass from quarter 2
    // to 1 or from 3 to 0, and slots 2 and 3 cannot pass from 0 to 3 or from 1 to 2. The opposite
    // passages are free.
    if ((lhu(rdram, p + sf::slot_number) & 2u) == 0) {
        refused = (q == 2 && (w & 0x0100u) != 0) || (q == 3 && (w & 0x0800u) != 0);
    } else {
        refused = (q == 0 && (w & 0x0200u) != 0) || (q == 1 && (w & 0x0400u) != 0);
    }
    result(ctx, !refused);
}

// Bit 0x0008 pressed (a1 the contact word): actions 119 and 120, or the pair swap.
void func_8014E198(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    const std::uint32_t w = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x28);
    const std::uint16_t h = s.held();
    const bool pressed = (s.pressed() & 0x0008u) != 0;
    if (s.in(s.p, class1) && pressed) {
        // A direction counts only if the contact word and the held buttons both have it: with
        // contact 0x0900 and held 0x0100, only 0x0100 is left.
        const std::uint32_t m = w & h;
        if ((s.direction_mask(w) & m) != 0) {
            s.set_target(static_cast<std::int32_t>(call(rdram, ctx, func_80144304, m)));
            if (call(rdram, ctx, func_80148BD4, s.k) != 1) {
                s.set_action(119);
            }
            return result(ctx, true);
        }
    }
    if (s.in(s.p, class3)) {
        // In class 3 the target code is refreshed even without a press, so it can change although
        // the step returns 0. The table lookups below use it as their index.
        s.set_target(static_cast<std::int32_t>(s.quarter_of_point()));
        if (pressed) {
            const auto by_target = [&](std::uint32_t table) {
                return lhu(rdram, table + 2u * static_cast<std::uint32_t>(static_cast<std::int32_t>(s.target())));
            };
            // The main direction is tried before the zone direction. If permission is refused
            // here, the same press can still lead to action 119 by the test below.
            if ((h & w & by_target(ai::main_buttons)) != 0) {
                if (pair_rule_part(s)) {
                    return result(ctx, true);
                }
                if (s.permission()) {
                    s.set_action(120);
                    return result(ctx, true);
                }
            }
            if ((w & h & by_target(zone_buttons)) != 0 && s.replay_permission()) {
                s.set_target(static_cast<std::int32_t>(s.side_for(w)));
                s.set_action(119);
                return result(ctx, true);
            }
        }
    }
    if (s.in(s.p, class2) && pressed) {
        s.set_target(static_cast<std::int32_t>(s.quarter_of_point()));
        if ((h & w &
             lhu(rdram, ai::main_buttons + 2u * static_cast<std::uint32_t>(static_cast<std::int32_t>(s.target())))) !=
                0 &&
            s.permission()) {
            s.set_action(120);
            return result(ctx, true);
        }
    }
    // Class 7 accepts only direction 0x0400 together with contact bit 0x0001, so the target is
    // fixed at 2 instead of being worked out.
    if (s.in(s.p, class7) && pressed && (w & h & 0x0400u) != 0 && (w & 0x0001u) != 0) {
        s.set_target(2);
        if (pair_rule_part(s)) {
            return result(ctx, true);
        }
        if (s.permission()) {
            s.set_action(120);
            return result(ctx, true);
        }
    }
    result(ctx, false);
}

// Class 3 in the middle of the first ring side of a special match: action 171.
void func_8014E4A0(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    StackFrame frame(ctx, 0x18);
    if (s.in(s.p, class3) && s.match_type_4() && lh(rdram, s.p + sf::ring_quarter) == 0 &&
        s.limit(il::k3) > s.abs_x()) {
        s.body_bit(0x0004, s.x() < 0.0f);
        s.set_action(171);
        return result(ctx, true);
    }
    result(ctx, false);
}

// Class 7 at the ring side, the side position free (a1 the contact word's high half): action 170.
void func_8014E570(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    const std::uint32_t w = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x18);
    // No fresh press is needed: holding a button that is also in the contact word is enough, as
    // long as contact bit 0x0004 is set.
    if (!s.in(s.p, class7) || (w & s.held()) == 0 || (w & 0x0004u) == 0) {
        return result(ctx, false);
    }
    const bool positive = (w & 0x0100u) != 0;
    for (std::uint32_t i = 0; i < slot_count; ++i) {
        const RecordAt<ActorSlot> q = actor_slot(i);
        if (lh(rdram, q + sf::in_use) == -1 || !s.in(q, class3) || lh(rdram, q + sf::ring_quarter) != 0) {
            continue;
        }
        const double x = lwf(rdram, q + sf::position);
        // A class 3 participant of quarter 0 blocks only the side it stands on: past k4 for the
        // positive side, below k5 for the other. One such participant is enough to refuse.
        if (positive ? x > s.limit(il::k4) : x < s.limit(il::k5)) {
            return result(ctx, false);
        }
    }
    s.body_bit(0x0004, positive);
    s.set_action(170);
    s.drop();
    result(ctx, true);
}

// Class 7 pressing 0x0008 toward a side (a1 the contact word's high half): action 119.
void func_8014E6C8(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    const std::uint32_t w = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x18);
    const std::uint16_t h = s.held();
    // Contact and held must agree on a side. The permission routine stands last, so it is called
    // only after everything else has passed.
    if (s.in(s.p, class7) && (s.pressed() & 0x0008u) != 0 && (h & w & 0x0300u) != 0 && s.limit(il::k6) > s.z() &&
        s.replay_permission()) {
        s.set_target((h & 0x0100u) != 0 ? 1 : 3);
        s.set_action(119);
        return result(ctx, true);
    }
    result(ctx, false);
}

// Class 2 pressing 0x0008 at a corner (a1 the contact word's high half): action 120.
void func_8014E784(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    const std::uint32_t w = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x18);
    // The side comes from the contact word alone; the held direction is not asked. The pairs
    // 0x0108 and 0x0202 are the very ones func_80150F8C refuses, so a press there leads to action
    // 120 and not to 147.
    if (s.in(s.p, class2) && (s.pressed() & 0x0008u) != 0 && ((w & 0x0108u) == 0x0108u || (w & 0x0202u) == 0x0202u)) {
        s.set_target((w & 0x0008u) != 0 ? 1 : 3);
        s.set_action(120);
        s.options(1);
        return result(ctx, true);
    }
    result(ctx, false);
}

// Class 7 pressing 0x8000 toward an opponent in class 2 on that side: action 174.
void func_8014E81C(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    const std::uint32_t w = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x18);
    const std::uint16_t h = s.held();
    const float ox = lwf(rdram, s.o + sf::position);
    // The opponent must be on the side held: 0x0100 needs x above 0 and 0x0200 needs x below 0. An
    // opponent at exactly 0 fits neither.
    if (s.in(s.p, class7) && s.in(s.o, class2) && (s.pressed() & 0x8000u) != 0 && (h & w & 0x0300u) != 0 &&
        s.limit(il::k7) > s.z() && (((h & 0x0100u) != 0 && ox > 0.0f) || ((h & 0x0200u) != 0 && ox < 0.0f)) &&
        s.replay_permission()) {
        s.set_target((h & 0x0100u) != 0 ? 1 : 3);
        s.set_action(174);
        return result(ctx, true);
    }
    result(ctx, false);
}

// Bit 0x0004 held: action 160 toward the participant in the held direction, else action 3.
void func_8014E948(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    const std::uint16_t h = s.held();
    if ((h & 0x0004u) == 0) {
        return result(ctx, false);
    }
    StackFrame frame(ctx, 0x40);
    const std::uint32_t d = call(rdram, ctx, func_80144340, h);
    const FieldAt<4> search = s.p + sf::turn_step;
    // Without a direction the search goes along P's own heading. The result is kept in the slot,
    // and both the probe and the angle test below read it from there.
    sw(rdram, search, d != 0 ? lw(rdram, direction_heading_table + 4u * d) : lw(rdram, s.p + sf::heading));
    // The probe moves P by 5.0 along the search heading.
    const std::uint32_t offset = frame.at(0x18);
    // All four words are cleared before func_8013F7B8 writes the offset, so parts that it leaves
    // alone are 0 in the probe.
    for (std::uint32_t i = 0; i < 16; i += 4) {
        sw(rdram, offset + i, 0);
    }
    call(rdram, ctx, func_8013F7B8, lw(rdram, search), bits_of(5.0f), offset);
    const auto own = static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, s.p + sf::slot_number)));
    const std::uint32_t aimed = lw(rdram, s.p + sf::aim);
    for (std::uint32_t j = 0; j < slot_count; ++j) {
        // P and its present aim are skipped, so action 160 is started only to change to another
        // participant.
        if (j == own || j == aimed) {
            continue;
        }
        const RecordAt<ActorSlot> q = actor_slot(j);
        if ((s.flags(s.p) & s.flags(q) & 0x68u) == 0 || (s.flags(q) & 0x200u) == 0) {
            continue;
        }
        const auto number = static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, q + sf::slot_number)));
        // The probe has to name this very slot; an answer naming another slot rules the candidate
        // out.
        if (call(rdram, ctx, func_8013E35C, s.p, offset, 0xFFFFFFFFu) != number) {
            continue;
        }
        const std::uint32_t record = frame.at(0x28);
        call(rdram, ctx, func_8013F880, s.p + sf::reference_point, q + sf::reference_point, record);
        const std::int32_t hdg = static_cast<std::int32_t>(lw(rdram, record + 12));
        // 910 of 4096 is just under 80 degrees to either side. The first slot in number order that
        // passes is taken, not the nearest.
        if (abs_s32(s.diff(hdg, static_cast<std::int32_t>(lw(rdram, search)))) < 910) {
            sw(rdram, s.p + sf::aim, number);
            s.set_action(160);
            s.drop();
            return result(ctx, true);
        }
    }
    // Reached when no candidate passes, so holding 0x0004 makes this step return 1 in every case.
    s.set_action(3);
    result(ctx, true);
}

// At a ring point (class 1) or in class 3 (a1 the contact word): actions 10, 125 and 28.
void func_8014EABC(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    const std::uint32_t w = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x28);
    const std::uint16_t h = s.held(), n = s.pressed();
    if (s.in(s.p, class1)) {
        const auto k = static_cast<std::int32_t>(call(rdram, ctx, func_8013E200, s.p, 0, 1));
        // The point has to be stored before corner_free, which looks for participants with the
        // same target code. It is stored even when it is -1.
        s.set_target(k);
        if (k != -1) {
            const std::uint16_t m = lhu(rdram, it::point_directions + 2u * static_cast<std::uint32_t>(k));
            // This is equality, not overlap: a held diagonal 0x0900 does not match a mask of
            // 0x0800.
            const bool toward = (h & 0x0F00u) == m;
            if ((n & 0x0004u) != 0 && toward && s.corner_free()) {
                // A code of 0 does not end the step: the tests for 125 and 28, and then the class
                // 3 part, still follow.
                const std::uint32_t c = call(rdram, ctx, func_8014A9FC, s.p, s.o);
                if (c != 0) {
                    sh(rdram, s.p + move_field::index, static_cast<std::uint16_t>(c));
                    s.set_action(10);
                    return result(ctx, true);
                }
            }
            if ((n & 0x8000u) != 0 && toward && (s.flags(s.o) & 0x0208u) == 0x0208u &&
                (s.profile_word(move_profile::availability) & 0x4000u) != 0 && s.corner_free()) {
                s.drop();
                s.set_action(125);
                return result(ctx, true);
            }
            if (s.stick() && toward && s.corner_free() && (lbu(rdram, s.p + sf::control) & 1u) == 0) {
                s.drop();
                s.set_action(28);
                return result(ctx, true);
            }
        }
    }
    if (s.in(s.p, class3) && (n & 0x0004u) != 0) {
        const std::uint32_t c = call(rdram, ctx, func_8014A9FC, s.p, s.o);
        if (c != 0 && (s.quarter_mask(it::quarter_fetch) & w & h) != 0) {
            // The bit is cleared first so that a mark from an earlier action cannot survive; it is
            // set again only when the quarter steps back, for instance from 0 to 3.
            s.body_bit(0x0004, false);
            std::uint32_t q = static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, s.p + sf::ring_quarter)));
            if (call(rdram, ctx, func_80142EE0, s.p, w) == 1) {
                q = (q - 1u) & 3u;
                s.body_bit(0x0004, true);
            }
            s.set_target(static_cast<std::int32_t>(q));
            if (s.corner_free()) {
                sh(rdram, s.p + move_field::index, static_cast<std::uint16_t>(c));
                s.set_action(10);
                return result(ctx, true);
            }
        }
    }
    result(ctx, false);
}

// Bit 0x4000 held: actions 40 or 106, 41, 34, or the press reaction in class 3.
void func_8014ED54(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    StackFrame frame(ctx, 0x28);
    s.body_bit(0x0080, false);
    if ((s.held() & 0x4000u) == 0) {
        return result(ctx, false);
    }
    if ((s.flags(s.p) & 0x68u) == 0) {
        if (s.in(s.p, class3)) {
            // The step reports 1 here even when the reaction finds no matching case and starts no
            // action.
            call(rdram, ctx, func_8014EF0C, s.k);
            return result(ctx, true);
        }
        return result(ctx, false);
    }
    if (s.share(0x68)) {
        const std::uint32_t h = frame.at(0x20);
        sw(rdram, h, 0);
        // The opponent must be in reach of 100.0 and within about 30 degrees of P's heading, 340
        // of 4096. The order matters: the heading is read only after reach has reported success.
        if ((s.flags(s.o) & 0x200u) != 0 && s.reach(100.0f, h, 0) &&
            abs_s32(s.diff(s.heading(), static_cast<std::int32_t>(lw(rdram, h)))) <= 340) {
            s.set_action((lbu(rdram, s.p + sf::carrying) & 1u) != 0 ? 40 : 106);
            return result(ctx, true);
        }
        // A second, wider chance: 120.0 and just under 45 degrees, for an opponent with hold bit
        // 0x01 but not 0x10, asked with mode 1.
        const std::uint8_t hold = lbu(rdram, s.o + sf::hold_bits);
        if ((hold & 0x01u) != 0 && (hold & 0x10u) == 0 && s.reach(120.0f, h, 1) &&
            abs_s32(s.diff(static_cast<std::int32_t>(lw(rdram, h)), s.heading())) < 512) {
            s.set_action(41);
            return result(ctx, true);
        }
    }
    // The action has to be read before set_action replaces it. Bit 0x0080 was cleared on entry, so
    // it is set here only when action 34 follows action 27.
    if (s.action(s.p) == 27) {
        s.body_bit(0x0080, true);
    }
    s.set_action(34);
    result(ctx, true);
}

// Press reaction by ring quarter: action 31, 32 or 33, or nothing.
void func_8014EF0C(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    StackFrame frame(ctx, 0x18);
    const std::uint16_t h = s.held();
    // The held direction goes first; the opponent's class decides only when no direction matches
    // the quarter. With main and zone both held, action 31 wins.
    if ((h & s.quarter_mask(ai::main_buttons)) != 0) {
        s.set_action(31);
    } else if ((h & s.quarter_mask(zone_buttons)) != 0) {
        s.set_action(32);
    } else if (s.in(s.o, class1)) {
        s.set_action(31);
    } else if (s.in(s.o, class2)) {
        s.set_action(32);
    } else if ((s.flags(s.o) & 0x50u) != 0) {
        s.body_bit(0x0004, s.diff(s.heading(), s.to_opponent()) <= 0);
        s.set_action(33);
    }
}

// Grapple, or bit 0x8000 held: the grapple pair 73/74, else action 83 or the press reaction.
void func_8014EFE4(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    StackFrame frame(ctx, 0x18);
    s.body_bit(0x0080, false);
    const std::uint16_t h = s.held();
    // The grapple is tried even without 0x8000, since 0x0002 with a direction will also do; the
    // 0x8000 test therefore has to come after it.
    if (call(rdram, ctx, func_8014F0B8, s.p, s.o, h) == 1) {
        s.drop();
        return result(ctx, true);
    }
    if ((h & 0x8000u) == 0) {
        return result(ctx, false);
    }
    if (s.action(s.p) == 27) {
        s.body_bit(0x0080, true);
    }
    if (s.in(s.p, class3) && (s.profile_word(move_profile::style) & 0x4u) != 0) {
        call(rdram, ctx, func_8014EF0C, s.k);
    } else {
        s.set_action(83);
    }
    result(ctx, true);
}

// Grapple start of the ActorSlot a0 on a1 with the button word a2: v0 = 1 when the pair 73/74
// was bound, with the grapple-start bits +0x6C.
void func_8014F0B8(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)}, o{reg32(ctx->r5)};
    std::uint32_t b = reg32(ctx->r6) & 0xFFFFu;
    StackFrame frame(ctx, 0x28);
    // 0x8000 is enough alone; 0x0002 needs a direction too, so 0x0102 passes and 0x0002 fails.
    if ((b & 0x8000u) == 0 && !((b & 0x0002u) != 0 && (b & 0x0F00u) != 0)) {
        return result(ctx, false);
    }
    const std::uint16_t of = lhu(rdram, o + sf::state_flags);
    set_stack_arg(rdram, ctx, 4, 0);
    if ((of & 0x0201u) != 0x0200u || (lhu(rdram, p + sf::state_flags) & of & 0x68u) == 0 ||
        call(rdram, ctx, func_800F937C, p, o, bits_of(100.0f), 0) == 0) {
        return result(ctx, false);
    }
    if ((lbu(rdram, p + sf::control) & 1u) != 0) {
        if ((b & 0x0002u) == 0) {
            return result(ctx, false);
        }
        // With control bit 0 set, 0x8000 is taken out, so the start value becomes 0x20 and the
        // 0xC000 test below cannot pass.
        b &= ~0x8000u;
    }
    sh(rdram, p + sf::body_flags, static_cast<std::uint16_t>(lhu(rdram, p + sf::body_flags) & ~0x0008u));
    call(rdram, ctx, func_800F9090, p, 73, o, 74);
    std::uint8_t start = (b & 0x8000u) != 0 ? 0 : 0x20;
    // Both 0x8000 and 0x4000 are needed: 0xC000 with meter bit 0x04 gives 0x10, and 0x8000 alone
    // gives 0.
    if ((b & 0xC000u) == 0xC000u && (lbu(rdram, p + sf::meter_state) & 0x04u) != 0) {
        start |= 0x10;
    }
    sb(rdram, p + sf::grapple_bits, start);
    result(ctx, true);
}

// Bit 0x0010 held: action 9 in class 3; the pairs 59/60, 61/62, 67/68; else action 79.
void func_8014F1F0(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    if ((s.held() & 0x0010u) == 0) {
        return result(ctx, false);
    }
    StackFrame frame(ctx, 0x20);
    const std::uint8_t state = lbu(rdram, s.o + sf::press_bits);
    // The order decides when several cases hold. The last branch takes whatever is left, so
    // holding 0x0010 makes the step return 1 in every case.
    if (s.in(s.p, class3)) {
        s.set_action(9);
    } else if (s.open() && s.share(0x68) && s.reach(100.0f, 0, 0)) {
        s.pair(59);
    } else if ((state & 3u) == 1u && s.share(class1) && s.limit(il::k8) > s.distance()) {
        s.pair(61);
    } else if ((state & 8u) != 0 && s.share(class1) && s.limit(il::k9) > s.distance()) {
        s.pair(67);
    } else {
        s.drop();
        s.set_action(79);
    }
    result(ctx, true);
}

// Bit 0x0020 held: action 29; the pairs 153/154, 69/70 or 94/95, 63/64, 67/68; 116 or 9.
void func_8014F3AC(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    if ((s.held() & 0x0020u) == 0) {
        return result(ctx, false);
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t style = s.profile_word(move_profile::style);
    if ((style & 0x700000u) != 0 && s.share(class1) && (s.flags(s.o) & 0x0800u) != 0 &&
        (lhu(rdram, s.o + sf::move_flags) & 0x20u) != 0) {
        const std::int32_t a =
            abs_s32(s.diff(static_cast<std::int32_t>(lw(rdram, s.o + sf::heading)), s.to_opponent()));
        // Passes when the two headings are nearly alike or nearly opposite, within about 10
        // degrees: 100 and 2000 pass, 1024 does not.
        if (a < 113 || a >= 1936) {
            s.drop();
            s.set_action(29);
            return result(ctx, true);
        }
    }
    if (s.action(s.o) == 53 && s.share(0x68) && s.limit(il::k10) > s.distance()) {
        s.pair(153);
        return result(ctx, true);
    }
    if ((lw(rdram, match_mode_word) & 0x0100u) != 0 || s.in(s.p, class1)) {
        if ((lbu(rdram, s.p + sf::control) & 3u) == 0 && s.share(0x68) && s.open() && s.reach(100.0f, 0, 0)) {
            s.body_bit(0x0008, false);
            s.pair((style & 0x4000u) != 0 ? 94 : 69);
            return result(ctx, true);
        }
    }
    const std::uint8_t state = lbu(rdram, s.o + sf::press_bits);
    if ((state & 3u) == 1u && s.share(class1) && s.limit(il::k11) > s.distance()) {
        s.pair(63);
        return result(ctx, true);
    }
    if ((state & 8u) != 0 && s.share(class1) && s.limit(il::k12) > s.distance()) {
        s.pair(67);
        return result(ctx, true);
    }
    // From here on no pair has fitted. Class 3 lies outside 0x68 and takes action 9 below; a
    // participant in 0x68 with control bit 0 set and no class 3 gets 0.
    if ((s.flags(s.p) & 0x68u) != 0 && (lbu(rdram, s.p + sf::control) & 1u) == 0) {
        s.drop();
        s.set_action(116);
        return result(ctx, true);
    }
    if (s.in(s.p, class3)) {
        s.set_action(9);
        return result(ctx, true);
    }
    result(ctx, false);
}

// Bit 0x0002 held with the opponent in a shared class: the pairs 57/58, 153/154 or 63/64.
void func_8014F6C8(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    if ((s.held() & 0x0002u) == 0 || !s.share(0x68)) {
        return result(ctx, false);
    }
    StackFrame frame(ctx, 0x20);
    const std::uint8_t state = lbu(rdram, s.o + sf::press_bits);
    if (s.open() && s.reach(100.0f, 0, 0)) {
        s.pair(57);
    } else if (s.action(s.o) == 53 && s.limit(il::k13) > s.distance()) {
        s.pair(153);
    } else if ((state & 1u) != 0 && (state & 2u) == 0 && s.limit(il::k14) > s.distance()) {
        s.pair(63);
    } else {
        // There is no fallback action as in the 0x0010 step, so a held button without a fitting
        // pair returns 0.
        return result(ctx, false);
    }
    result(ctx, true);
}

// Stick deflected: action 83 entered at phase 3 with +0x50 = 0x400000 when the special move 102
// is allowed, else action 27.
void func_8014F820(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    if (!s.stick()) {
        return result(ctx, false);
    }
    StackFrame frame(ctx, 0x18);
    s.drop();
    if (call(rdram, ctx, func_800FB940, s.p, s.o, 102) != 0) {
        s.set_action(83);
        // The phase and the flag word are written after set_action, so that nothing the start
        // stores there can replace them.
        sh(rdram, s.p + sf::phase, 3);
        sw(rdram, s.p + sf::flag_word, 0x400000u);
    } else {
        s.set_action(27);
    }
    result(ctx, true);
}

// Bit 0x0008 pressed: v0 = 1 when the pair swap started, else 0.
void func_8014F8AC(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    StackFrame frame(ctx, 0x18);
    result(ctx, (s.pressed() & 0x0008u) != 0 && call(rdram, ctx, func_80148BD4, s.k) != 0);
}

// Ring-corner occupancy of the ActorSlot a0: 0 when a participant in use (a0 included) with the
// same target code is in action 24 before its frame 5, in action 10, 28 or 125, or has +0x6D
// bit 3; else 1.
void func_8014F914(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const std::int16_t code = lh(rdram, p + sf::target_code);
    for (std::uint32_t i = 0; i < slot_count; ++i) {
        const RecordAt<ActorSlot> q = actor_slot(i);
        if (lh(rdram, q + sf::in_use) == -1 || lh(rdram, q + sf::target_code) != code) {
            continue;
        }
        const std::int16_t a = lh(rdram, q + sf::action);
        // Action 24 is judged by its phase: phases 0 to 4 block, and phase 5 onward frees the
        // corner. Press bit 0x08 blocks whatever the action.
        if ((a == 24 && lh(rdram, q + sf::phase) < 5) || a == 10 || a == 28 || a == 125 ||
            (lbu(rdram, q + sf::press_bits) & 0x08u) != 0) {
            return result(ctx, false);
        }
    }
    result(ctx, true);
}

// Snaps the ActorSlot a0 onto the line 265.0 of its ring quarter, facing the quarter's heading.
// v0 = 1.
void func_8014F9D8(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    StackFrame frame(ctx, 0x18);
    sh(rdram, p + sf::update_flags, static_cast<std::uint16_t>(lhu(rdram, p + sf::update_flags) & ~1u));
    const std::uint32_t q = call(rdram, ctx, func_800F9D88, p + sf::reference_point) & 3u;
    sh(rdram, p + sf::ring_quarter, static_cast<std::uint16_t>(q));
    sw(rdram, p + sf::heading, lw(rdram, side_heading_table_b + 4u * q));
    // Both ground coordinates are taken from the reference point first; then the one across the
    // line is overwritten. In the other order the copy would undo the snap.
    swf(rdram, p + sf::position, lwf(rdram, p + sf::reference_point));
    swf(rdram, p + sf::position[2], lwf(rdram, p + sf::reference_point[2]));
    // Quarter 0 sets z to 265, 1 sets x to 265, 2 sets z to -265 and 3 sets x to -265; the other
    // coordinate keeps its copied value.
    const FieldAt<4> at = p + sf::position[(q & 1u) != 0 ? 0u : 2u];
    swf(rdram, at, q < 2 ? 265.0f : -265.0f);
    result(ctx, true);
}

// Class 2 or 7 pressing or holding 0x0008 toward a direction of the contact word a1 (its high
// half): action 147 with the target code of that side.
void func_80150F8C(std::uint8_t* rdram, GuestContext* ctx) {
    const Step s(rdram, ctx);
    const std::uint32_t w = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x20);
    if ((s.flags(s.p) & 0x60u) == 0) {
        return result(ctx, false);
    }
    if (s.in(s.p, class7)) {
        // Class 7 is let through only from z = k15 upward and without contact bit 0x0800; class 2
        // is refused at this point only when 0x2000 and 0x0800 are both present.
        if (static_cast<double>(s.z()) < s.limit(il::k15) || (w & 0x0800u) != 0) {
            return result(ctx, false);
        }
    } else if ((w & 0x2800u) == 0x2800u) {
        return result(ctx, false);
    }
    if ((w & 0x0108u) == 0x0108u || (w & 0x0202u) == 0x0202u) {
        return result(ctx, false);
    }
    const std::uint16_t h = s.held();
    const std::uint32_t mask = s.direction_mask(w);
    const std::int16_t a = s.action(s.p);
    // From action 1 the button must be newly pressed and the direction held; from action 3 holding
    // the button is enough and the contact word alone gives the direction.
    const bool from_stand = a == 1 && (s.pressed() & 0x0008u) != 0 && (h & w & mask) != 0;
    const bool from_walk = a == 3 && (h & 0x0008u) != 0 && (w & mask) != 0;
    if (!from_stand && !from_walk) {
        return result(ctx, false);
    }
    s.set_target(static_cast<std::int32_t>(call(rdram, ctx, func_80144304, w)));
    s.set_action(147);
    const std::int16_t code = s.target();
    // The extras below are for targets 1 and 3 only. The code is kept in a local because the field
    // is about to be rewritten.
    if (code != 1 && code != 3) {
        return result(ctx, true);
    }
    if ((w & 0x2000u) != 0) {
        // Contact bit 0x2000 is carried in the target code: 1 becomes 0x2001 and 3 becomes 0x2003,
        // so a reader that wants the plain side has to mask it.
        s.set_target(code == 1 ? 0x2001 : 0x2003);
    }
    if (s.in(s.p, class7)) {
        s.options(1);
    }
    result(ctx, true);
}
