// 3D play overlay: the hold that a seize usually ends in, the pair 84/85. The holder glides into
// its hold position, holds (walking the pair once a direction has been held a while), counts the
// hold time down and turns a press into a follow-up; the held participant glides into the
// position of the hold kind, follows the holder's handshake bits in its +0x2BA, may earn one
// escape a hold, and reverses a joined seize into a hold of its own.
//
// Where the hold kind names no approach or let-go animation (a flag word with none of the kind
// bits, which no seize produces), the current animation is kept.
#include "../handler_frame.h"
#include "seize_flags.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/pair_actions.h"
#include "tvn2/play/ring_motion.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace fb = tvn2::play::float_bits;
namespace sz = tvn2::play::seize;
namespace zb = tvn2::play::seize::bit;

namespace {

constexpr std::uint32_t sixteen = 0x41800000u; // f32 16.0
constexpr std::int32_t no_animation = -1;

// Handshake bits of the holder's +0x2BA.
constexpr std::uint16_t hold_over = 0x01, following_up = 0x02, escaping = 0x04, regrip = 0x08;

std::uint32_t seize_word(const HandlerFrame& f, SlotView p) {
    return f.u32(p, sf::flag_word);
}
bool grappler(const HandlerFrame& f, SlotView p) {
    return (f.profile_style(p) & sz::style::grappler) != 0;
}
std::uint32_t own_hold_record(const HandlerFrame& f) {
    return hold::records + hold::record_size * static_cast<std::uint32_t>(f.s16(f.a, sf::slot_number));
}
void start_chosen(const HandlerFrame& f, SlotView p, std::int32_t id, std::uint32_t mode) {
    if (id != no_animation) {
        f.set_animation(p, static_cast<std::uint32_t>(id), mode);
    }
}
std::int32_t turned(const HandlerFrame& f, std::int32_t h) {
    return f.angle_sum(h, 2048);
}
// The turn per approach frame toward the approach's end heading.
void set_approach_turn(const HandlerFrame& f, SlotView p) {
    const std::int32_t d = f.angle_diff(f.s32(p, sf::goal_heading), f.heading(p));
    const std::int32_t n = f.s16(p, sf::turn_frames);
    f.put32(p, sf::turn_step, static_cast<std::uint32_t>(n != 0 ? d / n : 0));
}

} // namespace

