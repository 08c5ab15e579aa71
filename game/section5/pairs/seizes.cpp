// 3D play overlay: the seizing action. The participant closes in on its opponent while the input
// lasts, then reaches with an animation chosen from its posture and the opponent's state; while
// the reach is in its active window a contact test names the first participant touched, and the
// seize resolution turns the contact into a grab, a hold, a reversal, a counter-seize, a
// three-way action or a forced reaction. Without contact the action lands.
//
// The slots the contact test returns come from the strike search's candidate list (0-3); the
// participant in a held one's opponent word is found through the scratch-slot rule, so a word
// outside 0-3 reads a cleared record. A move's zone bytes are used as joint numbers as they are
// (signed): every joint point and radius they name lies in guest memory beside the slots.
#include "../handler_frame.h"
#include "seize_flags.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/pair_actions.h"
#include "tvn2/play/strikes.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace fb = tvn2::play::float_bits;
namespace sz = tvn2::play::seize;
namespace zb = tvn2::play::seize::bit;

namespace {

// Section-5 doubles of the position tests and the reach point.

constexpr std::uint32_t proximity_reach = 0x42B40000u; // f32 90.0

std::uint32_t seize_word(const HandlerFrame& f, SlotView p) {
    return f.u32(p, sf::flag_word);
}
void mark(const HandlerFrame& f, SlotView p, std::uint32_t bits) {
    f.or32(p, sf::flag_word, bits);
}
bool grappler(const HandlerFrame& f, SlotView p) {
    return (f.profile_style(p) & sz::style::grappler) != 0;
}
std::uint16_t posture(const HandlerFrame& f, SlotView p) {
    return f.u16(p, sf::state_flags);
}
std::int16_t slot_of(const HandlerFrame& f, SlotView p) {
    return f.s16(p, sf::slot_number);
}
std::uint32_t joint(SlotView p, std::int32_t n) {
    return joint_point(p, static_cast<std::uint32_t>(n));
}
std::uint32_t radius_at(std::int32_t slot, std::int32_t n) {
    return strike::joint_radii + strike::joint_radii_stride * static_cast<std::uint32_t>(slot) +
           4u * static_cast<std::uint32_t>(n);
}
bool within(const HandlerFrame& f, ArgWord p, ArgWord q, float r) {
    return f.call_routine(func_8013FB14, p, q, bits_of(r), 0) != 0;
}
std::int32_t facing_offset(const HandlerFrame& f) {
    return abs_s32(f.angle_diff(f.heading_to_opponent(), f.heading(f.a)));
}
// Pair x/y with A leading; `copy` also gives D A's flag word without the long-hold bit.
void pair(const HandlerFrame& f, std::uint32_t x, std::uint32_t y, bool copy = false) {
    f.start_paired_actions(f.a, x, f.o, y);
    if (copy) {
        f.put32(f.o, sf::flag_word, seize_word(f, f.a) & ~zb::held_long);
    }
}

} // namespace

