// What the computer's situation routines share beyond the deciders' frame: the look-up of the
// self's command history, the chance scaled by the definition's class factor, and the distance
// between two points.
#pragma once

#include "ai_decider.h"

#include "tvn2/play/ai_stances.h"

#include <cstdint>

namespace tvn2::play::ai {

// True when command `c` is among the first `n` entries of the self's command history.
inline bool in_history(const Decider& d, std::int32_t c, std::uint32_t n = command_history_length) {
    return d.c(func_800FCC2C, static_cast<std::uint32_t>(c), n) != 0;
}

// (s16) truncate(chance of `table` by b38 * the class factor of `factors`), in single precision.
inline std::int32_t class_chance(const Decider& d, std::uint32_t table, std::uint32_t factors) {
    const auto k = static_cast<std::int32_t>(d.s8(d.definition(d.s), definition_field::class_index));
    const float f = lwf(d.rdram, factors + 4u * static_cast<std::uint32_t>(k));
    return static_cast<std::int16_t>(trunc_s32(static_cast<float>(d.by_byte(table, rating::b38)) * f));
}

// The horizontal distance from point a to point b, widened for the double constants.
inline double distance_between(const Decider& d, ArgWord a, ArgWord b) {
    return static_cast<double>(call_f0(d.rdram, d.ctx, func_8013F880, a, b, 0));
}

// True when the opponent, which carries the self (+0x70 bit 0), faces the self within 170 units
// while the opponent's situation code is 2.
inline bool carrier_faces_self(const Decider& d) {
    if (!d.bit8(d.o, slot_field::carrying, 0x01) || d.situation() != 2) {
        return false;
    }
    const Decider::Measure m = d.measure(opponent_point, self_point);
    return d.turn(m.heading, d.s32(d.o, slot_field::heading)) < 170;
}

} // namespace tvn2::play::ai
