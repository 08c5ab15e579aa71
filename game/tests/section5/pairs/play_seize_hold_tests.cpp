// The seizing action, its contact test and resolution, the hold pair with its follow-up
// selection, the press contest, the side carry and the short paired moves of the 3D play overlay.
// Handlers run on the real action step through the harness (every other id runs an empty
// stand-in); the routines that take participants are called directly, with the ActionContext
// written by the test where they read it.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/pair_actions.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/play/strikes.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/handler_fakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::ActionHarness;
using tvn2_testing::Pad;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;

constexpr std::uint32_t stand_in_base = 0x81F10000u;
constexpr auto seize_flags = sf::flag_word;
constexpr auto window_first = sf::window_first;
constexpr auto window_last = sf::window_last;
constexpr auto frame_flags = sf::step_bits;
constexpr std::int16_t seize_id = 60;

void stand_in(std::uint8_t*, GuestContext*) {}

class PlaySeizeHolds : public ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::handler_fake_table());
        tvn2_testing::put_ring_motion_constants(rdram);
        set_stand_ins(stand_in_base, stand_in);
        use_slots(2);
        for (std::uint32_t k = 0; k < 4; ++k) {
            bind(k, k, 1);
            put16(k, sf::state_flags, 0x08);
        }
        // The seizer at the origin facing +z, the other 100 ahead of it, facing it.
        place(0, 0.0f, 0.0f, 0);
        place(1, 0.0f, 100.0f, 2048);
    }
    void bind(std::uint32_t k, std::uint32_t table, std::uint32_t m) { run(func_800FA104, {slot(k), table, m}); }
    void place(std::uint32_t k, float x, float z, std::int32_t h) {
        put_reference_point(k, x, z);
        put_point((slot(k) + sf::position).address(), x, 0.0f, z);
        put_heading(k, h);
    }
    void put16(std::uint32_t k, tvn2::play::SlotField<2> f, std::int32_t v) {
        write_u16(slot(k) + f, static_cast<std::uint16_t>(v));
    }
    void put32(std::uint32_t k, tvn2::play::SlotField<4> f, std::uint32_t v) { write_u32(slot(k) + f, v); }
    std::uint16_t u16(std::uint32_t k, tvn2::play::SlotField<2> f) const { return read_u16(slot(k) + f); }
    std::int16_t s16(std::uint32_t k, tvn2::play::SlotField<2> f) const {
        return static_cast<std::int16_t>(read_u16(slot(k) + f));
    }
    std::uint32_t u32(std::uint32_t k, tvn2::play::SlotField<4> f) const { return read_u32(slot(k) + f); }
    std::uint32_t flags_of(std::uint32_t k) const { return u32(k, seize_flags); }
    void style(std::uint32_t k, std::uint32_t bits) {
        tvn2::sw(rdram, participant_profile(k) + profile_field::style_flags, bits);
    }
    tvn2::RecordAt<MoveDescriptor> descriptor_of(std::uint32_t k) const {
        return tvn2::RecordAt<MoveDescriptor>{u32(k, move_field::descriptor)};
    }
    // The ActionContext of slot a acting against slot o, for the routines that read it directly.
    void context(std::uint32_t a, std::uint32_t o, std::uint16_t held = 0, std::uint16_t recent = 0) {
        write_u32(action_context + xf::slot, a);
        write_u32(action_context + xf::opponent, o);
        write_u32(action_context + xf::actor, slot(a).address());
        write_u32(action_context + xf::opponent_actor, slot(o).address());
        write_u16(action_context + xf::held, held);
        write_u16(action_context + xf::pressed_recent, recent);
    }
    std::int32_t resolve() { return v0(func_80139AD4, {slot(0), slot(1)}); }
};

// --- Seizing handler -------------------------------------------------------------------------

TEST_F(PlaySeizeHolds, SeizeSetUpAndFlagsRunInTheFirstCallAndItTurnsAtOnce) {
    write_u8(slot(0) + sf::meter_state, 0x04);
    style(0, 0x04);
    place(1, 100.0f, 0.0f, 0); // a quarter turn off the seizer's heading
    start_action(0, seize_id, 0x80138D30u, func_80138D30);
    update(0, Pad{0x8000, 0x8000}); // the input still held: the approach goes on
    EXPECT_EQ(phase_of(0), 2);
    // Bit 0 copies the meter-2 state the handler saw (the frame's meter step runs before it).
    const std::uint32_t charged = (read_u8(slot(0) + sf::meter_state) & 0x04u) != 0 ? 1u : 0u;
    EXPECT_EQ(flags_of(0), 0x10000000u | charged);
    const auto h = static_cast<std::int32_t>(u32(0, sf::heading));
    EXPECT_EQ(std::abs(h), 341); // turned toward the opponent by the largest step
}

