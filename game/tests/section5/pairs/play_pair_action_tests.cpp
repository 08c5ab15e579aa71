// The 3D play overlay's handlers that move two participants together or bring one into the ring,
// run on the real action step through the harness (or called directly where a routine takes its
// own arguments): the drive with its edge test and edge pairs, the pair run, the participant
// exchange and the joint radii, the zone change and return, and the paired hold. Every other id
// runs an empty stand-in; the overlay's tables and limits hold the values each test writes.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai_command_data.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/pair_actions.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/play/strikes.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/handler_fakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::ActionHarness;
using tvn2_testing::Pad;
namespace sf = tvn2::play::slot_field;
namespace pf = tvn2::play::pair_field;
namespace xf = tvn2::play::context_field;

constexpr std::uint32_t stand_in_base = 0x81F10000u;
// The tests choose these two ids themselves: start_action names the id together with the vram and
// the routine that runs under it.
constexpr std::int16_t driver_id = 60, driven_id = 61;

// Changes nothing, so whatever happens to a slot under a stood-in id was done by the other slot's
// handler, by the action step or by the test.
void stand_in(std::uint8_t*, GuestContext*) {}

class PairActionTest : public ActionHarness {
protected:
    // Also called by hand from tests that loop over cases. The derived fixtures call it first and
    // then write their own tables and places over what it sets.
    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::handler_fake_table());
        set_stand_ins(stand_in_base, stand_in);
        use_slots(2);
        // Drives keep turning in step 1 and need no let-go: both definitions have bit 13.
        for (std::uint32_t k : {0u, 1u}) {
            tvn2::sw(rdram, participant_profile(k) + profile_field::style_flags, 0x2000);
        }
        // Ring zones wide enough that the motion steps leave every place of the tests alone.
        put_square_ring(1000.0f);
    }
    // Takes a 32-bit value and keeps the low 16 bits, so masks and negative numbers go through the
    // same call: -1 is stored as 0xFFFF and comes back as -1 through s16, as 65535 through u16.
    void put16(std::uint32_t k, tvn2::play::SlotField<2> f, std::int32_t v) {
        write_u16(slot(k) + f, static_cast<std::uint16_t>(v));
    }
    std::uint16_t u16(std::uint32_t k, tvn2::play::SlotField<2> f) const { return read_u16(slot(k) + f); }
    std::int16_t s16(std::uint32_t k, tvn2::play::SlotField<2> f) const {
        return static_cast<std::int16_t>(read_u16(slot(k) + f));
    }
    std::int32_t s32(std::uint32_t k, tvn2::play::SlotField<4> f) const {
        return static_cast<std::int32_t>(read_u32(slot(k) + f));
    }
    // The posture is one of the bits 3 to 6 of state_flags (0x08, 0x10, 0x20, 0x40). The old one
    // is cleared before the new one is set and the other bits stay: 0x0208 with posture 0x20
    // becomes 0x0220.
    void posture(std::uint32_t k, std::uint16_t bits) {
        put16(k, sf::state_flags, (u16(k, sf::state_flags) & ~0x78u) | bits);
    }
    // Writes the slot's position and its reference point together, so that a routine reading
    // either one finds the participant at the same place.
    void put_position(std::uint32_t k, float x, float z) {
        put_point((slot(k) + sf::position).address(), x, 0.0f, z);
        put_reference_point(k, x, z);
    }
    // ActionContext of slot k acting against slot o, for the routines called directly.
    std::uint32_t context(std::uint32_t k, std::uint32_t o) {
        write_u32(action_context + xf::slot, k);
        write_u32(action_context + xf::opponent, o);
        write_u32(action_context + xf::actor, slot(k).address());
        write_u32(action_context + xf::opponent_actor, slot(o).address());
        return action_context;
    }
};

// --- Drive edge test ---------------------------------------------------------------------------

class DriveEdgeTest : public PairActionTest {
protected:
    // The starting state is one the edge test accepts once the heading fits: drive flag bit 2 set,
    // posture 0x08 and the place (200, 200). The tests then take away one condition at a time.
    void SetUp() override {
        PairActionTest::SetUp();
        write_u32(slot(0) + pf::drive_flags, 0x04);
        posture(0, 0x08);
        put_position(0, 200.0f, 200.0f);
        // Word 1 of the first table is the heading for side 1 (code d = 2), and word 0 of the
        // second is the heading for corner 0 (d = 1).
        write_u32(side_heading_table_b + 4, 1024);
        write_u32(side_heading_table_c, 512);
    }
    // An even d names a side and an odd d a corner; d / 2 is the number stored as the target code.
    // So d = 2 is side 1 and d = 1 is corner 0.
    std::int32_t test(std::int32_t d) { return v0(func_8012E9C0, {context(0, 1), u(d)}); }
};

