// 3D play overlay: the standing action's handler. Every step it first handles the situations
// that override input (match states, flags left by the previous action, a lost target, company
// in the ring), then runs the walking step, and offers the frame's input to the idle-state
// command steps in a fixed order until one of them starts an action. It has no phases.
#include "../play_math.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ring_motion.h"

#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;

namespace {

// Runs one participant for one frame as a ladder of checks: once the end-of-match branch is
// passed, the first check that applies starts an action or sets flags and returns, so what follows
// can rely on the earlier ones having failed. The context's input fields are shared by the whole
// ladder, and blanking them partway mutes everything later. The walking step then yields a word
// whose low and high halves drive two groups of command steps, and a last group needs only the
// context.
constexpr std::uint32_t company_sound = 1;

void or16(std::uint8_t* rdram, FieldAt<2> at, std::uint16_t bits) {
    sh(rdram, at, static_cast<std::uint16_t>(lhu(rdram, at) | bits));
}

// Blanks the context itself, so every later reader in this frame sees no buttons and no stick.
void clear_input(std::uint8_t* rdram, std::uint32_t k) {
    sh(rdram, k + xf::held, 0);
    sh(rdram, k + xf::pressed, 0);
    sw(rdram, k + xf::stick, 0);
}

// True when every other slot (in use or not) stands in class 2 with +0x68 bit 0, its input live
// and an action other than 167.
bool all_company(const std::uint8_t* rdram, SlotView a) {
    const std::int16_t own = lh(rdram, a + sf::slot_number);
    for (std::int32_t i = 0; i < slot_count; ++i) {
        if (i == own) {
            continue;
        }
        const RecordAt<ActorSlot> s = actor_slot(static_cast<std::uint32_t>(i));
        // Pool bit 0 is the bit that makes the handler below blank a participant's input.
        if ((lhu(rdram, s + sf::state_flags) & 0x20u) == 0 || (lhu(rdram, s + sf::result_flags) & 1u) == 0 ||
            (lbu(rdram, s + sf::pool_bits) & 1u) != 0 || lh(rdram, s + sf::action) == 167) {
            return false;
        }
    }
    return true;
}

} // namespace

