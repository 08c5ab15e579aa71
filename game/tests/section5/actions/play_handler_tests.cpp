// The action handlers of the 3D play overlay run on the real action step through the harness:
// each handler is registered by its own name at a test id of ActionHandlerTable, every other id
// runs a recording stand-in, and the tests read phases, animations, marks and follow-on actions.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/replay.h"
#include "tvn2/play/reports.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/handler_fakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::ActionHarness;
using tvn2_testing::Pad;
using tvn2_testing::radians_per_unit;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;

constexpr std::int16_t test_id = 200;
constexpr std::uint32_t stand_in_base = 0x81F10000u;

using Entered = tvn2_testing::EnteredAction;
std::vector<Entered>& entered = tvn2_testing::entered_actions();

class PlayHandlers : public ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::handler_fake_table());
        tvn2_testing::put_ring_motion_constants(rdram);
        entered.clear();
        set_stand_ins(stand_in_base, tvn2_testing::log_entered_action);
        use_slots(2);
    }
    // Slot k runs `fn` (registered at the test id, vram from its name) from phase `phase`.
    void start(std::uint32_t k, std::uint32_t vram, NativeFunction fn, std::int16_t phase = 0,
               std::int16_t id = test_id) {
        set_handler(id, vram, fn);
        set_action(k, id, phase);
    }
    std::int16_t s16(std::uint32_t k, std::uint32_t field) const {
        return static_cast<std::int16_t>(read_u16(slot(k) + field));
    }
    std::uint16_t u16(std::uint32_t k, std::uint32_t field) const { return read_u16(slot(k) + field); }
    void put16(std::uint32_t k, std::uint32_t field, std::int32_t v) {
        write_u16(slot(k) + field, static_cast<std::uint16_t>(v));
    }
    void end_animation(std::uint32_t k) { put16(k, sf::frames_left, 0); }
    // Three standing participants along x: 0 at 0 and 1 at 50 overlap, 2 at 300 is far.
    void put_pushing_three() {
        for (const std::uint32_t k : {0u, 1u, 2u}) {
            const float at = k == 0 ? 0.0f : k == 1 ? 50.0f : 300.0f;
            write_u16(slot(k) + sf::state_flags, 0x0008);
            put_reference_point(k, at, 0.0f);
            put_point(slot(k) + sf::position, at, 5.0f, 0.0f);
        }
    }
    // A move effect marks both participants in +0x6F bit 4, which slot k's own step clears first.
    bool effect_applied(std::uint32_t k) const { return (read_u8(slot(k) + sf::meter_state) & 0x10u) != 0; }
    // Meter 2 at 0 outside a timed state: any meter-2 change, even of 0, starts the empty state.
    void clear_meter2(std::uint32_t k) {
        put16(k, sf::meter2, 0);
        write_u8(slot(k) + sf::meter_state, 0);
    }
    bool meter2_changed(std::uint32_t k) const { return (read_u8(slot(k) + sf::meter_state) & 0x01u) != 0; }
    void fill_pool(std::uint16_t value) {
        for (std::uint32_t i = 0; i < pool_size; ++i) {
            write_u16(pool_values + 2u * i, value);
        }
    }
    bool entered_action(std::int16_t k, std::int16_t action, std::int16_t phase) const {
        for (const Entered& e : entered) {
            if (e.slot == k && e.action == action && e.phase == phase) {
                return true;
            }
        }
        return false;
    }
};

// --- Directed move ---------------------------------------------------------------------------------

TEST_F(PlayHandlers, StickDirection2TakesTheTurnAwayBranch) {
    start(0, 0x800F45A0u, func_800F45A0);
    std::vector<std::int16_t> phases;
    const Pad down{0, 0, 0, -80};
    for (int i = 0; i < 4; ++i) {
        end_animation(0);
        update(0, down);
        phases.push_back(phase_of(0));
    }
    EXPECT_EQ(phases, (std::vector<std::int16_t>{7, 8, 2, 3}));
    EXPECT_EQ(s16(0, move_field::index), 231);
    end_animation(0);
    update(0, down);
    EXPECT_TRUE(entered_action(0, 51, 0)); // the second move lands
    EXPECT_EQ(u16(0, sf::handler_flags) & 0x80u, 0x80u);
}

TEST_F(PlayHandlers, CountdownLengthAndFloor) {
    struct Case {
        std::uint8_t length;
        std::int16_t count;
    };
    for (const Case c : {Case{100, 95}, Case{180, 15}, Case{200, 15}}) {
        start(0, 0x800F45A0u, func_800F45A0, 5);
        put16(0, sf::work_counter, 3);
        write_u8(slot(0) + sf::animation_record + animation_field::length, c.length);
        end_animation(0);
        update(0);
        EXPECT_EQ(phase_of(0), 6) << int(c.length);
        EXPECT_EQ(s16(0, sf::work_counter), c.count) << int(c.length);
    }
    // The count passes 0 once (MatchFlags bit 0x001 for the countdown slot) and sticks at -30.
    write_u32(match::first_winner, 0);
    write_u32(replay::match_flags, 0x100);
    write_u16(match_state_flags, 0x0020);
    put16(0, sf::work_counter, 2);
    std::vector<std::uint32_t> flags;
    for (int i = 0; i < 40; ++i) {
        update(0);
        flags.push_back(read_u32(replay::match_flags) & 1u);
        if (i == 0) {
            EXPECT_EQ(flags.back(), 0u);
        }
        if (i == 1) {
            EXPECT_EQ(flags.back(), 1u);
            EXPECT_EQ(read_u16(match_state_flags) & 0x0020u, 0u);
            write_u32(replay::match_flags, 0x100);
        }
    }
    EXPECT_EQ(s16(0, sf::work_counter), -30);
    EXPECT_EQ(read_u32(replay::match_flags) & 1u, 0u);
    EXPECT_EQ(phase_of(0), 6);
}

// --- Down and counted actions ----------------------------------------------------------------------

TEST_F(PlayHandlers, DownActionRunsPhase1WithItsSetUp) {
    start(0, 0x800F5C34u, func_800F5C34);
    put16(0, 0x86, 2);
    update(0);
    EXPECT_EQ(phase_of(0), 2);
    EXPECT_EQ(s16(0, 0x86), 3);
    EXPECT_EQ(read_u8(slot(0) + sf::posture_copy), 46);
    EXPECT_EQ(u16(0, sf::state_flags) & 0x201u, 0x201u);
}

TEST_F(PlayHandlers, CountedActionReachesCount10AndEnds) {
    start(0, 0x800F51F8u, func_800F51F8, 5);
    write_u32(match_mode_word, 0x10000);
    write_u8(slot(0) + 0x6A, 0x08);
    put16(0, sf::work_counter, 1000);
    put16(0, sf::glide_counter, 298);
    update(0);
    EXPECT_EQ(phase_of(0), 5);
    update(0);
    EXPECT_EQ(s16(0, sf::glide_counter), 300);
    EXPECT_EQ(s16(0, sf::work_counter), -1);
    EXPECT_EQ(phase_of(0), 6);
    EXPECT_EQ(s16(0, sf::animation), 7912);
}

