// The key-track spline, the direction angle and the camera path: the spline's coefficients and
// samples, the direction's axes and the continued fraction, transitions played forward and
// backward (linear and spline tracks), the choice between table entries, jumps, refused starts,
// the look-at steering and the two projections of the view build.
#include "support/frontend_fixtures.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"
#include "tvn2_cartridge_data/stage_fixtures.h"

#include "tvn2/camera.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::frontend::stage;
using tvn2_test::Track;
using tvn2_test::Transition;

// Places keys, transition tables and camera words in guest memory, calls the functions through a
// GuestCall and reads the outcome back from registers or memory. A spline must be prepared by
// func_800F0710 before sample() can use the coefficients at result_at. A camera test loads a table
// with start_up, starts a transition with func_800F3594 and then advances all six tracks with
// step(), which also copies the working values to the published ones. The view build,
// func_800F39AC, works from those published values, so several tests write them directly and skip
// the path.
constexpr std::uint32_t keys_at = 0x80300000u;
constexpr std::uint32_t result_at = 0x80301000u;
constexpr std::uint32_t table_at = 0x80310000u;
constexpr std::uint32_t record_at = 0x80320000u;
constexpr std::uint32_t scratch = 0x80321000u;

class CameraPath : public quorix_testing::GuestMemoryTest {
protected:
    // The constants have to be in guest memory before a function runs. The 30 elapsed frames are
    // what one step adds to a track's clock, so a 60-tick track reaches its last key in two steps.
    void SetUp() override {
        GuestMemoryTest::SetUp();
        tvn2_test::put_sdk_math_constants(rdram);
        tvn2_test::put_camera_constants(rdram);
        write_u32(frontend::elapsed_video_frames, 30);
    }
    // Each call gets a new context over the same memory, so only memory carries state from one
    // call to the next. The result is read as signed, which lets a refusal compare equal to -1.
    std::int32_t run(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::int32_t>(c.call(fn, args).v0);
    }
    // A key takes four bytes, the value halfword and then the time halfword. Negative values are
    // stored in two's complement.
    void write_keys(const std::vector<tvn2_test::TrackKey>& keys) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            write_u16(keys_at + 4 * static_cast<std::uint32_t>(k), static_cast<std::uint16_t>(keys[k].value));
            write_u16(keys_at + 4 * static_cast<std::uint32_t>(k) + 2, keys[k].time);
        }
    }
    // The sample comes back in floating-point register 0, so run(), which returns v0, cannot be
    // used. The keys and the coefficients must match the count n given here.
    float sample(std::int32_t t, std::uint32_t n) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_800F0978, {static_cast<std::uint32_t>(t), keys_at, n, result_at});
        return fpr_f32(&c.ctx(), 0);
    }
    std::int32_t direction(std::int32_t x, std::int32_t y) {
        return run(func_800F0A90, {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
    }
    void start_up(const std::vector<Transition>& ts) {
        run(func_800F2F80, {tvn2_test::write_camera_table(rdram, table_at, ts)});
    }
    // The working value moves with every step, while the published one changes only when a step is
    // asked to publish.
    float value(int t) const { return read_f32(camera_values + 4u * t); }
    float published(int t) const { return read_f32(camera_published + 4u * t); }
    // 1 while a track plays forward, -1 while it plays backward and 0 once it has stopped.
    std::int32_t state(int t) const { return static_cast<std::int32_t>(read_u32(camera_states + 4u * t)); }
    std::int32_t clock(int t) const { return static_cast<std::int32_t>(read_u32(camera_clocks + 4u * t)); }
    // Argument 0 steps and publishes; argument 1 would step only.
    void step() { run(func_800F30D4, {0}); }
    // Both matrices go into one array, projection first, so a single comparison covers the whole
    // view.
    std::array<float, 32> matrices() const {
        std::array<float, 32> m{};
        for (std::uint32_t k = 0; k < 16; ++k) {
            m[k] = read_f32(projection_matrix + 4 * k);
            m[16 + k] = read_f32(look_at_matrix + 4 * k);
        }
        return m;
    }
};

// --- Spline ---------------------------------------------------------------------------------------

TEST_F(CameraPath, AThreeKeyTrackHasOneInteriorRowAndExtrapolatesSegmentZero) {
    // The key at time 0x7FFF marks the end, so a count of 4 stands for three real keys.
    write_keys({{10, 0}, {70, 20}, {40, 50}, {0, 0x7FFF}});
    write_u32(result_at + 0x100, 0xA5A5A5A5u); // just past the result array
    run(func_800F0710, {keys_at, 4, result_at});
    // The slopes are 3 and -1, and both end coefficients are zero, so the single interior one is
    // (-1 - 3) / (2 * 50) = -0.04.
    const double s0 = 60.0 / 20.0, s1 = -30.0 / 30.0;
    const double d1 = (s1 - s0) / (2.0 * 50.0);
    EXPECT_EQ(read_f64(result_at), 0.0);
    EXPECT_DOUBLE_EQ(read_f64(result_at + 8), d1);
    EXPECT_EQ(read_f64(result_at + 16), 0.0);
    EXPECT_EQ(read_u32(result_at + 0x100), 0xA5A5A5A5u);
    // Through the keys; odd times count as the even tick below.
    EXPECT_FLOAT_EQ(sample(0, 4), 10.0f);
    EXPECT_FLOAT_EQ(sample(20, 4), 70.0f);
    EXPECT_FLOAT_EQ(sample(50, 4), 40.0f);
    // Before the first key: segment 0 with u < 0.
    const double u = -10.0, h = 20.0;
    // In numbers: 10 - 10 * (3 + 0.8) + 100 * 0.02 = 10 - 38 + 2 = -26.
    const double expected = 10.0 + u * (s0 - h * (2.0 * 0.0 + d1)) + u * u * (3.0 * 0.0 + (d1 - 0.0) * u / h);
    EXPECT_FLOAT_EQ(sample(-10, 4), static_cast<float>(expected));
}

TEST_F(CameraPath, ALongerTrackPassesThroughItsKeysSmoothly) {
    write_keys({{0, 0}, {100, 30}, {50, 60}, {-20, 100}, {30, 130}, {0, 0x7FFF}});
    run(func_800F0710, {keys_at, 6, result_at});
    EXPECT_EQ(read_f64(result_at + 8 * 4), 0.0); // natural end
    const std::int32_t times[] = {0, 30, 60, 100, 130};
    const float values[] = {0, 100, 50, -20, 30};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(sample(times[k], 6), values[k], 1e-3) << k;
    }
    // Equal slopes on both sides of an interior key: one tick on either side differs by the
    // second derivative there (6 D) alone.
    for (const std::uint32_t k : {1u, 2u, 3u}) {
        const std::int32_t t = times[k];
        const float left = sample(t, 6) - sample(t - 1, 6);
        const float right = sample(t + 1, 6) - sample(t, 6);
        EXPECT_NE(read_f64(result_at + 8 * k), 0.0);
        // The difference of the two slopes is the second difference of the samples. The cubic
        // parts on either side add a little to 6 D, which the tolerance of 0.01 absorbs.
        EXPECT_NEAR(right - left, 6.0 * read_f64(result_at + 8 * k), 0.01) << t;
    }
}

