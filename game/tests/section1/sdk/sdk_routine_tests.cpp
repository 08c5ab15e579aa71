// The SDK routines of the main segment that work on memory and registers alone: the random
// generator, memory copy and clear, the pak checksums, the PI handle list, the empty and cache
// routines, the kernel's lists, the rounding mode, the 64-bit arithmetic, the fatal ends of the
// device-register routines and the function table that lists them all.
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/sdk.h"
#include "tvn2/section_table.h"

#include "guestos/message_queue.h"
#include "guestos/si.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tvn2;

using SdkRoutines = quorix_testing::GuestMemoryTest;

// Each call replaces the seed with the value it returns, so one stored word is the generator's
// whole state. The seeds cover zero, one, an ordinary value and the largest word, where the 32-bit
// arithmetic wraps.
TEST_F(SdkRoutines, RandomAdvancesTheSeedOnce) {
    quorix_testing::GuestCall c(rdram);
    for (const std::uint32_t seed : {0u, 1u, 0x12345678u, 0xFFFFFFFFu}) {
        write_u32(random_seed, seed);
        // Unsigned arithmetic keeps the product modulo 2^32 before the shift. Seed 1 gives 7 * 6 =
        // 42, and 42 >> 2 = 10. Seed 0xFFFFFFFF wraps to (-1) * (-2) = 2, and 2 >> 2 = 0.
        const std::uint32_t expected = ((4u * seed + 3u) * (4u * seed + 2u)) >> 2;
        EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80032050).v0), expected) << seed;
        EXPECT_EQ(read_u32(random_seed), expected) << seed;
        // The shift by two empties the top two bits of the word, so a result has at most 30 bits.
        EXPECT_LT(expected, 0x40000000u);
    }
}

TEST_F(SdkRoutines, ClearingZeroesExactlyTheRangeAndRefusesOneOutsideMemory) {
    quorix_testing::GuestCall c(rdram);
    write_bytes(0x80200000u, std::vector<std::uint8_t>(16, 0xAB));
    // Five bytes from offset 3 end at offset 7. The range starts off a word boundary and crosses
    // one, and the 0xAB bytes on both sides show a write that goes too far.
    c.call(func_80032540, {0x80200003u, 5});
    std::vector<std::uint8_t> expected(16, 0xAB);
    std::fill(expected.begin() + 3, expected.begin() + 8, 0);
    EXPECT_EQ(read_bytes(0x80200000u, 16), expected);
    c.call(func_80032540, {0x00000000u, 0x100}); // a failed allocation: left alone
    // The start plus this length passes the end of the 32-bit address space and wraps to
    // 0x801FFFF0, below the start. The routine has to turn the range down as a whole, so the bytes
    // from the earlier clear stay as they were.
    c.call(func_80032540, {0x80200000u, 0xFFFFFFF0u});
    EXPECT_EQ(read_bytes(0x80200000u, 16), expected);
}

TEST_F(SdkRoutines, HandlesAreLinkedAtTheHeadOfTheList) {
    quorix_testing::GuestCall c(rdram);
    // r2 is the register that carries v0. The nonzero value put there beforehand makes a result of
    // 0 proof that the routine set it, not a leftover.
    c.ctx().r2 = 0x77;
    EXPECT_EQ(c.call(func_8002B570, {0x80200000u}).v0, 0);
    c.call(func_8002B570, {0x80200100u});
    EXPECT_EQ(read_u32(pi_handle_list_head), 0x80200100u);
    // The first word of a handle is its link, and it takes the head that was current before the
    // call. The second handle therefore points to the first, and the first holds the zero of the
    // empty list.
    EXPECT_EQ(read_u32(0x80200100u), 0x80200000u);
    EXPECT_EQ(read_u32(0x80200000u), 0u);
}