TEST_F(PlayHandlers, CountedActionEndsByPressesOrByTime) {
    struct Case {
        std::uint32_t mode;
        std::uint16_t press;
        std::uint16_t side;
        std::int16_t phase, animation;
    };
    for (const Case c : {Case{0x10000, 0x8000, 0, 7, 7914}, Case{0x10000, 0x0010, 1, 7, 7915}, Case{0, 0, 0, 6, 7912},
                         Case{0, 0, 1, 6, 7913}}) {
        start(0, 0x800F51F8u, func_800F51F8, 5);
        write_u32(match_mode_word, c.mode);
        write_u8(slot(0) + 0x6A, 0x08);
        put16(0, 0x66, 0);
        put16(0, sf::body_flags, c.side);
        put16(0, sf::work_counter, 2);
        put16(0, sf::glide_counter, 0);
        for (int i = 0; i < 3; ++i) {
            update(0, Pad{0, c.press});
        }
        EXPECT_EQ(phase_of(0), c.phase) << c.mode << " " << c.side;
        EXPECT_EQ(s16(0, sf::animation), c.animation) << c.mode << " " << c.side;
        EXPECT_EQ((u16(0, 0x66) & 0x10u) != 0, c.press != 0);
    }
}

// --- Recovery --------------------------------------------------------------------------------------

TEST_F(PlayHandlers, EntranceWaitStartsAction1OnTheNextStep) {
    start(0, 0x800F3E88u, func_800F3E88);
    for (int i = 0; i < 3; ++i) {
        update(0);
    }
    EXPECT_EQ(phase_of(0), 1);
    EXPECT_EQ(action_of(0), test_id);
    write_u16(match_state_flags, 0x0100);
    update(0);
    EXPECT_EQ(action_of(0), 1);
    EXPECT_EQ(steps_of(0), 1);
    EXPECT_TRUE(entered.empty());
    update(0);
    EXPECT_TRUE(entered_action(0, 1, 0));
}

TEST_F(PlayHandlers, PostureSettleOfPosture3EntersAction54WithoutAnAnimation) {
    start(0, 0x800F597Cu, func_800F597C);
    write_u8(slot(0) + sf::animation_record + animation_field::posture, 3);
    update(0);
    EXPECT_EQ(action_of(0), 54);
    EXPECT_EQ(s16(0, sf::animation), -1);
    EXPECT_TRUE(entered_action(0, 54, 0));
}

TEST_F(PlayHandlers, HitReactionSearchesTheEscapeChanceTable) {
    constexpr std::uint32_t holder_move = 0x80210000u;
    struct Case {
        std::vector<std::int16_t> table; // limit, chance, ...
        std::int32_t damage;
        bool escapes;
    };
    // The draw is 250: chances of 300 and more succeed.
    const Case cases[] = {
        {{10, 100, 20, 300, 30, 100}, 20, true},  // a limit equal to the damage takes its entry
        {{10, 100, 20, 300, 30, 100}, 21, false}, // the next entry
        {{10, 300, 20, 100}, 4, true},            // below the first limit: entry 0
        {{10, 100, 5, 900, 7, 900}, 50, false},   // limits stop rising: the last rising entry
        {{10, 100, 20, 900}, 5000, true},         // past every limit: the last entry read
    };
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < 64; ++i) {
            write_u32(escape_chance_table + 4 * i, 0);
        }
        for (std::size_t i = 0; i < c.table.size(); ++i) {
            write_u16(escape_chance_table + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(c.table[i]));
        }
        fill_pool(250);
        start(0, 0x800F71E4u, func_800F71E4);
        set_action(1, 106);
        put16(0, 0x80, 0);
        put16(0, sf::action_options, 0);
        write_u8(slot(0) + 0x7A, 0);
        put16(0, sf::state_flags, 0x400);
        write_u32(slot(0) + sf::holder, 1);
        // The holder's move takes exactly the damage: power 1, K1 = damage, K2 = 1.0, no factor.
        write_u32(slot(1) + move_field::descriptor, holder_move);
        write_u8(holder_move + 0x06, 1);
        write_f64(match::effect_k1, c.damage);
        write_f64(match::effect_k2, 1.0);
        update(0);
        update(0);
        EXPECT_EQ((u16(0, sf::action_options) & 1u) != 0, c.escapes) << c.damage;
        EXPECT_EQ(s16(0, sf::animation), c.escapes ? 7617 : 7603) << c.damage;
        // At the animation's end an escape rises without the follow-up; a failed one takes it.
        // (Both slots are put back afterwards, so the next case starts where this one did.)
        std::vector<std::uint32_t> kept;
        for (std::uint32_t k = 0; k < 2; ++k) {
            for (std::uint32_t o = 0; o < actor_slot_size; o += 4) {
                kept.push_back(read_u32(slot(k) + o));
            }
        }
        end_animation(0);
        put16(0, sf::finishing_move, 0x7777); // the follow-up start writes it
        update(0);
        EXPECT_EQ(s16(0, sf::finishing_move) != 0x7777, !c.escapes) << c.damage;
        for (std::uint32_t k = 0, i = 0; k < 2; ++k) {
            for (std::uint32_t o = 0; o < actor_slot_size; o += 4) {
                write_u32(slot(k) + o, kept[i++]);
            }
        }
    }
}

// --- Single-participant moves --------------------------------------------------------------------

TEST_F(PlayHandlers, SlowTurnTruncatesItsStep) {
    struct Case {
        std::int32_t goal, heading;
    };
    for (const Case c : {Case{19, 0}, Case{-19, 0}, Case{40, 42}, Case{-100, -105}}) {
        start(0, 0x800F878Cu, func_800F878C);
        put_heading(0, 0);
        write_u32(slot(0) + 0x288, u(c.goal));
        for (int i = 0; i < 21; ++i) {
            update(0);
        }
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::heading)), c.heading) << c.goal;
        EXPECT_TRUE(entered_action(0, 1, 0)) << c.goal;
        entered.clear();
    }
}

TEST_F(PlayHandlers, StrikeProbesOnlyBetweenItsFrameMarks) {
    struct Case {
        std::int16_t frame;
        bool hits;
    };
    for (const Case c : {Case{2, false}, Case{3, true}, Case{5, true}, Case{6, false}}) {
        start(0, 0x800F4F2Cu, func_800F4F2C, 1);
        set_action(1, 3, 2);
        write_u32(slot(1) + sf::holder, 0xFFFFFFFFu);
        put_reference_point(0, 0.0f, 0.0f);
        put_reference_point(1, 20.0f, 0.0f);
        put16(0, sf::state_flags, 0x08); // both of height class 1: they can meet
        put16(1, sf::state_flags, 0x08);
        write_u8(slot(0) + sf::animation_record + animation_field::mark_start, 3);
        write_u8(slot(0) + sf::animation_record + animation_field::mark_end, 5);
        put16(0, sf::frame, c.frame);
        put16(0, sf::frames_left, 20);
        update(0);
        EXPECT_EQ(action_of(1), c.hits ? 30 : 3) << c.frame;
        EXPECT_EQ(phase_of(0), c.hits ? 2 : 1) << c.frame;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(1) + sf::holder)), c.hits ? 0 : -1) << c.frame;
    }
}

