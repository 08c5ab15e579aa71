// The envelope mixer. Expected volumes and samples are worked out by hand from the ramp and
// mixing formulas with the game's constants (U = 1, F[e] = e * 0x2000, K in lane 5 of 0x50).
#include "audio_ucode_fixture.h"

#include "rsp/dmem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace rsp_testing;

namespace {

constexpr std::uint32_t state_addr = 0x80400000;

class EnvelopeTest : public AudioUcodeTest {
protected:
    void SetUp() override {
        AudioUcodeTest::SetUp();
        image.set_lane(0x50, 5, 0); // accumulators start from their old value times 0
        fill_main(16384);           // one half: a dry output of about half the volume
    }
    void fill_main(std::int16_t x) {
        for (std::uint32_t n = 0; n < 184; ++n) {
            image.set_s16(0x4F0 + 2 * n, x);
        }
    }
    void left(std::int16_t target, std::int32_t rate) {
        cmd(OpSetVolume << 24 | static_cast<std::uint16_t>(target), static_cast<std::uint32_t>(rate));
    }
    void right(std::int16_t target, std::int32_t rate) {
        cmd(OpSetVolume << 24 | 0x04u << 16 | static_cast<std::uint16_t>(target), static_cast<std::uint32_t>(rate));
    }
    void gains(std::int16_t left_start, std::int16_t dry, std::int16_t wet) {
        cmd(OpSetVolume << 24 | 0x06u << 16 | static_cast<std::uint16_t>(left_start),
            static_cast<std::uint32_t>(static_cast<std::uint16_t>(dry)) << 16 | static_cast<std::uint16_t>(wet));
    }
    void mix(bool init, std::int16_t right_start) {
        cmd(OpMixEnvelope << 24 | (init ? 0x10000u : 0) | static_cast<std::uint16_t>(right_start),
            state_addr & 0xFFFFFF);
    }
    // Saved state words: side 0 left, 1 right; high halves or low halves of the eight lanes.
    std::vector<std::int16_t> saved_high(int side) const { return read_samples(state_addr + 32 * side, 8); }
    std::vector<std::uint16_t> saved_low(int side) const {
        std::vector<std::uint16_t> v(8);
        for (std::uint32_t e = 0; e < 8; ++e) {
            v[e] = read_u16(state_addr + 32 * side + 16 + 2 * e);
        }
        return v;
    }
};

TEST_F(EnvelopeTest, InitialisedRampRisesToItsTargetWhileTheFractionKeepsCounting) {
    const std::int32_t rate = 2000 * 65536 + 12345;
    left(10000, rate);
    gains(1000, 0x7FFF, 0);
    right(10000, rate);
    mix(true, 1000);
    ASSERT_TRUE(run());

    EXPECT_EQ(saved_high(0), std::vector<std::int16_t>(8, 10000));
    EXPECT_EQ(saved_high(1), std::vector<std::int16_t>(8, 10000));
    for (std::int64_t e = 0; e < 8; ++e) {
        const auto low = static_cast<std::uint16_t>(((e * 0x2000 * rate) / 65536 + 22 * std::int64_t{rate}) & 0xFFFF);
        EXPECT_EQ(saved_low(0)[e], low) << e;
        EXPECT_EQ(saved_low(1)[e], low) << e;
    }
    EXPECT_EQ(read_samples(state_addr + 64, 8),
              (std::vector<std::int16_t>{10000, 2000, 12345, 10000, 2000, 12345, 0x7FFF, 0}));

    // Block 0: lane 0 volume 1000, lane 1 1000 + 250; block 1 lane 0: 3000; block 22: 10000.
    // Dry left = vmulf(vmulf(volume, 0x7FFF), 16384): 500, 625, 1500, 5000.
    const std::vector<std::int16_t> dry_left = dmem_samples(0x9D0, 184);
    EXPECT_EQ(dry_left[0], 500);
    EXPECT_EQ(dry_left[1], 625);
    EXPECT_EQ(dry_left[8], 1500);
    EXPECT_EQ(dry_left[183], 5000);
    EXPECT_EQ(dmem_samples(0xCB0, 184), std::vector<std::int16_t>(184, 0)); // wet gain 0
}

TEST_F(EnvelopeTest, ARampSaturatesAt32767AndStaysThere) {
    left(32767, 1000 * 65536);
    gains(30000, 0x7FFF, 0);
    right(0, 0);
    mix(true, 0);
    ASSERT_TRUE(run());
    EXPECT_EQ(saved_high(0), std::vector<std::int16_t>(8, 32767));
    EXPECT_EQ(saved_low(0), std::vector<std::uint16_t>(8, 0));
}

TEST_F(EnvelopeTest, AStartValuePastThirtyTwoBitsSaturatesBothHalves) {
    for (std::uint32_t e = 0; e < 8; ++e) {
        image.set_lane(0x40, e, 3);
    }
    left(32767, 0);
    gains(32767, 0x7FFF, 0);
    right(32767, 0);
    mix(true, -32768);
    ASSERT_TRUE(run());
    EXPECT_EQ(saved_high(0), std::vector<std::int16_t>(8, 32767));
    EXPECT_EQ(saved_low(0), std::vector<std::uint16_t>(8, 0xFFFF));
    EXPECT_EQ(saved_high(1), std::vector<std::int16_t>(8, -32768));
    EXPECT_EQ(saved_low(1), std::vector<std::uint16_t>(8, 0));
}

TEST_F(EnvelopeTest, AFallingRampStopsAtItsTargetAndAFlatOneIsLimitedFromAbove) {
    // Left: start 10000, rate -1000 per block; lane e starts 125 e lower. Right: rate 0 from
    // 8000 with target 5000 sits at 5000 from the first block.
    left(5000, -1000 * 65536);
    gains(10000, 0x7FFF, 0);
    right(5000, 0);
    mix(true, 8000);
    ASSERT_TRUE(run());
    const std::vector<std::int16_t> dry_left = dmem_samples(0x9D0, 184);
    EXPECT_EQ(dry_left[8], 4500);   // block 1 lane 0: 9000
    EXPECT_EQ(dry_left[15], 4063);  // block 1 lane 7: 8125
    EXPECT_EQ(dry_left[183], 2500); // 5000
    EXPECT_EQ(saved_high(0), std::vector<std::int16_t>(8, 5000));
    EXPECT_EQ(dmem_samples(0xB40, 8), std::vector<std::int16_t>(8, 2500));
    EXPECT_EQ(saved_high(1), std::vector<std::int16_t>(8, 5000));
}

TEST_F(EnvelopeTest, ContinuingReadsTheSavedStateAndStepsInTheFirstBlock) {
    std::vector<std::int16_t> st(40, 0);
    for (int e = 0; e < 8; ++e) {
        st[e] = 1000;      // left high
        st[16 + e] = 2000; // right high
        st[24 + e] = -1;   // right low 0xFFFF
    }
    const std::vector<std::int16_t> params = {32767, 100, 0, 32767, 0, 1, 0x7FFF, 0};
    std::copy(params.begin(), params.end(), st.begin() + 32);
    write_samples(state_addr, st);

    left(-5, 7); // the list's parameters are not used
    gains(-6, 1, 2);
    right(-7, 8);
    mix(false, 0x7777);
    ASSERT_TRUE(run());

    EXPECT_EQ(rsp::dmem_load_s16(0x9D0), 550);  // left 1100 in block 0
    EXPECT_EQ(rsp::dmem_load_s16(0xB40), 1001); // right 2001: the carry of its low half
    EXPECT_EQ(saved_high(0), std::vector<std::int16_t>(8, 3300));
    EXPECT_EQ(saved_high(1), std::vector<std::int16_t>(8, 2001));
    EXPECT_EQ(saved_low(1), std::vector<std::uint16_t>(8, 22));
    EXPECT_EQ(read_samples(state_addr + 64, 8), params);
}

TEST_F(EnvelopeTest, EachSideAndGainReachesItsBuffer) {
    image.set_lane(0x50, 5, 0x7FFF);
    fill_main(1000);
    image.set_s16(0x9D0 + 2, 1000); // dry left sample 1 keeps its old value times K
    left(32767, 0);
    gains(0x1000, 0x7FFF, 0x4000);
    right(32767, 0);
    mix(true, 0x2000);
    ASSERT_TRUE(run());
    EXPECT_EQ(rsp::dmem_load_s16(0x9D0), 125);
    EXPECT_EQ(rsp::dmem_load_s16(0x9D2), 1125);
    EXPECT_EQ(rsp::dmem_load_s16(0xB40), 250);
    EXPECT_EQ(rsp::dmem_load_s16(0xCB0), 63);
    EXPECT_EQ(rsp::dmem_load_s16(0xE20), 125);
}

} // namespace