TEST_F(PlaySeizeHolds, LettingGoReachesUnlessTheHeldInputHadBit14) {
    struct Case {
        std::uint16_t held;
        std::int16_t action, phase, animation;
    };
    for (const Case c : {Case{0x4000, 34, 1, -1}, Case{0x8000, seize_id, 4, 6974}}) {
        SetUp();
        start_action(0, seize_id, 0x80138D30u, func_80138D30, 2);
        update(0, Pad{c.held, c.held});
        EXPECT_EQ(phase_of(0), 2) << c.held;
        update(0); // let go
        EXPECT_EQ(action_of(0), c.action) << c.held;
        EXPECT_EQ(phase_of(0), c.phase) << c.held;
        if (c.animation >= 0) {
            EXPECT_EQ(s16(0, sf::animation), c.animation) << c.held;
        }
        TearDown();
    }
    SetUp();
}

TEST_F(PlaySeizeHolds, ReachTouchingALowOpponentStartsPair143) {
    start_action(0, seize_id, 0x80138D30u, func_80138D30, 4);
    put16(0, sf::state_flags, 0x20);
    put16(1, sf::state_flags, 0x08);
    write_u8(slot(0) + window_first, 0);
    write_u8(slot(0) + window_last, 10);
    put_point(joint_point(slot(0), 17), 0.0f, 0.0f, 90.0f); // the hand 10 short of the opponent
    update(0);
    EXPECT_EQ(action_of(0), 143);
    EXPECT_EQ(action_of(1), 144);
    EXPECT_EQ(flags_of(0) & 0x40000u, 0x40000u);
    EXPECT_EQ(flags_of(1), flags_of(0));
}

// --- Contact test ----------------------------------------------------------------------------

TEST_F(PlaySeizeHolds, ProximityModeWinsOverTheMoveZoneMode) {
    // The other stands 15 behind the seizer: inside every reach, but not in front of it.
    place(1, 0.0f, -15.0f, 0);
    put16(1, sf::state_flags, 0x0808);
    write_u8(slot(0) + window_first, 0);
    write_u8(slot(0) + window_last, 10);
    for (std::uint32_t j = 0; j < 3; ++j) {
        tvn2::sb(rdram, descriptor_of(0) + descriptor_field::strike_bytes[j], 1);
    }
    write_f32(strike::joint_radius(0, 1), 10.0f);
    write_f32(strike::joint_radius(1, 1), 10.0f);
    struct Case {
        std::uint32_t flags;
        std::int32_t touched;
    };
    for (const Case c : {Case{0x48, -1}, Case{0x40, 1}, Case{0x08, -1}}) {
        put32(0, seize_flags, c.flags);
        EXPECT_EQ(v0(func_801395BC, {slot(0)}), c.touched) << std::hex << c.flags;
    }
    put16(0, sf::frame, 11); // outside the window nothing is touched
    put32(0, seize_flags, 0x40);
    EXPECT_EQ(v0(func_801395BC, {slot(0)}), -1);
}

// --- Seize resolution ------------------------------------------------------------------------

TEST_F(PlaySeizeHolds, ProximitySeizeFromBehindGivesNothingFromTheFrontPair100) {
    struct Case {
        std::int32_t heading;
        std::int32_t result;
        std::int16_t a_action, d_action;
    };
    for (const Case c : {Case{2048, 1, 100, 101}, Case{0, 0, 7, 7}}) {
        SetUp();
        set_action(0, 7);
        set_action(1, 7);
        put_heading(1, c.heading);
        put32(0, seize_flags, 0x08);
        EXPECT_EQ(resolve(), c.result) << c.heading;
        EXPECT_EQ(action_of(0), c.a_action) << c.heading;
        EXPECT_EQ(action_of(1), c.d_action) << c.heading;
        EXPECT_EQ((flags_of(0) & 0x80u) != 0, c.heading == 0) << c.heading;
        TearDown();
    }
    SetUp();
}

