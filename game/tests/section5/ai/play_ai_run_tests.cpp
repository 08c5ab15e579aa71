// Headless runs on the real per-slot control with the computer's slot step, the real action step
// and standing handler: a pad participant against a computer participant for 1,800 frames, and
// two computer participants with the real decision routine, situation routines, deciders and the
// real handlers of the actions they reach for 3,600 frames.
// Faked in the first: the idle command's handler (it sets the next command of a script) and the
// command handlers (recording fakes that press the script's buttons); in the second the command
// handlers not built yet (fakes that press nothing), the built ones running at the ids their
// callers set. Actions without a handler of their own stand again after six steps.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_stances.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2_cartridge_data/ai_command_handlers.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/computer_match.h"
#include "tvn2_testing/fake_routines.h"
#include "tvn2_testing/handler_fakes.h"
#include "tvn2_testing/play_data.h"

#include "quorix/sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::FakeRoutines;
using tvn2_testing::Pad;
namespace sf = tvn2::play::slot_field;
namespace af = tvn2::play::ai::field;
namespace cf = tvn2::play::control_field;

constexpr std::uint32_t right_handler = 0x81E00040u, left_handler = 0x81E00044u, idle_handler = 0x81E00048u;
constexpr std::int32_t right = 40, left = 41; // the script's two commands

// The decisions so far, and what the command handlers pressed in the current frame.
std::vector<int> decisions;
std::uint16_t pressed_now = 0;
int frame_now = 0;

// The idle command's stand-in: the next command alternates between the script's two.
void decide(std::uint8_t* rdram, GuestContext* ctx) {
    decisions.push_back(frame_now);
    call(rdram, ctx, func_8010D374, static_cast<std::uint32_t>(decisions.size() % 2 == 1 ? right : left));
}

class PlayAiRun : public tvn2_testing::ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        decisions.clear();
        use_slots(2);
        set_stand_ins(0x81F10000u, tvn2_testing::stand_after_six_steps);
        set_handler(1, 0x800F3F64u, func_800F3F64);
        place_run_pair(-150.0f, 50.0f);
        write_u8(slot(1) + sf::control, 0x04);

        FakeRoutines& r = FakeRoutines::instance();
        r.reset();
        r.install<right_handler>();
        r.install<left_handler>();
        const auto press = [](std::uint16_t b) {
            return [b](std::uint8_t* m, GuestContext*) {
                sh(m, ai::record(1) + af::buttons_held, b);
                pressed_now = b;
                return 0u;
            };
        };
        r.on_call(right_handler, press(0x0100));
        r.on_call(left_handler, press(0x0200));
        tvn2_testing::put_ai_command_table(rdram, idle_handler);
        write_u32(ai::command_table + 4 * right, right_handler);
        write_u32(ai::command_table + 4 * left, left_handler);
        quorix::add_loaded_function(idle_handler, decide);
    }
    void TearDown() override {
        FakeRoutines::instance().reset();
        ActionHarness::TearDown();
    }

    // Plays `frames` frames, the pad slot pressing nothing; counts frames whose ActorControl
    // differs from what the command handler pressed.
    int play(int frames) {
        int mismatches = 0;
        for (frame_now = 1; frame_now <= frames; ++frame_now) {
            pressed_now = 0;
            frame({Pad{}, Pad{}});
            mismatches += read_u16(actor_control(1) + cf::held) != pressed_now ? 1 : 0;
        }
        return mismatches;
    }
};

TEST_F(PlayAiRun, TheWatchdogHandsOverEvery301FramesAndTheVirtualPadReachesTheControl) {
    EXPECT_EQ(play(1800), 0);
    // A decision in the first frame; then each command runs unchanged until the watchdog ends it
    // on its 301st step, and the idle command decides again in that frame.
    EXPECT_EQ(decisions, (std::vector<int>{1, 302, 603, 904, 1205, 1506}));
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(ai::record(1) + af::command)), left);
    EXPECT_TRUE(loops().empty());
}

TEST_F(PlayAiRun, TwoRunsLeaveEqualGuestMemory) {
    play(1800);
    const auto first = read_bytes(guestos::rdram_base_vram, guestos::game_rdram_size);
    TearDown();
    SetUp();
    play(1800);
    EXPECT_TRUE(read_bytes(guestos::rdram_base_vram, guestos::game_rdram_size) == first);
}

// --- Two computer participants ----------------------------------------------------------------------------

