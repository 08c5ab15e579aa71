// The camera step and the group camera through their entries: the request kinds and which mode
// step each runs, the frame list, the roll easing and its snap to 0, and the group camera's
// dead zones and its zoom at zero spread; the pair camera's zoom, cut, shots, random picks,
// swing and dead zone, and the sequence camera's random draws, restarts, arena of kind 4 and
// its per-participant tables, through their entries. The camera step runs the real cameras; which
// one ran shows in their own state (markers put in first), and the frame list is read back from the
// step's stack frame.
#include "tvn2_testing/play_data.h"
#include "tvn2_testing/play_fixture.h"
#include "tvn2_testing/play_mode_fakes.h"

#include "quorix_testing/guest_call.h"

#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2::play::camera;
namespace cf = tvn2::play::camera::field;
namespace cr = tvn2::play::camera::routine;

constexpr float pi = 3.14159265f;

class CameraStep : public tvn2_testing::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        fakes().install(tvn2_testing::play_mode_fake_table());
        tvn2_testing::put_camera_constants(rdram);
        write_f32(record + cf::zoom, 16.0f);
        // Every participant's stream plays the first animation, whose AnimationInfo record lies at
        // 0x80600000 (zeroed: phase 0 for everyone unless a test writes its byte 0).
        write_u32(tvn2::animation_info_pointer, 0x80600000u);
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u16(tvn2::animation_stream(k) + tvn2::anim_stream::id,
                      static_cast<std::uint16_t>(tvn2::first_animation_id));
        }
    }
    // Participants 0..n-1 present and framed (active members of their pairs), the rest empty.
    void framed(std::uint32_t n) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            write_u16(tvn2::play::match::selection_ids + 2 * i, i < n ? 1 : 0xFFFF);
            write_u8(slot(i) + tvn2::play::slot_field::control, i < n ? 0x08 : 0);
        }
    }
    // The camera step; its frame list stays in its 0x30-byte frame at +0x18 afterwards.
    void step(std::uint32_t s = 0) {
        quorix_testing::GuestCall c(rdram);
        list_at_ = c.sp() - 0x30 + 0x18;
        c.call(func_800F0528, {s});
    }
    std::vector<std::uint16_t> frame_list() const {
        std::vector<std::uint16_t> out;
        for (std::uint32_t i = 0; i < 4; ++i) {
            out.push_back(read_u16(list_at_ + 2 * i));
        }
        return out;
    }
    // Markers the cameras overwrite: the pair camera takes a request's kind as its shot, the
    // sequence camera notes the kind it runs and its shot; the group camera touches neither.
    static constexpr std::uint16_t untouched = 0x7777;
    void mark_cameras() {
        write_u16(pair::shot_number, untouched);
        write_u16(pair::shot_active, 0);
        write_u16(sequence::kind, untouched);
        write_u16(sequence::shot_number, untouched);
    }
    bool pair_ran() const { return read_u16(pair::shot_number) != untouched; }
    bool sequence_started() const { return read_u16(sequence::kind) != untouched; }
    std::uint32_t list_at_ = 0;
    float f(std::uint32_t field) const { return read_f32(record + field); }
};

TEST_F(CameraStep, ARequestOfMinusOneRunsNoModeStepResetsAndStillEasesTheRoll) {
    framed(2);
    mark_cameras();
    write_u16(request, 0xFFFF);
    write_f32(record + cf::roll_goal, 1.0f);
    step();
    EXPECT_EQ(read_u16(request), 0u);
    EXPECT_EQ(read_u16(request_seen), 0u);
    EXPECT_FALSE(pair_ran());
    EXPECT_FALSE(sequence_started());
    EXPECT_EQ(f(cf::zoom), 16.0f);
    EXPECT_EQ(f(cf::roll), 0.25f);
}

