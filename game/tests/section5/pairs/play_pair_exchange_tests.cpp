// The action handlers of paired exchanges, run for human and computer participants alike, on the
// real action step through the harness: the hold exchange (attacker and defender, the input,
// escape and reversal tests), the pair approach with its alignment, and the struggle's two sides
// with the break-off, direction and resistance tests. Every other id runs an empty stand-in.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/pair_exchanges.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/handler_fakes.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::ActionHarness;
using tvn2_testing::Pad;
namespace sf = tvn2::play::slot_field;
namespace ex = tvn2::play::exchange;
namespace xf = tvn2::play::exchange::field;

constexpr std::uint32_t stand_in_base = 0x81F10000u;
constexpr std::int16_t attacker_id = 90, defender_id = 91, approach_id = 100, partner_id = 101, first_id = 95,
                       second_id = 97;
constexpr std::uint32_t descriptors = slot_move_table; // slot 0's MoveDescriptor table

void stand_in(std::uint8_t*, GuestContext*) {}

class PlayPairExchange : public ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::handler_fake_table());
        set_stand_ins(stand_in_base, stand_in);
        use_slots(2);
        put_square_ring(250.0f);
    }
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
    void put_double(std::uint32_t at, double v) { guestos::store_f64(rdram, guestos::sign_extend_addr(at), v); }
    // Slot k's current move: index m of slot 0's table, with its kind and flags.
    void move(std::uint32_t k, std::int16_t m, std::int16_t kind, std::uint32_t flags) {
        const std::uint32_t d = descriptors + 32u * static_cast<std::uint32_t>(m);
        write_u16(d + 4, static_cast<std::uint16_t>(kind));
        write_u32(d + 0x1C, flags);
        put16(k, xf::move_index, m);
        write_u32(slot(k) + sf::move_descriptor, d);
    }
    // The ActionContext as the action step leaves it for slot k against slot k ^ 1.
    void context(std::uint32_t k, std::uint16_t held = 0, std::uint16_t pressed = 0) {
        write_u32(action_context + context_field::slot, k);
        write_u32(action_context + context_field::opponent, k ^ 1u);
        write_u32(action_context + context_field::actor, slot(k).address());
        write_u32(action_context + context_field::opponent_actor, slot(k ^ 1u).address());
        write_u16(action_context + context_field::held, held);
        write_u16(action_context + context_field::pressed, pressed);
    }
    std::int32_t test(NativeFunction fn) { return v0(fn, {action_context}); }
};

// --- Hold exchange --------------------------------------------------------------------------------------

TEST_F(PlayPairExchange, TheAttackerWritesItsHoldTablesAndGetsTenExchangesWithBit0ElseSix) {
    // Side values 1-3 for the three hold moves; their animations 8278 + 100 x side (+1).
    for (const std::uint32_t bits : {0x01u, 0x00u}) {
        SetUp();
        for (std::uint32_t i = 0; i < 3; ++i) {
            write_u16(move_animation_index_table + 2u * (284 + i), static_cast<std::uint16_t>(1 + i));
            write_u16(move_animation_base_table + 2u * (1 + i), static_cast<std::uint16_t>(100 * (1 + i)));
        }
        start_action(0, attacker_id, 0x8010AC90u, func_8010AC90);
        start_action(1, defender_id, 0x81F20000u, stand_in);
        write_u32(slot(0) + sf::flag_word, bits);
        update(0);
        EXPECT_EQ(s16(0, xf::exchanges_left), bits != 0 ? 10 : 6);
        EXPECT_EQ(phase_of(0), 1);
        for (std::uint32_t t = 0; t < 6; ++t) {
            EXPECT_EQ(read_u16(ex::hold_entry(t, 0)), 8278 + 100 * (1 + t / 2) + t % 2) << t;
        }
        EXPECT_EQ(u16(0, sf::animation), 8378);
        EXPECT_EQ(u16(0, sf::body_flags) & 0x2000, 0x2000);
        TearDown();
    }
    SetUp();
}