TEST_F(SdkRoutines, CacheRoutinesChangeNothingAndTheUnmappedProcessorNeverReadsHalted) {
    for (NativeFunction f : {func_80030250, func_80030300, func_80030380, func_80030400}) {
        GuestContext ctx{};
        // A marker in the return register: a routine that wrote a result, even zero, would fail
        // the comparison of the whole context.
        ctx.r2 = 0x77;
        ctx.r4 = 0x80200000;
        ctx.r5 = 0x100;
        const GuestContext before = ctx;
        // Called directly instead of through GuestCall, so that the routine alone can have changed
        // the context between the copy and the comparison.
        f(rdram, &ctx);
        EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0);
    }
    quorix_testing::GuestCall c(rdram);
    EXPECT_EQ(c.call(func_80038510, {0}).v0, -1);
    c.call(func_800371A0);
    // r29 is the stack pointer. An empty routine still has to hand it back at the value it had on
    // entry.
    EXPECT_EQ(static_cast<std::uint32_t>(c.ctx().r29), c.sp());
}

TEST_F(SdkRoutines, TheGeneratorFromZeroGivesTheKnownSequence) {
    quorix_testing::GuestCall c(rdram);
    // The sequence depends on the stored seed alone, so it is set here and not left to what the
    // memory held before.
    write_u32(random_seed, 0);
    std::vector<std::uint32_t> got;
    for (int i = 0; i < 5; ++i) {
        got.push_back(static_cast<std::uint32_t>(c.call(func_80032050).v0));
    }
    // Each value is the seed of the next: 0 gives 3 * 2 >> 2 = 1, then 7 * 6 >> 2 = 10, then 43 *
    // 42 >> 2 = 451. The step from 815860 is the first whose product passes 32 bits, so the last
    // number also checks the wrap.
    EXPECT_EQ(got, (std::vector<std::uint32_t>{1, 10, 451, 815860, 708256005}));
}

// Copy and clear against a reference byte copy on a host image of the same bytes, over every
// pair of alignments, lengths 0 to 40, and ranges that overlap either way or not at all.
TEST_F(SdkRoutines, CopyAndClearEqualAReferenceByteCopyForEveryAlignmentAndOverlap) {
    constexpr std::uint32_t base = 0x80200000u;
    // The window leaves room around each range. The lowest destination is offset 64 - 47 = 17 and
    // the highest end is 128 + 3 + 40 = 171, so a stray write near a range lands inside the
    // compared bytes. Longer lengths or larger distances need a larger span.
    constexpr std::uint32_t span = 192;
    // The fixed seed makes a failing case come back on the next run.
    std::mt19937 rng(41);
    quorix_testing::GuestCall c(rdram);
    // Writes the same random bytes to guest memory and to the returned vector, so that the vector
    // can serve as the host image on which the expected result is built.
    const auto fill_random = [&] {
        std::vector<std::uint8_t> bytes(span);
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(rng());
        }
        write_bytes(base, bytes);
        return bytes;
    };
    for (std::uint32_t sa = 0; sa < 4; ++sa) {
        for (std::uint32_t da = 0; da < 4; ++da) {
            for (std::uint32_t len = 0; len <= 40; ++len) {
                // Destination above the source (overlapping), below it (overlapping), and apart.
                const std::uint32_t reach = len + 4;
                // The masked difference brings the destination to alignment da, and the multiple
                // of four keeps it there. With sa = 3 and da = 1 it is (1 - 3) & 3 = 2, and 3 + 2
                // = 5 is 1 modulo 4. The distance may be zero, or may reach past len, so identical
                // and merely neighbouring ranges occur too.
                const std::uint32_t up = ((da - sa) & 3u) + 4u * (rng() % (reach / 4 + 1));
                // The mirror image for a destination below the source: with sa = 3 and da = 1 the
                // distance starts at 2, and 3 - 2 = 1 has alignment da.
                const std::uint32_t down = ((sa - da) & 3u) + 4u * (rng() % (reach / 4 + 1));
                const std::uint32_t src = base + 64 + sa;
                for (const std::uint32_t dst : {src + up, src - down, base + 128 + da}) {
                    // New bytes for each case, so that a copy that does nothing cannot pass on the
                    // result of the case before.
                    std::vector<std::uint8_t> expected = fill_random();
                    const std::uint32_t s0 = src - base, d0 = dst - base;
                    // When the destination starts inside the source, the reference copies from the
                    // end. With s0 = 64, d0 = 66 and len = 5, a forward copy would overwrite byte
                    // 66 before reading it as a source byte. In the other cases the forward order
                    // reads each byte before it can be overwritten.
                    if (s0 < d0 && d0 < s0 + len) {
                        for (std::uint32_t i = len; i-- > 0;) {
                            expected[d0 + i] = expected[s0 + i];
                        }
                    } else {
                        for (std::uint32_t i = 0; i < len; ++i) {
                            expected[d0 + i] = expected[s0 + i];
                        }
                    }
                    // The source comes first and the destination second, the reverse of memcpy,
                    // while the result is the destination. Length 0 must return it as well.
                    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80032220, {src, dst, len}).v0), dst);
                    // The whole window is compared, not just the destination, so changes to the
                    // source or to bytes beside the range fail too. ASSERT stops at the first bad
                    // case instead of reporting hundreds.
                    ASSERT_EQ(read_bytes(base, span), expected) << "src+" << sa << " dst " << d0 << " len " << len;
                }
            }
        }
        // Clearing has no second address, so it runs once per start alignment sa, outside the loop
        // over da.
        for (std::uint32_t len = 0; len <= 40; ++len) {
            std::vector<std::uint8_t> expected = fill_random();
            std::fill_n(expected.begin() + 64 + sa, len, 0);
            c.call(func_80032540, {base + 64 + sa, len});
            ASSERT_EQ(read_bytes(base, span), expected) << "clear at +" << sa << " len " << len;
        }
    }
    // A negative length copies nothing.
    const std::vector<std::uint8_t> before = fill_random();
    // 0xFFFFFFF0 is -16 when read as signed. Taken as unsigned it would be a copy of almost 4 GiB.
    // The destination is still returned.
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80032220, {base, base + 8, 0xFFFFFFF0u}).v0), base + 8);
    EXPECT_EQ(read_bytes(base, span), before);
}