// --- Paired moves ----------------------------------------------------------------------------------

TEST_F(PlayHandlers, DefenderSeesTheReversalAndBindsBothWithoutLanding) {
    struct Case {
        std::uint32_t vram;
        NativeFunction fn;
        std::int16_t own, theirs;
    };
    for (const Case c : {Case{0x800F6BF4u, func_800F6BF4, 88, 89}, Case{0x800F7030u, func_800F7030, 102, 103}}) {
        start(0, c.vram, c.fn);
        set_action(1, 2);
        write_u8(slot(1) + 0x71, 0x03);
        end_animation(0);
        put16(0, 0x30, 0x5555); // a count would be stored here
        update(0);
        EXPECT_EQ(action_of(0), c.own);
        EXPECT_EQ(action_of(1), c.theirs);
        EXPECT_EQ(s16(0, 0x30), 0x5555);
        EXPECT_FALSE(entered_action(0, 51, 0));
    }
}

TEST_F(PlayHandlers, ContactMoveSendsTheDefenderToPhase2InTheSameFrame) {
    start(0, 0x800F765Cu, func_800F765C);
    const std::uint32_t d = slot_move(1, 40);
    write_u32(d + descriptor_field::flags, 0x1000000u);
    write_u32(slot(1) + move_field::descriptor, d);
    write_u16(slot(1) + move_field::index, 40);
    put16(0, sf::frames_left, 9);
    update(0);
    EXPECT_EQ(steps_of(0), 2);
    EXPECT_EQ(phase_of(0), 2);
    EXPECT_EQ(s16(0, move_field::index), 40);
    EXPECT_EQ(u16(0, sf::body_flags) & 0x6000u, 0x6000u);
}

TEST_F(PlayHandlers, MoveChoiceTakesTheHighestBit) {
    struct Case {
        std::uint32_t flags;
        std::int16_t index, table_slot;
    };
    for (const Case c : {Case{0x002, 187, 1}, Case{0x052, 197, 1}, Case{0x3FE, 203, 1}, Case{0x000, 180, 0}}) {
        start(0, 0x800F746Cu, func_800F746C);
        write_u32(slot(0) + 0x54, c.flags);
        update(0);
        EXPECT_EQ(s16(0, move_field::index), c.index) << c.flags;
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(slot(0) + move_field::table_slot)), c.table_slot) << c.flags;
        EXPECT_EQ(phase_of(0), 1);
    }
}

// --- Button contest --------------------------------------------------------------------------------

class PlayContest : public PlayHandlers {
protected:
    // Attacker in slot 0, defender in slot 1, both in phase 2.
    void SetUp() override {
        PlayHandlers::SetUp();
        start(0, 0x800F7B2Cu, func_800F7B2C, 2);
        start(1, 0x800F7CF4u, func_800F7CF4, 2, test_id + 1);
        put16(0, sf::work_counter, 5);
    }
};

TEST_F(PlayContest, DefenderMatchesOnlyTheAttackersOwnButton) {
    struct Case {
        std::uint16_t held;
        bool reversed;
    };
    for (const Case c : {Case{0x8000, true}, Case{0xC000, false}, Case{0x4000, false}}) {
        SetUp();
        update(0, Pad{0, 0x8000});
        EXPECT_EQ(s16(0, move_field::index), 183);
        update(1, Pad{c.held, 0});
        if (c.reversed) {
            EXPECT_EQ(action_of(1), 114) << c.held;
            EXPECT_EQ(action_of(0), 115);
            EXPECT_EQ(phase_of(0), 3);
            EXPECT_EQ(phase_of(1), 3);
            EXPECT_EQ(s16(1, move_field::index), 182);
        } else {
            EXPECT_EQ(action_of(1), test_id + 1) << c.held;
            EXPECT_EQ(phase_of(1), 3);
        }
        TearDown();
    }
    SetUp();
}

TEST_F(PlayContest, ChanceCannotBeReversedButTimeOutIs) {
    write_u16(slot(0) + sf::action_work, 0x10);
    update(0);
    EXPECT_EQ(s16(0, move_field::index), 185);
    update(1, Pad{0x8000, 0});
    EXPECT_EQ(action_of(1), test_id + 1);
    EXPECT_EQ(phase_of(1), 3);

    TearDown();
    SetUp();
    put16(0, sf::work_counter, 0);
    update(1);
    EXPECT_EQ(phase_of(1), 2); // waits
    update(0);
    EXPECT_EQ(u16(0, sf::action_work) & 0x04u, 0x04u);
    update(1);
    EXPECT_EQ(action_of(1), 114);
    EXPECT_EQ(action_of(0), 115);
    EXPECT_EQ(phase_of(0), 3);
    EXPECT_EQ(phase_of(1), 3);
}

// --- Grips -----------------------------------------------------------------------------------------

class PlayGrip : public PlayHandlers {
protected:
    std::uint32_t context() {
        write_u32(action_context + xf::actor, slot(0));
        write_u32(action_context + xf::opponent_actor, slot(1));
        write_u32(action_context + xf::third, 2);
        write_u32(action_context + xf::third_actor, slot(2));
        return action_context;
    }
    float f32(std::uint32_t k, std::uint32_t field) const { return read_f32(slot(k) + field); }
};

TEST_F(PlayGrip, GripBitsChooseOffsetAndAngle) {
    struct Case {
        std::uint32_t flags;
        float x, z;
        std::int32_t end_heading;
    };
    // The opponent faces 100; a preset offset (7, 9) stays without grip bits, with angle 0.
    for (const Case c :
         {Case{0x1000, 50.0f, 80.0f, -1607}, Case{0x9000, -50.0f, 80.0f, 1807}, Case{0x2000, -50.0f, -80.0f, 441},
          Case{0x5000, 0.0f, 80.0f, -1948}, Case{0x5080, 0.0f, -80.0f, 100}, Case{0x0000, 7.0f, 9.0f, 100}}) {
        write_u32(slot(0) + 0x50, c.flags);
        write_f32(slot(0) + 0x28C, 7.0f);
        write_f32(slot(0) + 0x294, 9.0f);
        put_heading(1, 100);
        run(func_8013DBE8, {context()});
        EXPECT_EQ(f32(0, 0x28C), c.x) << std::hex << c.flags;
        EXPECT_EQ(f32(0, 0x294), c.z) << std::hex << c.flags;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + 0x298)), c.end_heading) << std::hex << c.flags;
    }
}

