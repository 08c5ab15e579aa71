// 3D play overlay: the ground game. The counted action lies held while a count is shown every
// 30 frames; presses lower an escape gauge and the action ends when the gauge runs out, by the
// presses or when the count passes 9. The down action goes down, lies, may struggle to rise by
// mashing the hold counter, and leaves for action 82 or 155.
#include "../handler_frame.h"
#include "tvn2/play/handlers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;
namespace fb = tvn2::play::float_bits;

namespace {

// The bit is added to the first id of an animation pair: 7908 + side gives 7908 or 7909. The two
// ids must therefore stay consecutive.
std::uint32_t side(const HandlerFrame& f) {
    return f.u16(f.a, sf::body_flags) & 1u;
}
std::uint16_t msf(const HandlerFrame& f) {
    return lhu(f.rdram, match_state_flags);
}
std::uint32_t mode(const HandlerFrame& f) {
    return lw(f.rdram, match_mode_word);
}

// Runs as phase 5 of func_800F51F8. Both branches work on the work counter that phase 4 loaded;
// once it is below zero, the flags gathered so far choose phase 7 or phase 6.
void count_phase(const HandlerFrame& f) {
    // Phase 4 loads the counter by the same two conditions: a number of presses when scored, 60
    // frames otherwise. If only one of the tests is changed, the counter is read in the wrong unit
    // here.
    const bool scored = (mode(f) & 0x10000u) != 0 && !f.has16(f.a, sf::state_flags, 0x40);
    const bool presses = (f.pressed() & 0xC030u) != 0;
    if (!scored) {
        // move_result is asked only on a frame with a press and option 0x01. Its success marks
        // 0x10 for the ending but does not shorten the wait: the counter still has to run out.
        if (f.has16(f.a, sf::action_options, 0x01) && presses && f.move_result(f.a, 0, 7)) {
            f.or16(f.a, sf::follow_up_flags, 0x10);
        }
        // From 60, the first call leaves 59, the sixtieth 0 and the sixty-first -1, so the wait
        // ends on the sixty-first call.
        f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) - 1);
    } else {
        f.or16(f.a, sf::state_flags, 0x01);
        if (presses) {
            // Several buttons pressed in one frame lower the gauge by one. A gauge of 3 stands at
            // 0 after three such frames and falls below zero on the fourth, which marks 0x10.
            f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) - 1);
            if (f.s16(f.a, sf::work_counter) < 0) {
                f.or16(f.a, sf::follow_up_flags, 0x10);
            }
        }
        const std::int16_t counted = static_cast<std::int16_t>(f.s16(f.a, sf::glide_counter) + 1);
        f.put16(f.a, sf::glide_counter, counted);
        // Frame 30 gives 1, frame 60 gives 2, and frame 300 gives 10, the first value above 9. Bit
        // 0x0008 only skips the call with the number; the count itself goes on.
        if (counted % 30 == 0) {
            const std::int32_t n = counted / 30;
            if ((msf(f) & 0x0008u) == 0) {
                f.call_routine(func_800EEF44, static_cast<std::uint32_t>(n));
            }
            if (n > 9) {
                f.put16(f.a, sf::work_counter, -1);
            }
        }
    }
    if (f.s16(f.a, sf::work_counter) >= 0) {
        return;
    }
    if (f.has16(f.a, sf::state_flags, 0x60) && (mode(f) & 0x100u) == 0) {
        f.or16(f.a, sf::follow_up_flags, 0x10);
    }
    if (!f.has8(f.a, sf::control, 0x08)) {
        f.or16(f.a, sf::follow_up_flags, 0x10);
    }
    if ((mode(f) & 0x10000u) != 0) {
        if ((msf(f) & 0x0048u) != 0 || f.has16(f.a, sf::state_flags, 0x40)) {
            f.or16(f.a, sf::follow_up_flags, 0x10);
        }
    } else if (f.halted()) {
        f.or16(f.a, sf::follow_up_flags, 0x10);
    }
    // The marks set above all use 0x10, which lies in this mask. Phase 7 only lands, while phase 6
    // also plays a sound and sets result flags near its end.
    if (f.has16(f.a, sf::follow_up_flags, 0xB0)) {
        f.set_phase(7);
        f.set_animation(f.a, 7914 + side(f), 6);
    } else {
        f.set_phase(6);
        f.set_animation(f.a, 7912 + side(f), 6);
    }
}