TEST_F(CameraPath, ATrackTooLongForTheResultArrayLeavesItCleared) {
    // A coefficient takes 8 bytes, so the array's 0x100 bytes hold 32, fewer than the 40 keys
    // here.
    for (std::uint32_t k = 0; k < 40; ++k) {
        write_u16(keys_at + 4 * k, static_cast<std::uint16_t>(k * 7));
        write_u16(keys_at + 4 * k + 2, static_cast<std::uint16_t>(10 * k));
    }
    // The pattern runs 0x20 bytes past the array: zeros inside it prove that it was cleared, and
    // the pattern behind it proves that nothing was written beyond.
    for (std::uint32_t k = 0; k < 0x120; k += 4) {
        write_u32(result_at + k, 0xA5A5A5A5u);
    }
    run(func_800F0710, {keys_at, 40, result_at});
    EXPECT_EQ(read_bytes(result_at, 0x100), std::vector<std::uint8_t>(0x100, 0));
    EXPECT_EQ(read_u32(result_at + 0x100), 0xA5A5A5A5u);
    // With zero coefficients the cubic terms vanish. Time 15 lies halfway between 7 at time 10 and
    // 14 at time 20, which gives 10.5.
    EXPECT_FLOAT_EQ(sample(15, 40), 10.5f); // straight between the keys
}