// Seizing handler of the ActionContext a0: the approach while the input lasts (steps 0-2), the
// reach choice (3), the active reach with its contact test and resolution (4) and the landing of a
// move-zone reach past its window (5); steps 7 and 8 are direct entries into the reach.
void func_80138D30(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const std::uint8_t meter_bits = f.u8(f.a, sf::meter_state);
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        f.call_routine(func_80143EB0, f.own_slot());
        f.set_phase(1);
        [[fallthrough]];
    case 1: {
        std::uint32_t w = 0;
        if ((meter_bits & 0x04u) != 0) {
            w |= zb::charged;
        }
        if ((meter_bits & 0x08u) != 0) {
            w |= zb::boosted;
        }
        if (grappler(f, f.a)) {
            w |= zb::styled;
        }
        f.put32(f.a, sf::flag_word, w);
        f.set_phase(2);
        [[fallthrough]];
    }
    case 2: {
        bool listen = true;
        if (f.has16(f.a, sf::body_flags, 0x0080)) {
            if (f.has16(f.a, sf::state_flags, 0x0010)) {
                f.or16(f.a, sf::body_flags, 0x0800);
            }
            f.contact_push(f.a, fb::four);
            f.motion_step(f.a, fb::four, 0, all_joints_but_root);
            if (f.frames_left() <= 0) {
                f.clear16(f.a, sf::body_flags, 0x0080);
                if (f.has16(f.a, sf::body_flags, 0x0800)) {
                    f.call_routine(func_800F9598, f.a, f.a + sf::position);
                    f.set_animation(f.a, 6843, 2);
                    return;
                }
            }
            listen = !f.has16(f.a, sf::body_flags, 0x0080);
        }
        if (listen) {
            f.call_routine(func_80142F64, f.k, f.held(), 0, f.u32(f.k, context_field::distance));
            if (!f.has16(f.a, sf::state_flags, 0x0010)) {
                f.turn_toward(f.a, f.heading_to_opponent(), 341, 0x200);
            }
        }
        f.call_routine(func_80143ED8, f.own_slot(), f.a + sf::control_byte);
        const std::uint8_t c = f.u8(f.a, sf::control_byte);
        if ((c & 0x03u) == 0) {
            break;
        }
        if ((c & 0x08u) != 0) {
            f.start_action_now(f.a, 34);
            f.set_phase(1);
            break;
        }
        if ((c & 0x01u) != 0) {
            mark(f, f.a, zb::held_long);
        }
        f.rerun_at_phase(f.a, 0xFFFFFFFFu);
        break;
    }
    case 3:
        f.call_routine(func_801509CC, f.a);
        f.call_routine(func_801391B0, f.k);
        f.set_phase(4);
        break;
    case 4: {
        const bool before_end = f.frame() <= f.u8(f.a, sf::window_last);
        if ((seize_word(f, f.a) & 0x68u) == 0 && before_end) {
            f.turn_toward(f.a, f.heading_to_opponent(), 34, 0);
        }
        const auto s = static_cast<std::int32_t>(f.call_routine(func_801395BC, f.a));
        if (s != -1 && f.call_routine(func_80139AD4, f.a, slot_or_scratch(static_cast<std::uint32_t>(s))) != 0) {
            return;
        }
        if (!f.has16(f.a, sf::state_flags, 0x0010)) {
            f.contact_push(f.a, fb::two);
            if (f.animation(f.a) != 6986) {
                f.motion_step(f.a, fb::one, 0, 2);
            }
        }
        if ((seize_word(f, f.a) & zb::move_zone) != 0 && f.frame() > f.u8(f.a, sf::window_last)) {
            f.set_phase(5);
        }
        f.land(0);
        break;
    }
    case 5:
        f.contact_push(f.a, fb::two);
        f.motion_step(f.a, fb::one, 0, 2);
        f.land(0);
        break;
    case 7: {
        std::uint32_t w = zb::kind_plain | zb::entered;
        if ((meter_bits & 0x04u) != 0) {
            w |= zb::charged | zb::held_long;
        }
        if ((meter_bits & 0x08u) != 0) {
            w |= zb::boosted | zb::held_long;
        }
        std::uint32_t id = 6976;
        if (grappler(f, f.a)) {
            w |= zb::styled;
            id = 6982;
        }
        f.put32(f.a, sf::flag_word, w);
        f.set_animation(f.a, id, 3);
        f.set_phase(4);
        break;
    }
    case 8: {
        const std::uint32_t c = f.call_routine(func_8013FCBC, f.a, f.o);
        f.bind_slot_move(f.a, f.own_slot(), (c & 0x08u) != 0 ? 105 : 104);
        f.set_animation(f.a, f.move_animation(f.a, 0), 3);
        f.put32(f.a, sf::flag_word, zb::kind_plain | zb::move_zone);
        f.set_phase(4);
        break;
    }
    default: break;
    }
}

