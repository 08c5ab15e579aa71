// The check that the match HUD's meter bars move with a landed strike, on the game report's
// seconds: the word "hud_meters" holds the meter each panel last drew (panel 0's, the player's, in
// the high byte; panel 1's, the computer's, in the low byte), and "hud_shown" whether the panels
// are drawn. Meter 2, which the bars show, rests at 50; a landed strike takes the struck
// participant's below it and lifts the striker's above it.
#pragma once

#include "stages.h"

#include <cstdint>
#include <optional>

namespace whole_program {

inline constexpr std::uint32_t hud_resting_meter = 50;

class HudMetersMove {
public:
    // Feeds one second of a stage that begins at `start` (a new start forgets what was seen);
    // true from the second on which, with the panels shown, the computer's panel has drawn a
    // meter below the resting 50 after drawing the resting one, that is the bar of the participant
    // the player's strike landed on has moved.
    bool operator()(const Second& now, const Second& start);

private:
    std::uint64_t stage_start_ = ~std::uint64_t{0};
    bool resting_seen_ = false, moved_ = false;
};

} // namespace whole_program