TEST_F(PlaySeizeHolds, TheGrabRuleComesFirst) {
    write_u8(slot(1) + frame_flags, 0x02);
    put32(0, seize_flags, 0x08); // would be a proximity seize
    struct Case {
        std::uint16_t posture;
        std::int32_t result;
        std::int16_t d_action;
    };
    for (const Case c : {Case{0x10, 0, 7}, Case{0x08, 1, 146}}) {
        set_action(0, 7);
        set_action(1, 7);
        put16(0, sf::state_flags, c.posture);
        EXPECT_EQ(resolve(), c.result) << c.posture;
        EXPECT_EQ(action_of(1), c.d_action) << c.posture;
    }
    EXPECT_EQ(flags_of(0), 0x08000000u); // the grab variant of +0x76 bit 1
}

// A styled seizer in class 1 that takes one in class 7 from behind puts the reaction class (2, or
// 3 for a long hold) into its own move. A descriptor word that names no move in guest memory, or
// names the empty move that reads fall back on, takes no write: the empty move stays empty. A
// word that is not aligned names the move at it, as for a byte any address does.
TEST_F(PlaySeizeHolds, TheReactionClassGoesIntoTheSeizersMoveAndNeverIntoTheEmptyMove) {
    const std::uint32_t own = descriptor_of(0).address();
    struct Case {
        const char* what;
        std::uint32_t word;
        bool written;   // at own + 0x11
        bool unaligned; // written at own + 0x12 instead
    };
    for (const Case c :
         {Case{"its move", own, true, false}, Case{"the empty move", scratch_descriptor, false, false},
          Case{"outside guest memory", 0x00000100u, false, false}, Case{"unaligned", own + 1, false, true}}) {
        write_u8(own + 0x11, 0);
        write_u8(own + 0x12, 0);
        write_u8(scratch_descriptor + 0x11, 0);
        set_action(0, 60);
        set_action(1, 1);
        put32(0, move_field::descriptor, c.word);
        style(0, 0x04);
        put16(0, sf::state_flags, 0x08);
        put16(1, sf::state_flags, 0x40);
        put32(0, seize_flags, 0x80); // from behind
        resolve();
        EXPECT_EQ(action_of(1), 48) << c.what;
        EXPECT_EQ(read_u8(own + 0x11), c.written ? 2 : 0) << c.what;
        EXPECT_EQ(read_u8(own + 0x12), c.unaligned ? 2 : 0) << c.what;
        EXPECT_EQ(read_u8(scratch_descriptor + 0x11), 0) << c.what;
    }
}

TEST_F(PlaySeizeHolds, CounterSeizeNeedsActionEightyThreeAtStepFourAndAtMostTwoFramesEarly) {
    for (std::uint32_t k : {0u, 1u}) {
        tvn2::sw(rdram, participant_profile(k) + profile_field::move_flags, 0x10);
        put16(k, sf::meter1, 151);
    }
    write_u8(slot(1) + window_first, 10);
    write_u8(slot(1) + window_last, 20);
    struct Case {
        std::int16_t action, phase, frame, seizer_action;
    };
    for (const Case c :
         {Case{83, 4, 7, 84}, Case{83, 4, 8, 86}, Case{83, 4, 20, 86}, Case{83, 4, 21, 84}, Case{83, 3, 8, 84}}) {
        set_action(0, 7);
        set_action(1, c.action, c.phase);
        put16(1, sf::state_flags, 0x08);
        put16(1, sf::frame, c.frame);
        put32(0, seize_flags, 0);
        write_u8(slot(0) + sf::carried_flags, 0);
        resolve();
        EXPECT_EQ(action_of(0), c.seizer_action) << c.frame << " " << c.phase;
        EXPECT_EQ((flags_of(0) & 0x80000u) != 0, c.seizer_action == 86) << c.frame;
    }
}

TEST_F(PlaySeizeHolds, BothMixedThreeWayCasesGiveKind4000) {
    put16(2, sf::in_use, 0);
    put16(2, sf::state_flags, 0x08);
    set_action(1, 85);
    put32(1, seize_flags, 0x800);
    put32(1, sf::faced, 2);
    struct Case {
        bool third_behind, seizer_behind;
        std::uint32_t kind;
    };
    for (const Case c :
         {Case{true, false, 0x4000}, Case{false, true, 0x4000}, Case{true, true, 0x2000}, Case{false, false, 0x1000}}) {
        set_action(1, 85);
        put32(2, seize_flags, c.third_behind ? 0x80 : 0);
        put32(0, seize_flags, c.seizer_behind ? 0x80 : 0);
        EXPECT_EQ(v0(func_8013A584, {slot(0), slot(1)}), 1);
        EXPECT_EQ(flags_of(2) & 0x7000u, c.kind);
        EXPECT_EQ(flags_of(0) & 0x7000u, c.kind);
        EXPECT_EQ(action_of(2), 140);
        EXPECT_EQ(action_of(0), 141);
        EXPECT_EQ(action_of(1), 142);
    }
}

