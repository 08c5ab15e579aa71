// A long run of the walk and the strikes on the real action step: four slots, 900 frames of
// scripted pads over a ring 200 from the centre. Slots 0 and 1 (posture 0x08) walk with the walk
// button, side directions, diagonals and the edge button: the standing handler starts the walk
// (action 3), whose step checks hand over to the side change (action 4) at the ring's sides and
// whose edge test to the ring edge (156). Slot 0 also strikes now and then, mostly at no one.
// Slots 2 and 3 (posture 0x20) stand side by side for 600 frames, slot 2 striking (34) every 40
// frames, slot 3 taking the guarded stance (79) before every other strike, so that strikes land,
// the struck react (48) and the guarded stance counters; then they walk with the edge button
// (157). Slot 3 starts outside the ring in the return to play. The handler table is game data:
// the test places each real handler at the id its callers set, the return to play at a test id,
// and every other id runs a stand-in that stands again after six steps. The animation clock of
// the match flow is played by the test.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/play/strikes.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/handler_fakes.h"

#include "quorix/sections.h"
#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::ActionHarness;
using tvn2_testing::AnimationEntry;
using tvn2_testing::checked_memory;
using tvn2_testing::HandlerAt;
using tvn2_testing::Pad;
using tvn2_testing::restore_memory;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;
using tvn2_testing::checked_memory;
using tvn2_testing::restore_memory;

constexpr std::uint32_t stand_in_base = 0x81F40000u;
constexpr int run_frames = 900;
constexpr std::int16_t return_to_play = 178; // the test's id of the return to play
constexpr std::int16_t strike = 34;

const HandlerAt handlers[] = {
    {1, 0x800F3F64u, func_800F3F64},   // standing
    {3, 0x80121CE0u, func_80121CE0},   // the walk
    {4, 0x80122328u, func_80122328},   // side change
    {156, 0x80132428u, func_80132428}, // ring edge
    {157, 0x801333C4u, func_801333C4}, // ring edge, turned or moved
    {34, 0x8013614Cu, func_8013614C},  // strike
    {48, 0x80137F50u, func_80137F50},  // struck reaction
    {79, 0x801366F0u, func_801366F0},  // guarded stance
    {return_to_play, 0x80132E2Cu, func_80132E2C},
};

// The held buttons of slot k at frame n. Slots 0 and 1: in a 160-frame cycle shifted by slot,
// the walk button with a side direction, a strike press (slot 0), the walk button with a
// diagonal, then with the edge button and a direction, with pauses. Slots 2 and 3: in 40-frame
// cycles up to frame 600, a strike press of slot 2 at frame 6, slot 3 guarding from frame 0 to 23
// of every other cycle; afterwards the walk with the edge button in each 160-frame cycle.
std::uint16_t held_of(std::uint32_t k, int n) {
    static constexpr std::uint16_t sides[4] = {0x0800, 0x0100, 0x0400, 0x0200};
    static constexpr std::uint16_t diagonals[4] = {0x0900, 0x0500, 0x0600, 0x0A00};
    const std::uint32_t turn = static_cast<std::uint32_t>((n / 160 + static_cast<int>(k)) & 3);
    if (k >= 2) {
        const int t = n % 40;
        if (n < 600) {
            if (k == 2 && t >= 6 && t < 9) {
                return 0x4000;
            }
            if (k == 3 && t < 24 && (n / 40) % 2 == 1) {
                return 0x0010;
            }
            return 0;
        }
        if (n % 160 >= 40 && n % 160 < 80) {
            return static_cast<std::uint16_t>(0x0004 | 0x0008 | sides[turn]);
        }
        return 0;
    }
    const int t = (n + 37 * static_cast<int>(k)) % 160;
    if (k == 0 && t >= 45 && t < 48) {
        return 0x4000;
    }
    if (t < 40) {
        return static_cast<std::uint16_t>(0x0004 | sides[turn]);
    }
    if (t >= 55 && t < 95) {
        return static_cast<std::uint16_t>(0x0004 | diagonals[turn]);
    }
    if (t >= 110 && t < 150) {
        return static_cast<std::uint16_t>(0x0004 | 0x0008 | sides[(turn + 2) & 3]);
    }
    return 0;
}