// Holder of the hold pair (action 84), ActionContext a0: the approach (steps 0-1), holding (2),
// the follow-up (3-6), the hold's end (7, 9), the joined seize (8) and the re-grip (10-11).
void func_8013A80C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::body_flags, 0x2000);
    const auto w = [&] { return seize_word(f, f.a); };
    const bool behind = (w() & zb::from_behind) != 0;
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        f.clear8(f.a, sf::escape_bits, 0x0F);
        f.call_routine(func_8013B238, f.a, f.o);
        f.set_phase(1);
        [[fallthrough]];
    case 1:
        if (f.call_routine(func_8013B6FC, f.k) == 1) {
            f.set_phase((w() & zb::joined) != 0 ? 8 : 2);
        }
        break;
    case 2: {
        if (grappler(f, f.a) && behind) {
            f.set_phase(3);
            break;
        }
        const std::uint32_t r = own_hold_record(f);
        if (!f.has16(f.a, sf::action_options, 0x0001)) {
            f.or16(f.a, sf::action_options, 0x0001);
            swf(rdram, r + 4, behind ? 53.5f : 73.5f);
            f.put32(r, 0x0C, static_cast<std::uint32_t>(turned(f, f.heading(f.a))));
            f.put16(f.a, sf::glide_counter, 0);
        }
        f.call_routine(func_8013B7F0, f.k, r);
        const std::uint32_t v = f.call_routine(func_8013BC68, f.k);
        if (v == 1) {
            f.set_phase(3);
        } else if (v == 2) {
            f.or16(f.a, sf::action_work, hold_over);
            f.set_phase(7);
        }
        break;
    }
    case 3: f.set_phase(4); [[fallthrough]];
    case 4: {
        f.or16(f.a, sf::action_work, following_up);
        switch (f.call_routine(func_8013BD88, f.k)) {
        case 0:
            if ((w() & zb::kind_pressed) != 0 && (f.descriptor_flags(f.a) & 0x100000u) != 0) {
                f.set_animation(f.a, behind ? 7402 : 7400, 1);
                f.set_phase(5);
            } else {
                f.set_phase(6);
            }
            break;
        case 2:
            f.clear16(f.a, sf::action_work, following_up);
            f.set_phase(f.phase() - 2);
            break;
        case 3:
            f.or16(f.a, sf::action_work, escaping);
            f.set_animation(f.a, f.move_animation(f.o, 1), 1);
            break;
        case 4:
            f.or16(f.a, sf::action_work, regrip);
            f.set_phase(10);
            break;
        default: break;
        }
        break;
    }
    case 5:
        if (f.frames_left() == 1) {
            f.set_phase(6);
        }
        break;
    case 6:
        f.set_animation(f.a, f.move_animation(f.a, 0), (w() & 0x180u) != 0 ? 1 : 3);
        f.start_action(f.a, 88);
        break;
    case 7:
        if ((w() & 0x700u) == 0) {
            f.zone_step(f.a, f.o, fb::one, 0, 2);
        }
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            f.call_routine(func_800F9074, f.a);
            if ((w() & zb::kind_held_low) != 0) {
                f.set_animation(f.a, 7838, 3);
                f.set_phase(9);
            } else {
                f.start_resting_action(f.a);
            }
        }
        break;
    case 8:
        if (f.frames_left() <= 0) {
            f.bind_shared_move(f.a, 0);
            f.apply_move(f.a, f.o, f.a);
            f.settle(f.a);
            f.set_animation(f.a, 7007, 1);
        }
        break;
    case 9: f.land(0x200); break;
    case 10:
        f.set_animation(f.a, 7049, 2);
        f.clear16(f.a, sf::action_work, following_up | regrip);
        f.clear16(f.a, sf::action_options, 0x0001);
        f.set_phase(11);
        break;
    case 11:
        f.zone_step(f.a, f.o, fb::one, 0, 2);
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            f.or32(f.a, sf::flag_word, zb::from_behind);
            f.put16(f.a, sf::work_counter, static_cast<std::int32_t>(f.call_routine(func_8013B7BC, f.a, f.o)));
            f.set_animation(f.a, 7006, 1);
            f.set_phase(2);
        }
        break;
    default: break;
    }
}