TEST_F(PlayPairExchange, EachPassThroughPhase4TakesOneExchangeAndSendsTheDefenderOn) {
    start_action(0, attacker_id, 0x8010AC90u, func_8010AC90, 4);
    start_action(1, defender_id, 0x81F20000u, stand_in);
    put16(0, xf::exchanges_left, 6);
    put16(1, xf::pair_flags, ex::pair::in_time);
    update(0, Pad{0x0800, 0});
    EXPECT_EQ(s16(0, xf::exchanges_left), 5);
    EXPECT_EQ(s16(0, xf::move_index), 50 + 0) << "held up: move 50, exchanges left above one";
    EXPECT_EQ(read_u8(slot(0) + xf::exchange_index), 1);
    EXPECT_EQ(phase_of(1), 4);
    EXPECT_EQ(u16(1, xf::pair_flags) & ex::pair::in_time, 0);
    // On the last exchange the move is the one two further.
    start_action(0, attacker_id, 0x8010AC90u, func_8010AC90, 4);
    put16(0, xf::exchanges_left, 1);
    update(0, Pad{0x0200, 0});
    EXPECT_EQ(s16(0, xf::move_index), 62);
    EXPECT_EQ(s16(0, xf::exchanges_left), 0);
}

TEST_F(PlayPairExchange, TheHoldSoundPlaysExactlyForTheKindsOf0xAAAABF) {
    for (std::int16_t k = 176; k <= 206; ++k) {
        SetUp();
        start_action(0, attacker_id, 0x81F20000u, stand_in);
        start_action(1, defender_id, 0x8010B1B8u, func_8010B1B8, 4);
        put16(0, xf::exchanges_left, 0);
        move(1, 40, k, 0);
        put16(1, xf::pair_flags, ex::pair::in_time | ex::pair::hit);
        put16(1, sf::frames_left, 5);
        write_u32(slot(1) + xf::kept_context, 0xFFFFFFFFu);
        update(1);
        const std::int32_t bit = k - 180;
        const bool sound = bit >= 0 && bit < 24 && ((0xAAAABFu >> bit) & 1u) != 0;
        // The sound's exchange keeps the phase; any other kind ends in phase 6 with the context word kept.
        EXPECT_EQ(read_u32(slot(1) + xf::kept_context) == 0xFFFFFFFFu, sound) << k;
        if (!sound) {
            EXPECT_EQ(phase_of(1), 6) << k;
        }
        TearDown();
    }
    SetUp();
}

TEST_F(PlayPairExchange, ADefenderThatNeverPressesLetsEveryExchangeLandAndTheHoldEndsAfterTheLast) {
    for (const std::int16_t left : {3, 1, 0}) {
        SetUp();
        start_action(0, attacker_id, 0x81F20000u, stand_in);
        start_action(1, defender_id, 0x8010B1B8u, func_8010B1B8, 4);
        put16(0, xf::exchanges_left, left);
        move(0, 45, 1, 0);
        put16(1, xf::pair_flags, ex::pair::hit); // the attacker's hit frame, the defender not in time
        put16(1, sf::frames_left, 5);
        update(1);
        EXPECT_EQ(u16(1, xf::pair_flags) & (ex::pair::hit | ex::pair::in_time), 0) << left;
        if (left > 0) {
            // The move lands (phase 5), which at once waits for the next exchange.
            EXPECT_EQ(action_of(1), defender_id) << left;
            EXPECT_EQ(phase_of(1), 2) << left;
        } else {
            EXPECT_NE(action_of(1), defender_id) << "the hold is over: the defender rests";
        }
        TearDown();
    }
    SetUp();
}

