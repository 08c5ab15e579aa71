// Single instructions run through the translator and the live generator on real guest
// memory, checked against values computed by hand.
#include "live_support.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

using namespace mips;
using namespace N64Quorix;

namespace {

constexpr std::uint32_t code_vram = 0x80400000;
constexpr std::uint32_t data = 0x80100000; // guest data the memory cases use

class InstructionDiff : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        init_guest_context(&ctx);
        live_test::Recorder::reset();
    }
    // Runs `words` followed by jr ra; nop on ctx.
    void run(std::vector<std::uint32_t> words) {
        words.push_back(jr(ra));
        words.push_back(nop());
        CodeContext cc = make_context(code_vram, {{words, "case"}});
        live_test::Translated t = live_test::translate(cc, live_test::default_inputs());
        ASSERT_TRUE(t.all_translated);
        ASSERT_TRUE(t.output.good);
        t.output.functions[0](rdram, &ctx);
    }
    void set_fr(bool on) { cop0_status_write(&ctx, on ? status_fr_bit : 0); }
    GuestContext ctx{};
};

struct GprCase {
    const char* name;
    std::uint32_t word;
    std::vector<std::pair<int, std::uint64_t>> in;
    int out;
    std::uint64_t expected;
};

TEST_F(InstructionDiff, IntegerAndShiftTable) {
    const std::uint64_t neg32 = 0xFFFFFFFF80000000ull;
    const GprCase cases[] = {
        {"addu wraps and sign-extends", addu(v0, a0, a1), {{a0, 0x7FFFFFFF}, {a1, 1}}, v0, neg32},
        {"addu to r0 writes nothing", addu(zero, a0, a1), {{a0, 5}, {a1, 1}}, zero, 0},
        {"subu", r(a0, a1, v0, 0, 35), {{a0, 3}, {a1, 5}}, v0, 0xFFFFFFFFFFFFFFFEull},
        {"negu", r(0, a1, v0, 0, 35), {{a1, 5}}, v0, static_cast<std::uint64_t>(-5)},
        {"daddu", r(a0, a1, v0, 0, 45), {{a0, 0x7FFFFFFF}, {a1, 1}}, v0, 0x80000000ull},
        {"dsubu", r(a0, a1, v0, 0, 47), {{a0, 0}, {a1, 1}}, v0, ~0ull},
        {"addiu negative", addiu(v0, a0, -2), {{a0, 1}}, v0, ~0ull},
        {"daddiu", i(25, a0, v0, 0xFFFF), {{a0, 0x100000000ull}}, v0, 0xFFFFFFFFull},
        {"and", r(a0, a1, v0, 0, 36), {{a0, 0xF0F0}, {a1, 0xFF00}}, v0, 0xF000},
        {"or", r(a0, a1, v0, 0, 37), {{a0, 0xF0}, {a1, 0x0F}}, v0, 0xFF},
        {"or as move", r(a0, 0, v0, 0, 37), {{a0, 0x123456789ull}}, v0, 0x123456789ull},
        {"xor", r(a0, a1, v0, 0, 38), {{a0, 0xFF}, {a1, 0x0F}}, v0, 0xF0},
        {"nor with r0", r(a0, 0, v0, 0, 39), {{a0, 0}}, v0, ~0ull},
        {"andi zero-extends", i(12, a0, v0, 0x8000), {{a0, ~0ull}}, v0, 0x8000},
        {"ori", ori(v0, a0, 0xFFFF), {{a0, 0x10000}}, v0, 0x1FFFF},
        {"xori", i(14, a0, v0, 0x00FF), {{a0, 0x0F0F}}, v0, 0x0FF0},
        {"lui sign-extends", lui(v0, 0x8001), {}, v0, 0xFFFFFFFF80010000ull},
        {"sll by 0 sign-extends", sll(v0, a0, 0), {{a0, 0x80000000ull}}, v0, neg32},
        {"sll", sll(v0, a0, 4), {{a0, 0x0FFFFFFF}}, v0, 0xFFFFFFFFFFFFFFF0ull},
        {"sra", r(0, a0, v0, 4, 3), {{a0, neg32}}, v0, 0xFFFFFFFFF8000000ull},
        {"srl", r(0, a0, v0, 4, 2), {{a0, neg32}}, v0, 0x08000000ull},
        {"sllv low 5 bits", r(a1, a0, v0, 0, 4), {{a0, 1}, {a1, 33}}, v0, 2},
        {"srlv", r(a1, a0, v0, 0, 6), {{a0, neg32}, {a1, 31}}, v0, 1},
        {"srav", r(a1, a0, v0, 0, 7), {{a0, neg32}, {a1, 31}}, v0, ~0ull},
        {"dsll", r(0, a0, v0, 8, 56), {{a0, 0x0123456789ABCDEFull}}, v0, 0x23456789ABCDEF00ull},
        {"dsll32", r(0, a0, v0, 4, 60), {{a0, 1}}, v0, 1ull << 36},
        {"dsrl32 by 0", r(0, a0, v0, 0, 62), {{a0, 0x123456789ABCDEF0ull}}, v0, 0x12345678ull},
        {"dsra32", r(0, a0, v0, 0, 63), {{a0, 0x8000000000000000ull}}, v0, 0xFFFFFFFF80000000ull},
        {"dsrl", r(0, a0, v0, 4, 58), {{a0, 0x8000000000000000ull}}, v0, 0x0800000000000000ull},
        {"dsra", r(0, a0, v0, 4, 59), {{a0, 0x8000000000000000ull}}, v0, 0xF800000000000000ull},
        {"dsllv low 6 bits", r(a1, a0, v0, 0, 20), {{a0, 1}, {a1, 65}}, v0, 2},
        {"dsrlv", r(a1, a0, v0, 0, 22), {{a0, ~0ull}, {a1, 60}}, v0, 0xF},
        {"dsrav", r(a1, a0, v0, 0, 23), {{a0, 0x8000000000000000ull}, {a1, 63}}, v0, ~0ull},
        {"slt signed", r(a0, a1, v0, 0, 42), {{a0, ~0ull}, {a1, 1}}, v0, 1},
        {"sltu unsigned", r(a0, a1, v0, 0, 43), {{a0, ~0ull}, {a1, 1}}, v0, 0},
        {"slti", i(10, a0, v0, 0xFFFF), {{a0, static_cast<std::uint64_t>(-2)}}, v0, 1},
        {"sltiu against sign-extended immediate", i(11, a0, v0, 0xFFFF), {{a0, 0xFFFFFFFFull}}, v0, 1},
    };
    for (const GprCase& c : cases) {
        SCOPED_TRACE(c.name);
        init_guest_context(&ctx);
        ctx.r2 = 0;
        for (auto [reg, v] : c.in)
            ctx.r[reg] = static_cast<std::int64_t>(v);
        run({c.word});
        EXPECT_EQ(static_cast<std::uint64_t>(ctx.r[c.out]), c.expected);
        EXPECT_EQ(ctx.r0, 0);
    }
}