// Held participant of the hold pair (action 85), ActionContext a0: the approach (0-1), held
// (2), following the holder's follow-up (3-6), the time-up landing (7), the reversal of a joined
// seize (8) and the re-grip (9-10).
void func_8013AD34(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::body_flags, 0x2000);
    const auto hw = [&] { return seize_word(f, f.o); };
    const auto handshake = [&] { return f.u16(f.o, sf::action_work); };
    const auto count = [&] { f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) + 1); };
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        f.clear8(f.a, sf::escape_bits, 0x0F);
        f.call_routine(func_8013B4F4, f.a, f.o);
        f.put16(f.a, sf::work_counter, 0);
        f.set_phase(1);
        [[fallthrough]];
    case 1:
        f.call_routine(func_8013C46C, f.a, f.o, f.pressed());
        count();
        if (f.call_routine(func_8013BBFC, f.a, f.o) == 1) {
            if ((hw() & zb::joined) != 0) {
                f.set_phase(8);
            } else {
                f.advance();
            }
        }
        break;
    case 2:
        if ((hw() & zb::kind_plain) != 0) {
            f.put32(f.a, sf::motion_result, f.partner_step(f.a, f.o, 0, fb::four));
        }
        f.call_routine(func_8013C46C, f.a, f.o, f.pressed());
        count();
        if ((handshake() & hold_over) != 0) {
            f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.o) + 1)), 1);
            f.set_phase(7);
        }
        if ((handshake() & regrip) != 0) {
            f.set_phase(9);
        } else if ((handshake() & following_up) != 0) {
            f.rerun_at_phase(f.a, 4);
        }
        break;
    case 3: f.advance(); [[fallthrough]];
    case 4:
        if (f.action(f.o) == 84 && (handshake() & following_up) == 0) {
            f.set_phase(f.phase() - 2);
        } else if ((handshake() & escaping) != 0) {
            f.set_animation(f.a, f.move_animation(f.a, 0), 1);
            f.start_action(f.a, 88);
            f.start_action(f.o, 89);
            f.call_routine(func_800F9074, f.o);
            f.or16(f.a, sf::update_flags, 0x0004);
            f.put32(f.a, sf::link_first, f.u32(f.k, context_field::opponent));
            f.put32(f.o, sf::holder, f.own_slot());
            f.put32(f.a, sf::flag_word, hw());
        } else if ((hw() & zb::kind_pressed) != 0 && (f.descriptor_flags(f.o) & 0x100000u) != 0) {
            f.set_animation(f.a, (hw() & zb::from_behind) != 0 ? 7403 : 7401, 1);
            f.advance();
        } else {
            f.set_phase(6);
        }
        break;
    case 5:
        if (f.frames_left() == 1) {
            f.advance();
        }
        break;
    case 6:
        f.set_animation(f.a, f.move_animation(f.o, 1), (hw() & 0x180u) != 0 ? 1 : 3);
        f.start_action(f.a, 89);
        break;
    case 7:
        if ((hw() & 0x700u) == 0) {
            f.zone_step(f.a, f.o, fb::one, 0, 2);
        }
        f.land(0);
        break;
    case 8:
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            f.set_animation(f.a, 7006, 1);
            f.clear8(f.a, sf::escape_bits, 0x0F);
            f.clear8(f.o, sf::escape_bits, 0x0F);
            f.start_paired_actions(f.a, 84, f.o, 85);
            f.set_phase(2);
            f.put16(f.o, sf::phase, 2);
            f.put16(f.o, sf::work_counter, 0);
            f.put32(f.o, sf::flag_word, hw() & (zb::kind_plain | zb::held_long));
            // The reversed hold is the plain hold from behind: the old holder's kind bit may be
            // clear (a hold of kind 8, 9 or 10), so the plain kind is set here as well.
            f.put32(f.a, sf::flag_word, hw() | zb::from_behind | zb::kind_plain);
            f.put16(f.a, sf::work_counter, (seize_word(f, f.a) & zb::held_long) != 0 ? 210 : 150);
        }
        break;
    case 9:
        f.set_animation(f.a, 7050, 2);
        f.advance();
        break;
    case 10:
        f.zone_step(f.a, f.o, fb::one, 0, 2);
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            f.put16(f.a, sf::work_counter, 0);
            f.clear8(f.a, sf::escape_bits, 0x0F);
            f.set_animation(f.a, 7007, 1);
            f.set_phase(2);
        }
        break;
    default: break;
    }
}

