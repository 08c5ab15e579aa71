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

#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/ai_command_handlers.h"

#include "tvn2/game_functions.h"

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace tvn2_testing {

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

// The pick lists the deciders walk, other than the slot step's two: each list's address and the
// number of 6-byte entries that fit before the next table of the data (its last one the end entry).
struct PickList {
    std::uint32_t at, entries;
};
std::span<const PickList> computer_pick_lists();

// The computer's decision data: the skill of each level (200 + 150 per level), the deciders'
// chance tables (every halfword from the low stance's press chances up to the command table a
// command id drawn from `draw`), their pick lists (computer_pick_lists, each ending in its end
// entry, the commands drawn from `draw`) and the difference scale 2.0.
void put_computer_decision_data(std::uint8_t* rdram, std::mt19937& draw);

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
    // the sides at +-265 for a participant standing there on a second frame running, more than a
    // grapple's reach of 235 beyond them for any other), or "".
    std::string breach() const;

    std::int32_t flow_state() const;
    std::int32_t command_of(std::uint32_t slot) const;
    using ActionHarness::action_of;
    // Slot k's position along `axis` (0 x, 1 y, 2 z).
    float position_of(std::uint32_t slot, std::uint32_t axis) const;
    int matches_decided() const { return decided_; }
    // Every match that reached its result display, in order.
    const std::vector<MatchEnding>& endings() const { return endings_; }
    using ActionHarness::handler_runs;

private:
    // The strike descriptor in every slot's move table (move 0 naming the paired move), the
    // animation table with the strike marks, and the strike constants (match_move_data.h).
    void put_match_moves();
    // Slot k stands (past its first step) with its position or joint point 1 beyond the sides.
    bool standing_beyond_sides(std::uint32_t k) const;

    std::mt19937 stir_;
    int play_frames_ = 0;
    int display_frames_ = 0;
    int decided_ = 0;
    int standing_beyond_[4] = {};  // frames running on which standing_beyond_sides held
    std::vector<MatchEnding> endings_;
};

} // namespace tvn2_testing
