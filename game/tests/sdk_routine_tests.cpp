// The SDK routines the system layer calls: the random generator, memory clearing, the PI
// handle list, the empty cache routines and the after-pre-reset routine.
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace tvn2;

using SdkRoutines = quorix_testing::GuestMemoryTest;

TEST_F(SdkRoutines, RandomAdvancesTheSeedOnce) {
    quorix_testing::GuestCall c(rdram);
    for (const std::uint32_t seed : {0u, 1u, 0x12345678u, 0xFFFFFFFFu}) {
        write_u32(random_seed, seed);
        // The arithmetic is unsigned and wraps at 32 bits: seed 0 gives (3 * 2) >> 2 = 1, seed 1
        // gives (7 * 6) >> 2 = 10, and 0xFFFFFFFF wraps to 2 >> 2 = 0. The shift keeps every
        // result below 0x40000000.
        const std::uint32_t expected = ((4u * seed + 3u) * (4u * seed + 2u)) >> 2;
        EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80032050).v0), expected) << seed;
        EXPECT_EQ(read_u32(random_seed), expected) << seed;
        EXPECT_LT(expected, 0x40000000u);
    }
}

TEST_F(SdkRoutines, ClearingZeroesExactlyTheRangeAndRefusesOneOutsideMemory) {
    quorix_testing::GuestCall c(rdram);
    write_bytes(0x80200000u, std::vector<std::uint8_t>(16, 0xAB));
    // An odd start and length: only bytes 3 to 7 may change, and the 0xAB on both sides would show
    // a clear that rounds to whole words.
    c.call(func_80032540, {0x80200003u, 5});
    std::vector<std::uint8_t> expected(16, 0xAB);
    std::fill(expected.begin() + 3, expected.begin() + 8, 0);
    EXPECT_EQ(read_bytes(0x80200000u, 16), expected);
    c.call(func_80032540, {0x00000000u, 0x100}); // a failed allocation: left alone
    // Start plus length wraps to 0x801FFFF0, below the start, so a bound check on the wrapped end
    // alone would let this through.
    c.call(func_80032540, {0x80200000u, 0xFFFFFFF0u});
    EXPECT_EQ(read_bytes(0x80200000u, 16), expected);
}

TEST_F(SdkRoutines, HandlesAreLinkedAtTheHeadOfTheList) {
    quorix_testing::GuestCall c(rdram);
    c.call(func_8002B570, {0x80200000u});
    c.call(func_8002B570, {0x80200100u});
    // The first word of a handle is its link, so the list reads 0x80200100, 0x80200000, 0.
    EXPECT_EQ(read_u32(pi_handle_list_head), 0x80200100u);
    EXPECT_EQ(read_u32(0x80200100u), 0x80200000u);
    EXPECT_EQ(read_u32(0x80200000u), 0u);
}

TEST_F(SdkRoutines, CacheRoutinesChangeNothingAndTheUnmappedProcessorNeverReadsHalted) {
    for (NativeFunction f : {func_80030250, func_80030300, func_80030380, func_80030400}) {
        GuestContext ctx{};
        // A nonzero result register makes a routine that merely returns 0 fail the comparison.
        ctx.r2 = 0x77;
        ctx.r4 = 0x80200000;
        ctx.r5 = 0x100;
        const GuestContext before = ctx;
        f(rdram, &ctx);
        EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0);
    }
    quorix_testing::GuestCall c(rdram);
    EXPECT_EQ(c.call(func_80038510, {0}).v0, -1);
    c.call(func_800371A0);
    // The stack pointer must come back to where the call began.
    EXPECT_EQ(static_cast<std::uint32_t>(c.ctx().r29), c.sp());
}

} // namespace