TEST_F(SdkRoutines, PakChecksumsOfKnownAddressesAndBlocks) {
    quorix_testing::GuestCall c(rdram);
    const std::pair<std::uint32_t, std::uint32_t> addresses[] = {{0, 0},        {1, 0x15},     {2, 0x1F},     {3, 0x0A},
                                                                 {0x400, 0x01}, {0x7FF, 0x0D}, {0x8001, 0x15}};
    // The check bits of an address combine by exclusive or: 1 gives 0x15, 2 gives 0x1F, and 3
    // gives 0x15 ^ 0x1F = 0x0A. 0x8001 gives the same 0x15 as 1, so bit 15 does not take part.
    for (const auto& [address, check] : addresses) {
        EXPECT_EQ(c.call(func_80032EE0, {address}).v0, check) << address;
    }
    std::vector<std::uint8_t> counting(32);
    for (int i = 0; i < 32; ++i) {
        counting[i] = static_cast<std::uint8_t>(i);
    }
    // A single set bit in the first byte, which has to pass through the remaining 31 bytes of the
    // calculation. The all-zero block cannot show an error there, since its checksum is zero.
    std::vector<std::uint8_t> one(32, 0);
    one[0] = 1;
    const std::pair<std::vector<std::uint8_t>, std::uint32_t> blocks[] = {{std::vector<std::uint8_t>(32, 0x00), 0x00},
                                                                          {std::vector<std::uint8_t>(32, 0x01), 0xEB},
                                                                          {counting, 0x33},
                                                                          {std::vector<std::uint8_t>(32, 0xFF), 0x0A},
                                                                          {one, 0x04}};
    for (const auto& [block, check] : blocks) {
        write_bytes(0x80200001u, block); // any alignment
        EXPECT_EQ(c.call(func_80032F4C, {0x80200001u}).v0, check);
        // The runtime computes the same checksum in its own code. Guest and runtime must give
        // equal values for the same block, so a change to one side has to be matched in the other.
        EXPECT_EQ(guestos::pak_data_crc(block.data()), check); // the runtime's side agrees
    }
}