TEST_F(InstructionDiff, MultiplyAndDivide) {
    struct Case {
        const char* name;
        std::uint32_t funct;
        std::uint64_t rs, rt, hi, lo;
    };
    const std::uint64_t m1 = ~0ull;
    const Case cases[] = {
        {"div 7 / -2", 26, 7, static_cast<std::uint64_t>(-2), 1, static_cast<std::uint64_t>(-3)},
        {"div -7 / 2", 26, static_cast<std::uint64_t>(-7), 2, m1, static_cast<std::uint64_t>(-3)},
        {"divu max / 1", 27, 0xFFFFFFFFull, 1, 0, m1},
        {"div 5 / 0", 26, 5, 0, 5, m1},
        {"div -5 / 0", 26, static_cast<std::uint64_t>(-5), 0, static_cast<std::uint64_t>(-5), 1},
        {"divu 5 / 0", 27, 5, 0, 5, m1},
        {"div min / -1", 26, 0xFFFFFFFF80000000ull, m1, 0, 0xFFFFFFFF80000000ull},
        {"ddiv min / -1", 30, 0x8000000000000000ull, m1, 0, 0x8000000000000000ull},
        {"ddivu", 31, m1, 2, 1, 0x7FFFFFFFFFFFFFFFull},
        {"multu max * max", 25, 0xFFFFFFFFull, 0xFFFFFFFFull, 0xFFFFFFFFFFFFFFFEull, 1},
        {"mult -2 * 3", 24, static_cast<std::uint64_t>(-2), 3, m1, static_cast<std::uint64_t>(-6)},
        {"dmult -1 * -1", 28, m1, m1, 0, 1},
        {"dmultu max * 2", 29, m1, 2, 1, 0xFFFFFFFFFFFFFFFEull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init_guest_context(&ctx);
        ctx.r4 = static_cast<std::int64_t>(c.rs);
        ctx.r5 = static_cast<std::int64_t>(c.rt);
        run({r(a0, a1, 0, 0, c.funct), r(0, 0, v0, 0, 16) /* mfhi */, r(0, 0, v1, 0, 18) /* mflo */});
        EXPECT_EQ(static_cast<std::uint64_t>(ctx.r2), c.hi);
        EXPECT_EQ(static_cast<std::uint64_t>(ctx.r3), c.lo);
    }
}

TEST_F(InstructionDiff, LoadsAndStoresOfEveryWidth) {
    ctx.r4 = guestos::sign_extend_addr(data);
    ctx.r5 = 0x0123456789ABCDEFll;
    run({i(63, a0, a1, 0) /* sd */, i(55, a0, v0, 0) /* ld */, lw(v1, 0, a0), i(39, a0, t0, 4) /* lwu */});
    EXPECT_EQ(static_cast<std::uint64_t>(ctx.r2), 0x0123456789ABCDEFull);
    EXPECT_EQ(ctx.r3, 0x01234567);
    EXPECT_EQ(ctx.r8, 0x89ABCDEF);
    EXPECT_EQ(read_u32(data), 0x01234567u);

    ctx.r5 = 0xAB;
    ctx.r6 = 0xBEEF;
    run({i(40, a0, a1, 0x1000) /* sb */, i(41, a0, a2, 0x1002) /* sh */, i(32, a0, v0, 0x1000) /* lb */,
         i(36, a0, v1, 0x1000) /* lbu */, i(33, a0, t0, 0x1002) /* lh */, i(37, a0, t1, 0x1002) /* lhu */});
    EXPECT_EQ(rdram[0x101003], 0xAB);           // byte at A xor 3
    EXPECT_EQ(read_u16(data + 0x1002), 0xBEEF); // halfword at A xor 2
    EXPECT_EQ(ctx.r2, static_cast<std::int8_t>(0xAB));
    EXPECT_EQ(ctx.r3, 0xAB);
    EXPECT_EQ(ctx.r8, static_cast<std::int16_t>(0xBEEF));
    EXPECT_EQ(ctx.r9, 0xBEEF);
}

TEST_F(InstructionDiff, UnalignedWordLoadsMatchAlignedCopies) {
    write_bytes(data, {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C});
    for (std::uint32_t mis = 0; mis < 4; ++mis) {
        SCOPED_TRACE(mis);
        const std::uint32_t addr = data + mis;
        std::uint32_t expect = 0;
        for (std::uint32_t k = 0; k < 4; ++k)
            expect = (expect << 8) | read_u8(addr + k);
        init_guest_context(&ctx);
        ctx.r4 = guestos::sign_extend_addr(addr);
        ctx.r2 = 0x1111111122222222ll;
        run({i(34, a0, v0, 0) /* lwl */, i(38, a0, v0, 3) /* lwr */});
        EXPECT_EQ(ctx.r2, sign_extend32(expect));
    }
    // lwr with misalignment 3 loads the whole word, sign-extended; with 0 it keeps the rest.
    ctx.r4 = guestos::sign_extend_addr(data + 3);
    ctx.r2 = 0;
    run({i(38, a0, v0, 0)});
    EXPECT_EQ(ctx.r2, sign_extend32(0x81828384));
    ctx.r4 = guestos::sign_extend_addr(data);
    ctx.r2 = 0x1111111122222222ll;
    run({i(38, a0, v0, 0)});
    EXPECT_EQ(static_cast<std::uint64_t>(ctx.r2), 0x1111111122222281ull);
}

TEST_F(InstructionDiff, UnalignedStoresKeepTheOtherBytes) {
    for (std::uint32_t mis = 0; mis < 4; ++mis) {
        SCOPED_TRACE(mis);
        write_bytes(data, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7});
        init_guest_context(&ctx);
        ctx.r4 = guestos::sign_extend_addr(data + mis);
        ctx.r5 = 0x11223344;
        run({i(42, a0, a1, 0) /* swl */, i(46, a0, a1, 3) /* swr */});
        std::vector<std::uint8_t> expect = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
        const std::uint8_t value[4] = {0x11, 0x22, 0x33, 0x44};
        for (std::uint32_t k = 0; k < 4; ++k)
            expect[mis + k] = value[k];
        EXPECT_EQ(read_bytes(data, 8), expect);
    }
    // sdl/sdr pair and ldl/ldr pair at misalignment 3.
    write_bytes(data, std::vector<std::uint8_t>(16, 0xEE));
    ctx.r4 = guestos::sign_extend_addr(data + 3);
    ctx.r5 = 0x0102030405060708ll;
    run({i(44, a0, a1, 0) /* sdl */, i(45, a0, a1, 7) /* sdr */, i(26, a0, v0, 0) /* ldl */,
         i(27, a0, v0, 7) /* ldr */});
    EXPECT_EQ(read_bytes(data, 12), (std::vector<std::uint8_t>{0xEE, 0xEE, 0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 0xEE}));
    EXPECT_EQ(ctx.r2, 0x0102030405060708ll);
}