class PlayWalkStrikeRun : public ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::handler_fake_table());
        tvn2_testing::put_ring_motion_constants(rdram);
        tvn2_testing::stand_in_ids().clear();
        set_stand_ins(stand_in_base, tvn2_testing::recording_stand_in);
        for (const HandlerAt& h : handlers) {
            set_handler(h.id, h.vram, h.fn);
        }
        for (std::int16_t id = 6800; id < 8400; ++id) {
            AnimationEntry e;
            e.id = id;
            e.length = 8;
            e.raw[3] = 1; // the active window: frames 1-6
            e.raw[4] = 6;
            e.raw[17] = 200; // no threshold frame: the participant is never stretched out
            animations().add(e);
        }
        for (std::uint32_t zone = 0; zone < 16; ++zone) {
            const std::uint32_t e = ring_zone_table + 16 * zone;
            write_f32(e, 200.0f);
            write_f32(e + 4, 200.0f);
            write_f32(e + 8, -200.0f);
            write_f32(e + 12, -200.0f);
        }
        write_u16(action_zone_table, 0xFFFF);
        // The two ranges of the animation limit table hold no animation.
        for (std::uint32_t e = 0; e < 2; ++e) {
            write_u16(animation_limit_table + 8 * e, 1);
            write_u16(animation_limit_table + 8 * e + 2, 0);
        }
        write_f32(speed_pair_table, 3.0f);
        write_f32(speed_pair_table + 4, 2.0f);
        const float corners[4][2] = {{180, 180}, {180, -180}, {-180, -180}, {-180, 180}};
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_f32(ring_point_table + 8 * k, corners[k][0]);
            write_f32(ring_point_table + 8 * k + 4, corners[k][1]);
        }
        // The side headings and the side masks of the step checks: any ring flag is a side.
        const std::int32_t quarter[4] = {0, 1024, 2048, -1024};
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(side_heading_table_b + 4 * k, static_cast<std::uint32_t>(quarter[k]));
            write_u32(side_heading_table_a + 4 * k, static_cast<std::uint32_t>(quarter[k] + 512));
        }
        write_u32(movement_check::side_masks, 0xFFFFFFFFu);
        write_u32(movement_check::side_masks + 4, 0xFFFFFFFFu);
        // The edge band of the edge button near the +z and +x sides, and the side lines.
        write_f64(walk_constant::cd(0x68), 150.0);
        write_f64(walk_constant::cd(0x70), 195.0);
        write_f64(walk_constant::side0_z, 190.0);
        write_f64(walk_constant::side1_x, 190.0);
        write_f64(walk_constant::side23, -190.0);
        // Strikes reach through zone 1 (the striker's joint 1) when two joint points are within
        // 160.0 (joint radii 1 and 5 of 80.0); the strike's moves and their chained moves name it.
        for (std::uint32_t k = 0; k < 4; ++k) {
            for (const std::uint32_t j : {1u, 5u}) {
                write_f32(tvn2::play::strike::joint_radius(k, j), 80.0f);
            }
            for (std::uint32_t m = 192; m <= 205; ++m) {
                tvn2::sb(rdram, slot_move(k, m) + descriptor_field::strike_joint, 1);
                tvn2::sh(rdram, slot_move(k, m) + descriptor_field::kind, static_cast<std::uint16_t>(m));
            }
        }
        const float x[4] = {-60.0f, 60.0f, -30.0f, 30.0f}, z[4] = {-60.0f, -60.0f, 60.0f, 60.0f};
        for (std::uint32_t k = 0; k < 4; ++k) {
            put_point((slot(k) + sf::position).address(), x[k], 0.0f, z[k]);
            for (std::uint32_t j = 0; j < 20; ++j) {
                put_point(tvn2::play::joint_point(slot(k), j), x[k], 0.0f, z[k]);
            }
            // Slots 0 and 1 walk in posture 0x08, slots 2 and 3 in posture 0x20.
            write_u16(slot(k) + sf::state_flags, k < 2 ? 0x08 : 0x20);
        }
        // The band of posture 0x20's edge test, which the match type allows.
        write_u32(match_rule_word, 0x400);
        write_u8(slot(2) + sf::control, 0x08);
        write_u8(slot(3) + sf::control, 0x08);
        write_f64(walk_constant::cd(0xA0), 20.0);
        write_f64(walk_constant::cd(0x98), 190.0);
        write_f64(walk_constant::cd(0xA8), 190.0);
        // Slot 3 starts outside the ring, walking back to play.
        put_point((slot(3) + sf::position).address(), 30.0f, 0.0f, 240.0f);
        for (std::uint32_t j = 0; j < 20; ++j) {
            put_point(tvn2::play::joint_point(slot(3), j), 30.0f, 0.0f, 240.0f);
        }
        set_action(3, return_to_play);
        run(func_80140808, {7}); // seeds the per-mille pool
    }

    struct Run {
        std::set<std::int16_t> ids;
        std::set<std::int16_t> walk_steps;
        int side_change_returns = 0; // side changes that went back to the walk or to standing
        int landed = 0, missed = 0;  // strikes whose search found someone, or no one
        std::vector<std::uint8_t> memory;
    };

    Run play() {
        Run r;
        std::uint16_t previous[4] = {};
        std::int16_t last[4] = {1, 1, 1, 1}, last_phase[4] = {};
        for (int n = 0; n < run_frames; ++n) {
            for (std::uint32_t k = 0; k < 4; ++k) {
                const std::uint16_t held = held_of(k, n);
                update(k, Pad{held, static_cast<std::uint16_t>(held & ~previous[k])});
                previous[k] = held;
                for (std::uint32_t j = 0; j < 4; ++j) {
                    const std::int16_t id = action_of(j);
                    r.ids.insert(id);
                    if (id == 3) {
                        r.walk_steps.insert(phase_of(j));
                    }
                    if (last[j] == 4 && (id == 3 || id == 1)) {
                        ++r.side_change_returns;
                    }
                    // The strike's hit step (3) moves on only when its search finds someone.
                    const std::int16_t phase = phase_of(j);
                    if (id == strike && phase == 4 && !(last[j] == strike && last_phase[j] == 4)) {
                        ++r.landed;
                    }
                    if (last[j] == strike && id != strike && last_phase[j] == 3) {
                        ++r.missed;
                    }
                    last[j] = id;
                    last_phase[j] = phase;
                }
            }
            tick_animation_clocks();
        }
        r.ids.insert(tvn2_testing::stand_in_ids().begin(), tvn2_testing::stand_in_ids().end());
        r.memory = checked_memory(rdram);
        return r;
    }
};