// --- Direction --------------------------------------------------------------------------------------

// The continued fraction of the arctangent from its innermost term, in single precision.
std::int32_t reference_direction(std::int32_t x, std::int32_t y) {
    // x must not be zero, and there is no folding for |y / x| above 1, so the test uses this only
    // for the diagonals.
    const float t = static_cast<float>(static_cast<double>(y) / x);
    const float t2 = t * t;
    // The innermost term is k = 20: 20 * 20 = 400 over 2 * 20 + 1 = 41. The loop then works
    // outward from k = 19 to 1.
    float acc = 400.0f * t2 / 41.0f;
    for (int k = 19; k >= 1; --k) {
        acc = static_cast<float>(k * k) * t2 / (static_cast<float>(2 * k + 1) + acc);
    }
    const float a = t / (1.0f + acc);
    const std::int32_t v = trunc_s32(1.0 / (2 * tvn2_test::test_pi) * static_cast<double>(a * -4096.0f));
    // For (1, 1) the angle is an eighth turn, so v is about -512 and 2048 - 512 - 1024 = 512. For
    // (-1, -1) the half turn is missing and -1536 wraps to 2560, the opposite direction.
    return ((x >= 0 ? 0x800 : 0) + v - 0x400) & 0xFFF;
}

TEST_F(CameraPath, DirectionsOfTheAxesDiagonalsAndBetween) {
    // A turn has 4096 units, counted from +y toward +x, so +x is 1024 and -x is 3072. The zero
    // vector has no direction and gives -1.
    struct Case {
        std::int32_t x, y, expected;
    } cases[] = {{0, 0, -1},
                 {0, 5, 0},
                 {0, -5, 2048},
                 {3, 0, 1024},
                 {-3, 0, 3072},
                 {1, 1, reference_direction(1, 1)},
                 {-1, -1, reference_direction(-1, -1)},
                 {1, -1, reference_direction(1, -1)}};
    for (const Case& c : cases) {
        EXPECT_EQ(direction(c.x, c.y), c.expected) << c.x << ", " << c.y;
    }
    // The scaled angle is truncated, so a rounding error just short of -512 becomes -511 and the
    // result 513.
    EXPECT_TRUE(direction(1, 1) == 512 || direction(1, 1) == 513);
    // Beyond |r| = 1 the fraction runs on 1 / r and is folded back by the quarter turn.
    for (const auto& [x, y] : {std::pair{1, 3}, {5, -2}, {-7, 2}, {-2, -9}, {2, 1}}) {
        // The arguments of atan2 are swapped because the angle is measured from +y. Adding 4096
        // before fmod brings negative turns into range: (-7, 2) is about -842.6 and becomes
        // 3253.4.
        const double turns = std::atan2(static_cast<double>(x), static_cast<double>(y)) / (2 * tvn2_test::test_pi);
        const double expected = std::fmod(turns * 4096.0 + 4096.0, 4096.0);
        EXPECT_NEAR(direction(x, y), expected, 1.01) << x << ", " << y;
    }
}

// --- Camera path ------------------------------------------------------------------------------------

const Track linear = {{0, 0}, {300, 60}};

TEST_F(CameraPath, ALinearTrackPlaysForwardAndBackward) {
    start_up({tvn2_test::uniform_transition(1, 2, linear)});
    EXPECT_FLOAT_EQ(value(0), 300.0f); // start-up: the last keys
    EXPECT_EQ(read_u32(camera_field_of_view), 33u);

    ASSERT_EQ(run(func_800F3594, {1, 2}), 0);
    struct Expect {
        float value;
        std::int32_t clock, state;
    };
    // Halfway through, 30 of 60 ticks give 150. The step that lands on the last key still reports
    // the track as playing; the next step finds it finished, keeps the value and resets clock and
    // state to 0.
    for (const Expect& e : {Expect{150, 30, 1}, Expect{300, 60, 1}, Expect{300, 0, 0}}) {
        step();
        for (int t = 0; t < 6; ++t) {
            EXPECT_FLOAT_EQ(value(t), e.value);
            EXPECT_EQ(clock(t), e.clock);
            EXPECT_EQ(state(t), e.state);
        }
        EXPECT_FLOAT_EQ(published(5), e.value);
    }
    ASSERT_EQ(run(func_800F3594, {2, 1}), 0); // only 1 -> 2 exists: backward
    EXPECT_EQ(state(0), -1);
    EXPECT_EQ(clock(0), 60);
    // Backward play starts the clock at the last key's time and counts down, so the values run
    // from 150 to 0. Again one more step is needed before the state returns to 0.
    for (const Expect& e : {Expect{150, 30, -1}, Expect{0, 0, -1}, Expect{0, 0, 0}}) {
        step();
        EXPECT_FLOAT_EQ(value(2), e.value);
        EXPECT_EQ(clock(2), e.clock);
        EXPECT_EQ(state(2), e.state);
    }
}