// Reach choice of the ActionContext a0: the posture reach, a proximity seize of a seizable
// opponent by move, the two position reaches, or the plain reach by the flag word.
void func_801391B0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    const std::uint32_t w = seize_word(f, f.a);
    if (f.has16(f.a, sf::state_flags, 0x0010)) {
        mark(f, f.a, zb::posture_reach);
        f.call_routine(func_800F9598, f.a, f.a + sf::position);
        f.set_animation(f.a, (w & zb::held_long) != 0 ? 6988 : 6987, 2);
        return;
    }
    if (!grappler(f, f.a) && f.has16(f.o, sf::state_flags, 0x0800) &&
        (posture(f, f.o) & posture(f, f.a) & 0x68u) != 0 && (f.u16(f.o, sf::move_flags) & 0x220u) != 0) {
        mark(f, f.a, zb::proximity);
        std::uint32_t m = 102;
        if ((w & zb::stick_follow) == 0) {
            const bool variant = f.has16(f.o, sf::move_flags, 0x0040);
            m = (w & zb::held_long) != 0 ? (variant ? 98 : 90) : (variant ? 94 : 86);
        }
        f.bind_slot_move(f.a, sext(slot_of(f, f.a)), m);
        f.set_animation(f.a, f.move_animation(f.a, 0), 3);
        return;
    }
    if (f.call_routine(func_80139380, f.k) == 1) {
        f.set_animation(f.a, 6986, 3);
        return;
    }
    if (f.call_routine(func_8013949C, f.k) == 1) {
        return;
    }
    std::uint32_t id = grappler(f, f.a) ? 6980 : 6974;
    if ((w & (zb::charged | zb::boosted)) != 0) {
        id += 4;
    }
    if ((w & zb::held_long) != 0) {
        id += 1;
    }
    f.set_animation(f.a, id, 3);
}

// First position test of the ActionContext a0: v0 = 1 when A, low and facing the opponent within
// 512, stands inside the corner square (opponent in posture 0x08) or the side band (0x40).
void func_80139380(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    bool ok = false;
    if (f.has16(f.a, sf::state_flags, 0x0020) && facing_offset(f) <= 511) {
        const double x = lwf(rdram, f.a + sf::position), z = lwf(rdram, f.a + sf::position[2]);
        const auto inside = [&](double v, std::uint32_t low, std::uint32_t high) {
            return ldf(rdram, low) < v && v < ldf(rdram, high);
        };
        if (f.has16(f.o, sf::state_flags, 0x0008)) {
            ok = inside(x, seize_constant::near_corner_low, seize_constant::near_corner_high) &&
                 inside(z, seize_constant::near_corner_low, seize_constant::near_corner_high);
        } else if (f.has16(f.o, sf::state_flags, 0x0040)) {
            ok = inside(x, seize_constant::low_side_low, seize_constant::low_side_high);
        }
    }
    set_result32(ctx, ok ? 1 : 0);
}

// Second position test of the ActionContext a0 (styled seizers only): starts animation 6974 and
// answers 1 when A faces the opponent within 512 and is close on the same side or close to a
// pressed opponent of a shared posture; else 0.
void func_8013949C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    if (!grappler(f, f.a)) {
        set_result32(ctx, 0);
        return;
    }
    const bool ok = facing_offset(f) < 512;
    const double d = lwf(rdram, f.k + context_field::distance);
    bool close = f.has16(f.a, sf::state_flags, 0x0020) && f.has16(f.o, sf::state_flags, 0x0010) &&
                 f.u16(f.a, sf::ring_quarter) == f.u16(f.o, sf::ring_quarter) &&
                 ldf(rdram, seize_constant::same_side_reach) > d;
    if (!(close && ok)) {
        close = f.has8(f.o, sf::press_bits, 0x08) && (posture(f, f.a) & posture(f, f.o) & 0x08u) != 0 &&
                ldf(rdram, seize_constant::pressed_reach) > d;
    }
    if (close && ok) {
        f.set_animation(f.a, 6974, 3);
    }
    set_result32(ctx, close && ok ? 1 : 0);
}