TEST_F(PlayWalkStrikeRun, NineHundredFramesEndWithoutAFatalError) {
    const auto result = quorix_testing::run_in_child([this] { play(); });
    EXPECT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.exit_status, 0) << result.err;
}

TEST_F(PlayWalkStrikeRun, EveryFamilyOccursAndEveryActionResolves) {
    const Run r = play();
    ASSERT_NO_FATAL_FAILURE(expect_ids_resolve(r.ids));
    for (const HandlerAt& h : handlers) {
        EXPECT_TRUE(r.ids.count(h.id) != 0) << "action " << h.id << " never occurred";
        EXPECT_EQ(handler_at(h.vram), h.fn) << h.id;
    }
    EXPECT_TRUE(r.walk_steps.count(2) != 0); // walking
    EXPECT_GT(r.side_change_returns, 0);
    EXPECT_GT(r.landed, 0);
    EXPECT_GT(r.missed, 0);
    // A strike on the guarded stance countered: one of the paired counters of the resolution.
    bool countered = false;
    for (const std::int16_t id : {109, 111, 114, 143}) {
        countered = countered || (r.ids.count(id) != 0 && r.ids.count(static_cast<std::int16_t>(id + 1)) != 0);
    }
    EXPECT_TRUE(countered);
    EXPECT_TRUE(loops().empty());
}

TEST_F(PlayWalkStrikeRun, TwoRunsWithTheSameSeedLeaveEqualMemory) {
    const std::vector<std::uint8_t> start = checked_memory(rdram);
    const Run first = play();
    restore_memory(rdram, start);
    const Run second = play();
    EXPECT_EQ(first.ids, second.ids);
    EXPECT_TRUE(first.memory == second.memory);
}

} // namespace
