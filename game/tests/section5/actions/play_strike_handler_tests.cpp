// The strike handlers, the guarded stance and the struck reaction of the 3D play overlay, run on
// the real action step through the harness with the real strike search and landed-strike
// resolution: each handler is registered at its action id (the strikes read it), every other id
// runs a recording stand-in.
#include "tvn2/arena.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/strikes.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/handler_fakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::ActionHarness;
using tvn2_testing::Pad;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;
namespace st = tvn2::play::strike;

constexpr std::uint32_t stand_in_base = 0x81F10000u;
constexpr std::int16_t strike_animation = 8278; // the move animation of an empty move table

using Entered = tvn2_testing::EnteredAction;
std::vector<Entered>& entered = tvn2_testing::entered_actions();

class PlayStrikeHandlers : public ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::handler_fake_table());
        entered.clear();
        set_stand_ins(stand_in_base, tvn2_testing::log_entered_action);
        use_slots(2);
    }
    void put16(std::uint32_t k, tvn2::play::SlotField<2> f, std::int32_t v) {
        write_u16(slot(k) + f, static_cast<std::uint16_t>(v));
    }
    std::uint16_t u16(std::uint32_t k, tvn2::play::SlotField<2> f) const { return read_u16(slot(k) + f); }
    // Slot k already plays `id` at `frame` with 20 frames left and the window 1-10, so that the
    // set-up's animation change keeps it running.
    void playing(std::uint32_t k, std::int16_t id, std::int16_t frame) {
        put16(k, sf::animation, id);
        put16(k, sf::frame, frame);
        put16(k, sf::frames_left, 20);
        write_u8(slot(k) + sf::window_first, 1);
        write_u8(slot(k) + sf::window_last, 10);
    }
    bool entered_action(std::int16_t k, std::int16_t action) const {
        for (const Entered& e : entered) {
            if (e.slot == k && e.action == action) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(PlayStrikeHandlers, SideStrikeSearchesInItsSetUpFrameWhileTheLowStrikeWaits) {
    struct Case {
        std::int16_t action;
        std::uint32_t vram;
        NativeFunction fn;
        std::int16_t animation;
        std::int16_t phase_after_setup;
    };
    const Case cases[] = {{31, 0x8013649Cu, func_8013649C, strike_animation, 2},
                          {38, 0x80137464u, func_80137464, 7818, 1}};
    for (const Case& c : cases) {
        SetUp();
        // Class 17 reaches through zone 1 (the striker's own joint 1), class 3 through the point
        // set 0, whose one point lies on the candidate's joint point 1.
        make_reachable(0, 1);
        tvn2::sb(rdram, slot_move(0, 218) + tvn2::play::descriptor_field::strike_joint, 1);
        write_u8(tvn2::prop_records + 1, 1);
        start_action(0, c.action, c.vram, c.fn);
        playing(0, c.animation, 3);
        update(0);
        EXPECT_EQ(phase_of(0), c.phase_after_setup) << c.action;
        if (c.phase_after_setup == 1) {
            EXPECT_EQ(read_u32(slot(1) + sf::holder), 0xFFFFFFFFu);
            update(0);
            EXPECT_EQ(phase_of(0), 2) << c.action;
        }
        EXPECT_EQ(read_u32(slot(1) + sf::holder), 0u) << c.action; // the landed strike names its striker
        TearDown();
    }
    SetUp();
}

TEST_F(PlayStrikeHandlers, ASearchThatFindsNoOneKeepsTheStepAndStillMoves) {
    start_action(0, 31, 0x8013649Cu, func_8013649C);
    playing(0, strike_animation, 3);
    update(0);
    EXPECT_EQ(phase_of(0), 1);
    put16(0, sf::frames_left, 1);
    update(0);
    EXPECT_TRUE(entered_action(0, 51)); // the animation ran out: the end still ran
}

TEST_F(PlayStrikeHandlers, TheFrontStrikeMarkIsHeldByOneParticipantAtATime) {
    for (const std::uint32_t k : {0u, 1u}) {
        start_action(k, 200, 0x8013614Cu, func_8013614C);
        playing(k, strike_animation, 0);
        put16(k, sf::state_flags, 0x08);
        write_u8(slot(k) + sf::control, 0x08);
    }
    put_reference_point(0, 0.0f, 0.0f);
    put_reference_point(1, 0.0f, 50.0f);
    update(0);
    EXPECT_EQ(phase_of(0), 3);
    EXPECT_EQ(u16(0, sf::handler_flags) & 0x10u, 0x10u);
    update(1);
    EXPECT_EQ(phase_of(1), 3);
    EXPECT_EQ(u16(1, sf::handler_flags) & 0x10u, 0u);
    // Once the mark is gone, the other may take it (turned toward slot 0).
    put16(0, sf::handler_flags, 0);
    put_heading(1, 2048);
    set_action(1, 200, 0);
    put16(0, sf::state_flags, 0x08); // the per-step bits (0x200 of its strike) cleared, as slot 0's own step would
    update(1);
    EXPECT_EQ(u16(1, sf::handler_flags) & 0x10u, 0x10u);
}

class PlayGuardedStance : public PlayStrikeHandlers {
protected:
    // A in postures 0x20 and 0x08, O in 0x40 and 0x08 with +0x6D bit 0, O straight ahead at d.
    void begin(float d) {
        start_action(0, 34, 0x801366F0u, func_801366F0, 1);
        put16(0, sf::state_flags, 0x28);
        put16(1, sf::state_flags, 0x48);
        write_u8(slot(1) + sf::press_bits, 0x01);
        put_reference_point(0, 0.0f, 0.0f);
        put_reference_point(1, 0.0f, d);
        for (int n = 1; n <= 7; ++n) {
            write_f64(strike_handler::guard_limits + 8u * static_cast<std::uint32_t>(n - 1), 100.0);
        }
    }
    // A press of the bit-14 button released again: the stance sees "pressed a moment ago".
    void press_and_release() {
        update(0, Pad{0x4000, 0x4000});
        update(0, Pad{});
    }
};

TEST_F(PlayGuardedStance, RulesRunInOrderAndALimitItselfFails) {
    // Rules 8.2 (distance below D3) and 8.5 (below D5) both hold: 8.2 comes first.
    begin(50.0f);
    press_and_release();
    EXPECT_EQ(action_of(0), 173);
    // At exactly the limits both fail, and so does D7: the own strike takes move 174.
    begin(100.0f);
    press_and_release();
    EXPECT_EQ(action_of(0), 34);
    EXPECT_EQ(phase_of(0), 2);
    EXPECT_EQ(static_cast<std::int16_t>(u16(0, move_field::index)), 174);
}

TEST_F(PlayGuardedStance, TheBit15ButtonAloneStartsAction83AtStep1) {
    begin(50.0f);
    update(0, Pad{0x8000, 0x8000});
    update(0, Pad{});
    EXPECT_EQ(action_of(0), 83);
    EXPECT_EQ(phase_of(0), 1);
}

// --- Struck reaction -----------------------------------------------------------------------------

TEST_F(PlayStrikeHandlers, FallingAnimationsTakeTheirVariantAt99AndBelow) {
    struct Case {
        std::uint32_t m;
        std::int16_t meter;
        std::uint32_t id;
    };
    for (const Case c : {Case{0x100000, 100, 7872}, Case{0x100000, 99, 7880}, Case{0x300000, 100, 7872},
                         Case{0x600000, 100, 7876}, Case{0x200000, 100, 7874}, Case{0x900000, 100, 7873},
                         Case{0xB00000, 100, 7875}, Case{0xF00000, 0, 7885}, Case{0, 100, 7000}, Case{0, -5, 7008}}) {
        write_u32(slot(0) + sf::hit_animation, c.m);
        put16(0, sf::meter1, c.meter);
        EXPECT_EQ(run(func_80138504, {slot(0), 7000}).v0, c.id) << std::hex << c.m << " " << std::dec << c.meter;
    }
}

TEST_F(PlayStrikeHandlers, SeizedReactionInPosture08CanTurnIntoAction56) {
    struct Case {
        std::int16_t draw;
        std::int16_t action, animation;
    };
    // Striker's move 87 with descriptor bit 6 clear: animation 7872, plus bit 23 of M.
    for (const Case c : {Case{100, 56, -1}, Case{101, 200, 7873}}) {
        SetUp();
        start_action(1, 200, 0x80137F50u, func_80137F50);
        write_u32(slot(1) + sf::holder, 0);
        write_u32(slot(1) + sf::hit_flags, 0x800);
        write_u32(slot(1) + sf::hit_animation, 0x880000); // no move effect (bit 19), bit 23
        put16(1, sf::state_flags, 0x08);
        put16(0, move_field::index, 87);
        ASSERT_TRUE(script_pool({c.draw}));
        update(1);
        EXPECT_EQ(action_of(1), c.action) << c.draw;
        if (c.animation != -1) {
            EXPECT_EQ(static_cast<std::int16_t>(u16(1, sf::animation)), c.animation);
            EXPECT_EQ(phase_of(1), 1);
        }
        TearDown();
    }
    SetUp();
}

TEST_F(PlayStrikeHandlers, ReactionBitsChooseTheAnimationAndItsMode) {
    struct Case {
        std::uint32_t m;
        std::int8_t detail;
        std::int16_t animation, action;
    };
    // M bit 15: 7893 + 2 x byte +0x17; bit 7 after it: 7923 + byte; bit 2 with bit 3 inverts bit 23
    // (then added); bits 10-12 give action 121; no choosing bit keeps the current animation.
    const Case cases[] = {{0x8000, 2, 7897, 200},   {0x8080, 1, 7924, 200}, {0x0004, 0, 7264, 200},
                          {0x80000C, 0, 7264, 200}, {0x000C, 0, 7265, 200}, {0x0400, 0, 6900, 121},
                          {0x0000, 0, 6900, 200}};
    for (const Case& c : cases) {
        SetUp();
        start_action(1, 200, 0x80137F50u, func_80137F50);
        write_u32(slot(1) + sf::holder, 0);
        write_u32(slot(1) + sf::hit_flags, 0);
        write_u32(slot(1) + sf::hit_animation, c.m | 0x80000u);
        write_u32(slot(0) + move_field::descriptor, slot_move(0, 3).address());
        tvn2::sb(rdram, slot_move(0, 3) + tvn2::play::descriptor_field::side_variant,
                 static_cast<std::uint8_t>(c.detail));
        put16(1, sf::animation, 6900);
        update(1);
        EXPECT_EQ(static_cast<std::int16_t>(u16(1, sf::animation)), c.animation) << std::hex << c.m;
        EXPECT_EQ(action_of(1), c.action) << std::hex << c.m;
        TearDown();
    }
    SetUp();
}

} // namespace