TEST_F(PlayGrip, GlideSnapsOnFrame11) {
    write_u32(slot(0) + 0x50, 0x4000);
    put_heading(0, 0);
    put_heading(1, 1024);
    put_reference_point(0, 0.0f, 0.0f);
    put_reference_point(1, 100.0f, 0.0f);
    put_point(slot(2) + sf::position, 5.0f, 0.0f, 5.0f); // slot 2 is not in use: never moved
    run(func_8013DBE8, {context()});
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + 0x288)), (1024 + 2048 - 4096) / 10);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(run(func_8013DDAC, {context()}).v0, 0u) << i;
    }
    EXPECT_EQ(run(func_8013DDAC, {context()}).v0, 1u);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::heading)),
              static_cast<std::int32_t>(read_u32(slot(0) + 0x298)));
    EXPECT_EQ(read_f32(slot(2) + sf::position), 5.0f);
    EXPECT_EQ(read_f32(slot(2) + sf::position + 8), 5.0f);
}

// --- Glides and circling ---------------------------------------------------------------------------

TEST_F(PlayHandlers, GlideInReachesItsPointInSixStepsAndSnapsOnTheSeventh) {
    struct Case {
        std::int32_t difference, step;
    };
    // Case f: the end point is A's joint point with z = 190 (opponent in quarter 0); the goal
    // heading is quarter 0's heading turned by 2048.
    for (const Case c : {Case{5, 0}, Case{-7, -1}, Case{600, 100}}) {
        start(0, 0x80144A10u, func_80144A10);
        write_u32(side_heading_table_b, 0);
        put16(1, sf::ring_quarter, 0);
        put_reference_point(0, 30.0f, 10.0f);
        put_point(slot(0) + sf::position, 30.0f, 0.0f, 10.0f);
        put_heading(0, -2048 - c.difference);
        end_animation(0);
        put16(0, sf::frames_left, 50);
        for (int i = 1; i <= 6; ++i) {
            update(0);
            EXPECT_EQ(phase_of(0), 1) << i;
        }
        EXPECT_NEAR(read_f32(slot(0) + sf::position + 8), 190.0f, 1e-3f);
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + 0x288)), c.step);
        update(0);
        EXPECT_EQ(phase_of(0), 2);
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::heading)), -2048);
    }
}

TEST_F(PlayHandlers, CirclingLeaderWaitsForPathAndTurn) {
    start(0, 0x80145110u, func_80145110, 2);
    write_u32(slot(0) + 0x40, circling_long_lists);
    write_u16(circling_long_lists, 7001);
    write_u32(slot(0) + 0xA0, 1000);
    put_heading(0, 0);
    // The path is set up to end where A stands: it arrives at once; the turn takes 18 steps.
    write_u32(action_context + xf::actor, slot(0));
    write_u32(action_context + xf::opponent_actor, slot(1));
    run(func_801437E0, {action_context, slot(0) + sf::position, 0});
    int steps = 0;
    while (phase_of(0) == 2 && steps < 40) {
        update(0);
        ++steps;
    }
    EXPECT_EQ(steps, 18);
    EXPECT_EQ(phase_of(0), 3);
    EXPECT_EQ(s16(0, sf::animation), 7001);
    EXPECT_EQ(u16(0, sf::action_work) & 0x01u, 0x01u);
}

// --- Holds -----------------------------------------------------------------------------------------

TEST_F(PlayHandlers, HoldDamageTicksEvery31StepsAndTheCounterRunsOut) {
    start(0, 0x80147B20u, func_80147B20);
    set_action(1, 71, 1);
    write_u32(slot(1) + move_field::descriptor, slot_move(1, 10));
    put16(0, sf::meter1, 160); // the contest count (300 - 160) / 2
    update(0); // phase 0: the counter starts at 70
    ASSERT_EQ(phase_of(0), 1);
    EXPECT_EQ(s16(0, 0x30), 70);
    std::vector<int> ticks;
    int escaped_at = 0;
    for (int step = 1; step <= 100 && escaped_at == 0; ++step) {
        update(0);
        if (effect_applied(0)) {
            ticks.push_back(step);
        }
        if ((u16(1, sf::action_work) & 0x02u) != 0) {
            escaped_at = step;
        }
    }
    EXPECT_EQ(ticks, (std::vector<int>{31, 62}));
    EXPECT_EQ(escaped_at, 71);
    EXPECT_EQ(phase_of(0), 1);
}

// --- Hand-overs ------------------------------------------------------------------------------------

TEST_F(PlayHandlers, HeadingDifferenceOf1024PicksTheSecondHandOverAnimation) {
    struct Case {
        std::uint32_t vram;
        NativeFunction fn;
        std::int32_t heading;
        std::int16_t animation;
    };
    for (const Case c : {Case{0x80148EA4u, func_80148EA4, 1023, 8179}, Case{0x80148EA4u, func_80148EA4, 1024, 8180},
                         Case{0x8014908Cu, func_8014908C, 1023, 8184}, Case{0x8014908Cu, func_8014908C, 1024, 8185}}) {
        start(0, c.vram, c.fn, 2);
        write_u32(side_heading_table_c, 0);
        put16(0, sf::target_code, 0);
        put_heading(0, c.heading);
        update(0);
        EXPECT_EQ(s16(0, sf::animation), c.animation) << c.heading;
        EXPECT_EQ(phase_of(0), 3);
    }
}

// --- Moves and ring positions ----------------------------------------------------------------------

TEST_F(PlayHandlers, BoundMove267SkipsToPhase4AndLandsWithItsEffect) {
    start(0, 0x8014C1B4u, func_8014C1B4);
    write_u16(slot(0) + move_field::index, 267);
    update(0);
    EXPECT_EQ(phase_of(0), 4);
    end_animation(0);
    write_u8(slot(1) + sf::meter_state, 0);
    update(0);
    EXPECT_TRUE(effect_applied(1)); // landing flag 0x2000: the opponent receives the effect
    EXPECT_TRUE(entered_action(0, 51, 0));
}

TEST_F(PlayHandlers, HeldButtonWindowLastsSixtyOneSteps) {
    start(0, 0x8014FDB0u, func_8014FDB0, 2);
    put16(0, sf::work_counter, 60);
    put16(0, sf::state_flags, 0x20); // class 2 keeps the window open
    int steps = 0;
    while (phase_of(0) == 2 && steps < 100) {
        update(0, Pad{0x10, 0});
        ++steps;
    }
    EXPECT_EQ(steps, 61);
    EXPECT_EQ(phase_of(0), 3);
}

TEST_F(PlayHandlers, ATurnOverAnAnimationOfLengthZeroIsReportedAndMadeInOneFrame) {
    animations().add({.id = 7539, .length = 0});
    tvn2::play::start_match_reports();
    const std::uint64_t reports = tvn2::play::reports_written();
    start(0, 0x8014FDB0u, func_8014FDB0, 3);
    write_u32(slot(0) + sf::heading, 0);
    for (const std::uint32_t point : {sf::position, 0xC8u}) { // the opponent stands along +x
        write_f32(slot(0) + point, 0.0f);
        write_f32(slot(0) + point + 8, 0.0f);
        write_f32(slot(1) + point, 100.0f);
        write_f32(slot(1) + point + 8, 0.0f);
    }
    update(0);
    EXPECT_EQ(phase_of(0), 4);
    EXPECT_EQ(s16(0, sf::animation), 7539);
    const auto to_opponent = static_cast<std::int32_t>(read_u32(action_context + context_field::heading));
    EXPECT_NE(to_opponent, 0);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + 0x288)), to_opponent); // the whole turn at once
    EXPECT_EQ(tvn2::play::reports_written(), reports + 1);
}