TEST_F(DriveEdgeTest, ASideIsTakenWithin0x5FFAndACornerWithin0x2FF) {
    struct Case {
        std::int32_t d, heading, expected;
        std::uint16_t flag;
    };
    // The limits are inclusive. Side 1 at 1024 accepts -511 and 2559 but refuses -512; corner 0 at
    // 512 accepts -255 and 1279 but refuses 1280.
    for (const Case c : {Case{2, 1024 - 0x5FF, 1, 0x001}, Case{2, 1024 + 0x5FF, 1, 0x001}, Case{2, 1024 - 0x600, 0, 0},
                         Case{1, 512 - 0x2FF, 1, 0x004}, Case{1, 512 + 0x2FF, 1, 0x004}, Case{1, 512 + 0x300, 0, 0}}) {
        // A fresh fixture for each case. Without it the counter of 15 left by the accepted second
        // case would still stand when the refused third case expects 0.
        SetUp();
        put_heading(0, c.heading);
        EXPECT_EQ(test(c.d), c.expected) << c.d << " " << c.heading;
        // The edge flag goes to the opponent's slot, while the frame counter, the step vector and
        // the turn are kept in the acting slot.
        EXPECT_EQ(u16(1, sf::action_work), c.flag) << c.d << " " << c.heading;
        if (c.expected == 1) {
            EXPECT_EQ(s16(0, sf::work_counter), 15);
            EXPECT_EQ(s16(0, sf::target_code), c.d / 2);
            EXPECT_EQ(s16(1, sf::target_code), c.d / 2);
            // The step vector and the turn bring the pair to the target in exactly 15 frames.
            const float tx = 190.0f, tz = c.d == 2 ? 200.0f : 190.0f;
            // For side 1 just x changes, by -10 / 15 a frame, and z stays at 200; for the corner
            // both go from 200 to 190.
            EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::step_vector), (tx - 200.0f) / 15);
            EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::step_vector[2]), (tz - 200.0f) / 15);
            const std::int32_t goal = c.d == 2 ? 1024 : 512;
            // Integer division cuts toward zero: from heading -511 to 1024 the way is 1535, which
            // gives 102 a frame, and from 2559 it gives -102.
            EXPECT_EQ(s32(0, sf::turn_step), (goal - c.heading) / 15);
        } else {
            EXPECT_EQ(s16(0, sf::work_counter), 0);
        }
        TearDown();
    }
    // The loop ends with a TearDown, and the framework runs its own after the test, so the fixture
    // is set up once more for it.
    SetUp();
}

TEST_F(DriveEdgeTest, WithoutBit2OrWithALetGoDefinitionNothingIsPrepared) {
    // The heading of side 1 itself, so the heading cannot be the reason for the two refusals
    // below.
    put_heading(0, 1024);
    write_u32(slot(0) + pf::drive_flags, 0x02000004);
    tvn2::sw(rdram, participant_profile(1) + profile_field::style_flags, 0x2004);
    EXPECT_EQ(test(2), 0);
    write_u32(slot(0) + pf::drive_flags, 0);
    // The definition is put back before the second call, which leaves the missing drive flag bit 2
    // as the one reason to refuse.
    tvn2::sw(rdram, participant_profile(1) + profile_field::style_flags, 0x2000);
    EXPECT_EQ(test(2), 0);
    EXPECT_EQ(u16(1, sf::action_work), 0);
    write_u32(slot(0) + pf::drive_flags, 0x04);
    // The counterpart of both refusals: with bit 2 set and the definition restored, the same place
    // and heading are accepted.
    EXPECT_EQ(test(2), 1);
}

