/*
 * Checks the guest register context: its zeroed start, the place of the odd floating-point
 * registers under each FR setting, copying, and how results are spread over r2 and r3. Much of it
 * turns on f_odd, a pointer into the context itself: byte 260, the high half of f0's cell, while
 * FR is clear, and byte 264, f1's own cell, while it is set. Initialisation, a status write that
 * changes FR and a copy each have to aim it at the right cell of their own context.
 */
#include "guestos/guest_context.h"

#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

// Gives the address of a byte inside this very context, so a pointer aimed into another context
// fails the comparison.
std::uint8_t* at(GuestContext& ctx, std::size_t offset) {
    return reinterpret_cast<std::uint8_t*>(&ctx) + offset;
}

TEST(GuestContext, AFreshContextIsZeroWithTheOddRegistersSharingEvenCells) {
    GuestContext ctx;
    // The junk makes a field that init_guest_context leaves unset show up as nonzero.
    std::memset(&ctx, 0xCC, sizeof(ctx));
    init_guest_context(&ctx);
    EXPECT_EQ(ctx.f_odd, at(ctx, 260));
    EXPECT_EQ(ctx.status_reg, 0u);
    EXPECT_EQ(ctx.fr_mode, 0);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(ctx.r[i], 0);
        EXPECT_EQ(ctx.f[i].u64, 0u);
    }
    EXPECT_EQ(ctx.padding[0] | ctx.padding[1] | ctx.padding[2], 0);
}

TEST(GuestContext, FrMovesTheOddRegisters) {
    GuestContext ctx;
    init_guest_context(&ctx);

    // FR clear: single f1 lives in the high half of f0's cell.
    set_fpr_f32(&ctx, 0, 2.0f);
    set_fpr_f32(&ctx, 1, 3.0f);
    EXPECT_EQ(ctx.f0.fl, 2.0f);
    EXPECT_EQ(ctx.f0.fh, 3.0f);
    EXPECT_EQ(ctx.f1.u64, 0u);
    set_fpr_u32(&ctx, 13, 0x12345678u);
    EXPECT_EQ(ctx.f12.u32h, 0x12345678u);

    cop0_status_write(&ctx, status_fr_bit);
    EXPECT_EQ(ctx.f_odd, at(ctx, 264));
    EXPECT_EQ(ctx.fr_mode, 1);
    EXPECT_EQ(ctx.status_reg, status_fr_bit);

    // FR set: f1 has its own cell.
    set_fpr_f32(&ctx, 1, 5.0f);
    EXPECT_EQ(ctx.f1.fl, 5.0f);
    // The switch moves the pointer, not the values: 3.0 stays in f0's high half and is f1 again
    // once FR is cleared below.
    EXPECT_EQ(ctx.f0.fh, 3.0f);
    set_fpr_f64(&ctx, 3, 0.25);
    EXPECT_EQ(ctx.f3.d, 0.25);
    EXPECT_EQ(fpr_f64(&ctx, 3), 0.25);

    // Writing the same value again changes nothing.
    cop0_status_write(&ctx, status_fr_bit);
    EXPECT_EQ(ctx.f_odd, at(ctx, 264));
    EXPECT_EQ(ctx.fr_mode, 1);

    cop0_status_write(&ctx, 0);
    EXPECT_EQ(ctx.f_odd, at(ctx, 260));
    EXPECT_EQ(ctx.fr_mode, 0);
    EXPECT_EQ(fpr_f32(&ctx, 1), 3.0f);
}

TEST(GuestContext, StatusReadSignExtends) {
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.status_reg = 0x80000001u;
    EXPECT_EQ(cop0_status_read(&ctx), std::int64_t{-0x7FFFFFFF});
}

TEST(GuestContext, ChangingAnyBitButFrEndsTheProcess) {
    // The write ends the process, so it runs in a child. FR changes along with bit 0, yet the
    // message names only bit 0.
    auto r = quorix_testing::run_in_child([] {
        GuestContext ctx;
        init_guest_context(&ctx);
        cop0_status_write(&ctx, status_fr_bit | 1u);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "Unhandled status register bits changed: 0x00000001\n");
}

TEST(GuestContext, CopiesStandAloneAndKeepTheirFrPlacement) {
    GuestContext a;
    init_guest_context(&a);
    cop0_status_write(&a, status_fr_bit);
    set_fpr_f32(&a, 1, 7.0f);
    a.r4 = -5;
    GuestContext b;
    copy_guest_context(&b, &a);
    EXPECT_EQ(b.f_odd, at(b, 264));
    EXPECT_EQ(fpr_f32(&b, 1), 7.0f);
    EXPECT_EQ(b.r4, -5);

    // Every byte but the odd-register pointer, between contexts on any 8-byte boundary.
    alignas(64) unsigned char from[sizeof(GuestContext) + 64], to[sizeof(GuestContext) + 64];
    for (std::size_t offset : {0, 8, 16, 24, 40}) {
        for (std::size_t i = 0; i < sizeof(from); i++) {
            // Steps of 7 repeat only after 256 bytes, so a byte taken from a nearby wrong place
            // shows.
            from[i] = static_cast<unsigned char>(i * 7 + offset);
        }
        std::memset(to, 0, sizeof(to));
        auto* src = reinterpret_cast<GuestContext*>(from + offset);
        auto* dst = reinterpret_cast<GuestContext*>(to + 24);
        // The pattern left an arbitrary mode here; 0 settles that the copy's pointer belongs at
        // byte 260.
        src->fr_mode = 0;
        copy_guest_context(dst, src);
        for (std::size_t i = 0; i < sizeof(GuestContext); i++) {
            if (i < offsetof(GuestContext, f_odd) || i >= offsetof(GuestContext, f_odd) + sizeof(dst->f_odd)) {
                ASSERT_EQ(to[24 + i], from[offset + i]) << "byte " << i << " from offset " << offset;
            }
        }
        EXPECT_EQ(dst->f_odd, at(*dst, 260));
        EXPECT_EQ(to[23], 0) << "nothing before it";
        EXPECT_EQ(to[24 + sizeof(GuestContext)], 0) << "nothing after it";
    }
}

TEST(RegisterConvention, ResultsAreSignExtendedAndSplitForSixtyFourBits) {
    GuestContext ctx;
    init_guest_context(&ctx);
    set_result32(&ctx, 0x80000000u);
    EXPECT_EQ(ctx.r2, std::int64_t{-0x80000000LL});
    // The upper word 1 goes to r2 and the lower 0xFFFFFFFF to r3 as -1; joining them must drop
    // r3's sign bits, or they would spill over the upper word.
    set_result64(&ctx, 0x00000001FFFFFFFFull);
    EXPECT_EQ(ctx.r2, 1);
    EXPECT_EQ(ctx.r3, -1);
    EXPECT_EQ(result64(&ctx), 0x00000001FFFFFFFFull);
}

} // namespace