// Contact test of the seizing participant a0: v0 = the slot of the first candidate its reach
// touches in the active window, in the contact mode of its flag word, or -1.
void func_801395BC(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    StackFrame frame(ctx, 0x58);
    const HandlerFrame f(rdram, ctx, a, a);
    const std::int16_t now = f.frame(a);
    if (now < f.u8(a, sf::window_first) || now > f.u8(a, sf::window_last)) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    const std::uint32_t list = frame.at(0x18), record = frame.at(0x28), ahead = frame.at(0x38), offset = frame.at(0x48);
    f.call_routine(func_80134850, a, 0, list);
    const std::uint32_t w = seize_word(f, a);
    const std::int32_t own = slot_of(f, a);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const auto s = static_cast<std::int32_t>(lw(rdram, list + 4u * i));
        if (s == -1) {
            break;
        }
        const SlotView t = slot_or_scratch(static_cast<std::uint32_t>(s));
        bool touched = false;
        if ((w & zb::proximity) != 0) {
            touched = f.call_routine(func_8013FB14, a + sf::reference_point, t + sf::reference_point, proximity_reach,
                                     record) != 0 &&
                      abs_s32(f.angle_diff(f.heading(a), f.s32(record, 12))) <= 226;
        } else if ((w & zb::move_zone) != 0) {
            const RecordAt<MoveDescriptor> d = f.descriptor(a);
            for (std::uint32_t k = 0; k < 3 && !touched; ++k) {
                const std::int32_t j = static_cast<std::int8_t>(lbu(rdram, d + descriptor_field::strike_bytes[k]));
                const float r = lwf(rdram, radius_at(s, 1)) + lwf(rdram, radius_at(own, j));
                touched = within(f, joint(a, j), t + sf::reference_point, r);
            }
        } else if (f.has16(a, sf::state_flags, 0x0020) && (posture(f, t) & 0x48u) != 0) {
            touched = within(f, joint(a, 17), t + sf::reference_point, 45.0f) ||
                      within(f, joint(a, 19), t + sf::reference_point, 45.0f);
        } else if ((w & zb::posture_reach) != 0) {
            touched = within(f, joint(a, 17), t + sf::reference_point, 35.0f) ||
                      within(f, joint(a, 18), t + sf::reference_point, 35.0f);
        } else {
            const float hand = call_f0(rdram, ctx, func_8013F880, joint(a, 17), joint(a, 9), 0);
            const auto e = static_cast<float>(static_cast<double>(hand) * ldf(rdram, seize_constant::hand_factor));
            const float l = call_f0(rdram, ctx, func_8013F880, joint(a, 1), joint(a, 9), 0) - e;
            swf(rdram, offset, 0.0f);
            swf(rdram, offset + 4, 0.0f);
            swf(rdram, offset + 8, l);
            f.call_routine(func_8013FE30, joint(a, 1), offset, static_cast<std::uint32_t>(f.heading(a)), ahead);
            touched = within(f, ahead, joint(t, 3), e + lwf(rdram, radius_at(s, 3)));
            if (!touched) {
                const auto r = static_cast<float>(ldf(rdram, seize_constant::body_factor) *
                                                      static_cast<double>(lwf(rdram, radius_at(s, 1))) +
                                                  static_cast<double>(e));
                touched = within(f, ahead, t + sf::reference_point, r);
            }
        }
        if (touched) {
            set_result32(ctx, static_cast<std::uint32_t>(s));
            return;
        }
    }
    set_result32(ctx, 0xFFFFFFFFu);
}