TEST_F(PlayPairExchange, TheEscapeTestRunsUpToTheLastFrameAndTheReversalIndexStopsAt5) {
    move(0, 45, 1, 0x01);
    put16(0, xf::exchanges_left, 3);
    write_u8(slot(0) + xf::length, 10);
    write_u8(slot(0) + xf::exchange_index, 2);
    write_u16(ex::direction_bits + 4, 0x0400);
    for (std::uint32_t i = 0; i < 6; ++i) {
        write_u16(ex::reversal_chances + 2 * i, i == 5 ? 1000 : 0);
    }
    context(1, 0x0400);
    const struct {
        std::int16_t frame, presses;
        std::int32_t result;
    } cases[] = {{9, 0, 1}, {0, 3, 1}, {10, 0, 0}, {9, 4, 2}, {9, 40, 2}};
    for (const auto& c : cases) {
        put16(0, sf::frame, c.frame);
        put16(1, xf::presses, c.presses);
        EXPECT_EQ(test(func_8010CCC0), c.result) << c.frame << " " << c.presses;
        EXPECT_EQ(s16(1, xf::presses), c.result == 0 ? c.presses : c.presses + 1);
    }
    // Another direction, or the computer's partner rule (+0x6A bit 0), does not count.
    put16(0, sf::frame, 9);
    context(1, 0x0800);
    EXPECT_EQ(test(func_8010CCC0), 0);
    context(1, 0x0400);
    write_u8(slot(1) + sf::control, 0x01);
    EXPECT_EQ(test(func_8010CCC0), 0);
    write_u8(slot(1) + sf::control, 0);
    // With no exchange left the defender reverses the move two before.
    put16(0, xf::exchanges_left, 0);
    EXPECT_EQ(test(func_8010CCC0), 2);
}

TEST_F(PlayPairExchange, TheInputTestTakesAOrBAndTheStickByTheRules) {
    context(0, 0, 0x4000);
    EXPECT_EQ(test(func_8010CA04), 1);
    context(0, 0, 0x2000);
    EXPECT_EQ(test(func_8010CA04), 0);
    write_u32(action_context + context_field::stick, 1);
    EXPECT_EQ(test(func_8010CA04), 0) << "the stick needs the participant's rule";
    write_u32(slot(0) + sf::flag_word, 0x01);
    tvn2::sh(rdram, participant_profile(0) + tvn2::play::profile_field::special_flags, 0x01);
    EXPECT_EQ(test(func_8010CA04), 1);
    EXPECT_EQ(read_u32(slot(0) + sf::flag_word) & 0x400000u, 0x400000u);
}

// --- Pair approach ----------------------------------------------------------------------------------------

TEST_F(PlayPairExchange, TheGlideReachesItsPointAndHeadingInSixFramesAndKeepsAligning) {
    start_action(0, approach_id, 0x8010B750u, func_8010B750);
    start_action(1, partner_id, 0x81F20000u, stand_in);
    write_u32(slot(1) + sf::link_first, 0); // the leader holds the glider, as the pair binding leaves them
    put_reference_point(0, 0.0f, 0.0f);
    write_f32(slot(0) + sf::position, 0.0f);
    write_f32(slot(0) + sf::position[2], 0.0f);
    write_f32(slot(1) + sf::position, 30.0f);
    write_f32(slot(1) + sf::position[2], 40.0f);
    put_reference_point(1, 30.0f, 40.0f);
    put_heading(1, 0);
    put_heading(0, 800); // 1248 units to turn, six equal steps
    // In front of B: 63.5 along its heading and 5.0 to the side, facing it (heading 2048).
    constexpr std::uint32_t offset = 0x80410000u, target = 0x80410010u;
    write_f32(offset, -5.0f);
    write_f32(offset + 8, 63.5f);
    run(func_8013FE30, {slot(1) + sf::position, offset, 0, target});
    const float tx = read_f32(target), tz = read_f32(target + 8);
    for (int n = 1; n <= 8; ++n) {
        update(0);
        EXPECT_EQ(s16(0, xf::frames), n);
        const bool arrived = n >= 6;
        EXPECT_EQ(std::fabs(read_f32(slot(0) + sf::position) - tx) < 1e-3f, arrived) << n;
        EXPECT_EQ(std::fabs(read_f32(slot(0) + sf::position[2]) - tz) < 1e-3f, arrived) << n;
        EXPECT_EQ(s32(0, sf::heading) == -2048 || s32(0, sf::heading) == 2048, arrived) << n;
    }
    EXPECT_EQ(phase_of(0), 1);
}