// --- Hold --------------------------------------------------------------------------------------

TEST_F(PlaySeizeHolds, HoldTimeIs90WheneverTheHeldOneIsChargedOrBoosted) {
    struct Case {
        std::uint8_t held_meter;
        std::uint32_t flags;
        std::int32_t frames;
    };
    for (const Case c : {Case{0x04, 4, 90}, Case{0x08, 0, 90}, Case{0x00, 4, 210}, Case{0x00, 0, 150}}) {
        write_u8(slot(1) + sf::meter_state, c.held_meter);
        put32(0, seize_flags, c.flags);
        EXPECT_EQ(v0(func_8013B7BC, {slot(0), slot(1)}), c.frames);
    }
}

TEST_F(PlaySeizeHolds, WalkingOpensOnTheSeventhFrameOfAHeldDirection) {
    put32(0, seize_flags, 0x800);
    const std::uint32_t record = hold::records;
    write_f32(record + 4, 73.5f);
    const auto walk = [&](std::uint16_t held) {
        context(0, 1, held);
        run(func_8013B7F0, {action_context, record});
        return (u16(0, sf::action_options) & 0x02u) != 0;
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(walk(0x0800));
    }
    EXPECT_FALSE(walk(0)); // a frame without a direction starts the count again
    for (int i = 1; i <= 6; ++i) {
        EXPECT_FALSE(walk(0x0800)) << i;
    }
    EXPECT_TRUE(walk(0x0800));
    EXPECT_TRUE(walk(0)); // open for the rest of the action
}

TEST_F(PlaySeizeHolds, PlainHoldWalksForwardBackwardOrTurns45) {
    struct Case {
        std::int32_t direction;
        float dz;
        std::int32_t turn, held_heading;
    };
    // The ring-zone motion step after the walk moves the pair as well, alike in every case: the
    // walk shows as the difference to a turning frame.
    float moved[4] = {};
    int i = 0;
    for (const Case c : {Case{227, 2.0f, 0, 2048}, Case{1821, -2.0f, 0, 2048}, Case{228, 0.0f, -45, 2003},
                         Case{-1820, 0.0f, 45, -2003}}) {
        SetUp();
        for (std::uint32_t code = 1; code <= 8; ++code) {
            write_u32(direction_heading_table + 4 * code, static_cast<std::uint32_t>(c.direction));
        }
        context(0, 1, 0x0800);
        put32(0, seize_flags, 0x800);
        put16(0, sf::action_options, 0x03);
        const std::uint32_t record = hold::records;
        write_f32(record + 4, 100.0f);
        write_u32(record + 12, static_cast<std::uint32_t>(-2048)); // the holder stands behind the held one's -z
        const float z = read_f32(slot(1) + sf::position[2]);
        run(func_8013B7F0, {action_context, record});
        moved[i++] = read_f32(slot(1) + sf::position[2]) - z;
        EXPECT_EQ(static_cast<std::int32_t>(u32(0, sf::heading)), c.turn) << c.direction;
        EXPECT_EQ(static_cast<std::int32_t>(u32(1, sf::heading)), c.held_heading) << c.direction;
        TearDown();
    }
    SetUp();
    EXPECT_GT(moved[0], moved[2]);
    EXPECT_LT(moved[1], moved[2]);
    EXPECT_FLOAT_EQ(moved[2], moved[3]);
}

TEST_F(PlaySeizeHolds, FollowUpTablePicksTheSameEntryForBothButtonsAsForBit15Alone) {
    const std::uint32_t table = hold_follow_up::plain_front_moves;
    write_u16(table + 0, 200); // bit 15 pressed
    write_u16(table + 8, 201); // bit 15 not pressed
    struct Case {
        std::uint16_t recent;
        std::int16_t move;
    };
    for (const Case c : {Case{0xC000, 200}, Case{0x8000, 200}, Case{0x4000, 201}}) {
        context(0, 1, 0, c.recent);
        put32(0, seize_flags, 0x800);
        EXPECT_EQ(v0(func_8013BD88, {action_context}), 0) << std::hex << c.recent;
        EXPECT_EQ(s16(0, move_field::index), c.move) << std::hex << c.recent;
    }
}