// Approach set-up of the holder a0 toward the held a1: the end heading, the approach length (6,
// or 10 for a counter-seize), the glide toward the hold position of the kind, the turn per frame
// and the approach animation; +0x2E counts the approach from 0.
void func_8013B238(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView x{reg32(ctx->r4)}, o{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x58);
    const HandlerFrame f(rdram, ctx, x, o);
    const std::uint32_t record = frame.at(0x18), offset = frame.at(0x28), target = frame.at(0x38),
                        base = frame.at(0x48);
    f.call_routine(func_8013F880, x + sf::reference_point, o + sf::reference_point, record);
    f.put32(x, sf::goal_heading, f.u32(record, 12));
    float l = lwf(rdram, record + 8);
    f.put16(x, sf::turn_frames, 6);
    const std::uint32_t w = seize_word(f, x);
    const bool behind = (w & zb::from_behind) != 0;
    std::int32_t id = no_animation;
    if ((w & zb::kind_plain) != 0) {
        id = behind ? 7006 : 6989;
        l = behind ? 53.5f : 73.5f;
    }
    if ((w & zb::kind_pressed) != 0) {
        id = 7018;
        if (behind) {
            f.put32(x, sf::goal_heading, f.u32(o, sf::heading));
            l = 30.0f;
        } else {
            f.put32(x, sf::goal_heading, static_cast<std::uint32_t>(turned(f, f.heading(o))));
            l = f32_from_bits(0x42903333u);
            id = 7011;
        }
    }
    if ((w & zb::kind_held_low) != 0) {
        const std::int16_t side = f.s16(o, sf::ring_quarter);
        f.put16(x, sf::target_code, side);
        l = 76.0f;
        f.put32(x, sf::goal_heading, lw(rdram, ring_side_headings + 4u * static_cast<std::uint32_t>(side)));
        id = 7022;
    }
    if ((w & zb::kind_holder_low) != 0) {
        const std::int16_t side = f.s16(x, sf::ring_quarter);
        f.put16(x, sf::target_code, side);
        f.put16(o, sf::target_code, side);
        f.put32(x, sf::goal_heading, f.u32(x, sf::heading));
        id = 7043;
    }
    if ((w & zb::counter) != 0) {
        l = 80.0f;
        id = 7089;
        f.put16(x, sf::turn_frames, 10);
    }
    if ((w & zb::joined) != 0) {
        const bool x_long = (f.profile_style(x) & w & zb::held_long) != 0;
        const bool o_styled = (f.profile_style(o) & sz::style::grappler) != 0;
        id = x_long ? (o_styled ? 7076 : 7074) : (o_styled ? 7072 : 7070);
    }
    if ((w & zb::kind_holder_low) != 0) {
        swf(rdram, x + sf::step_vector, 0.0f);
        swf(rdram, x + sf::step_vector[2], 0.0f);
    } else {
        std::uint32_t from = (o + sf::reference_point).address();
        if ((w & zb::kind_held_low) != 0) {
            f.call_routine(func_800F9598, o, base);
            from = base;
        }
        swf(rdram, offset, 0.0f);
        swf(rdram, offset + 4, 0.0f);
        swf(rdram, offset + 8, l);
        f.call_routine(func_8013FE30, from, offset, static_cast<std::uint32_t>(turned(f, f.s32(x, sf::goal_heading))),
                       target);
        f.call_routine(func_800F9538, x, target, sext(f.s16(x, sf::turn_frames)));
        f.call_routine(func_800F955C, x);
    }
    set_approach_turn(f, x);
    start_chosen(f, x, id, 2);
    f.put16(x, sf::work_counter, 0);
}

// Approach set-up of the held participant a0 by its holder a1's hold kind: end heading, length,
// glide (only the kind of a low holder moves it), turn per frame and the animation.
void func_8013B4F4(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView x{reg32(ctx->r4)}, h{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x48);
    const HandlerFrame f(rdram, ctx, x, h);
    const std::uint32_t offset = frame.at(0x18), target = frame.at(0x28);
    f.put16(x, sf::turn_frames, 6);
    const std::uint32_t w = seize_word(f, h);
    const bool behind = (w & zb::from_behind) != 0;
    const std::int32_t holder_end = f.s32(h, sf::goal_heading);
    const auto face = [&](bool same) {
        f.put32(x, sf::goal_heading, static_cast<std::uint32_t>(same ? holder_end : turned(f, holder_end)));
    };
    std::int32_t id = no_animation;
    if ((w & zb::kind_plain) != 0) {
        id = behind ? 7007 : 6990;
        face(behind);
    }
    if ((w & zb::kind_pressed) != 0) {
        id = behind ? 7019 : 7012;
        face(behind);
    }
    if ((w & zb::kind_held_low) != 0) {
        id = 7023;
        face(false);
        f.call_routine(func_800F9598, x, x + sf::position);
    }
    if ((w & zb::kind_holder_low) != 0) {
        face(false);
        id = 7044;
        swf(rdram, offset, 0.0f);
        swf(rdram, offset + 4, 0.0f);
        swf(rdram, offset + 8, 82.5f);
        f.call_routine(func_8013FE30, h + sf::position, offset,
                       static_cast<std::uint32_t>(turned(f, f.s32(x, sf::goal_heading))), target);
        f.call_routine(func_800F9538, x, target, sext(f.s16(x, sf::turn_frames)));
    }
    if ((w & zb::counter) != 0) {
        id = 7090;
        face(false);
        f.put16(x, sf::turn_frames, 10);
    }
    if ((w & 0x80C80u) != 0) {
        f.call_routine(func_800F955C, x);
    }
    if ((w & zb::joined) != 0) {
        id = f.animation(h) + 1;
    }
    set_approach_turn(f, x);
    start_chosen(f, x, id, 2);
}