TEST_F(DriveEdgeTest, RuleBit10RefusesTheSideCasesButTheMiddleOfSide0AndSide2InPosture6) {
    // The limits are large enough for z = 200 to lie below them, so in the refused cases it is the
    // rule bit that decides and not the place.
    write_f64(drive::edge_limit(41), 1000.0); // posture 6: A.z below it
    write_f64(drive::edge_limit(44), 1000.0); // side 2: A.z below it
    write_f64(drive::edge_limit(10), 50.0);   // side 0 in mode 4: |A.x| below it
    write_u32(match_mode_word, 0x400);
    write_u32(side_heading_table_b + 8, 2048);
    struct Case {
        std::uint16_t posture;
        std::int32_t d, heading;
        float x;
        bool arena;
        std::int32_t expected;
        std::uint16_t flag;
    };
    // In order: posture 6 is refused side 1 but gets side 2; posture 3 is refused side 1; side 0
    // is granted with |x| = 10 below the limit of 50 when the match type is 4, and refused with
    // the same place and heading when it is 0.
    for (const Case c : {Case{0x40, 2, 1024, 200.0f, false, 0, 0}, Case{0x40, 4, 2048, 200.0f, false, 1, 0x080},
                         Case{0x08, 2, 1024, 200.0f, false, 0, 0}, Case{0x08, 0, 0, 10.0f, true, 1, 0x040},
                         Case{0x08, 0, 0, 10.0f, false, 0, 0}}) {
        posture(0, c.posture);
        put_position(0, c.x, 200.0f);
        put_heading(0, c.heading);
        write_u8(match_type_byte, c.arena ? 4 : 0);
        // This loop keeps one fixture, so the flag of the case before has to be cleared by hand or
        // it would show up in the next comparison.
        put16(1, sf::action_work, 0);
        EXPECT_EQ(test(c.d), c.expected) << c.posture << " " << c.d;
        // The posture-6 flag 0x100 set on the way is cleared again.
        EXPECT_EQ(u16(1, sf::action_work), c.flag) << c.posture << " " << c.d;
    }
}

// --- Drives ------------------------------------------------------------------------------------

class DriveTest : public PairActionTest {
protected:
    void SetUp() override {
        PairActionTest::SetUp();
        for (std::int32_t d = 0; d < 8; ++d) {
            // Headings run from -2048 to 2047 with 4096 to the full turn, so the eight directions
            // become 0, 512, 1024, 1536, -2048, -1536, -1024 and -512.
            const std::int32_t h = d < 4 ? 512 * d : 512 * d - 4096;
            write_u32(ai::direction_angles + 4u * static_cast<std::uint32_t>(d), u(h));
        }
        // The turn is spread over the length of animation 7193, so 10 is the divisor the expected
        // turn steps use. The 40 frames of 7211 outlast the 15 frames of the straight move.
        animations().add({.id = 7193, .length = 10});
        animations().add({.id = 7211, .length = 40});
        start_action(0, driver_id, 0x8012DDA0u, func_8012DDA0);
        start_action(1, driven_id, 0x8012E694u, func_8012E694);
    }
};

TEST_F(DriveTest, WithoutInputTheDriveTakesTheSideNearestTheBackAndTiesKeepTheFirst) {
    struct Case {
        std::int32_t back, side;
    };
    // Each back heading lies halfway between two sides.
    for (const Case c : {Case{512, 0}, Case{1536, 1}, Case{-1536, 2}, Case{-512, 0}}) {
        SetUp();
        // The back is the heading plus half a turn, so the heading is set half a turn from the
        // wanted back and kept in range: back 512 needs heading -1536, back -1536 needs heading
        // 512.
        put_heading(0, c.back < 0 ? c.back + 2048 : c.back - 2048);
        update(0);
        EXPECT_EQ(phase_of(0), 1) << c.back;
        EXPECT_EQ(s16(1, sf::target_code), c.side) << c.back;
        const std::int32_t side_heading = c.side == 2 ? -2048 : 1024 * c.side;
        std::int32_t turn = side_heading - c.back;
        // Brings the difference to the shorter way round. These four cases give -512, -512, -512
        // and 512, so over 10 frames the step is -51 or 51.
        turn = turn > 2048 ? turn - 4096 : turn < -2048 ? turn + 4096 : turn;
        EXPECT_EQ(s32(0, sf::turn_step), turn / 10) << c.back;
        TearDown();
    }
    SetUp();
}

TEST_F(DriveTest, WithoutFlagBit2EveryDriveTurnsOnTheSpot) {
    put_position(0, 300.0f, 300.0f); // near every edge and corner the test would take
    for (const std::uint16_t p : {0x08, 0x20, 0x40}) {
        for (const std::uint16_t stick : {0x0800, 0x0900, 0x0100, 0x0500, 0x0400, 0x0600, 0x0200, 0x0A00}) {
            posture(0, p);
            // The update below moves the driver on to step 1, so the action is set again for each
            // posture and stick; otherwise later directions would meet a drive that is already
            // turning.
            set_action(0, driver_id);
            put16(1, sf::action_work, 0);
            update(0, Pad{stick, stick});
            EXPECT_EQ(action_of(0), driver_id) << p << " " << stick;
            EXPECT_EQ(phase_of(0), 1) << p << " " << stick;
            EXPECT_EQ(u16(1, sf::action_work), 0) << p << " " << stick;
        }
    }
}