TEST_F(PlaySeizeHolds, StyledHolderFromBehindAlwaysTakesMove73) {
    style(0, 0x04);
    for (const std::uint16_t recent : {0x0000, 0x0020, 0x0008, 0xC000}) {
        context(0, 1, 0, recent);
        put32(0, seize_flags, 0x880);
        bind(0, 0, 1);
        EXPECT_EQ(v0(func_8013BD88, {action_context}), 0) << recent;
        EXPECT_EQ(s16(0, move_field::index), 73) << recent;
    }
}

TEST_F(PlaySeizeHolds, EscapeCheckFromTheFrontGivesAReactionOnly) {
    tvn2::sw(rdram, descriptor_of(0) + descriptor_field::flags, 0x01); // an escapable move
    write_u8(slot(1) + sf::escape_bits, 0x04);
    struct Case {
        std::uint32_t flags;
        std::int32_t escaped;
        std::uint8_t bits;
        std::int16_t move;
    };
    for (const Case c :
         {Case{0x880, 1, 0x04, 84}, Case{0x884, 1, 0x04, 85}, Case{0x800, 0, 0x06, -1}, Case{0x100, 0, 0x06, -1},
          Case{0x200, 1, 0x04, 148}, Case{0x600, 1, 0x04, 152}, Case{0x000, 0, 0x04, 1}}) {
        bind(1, 1, 1);
        write_u8(slot(1) + sf::escape_bits, 0x04);
        put32(0, seize_flags, c.flags);
        EXPECT_EQ(v0(func_8013C360, {slot(0), slot(1)}), c.escaped) << std::hex << c.flags;
        EXPECT_EQ(read_u8(slot(1) + sf::escape_bits), c.bits) << std::hex << c.flags;
        if (c.move >= 0) {
            EXPECT_EQ(s16(1, move_field::index), c.move) << std::hex << c.flags;
        } else {
            EXPECT_EQ(static_cast<std::int8_t>(read_u8(slot(1) + move_field::table_slot)), 0) << std::hex << c.flags;
        }
    }
}

TEST_F(PlaySeizeHolds, HeldApproachEndsOnTheSeventhCallAndTheEscapeIsTriedOnce) {
    start_action(0, 84, 0x81F20000u, stand_in);
    put32(0, seize_flags, 0x800);
    start_action(1, 85, 0x8013AD34u, func_8013AD34);
    update(1, Pad{0x10, 0x10});
    EXPECT_EQ(s16(1, sf::turn_frames), 6);
    EXPECT_EQ(read_u8(slot(1) + sf::escape_bits) & 0x08u, 0x08u); // the press made the one attempt
    for (int call = 2; call <= 7; ++call) {
        write_u8(slot(1) + sf::escape_bits, 0x08); // whatever the attempt gave, no escape is earned later
        update(1, Pad{0x10, 0x10});
        EXPECT_EQ(phase_of(1), call < 7 ? 1 : 2) << call;
        EXPECT_EQ(read_u8(slot(1) + sf::escape_bits), 0x08u) << call;
    }
}

TEST_F(PlaySeizeHolds, EscapeAttemptNeedsAPressUnlessSlippery) {
    struct Case {
        std::uint32_t style;
        std::uint16_t pressed;
        bool tried;
    };
    for (const Case c : {Case{0, 0x0001, false}, Case{0, 0x4000, true}, Case{0x1000, 0, true}}) {
        style(1, c.style);
        write_u8(slot(1) + sf::escape_bits, 0);
        run(func_8013C46C, {slot(1), slot(0), c.pressed});
        EXPECT_EQ((read_u8(slot(1) + sf::escape_bits) & 0x08u) != 0, c.tried) << c.style << " " << c.pressed;
    }
    // A charged holder cannot be escaped by a participant that is not.
    write_u8(slot(0) + sf::meter_state, 0x04);
    write_u8(slot(1) + sf::escape_bits, 0);
    run(func_8013C46C, {slot(1), slot(0), 0x4000});
    EXPECT_EQ(read_u8(slot(1) + sf::escape_bits), 0u);
}

TEST_F(PlaySeizeHolds, ReversalOfAJoinedSeizeIsAPlainHoldFromBehind) {
    // The old holder held with the pressed kind (bit 11 clear), long-held and joined.
    start_action(0, 84, 0x81F20000u, stand_in);
    put32(0, seize_flags, 0x200104);
    start_action(1, 85, 0x8013AD34u, func_8013AD34, 8);
    put16(1, sf::frames_left, 0);
    update(1);
    EXPECT_EQ(action_of(1), 84);
    EXPECT_EQ(action_of(0), 85);
    EXPECT_EQ(phase_of(1), 2);
    EXPECT_EQ(phase_of(0), 2);
    EXPECT_EQ(flags_of(0), 0x004u);
    EXPECT_EQ(flags_of(1), 0x884u);
    EXPECT_EQ(s16(1, sf::work_counter), 210);
}