TEST_F(CameraStep, TheRequestAndTheFrameListChooseTheModeStep) {
    enum Mode { group_mode, pair_mode, sequence_mode };
    struct Case {
        std::uint32_t framed, rule;
        std::uint16_t request;
        Mode mode;
        std::uint16_t kind; // the pair camera's shot or the sequence's kind from the request passed
    };
    const Case cases[] = {
        {3, 0, 0x0000, group_mode, 0},
        {3, 0, 0x0020, pair_mode, 0x20}, // the single-subject bit keeps the group camera off
        {4, 0, 0x0023, pair_mode, 0x23},
        {0, 0x200, 0x0000, group_mode, 0}, // the pair rule lists all four slots
        {2, 0, 0x0014, pair_mode, 20},     // kind 20 without a participant
        {2, 0, 0x0114, sequence_mode, 20}, // kind 20 of participant 0: first frame marked
        {2, 0, 0x0213, pair_mode, 19},     // kind 19 is no sequence kind
    };
    for (const Case& c : cases) {
        framed(c.framed);
        mark_cameras();
        write_u32(tvn2::play::match_rule_word, c.rule);
        write_u16(request, c.request);
        write_u16(sequence_ran, 0);
        write_f32(record + cf::zoom, 16.0f);
        write_f32(record + cf::roll_goal, 1.0f);
        step();
        EXPECT_EQ(pair_ran(), c.mode == pair_mode) << std::hex << c.request;
        EXPECT_EQ(sequence_started(), c.mode == sequence_mode) << std::hex << c.request;
        if (c.mode == group_mode) {
            EXPECT_NE(f(cf::zoom), 16.0f) << std::hex << c.request;
        }
        if (c.mode == pair_mode) {
            EXPECT_EQ(read_u16(pair::shot_number), c.kind);
            EXPECT_EQ(read_u16(request), c.request); // the pair camera's request stays
        }
        if (c.mode == sequence_mode) {
            EXPECT_EQ(read_u16(sequence::kind), c.kind);
            EXPECT_EQ(read_u16(request), 0u);
            EXPECT_EQ(read_u16(sequence_ran), 1u);
        } else {
            EXPECT_EQ(read_u16(sequence_ran), 0u);
            EXPECT_EQ(f(cf::roll_goal), 0.0f);
        }
    }
}

TEST_F(CameraStep, ARunningSequenceIsNotMarkedAgain) {
    framed(2);
    write_u16(sequence_ran, 1);
    write_u16(sequence::kind, 0x18);
    write_u16(sequence::shot_number, 30);
    write_u16(request, 0x0118);
    step();
    EXPECT_EQ(read_u16(sequence::shot_number), 30u); // no first-frame mark: the sequence goes on
    EXPECT_EQ(read_u16(sequence_ran), 1u);
    write_u16(sequence_ran, 0);
    write_u16(request, 0x0118);
    step();
    EXPECT_EQ(read_u16(sequence::shot_number), 24u); // marked: it starts again at its kind
}

TEST_F(CameraStep, TheFrameListHoldsTheFramedSlotsOrAllFourUnderThePairRule) {
    framed(4);
    write_u8(slot(1) + tvn2::play::slot_field::control, 0); // not framed
    write_u16(request, 0x20);
    step();
    EXPECT_EQ(frame_list(), (std::vector<std::uint16_t>{0, 2, 3, 3}));

    framed(1);
    write_u32(tvn2::play::match_rule_word, 0x200);
    write_u16(request, 0x20);
    step();
    EXPECT_EQ(frame_list(), (std::vector<std::uint16_t>{0, 1, 2, 3}));
}

TEST_F(CameraStep, PointsFollowTheModelsWithXNegated) {
    framed(2);
    put_point(model(1) + model_field::position, 12.0f, 90.0f, -30.0f);
    write_u16(request, 0x20);
    step();
    EXPECT_EQ(read_f32(point(1)), -12.0f);
    EXPECT_EQ(read_f32(point(1) + 4), 90.0f);
    EXPECT_EQ(read_f32(point(1) + 8), -30.0f);
}

TEST_F(CameraStep, TheRollSnapsToZeroOnlyNearZero) {
    struct Case {
        float goal, roll, after;
    };
    const Case cases[] = {
        {0.0f, 0.3f, 0.0f},   // 0.225 is below the easing constant
        {0.0f, 2.0f, 1.5f},   // far from 0: eased only
        {1.0f, 0.9f, 0.925f}, // near its goal: never snapped onto it
        {0.5f, 0.5f, 0.5f},   // at its goal: left alone
    };
    framed(2);
    for (const Case& c : cases) {
        write_f32(record + cf::roll_goal, c.goal);
        write_f32(record + cf::roll, c.roll);
        step(1); // no mode step: the goal stays
        EXPECT_FLOAT_EQ(f(cf::roll), c.after) << c.roll;
    }
}

