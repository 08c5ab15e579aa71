// ADPCM decoding. Expected samples are worked out by hand from the codec's formulas with the
// game's constants (nibble masks and multipliers, K1 = 32, K3 = 2048).
#include "audio_ucode_fixture.h"

#include "rsp/dmem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace rsp_testing;

namespace {

constexpr std::uint32_t state_addr = 0x80400000;
constexpr std::uint32_t loop_state_addr = 0x80400100;
constexpr std::uint32_t out_off = 0x150; // output at 0x640, samples from 0x660

std::uint32_t decode_w1(std::uint32_t flags, std::uint32_t count, std::uint32_t in_off, std::uint32_t out) {
    return flags << 28 | count << 16 | in_off << 12 | out;
}

class AdpcmTest : public AudioUcodeTest {
protected:
    // A frame at data memory `addr`: header, then four halfwords.
    void frame(std::uint32_t addr, std::uint8_t header, std::uint16_t h0, std::uint16_t h1, std::uint16_t h2,
               std::uint16_t h3) {
        image.set_u8(addr, header);
        const std::uint16_t h[4] = {h0, h1, h2, h3};
        for (std::uint32_t q = 0; q < 4; ++q) {
            image.set_u16(addr + 1 + 2 * q, h[q]);
        }
    }
    // Predictor p's coefficients.
    void book(std::uint32_t p, const std::vector<std::int16_t>& c1, const std::vector<std::int16_t>& c2) {
        for (std::uint32_t i = 0; i < 8; ++i) {
            image.set_s16(0x3F0 + 32 * p + 2 * i, i < c1.size() ? c1[i] : 0);
            image.set_s16(0x3F0 + 32 * p + 16 + 2 * i, i < c2.size() ? c2[i] : 0);
        }
    }
    // A 16-sample state whose last two samples are p2 and p1.
    void state(std::uint32_t addr, std::int16_t p2, std::int16_t p1) {
        std::vector<std::int16_t> s(16, 0);
        s[14] = p2;
        s[15] = p1;
        write_samples(addr, s);
    }
};

TEST_F(AdpcmTest, ZeroCodebookGivesTheScaledNibbles) {
    frame(0x4F0, 0x00, 0x12F8, 0x7000, 0x0000, 0x0009); // scale 0
    frame(0x4F9, 0x30, 0x12F8, 0x0000, 0x0000, 0x0000); // scale 3: times 8
    cmd(OpDecodeAdpcm << 24 | (state_addr & 0xFFFFFF), decode_w1(1, 64, 0, out_off));
    ASSERT_TRUE(run());
    const std::vector<std::int16_t> expected = {1, 2,  -1, -8,  7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -7,
                                                8, 16, -8, -64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(dmem_samples(0x660, 32), expected);
    EXPECT_EQ(dmem_samples(0x640, 16), std::vector<std::int16_t>(16, 0)); // initialised state
    // The state record receives the last frame's samples.
    EXPECT_EQ(read_samples(state_addr, 16), std::vector<std::int16_t>(expected.begin() + 16, expected.end()));
}

TEST_F(AdpcmTest, ScalesTwelveAndAboveLeaveTheNibbleUnscaled) {
    const struct {
        std::uint8_t scale;
        std::int16_t seven;
        std::int16_t minus_eight;
    } cases[] = {{11, 14336, -16384}, {12, 28672, -32768}, {15, 28672, -32768}};
    for (const auto& c : cases) {
        frame(0x4F0, static_cast<std::uint8_t>(c.scale << 4), 0x7800, 0, 0, 0);
        cmd(OpDecodeAdpcm << 24 | (state_addr & 0xFFFFFF), decode_w1(1, 32, 0, out_off));
        ASSERT_TRUE(run());
        EXPECT_EQ(rsp::dmem_load_s16(0x660), c.seven) << int(c.scale);
        EXPECT_EQ(rsp::dmem_load_s16(0x662), c.minus_eight) << int(c.scale);
    }
}

TEST_F(AdpcmTest, PredictorUsesHistoryAndTheEarlierInputsOfItsGroup) {
    // c1 = {1024}, c2 = {2048, 1024}; history p2 = 100, p1 = 200; inputs t0 = 3, t6 = 5,
    // t7 = 6, t8 = -2. Group 0:
    //   i0: 3*2048 + 1024*100 + 2048*200 = 518144 -> 253
    //   i1: 1024*200 + 2048*3 = 210944 -> 103
    //   i2: 1024*3 = 3072 -> 1 (1.5 floored)
    //   i6: 5*2048 -> 5;  i7: 6*2048 + 2048*5 = 22528 -> 11
    // Group 1, history p2 = 5, p1 = 11:
    //   i0: -2*2048 + 1024*5 + 2048*11 = 23552 -> 11 (11.5 floored)
    //   i1: 1024*11 + 2048*-2 = 7168 -> 3 (3.5 floored)
    //   i2: 1024*-2 = -2048 -> -1
    book(1, {1024}, {2048, 1024});
    state(state_addr, 100, 200);
    frame(0x4F0, 0x01, 0x3000, 0x0056, 0xE000, 0x0000);
    cmd(OpDecodeAdpcm << 24 | (state_addr & 0xFFFFFF), decode_w1(0, 32, 0, out_off));
    ASSERT_TRUE(run());
    const std::vector<std::int16_t> expected = {253, 103, 1, 0, 0, 0, 5, 11, 11, 3, -1, 0, 0, 0, 0, 0};
    EXPECT_EQ(dmem_samples(0x660, 16), expected);
    EXPECT_EQ(read_samples(state_addr, 16), expected);
}

TEST_F(AdpcmTest, TheSumWrapsTo32BitsBeforeScaling) {
    // -32768 * -32768 twice is 2^31, which wraps to -2^31: -32768, not 32767.
    book(0, {-32768}, {-32768});
    state(state_addr, -32768, -32768);
    frame(0x4F0, 0x00, 0, 0, 0, 0);
    cmd(OpDecodeAdpcm << 24 | (state_addr & 0xFFFFFF), decode_w1(0, 32, 0, out_off));
    ASSERT_TRUE(run());
    EXPECT_EQ(rsp::dmem_load_s16(0x660), -32768);
}

TEST_F(AdpcmTest, EachDecodeUsesTheCodebookItFinds) {
    // The same predictor with three books in turn, the last the first again: no decode may
    // keep the coefficients of one before it.
    const std::int16_t c1[] = {0, -32768, 0};
    const std::int16_t expected[] = {0, -32768, 0};
    for (int i = 0; i < 3; ++i) {
        book(0, {c1[i]}, {c1[i]});
        state(state_addr, -32768, -32768);
        frame(0x4F0, 0x00, 0, 0, 0, 0);
        cmd(OpDecodeAdpcm << 24 | (state_addr & 0xFFFFFF), decode_w1(0, 32, 0, out_off));
        ASSERT_TRUE(run());
        EXPECT_EQ(rsp::dmem_load_s16(0x660), expected[i]) << i;
    }
}

TEST_F(AdpcmTest, TheCountDecidesTheFramesAndACountOfZeroWritesTheStateBack) {
    const struct {
        std::uint32_t count;
        std::uint32_t frames;
    } cases[] = {{0, 0}, {1, 1}, {32, 1}, {33, 2}};
    for (const auto& c : cases) {
        frame(0x4F0, 0x00, 0x1111, 0x1111, 0x1111, 0x1111); // all ones
        frame(0x4F9, 0x00, 0x2222, 0x2222, 0x2222, 0x2222); // all twos
        image.fill(0x660, 64, 0x7F);
        std::vector<std::int16_t> st(16);
        for (int i = 0; i < 16; ++i) {
            st[i] = static_cast<std::int16_t>(-100 - i);
        }
        write_samples(state_addr, st);
        cmd(OpDecodeAdpcm << 24 | (state_addr & 0xFFFFFF), decode_w1(0, c.count, 0, out_off));
        ASSERT_TRUE(run());
        const std::vector<std::int16_t> untouched(16, 0x7F7F);
        EXPECT_EQ(dmem_samples(0x660, 16), c.frames >= 1 ? std::vector<std::int16_t>(16, 1) : untouched) << c.count;
        EXPECT_EQ(dmem_samples(0x680, 16), c.frames >= 2 ? std::vector<std::int16_t>(16, 2) : untouched) << c.count;
        const std::vector<std::int16_t> saved = read_samples(state_addr, 16);
        if (c.frames == 0) {
            EXPECT_EQ(saved, st);
        } else {
            EXPECT_EQ(saved, std::vector<std::int16_t>(16, static_cast<std::int16_t>(c.frames)));
        }
    }
}

TEST_F(AdpcmTest, InitialiseBeatsLoopAndLoopReadsTheSetLoopAddress) {
    // c2[0] = 2048 adds the last history sample to the first output.
    const struct {
        std::uint32_t flags;
        std::int16_t first;
    } cases[] = {{0, 1 + 500}, {1, 1}, {2, 1 + 700}, {3, 1}};
    for (const auto& c : cases) {
        book(0, {}, {2048});
        state(state_addr, 0, 500);
        state(loop_state_addr, 0, 700);
        frame(0x4F0, 0x00, 0x1000, 0, 0, 0);
        cmd(OpSetLoop << 24, loop_state_addr & 0xFFFFFF);
        cmd(OpDecodeAdpcm << 24 | (state_addr & 0xFFFFFF), decode_w1(c.flags, 32, 0, out_off));
        ASSERT_TRUE(run());
        EXPECT_EQ(rsp::dmem_load_s16(0x660), c.first) << c.flags;
        EXPECT_EQ(read_samples(loop_state_addr + 30, 1)[0], 700) << "the loop state is only read";
        EXPECT_EQ(read_samples(state_addr, 1)[0], c.first) << "the result goes to the w0 state";
    }
}

TEST_F(AdpcmTest, FramesNeedNotBeAligned) {
    frame(0x4F5, 0x00, 0x3333, 0x3333, 0x3333, 0x3333);
    frame(0x4FE, 0x00, 0x4444, 0x4444, 0x4444, 0x4444);
    cmd(OpDecodeAdpcm << 24 | (state_addr & 0xFFFFFF), decode_w1(1, 64, 5, out_off));
    ASSERT_TRUE(run());
    EXPECT_EQ(dmem_samples(0x660, 16), std::vector<std::int16_t>(16, 3));
    EXPECT_EQ(dmem_samples(0x680, 16), std::vector<std::int16_t>(16, 4));
}

TEST_F(AdpcmTest, AFrameReadsInputThatTheFrameBeforeOverwrote) {
    // Output 0x4D0 + 32: frame 0's sixteen ones land on 0x4F0..0x50F, over frame 1 at 0x4F9.
    // Frame 1 then reads header 0x01 and halfwords 0x0001 from those samples' bytes.
    frame(0x4F0, 0x00, 0x1111, 0x1111, 0x1111, 0x1111);
    frame(0x4F9, 0x00, 0x2222, 0x2222, 0x2222, 0x2222);
    cmd(OpDecodeAdpcm << 24 | (state_addr & 0xFFFFFF), decode_w1(1, 64, 0, 0xFE0));
    ASSERT_TRUE(run());
    EXPECT_EQ(dmem_samples(0x4F0, 16), std::vector<std::int16_t>(16, 1));
    EXPECT_EQ(dmem_samples(0x510, 16), (std::vector<std::int16_t>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

} // namespace
