// A headless run of the computer's command handlers on the real per-slot control, slot step and
// action step: one computer participant against a scripted opponent for 9,000 frames, every
// handler of AiCommandHandlerTable bound at its ids. The script puts both participants in actions
// scene by scene, so that the self's and the opponent's situation codes step through the ones the
// handlers wait for (the opponent through 1, 2, 13, 15, 37, 38, 53 and 54): first the scenes that
// follow the pressing handlers through their phases, then, for each other command of the table, a
// round of the opponent's situations and a walk of the self's, then the first scenes again with
// the self in the other quarter (the rounds leave the random pool as they found it). Faked: the
// idle command's handler, which starts the scenes' commands in turn, and the action handlers,
// stand-ins that keep each scripted action.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_command_data.h"
#include "tvn2/play/ai_deciders.h"
#include "tvn2/play/ai_movement.h"
#include "tvn2/play/ai_presses.h"
#include "tvn2/play/ai_run_data.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2_cartridge_data/ai_command_handlers.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/play_data.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::Pad;
namespace sf = tvn2::play::slot_field;
namespace af = tvn2::play::ai::field;
namespace cf = tvn2::play::control_field;

constexpr std::uint32_t idle_stand_in = 0x81E00060u;
constexpr std::uint32_t action_stand_ins = 0x81F10000u;
constexpr int run_frames = 9000;

std::vector<std::int32_t> table_commands;
std::vector<struct Scene> script; // the scenes, a round for each other command of the table, the scenes again
std::int32_t scene_command = 0;   // the command the idle stand-in starts in the current scene

// The idle command: the scene's command, if it names one.
void start_scene_command(std::uint8_t* rdram, GuestContext* ctx) {
    if (scene_command != 0) {
        call(rdram, ctx, func_8010D374, static_cast<std::uint32_t>(scene_command));
    }
}

// An action that stays as the script set it.
void keep_action(std::uint8_t*, GuestContext*) {}