class GroupCamera : public CameraStep {
protected:
    // Participants 0 and 1 both at (x, y, z), 2 and 3 empty.
    void together(float x, float y, float z) {
        framed(2);
        for (std::uint32_t i = 0; i < 2; ++i) {
            put_point(point(i), x, y, z);
        }
    }
    void put3(std::uint32_t at, float x, float y, float z) { put_point(record + at, x, y, z); }
    void group_step() { run(func_800F08E8); }
};

TEST_F(GroupCamera, SmallMovesLeaveTheGoalsAlone) {
    struct Case {
        float eye_off, target_off;
        bool moved;
    };
    const Case cases[] = {{70.0f, 30.0f, false}, {85.0f, 0.0f, true}, {0.0f, 45.0f, true}};
    for (const Case& c : cases) {
        together(100.0f, 90.0f, 50.0f); // wanted eye (100, 300, 350), target (100, 90, -50) at zoom 0
        write_f32(record + cf::zoom, 0.0f);
        put3(cf::smooth_eye, 100.0f + c.eye_off, 300.0f, 350.0f);
        put3(cf::smooth_target, 100.0f + c.target_off, 90.0f, -50.0f);
        put3(cf::goal_eye, 1.0f, 2.0f, 3.0f);
        put3(cf::goal_target, 4.0f, 5.0f, 6.0f);
        group_step();
        if (c.moved) {
            EXPECT_EQ(f(cf::goal_eye), 100.0f);
            EXPECT_EQ(f(cf::goal_eye + 4), 300.0f);
            EXPECT_EQ(f(cf::goal_eye + 8), 350.0f);
            EXPECT_EQ(f(cf::goal_target), 100.0f);
            EXPECT_EQ(f(cf::goal_target + 8), -50.0f);
        } else {
            EXPECT_EQ(f(cf::goal_eye), 1.0f) << c.eye_off;
            EXPECT_EQ(f(cf::goal_target + 8), 6.0f) << c.eye_off;
        }
        EXPECT_EQ(f(cf::goal_target + 4), 5.0f); // the height goal has its own dead zone
    }
}

TEST_F(GroupCamera, AtZeroSpreadTheZoomEasesToZeroAndTheEyeTo300At400BeyondTheCentre) {
    together(-40.0f, 90.0f, 20.0f);
    for (int k = 0; k < 200; ++k) {
        group_step();
    }
    EXPECT_LT(f(cf::zoom), 1e-3f);
    put3(cf::smooth_eye, 1000.0f, 0.0f, 1000.0f); // far away: the goals take the wanted eye
    group_step();
    EXPECT_NEAR(f(cf::goal_eye), -40.0f, 1e-3f);
    EXPECT_NEAR(f(cf::goal_eye + 4), 300.0f, 0.05f);
    EXPECT_NEAR(f(cf::goal_eye + 8), -20.0f + 400.0f, 0.1f);
    // The output is the smoothed camera with z negated.
    EXPECT_EQ(f(cf::eye + 8), -f(cf::smooth_eye + 8));
    EXPECT_EQ(f(cf::last_eye), f(cf::smooth_eye));
}

TEST_F(GroupCamera, EasingSnapsOntoTheGoalOnceTheStepIsBelowTheConstant) {
    together(0.0f, 90.0f, 0.0f);
    write_f32(record + cf::zoom, 0.0f);
    put3(cf::smooth_eye, 0.0f, 300.8f, 400.0f);
    put3(cf::goal_eye, 0.0f, 300.0f, 400.0f);
    put3(cf::smooth_target, 0.0f, 90.0f, 0.0f);
    put3(cf::goal_target, 0.0f, 90.0f, 0.0f);
    group_step();
    EXPECT_EQ(f(cf::smooth_eye + 4), 300.0f); // 0.5 x 0.8 = 0.4 < 0.5: snapped
    put3(cf::smooth_eye, 0.0f, 302.0f, 400.0f);
    group_step();
    EXPECT_EQ(f(cf::smooth_eye + 4), 301.0f); // eased by half
}