TEST_F(SdkRoutines, SixtyFourBitDivisionRemainderAndProduct) {
    quorix_testing::GuestCall c(rdram);
    // Each 64-bit operand takes two argument registers, high word first, and the result comes back
    // in v0 and v1 in the same order. {5, 7, 1, 0} is 0x500000007 divided by 0x100000000, which
    // gives 5.
    EXPECT_EQ(c.call(func_800393D0, {0, 192000, 0, 3000}).v0v1(), 64u);
    EXPECT_EQ(c.call(func_800393D0, {5, 7, 1, 0}).v0v1(), 5u);
    // The all-ones dividend tells unsigned from signed division: read as signed it would be -1,
    // and -1 / 16 is 0.
    EXPECT_EQ(c.call(func_800393D0, {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 16}).v0v1(), 0x0FFFFFFFFFFFFFFFull);
    EXPECT_EQ(c.call(func_800393F0, {0, 100, 0, 1000}).v0v1(), 100u);
    // A dividend smaller than the divisor is its own remainder, here with both operands wider than
    // 32 bits.
    EXPECT_EQ(c.call(func_800393F0, {1, 5, 2, 0}).v0v1(), 0x100000005ull);
    EXPECT_EQ(c.call(func_800393F0, {0, 1000, 0, 7}).v0v1(), 6u);
    const auto s64 = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
    const auto hi = [](std::int64_t v) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32); };
    const auto lo = [](std::int64_t v) { return static_cast<std::uint32_t>(v); };
    // Signed quotients are cut toward zero, as in C++: -7 / 2 is -3, not -4. The pairs cover a
    // negative dividend, a negative divisor, both negative, and a dividend beyond 32 bits.
    for (const auto& [n, d] : {std::pair<std::int64_t, std::int64_t>{-7, 2}, {7, -2}, {-8, -2}, {1ll << 40, 3}}) {
        EXPECT_EQ(c.call(func_80039260, {hi(n), lo(n), hi(d), lo(d)}).v0v1(), s64(n / d)) << n << " / " << d;
    }
    // Operands low word first: (1:2) x (0:3).
    const quorix_testing::CallResult p = c.call(func_80039064, {2, 1, 3, 0});
    // 0x100000002 * 3 = 0x300000006. The operands go in low word first, but the product comes back
    // with its high word, 3, in v0 and its low word, 6, in v1.
    EXPECT_EQ(static_cast<std::uint32_t>(p.v0), 3u);
    EXPECT_EQ(static_cast<std::uint32_t>(p.v1), 6u);

    // Division by zero ends the process, so it runs in a child and the test program lives on to
    // check the exit status and the output. The address in the message is not that of the called
    // func_800393D0 but 0x80039194, which the function table lists as a routine of its own.
    const quorix_testing::ChildResult r = quorix_testing::run_in_child([&] { c.call(func_800393D0, {0, 1, 0, 0}); });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.out.find("Encountered break at original vram 0x80039194"), std::string::npos) << r.out;
}

TEST_F(SdkRoutines, SixtyFourBitConversionsCutInsteadOfRounding) {
    quorix_testing::GuestCall c(rdram);
    // A float holds 24 significant bits. 0x7FFFFFFF is cut to 0x7FFFFF80 = 2147483520, where
    // rounding to nearest would give 2147483648. The all-ones word is -1, so the input is signed.
    const std::pair<std::uint64_t, float> to_float[] = {{1, 1.0f},
                                                        {0xFFFFFFFFFFFFFFFFull, -1.0f},
                                                        {0, 0.0f},
                                                        {0x01000001, 16777216.0f},
                                                        {0x7FFFFFFF, 2147483520.0f},
                                                        {0x8000000000000000ull, -9223372036854775808.0f}};
    for (const auto& [v, f] : to_float) {
        const float got =
            c.call(func_80039520, {static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v)}).f0;
        EXPECT_EQ(got, f) << std::hex << v;
        // Negative zero compares equal to zero, so the sign is checked separately: integer 0 must
        // become positive zero.
        EXPECT_FALSE(std::signbit(got) && f == 0.0f);
    }
    // Fractions are dropped toward zero, so -2.5 becomes -2. 2^64 does not fit a signed 64-bit
    // integer and NaN has no integer value, and both give 0x8000000000000000.
    const std::pair<float, std::uint64_t> to_int[] = {{1.5f, 1},
                                                      {-2.5f, static_cast<std::uint64_t>(-2)},
                                                      {0.75f, 0},
                                                      {1e10f, 10000000000ull},
                                                      {18446744073709551616.0f, 0x8000000000000000ull},
                                                      {std::numeric_limits<float>::quiet_NaN(), 0x8000000000000000ull}};
    for (const auto& [f, v] : to_int) {
        // The float argument travels in floating-point register 12, not in the integer argument
        // list, so it is placed in the context before the call.
        set_fpr_f32(&c.ctx(), 12, f);
        EXPECT_EQ(c.call(func_80039430).v0v1(), v) << f;
    }
}

