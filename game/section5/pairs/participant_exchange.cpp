// 3D play overlay: the participant exchange and the joint radii. The exchange lets the slot's
// participant go (two waits, a sound, the end of its animation), sets the slot up again for the
// participant whose selection id stands in +0x90 and switches its engine actor, then brings the
// newcomer in from an entry point (or from z 3000 in mode 4) until it arrives or touches another
// participant. One slot at a time may exchange: a per-slot bit in the partner-entry halfword
// works as the lock. The joint radii are set from the slot's model joint shapes.
#include "../handler_frame.h"

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/pair_actions.h"
#include "tvn2/play/strikes.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace pf = tvn2::play::pair_field;
namespace fb = tvn2::play::float_bits;
namespace ex = tvn2::play::exchange;

namespace {

bool type_bit(const std::uint8_t* rdram, std::uint32_t bit) {
    return (lw(rdram, match_rule_word) & bit) != 0;
}
std::uint32_t record_index(const HandlerFrame& f) {
    return f.u8(f.a, sf::record_index);
}
std::uint32_t entry_point(const HandlerFrame& f) {
    return sext(static_cast<std::int8_t>(f.u8(f.a, pf::entry_point)));
}
std::uint32_t speed_times(const HandlerFrame& f, std::uint32_t factor) {
    const float s = call_f0(f.rdram, f.ctx, func_80142D40, f.a, 0, 2);
    return bits_of(static_cast<float>(static_cast<double>(s) * ldf(f.rdram, factor)));
}
void bumped(const HandlerFrame& f) {
    f.set_animation(f.a, f.locomotion_animation(6), 3);
    f.advance();
}

// Steps 10 and 11: the newcomer's placement and its walk-in.
void place_newcomer(const HandlerFrame& f, std::uint32_t s, std::uint32_t out) {
    std::uint8_t* rdram = f.rdram;
    const SlotView a = f.a;
    f.call_routine(func_800159A8, s, 1);
    const bool partner_team = type_bit(rdram, match::type_bit::partner_team);
    if (partner_team) {
        f.add_meter(a, 100);
        f.meter_operation(a, 5);
        f.or8(a, sf::pool_bits, 0x02);
        f.or8(a, sf::control, 0x04);
    }
    f.put32(slot_or_scratch(f.u32(a, sf::pair_mate)), sf::pair_mate, s);
    f.put16(a, sf::state_flags, f.u16(a, sf::state_flags) & 0xFF87u);
    if (lbu(rdram, match_type_byte) == 4) {
        f.or16(a, sf::state_flags, 0x40);
        swf(rdram, a + sf::position, 0.0f);
        swf(rdram, a + sf::position[1], 90.0f);
        swf(rdram, a + sf::position[2], 3000.0f);
        f.set_heading(a, 0x800);
        f.call_routine(func_8013F7B8, 0x800, speed_times(f, ex::arena_speed), a + sf::step_vector);
    } else {
        if (partner_team) {
            f.put8(a, pf::entry_point, (s & 1u) != 0 ? 0 : 2);
        }
        if (type_bit(rdram, match::type_bit::pool)) {
            f.put8(a, pf::entry_point, lbu(rdram, ex::pool_entries + s));
        }
        f.or16(a, sf::state_flags, 0x20);
        const std::uint32_t e = entry_point(f);
        swf(rdram, a + sf::position, lwf(rdram, ex::entry_points + 8u * e));
        swf(rdram, a + sf::position[1], 0.0f);
        swf(rdram, a + sf::position[2], lwf(rdram, ex::entry_points + 8u * e + 4));
        const std::uint32_t target = out + 0x10;
        swf(rdram, target, lwf(rdram, ex::walk_targets + 8u * e));
        swf(rdram, target + 8, lwf(rdram, ex::walk_targets + 8u * e + 4));
        f.call_routine(func_8013F880, a + sf::position, target, out);
        f.put32(a, sf::heading, lw(rdram, out + 0xC));
    }
    f.set_animation(a, f.locomotion_animation(5), 0);
    f.put16(a, sf::work_counter, 0);
    f.advance();
}

void walk_in(const HandlerFrame& f, std::uint32_t out) {
    std::uint8_t* rdram = f.rdram;
    const SlotView a = f.a;
    const auto frames = static_cast<std::int16_t>(f.s16(a, sf::work_counter) + 1);
    f.put16(a, sf::work_counter, frames);
    if (frames == 5) {
        f.call_routine(func_80133C00, a);
    }
    if (lbu(rdram, match_type_byte) == 4) {
        f.call_routine(func_80142BE0, a, a + sf::step_vector);
        if (static_cast<std::int32_t>(f.contact_push(a, fb::four)) != -1) {
            bumped(f);
        } else if (static_cast<double>(lwf(rdram, a + sf::position[2])) < ldf(rdram, ex::arena_z_limit)) {
            f.set_height_bits(a, 0x08);
            const std::uint32_t style = f.profile_style(a);
            const std::uint32_t id = (style & 0x68000u) != 0   ? 8220
                                     : (style & 0x10000u) != 0 ? 8222
                                     : (style & 0x80000u) != 0 ? 8224
                                                               : 8218;
            f.set_animation(a, id, 3);
            f.advance();
        }
        return;
    }
    const std::uint32_t e = entry_point(f);
    const std::uint32_t target = out + 0x10;
    swf(rdram, target, lwf(rdram, ex::walk_targets + 8u * e));
    swf(rdram, target + 8, lwf(rdram, ex::walk_targets + 8u * e + 4));
    const float d = call_f0(rdram, f.ctx, func_8013F880, a + sf::position, target, 0);
    f.call_routine(func_8013F7B8, static_cast<std::uint32_t>(f.heading(a)), speed_times(f, ex::walk_speed),
                   a + sf::step_vector);
    f.call_routine(func_80142BE0, a, a + sf::step_vector);
    if ((lw(rdram, match_mode_word) & 0x400u) == 0 && static_cast<std::int32_t>(f.contact_push(a, fb::four)) != -1) {
        bumped(f);
        return;
    }
    if (static_cast<double>(d) < ldf(rdram, ex::arrival)) {
        f.clear16(a, sf::state_flags, 0x20);
        f.or16(a, sf::state_flags, 0x18);
        f.set_animation(a, 6913, 3);
        f.advance();
    }
}

} // namespace

