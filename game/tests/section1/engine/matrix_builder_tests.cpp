// The engine's matrix builders and point transforms, on the real sine and cosine with the
// constants of the game's data image, and the draw-pool resets.
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using namespace tvn2;

// Sixteen floats in four rows, 64 bytes in all, so the matrix ends well short of out at +0x100 and
// a transform's outputs can't overwrite its own input.
constexpr std::uint32_t mtx = 0x80600000u;
constexpr std::uint32_t out = 0x80600100u;
// The fixture writes this factor into guest memory and the expected values use it too, so a
// difference in rounding pi / 180 can't show up as an error.
constexpr float deg = 3.14159265358979323846f / 180.0f;

// Puts into guest memory the two things the builders read: the sine and cosine constants and the
// degree factor. Both must be there before the first run(), because the guest code computes its
// own sines from them instead of calling the host library.
class MatrixBuilders : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        tvn2_test::put_sdk_math_constants(rdram);
        write_f32(angle_to_radians, deg);
    }
    // Row first: at(2, 3) reads byte 16 * 2 + 4 * 3 = 44 of the matrix.
    float at(int i, int j) const { return read_f32(mtx + 16u * i + 4u * j); }
    // Overwrites the 64 bytes with a value that no expected entry has, so an entry that a builder
    // fails to store shows up, including one that should be 0 or 1.
    void fill(float v) {
        for (std::uint32_t i = 0; i < 64; i += 4) {
            write_f32(mtx + i, v);
        }
    }
    // Arguments are raw 32-bit words, so callers pass floats through bits_of; a plain float would
    // be converted to an integer and lose its fraction.
    void run(NativeFunction fn, std::initializer_list<std::uint32_t> args) {
        quorix_testing::GuestCall c(rdram);
        c.call(fn, args);
    }
};

TEST_F(MatrixBuilders, RotationAboutYHasTheSineInRowsZeroAndTwo) {
    fill(9.0f);
    run(func_80010CE4, {mtx, bits_of(30.0f)});
    const float s = 0.5f, c = std::sqrt(3.0f) / 2.0f;
    // For 30 degrees the sine 0.5 is negative in row 0 and positive in row 2. Swapping those two
    // signs would give the rotation by -30 degrees.
    const float want[4][4] = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(at(i, j), want[i][j], 1e-6f) << i << "," << j;
        }
    }
}

TEST_F(MatrixBuilders, RotationFromThreeAnglesMatchesItsRowsAndIsARotation) {
    // The angles differ in size and one is negative, so exchanging two axes or losing a sign
    // changes the matrix.
    const float ax = 20.0f, ay = -35.0f, az = 50.0f;
    run(func_80010B60, {mtx, bits_of(ax), bits_of(ay), bits_of(az)});
    const double sx = std::sin(ax * deg), cx = std::cos(ax * deg), sy = std::sin(ay * deg), cy = std::cos(ay * deg),
                 sz = std::sin(az * deg), cz = std::cos(az * deg);
    const double want[4][4] = {{cz * cy, sz * cx + sx * cz * sy, sz * sx - cz * sy * cx, 0},
                               {-sz * cy, cz * cx - sy * sz * sx, cz * sx + sy * sz * cx, 0},
                               {sy, -cy * sx, cy * cx, 0},
                               {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(at(i, j), want[i][j], 1e-6) << i << "," << j;
        }
    }
    // Rows 0-2 are orthonormal.
    for (int a = 0; a < 3; ++a) {
        // Covers each pair, a row with itself included: the dot product is 1 when a equals b and 0
        // otherwise. It reads only the built matrix, so it holds independently of the formulas in
        // want.
        for (int b = 0; b < 3; ++b) {
            const float dot = at(a, 0) * at(b, 0) + at(a, 1) * at(b, 1) + at(a, 2) * at(b, 2);
            EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-5f);
        }
    }
}

TEST_F(MatrixBuilders, TranslationRowLeavesTheRotationPartAlone) {
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Each entry holds its own index, so a stray store changes a value that the loop below
        // knows.
        write_f32(mtx + 4 * i, static_cast<float>(i));
    }
    run(func_80010CD4, {mtx, bits_of(-1.5f), bits_of(2.5f), bits_of(7.0f)});
    for (int i = 0; i < 16; ++i) {
        // Entries 12 to 14 are columns 0 to 2 of the last row. Entry 15 must keep its 15: the
        // function doesn't set it to 1.
        const float want = i == 12 ? -1.5f : i == 13 ? 2.5f : i == 14 ? 7.0f : static_cast<float>(i);
        EXPECT_EQ(read_f32(mtx + 4u * i), want) << i;
    }
}