TEST_F(SdkRoutines, TheRoundingModeSwitchesTheCallingThreadAndReturnsThePrevious) {
    quorix_testing::GuestCall c(rdram);
    // The expected return value of the first call, 0, stands for round to nearest, so the test is
    // meaningless unless the thread starts in that mode.
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(c.call(func_800384A0, {1}).v0, 0);
    EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
    EXPECT_EQ(c.call(func_800384A0, {3}).v0, 1);
    EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
    EXPECT_EQ(c.call(func_800384A0, {0x6}).v0, 3); // bits 0-1 only: toward +infinity
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    // This call also puts the host thread back to round to nearest. Without it, later tests on the
    // same thread would do their float arithmetic in another mode.
    EXPECT_EQ(c.call(func_800384A0, {0}).v0, 2);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST_F(SdkRoutines, KernelListsAndWordsOnGuestMemory) {
    quorix_testing::GuestCall c(rdram);
    // The debug print keeps its arguments in the caller's slots and prints nothing.
    c.call(func_800325E8, {0x80200000u, 1, 2, 3});
    // The MIPS calling convention has the caller reserve 16 bytes at its stack pointer for the
    // four register arguments. The first belongs at sp and the fourth at sp + 12.
    EXPECT_EQ(read_u32(c.sp()), 0x80200000u);
    EXPECT_EQ(read_u32(c.sp() + 12), 3u);

    // Threads by priority: equal priorities keep their order.
    constexpr std::uint32_t list = 0x80210000u;
    const auto thread = [](int i) { return 0x80210100u + 0x20u * static_cast<std::uint32_t>(i); };
    const int priorities[] = {10, 30, 10, 20};
    for (int i = 0; i < 4; ++i) {
        // The priority must be in place before the thread is queued, because it decides where the
        // thread is linked in.
        write_u32(thread(i) + kernel_thread::priority, static_cast<std::uint32_t>(priorities[i]));
        c.call(func_80037CE4, {list, thread(i)});
        EXPECT_EQ(read_u32(thread(i) + kernel_thread::queue), list);
    }
    std::vector<std::uint32_t> order;
    // The first word of a thread is its link and zero ends the list. The limit of 8 ends the walk
    // if a faulty insertion ties the list into a ring.
    for (std::uint32_t t = read_u32(list); t != 0 && order.size() < 8; t = read_u32(t)) {
        order.push_back(t);
    }
    // The priorities along the list are 30, 20, 10, 10. Threads 0 and 2 share priority 10, and
    // thread 0 was queued first, so it stays in front.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{thread(1), thread(3), thread(0), thread(2)}));
    // Removing a thread from the middle joins its neighbours: thread 1 now links to thread 0. The
    // next call takes the head off the list and returns it.
    c.call(func_800332B0, {list, thread(3)});
    EXPECT_EQ(read_u32(thread(1)), thread(0));
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80037D2C, {list}).v0), thread(1));
    EXPECT_EQ(read_u32(list), thread(0));
    write_u32(0x80210080u, 0);
    EXPECT_EQ(c.call(func_80037D2C, {0x80210080u}).v0, 0); // an empty list

    write_u32(kernel_interrupt_mask, 0xFF00u);
    c.call(func_80037ED0, {0x0001u});
    EXPECT_EQ(read_u32(kernel_interrupt_mask), 0xFF01u);
    c.call(func_80037F10, {0xFFFFu});
    // Setting is an OR, so 0xFF00 became 0xFF01. Clearing with 0xFFFF still leaves 0x0401, because
    // those two bits survive the clear.
    EXPECT_EQ(read_u32(kernel_interrupt_mask), 0x0401u & 0xFF01u);

    // Timers keep counts relative to their predecessor.
    constexpr std::uint32_t head = 0x80220000u;
    const auto timer = [](int i) { return 0x80220040u + 0x40u * static_cast<std::uint32_t>(i); };
    // The list variable holds the address of a head node, which must be stored before the
    // initialisation call. That call links the head to itself, which is the empty state of the
    // ring, and it has to come before the insertions.
    write_u32(kernel_timer_list, head);
    c.call(func_80033500);
    EXPECT_EQ(read_u32(head + kernel_timer::next), head);
    // Each timer goes in with its full count and ends up with the difference to the one before.
    // 100 goes in alone, 40 goes ahead of it and leaves it 60, and 250 passes both and keeps 250 -
    // 40 - 60 = 150.
    for (const auto& [i, count] : {std::pair{0, 100u}, std::pair{1, 40u}, std::pair{2, 250u}}) {
        write_u64(timer(i) + kernel_timer::remaining, count);
        c.call(func_80033710, {timer(i)});
    }
    EXPECT_EQ(read_u32(head + kernel_timer::next), timer(1));
    EXPECT_EQ(read_u64(timer(1) + kernel_timer::remaining), 40u);
    EXPECT_EQ(read_u32(timer(1) + kernel_timer::next), timer(0));
    EXPECT_EQ(read_u64(timer(0) + kernel_timer::remaining), 60u);
    EXPECT_EQ(read_u32(timer(0) + kernel_timer::next), timer(2));
    EXPECT_EQ(read_u64(timer(2) + kernel_timer::remaining), 150u);
    // The ring closes: the head's previous link is the last timer to expire.
    EXPECT_EQ(read_u32(head + kernel_timer::prev), timer(2));
}

