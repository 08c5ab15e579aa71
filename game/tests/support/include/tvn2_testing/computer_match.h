// A headless match of computer participants on ActionHarness, shared by the computer-match
// soak and benchmark: the real match flow from its reset (placement, opening, play with its end
// checks and clock, decision, result display), the computer's slot step with every command
// handler of AiCommandHandlerTable at its id, named or free (an id without a row runs the idle
// command's handler, which decides), and the real action handlers at the ids their callers set
// (every other action runs the recording stand-in, which stands again after six steps and notes the
// action in stand_in_ids()); every 300th frame of play puts a participant into the walk, a strike or
// the guarded stance. The set-up and those starts are drawn
// from a seed; a match that has reached its result display starts again from its reset.
#pragma once

#include "tvn2_cartridge_data/action_handlers.h"
#include "tvn2_cartridge_data/computer_match_data.h"

#include "tvn2_cartridge_data/ai_command_handlers.h"
#include "tvn2_testing/action_harness.h"

#include "tvn2/game_functions.h"

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace tvn2_testing {

// The match's action table (computer_match_action_handlers, entrance_wait) and its decision data
// (put_computer_decision_data) are the cartridge's (tvn2_cartridge_data).

// AiCommandTable: every command on the idle command's handler, then the rows of
// AiCommandHandlerTable at named ids over it (their handlers put in the function map, each
// through a trampoline that counts its runs).
void bind_named_command_handlers(std::uint8_t* rdram);
// The vram of the handler that bind_named_command_handlers puts at `command`.
std::uint32_t computer_match_command_vram(std::int32_t command);
// How often the command handler at `vram` ran since the last bind_named_command_handlers.
std::uint64_t command_handler_runs(std::uint32_t vram);

// How a match ended, read on the first frame of its result display: MatchResultFlags, the
// number of result entries, and the match clock of the first entry.
struct MatchEnding {
    std::uint32_t result_flags;
    std::uint16_t entries;
    std::int16_t minutes, seconds;
};

class ComputerMatch : public ActionHarness {
public:
    void TestBody() override {}

    // A fresh fixture and a set-up drawn from `seed`: four computer participants of a placed pool
    // match in random pairs and places (two, where a participant down is out; some matches count
    // down a participant on the ground), carried meters and factors, levels, a time limit of one to
    // three minutes, the random pool, the deciders' chance and pick lists; or, in a quarter of the
    // set-ups, the elimination match of four, without a time limit, which plays on after an
    // elimination until one is left. Ends with `finish`.
    void start(std::uint32_t seed);
    void finish() { TearDown(); }
    // One frame of the match flow; restarts the match once its result has been shown 60 frames.
    void frame();
    // The first rule the state breaks (flow state above 10, meter 2 outside 0..100, meter 1
    // outside 0..255, a related slot word outside -1..3, a command outside the table or on another
    // handler than the one its id names, a position or joint point 1 off the ring: x or z beyond
    // the sides at +-265, or on the floor beyond the farthest point a routine sets one down there,
    // +-528, for a participant
    // standing there on a second frame running, more than a grapple's reach of 235 beyond the
    // floor's edge for any other), or "".
    std::string breach() const;

    std::int32_t flow_state() const;
    std::int32_t command_of(std::uint32_t slot) const;
    using ActionHarness::action_of;
    // Slot k's position along `axis` (0 x, 1 y, 2 z).
    float position_of(std::uint32_t slot, std::uint32_t axis) const;
    int matches_decided() const { return decided_; }
    // Every match that reached its result display, in order.
    const std::vector<MatchEnding>& endings() const { return endings_; }
    using ActionHarness::action_runs;
    using ActionHarness::handler_runs;

private:
    // The strike descriptor in every slot's move table (move 0 naming the paired move), the
    // animation table with the strike marks, and the strike constants (match_move_data.h).
    void put_match_moves();
    // How far out slot k may stand: the sides, or on the floor the farthest set-down point.
    float standing_bound(std::uint32_t k) const;
    // Slot k stands (past its first step) with its position or joint point 1 beyond its bound.
    bool standing_beyond_sides(std::uint32_t k) const;

    std::mt19937 stir_;
    int play_frames_ = 0;
    int display_frames_ = 0;
    int decided_ = 0;
    int standing_beyond_[4] = {}; // frames running on which standing_beyond_sides held
    std::vector<MatchEnding> endings_;
};

} // namespace tvn2_testing