TEST_F(PlayHandlers, WindowAnimationByMeterAndCounter) {
    struct Case {
        std::int16_t action, w3a, m26;
        std::uint16_t state;
        std::uint8_t status;
        std::int32_t id;
    };
    for (const Case c : {Case{82, 21, 130, 0, 0, 7536}, Case{82, 21, 100, 0, 0, 7536}, Case{82, 14, 130, 0, 0, 7535},
                         Case{82, 14, 63, 0, 0, 7537}, Case{82, 30, 0, 0, 0, 7538}, Case{82, 30, 0, 0x400, 0, 7621},
                         Case{82, 30, 0, 0, 0x04, 7565}, Case{81, 30, 0, 0, 0, 7535}}) {
        write_u16(slot(0) + sf::action, static_cast<std::uint16_t>(c.action));
        put16(0, 0x3A, c.w3a);
        put16(0, 0x26, c.m26);
        put16(0, sf::state_flags, c.state);
        write_u8(slot(0) + 0x6F, c.status);
        EXPECT_EQ(v0(func_80150130, {slot(0)}), c.id) << c.w3a << " " << c.m26;
    }
}

// --- Positioning grapple and carry -----------------------------------------------------------------

class PlayPositioned : public PlayHandlers {
protected:
    static constexpr std::int16_t doer_id = 73, receiver_id = 74;
    // Doer in slot 0 at `doer_phase`, receiver in slot 1 at `receiver_phase`, facing each other.
    void begin(std::int16_t doer_phase, std::int16_t receiver_phase) {
        start(0, 0x80146CB0u, func_80146CB0, doer_phase, doer_id);
        start(1, 0x80147414u, func_80147414, receiver_phase, receiver_id);
        write_u16(positioned_move_table, 100);
        put16(0, sf::frames_left, 20);
        put16(1, sf::frames_left, 20);
        wide_ring();
    }
    // Every ring zone 1000 wide each way: the motion steps correct nobody.
    void wide_ring() {
        put_square_ring(1000.0f);
    }
    std::uint8_t grapple_bits() const { return read_u8(slot(0) + 0x6C); }
    std::int32_t heading_of(std::uint32_t k) const {
        return static_cast<std::int32_t>(read_u32(slot(k) + sf::heading));
    }
};

TEST_F(PlayPositioned, ReceiverHasOneReversalTry) {
    struct Case {
        std::uint16_t press;
        std::uint32_t result;
        bool tried, reversed;
    };
    for (const Case c : {Case{0x8000, 1, true, true}, Case{0x0010, 1, true, true}, Case{0x8000, 0, true, false},
                         Case{0x0001, 1, false, false}}) {
        SetUp();
        begin(4, 0);
        // The try is outcome kind 0 with a chance of 500: a draw of 0 passes, 999 fails.
        write_u16(outcome_table::meter2_table.at, 0);
        write_u16(outcome_table::meter2_table.at + 2, 500);
        ASSERT_TRUE(script_pool({static_cast<std::int16_t>(c.result != 0 ? 0 : 999)}));
        update(1, Pad{0, c.press}); // the receiver's set-up and its try
        EXPECT_EQ(grapple_bits() & 0x0Cu, (c.tried ? 0x04u : 0u) | (c.reversed ? 0x08u : 0u)) << c.press;
        update(1, Pad{0, c.press}); // a second press is no second try
        EXPECT_EQ(pool_draws(), c.tried ? 1 : 0) << c.press;
        update(0); // the doer binds its move and marks the outcome
        EXPECT_EQ(s16(0, move_field::index), 100);
        update(1); // the receiver reads the mark
        if (c.reversed) {
            EXPECT_EQ(s16(1, move_field::index), 101);
            EXPECT_EQ(action_of(1), doer_id);
            EXPECT_EQ(phase_of(1), 5);
            EXPECT_EQ(action_of(0), receiver_id);
            EXPECT_EQ(phase_of(0), 2);
        } else {
            EXPECT_EQ(u16(0, sf::action_work) & 0x03u, 0x01u) << c.press;
            EXPECT_EQ(action_of(0), doer_id);
            EXPECT_EQ(phase_of(0), 5);
            EXPECT_EQ(action_of(1), receiver_id);
            EXPECT_EQ(phase_of(1), 2);
        }
        TearDown();
    }
    SetUp();
}

TEST_F(PlayPositioned, SpotBehindOrInFrontByTheOpponentsFacing) {
    struct Case {
        std::int32_t o_heading;
        bool mirrored, behind;
    };
    // A stands 100 behind O's point along -z: the heading from A to O is 0.
    for (const Case c :
         {Case{1023, false, true}, Case{1024, false, false}, Case{1025, false, false}, Case{-1023, false, true},
          Case{1023, true, false}, Case{1024, true, false}, Case{1025, true, true}}) {
        begin(1, 1);
        write_u8(slot(0) + 0x6C, 0);
        put_reference_point(0, 0.0f, -100.0f);
        put_point(slot(0) + sf::position, 0.0f, 0.0f, -100.0f);
        put_reference_point(1, 0.0f, 0.0f);
        put_heading(1, c.o_heading);
        put16(1, sf::body_flags, c.mirrored ? 1 : 0);
        update(0);
        EXPECT_EQ((grapple_bits() & 0x01u) != 0, c.behind) << c.o_heading << " " << c.mirrored;
        EXPECT_EQ((grapple_bits() & 0x02u) != 0, c.mirrored) << c.o_heading;
        EXPECT_EQ(phase_of(0), 2);
    }
}

TEST_F(PlayPositioned, CarryTurnsOnlyForDirectionsWithin1536OfTheHeading) {
    struct Case {
        std::int32_t direction, turn;
    };
    for (const Case c : {Case{1535, -14}, Case{-1000, 14}, Case{1536, 0}, Case{-1536, 0}, Case{2047, 0}}) {
        begin(7, 4);
        put_heading(0, 0);
        put_heading(1, 100);
        put_point(slot(1) + sf::position, 10.0f, 0.0f, 20.0f);
        put_reference_point(1, 10.0f, 20.0f);
        write_f32(carry_offsets + 4, 50.0f);
        write_u32(carry_offsets + 12, 300);
        write_u32(direction_heading_table + 4, u(c.direction)); // code 1: up
        update(0, Pad{0x0802, 0});
        EXPECT_EQ(heading_of(0), c.turn) << c.direction;
        EXPECT_EQ(heading_of(1), 100 + c.turn) << c.direction;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(carry_offsets + 12)), 300 + c.turn) << c.direction;
        // O moves 2.0 along A's heading only when turned; A keeps its distance and heading from O.
        const float ox = read_f32(slot(1) + sf::position), oz = read_f32(slot(1) + sf::position + 8);
        const double moved = c.turn != 0 ? 2.0 : 0.0;
        const double h = (300 + c.turn) * radians_per_unit;
        EXPECT_NEAR(ox - 10.0f, moved * std::sin(c.turn * radians_per_unit), 0.02) << c.direction;
        EXPECT_NEAR(oz - 20.0f, moved * std::cos(c.turn * radians_per_unit), 0.02) << c.direction;
        EXPECT_NEAR(read_f32(slot(0) + sf::position) - ox, 50.0 * std::sin(h), 0.05) << c.direction;
        EXPECT_NEAR(read_f32(slot(0) + sf::position + 8) - oz, 50.0 * std::cos(h), 0.05) << c.direction;
        EXPECT_EQ(phase_of(0), 7);
    }
}