TEST_F(DriveTest, AnAnimationOfLength0TurnsTheWholeWayInOneFrame) {
    // The length is the divisor of the turn, so 0 needs its own path: the back at 512 turns to
    // side 0 with the full -512 as its step.
    animations().add({.id = 7193, .length = 0});
    put_heading(0, 512 - 2048);
    update(0);
    EXPECT_EQ(phase_of(0), 1);
    EXPECT_EQ(s32(0, sf::turn_step), -512);
}

TEST_F(DriveTest, TheStraightMoveTakes15FramesAndStops) {
    // Posture 5 at the edge of side 1: the outer band with its own push.
    posture(0, 0x20);
    put_position(0, 100.0f, 0.0f);
    write_u32(slot(0) + pf::drive_flags, 0x04);
    write_u32(side_heading_table_b + 4, 1024);
    put_heading(0, 0);
    update(0, Pad{0x0100, 0x0100});
    EXPECT_EQ(u16(1, sf::action_work), 0x008);
    EXPECT_EQ(phase_of(0), 4);
    EXPECT_EQ(s16(0, sf::animation), 7211);
    const std::int32_t turn = s32(0, sf::turn_step);
    // 1024 / 15 is cut to 68, so the heading stops at 1020 after the fifteenth frame.
    EXPECT_EQ(turn, 1024 / 15);
    for (int n = 1; n <= 20; ++n) {
        update(0);
        // Movement stops after 15 frames but the counter keeps falling: at n = 20 the heading is
        // still 1020 and the counter is -5. A handler that tested the counter for being nonzero
        // would go on turning.
        const int moved = n < 15 ? n : 15;
        EXPECT_EQ(s32(0, sf::heading), moved * turn) << n;
        EXPECT_EQ(s16(0, sf::work_counter), 15 - n) << n;
    }
    EXPECT_EQ(phase_of(0), 5);
}

TEST_F(DriveTest, ADrivenParticipantWithEscapeBit2TurnsTheDriveAround) {
    set_action(0, driver_id, 1);
    set_action(1, driven_id, 1);
    write_u32(slot(0) + pf::drive_flags, 0x0104);
    write_u8(slot(1) + sf::escape_bits, 0x04);
    // These two values are set on the driven slot alone, so finding them in slot 0 afterwards
    // shows that the change of roles carried them across.
    put16(1, sf::move_flags, 0x2A);
    put16(1, sf::target_code, 3);
    put16(1, sf::frames_left, 0);
    // One step of the driven slot changes both participants; the driver's handler is not run in
    // this test.
    update(1);
    EXPECT_EQ(action_of(1), 11);
    EXPECT_EQ(action_of(0), 12);
    EXPECT_EQ(phase_of(1), 3);
    EXPECT_EQ(phase_of(0), 3);
    // The drive flags pass to the new driver without bit 2: 0x0104 in slot 0 becomes 0x100 in slot
    // 1.
    EXPECT_EQ(read_u32(slot(1) + pf::drive_flags), 0x100u);
    EXPECT_EQ(u16(0, sf::move_flags), 0x2A);
    EXPECT_EQ(s16(0, sf::target_code), 3);
    EXPECT_EQ(s16(1, sf::animation), 7197);
}

// --- Edge pairs --------------------------------------------------------------------------------

TEST_F(PairActionTest, TheEdgePairMovesFor15FramesWhileTheAnimationRunsOn) {
    animations().add({.id = 8229, .length = 40});
    start_action(0, 13, 0x8012F7C4u, func_8012F7C4);
    // The partner's own routine is empty and slot 1 is not updated, so its heading can come from
    // nowhere but the handler of slot 0.
    start_action(1, 14, 0x81F20000u, stand_in);
    put16(0, sf::action_options, 0x01);
    put16(0, sf::work_counter, 15);
    write_u32(slot(0) + sf::turn_step, 10);
    for (int n = 1; n <= 20; ++n) {
        update(0);
        const int moved = n < 15 ? n : 15;
        EXPECT_EQ(s32(0, sf::heading), 10 * moved) << n;
        // After the first frame slot 0 is at 10 and slot 1 at -2038; from the fifteenth on they
        // stay at 150 and -1898 while the 40-frame animation continues.
        EXPECT_EQ(s32(1, sf::heading), 10 * moved - 2048) << n; // facing back, wrapped
    }
    EXPECT_EQ(s16(0, sf::animation), 8229);
    EXPECT_EQ(action_of(0), 13);
}