// One approach frame of the holder of the ActionContext a0: glides and turns (and keeps to the
// held one in the plain hold) while +0x2E is below the length; v0 = 1 on the frame it ends, with
// the end heading and the hold time in +0x2E.
void func_8013B6FC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    if (f.s16(f.a, sf::work_counter) < f.s16(f.a, sf::turn_frames)) {
        f.call_routine(func_80142BE0, f.a, f.a + sf::step_vector);
        f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
        if ((seize_word(f, f.a) & zb::kind_plain) != 0) {
            f.partner_step(f.a, f.o, 0, sixteen);
        }
        f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) + 1);
        set_result32(ctx, 0);
        return;
    }
    f.put32(f.a, sf::heading, f.u32(f.a, sf::goal_heading));
    f.put16(f.a, sf::work_counter, static_cast<std::int32_t>(f.call_routine(func_8013B7BC, f.a, f.o)));
    set_result32(ctx, 1);
}

// Hold time of the holder a0 over a1: 90 frames when a1 is charged or boosted, else 210 for a
// long-held seize and 150 otherwise.
void func_8013B7BC(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView x{reg32(ctx->r4)}, o{reg32(ctx->r5)};
    std::uint32_t v = 150;
    if ((lbu(rdram, o + sf::meter_state) & 0x0Cu) != 0) {
        v = 90;
    } else if ((lw(rdram, x + sf::flag_word) & zb::held_long) != 0) {
        v = 210;
    }
    set_result32(ctx, v);
}

// Walking while holding, ActionContext a0 and the holder's hold record a1: opens once a direction
// has been held on 7 frames in a row (and walks from that frame on); the plain hold walks forward
// or backward at 2.0 or turns the pair 45 a frame, the side holds step along their side line.
void func_8013B7F0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x38);
    const HandlerFrame f(rdram, ctx);
    const std::uint32_t r = reg32(ctx->r5);
    const std::uint16_t held = f.held();
    if (!f.has16(f.a, sf::action_options, 0x0002)) {
        const std::uint16_t n =
            (held & 0x0F00u) != 0 ? static_cast<std::uint16_t>(f.u16(f.a, sf::glide_counter) + 1) : 0;
        f.put16(f.a, sf::glide_counter, n);
        if (n >= 7) {
            f.or16(f.a, sf::action_options, 0x0002);
        }
        if (!f.has16(f.a, sf::action_options, 0x0002)) {
            return;
        }
    }
    const std::uint32_t w = seize_word(f, f.a);
    const std::uint32_t v = frame.at(0x18), offset = frame.at(0x28);
    swf(rdram, v, 0.0f);
    swf(rdram, v + 4, 0.0f);
    swf(rdram, v + 8, 0.0f);
    if ((w & zb::kind_plain) != 0) {
        const std::uint32_t c = f.call_routine(func_80144340, held);
        float s = 0.0f;
        if (c != 0) {
            const std::int32_t d = f.angle_diff(f.heading(f.a), f.s32(direction_heading_table + 4u * c, 0));
            if (abs_s32(d) < 228) {
                s = 2.0f;
            } else if (abs_s32(d) >= 1821) {
                s = -2.0f;
            } else {
                const std::int32_t k = d >= 0 ? 45 : -45;
                f.set_heading(f.a, f.angle_sum(f.heading(f.a), k));
                f.set_heading(f.o, f.angle_sum(f.heading(f.o), k));
                f.put32(r, 0x0C, static_cast<std::uint32_t>(f.angle_sum(f.s32(r, 0x0C), k)));
            }
        }
        swf(rdram, offset, 0.0f);
        swf(rdram, offset + 4, 0.0f);
        swf(rdram, offset + 8, lwf(rdram, r + 4));
        f.call_routine(func_8013FE30, f.o + sf::position, offset, f.u32(r, 0x0C), offset);
        f.put32(f.a, sf::position[0], f.u32(offset, 0));
        f.put32(f.a, sf::position[2], f.u32(offset, 8));
        f.call_routine(func_8013F7B8, static_cast<std::uint32_t>(f.heading(f.a)), bits_of(s), v);
        f.call_routine(func_80142BE0, f.a, v);
        f.call_routine(func_80142BE0, f.o, v);
        f.put32(f.a, sf::motion_result, f.partner_step(f.a, f.o, 0, fb::four));
        return;
    }
    if ((w & 0x600u) == 0) {
        return;
    }
    const bool held_low = (w & zb::kind_held_low) != 0;
    const SlotView side_of = held_low ? f.o : f.a;
    const std::int16_t z = f.s16(side_of, sf::ring_quarter);
    if (z == 0 && lbu(rdram, match_type_byte) == 4) {
        return;
    }
    const auto step = [&](bool back) {
        const float sign = back ? -1.0f : 1.0f;
        switch (z) {
        case 0: swf(rdram, v, 2.0f * sign); break;
        case 1: swf(rdram, v + 8, -2.0f * sign); break;
        case 2: swf(rdram, v, -2.0f * sign); break;
        case 3: swf(rdram, v + 8, 2.0f * sign); break;
        default: break;
        }
    };
    const auto zi = static_cast<std::uint32_t>(static_cast<std::int32_t>(z));
    if ((held & lhu(rdram, hold::side_walk_masks + 2u * zi)) != 0) {
        step(false);
    }
    if ((held & lhu(rdram, hold::side_walk_back_masks + 2u * zi)) != 0) {
        step(true);
    }
    f.call_routine(func_80142BE0, f.a, v);
    f.call_routine(func_80142BE0, f.o, v);
    if (held_low) {
        f.partner_step(f.o, f.a, 0, fb::four);
    } else {
        f.partner_step(f.a, f.o, 0, fb::four);
    }
}