// A scene: the self's and the opponent's actions for a number of frames, the command the idle
// command starts in it, and the self's and the opponent's flags that the handlers read (posture
// bits +0x5C, the self's meter state +0x6F and flag word +0x50; the self's move flags tell its
// walking situations apart).
struct Scene {
    std::int16_t self, opponent;
    int frames;
    std::int32_t command;
    std::uint16_t self_state = 0x08, opponent_state = 0x08, self_moves = 0;
    std::uint8_t meter_state = 0;
    std::uint32_t flag_word = 0;
};
// Actions and the situations they give: 1 -> 1, 3 -> 2 (3 with move bit 0x20), 4 -> 4, 7 -> 8,
// 27 -> 48, 53 -> 16, 56 -> 17, 63 -> 22, 76 -> 7, 84 -> 13, 90 -> 37, 91 -> 38, 107 -> 10,
// 108 -> 15, 119 -> 54, 120 -> 53, 122 -> 27, 153 -> 56, 171 -> 64, 176 -> 6. Consecutive scenes
// of one command follow its handler through its phases to its end or hand-over.
const Scene scenes[] = {
    // Line-ups: the walk, the hold and the strike tail.
    {1, 1, 40, 36},
    {120, 7, 15, 36},
    {1, 1, 3, 36},
    {1, 1, 8, 37},
    {3, 1, 8, 37},
    {120, 7, 15, 37},
    {1, 1, 40, 38},
    {120, 7, 10, 38},
    {1, 1, 3, 38},
    {1, 1, 8, 39},
    {3, 1, 8, 39},
    {119, 7, 15, 39},
    {1, 1, 40, 40},
    {1, 1, 8, 41},
    {4, 1, 8, 41},
    {1, 1, 5, 43},
    {3, 1, 5, 43},
    {119, 7, 15, 43},
    {1, 1, 3, 0}, // the strike tails' phases rest on a chance: a second try
    {1, 1, 5, 43},
    {3, 1, 5, 43},
    {119, 7, 15, 43},
    {1, 1, 5, 45},
    {119, 7, 15, 45},
    {4, 1, 5, 45},
    {1, 1, 3, 0},
    {1, 1, 5, 45},
    {119, 7, 15, 45},
    {4, 1, 5, 45},
    {1, 1, 20, 46, 0x08, 0x20},
    {122, 1, 10, 46, 0x08, 0x20},
    {1, 1, 20, 47, 0x08, 0x40},
    {122, 1, 10, 47, 0x08, 0x40},
    {1, 1, 10, 96, 0x08, 0x00},
    {119, 7, 20, 96, 0x08, 0x00},
    {1, 1, 3, 96},
    {1, 1, 3, 0},
    {1, 1, 10, 96, 0x08, 0x00},
    {119, 7, 20, 96, 0x08, 0x00},
    {1, 1, 3, 96},
    {1, 1, 5, 97},
    {3, 1, 15, 97},
    // Button lists and chances.
    {84, 84, 15, 28},
    {90, 1, 5, 28},
    {90, 90, 30, 30, 0x08, 0x08, 0, 0, 1},
    {90, 108, 20, 30},
    {91, 91, 15, 31},
    {1, 1, 3, 31},
    {176, 1, 15, 32},
    {1, 1, 3, 32},
    {3, 3, 15, 33, 0x08, 0x08, 0x20},
    {3, 1, 10, 33},
    {76, 1, 15, 34},
    {108, 13, 10, 34},
    {1, 1, 3, 34},
    {53, 83, 15, 63},
    {56, 1, 10, 63},
    {1, 1, 5, 63},
    // Waits and returns.
    {3, 120, 10, 99},
    {3, 1, 10, 99},
    {122, 1, 10, 99},
    {1, 1, 5, 100, 0x08, 0x08, 0, 0x0C},
    {27, 1, 10, 100, 0x08, 0x08, 0, 0x0C},
    {1, 1, 5, 100, 0x08, 0x08, 0, 0x0C},
    {1, 3, 15, 101},
    {1, 7, 10, 101},
    {1, 1, 3, 0}, // the counter's hold rests on two chances: a second try
    {1, 3, 15, 101},
    {1, 7, 10, 101},
    {1, 121, 10, 102},
    {3, 1, 5, 103},
    {4, 1, 5, 103},
    {3, 1, 5, 103},
    {4, 1, 5, 103},
    {3, 1, 5, 103},
    {107, 1, 5, 103},
    {1, 1, 5, 103},
    {3, 1, 10, 104},
    {4, 1, 5, 104},
    {1, 1, 3, 104},
    {1, 1, 10, 105},
    {171, 7, 15, 105},
    {1, 7, 15, 106, 0x40},
    {1, 1, 5, 129},
    {63, 1, 10, 129},
    {1, 1, 5, 129},
    {1, 1, 5, 131},
    {153, 1, 10, 131},
    {1, 1, 5, 131},
    // Situation 13 itself sets command 28, so 124 and 125 start on the step before it.
    {1, 1, 1, 124, 0x08, 0x08, 0, 0, 0x80},
    {84, 1, 15, 124, 0x08, 0x08, 0, 0, 0x80},
    {1, 1, 3, 124},
    {1, 1, 1, 125, 0x08, 0x08, 0, 0, 0x80},
    {84, 1, 15, 125, 0x08, 0x08, 0, 0, 0x80},
    {1, 1, 3, 125},
    // The opponent through 2, 13, 15, 37, 38, 53 and 54.
    {1, 3, 5, 0},
    {1, 84, 5, 0},
    {1, 108, 5, 0},
    {1, 90, 5, 0},
    {1, 91, 5, 0},
    {1, 120, 5, 0},
    {1, 119, 5, 0},
    // A second try of the zone sequence's strike tail, whose last phase rests on a chance.
    {1, 1, 10, 96, 0x08, 0x00},
    {119, 7, 20, 96, 0x08, 0x00},
    {1, 1, 3, 96},
    // The home-corner walk has no home quarter among the script's places: situation 13 (the slot
    // step's command 28) takes over from it.
    {1, 1, 2, 79},
    {84, 1, 3, 79},
};