class PairCamera : public CameraStep {
protected:
    static constexpr std::uint32_t list = 0x80400000u;
    static constexpr float sentinel = 12345.0f;
    void SetUp() override {
        CameraStep::SetUp();
        for (std::uint32_t i = 0; i < 4; ++i) {
            write_u16(list + 2 * i, static_cast<std::uint16_t>(i));
        }
        // Participants 0 and 1 100 apart on x: target (50, 90, 0), zoom target 8.
        put_point(point(0), 0.0f, 90.0f, 0.0f);
        put_point(point(1), 100.0f, 90.0f, 0.0f);
        goals(sentinel);
    }
    void pair_step(std::uint32_t request) { run(func_800F11A4, {request, list}); }
    void put3(std::uint32_t at, float x, float y, float z) { put_point(record + at, x, y, z); }
    void goals(float v) {
        put3(cf::goal_eye, v, v, v);
        put3(cf::goal_target, v, v, v);
    }
    std::int16_t shot() const { return static_cast<std::int16_t>(read_u16(tvn2::play::camera::pair::shot_number)); }
};

TEST_F(PairCamera, TheCutBitMakesTheZoomJumpAndTheCameraCutToTheGoals) {
    struct Case {
        std::uint32_t request;
        float zoom, eye_x;
    };
    // Shot 1 wants the eye at (50 - 380, 300, 380); the smoothed eye starts at x 1000.
    const Case cases[] = {{0x81, 8.0f, -330.0f}, {0x01, 15.2f, 1000.0f - 0.5f * 1330.0f}};
    for (const Case& c : cases) {
        write_f32(record + cf::zoom, 16.0f);
        write_u16(tvn2::play::camera::pair::shot_active, 0);
        put3(cf::smooth_eye, 1000.0f, 1000.0f, 1000.0f);
        put3(cf::smooth_target, 0.0f, 90.3f, 0.0f); // 0.15 from its goal 90: below the constant
        pair_step(c.request);
        EXPECT_EQ(f(cf::smooth_target + 4), 90.0f);
        EXPECT_FLOAT_EQ(f(cf::zoom), c.zoom) << c.request;
        EXPECT_FLOAT_EQ(f(cf::goal_eye), -330.0f);
        EXPECT_FLOAT_EQ(f(cf::smooth_eye), c.eye_x) << c.request;
        EXPECT_EQ(f(cf::eye), f(cf::smooth_eye));
        EXPECT_EQ(f(cf::eye + 8), -f(cf::smooth_eye + 8));
        EXPECT_EQ(f(cf::last_target + 4), f(cf::smooth_target + 4));
    }
}

TEST_F(PairCamera, FixedShotsOfFourOrMoreSkipTheDeadZone) {
    struct Case {
        std::uint32_t request;
        float eye_x, eye_z; // the wanted eye, where the smoothed eye already stands
        bool follows;
    };
    const float free_z = 350.0f + 80.0f * 15.2f;
    const Case cases[] = {
        {0, 50.0f, free_z, false}, // free camera, settled at view angle 0
        {1, -330.0f, 380.0f, false}, {2, -550.0f, 600.0f, false}, {3, -650.0f, 700.0f, false},
        {4, -50.0f, 300.0f, true},   {6, 250.0f, 250.0f, true},   {19, 50.0f, free_z, true},
    };
    for (const Case& c : cases) {
        write_f32(record + cf::zoom, 16.0f);
        write_u16(tvn2::play::camera::pair::shot_active, 0);
        goals(sentinel);
        put3(cf::smooth_eye, c.eye_x, 300.0f, c.eye_z);
        put3(cf::smooth_target, c.eye_x, 90.0f, 0.0f);
        pair_step(c.request);
        EXPECT_EQ(shot(), static_cast<std::int16_t>(c.request));
        EXPECT_EQ(f(cf::goal_eye) != sentinel, c.follows) << c.request;
        EXPECT_EQ(f(cf::goal_target + 8) != sentinel, c.follows) << c.request;
    }
}