TEST_F(InstructionDiff, SingleAndDoubleArithmetic) {
    set_fpr_f32(&ctx, 2, 1.5f);
    set_fpr_f32(&ctx, 4, 2.25f);
    set_fpr_f64(&ctx, 6, 10.0);
    set_fpr_f64(&ctx, 8, 4.0);
    run({fp(16, 4, 2, 10, 0) /* add.s f10 */, fp(16, 4, 2, 12, 2) /* mul.s f12 */, fp(17, 8, 6, 14, 3) /* div.d f14 */,
         fp(17, 8, 6, 16, 1) /* sub.d f16 */, fp(17, 0, 8, 18, 4) /* sqrt.d f18 */, fp(16, 0, 4, 20, 7) /* neg.s */,
         fp(17, 0, 16, 22, 5) /* abs.d of 6 */});
    EXPECT_EQ(fpr_f32(&ctx, 10), 3.75f);
    EXPECT_EQ(fpr_f32(&ctx, 12), 3.375f);
    EXPECT_EQ(fpr_f64(&ctx, 14), 2.5);
    EXPECT_EQ(fpr_f64(&ctx, 16), 6.0);
    EXPECT_EQ(fpr_f64(&ctx, 18), 2.0);
    EXPECT_EQ(fpr_f32(&ctx, 20), -2.25f);
    EXPECT_EQ(fpr_f64(&ctx, 22), 6.0);
}