// The struggle of the down action: v0 of the hold counter, the stick and company hold it down.
void struggle(const HandlerFrame& f) {
    f.or16(f.a, sf::state_flags, 0x200);
    f.motion_step(f.a, fb::four, 0, all_joints_but_root);
    const auto held_down = [&] { return f.stick() != 0 && !f.has8(f.a, sf::pool_bits, 0x01); };
    if ((msf(f) & 0x0040u) == 0) {
        if (f.has16(f.a, sf::action_options, 0x02)) {
            // While option 0x02 stands, no press is counted. The frame that finds the opponent's
            // 0x800 gone only clears the option, so presses start to count on the next frame.
            if (!f.has16(f.o, sf::state_flags, 0x800)) {
                f.clear16(f.a, sf::action_options, 0x02);
            }
            return;
        }
        if (f.call_routine(func_80144214, f.a, f.pressed()) == 0) {
            return;
        }
        // func_801497D0 is asked only when the stick does not already hold the participant down.
        // Either refusal puts the press counter back to 0 and leaves the phase at 3, so the
        // struggle goes on.
        if (held_down() || f.call_routine(func_801497D0, f.a) != 0) {
            f.put16(f.a, sf::press_counter, 0);
            return;
        }
        f.start_action_now(f.a, f.has16(f.a, sf::result_flags, 0x01) && f.has16(f.a, sf::state_flags, 0x08) ? 155 : 82);
        return;
    }
    if (f.has16(f.a, sf::result_flags, 0x04)) {
        f.start_action_now(f.a, 82);
    }
    if (f.has16(f.a, sf::result_flags, 0x01)) {
        return;
    }
    if (f.call_routine(func_80144214, f.a, f.pressed()) == 0) {
        return;
    }
    // With match bit 0x0040 set, the stick alone holds the participant down, whatever pool bit
    // 0x01 says.
    if (f.stick() != 0 || f.call_routine(func_801497D0, f.a) != 0) {
        f.put16(f.a, sf::press_counter, 0);
        return;
    }
    f.start_action_now(f.a, 82);
}

} // namespace

// Counted action of the ActionContext a0 (phases 0-7).
void func_800F51F8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    f.motion_step(f.a, fb::two, 0, all_joints_but_root);
    switch (f.phase()) {
    case 0: {
        // Flag 0x08 skips phases 0 and 1, and with them the fall animation, settle, func_801414A0
        // and update flag 0x01.
        if (f.has16(f.a, sf::follow_up_flags, 0x08)) {
            f.rerun_at_phase(f.a, 2);
            return;
        }
        std::uint32_t id = 7899;
        if (!f.has16(f.a, sf::follow_up_flags, 0x04)) {
            std::uint32_t b = 7900;
            if (f.has32(f.a, sf::hit_flags, 0x02 | 0x08)) {
                const SlotView holder{f.u32(f.k, xf::holder_actor)};
                // The table byte is doubled because the ids come in pairs: a byte of 3 gives base
                // 7906, and bit 1 of the body flags then picks 7906 or 7907.
                const std::uint8_t row = lbu(rdram, f.descriptor(holder) + descriptor_field::reaction_class);
                b = 7900 + 2u * lbu(rdram, counted_offsets + row);
            }
            id = b + ((f.u16(f.a, sf::body_flags) >> 1) & 1u);
        }
        f.set_animation(f.a, id, 3);
        f.advance();
        break;
    }
    case 1:
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            f.call_routine(func_801414A0, f.a);
            f.advance();
            f.or16(f.a, sf::update_flags, 0x01);
        }
        break;
    case 2:
        f.or16(f.a, sf::state_flags, 0x01);
        f.set_animation(f.a, f.rest_animation(f.u8(f.a, sf::posture_copy)), 1);
        f.advance();
        break;
    case 3:
        if ((mode(f) & 0x10000u) != 0) {
            if ((msf(f) & 0x000Cu) == 0 && !f.has16(f.a, sf::state_flags, 0x40)) {
                f.call_routine(func_800FBC98, f.a, 1);
            }
        } else {
            f.meter_operation(f.a, 4);
        }
        f.set_animation(f.a, 7908 + side(f), 6);
        f.advance();
        break;
    case 4:
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, 7910 + side(f), 6);
            f.put32(f.a, sf::counted_actions, f.u32(f.a, sf::counted_actions) + 1);
            if ((mode(f) & 0x10000u) != 0 && !f.has16(f.a, sf::state_flags, 0x40)) {
                // The gauge counts presses here, and the glide counter serves as the frame clock
                // of the count. It has to be zeroed before phase 5 starts, or the first number
                // would come at the wrong time.
                f.put16(f.a, sf::work_counter, static_cast<std::int32_t>(f.count_value(f.a, 0, 8)));
                f.put16(f.a, sf::glide_counter, 0);
            } else {
                f.put16(f.a, sf::work_counter, 60);
                if (!f.has16(f.a, sf::follow_up_flags, 0x40) || f.chance(500)) {
                    f.or16(f.a, sf::action_options, 0x01);
                }
            }
            f.advance();
        }
        break;
    case 5: count_phase(f); break;
    case 6:
        if (f.frame() + 2 == f.length(f.a)) {
            f.play_sound(1);
        }
        if (f.frames_left() == 1) {
            f.or16(f.a, sf::result_flags, (mode(f) & 0x10000u) != 0 ? 0x440 : 0x40);
        }
        f.land(0x200);
        break;
    case 7: f.land(0x200); break;
    default: break;
    }
}