TEST_F(PlaySeizeHolds, PlainSeizeEndsInTheHoldAndAPressOfBit4LetsGoOnThatFrame) {
    set_handler(84, 0x8013A80Cu, func_8013A80C);
    set_handler(85, 0x8013AD34u, func_8013AD34);
    set_action(0, seize_id, 4);
    set_action(1, 7);
    put16(1, sf::state_flags, 0x08);
    EXPECT_EQ(resolve(), 1);
    EXPECT_EQ(action_of(0), 84);
    EXPECT_EQ(action_of(1), 85);
    EXPECT_EQ(flags_of(0), 0x800u);
    EXPECT_EQ(flags_of(1), 0x800u);
    for (int i = 0; i < 7; ++i) {
        frame({{}, {}});
    }
    EXPECT_EQ(phase_of(0), 2);
    EXPECT_EQ(phase_of(1), 2);
    frame({Pad{0x10, 0x10}, {}});
    EXPECT_EQ(phase_of(0), 7);
    EXPECT_EQ(s16(0, sf::animation), 6991);
    EXPECT_EQ(u16(0, sf::action_work) & 0x01u, 0x01u);
    EXPECT_EQ(phase_of(1), 7); // the held participant follows in the same frame
    EXPECT_EQ(s16(1, sf::animation), 6992);
}

TEST_F(PlaySeizeHolds, EarnedEscapeFromBehindEndsTheHoldInActions88And89) {
    start_action(0, 84, 0x8013A80Cu, func_8013A80C, 2);
    start_action(1, 85, 0x8013AD34u, func_8013AD34, 2);
    put32(0, seize_flags, 0x880);
    put32(1, seize_flags, 0x880);
    put16(0, sf::work_counter, 100);
    write_u8(slot(1) + sf::escape_bits, 0x04);          // earned earlier in the hold
    write_u16(hold_follow_up::plain_behind_moves, 210); // the follow-up of a press of bit 15 from behind
    tvn2::sw(rdram, tvn2::RecordAt<MoveDescriptor>{slot_move_table + 32 * 210} + descriptor_field::flags, 0x01);
    frame({Pad{0x8000, 0x8000}, {}});
    EXPECT_EQ(phase_of(0), 3);
    EXPECT_EQ(phase_of(1), 2);
    frame({{}, {}}); // the press of the previous frame still counts for the follow-up
    EXPECT_EQ(s16(0, move_field::index), 210);
    EXPECT_EQ(s16(1, move_field::index), 84); // the held participant's escape move
    EXPECT_EQ(action_of(1), 88);
    EXPECT_EQ(action_of(0), 89);
    EXPECT_EQ(flags_of(1), 0x880u);
    EXPECT_EQ(u32(1, sf::link_first), 0u);
    EXPECT_EQ(u32(0, sf::holder), 1u);
}

// --- Press contest -----------------------------------------------------------------------------

TEST_F(PlaySeizeHolds, PressTieGoesToTheInitiatorAndAPartnerFirstAtStepFiveLeads) {
    struct Case {
        std::int32_t initiator_presses, partner_presses;
        bool partner_first;
        std::int16_t initiator_action, partner_action;
    };
    for (const Case c : {Case{3, 3, false, 104, 105}, Case{1, 5, false, 61, 62}, Case{5, 1, true, 105, 104}}) {
        SetUp();
        start_action(0, 61, 0x8013C528u, func_8013C528, 5);
        start_action(1, 62, 0x8013C888u, func_8013C888, 5);
        write_u32(mash_totals, static_cast<std::uint32_t>(c.initiator_presses));
        write_u32(mash_totals + 4, static_cast<std::uint32_t>(c.partner_presses));
        update(c.partner_first ? 1 : 0);
        EXPECT_EQ(action_of(0), c.initiator_action) << c.initiator_presses << c.partner_presses;
        EXPECT_EQ(action_of(1), c.partner_action) << c.initiator_presses << c.partner_presses;
        if (c.initiator_action == 61) {
            // The partner took move 153 and starts the pair itself.
            EXPECT_EQ(s16(1, move_field::index), 153);
            update(1);
            EXPECT_EQ(action_of(1), 104);
            EXPECT_EQ(action_of(0), 105);
        }
        TearDown();
    }
    SetUp();
}