TEST_F(InstructionDiff, WordViewsFollowTheFrMode) {
    for (bool fr : {false, true}) {
        SCOPED_TRACE(fr);
        init_guest_context(&ctx);
        set_fr(fr);
        ctx.f0.u64 = 0;
        ctx.f1.u64 = 0;
        ctx.r5 = 0x40490FDB; // pi as a single
        write_u32(data, 0x3F800000);
        ctx.r4 = guestos::sign_extend_addr(data);
        run({cop1_move(4, a1, 1) /* mtc1 a1, f1 */, cop1_move(0, v0, 1) /* mfc1 v0, f1 */,
             i(49, a0, 3, 0) /* lwc1 f3, 0(a0) */});
        EXPECT_EQ(ctx.r2, 0x40490FDB);
        if (fr) {
            EXPECT_EQ(ctx.f1.u32l, 0x40490FDBu);
            EXPECT_EQ(ctx.f0.u32h, 0u);
            EXPECT_EQ(ctx.f3.u32l, 0x3F800000u);
        } else {
            EXPECT_EQ(ctx.f0.u32h, 0x40490FDBu);
            EXPECT_EQ(ctx.f1.u64, 0u);
            EXPECT_EQ(ctx.f2.u32h, 0x3F800000u);
        }
    }
}

