// A headless run of the computer participants' strike, press, hand-over, frame-timed and
// situation-13 commands: one computer participant (slot 0) against a scripted opponent whose
// actions step through situations 1, 2, 13, 15, 37, 38, 53 and 54, on the real control step,
// slot step and action step, with the real handlers of the actions the self reaches. The command
// handlers are bound from AiCommandHandlerTable; a scheduler bound to the idle command and to
// every command without a handler sets the next command of a list that goes round this run's.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_command_data.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/ai_command_handlers.h"
#include "tvn2_testing/handler_fakes.h"
#include "tvn2_testing/play_data.h"

#include "quorix/sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::Pad;
namespace sf = tvn2::play::slot_field;
namespace af = tvn2::play::ai::field;
namespace cf = tvn2::play::control_field;

// The commands the scheduler goes round, bound from AiCommandHandlerTable: the strikes, presses,
// hand-overs, frame-timed responses and the situation-13 cycle.
constexpr std::int32_t scheduled[] = {4,  5,  14, 16, 26, 118, 119, 120, 121, 122, 60, 61, 62,
                                      64, 65, 66, 67, 68, 70,  71,  72,  73,  74,  75, 76, 77};

constexpr std::uint32_t scheduler_vram = 0x81E00060u, keep_base = 0x81F20000u, stand_in_base = 0x81F10000u;
constexpr int segment_frames = 40;
// The opponent's script: an action of each situation in turn (1, 2, 13, 15, 37, 38, 53, 54).
constexpr std::int16_t opponent_actions[] = {1, 3, 84, 108, 90, 91, 120, 119};
// The self's posture row, one for each round of the script: the relative-posture bits 0x0001,
// 0x0010 and 0x0100 in turn.
constexpr std::uint16_t own_postures[] = {0x08, 0x10, 0x20};
constexpr int watchdog_steps = 300;

std::size_t next_bound = 0;

// The idle command and every unbound id: the next bound command of the round.
void schedule(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t c = scheduled[next_bound++ % std::size(scheduled)];
    call(rdram, ctx, func_8010D374, static_cast<std::uint32_t>(c));
}
// The opponent's scripted actions last until the script changes them.
void keep(std::uint8_t*, GuestContext*) {}
class PlayAiCommandRun : public tvn2_testing::ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::handler_fake_table());
        next_bound = 0;
        use_slots(2);
        set_stand_ins(stand_in_base, tvn2_testing::stand_after_six_steps);
        for (const tvn2_testing::HandlerAt& h : tvn2_testing::real_action_handlers()) {
            set_handler(h.id, h.vram, h.fn);
        }
        for (const std::int16_t a : opponent_actions) {
            if (a > 3) {
                set_handler(a, keep_base + 4u * static_cast<std::uint32_t>(a), keep);
            }
        }
        place_run_pair(-60.0f, 40.0f);
        write_u8(slot(0) + sf::control, 0x04);
        write_u32(participant_profile(0) + 0x34, 0x880000); // partner specials of the edge walk and run
        // The walk's animation limits name no animation (an empty range in each entry).
        for (std::uint32_t e = 0; e < 2; ++e) {
            write_u16(animation_limit_table + 8 * e, 1);
        }
        run(func_800FBFA0, {0});
        write_u32(ai::record(0) + af::skill, 500);
        tvn2_testing::put_ai_command_table(rdram, scheduler_vram);
        quorix::add_loaded_function(scheduler_vram, schedule);
        tvn2_testing::bind_ai_command_handlers(rdram);
    }

    struct Run {
        std::vector<std::uint64_t> pads;    // slot 0's ActorControl pad each frame
        std::set<std::int32_t> finished;    // bound commands that ended or handed over
        std::set<std::int32_t> outlasted;   // bound commands the watchdog ended
        std::map<std::int32_t, int> starts; // starts of each bound command
        std::map<std::int32_t, int> deepest; // the highest phase a bound command was left in
    };
    Run play(int frames) {
        Run result;
        std::int32_t running = static_cast<std::int32_t>(read_u32(ai::record(0) + af::command));
        int since = 0;
        for (int f = 0; f < frames; ++f) {
            if (f % segment_frames == 0) {
                const int n = f / segment_frames;
                set_action(1, opponent_actions[n % std::size(opponent_actions)]);
                if (n % std::size(opponent_actions) == 0) {
                    const std::uint32_t row = static_cast<std::uint32_t>(n / std::size(opponent_actions)) % 3u;
                    write_u16(slot(0) + sf::state_flags, own_postures[row]);
                }
            }
            frame({Pad{}, Pad{}});
            const std::uint32_t control = actor_control(0);
            result.pads.push_back(static_cast<std::uint64_t>(read_u16(control + cf::held)) << 48 |
                                  static_cast<std::uint64_t>(read_u16(control + cf::pressed)) << 32 |
                                  static_cast<std::uint64_t>(read_u16(control + cf::stick_x)) << 16 |
                                  read_u16(control + cf::stick_y));
            const auto now = static_cast<std::int32_t>(read_u32(ai::record(0) + af::command));
            const auto phase = static_cast<std::int32_t>(read_u32(ai::record(0) + af::phase));
            ++since;
            if (is_bound(now)) {
                result.deepest[now] = std::max(result.deepest[now], phase);
            }
            if (now != running || (phase == 0 && since > 1)) {
                if (is_bound(running)) {
                    (since > watchdog_steps ? result.outlasted : result.finished).insert(running);
                }
                if (is_bound(now) && phase == 0) {
                    ++result.starts[now];
                }
                running = now;
                since = 0;
            }
        }
        return result;
    }
    static bool is_bound(std::int32_t c) { return std::find(std::begin(scheduled), std::end(scheduled), c) != std::end(scheduled); }
};

TEST_F(PlayAiCommandRun, SixThousandFramesRunEveryCommandToItsEndAndRepeatExactly) {
    const Run first = play(6000);
    std::set<std::int32_t> all;
    for (const std::int32_t c : scheduled) {
        all.insert(c);
        EXPECT_GT(first.starts.count(c), 0u) << c;
    }
    EXPECT_EQ(first.finished, all);
    // The edge walks and the listed strikes get past their first steps: to the level walk (3)
    // and to the strike phase (3).
    for (const std::int32_t c : {4, 5, 16, 118, 119, 120}) {
        EXPECT_GE(first.deepest.at(c), 3) << c;
    }

    EXPECT_TRUE(loops().empty());
    const auto memory = tvn2_testing::checked_memory(rdram);
    TearDown();
    SetUp();
    const Run second = play(6000);
    EXPECT_TRUE(second.pads == first.pads);
    EXPECT_TRUE(tvn2_testing::checked_memory(rdram) == memory);
}

} // namespace