TEST_F(PairActionTest, TheFastDrivenSideTakesPosture5AfterFrame34) {
    struct Case {
        std::int16_t action;
        std::uint16_t driver_options, posture_before, posture_after;
    };
    // Action 14 reads option 0x01 of its driver and action 16 option 0x10: with the option the
    // posture is 0x40 from the first step. Without it both start in 0x08, and just action 14
    // changes to 0x20 later.
    for (const Case c : {Case{14, 0x00, 0x08, 0x20}, Case{14, 0x01, 0x40, 0x40}, Case{16, 0x10, 0x40, 0x40},
                         Case{16, 0x00, 0x08, 0x08}}) {
        SetUp();
        animations().add({.id = 7208, .length = 60});
        // The driver's handler is not run; the driven side needs just its action (one below its
        // own), its animation and its options.
        set_action(0, c.action - 1);
        put16(0, sf::animation, 7207);
        put16(0, sf::action_options, c.driver_options);
        start_action(1, c.action, 0x8012F980u, func_8012F980);
        posture(1, 0x08);
        update(1);
        EXPECT_EQ(s16(1, sf::animation), 7208) << c.action;
        EXPECT_EQ(u16(1, sf::state_flags) & 0x78u, c.posture_before) << c.action << " " << c.driver_options;
        // Frame 35 is the first one past 34. It is written directly, and the animation length of
        // 60 keeps the end of the animation out of the test.
        put16(1, sf::frame, 35);
        update(1);
        EXPECT_EQ(u16(1, sf::state_flags) & 0x78u, c.posture_after) << c.action << " " << c.driver_options;
        TearDown();
    }
    SetUp();
}

// --- Pair runs ---------------------------------------------------------------------------------

class PairRunTest : public PairActionTest {
protected:
    void SetUp() override {
        PairActionTest::SetUp();
        // Even sides choose between 0x100 and 0x200, odd sides between 0x400 and 0x800. The two
        // tables differ on each side, so the chosen bit tells which table was used.
        const std::uint16_t first[4] = {0x100, 0x400, 0x100, 0x400}, second[4] = {0x200, 0x800, 0x200, 0x800};
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u16(pair_run::first_directions + 2 * k, first[k]);
            write_u16(pair_run::second_directions + 2 * k, second[k]);
        }
        put_position(0, 0.0f, 0.0f);
        put_position(1, 0.0f, 40.0f);
    }
    // The direction chosen for the runner on side k from `bits`, and the routine's result.
    std::pair<std::uint16_t, std::int32_t> choose(std::uint32_t k, std::uint16_t bits) {
        put16(0, sf::target_code, static_cast<std::int32_t>(k));
        write_u16(pair_run::run_directions, bits);
        const std::int32_t r = v0(func_8013000C, {slot(0), slot(1), pair_run::run_directions});
        return {read_u16(pair_run::run_directions), r};
    }
};

TEST_F(PairRunTest, WithNoInputAtExactlyZeroEachSideTakesItsDirection) {
    // With the runner at zero, sides 0 and 1 take the first table's direction and sides 2 and 3
    // the second's. This fixes which way the comparison goes when the coordinate is exactly on the
    // boundary.
    const std::uint16_t expected[4] = {0x100, 0x400, 0x200, 0x800};
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(choose(k, 0).first, expected[k]) << k;
    }
}

TEST_F(PairRunTest, WithBothDirectionsPressedTheActionsTableDecides) {
    set_action(0, 17);
    EXPECT_EQ(choose(0, 0x300), (std::pair<std::uint16_t, std::int32_t>{0x100, 0}));
    set_action(0, 40);
    EXPECT_EQ(choose(0, 0x300), (std::pair<std::uint16_t, std::int32_t>{0x200, 0}));
    // Action 40 would take 0x200 if both were pressed, but a single pressed direction stands. The
    // result is 1 here and 0 where the table had to decide.
    EXPECT_EQ(choose(0, 0x100), (std::pair<std::uint16_t, std::int32_t>{0x100, 1}));
}