TEST_F(PlaySeizeHolds, ContestResultAnimationsGoToTheLowerMeter) {
    for (const std::int16_t id : {7093, 7094}) {
        animations().add({.id = id, .length = 10});
    }
    // The initiator's meter 2 starts at 50; the partner's decides which of the two is lower (a
    // tie makes the partner the lower one).
    struct Case {
        std::int16_t partner_meter;
        std::uint32_t partner_style;
        std::uint16_t bits;
        std::int16_t animation, phase;
    };
    for (const Case c : {Case{100, 0, 0x0F, 7094, 4}, Case{0, 0, 0x07, 7093, 4}, Case{0, 0x02, 0x03, -1, 5}}) {
        start_action(0, 61, 0x8013C528u, func_8013C528, 3);
        put16(0, sf::meter2, 50);
        put16(0, sf::action_work, 0);
        put16(1, sf::meter2, c.partner_meter);
        style(1, c.partner_style);
        put16(0, sf::work_counter, 0);
        put16(0, sf::frames_left, 0);
        update(0);
        EXPECT_EQ(u16(0, sf::action_work) & 0x0Fu, c.bits) << c.partner_meter;
        if (c.animation >= 0) {
            EXPECT_EQ(s16(0, sf::animation), c.animation) << c.partner_meter;
        }
        EXPECT_EQ(phase_of(0), c.phase) << c.partner_meter;
    }
}

// --- Side carry --------------------------------------------------------------------------------

TEST_F(PlaySeizeHolds, OccupiedCarrySidesFallBackToTheNextThenThePrevious) {
    for (const std::uint32_t k : {2u, 3u}) {
        put16(k, sf::in_use, 0);
    }
    tvn2::sw(rdram, descriptor_of(0) + descriptor_field::flags, 0x1000); // fixed-point move
    for (std::uint32_t s = 0; s < 4; ++s) {
        write_u32(side_heading_table_a + 4 * s, 1024 * s);
    }
    put_heading(0, 0); // faces side 0
    struct Case {
        std::int32_t first, second; // sides held by slots 2 and 3 (-1 free)
        std::int16_t side;
    };
    for (const Case c : {Case{-1, -1, 0}, Case{0, -1, 1}, Case{0, 1, 3}, Case{0, 3, 1}, Case{1, 3, 0}}) {
        set_action(2, c.first < 0 ? 1 : 24);
        put16(2, sf::target_code, c.first < 0 ? 0 : c.first);
        set_action(3, c.second < 0 ? 1 : 24);
        put16(3, sf::target_code, c.second < 0 ? 0 : c.second);
        run(func_8013D3C4, {slot(0), slot(1)});
        EXPECT_EQ(s16(0, sf::target_code), c.side) << c.first << " " << c.second;
        EXPECT_EQ(s16(1, sf::target_code), c.side) << c.first << " " << c.second;
    }
}

TEST_F(PlaySeizeHolds, ReversedSideMoveKeepsTheReversedSideButTurnsTowardTheSideAhead) {
    for (std::uint32_t s = 0; s < 4; ++s) {
        write_u32(ring_side_headings + 4 * s, 100 + s);
    }
    constexpr std::uint32_t edge_point = 0x80151700u; // the test's own output point
    const auto ahead = static_cast<std::uint32_t>(v0(func_80143B00, {slot(0) + sf::position, 0, edge_point}));
    ASSERT_LT(ahead, 4u);
    struct Case {
        std::uint32_t flags;
        std::uint32_t side;
    };
    for (const Case c : {Case{0, ahead}, Case{0x20000, ahead ^ 2u}}) {
        tvn2::sw(rdram, descriptor_of(0) + descriptor_field::flags, c.flags);
        EXPECT_EQ(static_cast<std::uint32_t>(v0(func_8013D3C4, {slot(0), slot(1)})), 100 + ahead) << c.flags;
        EXPECT_EQ(static_cast<std::uint32_t>(s16(0, sf::target_code)), c.side) << c.flags;
    }
}

