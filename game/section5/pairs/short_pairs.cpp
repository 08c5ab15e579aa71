// 3D play overlay: three short moves of a participant paired with another one. Each sets its
// move and animation in step 0, runs one positioning step in step 1 and lands with its own end
// flags. The first writes the chained move into the shared move record itself, so the change
// holds for every later use of that move of that table until the move tables are built again.
#include "../handler_frame.h"
#include "seize_flags.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/moves.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace sz = tvn2::play::seize;
namespace zb = tvn2::play::seize::bit;

// Short paired move of the ActionContext a0 with its chained-move rule: from behind after move
// 104, or from the front after another move, it plays its animation + 3 (else + 1) and sets a
// chained move of 73 or 30 in the move record; then it lands with 0x480.
void func_8013D764(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0: {
        const bool after_104 = f.s16(f.a, move_field::index) == 104;
        const bool behind = f.has32(f.a, sf::flag_word, zb::from_behind);
        const std::int32_t k = after_104 == behind ? 3 : 1;
        const auto chained = f.descriptor(f.a) + descriptor_field::kind;
        if (lh(rdram, chained) != 0) {
            if (after_104 && behind) {
                sh(rdram, chained, 73);
            } else if (!after_104 && !behind) {
                sh(rdram, chained, 30);
            }
        }
        f.call_routine(func_800F955C, f.a);
        f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.a) + k)), 2);
        f.advance();
        break;
    }
    case 1: f.land(0x480); break;
    default: break;
    }
}

// Short paired move of the ActionContext a0 on the partner's animation + 1 after a timed
// approach (its first frame in the set-up call); lands with 0x7A00.
void func_8013D880(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        f.place_for_move(f.a, f.o);
        f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.o) + 1)), 2);
        f.advance();
        [[fallthrough]];
    case 1:
        if (f.call_routine(func_80146C28, f.a, 0) == 1) {
            f.advance();
        }
        break;
    case 2: f.land(0x7A00); break;
    default: break;
    }
}

// Short paired move of the ActionContext a0 with the hold approach: move 106 (107 from behind)
// after the approach set-up, whose animation the move's replaces; lands with 0x2400.
void func_8013D954(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        f.call_routine(func_8013B238, f.a, f.o);
        f.bind_slot_move(f.a, f.own_slot(), f.has32(f.a, sf::flag_word, zb::from_behind) ? 107 : 106);
        f.set_animation(f.a, f.move_animation(f.a, 0), 2);
        f.advance();
        [[fallthrough]];
    case 1:
        if (f.call_routine(func_8013B6FC, f.k) == 1) {
            f.advance();
        }
        break;
    case 2: f.land(0x2400); break;
    default: break;
    }
}