// One approach frame of the held participant a0 under its holder a1, after +0x2E was counted:
// v0 = 1 once +0x2E has passed the length (end heading set), else 0 after a turn (and, for a
// low holder's kind, a glide step).
void func_8013BBFC(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx, a, b);
    if (f.s16(a, sf::work_counter) > f.s16(a, sf::turn_frames)) {
        f.put32(a, sf::heading, f.u32(a, sf::goal_heading));
        set_result32(ctx, 1);
        return;
    }
    if ((seize_word(f, b) & zb::kind_holder_low) != 0) {
        f.call_routine(func_80142BE0, a, a + sf::step_vector);
    }
    f.set_heading(a, f.angle_sum(f.heading(a), f.s32(a, sf::turn_step)));
    set_result32(ctx, 0);
}

// Hold timer and input of the holder, ActionContext a0: v0 = 2 when the hold time ran out (a
// newly pressed 0x10 or a halted match ends it at once; the let-go animation starts), 1 when a
// follow-up is asked for (a press of 0xC02D, or the stick with a meter-2 bit), else 0.
void func_8013BC68(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    if (f.halted()) {
        f.put16(f.a, sf::work_counter, 0);
    }
    if ((f.pressed() & 0x10u) != 0) {
        f.put16(f.a, sf::work_counter, 0);
    }
    f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) - 1);
    const std::uint32_t w = seize_word(f, f.a);
    if (f.s16(f.a, sf::work_counter) < 0) {
        const bool behind = (w & zb::from_behind) != 0;
        std::int32_t id = no_animation;
        if ((w & zb::kind_plain) != 0) {
            id = behind ? 7008 : 6991;
        }
        if ((w & zb::kind_pressed) != 0) {
            id = behind ? 7020 : 7013;
        }
        if ((w & zb::kind_held_low) != 0) {
            id = 7024;
        }
        if ((w & zb::kind_holder_low) != 0) {
            id = 7045;
        }
        start_chosen(f, f.a, id, 1);
        set_result32(ctx, 2);
        return;
    }
    if (f.stick() != 0 && (w & (zb::charged | zb::boosted)) != 0) {
        f.or32(f.a, sf::flag_word, zb::stick_follow);
        set_result32(ctx, 1);
        return;
    }
    set_result32(ctx, (f.pressed() & 0xC02Du) != 0 ? 1 : 0);
}