TEST_F(PlayPairExchange, ASideApproachWithNoHeadingDifferenceTakesSide1AndTurnsMinus1024) {
    start_action(0, approach_id, 0x8010B8D0u, func_8010B8D0, 1);
    start_action(1, partner_id, 0x81F20000u, stand_in);
    put_reference_point(0, 0.0f, 0.0f);
    put_reference_point(1, 0.0f, 100.0f);
    put_heading(1, 0); // the heading from slot 0 to slot 1 is 0 too
    update(0);
    EXPECT_EQ(s16(0, xf::side), 1);
    EXPECT_EQ(s32(0, sf::goal_heading), -1024);
    EXPECT_EQ(phase_of(0), 2);
    // Behind an opponent with +0x60 bit 0: side + 2.
    start_action(0, approach_id, 0x8010B8D0u, func_8010B8D0, 1);
    put16(1, sf::body_flags, 0x01);
    put_heading(1, -100);
    update(0);
    EXPECT_EQ(s16(0, xf::side), 2);
    EXPECT_EQ(s32(0, sf::goal_heading), -100 + 1024);
}

TEST_F(PlayPairExchange, ThePartnerWaitsForTheLeadersStep) {
    start_action(0, partner_id, 0x8010BB2Cu, func_8010BB2C);
    start_action(1, approach_id, 0x81F20000u, stand_in);
    write_u32(slot(1) + sf::link_first, 0);
    put16(1, sf::animation, 7000);
    for (int n = 0; n < 3; ++n) {
        update(0);
        EXPECT_EQ(phase_of(0), 1);
        EXPECT_EQ(u16(0, sf::state_flags) & 0x201, 0x201);
    }
    put16(1, xf::pair_flags, ex::pair::next);
    update(0);
    EXPECT_EQ(phase_of(0), 2);
    EXPECT_EQ(u16(0, sf::animation), 7001);
}

// The glider and the waiting partner follow their leader's step alone: a leader that has let go
// of them (its links cleared) changes nothing, and the partner waits in phase 1 for as long as
// the leader's pair flag stays clear; what ends the wait is the leader's paired move.
TEST_F(PlayPairExchange, APartnerWaitsOnWhenItsLeaderLetsGo) {
    struct Case {
        std::uint32_t vram;
        NativeFunction fn;
        std::int16_t phase, after;
    };
    for (const Case& c : {Case{0x8010B750u, func_8010B750, 0, 1}, Case{0x8010B750u, func_8010B750, 1, 1},
                          Case{0x8010BB2Cu, func_8010BB2C, 0, 1}, Case{0x8010BB2Cu, func_8010BB2C, 2, 2}}) {
        SCOPED_TRACE(c.vram);
        start_action(0, partner_id, c.vram, c.fn, c.phase);
        start_action(1, approach_id, 0x81F20000u, stand_in);
        write_u32(slot(1) + sf::link_first, 0xFFFFFFFFu); // the leader's landing clears its links
        for (int n = 0; n < 3; ++n) {
            update(0);
        }
        EXPECT_EQ(action_of(0), partner_id);
        EXPECT_EQ(phase_of(0), c.after);
    }
}

// --- Struggle -----------------------------------------------------------------------------------------------

TEST_F(PlayPairExchange, TheFirstSideGivesUpWithFlags0x2CWhenItsTimeRunsOut) {
    start_action(0, first_id, 0x8010BC00u, func_8010BC00, 2);
    start_action(1, second_id, 0x81F20000u, stand_in);
    put16(0, xf::frames, 1);
    update(0);
    EXPECT_EQ(phase_of(0), 2);
    EXPECT_EQ(s16(0, xf::frames), 0);
    update(0);
    EXPECT_EQ(phase_of(0), 7);
    EXPECT_EQ(u16(0, xf::pair_flags) & 0x2D, 0x2D);
}