// The commands the two computer slots start, in order: {frame, slot, command}.
struct Started {
    int frame, slot, command;
    bool operator==(const Started&) const = default;
};
std::vector<Started> started;
constexpr std::uint32_t command_fake = 0x81E00050u;
constexpr std::uint32_t command_steps = 20; // steps a faked command runs before it ends
constexpr std::uint32_t stand_in_base = 0x81F10000u;

// The handler that command `c` must run: the one AiCommandHandlerTable names for the id, the
// faked command at an id it names none for; 0 (no handler) for the idle command and ids outside
// the table.
std::uint32_t handler_named_for(std::int32_t c) {
    if (c <= 0 || c >= ai::command_count) {
        return 0;
    }
    for (const tvn2_testing::CommandHandlerAt& h : tvn2_testing::ai_command_handler_table()) {
        if (h.command == c && h.id == tvn2_testing::CommandId::named) {
            return h.vram;
        }
    }
    return command_fake;
}

// The postures the run holds in turn, 200 frames each: the self's four rows against the
// opponent's three columns and no posture of theirs, so that each situation bit comes up; the
// mode byte is 4 in the second half, where the bits without an opponent posture act. A segment
// also starts an action of its own: slot 1 strikes (34) in every third from the second, slot 0
// walks (3) or slot 1 lies down struggling to rise (52) in the next, slot 1 takes the guarded
// stance (79) in every sixth, and slot 0 starts the positioning grapple on slot 1 (73 and 74) in
// the others.
constexpr int segment_frames = 200;
constexpr std::uint16_t own_postures[4] = {0x08, 0x10, 0x20, 0x40};
constexpr std::uint16_t their_postures[4] = {0x08, 0x10, 0x20, 0x80};

// Two computer participants with the real slot step, decision routine, situation routines and
// deciders, and the real handlers of the actions they reach (a stand-in that stands again after six
// steps for any other); the commands of AiCommandHandlerTable at their named ids run their
// handlers, every other command other than the idle one a fake that presses nothing and ends the
// command after 20 steps. A command starts when the record's command changes to it.
class PlayAiTwoComputers : public tvn2_testing::ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::handler_fake_table());
        started.clear();
        tvn2_testing::stand_in_ids().clear();
        use_slots(2);
        set_stand_ins(stand_in_base, tvn2_testing::recording_stand_in);
        for (const tvn2_testing::HandlerAt& h : tvn2_testing::real_action_handlers()) {
            set_handler(h.id, h.vram, h.fn);
        }
        place_run_pair(-60.0f, 40.0f);
        // The window handlers turn to the opponent over animation 7539, which has frames in any
        // image (the program stops on one without); every other animation reads as empty.
        animations().add({.id = 7539, .length = 12});
        for (std::uint32_t k = 0; k < 2; ++k) {
            write_u8(slot(k) + sf::control, 0x04);
        }
        for (std::uint32_t k = 0; k < 2; ++k) {
            run(func_800FBFA0, {k});
            write_u32(ai::record(k) + af::skill, 500);
        }
        // The deciders' chance tables and pick lists: each word is an end entry (-1, which as a
        // chance never passes) whose command goes round a few named ones by address, so that
        // each list picks its own command.
        static constexpr std::uint16_t picks[] = {1, 6, 13, 23, 24, 29, 36, 42, 43, 45, 52, 98, 111, 124, 132};
        constexpr std::uint32_t first_table = ai::stances::low::press_chances; // the lowest of them
        for (std::uint32_t a = first_table; a < ai::command_table; a += 4) {
            write_u32(a, 0xFFFF0000u | picks[((a - first_table) / 4) % std::size(picks)]);
        }
        // A pick list that starts between two words would read a pick id as its first threshold
        // and the next word's end marker as its command: its first entry is the end entry that
        // comes after it (the command a draw above that threshold gives). The common list, below
        // the words, is one end entry with the reaction (13).
        for (const tvn2_testing::PickList& list : tvn2_testing::computer_pick_lists()) {
            if (list.at < first_table) {
                write_u16(list.at, 0xFFFF);
                write_u16(list.at + 2, picks[2]);
                write_u16(list.at + 4, 0);
            } else if ((list.at & 2u) != 0) {
                write_u16(list.at, 0xFFFF);
                write_u16(list.at + 2, read_u16(list.at + 8));
                write_u16(list.at + 4, read_u16(list.at + 10));
            }
        }
        FakeRoutines& r = FakeRoutines::instance();
        r.reset();
        r.install<command_fake>();
        r.on_call(command_fake, [](std::uint8_t* m, GuestContext*) {
            const std::uint32_t rec = lw(m, ai::current_record);
            const std::uint32_t steps = lw(m, rec + af::phase);
            sw(m, rec + af::phase, steps + 1);
            if (steps + 1 == command_steps) {
                sw(m, rec + af::command, 0); // the command ends: the idle command decides again
            }
            return 0u;
        });
        for (std::int32_t c = 1; c < ai::command_count; ++c) {
            write_u32(ai::command_table + 4u * static_cast<std::uint32_t>(c), command_fake);
        }
        tvn2_testing::bind_ai_command_handlers(rdram, tvn2_testing::CommandIds::named_only);
    }
    void TearDown() override {
        FakeRoutines::instance().reset();
        ActionHarness::TearDown();
    }

    struct Run {
        std::set<std::int16_t> actions;  // every action a participant was in before or after a frame
        std::set<std::int32_t> misbound; // commands left after a frame whose id runs another handler
    };
    Run play(int frames) {
        Run result;
        std::int32_t running[2] = {0, 0};
        for (frame_now = 1; frame_now <= frames; ++frame_now) {
            if (frame_now % segment_frames == 1) {
                const int n = frame_now / segment_frames;
                write_u16(slot(0) + sf::state_flags, own_postures[n % 4]);
                write_u16(slot(1) + sf::state_flags, their_postures[(n / 4 + n) % 4]);
                write_u8(match_type_byte, frame_now > frames / 2 ? 4 : 0);
                if (n % 3 == 1) {
                    set_action(1, 34);
                } else if (n % 6 == 5) {
                    set_action(1, 52, 3);
                    write_u8(slot(1) + sf::posture_copy, 30);
                } else if (n % 3 == 2) {
                    set_action(0, 3);
                } else if (n % 6 == 0) {
                    set_action(1, 79);
                } else {
                    run(func_800F9090, {slot(0), 73, slot(1), 74});
                }
            }
            for (std::uint32_t k = 0; k < 2; ++k) {
                result.actions.insert(action_of(k));
            }
            frame({Pad{}, Pad{}});
            for (std::uint32_t k = 0; k < 2; ++k) {
                result.actions.insert(action_of(k));
                const auto c = static_cast<std::int32_t>(read_u32(ai::record(k) + af::command));
                if (c != running[k] && c != 0) {
                    started.push_back({frame_now, static_cast<int>(k), c});
                }
                running[k] = c;
                if (c != 0 &&
                    (handler_named_for(c) == 0 ||
                     lw(rdram, ai::command_table + 4u * static_cast<std::uint32_t>(c)) != handler_named_for(c))) {
                    result.misbound.insert(c);
                }
            }
        }
        return result;
    }
};