TEST_F(PlaySeizeHolds, CarrierInAnimation12480MovesNobody) {
    tvn2::sw(rdram, descriptor_of(0) + descriptor_field::flags, 0x1000);
    put16(0, sf::animation, 12480);
    put16(0, sf::ring_quarter, 0);
    run(func_8013D3C4, {slot(0), slot(1)});
    EXPECT_EQ(u16(0, sf::action_work) & 0x40u, 0x40u);
    EXPECT_EQ(s16(0, sf::target_code), 3);
    EXPECT_EQ(s16(1, sf::target_code), 3);
    start_action(0, 61, 0x8013CA9Cu, func_8013CA9C, 1);
    put16(0, sf::animation, 12480);
    put16(0, sf::frames_left, 5);
    put16(0, sf::action_work, 0x40);
    write_u32(slot(0) + sf::turn_step, 100);
    const float x = read_f32(slot(1) + sf::position), z = read_f32(slot(1) + sf::position[2]);
    update(0);
    EXPECT_EQ(u32(0, sf::heading), 0u);
    EXPECT_EQ(u32(1, sf::heading), 2048u);
    EXPECT_EQ(read_f32(slot(1) + sf::position), x);
    EXPECT_EQ(read_f32(slot(1) + sf::position[2]), z);
}

// A lift animation with no frames left cannot divide the turn: the carrier lifts without turning,
// in the same call, and the lift, already over, hands on to the carry.
TEST_F(PlaySeizeHolds, CarrierWithAnEndedLiftAnimationLiftsWithoutTurning) {
    start_action(0, 61, 0x8013CA9Cu, func_8013CA9C);
    const float x = read_f32(slot(1) + sf::position), z = read_f32(slot(1) + sf::position[2]);
    update(0); // the move's animation is not in the table: no frames left
    EXPECT_EQ(u32(0, sf::turn_step), 0u);
    EXPECT_EQ(u32(0, sf::heading), 0u);
    EXPECT_EQ(static_cast<std::int32_t>(u32(1, sf::heading)), -2048) << "the lift step turned the carried one";
    EXPECT_EQ(phase_of(0), 2);
    EXPECT_NE(read_f32(slot(1) + sf::position[2]), z) << "and placed it at its carried offset";
    EXPECT_NE(read_f32(slot(1) + sf::position), x);
}

// The lift's end binds the follow-up the table names for the carrier's move, from the row of its
// table slot: 292 + the byte at 548 x slot + index. An entry outside the table's four rows reads
// as 0, though the memory past the table holds another byte.
TEST_F(PlaySeizeHolds, TheLiftsFollowUpComesFromInsideTheFollowUpTable) {
    struct Case {
        std::int8_t table_slot;
        std::int16_t index;
        std::int16_t follow_up;
    };
    write_u8(follow_up_index_table + 548 * 2 + 40, 9);
    write_u8(follow_up_index_table + 548 + 547, 11);
    write_u8(follow_up_index_table + 4 * 548, 7); // past the table
    write_u8(follow_up_index_table - 1, 5);       // before it
    // An index outside 0-547 names an entry of another row, inside the table or out of it.
    for (const Case c : {Case{2, 40, 292 + 9}, Case{1, 588, 292 + 9}, Case{3, -508, 292 + 9}, Case{1, 547, 292 + 11},
                         Case{2, -1, 292 + 11}, Case{3, 548, 292}, Case{0, -1, 292}}) {
        start_action(0, 61, 0x8013CA9Cu, func_8013CA9C);
        write_u8(slot(0) + move_field::table_slot, static_cast<std::uint8_t>(c.table_slot));
        put16(0, move_field::index, c.index);
        update(0);
        EXPECT_EQ(phase_of(0), 2) << int{c.table_slot} << " " << c.index;
        EXPECT_EQ(s16(0, move_field::index), c.follow_up) << int{c.table_slot} << " " << c.index;
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(slot(0) + move_field::table_slot)), c.table_slot);
    }
}

// --- Short paired moves ------------------------------------------------------------------------

TEST_F(PlaySeizeHolds, ChainedMoveWrittenByTheShortMoveHoldsForTheNextBinder) {
    bind(0, 0, 104);
    const auto d = descriptor_of(0);
    tvn2::sh(rdram, d + descriptor_field::kind, 5);
    put32(0, seize_flags, 0x80);
    animations().add({.id = 7003, .length = 10});
    start_action(0, 61, 0x8013D764u, func_8013D764);
    put16(0, sf::animation, 7000);
    update(0);
    EXPECT_EQ(s16(0, sf::animation), 7003);
    EXPECT_EQ(tvn2::lhu(rdram, d + descriptor_field::kind), 73u);
    bind(1, 0, 104);
    EXPECT_EQ(descriptor_of(1), d);
    EXPECT_EQ(tvn2::lhu(rdram, descriptor_of(1) + descriptor_field::kind), 73u);
}

} // namespace