TEST_F(PlayPositioned, CarryEndsAtTheEndOfAnAnimationCycle) {
    struct Case {
        std::uint16_t held;
        std::int16_t counter, action, phase;
        bool dropped;
    };
    // Letting go of 0x0002 ends in action 52 at phase 1; struggling free (the hold counter run
    // out) in action 51 with +0x60 bit 0x0010.
    for (const Case c : {Case{0x0000, 10, 52, 1, false}, Case{0x0002, -5, 51, 0, true}}) {
        SetUp();
        fill_pool(999);
        begin(7, 4);
        put16(1, 0x30, c.counter);
        update(0, Pad{c.held, 0});
        update(1);
        EXPECT_EQ(phase_of(0), 7);
        end_animation(0);
        update(0, Pad{c.held, 0});
        EXPECT_EQ(phase_of(0), 8);
        EXPECT_EQ(u16(0, sf::action_work) & 0x20u, 0x20u);
        end_animation(1);
        update(1);
        EXPECT_EQ(phase_of(1), 5);
        end_animation(1);
        update(1);
        EXPECT_TRUE(entered_action(1, c.action, c.phase)) << c.held;
        EXPECT_EQ((u16(1, sf::body_flags) & 0x10u) != 0, c.dropped) << c.held;
        TearDown();
    }
    SetUp();
}

// --- Flying contact --------------------------------------------------------------------------------

class PlayFlying : public PlayHandlers {
protected:
    static constexpr std::uint32_t contact_bits = 0x6B, reached = 0x304;
    void begin(std::int16_t phase, std::int16_t id, std::uint8_t bits) {
        start(0, 0x8014C54Cu, func_8014C54C, phase, id);
        write_u8(slot(0) + contact_bits, bits);
        write_u32(slot(0) + reached, 0xFFFFFFFFu);
        put16(0, sf::frames_left, 20);
        use_slots(3);
    }
};

TEST_F(PlayFlying, ContactClassByBoundBitAndAction) {
    struct Case {
        std::uint8_t bits;
        std::int16_t id;
        std::int32_t klass; // 13, 14 or 15
    };
    // Two candidates tell the classes apart: one in action 138 outside the window's end (only
    // class 13 takes it; class 15 refuses it and class 14 wants +0x5C bit 9), and one with bit 9
    // (classes 14 and 15 take it, class 13 leaves it out).
    for (const Case c : {Case{0x00, 133, 15}, Case{0x00, 134, 15}, Case{0x00, 135, 13}, Case{0x02, 133, 14}}) {
        for (const bool bit9 : {false, true}) {
            begin(2, c.id, c.bits);
            make_reachable(0, 1);
            set_action(1, bit9 ? 1 : 138, 0);
            put16(1, sf::state_flags, bit9 ? 0x0208 : 0x0008);
            update(0);
            const bool hit = bit9 ? c.klass != 13 : c.klass == 13;
            EXPECT_EQ(read_u32(slot(0) + reached), hit ? 1u : 0xFFFFFFFFu) << c.id << " " << bit9;
            EXPECT_EQ(phase_of(0), hit ? 3 : 2) << c.id << " " << bit9; // nothing reached: the search goes on
        }
    }
}

TEST_F(PlayFlying, FreeParticipantReachedIsHitAndTheMoveEndsInAction51) {
    begin(2, 133, 0);
    make_reachable(0, 1);
    update(0);
    EXPECT_EQ(read_u32(slot(0) + reached), 1u);
    EXPECT_EQ(read_u8(slot(0) + contact_bits), 0x08u);
    EXPECT_EQ(phase_of(0), 3);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(1) + sf::holder)), 0); // the hit names its doer
    end_animation(0);
    update(0);
    EXPECT_TRUE(entered_action(0, 51, 0));
}

TEST_F(PlayFlying, MissEndsWithTheSelfDamageAndARestingAction) {
    begin(2, 135, 0);
    end_animation(0);
    clear_meter2(0);
    update(0);
    EXPECT_TRUE(meter2_changed(0));
    EXPECT_NE(action_of(0), 135);
    EXPECT_TRUE(fakes().calls_to(0x800FA338u).empty());
}

TEST_F(PlayFlying, BoundMoveReachingAHoldBreaksItOrAddsToTheWorkCounter) {
    struct Case {
        std::int16_t action;
        std::uint16_t held_marks, partner_marks;
        std::int16_t counter;
        std::uint8_t bits;
    };
    // Slot 1 is held by slot 2; the flying participant lands on one of them.
    for (const Case c : {Case{71, 0x10, 0, 0, 0x2A}, Case{72, 0, 0x10, 0, 0x2A}, Case{50, 0, 0, 30, 0x0A}}) {
        begin(2, 133, 0x02);
        set_action(1, c.action, 2);
        set_action(2, 1, 0);
        write_u8(slot(1) + 0x72, 0x02);
        write_u32(slot(1) + sf::faced, 2);
        put16(1, sf::state_flags, 0);
        put16(2, sf::state_flags, 0);
        put16(1, sf::work_counter, 0);
        put16(1, sf::action_work, 0);
        put16(2, sf::action_work, 0);
        make_reachable(0, 1);
        put16(1, sf::state_flags, 0x08);
        put16(2, sf::state_flags, 0);
        update(0);
        EXPECT_EQ(read_u8(slot(0) + contact_bits), c.bits) << c.action;
        EXPECT_EQ(u16(1, sf::action_work), c.held_marks) << c.action;
        EXPECT_EQ(u16(2, sf::action_work), c.partner_marks) << c.action;
        EXPECT_EQ(s16(1, sf::work_counter), c.counter) << c.action;
        EXPECT_EQ(phase_of(0), 3);
        // The reach bit 0x200 lasts only for the search.
        EXPECT_EQ(u16(1, sf::state_flags) & 0x200u, 0u);
        EXPECT_EQ(u16(2, sf::state_flags) & 0x200u, 0u);
    }
}