TEST_F(CameraPath, ASplineTrackIsPreparedAtTheStartAndSampledEachStep) {
    const Track curve = {{0, 0}, {100, 30}, {50, 60}, {0, 90}};
    start_up({tvn2_test::uniform_transition(0, 1, curve)});
    ASSERT_EQ(run(func_800F3594, {0, 1}), 0);
    write_keys(curve);
    // Puts the end mark on the key after the four real ones.
    write_u16(keys_at + 16 + 2, 0x7FFF);
    run(func_800F0710, {keys_at, 4, result_at});
    // Each track has a 256-byte buffer, and this compares the fourth one. Four coefficients of 8
    // bytes make the 32 bytes.
    EXPECT_EQ(read_bytes(camera_buffers + 256 * 3, 32), read_bytes(result_at, 32));
    write_u32(frontend::elapsed_video_frames, 45);
    step();
    EXPECT_FLOAT_EQ(value(4), sample(45, 4));
    // The second step of 45 brings the clock to 90, the last key, while the published value stays
    // at the sample for 45.
    run(func_800F30D4, {1}); // step only: nothing published
    EXPECT_FLOAT_EQ(published(4), sample(45, 4));
    EXPECT_NEAR(value(4), 0.0f, 1e-3); // at the last key
}

TEST_F(CameraPath, TheForwardEntryWinsAndOfTwoTheLaterOne) {
    const Track a = {{1, 0}, {2, 60}};
    const Track b = {{7, 0}, {8, 60}};
    // All cases ask for 3 to 5. The first table has only the reverse entry, which is played
    // backward. In the last one entries 0 and 1 both match and 1 is taken, although a reverse
    // entry follows it.
    struct Case {
        std::vector<Transition> table;
        std::int32_t current, state;
    } cases[] = {
        {{tvn2_test::uniform_transition(5, 3, a)}, 0, -1},
        {{tvn2_test::uniform_transition(5, 3, a), tvn2_test::uniform_transition(3, 5, b)}, 1, 1},
        {{tvn2_test::uniform_transition(3, 5, a), tvn2_test::uniform_transition(3, 5, b),
          tvn2_test::uniform_transition(5, 3, a)},
         1,
         1},
    };
    for (const Case& c : cases) {
        // Loading the table must also end the track left playing by the case before, as a start
        // during play is refused.
        start_up(c.table);
        EXPECT_EQ(run(func_800F3594, {3, 5}), 0);
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(camera_current)), c.current);
        EXPECT_EQ(state(0), c.state);
    }
    // The last case's track is still playing, so func_800F3594 would return -1 for that reason
    // alone. func_800F3800 stops the track first, which leaves the absent link as the cause.
    EXPECT_EQ(run(func_800F3800, {3, 9}), -1); // no link
    EXPECT_EQ(run(func_800F3594, {0xFFFFFFFFu, 3}), 0);
}