TEST_F(PairCamera, ShotFivePlacesTheSmoothedValuesAtTheOverview) {
    put3(cf::smooth_eye, 900.0f, 900.0f, 900.0f);
    put3(cf::smooth_target, 900.0f, 900.0f, 900.0f);
    pair_step(5);
    const float eye[3] = {-500.0f, 500.0f, 500.0f}, target[3] = {0.0f, 200.0f, 0.0f};
    for (std::uint32_t j = 0; j < 3; ++j) {
        EXPECT_FLOAT_EQ(f(cf::eye + 4 * j), eye[j]);
        EXPECT_FLOAT_EQ(f(cf::target + 4 * j), target[j]);
    }
}

TEST_F(PairCamera, RandomShotsNeverRepeatTheLastPick) {
    // Without a request, both participants in a state of phase 3 (every animation's phase byte)
    // start a random shot 7 + r mod 5; a phase of 9 starts 15 + r mod 4.
    write_u8(0x80600000u, 0x30);
    write_u32(tvn2::random_seed, 12345u);
    for (std::uint32_t k = 0; k < 4; ++k) { // every participant active: the state mask names all four
        write_u8(slot(k) + tvn2::play::slot_field::control, 0x08);
    }
    std::vector<int> seen;
    for (int k = 0; k < 40; ++k) {
        write_u16(tvn2::play::camera::pair::shot_active, 0);
        pair_step(0);
        const int s = shot();
        ASSERT_GE(s, 7);
        ASSERT_LE(s, 11);
        if (!seen.empty()) {
            EXPECT_NE(s, seen.back());
        }
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(tvn2::play::camera::pair::last_random)), s);
        seen.push_back(s);
    }
    EXPECT_GT(std::count(seen.begin(), seen.end(), seen.front()), 1); // the picks come back later
    // A shot that is active only counts its frames.
    pair_step(0);
    EXPECT_EQ(shot(), seen.back());
    EXPECT_EQ(read_u16(tvn2::play::camera::pair::shot_frames), 1);
    write_u8(0x80600000u, 0x90);
    write_u16(tvn2::play::camera::pair::shot_active, 0);
    pair_step(0);
    EXPECT_GE(shot(), 15);
    EXPECT_LE(shot(), 18);
}

TEST_F(PairCamera, TheEyeSwingsByTheFractionOfTheRemainingAngle) {
    tvn2::sdf(rdram, tvn2::play::camera::pair::k(0xA90), 0.01);
    // Shot 6 wants the eye at (250, 350, 250) around the target (50, 90, 0): view angle
    // atan(200 / 250); the current view looks along +z (angle 0).
    put3(cf::smooth_eye, 50.0f, 350.0f, 400.0f);
    put3(cf::smooth_target, 50.0f, 90.0f, 0.0f);
    pair_step(6);
    const float aw = std::atan2(200.0f, 250.0f);
    const float t = aw + 0.9f * (0.0f - aw);
    const float r = std::sqrt(200.0f * 200.0f + 250.0f * 250.0f);
    EXPECT_NEAR(f(cf::goal_eye), 50.0f + r * std::sin(t), 0.5f);
    EXPECT_NEAR(f(cf::goal_eye + 8), r * std::cos(t), 0.5f);
    EXPECT_FLOAT_EQ(f(cf::goal_eye + 4), 350.0f);
}

TEST_F(PairCamera, CallerRegistersAndStackComeBackUnchanged) {
    struct Case {
        NativeFunction entry;
        std::uint32_t request;
    };
    const Case cases[] = {{func_800F11A4, 6}, {func_800F270C, 0x115}};
    for (const Case& k : cases) {
        quorix_testing::GuestCall c(rdram);
        GuestContext& ctx = c.ctx();
        std::int64_t* const saved[] = {&ctx.r16, &ctx.r17, &ctx.r18, &ctx.r19, &ctx.r20,
                                       &ctx.r21, &ctx.r22, &ctx.r23, &ctx.r30};
        for (std::size_t n = 0; n < std::size(saved); ++n) {
            *saved[n] = static_cast<std::int64_t>(0x1000 + n);
        }
        for (unsigned n = 20; n <= 30; n += 2) {
            set_fpr_f64(&ctx, n, 0.25 * n);
        }
        c.call(k.entry, {k.request, list});
        for (std::size_t n = 0; n < std::size(saved); ++n) {
            EXPECT_EQ(*saved[n], static_cast<std::int64_t>(0x1000 + n)) << k.request << " " << n;
        }
        for (unsigned n = 20; n <= 30; n += 2) {
            EXPECT_EQ(fpr_f64(&ctx, n), 0.25 * n) << k.request << " " << n;
        }
        EXPECT_EQ(static_cast<std::uint32_t>(ctx.r29), c.sp());
    }
}