TEST_F(PlayFlying, BoundMoveEndsByWhatItReached) {
    struct Case {
        const char* name;
        std::uint8_t bits;
        std::uint32_t reached_slot, descriptor;
        std::int32_t o_heading;
        std::int16_t r_start, phase, action, r_action, r_phase;
    };
    // Bit 4 (the opponent answered) lasts while the opponent is in action 52 at phase 3.
    const Case cases[] = {
        {"nothing reached", 0x02, 0xFFFFFFFFu, 0, 0, 1, 5, test_id, 1, 0},
        {"bit 2", 0x06, 1, 0, 0, 1, 4, test_id, 1, 0},
        {"bit 4 with 0x10", 0x12, 1, 0x10, 0, 52, 6, test_id, 52, 7},
        {"bit 4 without", 0x12, 1, 0, 0, 52, 5, test_id, 52, 7},
        {"0x200 at a quarter turn", 0x02, 1, 0x200, 1024, 1, 3, 71, 72, 3},
        {"0x200 face on", 0x02, 1, 0x200, 0, 1, 4, test_id, 108, 0},
        {"0x200 with bit 5", 0x22, 1, 0x200, 1024, 1, 4, test_id, 1, 0},
        {"plain", 0x02, 1, 0, 0, 1, 4, test_id, 108, 0},
        {"plain with bit 5", 0x22, 1, 0, 0, 1, 4, test_id, 1, 0},
    };
    const std::uint32_t d = slot_move(0, 10);
    for (const Case& c : cases) {
        begin(3, test_id, c.bits);
        write_u32(slot(0) + reached, c.reached_slot);
        write_u32(slot(0) + 0xA0, 0);
        write_u32(slot(0) + move_field::descriptor, d);
        write_u32(d + descriptor_field::flags, c.descriptor);
        set_action(1, c.r_start, c.r_start == 52 ? 3 : 0);
        write_u32(slot(1) + sf::faced, 0);
        write_u32(slot(1) + sf::holder, 0xFFFFFFFFu);
        write_u32(slot(0) + sf::link_first, 0xFFFFFFFFu);
        put16(1, sf::body_flags, 0);
        put_heading(1, c.o_heading);
        end_animation(0);
        update(0);
        EXPECT_EQ(phase_of(0), c.phase) << c.name;
        EXPECT_EQ(action_of(0), c.action) << c.name;
        EXPECT_EQ(action_of(1), c.r_action) << c.name;
        EXPECT_EQ(phase_of(1), c.r_phase) << c.name;
        if (c.r_action == 108 || c.action == 71) {
            EXPECT_EQ(read_u32(slot(1) + sf::holder), 0u) << c.name;
        }
        if (c.action == 71) {
            EXPECT_EQ(read_u32(slot(0) + sf::link_first), 1u);
            EXPECT_EQ(u16(0, sf::update_flags) & 0x06u, 0x06u);
        }
    }
}

// The flight's last phase pushes the flier out of a body it overlaps with the divisor
// Cb + Ca x FL / (length - mark), the mark 0 here: an animation of length 0 (guest data) divides by
// 1 as one of length 1 does, so the push is that of length 1, neither none (FL / 0 is infinite)
// nor NaN (0 / 0).
TEST_F(PlayFlying, FlightEndOfALengthZeroAnimationPushesAsOneOfLengthOne) {
    write_f64(ring_constant::c6, 1.0);
    write_f64(ring_constant::c7, 2.0);
    const auto pushed_x = [&](std::uint8_t length, std::int16_t frames_left) {
        begin(5, 135, 0);
        put_pushing_three();
        put_heading(0, 1024); // facing the other: pushed straight back along -x
        write_u8(slot(0) + sf::animation_record + animation_field::length, length);
        put16(0, sf::frames_left, frames_left);
        update(0);
        return read_f32(slot(0) + sf::position);
    };
    for (const std::int16_t frames_left : {20, 0}) {
        const float reference = pushed_x(1, frames_left);
        ASSERT_LT(reference, 0.0f) << frames_left;
        EXPECT_FLOAT_EQ(pushed_x(0, frames_left), reference) << frames_left;
    }
}

// The shared constants give every ramp of the flight a push divisor: with them at zero the last
// phases divided the overlap by 0 and threw the flier to infinity.
TEST_F(PlayFlying, SharedConstantsGiveEveryRampAFinitePush) {
    for (const std::int16_t phase : {4, 5, 6}) {
        begin(phase, 135, 0);
        put_pushing_three();
        put_heading(0, 1024);
        write_u8(slot(0) + sf::animation_record + animation_field::length, 10);
        update(0);
        const float x = read_f32(slot(0) + sf::position);
        ASSERT_TRUE(std::isfinite(x)) << phase;
        EXPECT_LT(x, 0.0f) << phase;
    }
}

// --- Placement family and the waiting handler ------------------------------------------------------

// The finish pushes the doer out of a body it overlaps with the divisor base + multiplier x FL /
// (length - mark) once past the mark: an animation exactly as long as its mark (guest data)
// divides by 1, as one a frame longer does, so the push is finite and the same as that one's.
TEST_F(PlayHandlers, PlacementFinishOfAnAnimationEndingAtItsMarkPushesAsOneFrameLonger) {
    const auto pushed_x = [&](std::uint8_t length, std::int16_t frames_left) {
        start(0, 0x8014B928u, func_8014B928, 2, 126);
        use_slots(3);
        put_pushing_three();
        put_heading(0, 1024); // facing the other: pushed straight back along -x
        write_u8(slot(0) + 0x6B, 0); // no placement under way
        write_u8(slot(0) + sf::animation_record + animation_field::mark_end, 3);
        write_u8(slot(0) + sf::animation_record + animation_field::length, length);
        put16(0, sf::frame, 5);
        put16(0, sf::frames_left, frames_left);
        update(0);
        return read_f32(slot(0) + sf::position);
    };
    for (const std::int16_t frames_left : {20, 0}) {
        const float reference = pushed_x(4, frames_left);
        ASSERT_TRUE(std::isfinite(reference)) << frames_left;
        ASSERT_LT(reference, 0.0f) << frames_left;
        EXPECT_FLOAT_EQ(pushed_x(3, frames_left), reference) << frames_left;
    }
}

TEST_F(PlayHandlers, FamilyMoveThatMissesRunsItsAnimationOutThenTheMissPathOnce) {
    struct Case {
        std::uint32_t reached; // slot the contact finds, or -1
        bool missed;
    };
    for (const Case c : {Case{0xFFFFFFFFu, true}, Case{1, false}}) {
        entered.clear();
        start(0, 0x8014B928u, func_8014B928, 0, 126);
        set_action(1, 1, 0);
        update(0);
        EXPECT_EQ(s16(0, move_field::index), 271);
        EXPECT_EQ(phase_of(0), 1);
        fakes().clear_calls();
        if (c.reached != 0xFFFFFFFFu) {
            make_reachable(0, 1);
        }
        for (std::int16_t left = 3; left >= 1; --left) {
            put16(0, sf::frames_left, left);
            update(0);
            EXPECT_EQ(action_of(0), 126) << left;
        }
        EXPECT_EQ(phase_of(0), c.missed ? 1 : 2);
        clear_meter2(0);
        for (int i = 0; i < 3; ++i) {
            put16(0, sf::frames_left, 0);
            update(0);
        }
        EXPECT_EQ(meter2_changed(0), c.missed);
        if (!c.missed) {
            EXPECT_TRUE(entered_action(0, 51, 0));
        }
        EXPECT_NE(action_of(0), 126);
    }
}