// Seize resolution of the seizer a0 and the participant a1 it touched: v0 = 1 when a paired
// action (or the three-way action) now drives the seizer, else 0. The rules run in a fixed order:
// facing and meter effects, blocks, the grab, the proximity seize, the touched one's answer, the
// joined seize, its stance actions, the posture seize, the counter-seize, the three-way seize, the
// styled seizer's forced reactions and finally the paired-action choice.
void func_80139AD4(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, d{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx, a, d);
    const auto result = [&](std::uint32_t v) { set_result32(ctx, v); };
    const auto choose = [&] {
        f.call_routine(func_8013A198, a, d);
        result(1);
    };
    if ((f.call_routine(func_8013FCBC, a, d) & 0x08u) != 0) {
        mark(f, a, zb::from_behind);
    }
    if (f.action(d) == 27) {
        f.add_meter(d, -10);
    }
    const std::uint8_t locks = f.u8(d, sf::hold_bits);
    if (f.has16(d, sf::state_flags, 0x0200) || ((locks & 0x03u) != 0 && (locks & 0x10u) == 0)) {
        result(0);
        return;
    }
    f.call_routine(func_801509CC, d);
    const std::int16_t act = f.action(d);
    const bool pa_styled = grappler(f, a);
    // The grab of a participant that is down or stunned comes before every other rule.
    if ((f.u8(d, sf::step_bits) & 0x0Fu) != 0 || (act == 151 && f.s16(d, sf::phase) == 3) ||
        (!f.has16(d, sf::state_flags, 0x0001) && act >= 130 && act <= 134)) {
        if (f.has16(a, sf::state_flags, 0x0008) && (seize_word(f, a) & zb::move_zone) == 0 && !pa_styled) {
            f.put32(a, sf::flag_word, f.has8(d, sf::step_bits, 0x02) ? zb::grab_variant : 0);
            pair(f, 145, 146);
            result(1);
        } else {
            result(0);
        }
        return;
    }
    if (!pa_styled && (seize_word(f, a) & zb::proximity) != 0) {
        if ((seize_word(f, a) & zb::from_behind) != 0) {
            result(0);
        } else {
            pair(f, 100, 101);
            result(1);
        }
        return;
    }
    const bool d_away = f.has8(d, sf::control, 0x01);
    const std::uint16_t shared = posture(f, a) & posture(f, d);
    enum class Next { joined, stance, held_check, posture };
    Next next = Next::joined;
    if (d_away) {
        next = Next::stance;
    } else if ((seize_word(f, a) & zb::from_behind) == 0 && act != 85) {
        if (act == 116) {
            if ((shared & 0x68u) == 0) {
                result(0);
                return;
            }
            const std::int32_t n = pa_styled && (seize_word(f, a) & zb::held_long) != 0 ? 4 : 2;
            if (n >= f.s16(d, sf::work_counter)) {
                f.start_paired_actions(d, 117, a, 118);
            }
            result(0);
            return;
        }
        if (f.call_routine(func_80144414, d, 0, 0, 3) != 0) {
            f.start_paired_actions(d, 117, a, 118);
            result(0);
            return;
        }
    }
    if (next == Next::joined) {
        next = Next::stance;
        if (!d_away && (seize_word(f, a) & 0xC0u) == 0 && (shared & 0x68u) != 0) {
            if (act == 83 && f.s16(d, sf::phase) == 4 && f.frame(d) < 3) {
                mark(f, a, zb::joined);
                choose();
                return;
            }
            if (f.call_routine(func_80144414, d, 0, 0, 4) != 0) {
                if (f.action(d) != 85) {
                    mark(f, a, zb::joined);
                    choose();
                    return;
                }
                next = Next::held_check;
            }
        }
    }
    if (next == Next::stance) {
        const std::int16_t now = f.action(d);
        if (now == 85) {
            next = Next::held_check;
        } else {
            if (f.has16(d, sf::state_flags, 0x0001) || now == 138) {
                result(0);
                return;
            }
            if (now == 55) {
                if ((shared & 0x08u) != 0 && (seize_word(f, a) & zb::move_zone) == 0 &&
                    f.has8(d, sf::press_bits, 0x08)) {
                    pair(f, 67, 68);
                }
                result(0);
                return;
            }
            next = Next::posture;
        }
    }
    if (next == Next::held_check && (seize_word(f, d) & zb::joined) != 0) {
        result(0);
        return;
    }
    const std::int16_t now = f.action(d);
    if (f.has16(a, sf::state_flags, 0x0020) && f.has16(d, sf::state_flags, 0x0010) && now != 85 &&
        (seize_word(f, a) & zb::move_zone) == 0) {
        choose();
        return;
    }
    // The counter-seize: both fresh and strong, D reaching with action 83 at its step 4 and at
    // most two frames before its window.
    const std::uint32_t pd_style = f.profile_style(d);
    const std::uint32_t moves = lw(rdram, slot_profile(f.rdram, a) + profile_field::move_flags) &
                                lw(rdram, slot_profile(f.rdram, d) + profile_field::move_flags);
    const std::int32_t d_frame = f.frame(d);
    if (!f.has8(a, sf::control, 0x01) && !d_away && !pa_styled && (pd_style & sz::style::grappler) == 0 &&
        (moves & 0x10u) != 0 && (seize_word(f, a) & zb::move_zone) == 0 && !f.has8(a, sf::carried_flags, 0x08) &&
        !f.has8(d, sf::carried_flags, 0x08) && f.s16(a, sf::meter1) >= 151 && f.s16(d, sf::meter1) >= 151 &&
        now == 83 && f.s16(d, sf::phase) == 4 && (shared & 0x48u) != 0 && (seize_word(f, a) & 0x88u) == 0 &&
        (seize_word(f, d) & zb::proximity) == 0 &&
        d_frame >= static_cast<std::int32_t>(f.u8(d, sf::window_first)) - 2 && d_frame <= f.u8(d, sf::window_last)) {
        mark(f, a, zb::counter);
        f.or8(a, sf::carried_flags, 0x08);
        choose();
        return;
    }
    if (!f.has8(a, sf::control, 0x01) && (seize_word(f, a) & zb::move_zone) == 0 && !pa_styled &&
        f.call_routine(func_8013A584, a, d) == 1) {
        result(1);
        return;
    }
    if (pa_styled) {
        if (now == 85) {
            result(0);
            return;
        }
        const std::uint16_t ap = posture(f, a), dp = posture(f, d);
        if ((ap & 0x08u) != 0 && (dp & 0x10u) != 0) {
            f.call_routine(func_800F8F88, d, 121);
            f.put32(d, sf::hit_animation, (seize_word(f, a) & zb::held_long) != 0 ? 0x80800u : 0x80400u);
            f.put32(d, sf::faced, sext(slot_of(f, a)));
            f.put32(d, sf::holder, sext(slot_of(f, a)));
            result(0);
            return;
        }
        if (((ap & 0x08u) != 0 && (dp & 0x40u) != 0) || ((ap & 0x40u) != 0 && (dp & 0x08u) != 0)) {
            if (const RecordAt<MoveDescriptor> move{f.u32(a, move_field::descriptor)};
                writable_descriptor(move.address())) {
                f.put8(move, descriptor_field::reaction_class, (seize_word(f, a) & zb::held_long) != 0 ? 3 : 2);
            }
            f.put32(d, sf::hit_animation, (seize_word(f, a) & zb::from_behind) != 0 ? 0x8C0000u : 0xC0000u);
            f.put32(d, sf::hit_flags, 0);
            f.put32(d, sf::faced, sext(slot_of(f, a)));
            f.put32(d, sf::holder, sext(slot_of(f, a)));
            f.call_routine(func_800F8F88, d, 48);
            result(0);
            return;
        }
    }
    if (now == 85) {
        result(0);
        return;
    }
    if ((seize_word(f, a) & zb::move_zone) == 0) {
        choose();
        return;
    }
    if (f.has8(d, sf::press_bits, 0x01) || f.has16(d, sf::state_flags, 0x0010) ||
        (posture(f, d) & 0x68u) != (posture(f, a) & 0x78u)) {
        result(0);
        return;
    }
    choose();
}