namespace sq = tvn2::play::camera::sequence;

class SequenceCamera : public PairCamera {
protected:
    void SetUp() override {
        PairCamera::SetUp();
        write_u16(tvn2::play::match_decided_flag, 1); // no blend toward the pair, no roll draw
    }
    void sequence_step(std::uint32_t request) { run(func_800F270C, {request, list}); }
    std::int16_t sequence_shot() const { return static_cast<std::int16_t>(read_u16(sq::shot_number)); }
};

TEST_F(SequenceCamera, KindsTwentySixAndThirtyDrawFromTwentyToTwentyFive) {
    std::uint32_t seed = 777u;
    write_u32(tvn2::random_seed, seed);
    const auto next = [&seed] {
        seed = ((4u * seed + 3u) * (4u * seed + 2u)) >> 2;
        return static_cast<std::int32_t>(seed);
    };
    int promoted = 0;
    for (int k = 0; k < 60; ++k) {
        const std::uint32_t kind = k % 2 == 0 ? 26 : 30;
        sequence_step(0x100u | 0x40u | kind); // the first-frame mark starts a new sequence each time
        std::int32_t want = 20 + next() % 6;
        if ((want == 20 || want == 23) && next() % 5 == 0) {
            want = 26;
            ++promoted;
        }
        ASSERT_EQ(sequence_shot(), want) << k;
        EXPECT_EQ(read_u16(sq::kind), kind);
    }
    EXPECT_GT(promoted, 0);
}

TEST_F(SequenceCamera, TheFirstFrameMarkRestartsTheSequence) {
    const std::uint32_t request = 0x100u | 21u;
    const std::uint32_t steps[] = {request, request, request | 0x40u, request};
    const std::uint16_t rotation_after[] = {1, 1, 2, 2};
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        sequence_step(steps[k]);
        EXPECT_EQ(read_u16(sq::rotation), rotation_after[k]) << k;
        EXPECT_EQ(sequence_shot(), 21);
    }
}

TEST_F(SequenceCamera, TheArenaOfKindFourHasViewAngleZero) {
    struct Case {
        std::uint32_t arena;
        float eye_x, eye_z; // relative to the subject (0, 90, 0)
    };
    // The sequence angle of shot 21 is a quarter turn; the cut bit takes it at once.
    const Case cases[] = {{4, 0.0f, 300.0f}, {0, 300.0f, 0.0f}};
    for (const Case& c : cases) {
        write_u16(sq::kind, 0);
        write_u16(sq::rotation, 0);
        write_u16(tvn2::arena_table::variant_values, static_cast<std::uint16_t>(c.arena)); // variant 0's kind
        sequence_step(0x100u | 0x80u | 21u);
        EXPECT_NEAR(f(cf::goal_eye), c.eye_x, 0.5f) << c.arena;
        EXPECT_NEAR(f(cf::goal_eye + 8), c.eye_z, 0.5f) << c.arena;
        EXPECT_EQ(f(cf::goal_eye + 4), 200.0f);
        EXPECT_EQ(f(cf::smooth_eye), f(cf::goal_eye)); // cut
    }
}

TEST_F(SequenceCamera, ShotsThirtyThreeAndThirtySixForSlotZeroReadTheFirstTableEntry) {
    write_u16(sq::side_offsets - 2, 999);
    write_u16(sq::side_offsets, 7);
    write_u16(sq::spot_x - 2, 999);
    write_u16(sq::spot_x, 11);
    write_u16(sq::spot_z, 13);
    write_u32(tvn2::play::match_rule_word, 0);
    sequence_step(0x100u | 33u);
    EXPECT_EQ(f(cf::goal_target), 7.0f);
    sequence_step(0x100u | 36u);
    EXPECT_EQ(f(cf::goal_target), 11.0f);
    EXPECT_EQ(f(cf::goal_target + 8), 13.0f);
    EXPECT_EQ(f(cf::goal_target + 4), 200.0f);
}

} // namespace
