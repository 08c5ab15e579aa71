/*
 * Checks the test helpers themselves: argument passing and results of guest calls, the image
 * builder's byte orders, and the report of a child killed by a signal.
 */
#include "quorix_testing/child_process.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"

#include <gtest/gtest.h>

namespace {

class Harness : public quorix_testing::GuestMemoryTest {};

// A stand-in for a translated routine: v0 = a0 + a1 + stack argument 4; f0 = f12 * 2.
void add_three(std::uint8_t* rdram, GuestContext* ctx) {
    // The fifth argument has index 4, hence 4 * 4 = 16 bytes above the stack pointer.
    const std::uint32_t fifth = guestos::load_u32(rdram, ctx->r29 + 16);
    set_result32(ctx, static_cast<std::uint32_t>(ctx->r4 + ctx->r5) + fifth);
    ctx->f0.fl = ctx->f12.fl * 2.0f;
}

TEST_F(Harness, GuestCallsPassRegisterAndStackArguments) {
    quorix_testing::GuestCall call(rdram);
    call.ctx().f12.fl = 1.25f;
    // 0x7FFFFFFF + 1 + 5 gives 0x80000005, whose top bit is set, so v0 must come back negative.
    const auto r = call.call(add_three, {0x7FFFFFFFu, 1, 0, 0, 5});
    EXPECT_EQ(r.v0, std::int64_t{-0x80000000LL} + 5); // 32-bit results are sign-extended
    EXPECT_EQ(r.f0, 2.5f);
    EXPECT_EQ(read_u32(call.sp() + 16), 5u);
    EXPECT_EQ(call.ctx().r4, 0x7FFFFFFF);
}

TEST(RomBuilder, MakesTheThreeByteOrders) {
    quorix_testing::RomBuilder rom(0x40);
    rom.set_header_name("TORVANE2").put_u32(0x1000, 0x3C1A8000u);
    const auto& be = rom.big_endian();
    // The word at 0x1000 grows the image from 0x40 to 0x1000 + 4 bytes.
    EXPECT_EQ(rom.size(), 0x1004u);
    EXPECT_EQ(be[0], 0x80);
    EXPECT_EQ(be[3], 0x40);
    EXPECT_EQ(be[0x20], 'T');
    // 0x33 is the last of the name's 20 bytes, 0x20 + 19, and so shows the padding.
    EXPECT_EQ(be[0x33], ' ');
    const auto v64 = rom.byte_swapped();
    EXPECT_EQ(v64[0], 0x37);
    EXPECT_EQ(v64[1], 0x80);
    const auto n64 = rom.word_swapped();
    EXPECT_EQ(n64[0], 0x40);
    EXPECT_EQ(n64[3], 0x80);
}

TEST(ChildProcess, ReportsSignals) {
    // The abort happens in a child because it would end the test program itself.
    const auto r = quorix_testing::run_in_child([] { std::abort(); });
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.signal, SIGABRT);
}

} // namespace