// Paired-action choice of the seizer a0 and the seized a1: always starts one pair, the first
// rule that applies: the carries from low or from behind, the posture pairs, the counter-seize,
// then the hold kind with its paired move, the styled seizer's long hold or the hold 84/85.
void func_8013A198(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, d{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx, a, d);
    const bool styled = grappler(f, a);
    const auto w = [&] { return seize_word(f, a); };
    const std::uint16_t ap = posture(f, a);
    if (!styled) {
        const bool d_pressed = (f.u8(d, sf::press_bits) & 0x06u) != 0;
        if ((ap & 0x10u) != 0 &&
            ((!d_pressed && (w() & zb::from_behind) != 0) || (d_pressed && !f.has16(d, sf::body_flags, 0x0001)))) {
            pair(f, 136, 137, true);
            return;
        }
        if ((w() & zb::from_behind) != 0) {
            const std::uint16_t dp = posture(f, d);
            if ((ap & 0x08u) != 0 && (dp & 0x40u) != 0) {
                pair(f, 136, 137, true);
                f.or16(a, sf::action_options, 0x0008);
                return;
            }
            if ((ap & 0x40u) != 0 && (dp & 0x08u) != 0) {
                pair(f, 136, 137, true);
                f.or16(a, sf::action_options, 0x0010);
                return;
            }
        }
    }
    if ((ap & 0x08u) != 0 && f.has16(d, sf::state_flags, 0x0040)) {
        pair(f, 175, 176);
        return;
    }
    if ((ap & 0x40u) != 0) {
        if (f.has16(d, sf::state_flags, 0x0008)) {
            pair(f, 175, 176);
            return;
        }
        if (f.has16(d, sf::state_flags, 0x0010)) {
            f.set_height_bits(d, 0x40);
        }
    }
    if ((ap & 0x20u) != 0) {
        if (f.has16(d, sf::state_flags, 0x0010)) {
            mark(f, a, zb::pair_158);
            pair(f, 158, 159);
            f.put32(d, sf::flag_word, w());
            return;
        }
        if ((posture(f, d) & 0x48u) != 0) {
            mark(f, a, zb::pair_143);
            pair(f, 143, 144);
            f.put32(d, sf::flag_word, w());
            return;
        }
    }
    if (!f.has8(a, sf::control, 0x01) && !styled && (w() & zb::counter) != 0) {
        pair(f, 86, 87);
        return;
    }
    if (!styled) {
        if ((ap & 0x10u) != 0) {
            mark(f, a, zb::kind_holder_low);
        }
        if (f.has16(d, sf::state_flags, 0x0010)) {
            mark(f, a, zb::kind_held_low);
        }
        if ((w() & zb::kind_holder_low) == 0 && (f.u8(d, sf::press_bits) & 0x06u) != 0) {
            mark(f, a, zb::kind_pressed);
            f.put16(a, sf::target_code, f.s16(d, sf::target_code));
        }
    }
    if ((w() & 0x80708u) == 0) {
        mark(f, a, zb::kind_plain);
        if ((w() & zb::move_zone) != 0) {
            pair(f, 162, 163);
            return;
        }
    } else {
        f.put32(a, sf::flag_word, w() & ~zb::kind_plain);
    }
    if ((w() & zb::kind_pressed) != 0 && (w() & zb::move_zone) != 0) {
        pair(f, 164, 165);
        return;
    }
    if (styled && (w() & zb::held_long) != 0 && (w() & zb::joined) == 0) {
        pair(f, 92, 93);
        return;
    }
    pair(f, 84, 85, true);
}