// Every routine that would reach a device register window ends the program naming itself and
// the address.
// The interrupt handler's event dispatch: the event's message goes into its queue's ring after
// the ones held, and the first thread waiting to receive moves to the run queue; a full queue
// and an offset outside the event table take nothing.
TEST_F(SdkRoutines, TheEventDispatchPostsTheMessageAndWakesTheFirstReceiver) {
    const std::uint32_t queue = 0x80300000u;
    const std::uint32_t ring = 0x80300040u;
    const std::uint32_t waiter = 0x80300100u;
    const std::uint32_t other = 0x80300200u;
    // An event entry takes eight bytes, the queue's address and then the message. The routine is
    // given the byte offset of the entry, 8 * 4 = 32 for entry 4, not its index.
    write_u32(kernel_event_table + 8 * 4, queue);
    write_u32(kernel_event_table + 8 * 4 + 4, 0x1234u);
    write_u32(queue + guestos::mq_recv_wait_offset, waiter);
    write_u32(waiter, other); // the next waiter
    write_u32(waiter + 4, 10);
    write_u32(queue + guestos::mq_valid_offset, 1);
    write_u32(queue + guestos::mq_first_offset, 2);
    write_u32(queue + guestos::mq_count_offset, 3);
    write_u32(queue + guestos::mq_buffer_offset, ring);
    quorix_testing::GuestCall c(rdram);
    c.call(func_80037AEC, {8 * 4});
    EXPECT_EQ(read_u32(ring), 0x1234u); // slot (2 + 1) mod 3
    EXPECT_EQ(read_u32(queue + guestos::mq_valid_offset), 2u);
    EXPECT_EQ(read_u32(queue + guestos::mq_recv_wait_offset), other);
    // The woken thread is unlinked from the queue's waiters, which leaves the second waiter at
    // their head. Its third word then names the run queue as the list it is on.
    EXPECT_EQ(read_u32(kernel_run_queue), waiter);
    EXPECT_EQ(read_u32(waiter + 8), kernel_run_queue);

    // With 3 of 3 slots held the message is dropped, and the remaining waiter must stay where it
    // is, since nothing was delivered to it.
    write_u32(queue + guestos::mq_valid_offset, 3); // full
    c.call(func_80037AEC, {8 * 4});
    EXPECT_EQ(read_u32(queue + guestos::mq_valid_offset), 3u);
    EXPECT_EQ(read_u32(queue + guestos::mq_recv_wait_offset), other);
    // One entry past the fifteen of the table, an offset that is not a multiple of eight, and -8
    // as a signed word. The calls have no expectation of their own: they pass by returning.
    for (const std::uint32_t offset : {8u * 15, 3u, 0xFFFFFFF8u}) {
        c.call(func_80037AEC, {offset});
    }
}

