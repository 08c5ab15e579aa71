// 3D play overlay: the press contest of a pair. Both members glide into position the way a hold
// does, then loop their contest animations while each counts its own presses; the initiator owns
// the 30-frame clock and, once it has run out, picks the result animations by meter 2. At the end
// the participant with more presses (the initiator on a tie) takes move 153 and leads the pair
// 104/105. The partner's last step starts that pair with itself leading whatever the counts are,
// so a partner that reaches it first leads.
#include "../handler_frame.h"
#include "seize_flags.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace sz = tvn2::play::seize;
namespace zb = tvn2::play::seize::bit;

namespace {

constexpr std::uint32_t sixteen = 0x41800000u; // f32 16.0
constexpr std::int16_t contest_frames = 30;

// The initiator's contest bits in its +0x2BA.
constexpr std::uint16_t time_up = 0x01, result_known = 0x02, show_result = 0x04, initiator_lower = 0x08;

void count_press(const HandlerFrame& f) {
    f.call_routine(func_80144020_s5, f.a, f.pressed(), 2);
}
void reset_presses(const HandlerFrame& f) {
    f.call_routine(func_80144020_s5, f.a, 0, 0);
}
void restart_current(const HandlerFrame& f) {
    f.call_routine(func_80140CF8, f.a, sext(f.animation(f.a)), 1);
}

} // namespace

// Initiator of the press contest, ActionContext a0: approach (0-1), contest animation and clock
// (2), pressing (3-4) and the outcome (5).
void func_8013C528(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    const auto bits = [&] { return f.u16(f.a, sf::action_work); };
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        f.call_routine(func_8013B238, f.a, f.o);
        f.advance();
        [[fallthrough]];
    case 1:
        if (f.s16(f.a, sf::work_counter) < f.s16(f.a, sf::turn_frames)) {
            f.call_routine(func_80142BE0, f.a, f.a + sf::step_vector);
            f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
            if (f.has32(f.a, sf::flag_word, zb::kind_plain)) {
                f.partner_step(f.a, f.o, 0, sixteen);
            }
            f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) + 1);
        } else {
            f.put32(f.a, sf::heading, f.u32(f.a, sf::goal_heading));
            f.put16(f.a, sf::work_counter, static_cast<std::int32_t>(f.call_routine(func_8013B7BC, f.a, f.o)));
            f.advance();
        }
        break;
    case 2:
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, 7091, 1);
            reset_presses(f);
            f.put16(f.a, sf::work_counter, contest_frames);
            f.advance();
        }
        break;
    case 3:
        count_press(f);
        f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) - 1);
        if (f.s16(f.a, sf::work_counter) < 0) {
            f.or16(f.a, sf::action_work, time_up);
        }
        if (f.frames_left() > 0) {
            break;
        }
        if ((bits() & time_up) == 0) {
            restart_current(f);
            break;
        }
        {
            f.or16(f.a, sf::action_work, result_known);
            const SlotView lower = f.s16(f.a, sf::meter2) < f.s16(f.o, sf::meter2) ? f.a : f.o;
            if ((f.profile_style(lower) & sz::style::strong_follow) == 0) {
                f.or16(f.a, sf::action_work, show_result);
                if (lower == f.a) {
                    f.or16(f.a, sf::action_work, initiator_lower);
                }
            }
            if ((bits() & show_result) != 0) {
                f.set_animation(f.a, (bits() & initiator_lower) != 0 ? 7094 : 7093, 1);
                f.advance();
            } else {
                f.set_phase(5);
            }
        }
        break;
    case 4:
        count_press(f);
        if (f.frames_left() <= 0) {
            f.advance();
        }
        break;
    case 5: {
        const auto mine = static_cast<std::int32_t>(f.call_routine(func_80144020_s5, f.a, 0, 3));
        const auto theirs = static_cast<std::int32_t>(f.call_routine(func_80144020_s5, f.o, 0, 3));
        if (mine < theirs) {
            f.bind_slot_move(f.o, f.u32(f.k, context_field::opponent), 153);
            f.set_animation(f.a, f.move_animation(f.o, 1), 1);
        } else {
            f.bind_slot_move(f.a, f.own_slot(), 153);
            f.set_animation(f.a, f.move_animation(f.a, 0), 1);
            f.set_animation(f.o, f.move_animation(f.a, 1), 1);
            f.start_paired_actions(f.a, 104, f.o, 105);
        }
        break;
    }
    default: break;
    }
}

// Partner of the press contest, ActionContext a0 (the initiator is a0's opponent): approach
// (0-1), contest animation (2), pressing until the initiator knows the result (3-4), then the
// pair 104/105 with the partner leading (5).
void func_8013C888(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    const auto theirs = [&] { return f.u16(f.o, sf::action_work); };
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        f.call_routine(func_8013B4F4, f.a, f.o);
        f.put16(f.a, sf::work_counter, 0);
        f.advance();
        [[fallthrough]];
    case 1:
        f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) + 1);
        if (f.s16(f.a, sf::work_counter) > f.s16(f.a, sf::turn_frames)) {
            f.put32(f.a, sf::heading, f.u32(f.a, sf::goal_heading));
            f.advance();
        } else {
            if (f.has32(f.o, sf::flag_word, zb::kind_holder_low)) {
                f.call_routine(func_80142BE0, f.a, f.a + sf::step_vector);
            }
            f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
        }
        break;
    case 2:
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, 7092, 1);
            reset_presses(f);
            f.advance();
        }
        break;
    case 3:
        count_press(f);
        if ((theirs() & result_known) != 0) {
            if ((theirs() & show_result) != 0) {
                f.set_animation(f.a, (theirs() & initiator_lower) != 0 ? 7093 : 7094, 1);
                f.advance();
            } else {
                f.set_phase(5);
            }
        } else if (f.frames_left() <= 0) {
            restart_current(f);
        }
        break;
    case 4:
        count_press(f);
        if (f.frames_left() <= 0) {
            f.advance();
        }
        break;
    case 5:
        f.set_animation(f.a, f.move_animation(f.a, 0), 1);
        f.start_paired_actions(f.a, 104, f.o, 105);
        break;
    default: break;
    }
}