TEST_F(PlayPairExchange, TheResistanceDivisorIs1BelowMinus6ElseCPlus8) {
    put_double(ex::resistance_base, 1000.0);
    put_double(ex::resistance_scale, 1.0);
    put16(0, xf::pair_flags, 0x0008); // the first side's strong input
    context(1);
    // c = B +0x88 - A +0x8A; chance = 1000 / d.
    const struct {
        std::int16_t count, resisted;
        std::int16_t pass, fail; // the highest draw that passes, the lowest that fails
    } cases[] = {{0, 7, 999, 999}, {0, 20, 999, 999}, {0, 6, 500, 501}, {2, 0, 100, 101}};
    for (const auto& c : cases) {
        put16(0, sf::glide_counter, c.count);
        put16(1, sf::turn_frames, c.resisted);
        ASSERT_TRUE(script_pool({c.pass}));
        EXPECT_EQ(test(func_8010C8D8), 1) << c.count << " " << c.resisted;
        if (c.fail != c.pass) {
            ASSERT_TRUE(script_pool({c.fail}));
            EXPECT_EQ(test(func_8010C8D8), 0) << c.count << " " << c.resisted;
        }
    }
}

TEST_F(PlayPairExchange, TenOneDirectionCyclesEndInAnimation7985) {
    for (const std::int16_t before : {8, 9}) {
        SetUp();
        start_action(0, first_id, 0x8010BC00u, func_8010BC00, 4);
        start_action(1, second_id, 0x81F20000u, stand_in);
        put16(0, sf::frames_left, 1);
        write_u8(slot(0) + xf::exchange_index, 1);
        put16(0, sf::reason_copy, 0x0002); // the same direction pushed before
        put16(0, sf::struggle_cycles, before);
        update(0);
        EXPECT_EQ(s16(0, sf::struggle_cycles), before + 1);
        if (before + 1 > 9) {
            EXPECT_EQ(u16(0, sf::animation), 7985);
            EXPECT_EQ(phase_of(0), 6);
            EXPECT_EQ(u16(0, xf::pair_flags) & 0x80, 0x80);
        } else {
            EXPECT_EQ(phase_of(0), 1);
        }
        TearDown();
    }
    SetUp();
}

TEST_F(PlayPairExchange, AllFourDirectionsGiveTheEscapeWhenTheRulesAllowIt) {
    for (const bool allowed : {true, false}) {
        SetUp();
        start_action(0, first_id, 0x8010BC00u, func_8010BC00, 4);
        start_action(1, second_id, 0x81F20000u, stand_in);
        put16(0, sf::frames_left, 1);
        write_u8(slot(0) + xf::exchange_index, 1);
        put16(0, sf::reason_copy, 0x001C); // the other three directions pushed before
        write_u32(match_mode_word, allowed ? 0x110u : 0x100u);
        for (const std::uint32_t k : {0u, 1u}) {
            write_u8(slot(k) + sf::control, 0x08);
        }
        put_double(ex::escape_factor, 1.0);
        write_f32(slot(1) + sf::factors, 0.5f);
        ASSERT_TRUE(script_pool({500}));
        update(0);
        if (allowed) {
            EXPECT_EQ(phase_of(0), 9);
            EXPECT_EQ(u16(0, xf::pair_flags) & 0x400, 0x400);
            EXPECT_EQ(u16(0, sf::animation), 7987);
            EXPECT_EQ(s16(0, sf::struggle_cycles), 0) << "no cycle counted";
        } else {
            EXPECT_EQ(phase_of(0), 1);
            EXPECT_EQ(s16(0, sf::struggle_cycles), 1);
        }
        EXPECT_EQ(u16(0, sf::reason_copy), 0x001E);
        TearDown();
    }
    SetUp();
}

TEST_F(PlayPairExchange, TheBreakOffTestAnswersTheOtherSidesFlag) {
    start_action(0, second_id, 0x81F20000u, stand_in);
    start_action(1, first_id, 0x81F20000u, stand_in);
    put16(1, sf::animation, 8010);
    context(0);
    EXPECT_EQ(test(func_8010C808), 0);
    EXPECT_EQ(read_u8(slot(0) + sf::hold_bits) & 0x06, 0x06);
    put16(1, xf::pair_flags, 0x10);
    EXPECT_EQ(test(func_8010C808), 1);
    EXPECT_EQ(phase_of(0), 2);
    EXPECT_EQ(u16(0, sf::animation), 8011);
}

} // namespace