TEST_F(PlayAiTwoComputers, ThreeThousandSixHundredFramesDecideNamedCommandsAndRepeatExactly) {
    const Run result = play(3600);
    int per_slot[2] = {0, 0};
    std::set<int> commands;
    for (const Started& s : started) {
        ++per_slot[s.slot & 1];
        commands.insert(s.command);
        EXPECT_NE(handler_named_for(s.command), 0u) << s.frame << " " << s.command;
    }
    EXPECT_TRUE(result.misbound.empty());
    EXPECT_GE(per_slot[0], 80);
    EXPECT_GE(per_slot[1], 80);
    // The postures and the started actions lead the situation routines and the slot step's
    // reactions to thirteen commands (39 among them once the line-ups run on their handler, 38 once
    // the grapple's curved approach takes its frames).
    EXPECT_EQ(commands, (std::set<int>{1, 13, 23, 34, 36, 38, 39, 43, 45, 64, 111, 115, 133}));
    // Standing, the walk, the strike and the posture settle after it, the down and the rising from
    // it, the guarded stance and the grapple, on their real handlers: no action the run reaches
    // falls to the stand-in.
    EXPECT_EQ(result.actions, (std::set<std::int16_t>{1, 3, 34, 51, 52, 73, 74, 79, 82}));
    EXPECT_TRUE(tvn2_testing::stand_in_ids().empty());
    EXPECT_TRUE(loops().empty());
    const std::vector<Started> first_commands = started;
    const auto first = tvn2_testing::checked_memory(rdram);
    TearDown();
    SetUp();
    play(3600);
    EXPECT_TRUE(started == first_commands);
    EXPECT_TRUE(tvn2_testing::checked_memory(rdram) == first);
}

} // namespace