// Down action of the ActionContext a0 (phases 0-8).
void func_800F5C34(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0: {
        f.put16(f.a, sf::escape_step, f.s16(f.a, sf::escape_step) + 1);
        f.put8(f.a, sf::hit_chain, 0);
        f.put16(f.a, sf::repeat_count, 0);
        f.put16(f.a, sf::countdown, -1);
        f.put16(f.a, sf::press_counter, static_cast<std::int32_t>(f.count_value(f.a, f.o, 0)));
        if (f.has16(f.a, sf::result_flags, 0x279) && !f.has16(f.a, sf::result_flags, 0x02)) {
            f.put16(f.a, sf::press_counter, 15);
        }
        if (f.has16(f.a, sf::handler_flags, 0x200)) {
            f.clear16(f.a, sf::handler_flags, 0x200);
            f.or16(f.a, sf::handler_flags, 0x100);
            f.or16(f.a, sf::action_options, 0x02);
        }
        f.call_routine(func_80144020_s5, f.a, 0, 0);
        if (!f.has16(f.a, sf::action_options, 0x02) && !f.halted() && !f.has8(f.a, sf::pool_bits, 0x01) &&
            !f.has16(f.a, sf::state_flags, 0x400) && f.call_routine(func_800FB838, f.a) != 0 &&
            f.move_result(f.a, 0, 9)) {
            // Flag 0x100 makes successes alternate: if set, it is cleared and the participant lies
            // as usual; if clear, it is set and option 0x01 sends phase 2 straight to phase 4.
            if (f.has16(f.a, sf::handler_flags, 0x100)) {
                f.clear16(f.a, sf::handler_flags, 0x100);
            } else {
                f.or16(f.a, sf::handler_flags, 0x100);
                f.or16(f.a, sf::action_options, 0x01);
            }
        }
        f.advance();
        [[fallthrough]];
    }
    case 1: {
        f.or16(f.a, sf::state_flags, 0x201);
        const std::uint8_t posture = f.u8(f.a, sf::posture_copy);
        // Postures 20 to 47 are kept; 19 or 48 becomes 46 or 47 by side. The rest animation below
        // reads the field again, so it uses the corrected value.
        if (posture < 20 || posture > 47) {
            f.put8(f.a, sf::posture_copy, 46 + side(f));
        }
        f.set_animation(f.a, f.rest_animation(f.u8(f.a, sf::posture_copy)), 1);
        if (f.has16(f.a, sf::result_flags, 0x01)) {
            f.or16(f.a, sf::result_flags, 0x02);
        }
        f.advance();
        break;
    }
    case 2: {
        f.or16(f.a, sf::state_flags, 0x200);
        if (f.has16(f.a, sf::action_options, 0x01)) {
            f.set_phase(4);
            return;
        }
        const std::uint8_t posture = f.u8(f.a, sf::posture_copy);
        if (posture == 46 || posture == 47) {
            f.set_animation(f.a, posture == 46 ? 8139 : 8140, 6);
        }
        if ((mode(f) & 0x400u) != 0 && f.has16(f.a, sf::state_flags, 0x20) && !f.has16(f.a, sf::result_flags, 0x01)) {
            // The phase is not advanced here, so the test repeats on the next frame and the
            // struggle of phase 3 waits until one of the three conditions changes.
            f.or16(f.a, sf::state_flags, 0x01);
            f.or16(f.a, sf::result_flags, 0x10);
        } else {
            f.advance();
        }
        break;
    }
    case 3: struggle(f); break;
    case 4:
        f.call_routine(func_8014158C, f.a);
        f.advance();
        break;
    case 5:
        f.set_animation(f.a, 7561 + side(f), 6);
        f.advance();
        break;
    case 6:
        f.motion_step(f.a, fb::two, 0, all_joints_but_root);
        f.land(0x200);
        break;
    case 7: {
        // Side 1 takes 7463 whatever the opponent is; on side 0, opponent descriptor flag 0x10
        // takes 7461 instead of 7462. The fallthrough runs the motion step and land on the same
        // frame.
        std::uint32_t id = 7462;
        if (side(f) != 0) {
            id = 7463;
        } else if ((f.descriptor_flags(f.o) & 0x10u) != 0) {
            id = 7461;
        }
        f.set_animation(f.a, id, 6);
        f.advance();
        [[fallthrough]];
    }
    case 8:
        f.motion_step(f.a, fb::two, 0, all_joints_but_root);
        f.land(0x81);
        break;
    default: break;
    }
}
