// Resampling. Expected samples are worked out by hand from the four-tap formula.
#include "audio_ucode_fixture.h"

#include "rsp/dmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace rsp_testing;

namespace {

constexpr std::uint32_t state_addr = 0x80400000;
constexpr std::uint32_t in_off = 0x170; // the game's input offset: input at 0x660, history at 0x658
constexpr std::uint32_t input = 0x4F0 + in_off;

std::uint32_t resample_w1(std::uint32_t init_bits, std::uint32_t pitch, std::uint32_t offset) {
    return init_bits << 30 | pitch << 14 | offset << 2;
}

class ResampleTest : public AudioUcodeTest {
protected:
    void input_ramp(std::int16_t step) {
        for (std::uint32_t k = 0; k < 200; ++k) {
            image.set_s16(input + 2 * k, static_cast<std::int16_t>(step * static_cast<int>(k)));
        }
    }
    void all_entries(std::int16_t c0, std::int16_t c1, std::int16_t c2, std::int16_t c3) {
        for (std::uint32_t j = 0; j < 64; ++j) {
            image.set_resample_entry(j, c0, c1, c2, c3);
        }
    }
    // State record: four history samples, the fraction, six carried bytes.
    void state(const std::vector<std::int16_t>& history, std::uint16_t fraction) {
        write_samples(state_addr, history);
        write_u16(state_addr + 8, fraction);
        write_bytes(state_addr + 10, {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6});
    }
};

TEST_F(ResampleTest, UnitPitchUsesEntryZeroAndAdvancesOneSamplePerOutput) {
    // Entry 0 halves taps 1 and 2: vmulf(x, 0x4000) = floor((x + 1) / 2). With zero history and
    // input k * 100, output n averages s[n + 1] and s[n + 2] = input n - 3 and n - 2. An odd
    // input offset puts every sample across a word boundary.
    for (const std::uint32_t offset : {in_off, in_off + 1}) {
        image.set_resample_entry(0, 0, 0x4000, 0x4000, 0);
        for (std::uint32_t j = 1; j < 64; ++j) {
            image.set_resample_entry(j, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF); // never used
        }
        for (std::uint32_t k = 0; k < 200; ++k) {
            image.set_s16(0x4F0 + offset + 2 * k, static_cast<std::int16_t>(100 * k));
        }
        cmd(OpResample << 24 | (state_addr & 0xFFFFFF), resample_w1(1, 0x8000, offset));
        ASSERT_TRUE(run());

        const std::vector<std::int16_t> out = dmem_samples(0x4F0, 184);
        for (int n = 0; n < 184; ++n) {
            ASSERT_EQ(out[n], n < 3 ? 0 : 100 * n - 250) << offset << " " << n;
        }
        // Source samples 184..187 are input samples 180..183; fraction 0.
        EXPECT_EQ(read_samples(state_addr, 5), (std::vector<std::int16_t>{18000, 18100, 18200, 18300, 0}));
    }
}

TEST_F(ResampleTest, ASourcePastTheTopOfDataMemoryWrapsToItsStart) {
    // History at 0xFE0 (offset 0xAF8), so source samples 16.. lie at 0x000..; unit pitch with
    // entry 0 averaging taps 1 and 2, as above. The source holds what data memory holds there:
    // the task record, the dispatch table and constants, and the table itself.
    image.set_resample_entry(0, 0, 0x4000, 0x4000, 0);
    cmd(OpResample << 24 | (state_addr & 0xFFFFFF), resample_w1(1, 0x8000, 0xAF8));
    ASSERT_TRUE(run());

    const std::vector<std::int16_t> out = dmem_samples(0x4F0, 184);
    const auto s = [](std::uint32_t j) { return std::int32_t{rsp::dmem_load_s16(0xFE0 + 2 * j)}; };
    const auto half = [](std::int32_t x) { return (x * 0x4000 + 0x4000) >> 15; };
    for (std::uint32_t n = 0; n < 184; ++n) {
        ASSERT_EQ(out[n], std::clamp(half(s(n + 1)) + half(s(n + 2)), -32768, 32767)) << n;
    }
}

TEST_F(ResampleTest, ABlockReadsTapsThatEarlierBlocksOverwrote) {
    // Input right after the history at 0x4F0, half pitch: output n reads s[n / 2], so from
    // block 1 on the taps are outputs of the block before. Each block halves the last.
    all_entries(0x4000, 0, 0, 0);
    for (std::uint32_t k = 0; k < 200; ++k) {
        image.set_s16(0x4F8 + 2 * k, 3000);
    }
    state({2000, 2000, 2000, 2000}, 0);
    cmd(OpResample << 24 | (state_addr & 0xFFFFFF), resample_w1(0, 0x4000, 8));
    ASSERT_TRUE(run());
    const std::vector<std::int16_t> out = dmem_samples(0x4F0, 24);
    EXPECT_EQ(std::vector<std::int16_t>(out.begin(), out.begin() + 8), std::vector<std::int16_t>(8, 1000));
    EXPECT_EQ(std::vector<std::int16_t>(out.begin() + 8, out.begin() + 16), std::vector<std::int16_t>(8, 500));
    EXPECT_EQ(std::vector<std::int16_t>(out.begin() + 16, out.end()), std::vector<std::int16_t>(8, 250));
}

TEST_F(ResampleTest, ASourceInsideTheOutputFollowsTheBlocksStoredOverIt) {
    // History at 0x500, so source sample j lies under output j + 8; half pitch, output n reads
    // s[n / 2]. Blocks 0..2 read the history and the input (s[4..11] lie under blocks 1 and 2,
    // not yet stored); block 3 reads outputs 20..23 of block 2, blocks 4 and 5 those of block 3.
    all_entries(0x4000, 0, 0, 0);
    for (std::uint32_t k = 0; k < 200; ++k) {
        image.set_s16(0x508 + 2 * k, 3000);
    }
    state({2000, 2000, 2000, 2000}, 0);
    cmd(OpResample << 24 | (state_addr & 0xFFFFFF), resample_w1(0, 0x4000, 0x18));
    ASSERT_TRUE(run());
    const std::vector<std::int16_t> out = dmem_samples(0x4F0, 48);
    const std::int16_t want[6] = {1000, 1500, 1500, 750, 375, 375};
    for (int b = 0; b < 6; ++b) {
        EXPECT_EQ(std::vector<std::int16_t>(out.begin() + 8 * b, out.begin() + 8 * b + 8),
                  std::vector<std::int16_t>(8, want[b]))
            << "block " << b;
    }
}

TEST_F(ResampleTest, EachResampleUsesTheTableItFinds) {
    // Two tasks, the second with a changed table: unit pitch reads entry 0, whose last tap
    // weighs the input sample under output n + 1.
    for (const auto& [weight, want] : {std::pair<std::int16_t, std::int16_t>{0x4000, 1500}, {0x2000, 750}}) {
        all_entries(0, 0, 0, weight);
        for (std::uint32_t k = 0; k < 200; ++k) {
            image.set_s16(input + 2 * k, 3000);
        }
        cmd(OpResample << 24 | (state_addr & 0xFFFFFF), resample_w1(1, 0x8000, in_off));
        ASSERT_TRUE(run());
        EXPECT_EQ(dmem_samples(0x4F0 + 16, 8), std::vector<std::int16_t>(8, want)) << weight;
    }
}

TEST_F(ResampleTest, ContinuesFromTheStateAndCarriesItsLastSixBytes) {
    // Fraction 0x8000 selects entry 32, which takes an eighth of tap 0: floor((x + 4) / 8).
    image.set_resample_entry(32, 0x1000, 0, 0, 0);
    input_ramp(80);
    state({800, -800, 1600, 8}, 0x8000);
    cmd(OpResample << 24 | (state_addr & 0xFFFFFF), resample_w1(0, 0x8000, in_off));
    ASSERT_TRUE(run());

    const std::vector<std::int16_t> out = dmem_samples(0x4F0, 6);
    EXPECT_EQ(out, (std::vector<std::int16_t>{100, -100, 200, 1, 0, 10}));
    // End position 0x8000 + 184 * 0x10000: source 184.. = input 180.., fraction 0x8000.
    EXPECT_EQ(read_samples(state_addr, 4), (std::vector<std::int16_t>{14400, 14480, 14560, 14640}));
    EXPECT_EQ(read_u16(state_addr + 8), 0x8000);
    EXPECT_EQ(read_bytes(state_addr + 10, 6), (std::vector<std::uint8_t>{0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6}));
}

TEST_F(ResampleTest, EitherInitialiseBitStartsFromZeroHistory) {
    all_entries(0x7FFF, 0, 0, 0); // output n = tap 0 = s[n] (slightly below for positives)
    for (const std::uint32_t bits : {1u, 2u, 3u}) {
        input_ramp(0);
        state({1000, 1000, 1000, 1000}, 0);
        cmd(OpResample << 24 | (state_addr & 0xFFFFFF), resample_w1(bits, 0x8000, in_off));
        ASSERT_TRUE(run());
        EXPECT_EQ(dmem_samples(0x4F0, 4), std::vector<std::int16_t>(4, 0)) << bits;
    }
}

TEST_F(ResampleTest, TheLastBlockOverwritesTheHistoryBeforeTheStateIsSaved) {
    // Pitch 0x200 from fraction 0x100: every output reads taps from s[0..5]; the final position
    // is 0x2E100 (integer 2), and block 22 (outputs 176..183) covers s[0..3] at 0x658.
    // Output 182 has fraction 0xD900 (entry 54), output 183 0xDD00 (entry 55).
    all_entries(0, 0, 0, 0);
    image.set_resample_entry(54, 0x4000, 0, 0, 0); // half of s[2] = 30 -> 15
    image.set_resample_entry(55, 0, 0x4000, 0, 0); // half of s[3] = 40 -> 20
    for (std::uint32_t k = 0; k < 8; ++k) {
        image.set_s16(input + 2 * k, static_cast<std::int16_t>(7000 + k));
    }
    state({10, 20, 30, 40}, 0x100);
    cmd(OpResample << 24 | (state_addr & 0xFFFFFF), resample_w1(0, 0x200, in_off));
    ASSERT_TRUE(run());

    EXPECT_EQ(dmem_samples(0x4F0 + 2 * 182, 2), (std::vector<std::int16_t>{15, 20}));
    EXPECT_EQ(read_samples(state_addr, 4), (std::vector<std::int16_t>{15, 20, 7000, 7001}));
    EXPECT_EQ(read_u16(state_addr + 8), 0xE100);
}

TEST_F(ResampleTest, ProductsAndSumsSaturate) {
    all_entries(0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF);
    for (std::uint32_t k = 0; k < 400; ++k) {
        image.set_s16(input + 2 * k, k % 2 == 0 ? 32767 : -32768);
    }
    state({-32768, -32768, -32768, -32768}, 0);
    cmd(OpResample << 24 | (state_addr & 0xFFFFFF), resample_w1(0, 0x8000, in_off));
    ASSERT_TRUE(run());
    // Output 0: all four taps -32768 -> p = -32767 each; pairs clamp to -32768, then the sum.
    // Output 4: taps 32767, -32768, 32767, -32768 -> p = 32766, -32767 -> pairs -1, total -2.
    EXPECT_EQ(rsp::dmem_load_s16(0x4F0), -32768);
    EXPECT_EQ(rsp::dmem_load_s16(0x4F0 + 8), -2);
}

} // namespace