TEST_F(MatrixBuilders, PointTransforms) {
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Rows become 1 2 3 4, 5 6 7 8, 9 10 11 12 and 13 14 15 16, so a row product and a column
        // product of the same point never agree.
        write_f32(mtx + 4 * i, static_cast<float>(i + 1));
    }
    // Row vector, x and z only: the word between the two outputs stays.
    write_f32(out + 4, 77.0f);
    run(func_80010F04, {mtx, bits_of(1.0f), bits_of(2.0f), bits_of(3.0f), out, out + 8});
    // Column 0 with the point (1, 2, 3): 1 + 10 + 27, plus 13 from the last row, gives 51. The z
    // output uses column 2 in the same way and gives 65.
    EXPECT_EQ(read_f32(out), 1 * 1 + 2 * 5 + 3 * 9 + 13.0f);
    EXPECT_EQ(read_f32(out + 4), 77.0f);
    EXPECT_EQ(read_f32(out + 8), 1 * 3 + 2 * 7 + 3 * 11 + 15.0f);
    // Column vector: rows dotted with (x, y, z, 1).
    run(func_80010E58, {mtx, bits_of(1.0f), bits_of(2.0f), bits_of(3.0f), out, out + 4, out + 8});
    // Row 0 with (1, 2, 3, 1) gives 18; the next two rows give 46 and 74. Small integers are exact
    // in a float, so equality is a fair test here.
    EXPECT_EQ(read_f32(out), 1 + 4 + 9 + 4.0f);
    EXPECT_EQ(read_f32(out + 4), 5 + 12 + 21 + 8.0f);
    EXPECT_EQ(read_f32(out + 8), 9 + 20 + 33 + 12.0f);
}

TEST_F(MatrixBuilders, InversePerspective) {
    // The builder takes its numerator from guest memory, so it must be stored before the call; 1.0
    // makes q below a plain reciprocal.
    write_f64(inverse_perspective_numerator, 1.0);
    fill(5.0f);
    run(func_80010D7C, {mtx, bits_of(90.0f), bits_of(2.0f), bits_of(10.0f), bits_of(100.0f)});
    // Twice near times far is 2 * 10 * 100 = 2000, so q is 0.0005. The last column then holds (10
    // - 100) * q = -0.045 and (10 + 100) * q = 0.055.
    const float q = static_cast<float>(1.0 / (20.0 * 100.0));
    // Half of the 90-degree angle has tangent 1, which lands here; at(0, 0) is that tangent times
    // the aspect ratio 2.
    EXPECT_NEAR(at(1, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(at(0, 0), 2.0f, 1e-6f);
    EXPECT_EQ(at(2, 2), 0.0f);
    EXPECT_EQ(at(3, 2), -1.0f);
    EXPECT_EQ(at(2, 3), -90.0f * q);
    EXPECT_EQ(at(3, 3), 110.0f * q);
    EXPECT_EQ(at(0, 1), 0.0f); // the rest is the identity
    EXPECT_EQ(at(3, 0), 0.0f);
}

TEST_F(MatrixBuilders, PoolResetKeepsBlocksAndReleaseFreesAndClears) {
    constexpr std::uint32_t pool = 0x80610000u;
    quorix_testing::GuestCall c(rdram);
    // The blocks come from the guest heap itself, because the release hands them back to it and
    // the live count has to follow.
    const auto a = static_cast<std::uint32_t>(c.call(func_80000898, {64}).v0);
    const auto b = static_cast<std::uint32_t>(c.call(func_80000898, {64}).v0);
    // Sampled after both allocations, so the release must lower it by exactly two.
    const std::uint32_t live = read_u32(heap_live_count);
    write_u32(pool + draw_pool::block_a, a);
    write_u16(pool + draw_pool::capacity_a, 4);
    write_u16(pool + draw_pool::used_a, 3);
    write_u32(pool + draw_pool::block_b, b);
    write_u16(pool + draw_pool::capacity_b, 8);
    // The used count is above the capacity of 8; the reset clears it all the same and leaves the
    // capacity alone.
    write_u16(pool + draw_pool::used_b, 9);
    c.call(func_80010978, {pool});
    EXPECT_EQ(read_u16(pool + draw_pool::used_a), 0u);
    EXPECT_EQ(read_u16(pool + draw_pool::used_b), 0u);
    EXPECT_EQ(read_u32(pool + draw_pool::block_a), a);
    EXPECT_EQ(read_u16(pool + draw_pool::capacity_b), 8u);
    c.call(func_80010984, {pool});
    EXPECT_EQ(read_u32(heap_live_count), live - 2);
    // Blocks, capacities and used counts add up to 16 bytes, and the release must leave zeros
    // there so that no freed address remains in the pool.
    for (std::uint32_t i = 0; i < 16; i += 4) {
        EXPECT_EQ(read_u32(pool + i), 0u);
    }
}

} // namespace