class PlayAiCommandRun : public tvn2_testing::ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        use_slots(2);
        set_stand_ins(action_stand_ins, keep_action);
        tvn2_testing::put_ring_motion_constants(rdram);
        put_square_ring(250.0f);
        const float xs[2] = {-30.0f, 30.0f};
        for (std::uint32_t k = 0; k < 2; ++k) {
            put_reference_point(k, xs[k], 10.0f);
            write_f32(slot(k) + sf::position, xs[k]);
            write_f32(slot(k) + sf::position[2], 10.0f);
        }
        write_u8(slot(0) + sf::control, 0x04);
        tvn2::sw(rdram, participant_profile(0) + tvn2::play::profile_field::move_flags,
                 0x880000); // partner specials of the edge walk and run
        write_u32(pool_state, 4321);
        write_u32(pool_increment, 9);
        run(func_800FBFA0, {0});
        write_u32(ai::record(0) + af::skill, 600);
        // Reaches and distances the handlers compare with: their doubles up to the run data's.
        for (std::uint32_t a = ai::s13::point_low; a < ai::run_data::outward_turning; a += 8) {
            guestos::store_f64(rdram, guestos::sign_extend_addr(a), 80.0);
        }
        namespace sc = tvn2::play::ai::scaled_chance;
        namespace rf = tvn2::play::ai::reaction_factor;
        for (const auto& [at, v] :
             {std::pair{rf::slope, 0.01}, std::pair{rf::boost, 1.5}, std::pair{rf::second, 0.5},
              std::pair{sc::low_low, 0.8}, std::pair{sc::low_high, 0.8}, std::pair{sc::middle_low, 0.8},
              std::pair{sc::middle_high, 0.8}, std::pair{sc::boost, 1.5}}) {
            guestos::store_f64(rdram, guestos::sign_extend_addr(at), v);
        }
        write_f32(sc::by_b36, 1.0f);
        write_f32(sc::by_b37, 1.0f);
        write_f32(reach_table + 0x60, 80.0f);
        // The run-in backs away only from an opponent closer than the script's places.
        guestos::store_f64(rdram, guestos::sign_extend_addr(tvn2::play::ai::run_in::back_away), 10.0);

        table_commands.clear();
        script.assign(std::begin(scenes), std::end(scenes));
        std::set<std::int32_t> seen;
        for (const Scene& sc : scenes) {
            if (sc.command != 0 && seen.insert(sc.command).second) {
                table_commands.push_back(sc.command);
            }
        }
        // Every other command of the table: the opponent in an action of each situation in turn (1,
        // 2, 13, 15, 37, 38, 53, 54), then the self walking (2), under one of three posture rows.
        constexpr std::int16_t opponent_actions[] = {1, 3, 84, 108, 90, 91, 120, 119};
        constexpr std::uint16_t postures[] = {0x08, 0x10, 0x20};
        int n = 0;
        for (const tvn2_testing::CommandHandlerAt& h : tvn2_testing::ai_command_handler_table()) {
            if (seen.insert(h.command).second) {
                table_commands.push_back(h.command);
                for (const std::int16_t a : opponent_actions) {
                    script.push_back({1, a, 6, h.command, postures[n % 3]});
                }
                script.push_back({3, 1, 6, h.command, postures[n % 3]});
                ++n;
            }
        }
        script.insert(script.end(), std::begin(scenes), std::end(scenes));
        scene_command = 0;
        tvn2_testing::put_ai_command_table(rdram, idle_stand_in);
        quorix::add_loaded_function(idle_stand_in, start_scene_command);
        tvn2_testing::bind_ai_command_handlers(rdram);
    }

    // The per-mille pool: the SDK seed that picks its slots, its state, increment and values.
    std::vector<std::uint32_t> random_pool() const {
        std::vector<std::uint32_t> out{read_u32(tvn2::random_seed), read_u32(pool_state), read_u32(pool_increment)};
        for (std::uint32_t i = 0; i < pool_size; ++i) {
            out.push_back(read_u16(pool_values + 2 * i));
        }
        return out;
    }
    void put_random_pool(const std::vector<std::uint32_t>& p) {
        write_u32(tvn2::random_seed, p[0]);
        write_u32(pool_state, p[1]);
        write_u32(pool_increment, p[2]);
        for (std::uint32_t i = 0; i < pool_size; ++i) {
            write_u16(pool_values + 2 * i, static_cast<std::uint16_t>(p[3 + i]));
        }
    }

    struct Run {
        std::map<std::int32_t, int> started, finished;   // by command of the table
        std::map<std::int32_t, std::int32_t> last_phase; // the highest phase each command reached
        std::set<std::int32_t> situations_seen;          // the opponent's
        std::vector<Pad> pads;                           // the computer's virtual pad, frame by frame
        int mismatches = 0;                              // frames whose control differs from the record's pad
    };
    Run play(int frames) {
        Run out;
        std::set<std::int32_t> mine(table_commands.begin(), table_commands.end());
        std::size_t scene = 0;
        int left = 0;
        std::vector<std::uint32_t> pool; // the random pool as the rounds found it
        for (int f = 0; f < frames; ++f) {
            if (left == 0) {
                // The rounds leave the random pool as they found it: the second copy of the scenes
                // draws the same however many handlers the rounds run.
                const std::size_t at = scene % script.size();
                if (at == std::size(scenes)) {
                    pool = random_pool();
                } else if (at == script.size() - std::size(scenes) && !pool.empty()) {
                    put_random_pool(pool);
                }
                const Scene& s = script[scene++ % script.size()];
                set_action(0, s.self);
                set_action(1, s.opponent);
                write_u16(slot(0) + sf::move_flags, s.self_moves);
                write_u16(slot(0) + sf::state_flags, s.self_state);
                write_u16(slot(1) + sf::state_flags, s.opponent_state);
                write_u8(slot(0) + sf::meter_state, s.meter_state);
                write_u32(slot(0) + tvn2::play::ai::press_field::flag_word, s.flag_word);
                // The second copy of the scenes stands the self in the other quarter.
                const float x = (scene - 1) % script.size() >= script.size() - std::size(scenes) ? 30.0f : -30.0f;
                put_reference_point(0, x, -x / 3.0f);
                // A new command's scene interrupts the one still running, as another part of the
                // AI would: the idle command starts the scene's command on this frame.
                if (s.command != 0 && s.command != scene_command) {
                    write_u32(ai::record(0) + af::command, 0);
                }
                scene_command = s.command;
                left = s.frames;
            }
            --left;
            const auto before = static_cast<std::int32_t>(read_u32(ai::record(0) + af::command));
            frame({Pad{}, Pad{}});
            const auto after = static_cast<std::int32_t>(read_u32(ai::record(0) + af::command));
            if (after != before && mine.count(before) != 0) {
                ++out.finished[before];
            }
            if (after != before && mine.count(after) != 0) {
                ++out.started[after];
            }

            if (mine.count(after) != 0) {
                auto& p = out.last_phase[after];
                p = std::max(p, static_cast<std::int32_t>(read_u32(ai::record(0) + af::phase)));
            }
            out.situations_seen.insert(static_cast<std::int32_t>(read_u32(ai::record(0) + af::opponent_situation)));
            const Pad p{read_u16(actor_control(0) + cf::held), read_u16(actor_control(0) + cf::pressed),
                        static_cast<std::int8_t>(read_u16(actor_control(0) + cf::stick_x)),
                        static_cast<std::int8_t>(read_u16(actor_control(0) + cf::stick_y))};
            out.mismatches += p.held != read_u16(ai::record(0) + af::buttons_held) ? 1 : 0;
            out.pads.push_back(p);
        }
        return out;
    }
};