TEST_F(InstructionDiff, MovSMovesOnlyTheSingle) {
    // With FR clear, f3 lives in the upper half of f2's cell; mov.s f2, f4 must keep it.
    ctx.f2.u32h = 0xDEADBEEF;
    set_fpr_f32(&ctx, 4, 7.0f);
    ctx.f4.u32h = 0x12345678;
    run({fp(16, 0, 4, 2, 6) /* mov.s f2, f4 */});
    EXPECT_EQ(ctx.f2.fl, 7.0f);
    EXPECT_EQ(ctx.f2.u32h, 0xDEADBEEFu);
}

TEST_F(InstructionDiff, ConversionsAndRoundingModes) {
    set_fpr_f32(&ctx, 2, 2.5f);
    set_fpr_f32(&ctx, 4, -2.5f);
    set_fpr_f64(&ctx, 6, 2.25);
    set_fpr_f64(&ctx, 8, -2.25);
    run({fp(16, 0, 2, 10, 12) /* round.w.s f10 */, fp(16, 0, 4, 12, 12) /* round.w.s f12 */,
         fp(17, 0, 6, 14, 14) /* ceil.w.d f14 */, fp(17, 0, 8, 16, 15) /* floor.w.d f16 */,
         fp(16, 0, 2, 18, 36) /* cvt.w.s f18 */, fp(16, 0, 4, 20, 13) /* trunc.w.s f20 */,
         fp(16, 0, 2, 5, 36) /* cvt.w.s into odd f5 */});
    EXPECT_EQ(static_cast<std::int32_t>(ctx.f10.u32l), 3);
    EXPECT_EQ(static_cast<std::int32_t>(ctx.f12.u32l), -3);
    EXPECT_EQ(static_cast<std::int32_t>(ctx.f14.u32l), 3);
    EXPECT_EQ(static_cast<std::int32_t>(ctx.f16.u32l), -3);
    EXPECT_EQ(static_cast<std::int32_t>(ctx.f18.u32l), 2); // nearest-even
    EXPECT_EQ(static_cast<std::int32_t>(ctx.f20.u32l), -2);
    EXPECT_EQ(static_cast<std::int32_t>(ctx.f4.u32h), 2); // odd word view with FR clear

    // ctc1 selects rounding toward plus infinity; cfc1 reads it back.
    ctx.r4 = 0x01000002;
    run({cop1_move(6, a0, 31) /* ctc1 */, fp(16, 0, 2, 18, 36), cop1_move(2, v0, 31) /* cfc1 */});
    EXPECT_EQ(static_cast<std::int32_t>(ctx.f18.u32l), 3);
    EXPECT_EQ(ctx.r2, 2);
    ctx.r4 = 0;
    run({cop1_move(6, a0, 31)});
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);

    ctx.r4 = -7;
    ctx.r5 = 0x100000000ll;
    run({cop1_move(4, a0, 2), fp(20, 0, 2, 6, 33) /* cvt.d.w */, cop1_move(5, a1, 8),
         fp(21, 0, 8, 10, 32) /* cvt.s.l */, fp(17, 0, 6, 12, 32) /* cvt.s.d */, fp(16, 0, 12, 14, 33) /* cvt.d.s */,
         fp(17, 0, 14, 16, 37) /* cvt.l.d */});
    EXPECT_EQ(fpr_f64(&ctx, 6), -7.0);
    EXPECT_EQ(fpr_f32(&ctx, 10), 4294967296.0f);
    EXPECT_EQ(fpr_f32(&ctx, 12), -7.0f);
    EXPECT_EQ(fpr_f64(&ctx, 14), -7.0);
    EXPECT_EQ(static_cast<std::int64_t>(ctx.f16.u64), -7);
}

