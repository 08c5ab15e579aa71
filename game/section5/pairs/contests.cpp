// 3D play overlay: the button contest (the attacker picks one of two moves with a button or
// by chance, the defender holding the matching button reverses it) and the group moves, in
// which a participant and its partner act together on a third around the grip placement.
//
// The group moves pick their move and animation from the grip bits 0x1000-0x4000 of +0x50,
// which name no default; with none of them set no move is bound and the animation is kept.
#include "../handler_frame.h"
#include "tvn2/play/handlers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;

namespace {

constexpr std::uint16_t chosen = 0x02, timed_out = 0x04, matched = 0x08, by_chance = 0x10;

// The animation number of a group move by its grip bits; -1 when they name none.
std::int32_t group_animation(std::uint32_t g) {
    if ((g & 0x4000u) != 0) {
        return static_cast<std::int32_t>((g >> 7) & 1u);
    }
    if ((g & 0x3000u) != 0) {
        return static_cast<std::int32_t>((g >> 15) & 1u);
    }
    return -1;
}

// Phase 0 of the lead (`lead`) or the partner: grip set-up, move, animation, statistic.
void group_start(const HandlerFrame& f, bool lead) {
    f.call_routine(func_8013DBE8, f.k);
    const std::uint32_t g = f.u32(f.a, sf::flag_word);
    const std::int32_t n = group_animation(g);
    if (n >= 0) {
        if (lead) {
            const std::uint32_t index = (g & 0x4000u) != 0 ? 165 : (g & 0x2000u) != 0 ? 164 : 163;
            f.bind_slot_move(f.a, f.own_slot(), index);
            f.set_animation(f.a, f.move_animation(f.a, static_cast<std::uint32_t>(n)), 2);
        } else {
            f.set_animation(f.a, f.move_animation(SlotView{f.u32(f.k, xf::third_actor)}, static_cast<std::uint32_t>(n)),
                            2);
        }
    }
    f.count_move_stat(f.a, 0);
    f.advance();
}

void group_move(std::uint8_t* rdram, GuestContext* ctx, bool lead) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::body_flags, 0x2000);
    const SlotView p4{f.u32(f.k, xf::third_actor)};
    switch (f.phase()) {
    case 0: group_start(f, lead); [[fallthrough]];
    case 1:
        if (f.call_routine(func_8013DDAC, f.k) != 0) {
            f.advance();
        }
        break;
    case 2:
        f.shared_motion_step(f.a, f.o, p4);
        if (f.land(0) && !lead) {
            f.add_meter(f.a, static_cast<std::int8_t>(lbu(rdram, f.descriptor(p4) + descriptor_field::doer_meter2)));
        }
        break;
    default: break;
    }
}

} // namespace

// Contest attacker of the ActionContext a0 (phases 0-4): picks 183 (0x8000) or 184 (0x4000),
// or 185 by chance, before its time runs out.
void func_800F7B2C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    switch (f.phase()) {
    case 0:
        f.place_for_move(f.a, f.o);
        f.set_animation(f.a, 6970, 2);
        f.advance();
        [[fallthrough]];
    case 1:
        if (!f.follow_placement(f.a)) {
            return;
        }
        if (f.call_routine(func_8013591C, f.a) != 0) {
            f.or16(f.a, sf::marks, by_chance);
        } else {
            f.put16(f.a, sf::work_counter, f.has8(f.o, sf::meter_state, 0x04) ? 30 : 90);
        }
        f.advance();
        break;
    case 2: {
        const std::uint16_t n = f.pressed();
        if (f.has16(f.a, sf::marks, by_chance)) {
            f.or16(f.a, sf::marks, chosen);
            f.bind_slot_move(f.a, sext(f.s16(f.a, sf::slot_number)), 185);
            f.advance();
        } else if (n < 0x4000u) {
            f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) - 1);
            if (f.s16(f.a, sf::work_counter) < 0) {
                f.or16(f.a, sf::marks, timed_out);
            }
        } else {
            f.or16(f.a, sf::marks, chosen);
            f.bind_slot_move(f.a, sext(f.s16(f.a, sf::slot_number)), (n & 0x8000u) != 0 ? 183 : 184);
            f.advance();
        }
        break;
    }
    case 3:
        f.set_animation(f.a, f.move_animation(f.a, 0), 2);
        f.advance();
        break;
    case 4: f.land(0x2480); break;
    default: break;
    }
}

// Contest defender of the ActionContext a0 (phases 0-4): holding the attacker's button, or an
// attacker out of time, reverses into 114/115 at phase 3.
void func_800F7CF4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    switch (f.phase()) {
    case 0:
        f.place_for_move(f.a, f.o);
        f.set_animation(f.a, 6971, 2);
        f.advance();
        [[fallthrough]];
    case 1:
        if (f.follow_placement(f.a)) {
            f.advance();
        }
        break;
    case 2: {
        if (f.has16(f.o, sf::marks, chosen)) {
            const std::uint16_t h = f.held();
            if (!f.has16(f.o, sf::marks, by_chance) && h >= 0x4000u && h <= 0xBFFFu) {
                const std::int16_t move = f.s16(f.o, move_field::index);
                if (((h & 0x8000u) != 0 && move == 183) || ((h & 0x4000u) != 0 && move == 184)) {
                    f.or16(f.a, sf::marks, matched);
                }
            }
            if (!f.has16(f.a, sf::marks, matched)) {
                f.advance();
                return;
            }
        }
        if (!f.has16(f.o, sf::marks, timed_out) && !f.has16(f.a, sf::marks, matched)) {
            return;
        }
        f.bind_slot_move(f.a, sext(f.s16(f.a, sf::slot_number)), 182);
        f.start_paired_actions(f.a, 114, f.o, 115);
        f.set_phase(3);
        f.put16(f.o, sf::phase, 3);
        break;
    }
    case 3:
        f.set_animation(f.a, f.move_animation(f.o, 1), 2);
        f.advance();
        break;
    case 4: f.land(0x1A00); break;
    default: break;
    }
}

// Group move lead of the ActionContext a0.
void func_800F80E8(std::uint8_t* rdram, GuestContext* ctx) {
    group_move(rdram, ctx, true);
}

// Group move partner of the ActionContext a0: a meter gain when the move lands.
void func_800F8240(std::uint8_t* rdram, GuestContext* ctx) {
    group_move(rdram, ctx, false);
}

// Third participant of a group move, ActionContext a0: moved onto its joint point, its place
// kept at +0x28C-+0x298.
void func_800F8378(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::body_flags, 0x2000);
    const SlotView x{f.u32(f.k, xf::holder_actor)};
    if (f.phase() == 0) {
        f.set_animation(f.a, f.move_animation(x, 2), 0);
        const std::uint32_t v = frame.at(0x18);
        f.call_routine(func_8013F6AC, f.a + sf::position, f.a + sf::reference_point, v);
        f.call_routine(func_80142BE0, f.a, v);
        for (std::uint32_t w = 0; w < 4; ++w) {
            f.put32(f.a, sf::grip_point[w], f.u32(f.a, sf::position[w]));
        }
        f.advance();
    } else if (f.phase() == 1) {
        f.shared_motion_step(f.a, x, f.u32(f.k, xf::third_actor));
        f.land(0x7A00);
    }
}