// A jump, a jump to the position already held and a refusal during play all return -1, so the test
// tells them apart by the jump position and the values.
TEST_F(CameraPath, JumpsAndRefusedStarts) {
    start_up({tvn2_test::uniform_transition(1, 4, linear),
              tvn2_test::uniform_transition(4, 6, {{10, 0}, {20, 30}, {30, 60}}), // three keys
              tvn2_test::uniform_transition(6, 1, {{-5, 0}, {-9, 60}})});
    // A marker that no track contains: the jump to 4 replaces it with 300, the last key of the
    // track that ends there.
    swf(rdram, camera_values, 1.0f);
    EXPECT_EQ(run(func_800F3594, {4, 4}), -1); // jumped
    EXPECT_EQ(read_u32(camera_jump_position), 4u);
    EXPECT_FLOAT_EQ(value(0), 300.0f);
    EXPECT_FLOAT_EQ(published(3), 300.0f);
    // The same marker again, this time expected to survive because position 4 is already held.
    swf(rdram, camera_values, 1.0f);
    EXPECT_EQ(run(func_800F3594, {4, 4}), -1); // already there: nothing changes
    EXPECT_FLOAT_EQ(value(0), 1.0f);
    EXPECT_EQ(run(func_800F3424, {9}), 0);     // nothing ends at 9
    EXPECT_EQ(run(func_800F3594, {4, 6}), -1); // three keys: a jump to 6 instead
    EXPECT_EQ(read_u32(camera_jump_position), 6u);
    EXPECT_FLOAT_EQ(value(1), 30.0f);
    EXPECT_EQ(state(1), 0);

    EXPECT_EQ(run(func_800F3594, {6, 1}), 0);
    EXPECT_EQ(run(func_800F3594, {1, 4}), -1); // a track still plays
    EXPECT_EQ(run(func_800F3800, {1, 4}), 0);  // stop, then start
    EXPECT_EQ(state(5), 1);
    // Starting a track clears the jump position, which held 6 until then.
    EXPECT_EQ(read_u32(camera_jump_position), 0xFFFFFFFFu);
}

TEST_F(CameraPath, TheFirstPublishingStepAfterAStartSnapshotsTheLookAngles) {
    start_up({tvn2_test::uniform_transition(1, 2, linear)});
    ASSERT_EQ(run(func_800F3594, {1, 2}), 0);
    step();
    EXPECT_FLOAT_EQ(read_f32(camera_look + 8), 150.0f);
    EXPECT_EQ(read_u32(camera_snapshot), 0xFFFFFFFFu);
    // The working value goes on to 300 here, but the look angle keeps the 150 taken at the first
    // step.
    step();
    EXPECT_FLOAT_EQ(read_f32(camera_look + 8), 150.0f); // kept
    quorix_testing::GuestCall c(rdram);
    // The first two floats travel in registers f12 and f14. The third goes as raw bits in an
    // integer register, which is why the argument list starts with two unused zeros.
    set_fpr_f32(&c.ctx(), 12, 1.0f);
    set_fpr_f32(&c.ctx(), 14, 2.0f);
    c.call(func_800F3980, {0, 0, bits_of(3.0f), 1});
    EXPECT_FLOAT_EQ(read_f32(camera_look_at + 8), 3.0f);
    // Setting a look-at point returns the snapshot word to 0 from the 0xFFFFFFFF that the step had
    // left.
    EXPECT_EQ(read_u32(camera_snapshot), 0u);
}

TEST_F(CameraPath, LookAnglesHoldWithinThreeDegreesThenTrailByThree) {
    // At 256 the steered angle is used in full, with nothing mixed in from the path.
    write_u32(camera_look_blend, 256);
    // Toward +x the target is 90 degrees, so 85 is 5 away and is pulled to 87. Toward -z it is
    // 180: -179 equals 181 and holds, while -170 equals 190 and is pulled to 183, a result that is
    // not wrapped back below 180.
    struct Case {
        float look;     // L1 before the build
        float qx, qz;   // look-at point, the camera at the origin
        float expected; // L1 after
    } cases[] = {
        {2.0f, 0, 1000, 2.0f},   {-3.0f, 0, 1000, -3.0f},    {5.0f, 0, 1000, 3.0f},        {-10.0f, 0, 1000, -3.0f},
        {85.0f, 1000, 0, 87.0f}, {179.0f, 0, -1000, 179.0f}, {-179.0f, 0, -1000, -179.0f}, {-170.0f, 0, -1000, 183.0f},
    };
    for (const Case& c : cases) {
        swf(rdram, camera_look + 4, c.look);
        swf(rdram, camera_look_at, c.qx);
        swf(rdram, camera_look_at + 8, c.qz);
        run(func_800F39AC, {record_at});
        EXPECT_FLOAT_EQ(read_f32(camera_look + 4), c.expected) << c.look << " toward " << c.qx << ", " << c.qz;
        EXPECT_FLOAT_EQ(published(4), c.expected);
        EXPECT_FLOAT_EQ(published(5), 0.0f);
    }
}

