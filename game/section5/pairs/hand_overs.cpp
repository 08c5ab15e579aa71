// 3D play overlay: the pair hand-over handlers. Under the pair rule the active member walks
// out to its waiting pair-mate, the pair-mate comes in and becomes the active member (which
// re-aims both pairs), and a waiting member reaches out for a tag while it keeps its reach
// state up to date.
#include "../handler_frame.h"
#include "tvn2/play/handlers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

SlotView pair_mate_of(const HandlerFrame& f, SlotView p) {
    return slot_or_scratch(f.u32(p, sf::pair_mate));
}

// |A's heading - SideHeadingTableC[A's ring side]| is below 1024.
bool facing_side(const HandlerFrame& f) {
    const std::uint32_t side = static_cast<std::uint32_t>(f.s16(f.a, sf::target_code)) & 3u;
    const auto goal = static_cast<std::int32_t>(lw(f.rdram, side_heading_table_c + 4u * side));
    return abs_s32(f.angle_diff(goal, f.heading(f.a))) < 1024;
}

bool in_use(const HandlerFrame& f, std::uint32_t slot) {
    return slot < static_cast<std::uint32_t>(slot_count) && f.s16(actor_slot(slot), sf::in_use) != -1;
}

} // namespace

// Reach of a waiting member, ActionContext a0 (phases 0-3).
void func_80148EA4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.call_routine(func_80148884, f.a);
    switch (f.phase()) {
    case 0:
        f.set_animation(f.a, f.has16(pair_mate_of(f, f.a), sf::state_flags, 0x0200) ? 8178 : 8177, 2);
        f.advance();
        break;
    case 1: {
        if (f.has16(f.a, sf::state_flags, 0x0040)) {
            f.turn_toward(f.a, 2048, 341, 0);
        }
        const std::uint8_t mate_hold = f.u8(f.a, sf::mate_hold_bits);
        if ((f.pressed() & 0x08u) != 0 && (mate_hold & 0x03u) != 0 && (mate_hold & 0x20u) == 0) {
            f.start_action_now(f.a, 1);
            return;
        }
        f.land(0);
        break;
    }
    case 2:
        f.set_animation(f.a, facing_side(f) ? 8179 : 8180, 1);
        f.advance();
        break;
    case 3:
        f.or16(f.a, sf::state_flags, 0x0080);
        f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) + 1);
        if ((f.pressed() & 0x10u) != 0) {
            f.or8(f.a, sf::escape_bits, 0x02);
        }
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, 7387, 1);
            f.start_action_now(f.a, 10);
            f.set_phase(3);
        }
        break;
    default: break;
    }
}

// Incoming member of the ActionContext a0 (phases 0-3): becomes the active member.
void func_8014908C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0: {
        f.call_routine(func_800F9598, f.a, f.a + sf::position);
        const std::uint32_t quarter = static_cast<std::uint32_t>(f.s16(f.a, sf::ring_quarter)) & 3u;
        f.put32(f.a, sf::heading, lw(rdram, side_heading_table_b + 4u * quarter));
        f.set_animation(f.a, 8181, 2);
        f.call_routine(func_801509CC, f.a);
        f.advance();
        break;
    }
    case 1:
        if (f.land(0)) {
            f.call_routine(func_801492D0, f.a);
        }
        break;
    case 2:
        f.set_animation(f.a, facing_side(f) ? 8184 : 8185, 2);
        f.call_routine(func_801509CC, f.a);
        f.advance();
        break;
    case 3:
        if (f.frames_left() <= 0) {
            f.call_routine(func_801492D0, f.a);
            f.set_animation(f.a, 7387, 2);
            f.start_action_now(f.a, 10);
            f.set_phase(3);
            f.put16(f.a, sf::work_counter, 0);
        }
        break;
    default: break;
    }
}

// Outgoing member of the ActionContext a0 (phases 0-3): walks out to its pair-mate.
void func_801491EC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
    case 2:
        f.set_animation(f.a, 8182, 2);
        f.place_for_move(f.a, pair_mate_of(f, f.a));
        f.call_routine(func_801509CC, f.a);
        f.advance();
        break;
    case 1:
    case 3:
        f.follow_placement(f.a);
        f.land(0);
        break;
    default: break;
    }
}

// Makes the ActorSlot a0 the active member of its pair and re-aims both pairs.
void func_801492D0(std::uint8_t* rdram, GuestContext* ctx) {
    HandlerFrame f(rdram, ctx);
    const SlotView p{reg32(ctx->r4)};
    const SlotView m = pair_mate_of(f, p);
    f.or8(p, sf::control, 0x08);
    f.clear8(m, sf::control, 0x08);
    f.or8(m, sf::marker_bits, 0x04);
    f.put16(p, sf::partner_frames, 0);
    f.put16(p, sf::meter1_start, f.s16(p, sf::meter1));
    if (f.has8(p, sf::control, 0x04) != f.has8(m, sf::control, 0x04)) {
        f.clear8(p, sf::control, 0x04);
        f.or8(m, sf::control, 0x04);
    }
    const std::uint32_t own = static_cast<std::uint32_t>(f.s16(p, sf::slot_number));
    const std::uint32_t s = own ^ 2u;
    const std::uint32_t faced = in_use(f, s) && f.has8(actor_slot(s & 3u), sf::control, 0x08) ? s : s ^ 1u;
    f.put32(p, sf::faced, faced);
    for (const std::uint32_t t : {faced, faced ^ 1u}) {
        if (in_use(f, t)) {
            f.put32(actor_slot(t), sf::faced, own);
        }
    }
}