TEST_F(PlayHandlers, PlacementWithoutTheApproachBitLandsWithFlags75FromPhase5) {
    struct Case {
        std::uint32_t profile_bits;
        std::int16_t phase, animation;
    };
    for (const Case c : {Case{0x1000, 2, 7455}, Case{0, 5, 7456}}) {
        start(0, 0x8014B37Cu, func_8014B37C);
        write_u32(participant_profile(0) + 0x34, c.profile_bits);
        fakes().clear_calls();
        for (int i = 0; i < 200 && (phase_of(0) == 0 || phase_of(0) == 1); ++i) {
            put16(0, sf::frames_left, 20);
            update(0);
        }
        EXPECT_EQ(phase_of(0), c.phase) << c.profile_bits;
        EXPECT_EQ(s16(0, sf::animation), c.animation) << c.profile_bits;
    }
    // Phase 5: the landing runs every frame and acts at FL <= 1; no contact is looked for. The
    // effect is credited to the opponent (the participant's own mark is cleared again by the
    // resting action's step in the same frame).
    fakes().clear_calls();
    write_u8(slot(1) + sf::meter_state, 0);
    for (std::int16_t left = 4; left >= 2; --left) {
        put16(0, sf::frames_left, left);
        update(0);
        EXPECT_EQ(phase_of(0), 5);
    }
    EXPECT_FALSE(effect_applied(1));
    put16(0, sf::frames_left, 1);
    update(0);
    EXPECT_TRUE(effect_applied(1));
    EXPECT_TRUE(entered_action(0, 51, 0));
}

TEST_F(PlayHandlers, HoldingC004DelaysTheWaitingHandlerUpTo150Frames) {
    struct Case {
        std::uint16_t held;
        int frames;
        std::int16_t counter;
    };
    // The participant has no placement move against its opponent: it leaves (phase 4) one frame
    // after the move test.
    for (const Case c : {Case{0x0000, 2, 0}, Case{0x8000, 151, 150}, Case{0x4000, 151, 150}, Case{0x0004, 151, 150},
                         Case{0x2000, 2, 0}}) {
        start(0, 0x8014ACECu, func_8014ACEC, 3);
        put16(0, sf::work_counter, 0);
        put16(0, sf::action_options, 0);
        int frames = 0;
        while (phase_of(0) == 3 && frames < 400) {
            update(0, Pad{c.held, 0});
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.held;
        EXPECT_EQ(phase_of(0), 4) << c.held;
        EXPECT_EQ(s16(0, sf::work_counter), c.counter) << c.held;
    }
}

// --- Holds -----------------------------------------------------------------------------------------

TEST_F(PlayHandlers, EdgeBreaksAHoldOnlyOnACommandPressUnderThePointsRule) {
    struct Case {
        std::uint32_t mode;
        std::uint16_t press;
        bool marked;
        std::uint32_t points;
    };
    write_u8(points_setting_0, 1);
    write_u8(points_deduction_on, 1);
    write_u8(deduction_table_0 + 1, 5);
    // Zone 0 (height class 1) ends at x = 50; the held participant stands at x = 100.
    for (std::uint32_t zone = 0; zone < 16; ++zone) {
        const float w = zone == 0 ? 50.0f : 1000.0f;
        write_f32(ring_zone_table + 16 * zone, w);
        write_f32(ring_zone_table + 16 * zone + 4, w);
        write_f32(ring_zone_table + 16 * zone + 8, -w);
        write_f32(ring_zone_table + 16 * zone + 12, -w);
    }
    write_u16(action_zone_table, static_cast<std::uint16_t>(test_id));
    write_u16(action_zone_table + 2, 0xFFFF);
    write_u16(action_zone_table + 4, 0xFFFF);
    write_u32(action_zone_table + 12, 0);
    write_f32(action_zone_table + 16, 1.0f);
    write_u16(action_zone_table + 20, 0xFFFF);
    const std::uint32_t d = slot_move(1, 10);
    write_u32(d + descriptor_field::flags, 0x100);
    for (const Case c :
         {Case{0x10002, 0, false, 100}, Case{0x10002, 0x8000, false, 100}, Case{0x10002, 0x0001, true, 95},
          Case{0x10002, 0x0008, true, 95}, Case{0x00002, 0, true, 100}}) {
        start(0, 0x80147B20u, func_80147B20, 1);
        set_action(1, 71, 1);
        write_u32(slot(1) + move_field::descriptor, d);
        put16(1, sf::action_work, 0);
        put16(0, 0x30, 50);
        put16(0, sf::state_flags, 0x08);
        put_point(slot(0) + sf::position, 100.0f, 0.0f, 0.0f);
        put_reference_point(0, 100.0f, 0.0f);
        write_u32(slot(0) + sf::points, 100);
        write_u32(match_mode_word, c.mode);
        update(0, Pad{0, c.press});
        EXPECT_NE(read_u32(slot(0) + 0xA4), 0u) << c.press; // the pair is out at the edge
        EXPECT_EQ((u16(1, sf::action_work) & 0x04u) != 0, c.marked) << c.mode << " " << c.press;
        EXPECT_EQ(read_u32(slot(0) + sf::points), c.points) << c.mode << " " << c.press;
    }
}

// --- Class-7 walk ----------------------------------------------------------------------------------

TEST_F(PlayHandlers, ClassSevenWalkTakesTheApproachSpeedTowardTheOpponent) {
    struct Case {
        bool forward;
        float opponent_x, step;
        bool leaves;
    };
    write_f32(speed_pair_table, 3.0f);     // approach
    write_f32(speed_pair_table + 4, 1.0f); // retreat
    write_f64(ring_constant::c10, 2.5);
    write_f64(ring_constant::c11, -2.5);
    for (const Case c : {Case{true, 100.0f, 3.0f, true}, Case{true, -100.0f, 1.0f, false},
                         Case{false, 100.0f, -1.0f, false}, Case{false, -100.0f, -3.0f, true}}) {
        start(0, 0x801503B4u, func_801503B4);
        put_point(slot(0) + sf::position, 0.0f, 0.0f, 0.0f);
        put_reference_point(0, 0.0f, 0.0f);
        put_reference_point(1, c.opponent_x, 0.0f);
        put16(0, sf::body_flags, c.forward ? 0x04 : 0);
        update(0);
        EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::position), c.step) << c.forward << " " << c.opponent_x;
        EXPECT_EQ(u16(0, sf::state_flags) & 0x78u, 0x40u);
        EXPECT_EQ(action_of(0), c.leaves ? 1 : test_id) << c.forward << " " << c.opponent_x;
    }
}

} // namespace