TEST_F(SdkRoutines, DeviceRegisterRoutinesEndWithAClearMessage) {
    struct Case {
        NativeFunction fn;
        const char* name;
        const char* address;
    };
    const Case cases[] = {
        {func_8002B2E0, "func_8002B2E0", "0xA4600010"}, {func_80033F60, "func_80033F60", "0xA4400000"},
        {func_800371C0, "func_800371C0", "0xA4600014"}, {func_80037F60, "func_80037F60", "0xA4600010"},
        {func_80038050, "func_80038050", "0xA4600014"}, {func_800381C0, "func_800381C0", "0xA4600014"},
        {func_80038330, "func_80038330", "0xA450000C"}, {func_800384D0, "func_800384D0", "0xA4040010"},
        {func_800384F0, "func_800384F0", "0xA4040010"}, {func_80038500, "func_80038500", "0xA4040010"},
        {func_80038540, "func_80038540", "0xA4040000"}, {func_800385D0, "func_800385D0", "0xA4800018"},
        {func_80038620, "func_80038620", "0xA4800018"}, {func_80038800, "func_80038800", "0xA4400010"},
    };
    for (const Case& k : cases) {
        const quorix_testing::ChildResult r = quorix_testing::run_in_child([&] {
            // The guest call is built inside the child, so the end of the process takes only the
            // child's copy with it and the next case starts from the parent's state.
            quorix_testing::GuestCall c(rdram);
            // The same argument goes to all the routines. With the uncached segment base added,
            // 0x04800018 becomes 0xA4800018, the address expected from func_800385D0 and
            // func_80038620.
            c.call(k.fn, {0x04800018u});
        });
        EXPECT_TRUE(r.exited) << k.name;
        EXPECT_EQ(r.exit_status, 1) << k.name;
        // These messages are looked for on the error stream, while the division break above is
        // looked for on standard output.
        EXPECT_NE(r.err.find(std::string(k.name) + ": access to device register " + k.address), std::string::npos)
            << r.err;
    }
}

// The PI device manager's loop and the VI manager's loop end the program naming themselves
// instead of running half of their machinery.
TEST_F(SdkRoutines, ReplacedMachineryEndsWithAClearMessage) {
    const std::pair<NativeFunction, const char*> cases[] = {{func_8002B740, "func_8002B740"},
                                                            {func_80033B00, "func_80033B00"}};
    for (const auto& [fn, name] : cases) {
        const quorix_testing::ChildResult r = quorix_testing::run_in_child([&] {
            quorix_testing::GuestCall c(rdram);
            c.call(fn);
        });
        EXPECT_TRUE(r.exited && r.exit_status == 1) << name;
        // Only the routine's name and the start of the message are compared, so the wording after
        // "called into " can change without breaking the test.
        EXPECT_NE(r.err.find(std::string(name) + ": called into "), std::string::npos) << r.err;
    }
}