// Standing handler of the ActionContext a0.
void func_800F3F64(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const SlotView a{lw(rdram, k + xf::actor)};
    StackFrame frame(ctx, 0x28);
    // Read anew at each use, because the routines called in between and the handler itself can
    // change the flags.
    const auto state = [&] { return lhu(rdram, a + sf::state_flags); };
    const auto set_action = [&](std::uint32_t id) { call(rdram, ctx, func_800F8F34, a, id); };
    const auto turn = [&] {
        if ((state() & 0x68u) != 0) {
            call(rdram, ctx, func_800F9494, a, lw(rdram, k + xf::heading), 341, 512);
        }
    };
    const auto walk = [&](std::uint32_t buttons) {
        return call(rdram, ctx, func_80142F64, k, buttons, 0, lw(rdram, k + xf::distance));
    };
    const auto step = [&](NativeFunction fn, std::uint32_t w, std::uint32_t mode = 0) {
        return call(rdram, ctx, fn, k, w, mode) != 0;
    };
    const std::uint32_t mode_word = lw(rdram, match_mode_word);

    or16(rdram, a + sf::body_flags, 0x0100);
    if ((lhu(rdram, match_state_flags) & 0x0040u) != 0) {
        // With result bit 0x04 the participant leaves for an action chosen by its class; without
        // it, it only turns and walks with no buttons. The class tests are not exclusive: two
        // class bits would make both calls, in this order.
        if ((lhu(rdram, a + sf::result_flags) & 0x04u) != 0) {
            if ((state() & 0x08u) != 0) {
                set_action(27);
            }
            if ((state() & 0x10u) != 0) {
                // Stored before the action starts, so that its side is already in place.
                sh(rdram, a + sf::target_code, lhu(rdram, a + sf::ring_quarter));
                set_action(120);
            }
            if ((state() & 0x60u) != 0) {
                set_action((mode_word & 0x100u) == 0 ? 135 : 27);
            }
            return;
        }
        turn();
        walk(0);
        return;
    }
    if ((lhu(rdram, a + sf::result_flags) & 0x01u) != 0) {
        or16(rdram, a + sf::result_flags, 0x02);
    }
    // The press is offered here before any blanking below, so this routine sees it even when pool
    // bit 0 is set.
    if (call(rdram, ctx, func_800FA04C, a, lhu(rdram, k + xf::pressed)) != 0) {
        return;
    }
    if ((lhu(rdram, a + sf::result_flags) & 0x01u) != 0) {
        if ((state() & 0x08u) != 0) {
            set_action(152);
            return;
        }
        if ((state() & 0x10u) != 0) {
            sh(rdram, a + sf::target_code, lhu(rdram, a + sf::ring_quarter));
            set_action(119);
            return;
        }
    }
    // Bit 0x10 works once: it is cleared before the test, so a failed test is not repeated until
    // the bit is set again.
    if ((lbu(rdram, a + sf::pool_bits) & 0x10u) != 0) {
        sb(rdram, a + sf::pool_bits, static_cast<std::uint8_t>(lbu(rdram, a + sf::pool_bits) & ~0x10u));
        if (all_company(rdram, a)) {
            or16(rdram, a + sf::result_flags, 0x100);
            call(rdram, ctx, func_80015DC0, company_sound);
            return;
        }
    }
    if (call(rdram, ctx, func_801486E0, a) != 0) {
        set_action(148);
        return;
    }
    const std::uint32_t rule = lw(rdram, match_rule_word);
    // Rule bit 0x100 also needs control bit 0x08, while 0x10000 or 0x200 is enough alone.
    if ((mode_word & 0x04u) != 0 && (state() & 0x20u) != 0) {
        if ((rule & 0x100u) != 0 && (lbu(rdram, a + sf::control) & 0x08u) != 0) {
            set_action(135);
            return;
        }
        if ((rule & 0x10200u) != 0) {
            set_action(135);
            return;
        }
    }
    if ((lbu(rdram, a + sf::control) & 3u) != 0 && call(rdram, ctx, func_80133A6C, a) == 0) {
        if ((state() & 0x08u) != 0) {
            set_action(168);
            return;
        }
        if ((state() & 0x10u) != 0) {
            sh(rdram, a + sf::target_code, lhu(rdram, a + sf::ring_quarter));
            set_action(119);
            return;
        }
    }
    if ((lbu(rdram, a + sf::pool_bits) & 1u) != 0) {
        clear_input(rdram, k);
    }
    if ((mode_word & 0x400u) != 0 && (state() & 0x20u) != 0 && (lhu(rdram, a + sf::result_flags) & 0x01u) == 0) {
        or16(rdram, a + sf::state_flags, 0x0001);
        or16(rdram, a + sf::result_flags, 0x10);
        clear_input(rdram, k);
    }
    // Reached only when no check above returned; aim becomes "none" and the countdown reads as -1
    // when signed.
    sh(rdram, a + sf::escape_step, 0);
    sh(rdram, a + sf::repeat_count, 0);
    sw(rdram, a + sf::aim, 0xFFFFFFFFu);
    sh(rdram, a + sf::countdown, 0xFFFF);
    turn();
    call(rdram, ctx, func_801308E0, a, 1);
    call(rdram, ctx, func_801309F4, a, 1);
    call(rdram, ctx, func_80148884, a);
    call(rdram, ctx, func_800FBEF8, a);
    // Held is read after both blanking spots, so a muted participant walks with 0.
    const std::uint32_t w = walk(lhu(rdram, k + xf::held));
    if (call(rdram, ctx, func_8014E4A0, k) != 0) {
        return;
    }
    sw(rdram, a + sf::motion_result, w);
    const std::uint32_t low = w & 0xFFFFu, high = w >> 16;
    // The order is the priority: the first step that returns nonzero ends the frame and the rest
    // are not called.
    if (low != 0) {
        if (step(func_8014DF78, low, 1) || step(func_8014EABC, low) || step(func_8014DC30, low) ||
            step(func_8014E198, low)) {
            return;
        }
    } else {
        // With no low half the step still runs, in mode 0, and its result is ignored so the later
        // groups get their turn.
        step(func_8014DF78, 0, 0);
    }
    if (high != 0) {
        if (step(func_8014E570, high) || step(func_8014E6C8, high) || step(func_8014E784, high) ||
            step(func_8014E81C, high) || step(func_80150F8C, high)) {
            return;
        }
    }
    for (const NativeFunction fn : {func_8014E948, func_8014F1F0, func_8014EFE4, func_8014ED54, func_8014F3AC,
                                    func_8014F6C8, func_8014F8AC, func_8014F820}) {
        if (call(rdram, ctx, fn, k) != 0) {
            return;
        }
    }
}
