// A headless one-on-one match with a player in it, on the computer match's set-up (its action and
// command handlers, move data and decision data): slot 0 is played from pad 0's PadState, as the
// controller read leaves it from the runtime's samples, through the pad's option record and the
// overlay's command table; slot 1 is played by the computer. The match is a singles match as the
// front end hands one over (a partner-team match whose partners are away), with the tables of
// player_match_data.h, and runs on the real match flow from its reset to its result.
#pragma once

#include "tvn2_testing/computer_match.h"

#include <cstdint>
#include <vector>

namespace tvn2_testing {

// One sample of a pad as the runtime hands it to the game: the N64 buttons held and the stick.
struct PadSample {
    std::uint16_t buttons = 0;
    std::int8_t stick_x = 0, stick_y = 0;
};

class HumanMatch : public ComputerMatch {
public:
    // The match as the front end leaves it: MatchTypeFlags 0x120 with bits 1-3 (slots 1-3 have
    // no controller), slots 2 and 3 away partners, the computer at `level` (0-4), the short time
    // limit, no countdown, and every pad's option record the player's layout. The computer's
    // decision data, the carried meters and the random pool come from `seed`.
    void start_one_on_one(std::uint32_t seed, std::uint16_t level);
    // After start_one_on_one: the computer decides with the synthetic cartridge's decision data
    // (the one a player meets in the shipped program) in place of the data drawn from the seed.
    void use_cartridge_decision_data();
    // One frame: pad 0's PadState from `pad` (held, newly pressed and released against the last
    // frame's sample, the stick), then the match flow. Nothing restarts a match that has ended.
    void frame(const PadSample& pad = {});
    // Frames until the flow reaches `state` or `limit` frames have run with `pad`; true when it
    // reached it.
    bool run_until_state(std::int32_t state, int limit, const PadSample& pad = {});

    // The guest memory the match runs in, to read its records, and its snapshot and restore, so
    // that cases can start from the same frame.
    using ComputerMatch::read_u16;
    using ComputerMatch::read_u32;
    using ComputerMatch::read_u8;
    using ComputerMatch::write_f32;
    using ComputerMatch::write_u16;
    using ComputerMatch::write_u32;
    using ComputerMatch::write_u8;
    std::vector<std::uint8_t> snapshot() const;
    void restore(const std::vector<std::uint8_t>& memory);

    std::int16_t meter1_of(std::uint32_t slot) const;
    // The heading-free distance of slot 0's and slot 1's positions in the ring plane.
    float distance() const;

private:
    std::uint16_t last_buttons_ = 0;
};

} // namespace tvn2_testing
