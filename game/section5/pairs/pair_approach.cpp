// 3D play overlay: the four action handlers that bring an actor into place against its opponent
// and keep the two bodies aligned while a paired move starts: a fixed approach with the landing
// of the move, a six-frame glide onto a point in front of or behind the opponent, a side approach
// that picks its side from the heading difference, and the partner's wait for the leader's step.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/pair_exchanges.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace ex = tvn2::play::exchange;
namespace xf = tvn2::play::exchange::field;
namespace fb = tvn2::play::float_bits;

namespace {

constexpr std::uint32_t glide_frames = 6;

// out = base + (vx, 0, vz) turned by h.
void turned_offset(const HandlerFrame& f, std::uint32_t scratch, FieldAt<4> base, float vx, float vz, std::int32_t h,
                   std::uint32_t out) {
    swf(f.rdram, scratch, vx);
    swf(f.rdram, scratch + 4, 0.0f);
    swf(f.rdram, scratch + 8, vz);
    f.call_routine(func_8013FE30, base, scratch, static_cast<std::uint32_t>(h), out);
}

void count_frame(const HandlerFrame& f) {
    f.put16(f.a, xf::frames, f.s16(f.a, xf::frames) + 1);
}

} // namespace

// The fixed approach of the ActionContext a0 (phases 0-1): counts its frames, aligns and lands
// the move with flag word 1024.
void func_8010B698(std::uint8_t* rdram, GuestContext* ctx) {
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.call_routine(func_800F955C, f.a);
        f.set_animation(f.a, f.has32(f.a, sf::flag_word, 0x80) ? 8000 : 7965, 2);
        f.put16(f.a, xf::frames, 0);
        f.set_phase(1);
        [[fallthrough]];
    case 1:
        count_frame(f);
        f.partner_step(f.a, f.o, 0, fb::six, ex::close_mask);
        f.land(ex::landing_flags);
        break;
    default: break;
    }
}

// The glide of the ActionContext a0 (phases 0-1): six frames onto a point in front of the
// opponent (behind it with the opponent's +0x50 bit 7), then alignment only.
void func_8010B750(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x40);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0: {
        const bool behind = f.has32(f.o, sf::flag_word, 0x80);
        const std::int32_t h = behind ? f.heading(f.o) : f.angle_sum(f.heading(f.o), 2048);
        const std::uint32_t target = frame.at(0x18);
        turned_offset(f, frame.at(0x28), f.o + sf::position, behind ? 5.0f : -5.0f, behind ? 73.5f : 63.5f,
                      f.heading(f.o), target);
        f.call_routine(func_800F9538, f.a, target, glide_frames);
        f.put32(f.a, sf::turn_step,
                static_cast<std::uint32_t>(f.angle_diff(h, f.heading(f.a)) / static_cast<std::int32_t>(glide_frames)));
        f.call_routine(func_800F955C, f.a);
        f.set_animation(f.a, static_cast<std::uint32_t>(f.u16(f.o, sf::animation) + 1), 2);
        f.put16(f.a, xf::frames, 0);
        f.set_phase(1);
        [[fallthrough]];
    }
    case 1:
        count_frame(f);
        if (f.s16(f.a, xf::frames) <= static_cast<std::int16_t>(glide_frames)) {
            f.call_routine(func_80142BE0, f.a, f.a + sf::step_vector);
            f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
        }
        f.partner_step(f.a, f.o, 0, fb::six, ex::close_mask);
        break;
    default: break;
    }
}

// The side approach of the ActionContext a0 (phases 0-3): left of the opponent for a negative
// heading difference, right otherwise, in front or behind by the opponent's +0x60 bit 0; then
// alignment and the landing with flag word 1024.
void func_8010B8D0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x40);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.or16(f.a, sf::state_flags, 0x01);
        f.or16(f.a, sf::body_flags, 0x100);
        f.set_animation(f.a, f.locomotion_animation(0), 3);
        f.set_phase(1);
        break;
    case 1: {
        const std::int32_t d = f.angle_diff(f.heading(f.o), f.heading_to_opponent());
        const std::int32_t turn = d < 0 ? 1024 : -1024;
        const float vx = d < 0 ? -90.0f : 90.0f;
        std::int32_t side = d < 0 ? 0 : 1;
        float vz = -5.0f;
        if (f.has16(f.o, sf::body_flags, 0x01)) {
            vz = 5.0f;
            side += 2;
        }
        f.put16(f.a, xf::side, side);
        const std::uint32_t target = frame.at(0x18);
        turned_offset(f, frame.at(0x28), f.o + sf::reference_point, vx, vz, f.heading(f.o), target);
        f.call_routine(func_801437E0, f.k, target, 0);
        f.put32(f.a, sf::goal_heading, static_cast<std::uint32_t>(f.angle_sum(f.heading(f.o), turn)));
        f.set_phase(2);
        [[fallthrough]];
    }
    case 2: {
        f.or16(f.a, sf::state_flags, 0x01);
        f.or16(f.a, sf::body_flags, 0x100);
        set_stack_arg(rdram, ctx, 4, 2);
        f.call_routine(func_8013EC30, f.a, f.o, fb::two, f.a + sf::path_p0);
        const bool placed = f.call_routine(func_801437E0, f.k, 0, 1) == 1;
        const bool turned = f.turn_toward(f.a, f.s32(f.a, sf::goal_heading), 56, 0);
        if (placed && turned) {
            const std::uint32_t side = static_cast<std::uint32_t>(f.s16(f.a, xf::side)) & 3u;
            f.set_animation(f.a, lhu(rdram, ex::side_animations + 2u * side), 2);
            f.or16(f.a, xf::pair_flags, ex::pair::next);
            f.set_phase(3);
        }
        break;
    }
    case 3:
        f.partner_step(f.a, f.o, 0, fb::four, ex::full_mask);
        f.land(ex::landing_flags);
        break;
    default: break;
    }
}

// The partner of a paired start (ActionContext a0, phases 0-2): waits for the leader's step
// (its pair flag bit 0), then plays the leader's animation plus one, aligned.
void func_8010BB2C(std::uint8_t* rdram, GuestContext* ctx) {
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x201);
    switch (f.phase()) {
    case 0:
        f.call_routine(func_8014158C, f.a);
        f.set_phase(1);
        [[fallthrough]];
    case 1:
        if (f.has16(f.o, xf::pair_flags, ex::pair::next)) {
            f.set_animation(f.a, static_cast<std::uint32_t>(f.u16(f.o, sf::animation) + 1), 6);
            f.set_phase(2);
        }
        break;
    case 2: f.partner_step(f.a, f.o, 0, fb::four, ex::full_mask); break;
    default: break;
    }
}
