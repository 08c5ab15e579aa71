// What the computer-opponent routines of section 5 share: the current AiRecord and actors the
// slot step leaves in the AI globals, and the one way a command is set (the setters' common
// body, which the command handlers also use when they end or hand over).
#pragma once

#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"

#include <cstdint>

namespace tvn2::play::ai {

inline std::uint32_t current(const std::uint8_t* rdram) {
    return lw(rdram, current_record);
}
inline SlotView self(const std::uint8_t* rdram) {
    return SlotView{lw(rdram, self_actor)};
}
inline SlotView opponent(const std::uint8_t* rdram) {
    return SlotView{lw(rdram, opponent_actor)};
}

// Sets `command` on the current record: phase and the second step word 0, the opponent's action
// id kept, commandFlags bits 0-1 = `how` (bits 2-7 unchanged).
inline void set_command(std::uint8_t* rdram, std::int32_t command, std::uint8_t how) {
    const std::uint32_t r = current(rdram);
    sw(rdram, r + field::command, static_cast<std::uint32_t>(command));
    sw(rdram, r + field::phase, 0);
    sw(rdram, r + field::step2, 0);
    sh(rdram, r + field::opponent_action_at_command, lhu(rdram, opponent(rdram) + slot_field::action));
    sb(rdram, r + field::command_flags,
       static_cast<std::uint8_t>((lbu(rdram, r + field::command_flags) & ~set_by::mask) | how));
}

// The in-place end or hand-over of a command handler: as the plain setter.
inline void hand_over(std::uint8_t* rdram, std::int32_t command) {
    set_command(rdram, command, set_by::plain);
}

// True when bit 15 of the flags of move `m` is set in the MoveDescriptor table `table`. Move
// indexes come from section-5 lists: one outside the table's 548 entries is not marked.
inline bool move_marked(const std::uint8_t* rdram, std::uint32_t table, std::int32_t m) {
    if (m < 0 || m >= static_cast<std::int32_t>(move_entries)) {
        return false;
    }
    return (lw(rdram, table + descriptor_size * static_cast<std::uint32_t>(m) + descriptor_flags) & marked_move) != 0;
}

inline std::int32_t chance(std::uint8_t* rdram, GuestContext* ctx, std::int32_t c) {
    return static_cast<std::int32_t>(call(rdram, ctx, func_801408D8, static_cast<std::uint32_t>(c)));
}
inline std::int32_t draw(std::uint8_t* rdram, GuestContext* ctx) {
    return static_cast<std::int32_t>(call(rdram, ctx, func_8014088C));
}

} // namespace tvn2::play::ai