TEST_F(PlayAiCommandRun, NineThousandFramesRunEveryHandlerToItsEndAndRepeatExactly) {
    // The run plays the whole script, the second copy of the scenes included.
    int script_frames = 0;
    for (const Scene& s : script) {
        script_frames += s.frames;
    }
    EXPECT_LE(script_frames, run_frames);
    const Run first = play(run_frames);
    for (const std::int32_t c : table_commands) {
        EXPECT_GE(first.started.count(c) ? first.started.at(c) : 0, 1) << "command " << c << " never started";
        EXPECT_GE(first.finished.count(c) ? first.finished.at(c) : 0, 1) << "command " << c << " never ended";
    }
    // The scenes lead these handlers past their first phase, the line-ups and sequences into their
    // strike tails, the two-round wait to its decision and the returns to their kept commands; the
    // rounds lead the edge walks to the level walk (3) and the listed strikes to the strike (3).
    const std::pair<std::int32_t, std::int32_t> reached[] = {
        {28, 1},  {30, 1}, {34, 1}, {36, 5}, {37, 2},  {38, 5},  {39, 2},  {40, 1},  {41, 2},
        {43, 5},  {45, 5}, {96, 3}, {97, 1}, {99, 2},  {100, 1}, {101, 1}, {103, 5}, {129, 2},
        {131, 3}, {4, 3},  {5, 3},  {16, 3}, {118, 3}, {119, 3}, {120, 3},
    };
    for (const auto& [c, p] : reached) {
        EXPECT_GE(first.last_phase.count(c) ? first.last_phase.at(c) : -1, p) << "command " << c;
    }
    for (const std::int32_t s : {1, 2, 13, 15, 37, 38, 53, 54}) {
        EXPECT_EQ(first.situations_seen.count(s), 1u) << "opponent situation " << s;
    }
    EXPECT_EQ(first.mismatches, 0);
    EXPECT_TRUE(loops().empty());
    const auto memory = tvn2_testing::checked_memory(rdram);
    TearDown();
    SetUp();
    const Run second = play(run_frames);
    EXPECT_TRUE(tvn2_testing::checked_memory(rdram) == memory);
    ASSERT_EQ(second.pads.size(), first.pads.size());
    int differ = 0;
    for (std::size_t i = 0; i < first.pads.size(); ++i) {
        const Pad &a = first.pads[i], &b = second.pads[i];
        differ += a.held != b.held || a.pressed != b.pressed || a.stick_x != b.stick_x || a.stick_y != b.stick_y;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(second.started, first.started);
}

} // namespace
