// ActionHandlerTable's rows: the built action handlers at the ids their callers set, the one
// action table the synthetic cartridge and the headless computer match read (the action harness
// of the play tests binds the smaller family of real_action_handlers the same way).
#pragma once

#include "tvn2/game_functions.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/handlers.h"

#include <cstdint>
#include <span>

namespace tvn2_testing {

// Ids of ActionHandlerTable: it ends where the overlay's next table begins.
inline constexpr std::uint32_t action_table_ids = (tvn2::play::counted_offsets - tvn2::play::action_handler_table) / 4;

// A real action handler at the id its callers set.
struct HandlerAt {
    std::int16_t id;
    std::uint32_t vram;
    NativeFunction fn;
};
// The handlers of the standing, walking, ring-edge, strike and grapple families at their ids.
std::span<const HandlerAt> real_action_handlers();

// The action handlers a computer match binds, the one action table the image and the headless
// match read: real_action_handlers() and every other built action handler at the id that it or the
// code starting it sets or tests (strikes, guards, walks, paired moves, holds, carries, group
// moves, struggles, placement moves, zone changes, ring-side moves, lunges, the entry of a new
// participant), each with its reason; the centre pose, which nothing starts, takes the free id 166.
std::span<const HandlerAt> computer_match_action_handlers();
// Action 0, which the participant set-up gives every slot at the match's start, in the image and
// the headless match: the entrance wait, which stands the participant in its entrance pose (and
// takes its joint radii) until play begins, then stands it in action 1.
inline constexpr HandlerAt entrance_wait{0, 0x800F3E88u, func_800F3E88};

} // namespace tvn2_testing
