// 3D play overlay: the computer participants' return-to-command handlers. Each presses L, waits
// through the situation the press leads to and then sets again the command kept in
// `commandArgument`, resuming some kept commands at a later phase. The kept id is not checked
// here: the slot step runs command 0's handler for an id outside the command table.
#include "ai_handler.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace wt = tvn2::play::ai::wait;

namespace {

std::int16_t kept(const Handler& c) {
    return c.s16(c.r, field::command_argument);
}

// Gives up: the kept command is dropped and the command ends.
void give_up(const Handler& c) {
    sh(c.rdram, c.r + field::command_argument, 0);
    c.end();
}

// Sets the kept command k again as the plain setter does (commandArgument keeps k) and starts it
// at `resume`.
void return_to(const Handler& c, std::int16_t k, std::int32_t resume) {
    c.set(k);
    c.to_phase(resume);
}

} // namespace

// Presses L, waits through situation 22 and returns to the kept command (2 resumes at phase 1,
// any other at 0); without situation 22 right after the press it gives up.
void func_8011D1B8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    switch (c.phase()) {
    case 0:
        c.hold(pad::l);
        c.to_phase(1);
        break;
    case 1:
        if (c.own() == 22) {
            c.to_phase(2);
        } else {
            give_up(c);
        }
        break;
    case 2:
        if (c.own() != 22) {
            const std::int16_t k = kept(c);
            return_to(c, k, k == 2 ? 1 : 0);
        }
        break;
    default: break;
    }
}

// Walks toward the opponent until within reach (ending when the opponent has changed action
// since the command was set, but still pushing toward it in that step), presses L, waits through
// situation 56 and returns to the kept command (2 resumes at phase 1, 4 and 5 at phase 4, any
// other at 0); without situation 56 right after the press it gives up.
void func_8011D9B0(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    switch (c.phase()) {
    case 0:
        if (c.ground() < c.f64(wt::return_reach)) {
            c.to_phase(1);
        }
        if (c.u16(c.r, field::opponent_action_at_command) != static_cast<std::uint16_t>(c.action(c.o))) {
            c.end();
        }
        c.hold(c.toward_opponent());
        break;
    case 1:
        c.hold(pad::l);
        c.to_phase(2);
        break;
    case 2:
        if (c.own() == 56) {
            c.to_phase(3);
        } else {
            give_up(c);
        }
        break;
    case 3:
        if (c.own() != 56) {
            const std::int16_t k = kept(c);
            const auto u = static_cast<std::uint16_t>(k);
            return_to(c, k, k == 2 ? 1 : (u == 4 || u == 5 ? 4 : 0));
        }
        break;
    default: break;
    }
}