// Three-way test of the seizer a0 and the seized a1: v0 = 1 when a1 is already held (action 85,
// plain hold, at most 10 frames) by a third participant of a shared posture and the three-way
// action was started, else 0.
void func_8013A584(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, d{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx, a, d);
    const SlotView t = slot_or_scratch(f.u32(d, sf::faced));
    const bool ok = (posture(f, t) & posture(f, a) & posture(f, d) & 0x68u) != 0 && !grappler(f, t) &&
                    !grappler(f, a) && f.action(d) == 85 && (seize_word(f, d) & zb::kind_plain) != 0 &&
                    f.s16(d, sf::work_counter) <= 10;
    if (!ok) {
        set_result32(ctx, 0);
        return;
    }
    const bool t_behind = (seize_word(f, t) & zb::from_behind) != 0,
               a_behind = (seize_word(f, a) & zb::from_behind) != 0;
    const std::uint32_t kind = t_behind && a_behind ? 0x2000u : t_behind != a_behind ? 0x4000u : 0x1000u;
    f.call_routine(func_8013A690, t, a, d, kind);
    set_result32(ctx, 1);
}

// Three-way start: a0 = T (leads the three), a1 = A, a2 = D, a3 = kind (0x1000, 0x2000, 0x4000).
// T, A and D take actions 140, 141 and 142 from the next frame, with their sides and links.
void func_8013A690(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView t{reg32(ctx->r4)}, a{reg32(ctx->r5)}, d{reg32(ctx->r6)};
    const std::uint32_t kind = reg32(ctx->r7) & 0xFFFFu;
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx, a, d);
    if (f.angle_diff(f.heading(t), f.heading(a)) < 0) {
        mark(f, t, zb::three_way_left);
        mark(f, a, zb::three_way_right);
    } else {
        mark(f, t, zb::three_way_right);
        mark(f, a, zb::three_way_left);
    }
    f.call_routine(func_800F8F88, t, 140);
    f.call_routine(func_800F8F88, a, 141);
    f.call_routine(func_800F8F88, d, 142);
    f.or16(t, sf::state_flags, 0x0001);
    f.or16(t, sf::update_flags, 0x0006);
    for (const SlotView p : {a, d}) {
        f.or16(p, sf::state_flags, 0x0001);
        f.or16(p, sf::update_flags, 0x0002);
    }
    mark(f, t, (seize_word(f, a) & zb::held_long) | kind);
    const std::uint32_t ts = sext(slot_of(f, t)), as = sext(slot_of(f, a)), ds = sext(slot_of(f, d));
    f.put32(t, sf::link_first, as);
    f.put32(t, sf::link_second, ds);
    f.put32(t, sf::faced, ds);
    f.put32(t, sf::third, as);
    f.put32(a, sf::faced, ds);
    f.put32(a, sf::flag_word, (seize_word(f, a) & 0x18080u) | (seize_word(f, t) & zb::three_way));
    f.put32(a, sf::third, ts);
    f.put32(d, sf::faced, ts);
    f.put32(d, sf::holder, ts);
    f.put32(d, sf::third, as);
}