TEST_F(PairRunTest, AnEdgeReachedWithAParticipantBeyondItOrARefusingPartnerEndsAsACollision) {
    struct Case {
        bool beyond;
        std::uint8_t escape;
        std::uint32_t style;
        bool collision;
    };
    // The taken participant refuses the edge with +0x71 bit 2, or with definition bit 2 but not 13.
    for (const Case c : {Case{false, 0, 0x2000, false}, Case{true, 0, 0x2000, true}, Case{false, 0x04, 0x2000, true},
                         Case{false, 0, 0x0004, true}, Case{false, 0, 0x2004, false}}) {
        SetUp();
        put16(2, sf::in_use, 0); // a third participant in the ring
        // Both runners at x = 150 are past the edge at 100 but short of the second limit at 200,
        // while the third participant at x = 500 is past both.
        write_f64(pair_run::edge_high, 100.0);
        write_f64(pair_run::beyond_high, 200.0);
        put_position(0, 150.0f, 0.0f);
        put_position(1, 150.0f, 40.0f);
        put_position(2, 500.0f, 300.0f);
        posture(2, c.beyond ? 0x08 : 0x20); // postures 0x20 and 0x40 are not counted
        write_u8(slot(1) + sf::escape_bits, c.escape);
        tvn2::sw(rdram, participant_profile(1) + profile_field::style_flags, c.style);
        start_action(0, 40, 0x8012FB44u, func_8012FB44, 2);
        start_action(1, 41, 0x8012FE74u, func_8012FE74, 2);
        put16(0, sf::target_code, 0);
        write_u16(pair_run::run_directions, 0x100);
        // The result tells the two situations apart: 1 for the edge alone, 2 for the edge with a
        // counted participant beyond it. A refusing partner does not change it, so that is decided
        // elsewhere in the runner's step.
        EXPECT_EQ(v0(func_80130488, {slot(0), slot(1), 0x100}), c.beyond ? 2 : 1);
        EXPECT_EQ(v0(func_801305B4, {slot(0), slot(1)}), 0);
        update(0);
        EXPECT_EQ(u16(0, sf::action_work), c.collision ? 0x04 : 0x02) << c.beyond << c.escape << c.style;
        EXPECT_EQ(phase_of(0), c.collision ? 4 : 3) << c.beyond << c.escape << c.style;
        // The taken participant is stepped after the runner, whose step has just settled the
        // outcome, and must end in the same phase.
        update(1);
        EXPECT_EQ(phase_of(1), c.collision ? 4 : 3) << c.beyond << c.escape << c.style;
        TearDown();
    }
    SetUp();
}

// --- Participant exchange ----------------------------------------------------------------------

class ExchangeTest : public PairActionTest {
protected:
    static constexpr std::int16_t exchange_id = 62;
    void SetUp() override {
        PairActionTest::SetUp();
        for (std::uint32_t k = 0; k < 4; ++k) {
            // Each slot gets its own lock bit (1, 2, 4, 8), so the event word shows which slot
            // holds the exchange.
            write_u16(exchange::lock_bits + 2 * k, static_cast<std::uint16_t>(1u << k));
            write_u32(match::caption_words + 4 * k, 0x100u * (k + 1));
        }
        put_position(0, 0.0f, 0.0f);
        put_position(1, 0.0f, 400.0f);
    }
};

TEST_F(ExchangeTest, ASecondSlotIdlesUntilTheLockIsFreeAndSkipsItsFirstWait) {
    // Slot 0 starts late in the exchange, at phase 12, and 5 frames left keep it there while slot
    // 1 waits at phase 0.
    start_action(0, exchange_id, 0x80131048u, func_80131048, 12);
    start_action(1, exchange_id, 0x80131048u, func_80131048);
    put16(1, pf::leave_flags, 0x10);
    put16(0, sf::frames_left, 5);
    update(0);
    // Bit 0x1 is the lock of slot 0; the word goes to 0 when the exchange ends and then to 0x2,
    // the lock of slot 1.
    EXPECT_EQ(read_u16(match::event_bits), 0x201);
    for (int n = 0; n < 3; ++n) {
        update(1);
        EXPECT_EQ(phase_of(1), 0);
        // The flag is already gone after the first waiting step, yet the wait itself goes on until
        // the lock is free.
        EXPECT_EQ(u16(1, pf::leave_flags) & 0x10u, 0);
    }
    put16(0, sf::frames_left, 0);
    update(0); // the landing ends the exchange and frees the lock
    EXPECT_NE(action_of(0), exchange_id);
    EXPECT_EQ(read_u16(match::event_bits), 0);
    update(1);
    // One update takes slot 1 from phase 0 straight to 2, without a stop in phase 1.
    EXPECT_EQ(phase_of(1), 2);
    EXPECT_EQ(read_u16(match::event_bits), 0x2);
}