TEST_F(CameraPath, TheBlendMixesThePathsTargetWithTheSteeredOne) {
    swf(rdram, camera_published + 16, 20.0f); // the path looks 20 degrees off
    swf(rdram, camera_look + 4, 60.0f);
    swf(rdram, camera_look_at, 1000.0f);
    std::array<float, 3> targets[3];
    // 0 takes the path's target alone, 256 the steered one alone, and 128 should fall exactly
    // between them.
    const std::uint32_t blends[] = {0, 256, 128};
    for (int i = 0; i < 3; ++i) {
        write_u32(camera_look_blend, blends[i]);
        // The build writes its angle back to the published value, so the path's 20 degrees must be
        // restored before each later build.
        if (i > 0) {
            swf(rdram, camera_published + 16, 20.0f);
        }
        run(func_800F39AC, {record_at});
        for (std::uint32_t k = 0; k < 3; ++k) {
            targets[i][k] = read_f32(view_target + 4 * k);
        }
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(targets[2][k], (targets[0][k] + targets[1][k]) / 2, 1e-3) << k;
    }
    // If both ends were the same point, the midpoint check would hold whatever the blend did, so
    // they must lie well apart.
    EXPECT_GT(std::fabs(targets[0][0] - targets[1][0]), 50.0f);
}

TEST_F(CameraPath, TheFieldOfViewChoosesTheProjection) {
    // The first three values become the eye position, and the last, 12, is the roll in degrees.
    const float c[6] = {10, 20, 30, 5, 15, 12};
    for (int t = 0; t < 6; ++t) {
        swf(rdram, camera_published + 4u * t, c[t]);
    }
    write_u32(camera_field_of_view, 45);
    run(func_800F39AC, {record_at});
    // Copied now, because the direct call below writes to the same matrices.
    const auto built = matrices();
    const std::uint32_t e[3] = {read_u32(view_eye), read_u32(view_eye + 4), read_u32(view_eye + 8)};
    const std::uint32_t t[3] = {read_u32(view_target), read_u32(view_target + 4), read_u32(view_target + 8)};
    EXPECT_FLOAT_EQ(read_f32(view_eye), 10.0f);
    {
        // Repeats the build by hand from the eye and target it left in memory. They are passed as
        // raw bits so that no rounding can spoil the exact comparison; 0x3FAAAAAB is 4/3 as a
        // float.
        quorix_testing::GuestCall call(rdram);
        call.call(func_8000E428, {record_at, bits_of(45.0f), 0x3FAAAAABu, bits_of(100.0f), bits_of(4000.0f),
                                  bits_of(1.0f), e[0], e[1], e[2], t[0], t[1], t[2]});
    }
    EXPECT_EQ(matrices(), built);

    write_u32(camera_field_of_view, 33);
    run(func_800F39AC, {record_at});
    const auto fixed = matrices();
    // The eye, target and published values lead to a different view once the field of view is 33,
    // which shows that the other branch was taken.
    EXPECT_NE(fixed, built);
    {
        quorix_testing::GuestCall call(rdram);
        // This call takes the roll in radians, so 12 degrees become about 0.209, and it is given
        // no field of view.
        const float roll = static_cast<float>(tvn2_test::test_pi / 180.0 * 12.0);
        call.call(func_8000E3AC, {record_at, bits_of(roll), e[0], e[1], e[2], t[0], t[1], t[2]});
    }
    EXPECT_EQ(matrices(), fixed);
}

TEST_F(CameraPath, TablesAndTracksOutsideGuestMemoryAreRefused) {
    // The address lies below 0x80000000, where guest memory begins.
    write_u32(table_at, 0x7FFFFFF0u); // a track record that cannot be read
    // Names position 2 as the entry's end, so the jump below has an entry to look for even though
    // its track has no keys.
    write_u16(table_at + 6, 2);
    run(func_800F2F80, {table_at});
    EXPECT_EQ(read_u32(camera_counts), 0u);
    EXPECT_EQ(run(func_800F3594, {0, 2}), -1); // a jump to 2, no keys
    // No value is checked after this step; the test asks only that it runs through with nothing
    // loaded.
    step();
    // Only four bytes remain before 0xA0000000, while an entry reaches at least to offset 8.
    run(func_800F2F80, {0x9FFFFFFCu}); // the table's first entry straddles the end of memory
    EXPECT_EQ(run(func_800F3594, {0, 1}), -1);
    step();
}

} // namespace