// Exchange of the slot's participant: the lock and the caption every frame, the leaving half
// (steps 0-9: waits, sound, definition and resources set up for the newcomer, slot reset, move
// statistics, engine actor switch) and the entering half (10-12: placement, walk-in, end). While
// another slot holds the lock the handler only clears +0x64 bit 4 and waits.
void func_80131048(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x48);
    const HandlerFrame f(rdram, ctx);
    const SlotView a = f.a;
    const std::uint32_t s = f.own_slot();
    f.or16(a, sf::state_flags, 0x0001);
    const std::uint16_t m = lhu(rdram, ex::lock_bits + 2u * s);
    std::uint16_t g = lhu(rdram, match::event_bits);
    if (((m ^ 0xFu) & g) != 0) {
        f.clear16(a, pf::leave_flags, 0x10);
        return;
    }
    g = static_cast<std::uint16_t>(g | m);
    sh(rdram, match::event_bits, g);
    const std::int16_t step = f.phase();
    if (step > 4) {
        sh(rdram, match::event_bits, static_cast<std::uint16_t>(g | ex::lock_held));
    }
    if (step >= 4) {
        const std::uint32_t form = step >= 11 ? ex::caption_entering : ex::caption_leaving;
        sh(rdram, camera::request, static_cast<std::uint16_t>(form | lw(rdram, match::caption_words + 4u * s)));
    }
    const std::uint32_t out = frame.at(0x18);
    const std::uint32_t record = record_index(f);
    switch (step) {
    case 0:
        if (!f.has16(a, pf::leave_flags, 0x10)) {
            f.set_phase(2);
        } else {
            f.put16(a, sf::glide_counter, 0);
            f.advance();
        }
        break;
    case 1:
    case 3: {
        const auto n = static_cast<std::int16_t>(f.s16(a, sf::glide_counter) + 1);
        f.put16(a, sf::glide_counter, n);
        if (n == (step == 1 ? 85 : 45)) {
            f.advance();
        }
        break;
    }
    case 2:
        f.call_routine(func_80016C88, 32 + s);
        f.put16(a, sf::glide_counter, 0);
        f.advance();
        break;
    case 4:
        if (f.frames_left() <= 0) {
            f.advance();
        }
        break;
    case 5:
        f.call_routine(func_800159A8, s, 0);
        // The replacement has already put the newcomer's record index in +0x7D: its packed
        // definition becomes the slot's.
        f.call_routine(func_8014CFC0, s,
                       participant_records + match::packed_definition_offset + participant_record_size * record);
        f.advance();
        break;
    case 6:
        f.call_routine(func_8014D03C, s, participant_records + participant_record_size * record,
                       participant_profile(s).address());
        f.advance();
        break;
    case 7:
        f.call_routine(func_80129C74, s, sext(f.s16(a, sf::kept_id)), 1);
        f.advance();
        [[fallthrough]];
    case 8:
        if (f.call_routine(func_800FA3BC, s) != 0) {
            f.advance();
        }
        break;
    case 9:
        if (f.call_routine(func_80015A78, s, sext(f.s16(a, sf::kept_id)), lbu(rdram, tvn2::active_variants + record)) ==
            0) {
            f.advance();
        }
        break;
    case 10: place_newcomer(f, s, out); break;
    case 11: walk_in(f, out); break;
    case 12:
        if (f.land(0)) {
            sh(rdram, match::event_bits, static_cast<std::uint16_t>(lhu(rdram, match::event_bits) & ~m & 0xFDFFu));
            if (type_bit(rdram, match::type_bit::pool)) {
                f.or8(a, sf::pool_bits, 0x10);
            }
        }
        break;
    default: break;
    }
}

// Joint radii of the ActorSlot a0's slot: for joints 1-19, the larger extent of the joint's
// model shape (x or z) times the overall factor and the joint's own factor. Joint 0 is left. The
// slot number is a guest halfword: masked to the four slots, so the radii stay in their table.
void func_80133C00(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const auto n = static_cast<std::uint32_t>(lh(rdram, p + sf::slot_number)) & 3u;
    const double factor = ldf(rdram, ex::radius_factor);
    for (std::uint32_t j = 1; j < 20; ++j) {
        const std::uint32_t e = ex::joint_shapes + ex::joint_shape_slot * n + ex::joint_shape_size * j;
        const float w = std::fabs(lwf(rdram, e) - lwf(rdram, e + 0x0C));
        const float h = std::fabs(lwf(rdram, e + 0x08) - lwf(rdram, e + 0x14));
        const auto r = static_cast<float>(static_cast<double>(w > h ? w : h) * factor);
        swf(rdram, strike::joint_radius(n, j), r * lwf(rdram, ex::joint_factors + 4u * j));
    }
}