TEST_F(ExchangeTest, TheWalkInSetsTheJointRadiiOnItsFifthFrameAndTurnsTheCaption) {
    write_f64(exchange::radius_factor, 0.5);
    for (std::uint32_t j = 0; j < 20; ++j) {
        const std::uint32_t e = exchange::joint_shapes + exchange::joint_shape_size * j;
        // The x extent is 10 + j and the z extent 2 - 1 = 1. Times the joint factor 2 and the
        // common factor 0.5 the radius is again 10 + j: 11 for joint 1 and 29 for joint 19.
        write_f32(e, 0.0f);
        write_f32(e + 0x0C, 10.0f + static_cast<float>(j)); // the x extent wins
        write_f32(e + 0x08, 1.0f);
        write_f32(e + 0x14, 2.0f);
        write_f32(exchange::joint_factors + 4 * j, 2.0f);
    }
    write_f32(exchange::walk_targets + 4, 800.0f); // entry point 0 walks toward +z, far off
    // A speed of 0 keeps the walker from reaching its target, so phase 11 lasts through the five
    // frames counted below.
    write_f64(exchange::walk_speed, 0.0);
    start_action(0, exchange_id, 0x80131048u, func_80131048, 10);
    update(0);
    EXPECT_EQ(phase_of(0), 11);
    EXPECT_EQ(read_u16(camera::request), 0x124);
    for (int n = 1; n <= 5; ++n) {
        update(0);
        EXPECT_EQ(read_u16(camera::request), 0x121);
        EXPECT_EQ(phase_of(0), 11) << n;
        EXPECT_FLOAT_EQ(read_f32(strike::joint_radius(0, 1)), n < 5 ? 0.0f : 11.0f) << n;
    }
    EXPECT_FLOAT_EQ(read_f32(strike::joint_radius(0, 19)), 29.0f);
    // Joint 0 is left out: its shape would give a radius of 10, but the entry stays 0.
    EXPECT_FLOAT_EQ(read_f32(strike::joint_radius(0, 0)), 0.0f);
}

// --- Zone change and zone return ---------------------------------------------------------------

TEST_F(PairActionTest, TheZoneChanceOf200PassesForDraws0To200) {
    struct Case {
        std::int16_t draw, animation;
        std::uint16_t posture;
    };
    // The bound is inclusive: 200 still passes and 201 fails. Both outcomes use exactly one draw.
    for (const Case c : {Case{0, 7532, 0x20}, Case{200, 7532, 0x20}, Case{201, 7534, 0x10}, Case{999, 7534, 0x10}}) {
        SetUp();
        start_action(0, 69, 0x80131840u, func_80131840);
        posture(0, 0x08);
        ASSERT_TRUE(script_pool({c.draw}));
        update(0);
        EXPECT_EQ(pool_draws(), 1) << c.draw;
        EXPECT_EQ(s16(0, sf::animation), c.animation) << c.draw;
        EXPECT_EQ(u16(0, sf::state_flags) & 0x78u, c.posture) << c.draw;
        TearDown();
    }
    SetUp();
}

TEST_F(PairActionTest, FromPosture4TheZoneChangeStandsStillForItsFirst22FramesOutsideMode4) {
    animations().add({.id = 8167, .length = 40});
    start_action(0, 69, 0x80131840u, func_80131840);
    posture(0, 0x10);
    update(0);
    EXPECT_EQ(s16(0, sf::animation), 8167);
    EXPECT_EQ(u16(0, sf::state_flags) & 0x78u, 0x20u);
    EXPECT_EQ(phase_of(0), 1);
    // The frames rise on purpose: the bits are read after each step on the same slot, so the two
    // frames without the push have to come before the two with it.
    for (const std::int16_t frame : {0, 21, 22, 30}) {
        put16(0, sf::frame, frame);
        update(0);
        // The push apart from the others (+0x60 bits 13-14) runs only from frame 22 on.
        EXPECT_EQ(u16(0, sf::body_flags) & 0x6000u, frame > 21 ? 0x6000u : 0u) << frame;
    }
}