TEST_F(InstructionDiff, CompareAndBranchIncludingLikelyForms) {
    struct Case {
        const char* name;
        std::uint32_t op, rt_field;
        bool regimm;
        std::int64_t a, b;
        bool taken;
    };
    const Case cases[] = {
        {"beq taken", 4, a1, false, 3, 3, true},
        {"beq not", 4, a1, false, 3, 4, false},
        {"bne", 5, a1, false, 3, 4, true},
        {"blez zero", 6, 0, false, 0, 0, true},
        {"bgtz negative", 7, 0, false, -1, 0, false},
        {"bltz", 1, 0, true, -1, 0, true},
        {"bgez", 1, 1, true, -1, 0, false},
        {"beql taken", 20, a1, false, 1, 1, true},
        {"bnel not taken", 21, a1, false, 1, 1, false},
        {"bgezl", 1, 3, true, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init_guest_context(&ctx);
        ctx.r4 = c.a;
        ctx.r5 = c.b;
        const std::uint32_t branch = c.regimm ? i(1, a0, c.rt_field, 4) : i(c.op, a0, c.rt_field, 4);
        // branch +3; delay: t0 += 1; v0 = 1 (fall-through only); jr ra; nop; target: v0 = 2
        const bool likely = c.op >= 20 || (c.regimm && c.rt_field >= 2);
        run({branch, addiu(t0, t0, 1), addiu(v0, zero, 1), jr(ra), nop(), addiu(v0, zero, 2)});
        EXPECT_EQ(ctx.r2, c.taken ? 2 : 1);
        EXPECT_EQ(ctx.r8, (c.taken || !likely) ? 1 : 0); // a likely delay slot runs only when taken
    }
}

TEST_F(InstructionDiff, FpCompareAndConditionBranch) {
    const float nan = std::nanf("");
    struct Case {
        std::uint32_t cond; // funct 48 + cond
        float a, b;
        bool flag;
    };
    const Case cases[] = {
        {2, 1.0f, 1.0f, true},
        {2, nan, nan, false},
        {3, nan, 1.0f, false}, // c.ueq as c.eq
        {12, 1.0f, 2.0f, true},
        {12, nan, 2.0f, false},
        {14, 2.0f, 2.0f, true},
        {14, nan, 2.0f, false},
        {1, nan, nan, false} /* c.un: always false */,
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cond);
        init_guest_context(&ctx);
        set_fpr_f32(&ctx, 2, c.a);
        set_fpr_f32(&ctx, 4, c.b);
        // c.cond.s f2, f4; bc1t +2; nop; v0 = 1; jr ra; nop; target: v0 = 2 ...
        run({fp(16, 4, 2, 0, 48 + c.cond), 0x45010004 /* bc1t */, nop(), addiu(v0, zero, 1), jr(ra), nop(),
             addiu(v0, zero, 2)});
        EXPECT_EQ(ctx.r2, c.flag ? 2 : 1);
    }
    set_fpr_f64(&ctx, 2, 1.0);
    set_fpr_f64(&ctx, 4, 2.0);
    run({fp(17, 4, 2, 0, 60) /* c.lt.d */, 0x45000004 /* bc1f */, nop(), addiu(v0, zero, 1), jr(ra), nop(),
         addiu(v0, zero, 2)});
    EXPECT_EQ(ctx.r2, 1);
}

} // namespace