TEST(SdkFunctionTable, EverySdkRoutineIsInTheMainSegmentsTable) {
    const quorix::SectionTableData data = tvn2::section_table_data();
    // A set gives a quick lookup but folds duplicates together, so a routine entered twice goes
    // unnoticed. If no section matches the address below, the set stays empty and the final checks
    // fail.
    std::set<std::uint32_t> vrams;
    for (std::size_t s = 0; s < data.num_code_sections; ++s) {
        const quorix::SectionTableEntry& section = data.code_sections[s];
        if (section.ram_addr != 0x80000450u) { // section 1, the main segment, at the vram of its first routine
            continue;
        }
        for (std::size_t i = 0; i < section.num_funcs; ++i) {
            // The table stores offsets from the start of the section: 0x80000450 + 0x2FE00 =
            // 0x80030250.
            vrams.insert(section.ram_addr + section.funcs[i].offset);
        }
    }
    // The routines by their vrams: 0x80030250 is func_80030250.
    const std::uint32_t routines[] = {
        // cache routines, controller layer, pak block layer, motor
        0x80030250,
        0x80030300,
        0x80030380,
        0x80030400,
        0x800304D0,
        0x80030558,
        0x80030430,
        0x800304B0,
        0x8003084C,
        0x800305F4,
        0x80030900,
        0x800309C0,
        0x80032E44,
        0x80032EB0,
        0x80036D40,
        0x80036F30,
        0x80036030,
        0x80036240,
        0x80036120,
        0x800361B4,
        0x800347D4,
        0x80034690,
        // pak volume, files, consistency check
        0x80035D00,
        0x80036944,
        0x80035FD0,
        0x80036778,
        0x800369FC,
        0x80035EF8,
        0x800362E4,
        0x80036614,
        0x80036328,
        0x80038350,
        0x80035650,
        0x80034A20,
        0x80034E50,
        0x80035070,
        0x800354B0,
        0x80035AF0,
        0x80035C00,
        0x80034D2C,
        0x80034FFC,
        0x80038920,
        0x80038D80,
        0x80038ED8,
        // PI handles and unreached peripheral routines
        0x8002B570,
        0x8002B2E0,
        0x8002B740,
        0x8002BAD4,
        0x8002BB00,
        0x8002BB54,
        0x8002BBC0,
        0x8002BBF0,
        0x8002C3C0,
        0x8002C580,
        0x8002BFA0,
        0x8002BDB0,
        0x8002BD10,
        0x8002C1D0,
        0x8002C150,
        0x80035810,
        0x8003598C,
        0x80035A30,
        0x800362B0,
        // maths, matrices, memory, random numbers, checksums
        0x80030A80,
        0x80032080,
        0x80030E30,
        0x800342E0,
        0x80034580,
        0x800344C0,
        0x80031C90,
        0x80030A90,
        0x80030F80,
        0x80031690,
        0x80031910,
        0x800343C0,
        0x800345E0,
        0x80034520,
        0x80034340,
        0x80030C5C,
        0x80031300,
        0x800317C0,
        0x80031AC0,
        0x80031E68,
        0x80032220,
        0x80032540,
        0x80032050,
        0x80032EE0,
        0x80032F4C,
        // kernel remnants, device access, empty routines, 64-bit arithmetic
        0x800325E8,
        0x800371A0,
        0x80038510,
        0x800325FC,
        0x80032DF0,
        0x800332B0,
        0x800332F0,
        0x80037D2C,
        0x80037CE4,
        0x80037AEC,
        0x80037ED0,
        0x80037F10,
        0x800333D0,
        0x80033710,
        0x80033690,
        0x80033500,
        0x80033554,
        0x80033B00,
        0x80033C78,
        0x80033F60,
        0x80038800,
        0x80038910,
        0x800371C0,
        0x80037F60,
        0x80038050,
        0x800381C0,
        0x80038540,
        0x800384D0,
        0x800384F0,
        0x80038500,
        0x80038330,
        0x800385D0,
        0x80038620,
        0x800384A0,
        0x80038030,
        0x80033820,
        0x80037550,
        0x80037560,
        0x80037AA4,
        0x80037ABC,
        0x80037BDC,
        0x80037D3C,
        0x80037D44,
        0x80038460,
        0x80038480,
        0x80038490,
        0x800384B0,
        0x800384C0,
        0x80038750,
        0x800387B0,
        0x800393D0,
        0x80039098,
        0x80039194,
        0x800393F0,
        0x80039260,
        0x80039064,
        0x80039430,
        0x80039520,
    };
    // The check goes one way: a listed routine must be in the table, while further functions in
    // the table are accepted. EXPECT lets one run name all the absent ones, so a routine added to
    // the SDK part needs its vram added to the list above.
    for (const std::uint32_t vram : routines) {
        EXPECT_TRUE(vrams.count(vram)) << std::hex << vram;
    }
}

} // namespace