TEST_F(PairActionTest, AReturningParticipantMarkedOutTakesTheSecondFollowOn) {
    animations().add({.id = 7464, .length = 10});
    animations().add({.id = 7466, .length = 10});
    start_action(0, 64, 0x80131E54u, func_80131E54, 2);
    put16(0, sf::animation, 7464);
    put16(0, sf::result_flags, 0x01);
    posture(0, 0x10);
    // Read after the posture is set, so it holds 0x10, the value that must be back in place after
    // the step.
    const std::uint16_t before = u16(0, sf::state_flags);
    update(0);
    EXPECT_EQ(phase_of(0), 4);
    EXPECT_EQ(s16(0, sf::animation), 7466);
    // The borrowed posture bit was seen only by the motion call.
    EXPECT_EQ(u16(0, sf::state_flags) & 0x78u, before & 0x78u);
}

// --- Paired hold -------------------------------------------------------------------------------

TEST_F(PairActionTest, BothSidesOfThePairedHoldTestTheFlagsInTheOrder01_10_04_02) {
    struct Case {
        std::uint16_t flags;
        std::int16_t holder_phase, holder_animation, held_phase, held_animation;
    };
    // Each word has a lower-ranked bit set as well, so the order decides: 0x13 holds 01, 10 and 02
    // and acts as 01; 0x16 holds 10, 04 and 02 and acts as 10; 0x06 acts as 04.
    for (const Case c : {Case{0x13, 3, 7949, 3, 7950}, Case{0x16, 4, 7955, 4, 7956}, Case{0x06, 5, 7951, 5, 7952}}) {
        SetUp();
        start_action(0, 65, 0x801385A0u, func_801385A0, 2);
        start_action(1, 66, 0x801388D8u, func_801388D8, 2);
        // The flags are written to the holder's slot alone, and both sides must reach the same
        // phase from them.
        put16(0, sf::action_work, c.flags);
        write_u32(paired_hold::partners, 1);
        frame({{}, {}});
        EXPECT_EQ(phase_of(0), c.holder_phase) << c.flags;
        EXPECT_EQ(s16(0, sf::animation), c.holder_animation) << c.flags;
        EXPECT_EQ(phase_of(1), c.held_phase) << c.flags;
        EXPECT_EQ(s16(1, sf::animation), c.held_animation) << c.flags;
        TearDown();
    }
    SetUp();
    // Broken (0x02 alone): the holder keeps holding and the held side starts the pair 104/105.
    start_action(0, 65, 0x801385A0u, func_801385A0, 2);
    start_action(1, 66, 0x801388D8u, func_801388D8, 2);
    put16(0, sf::action_work, 0x02);
    write_u32(paired_hold::partners, 1);
    // The holder is stepped first to show that 0x02 leaves it in phase 2; the step of the held
    // side then changes the actions of both.
    update(0);
    EXPECT_EQ(phase_of(0), 2);
    update(1);
    EXPECT_EQ(action_of(1), 104);
    EXPECT_EQ(action_of(0), 105);
}

TEST_F(PairActionTest, TheHoldWalkKeepsTheLaterBitOfAnAxisAndTurnsByTheTurnBits) {
    write_f64(paired_hold::step_scale, 0.5);
    put_position(0, 0.0f, 0.0f);
    put_position(1, 0.0f, 60.0f);
    // The routine's own step length serves as the unit, so the expected moves are multiples of it.
    // It must be above zero, or a walk that did not move at all would satisfy the comparisons.
    const float s = run(func_80142D40, {slot(0), 0, 3}).f0;
    ASSERT_GT(s, 0.0f);
    struct Case {
        std::uint16_t c;
        float dx, dz;
        std::int32_t turn;
    };
    // 0x0C00 holds two bits of one axis: the later, 0x400, wins, and the direction code 0 scales it.
    for (const Case k : {Case{0x0C00, 0.0f, -0.5f, 0}, Case{0x8900, 0.5f, 0.5f, 34}, Case{0xC100, 1.0f, 0.0f, 0}}) {
        // The routine adds to the positions and headings it finds, so both participants go back to
        // their start before each case.
        put_position(0, 0.0f, 0.0f);
        put_position(1, 0.0f, 60.0f);
        put_heading(0, 100);
        put_heading(1, 100);
        run(func_80138B5C, {slot(0), slot(1), k.c});
        EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::position), k.dx * s) << k.c;
        EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::position[2]), k.dz * s) << k.c;
        // Both participants move by the same step, so the distance of 60 between them is kept.
        EXPECT_FLOAT_EQ(read_f32(slot(1) + sf::position[2]), 60.0f + k.dz * s) << k.c;
        EXPECT_EQ(s32(0, sf::heading), 100 + k.turn) << k.c;
        EXPECT_EQ(s32(1, sf::heading), 100 + k.turn) << k.c;
    }
}

} // namespace
