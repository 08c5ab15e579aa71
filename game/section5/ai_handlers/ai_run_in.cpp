// 3D play overlay: the computer participant's run-in strike. It backs away from a close
// opponent, presses C-down while it prepares a move and that move's reach, and on the decision
// frame of its run (situation 2, action frame 2) presses the move when the opponent is within
// reach, or otherwise may press all four directions or hold R.
#include "ai_handler.h"

#include "tvn2/play/ai_movement.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;

// The run-in strike: phase 0 backs away, phase 1 prepares (a move of list 6, or 7 against an
// opponent with +0x6D bit 3, unless the self carries without its key-move flag: then B with the
// reach of record 14), phase 2 follows the run to the strike; situation 4 hands over to 132.
void func_80117A6C(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        if (h.seen() < h.f64(run_in::back_away)) {
            h.hold(h.u16(run_in::back_buttons + 2u * (h.opponent_zone() & 3u)));
        } else {
            h.to_phase(1);
        }
        break;
    case 1: {
        h.hold(pad::c_down);
        float reach;
        if (h.key_flag() || !h.bit8(h.s, sf::carrying, 0x01)) {
            StackFrame frame(ctx, 0x20);
            const std::uint32_t key_at = frame.at(0x10);
            sw(rdram, key_at, 0);
            const std::uint32_t list = h.bit8(h.o, sf::press_bits, 0x08) ? 7u : 6u;
            h.prepare(static_cast<std::uint16_t>(h.c(func_8010F3CC, 1, list, key_at)));
            reach = h.reach_of(h.s32(key_at));
        } else {
            h.prepare(pad::b);
            reach = h.reach_of(14);
        }
        swf(rdram, run_in::reach, reach);
        h.to_phase(2);
        break;
    }
    case 2:
        switch (h.own()) {
        case 4: h.set(132); break;
        case 5:
        case 8: break;
        case 2:
            if (h.frame_of(h.s) != 2) {
                break;
            }
            if (h.f64(run_in::margin) + static_cast<double>(h.f32(run_in::reach)) > static_cast<double>(h.ground())) {
                h.hold(h.prepared());
            } else if (!h.opponent_in(21, 31) && h.chance(h.skill()) && h.seen() > h.f64(run_in::far)) {
                if (h.bit8(h.s, sf::carrying, 0x01) && h.u8(rating::b38) == 3) {
                    h.press(pad::all_directions);
                } else if (h.chance(500)) {
                    h.press(pad::all_directions);
                } else {
                    h.hold(pad::r);
                }
            }
            break;
        default: h.end(); break;
        }
        break;
    default: break;
    }
}
