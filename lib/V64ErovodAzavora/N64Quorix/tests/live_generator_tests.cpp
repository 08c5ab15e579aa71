// The live generator on its own: labels and gotos, hooks, calls through the run-time lookup,
// rewritable call sites, failures reported by finishing, trampolines and fatal paths.
#include "live_support.h"

#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

using namespace mips;
using namespace N64Quorix;

namespace {

constexpr std::uint32_t base = 0x80400000;

class LiveGeneratorTest : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        init_guest_context(&ctx);
        live_test::Recorder::reset();
    }
    GuestContext ctx{};
};

TEST_F(LiveGeneratorTest, GotoBeforeAndAfterItsLabel) {
    LiveGenerator gen(1, live_test::default_inputs());
    CodeContext cc;
    const UnaryOpRow* lui_row = find_unary_op(InstrId::lui);
    InstructionFields f;
    f.rt = v0;
    gen.gen_function_begin("f", 0);
    gen.gen_goto("L_fwd"); // before its label
    f.imm16 = 1;
    gen.gen_unary_op(*lui_row, f); // skipped
    gen.gen_label("L_fwd");
    gen.gen_label("L_fwd"); // a second label of the name: the first stays
    f.imm16 = 2;
    gen.gen_unary_op(*lui_row, f);
    gen.gen_return(cc, 0);
    gen.gen_function_end();
    LiveGeneratorOutput out = gen.finish();
    ASSERT_TRUE(out.good);
    out.functions[0](rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0x20000);
}

TEST_F(LiveGeneratorTest, UnplacedLabelFailsTheWholeTranslation) {
    LiveGenerator gen(1, live_test::default_inputs());
    CodeContext cc;
    gen.gen_function_begin("f", 0);
    gen.gen_goto("L_nowhere");
    gen.gen_return(cc, 0);
    gen.gen_function_end();
    EXPECT_TRUE(gen.failed());
    EXPECT_FALSE(gen.finish().good);
}

TEST_F(LiveGeneratorTest, FailuresReportedByFinishing) {
    CodeContext cc;
    { // a call of a function that is never begun
        LiveGenerator gen(2, live_test::default_inputs());
        gen.gen_function_begin("f", 0);
        gen.gen_call_local(cc, 1);
        gen.gen_return(cc, 0);
        gen.gen_function_end();
        EXPECT_FALSE(gen.finish().good);
    }
    { // calls by name cannot be bound
        LiveGenerator gen(1, live_test::default_inputs());
        gen.gen_function_begin("f", 0);
        gen.gen_call_by_name("static_0_80400004");
        gen.gen_return(cc, 0);
        gen.gen_function_end();
        EXPECT_FALSE(gen.finish().good);
    }
    { // an addiu with a HI16 relocation
        LiveGenerator gen(1, live_test::default_inputs());
        InstructionFields f;
        f.rt = v0;
        f.reloc.type = R_MIPS_HI16;
        gen.gen_function_begin("f", 0);
        gen.gen_binary_op(*find_binary_op(InstrId::addiu), f);
        gen.gen_return(cc, 0);
        gen.gen_function_end();
        EXPECT_FALSE(gen.finish().good);
    }
    { // a function left part-way through
        LiveGenerator gen(1, live_test::default_inputs());
        gen.gen_function_begin("f", 0);
        EXPECT_FALSE(gen.finish().good);
    }
}

TEST_F(LiveGeneratorTest, NeverBegunFunctionHasNoEntry) {
    CodeContext cc = make_context(base, {{{jr(ra), nop()}, "a"}, {{jr(ra), nop()}, "b"}});
    LiveGenerator gen(3, live_test::default_inputs());
    std::ostringstream text;
    ASSERT_TRUE(translate_function_live(gen, cc, 0, text, {}, true));
    LiveGeneratorOutput out = gen.finish();
    ASSERT_TRUE(out.good);
    EXPECT_NE(out.functions[0], nullptr);
    EXPECT_EQ(out.functions[1], nullptr);
    EXPECT_EQ(out.functions[2], nullptr);
    EXPECT_TRUE(out.strings.size() >= 1u);
    EXPECT_TRUE(out.jump_tables.empty());
}

TEST_F(LiveGeneratorTest, EntryAndReturnHooks) {
    CodeContext cc = make_context(base, {{{addiu(v0, zero, 9), jr(ra), nop()}, "hooked"}});
    LiveGeneratorInputs in = live_test::default_inputs();
    in.entry_func_hooks[0] = 4;
    in.return_func_hooks[0] = 5;
    live_test::Translated t = live_test::translate(cc, in);
    ASSERT_TRUE(t.output.good);
    t.output.functions[0](rdram, &ctx);
    EXPECT_EQ(live_test::Recorder::hooks, (std::vector<std::uint64_t>{4, 5}));
    EXPECT_EQ(ctx.r2, 9);
}

void add_nine(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 += 9;
}

TEST_F(LiveGeneratorTest, CallsThroughTheRunTimeLookup) {
    // jalr t9 uses only the low 32 bits of t9.
    CodeContext cc = make_context(base, {{{jalr(ra, t9), nop(), jr(ra), nop()}, "f"}});
    live_test::Translated t = live_test::translate(cc, live_test::default_inputs());
    ASSERT_TRUE(t.output.good);
    live_test::Recorder::lookup_result = &add_nine;
    ctx.r25 = static_cast<std::int64_t>(0x1234567880001000ull);
    ctx.r2 = 1;
    t.output.functions[0](rdram, &ctx);
    EXPECT_EQ(live_test::Recorder::lookups, (std::vector<std::uint32_t>{0x80001000u}));
    EXPECT_EQ(ctx.r2, 10);
}

TEST_F(LiveGeneratorTest, ReferenceCallSitesArePatchedThroughTheirSlots) {
    CodeContext cc = make_context(base, {{{jal(0), nop(), jr(ra), nop()}, "f"}});
    cc.sections[0].relocs = {CodeReloc{base, 0x40, 0, 3, R_MIPS_26, true}};
    live_test::Translated t = live_test::translate(cc, live_test::default_inputs());
    ASSERT_TRUE(t.output.good);
    ASSERT_EQ(t.output.num_reference_symbol_jumps(), 1u);
    EXPECT_EQ(t.output.get_reference_symbol(0).section_index, 3);
    EXPECT_EQ(t.output.get_reference_symbol(0).section_offset, 0x40u);
    t.output.set_reference_symbol_jump(0, reinterpret_cast<const void*>(&add_nine));
    t.output.functions[0](rdram, &ctx);
    EXPECT_EQ(ctx.r2, 9);
}

TEST_F(LiveGeneratorTest, UnpatchedCallSiteReports) {
    CodeContext cc = make_context(base, {{{jal(0), nop(), jr(ra), nop()}, "f"}});
    cc.imports.push_back(ImportSymbol{"imp"});
    cc.sections[0].relocs = {CodeReloc{base, 0, 0, IMPORT_SECTION, R_MIPS_26, true}};
    live_test::Translated t = live_test::translate(cc, live_test::default_inputs());
    ASSERT_TRUE(t.output.good);
    const auto result = quorix_testing::run_in_child([&] { t.output.functions[0](rdram, &ctx); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("never resolved"), std::string::npos);
}

TEST_F(LiveGeneratorTest, SyscallWithoutHandlerReportsAndStatusRegister) {
    CodeContext cc = make_context(base, {{{r(0, 0, 0, 0, 12) /* syscall */, jr(ra), nop()}, "sys"}});
    live_test::Translated t = live_test::translate(cc, live_test::default_inputs());
    ASSERT_TRUE(t.output.good);
    const auto result = quorix_testing::run_in_child([&] { t.output.functions[0](rdram, &ctx); });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("Encountered syscall in mod code at 0x80400000"), std::string::npos);

    // mtc0 of FR then mfc0 reads it back; the odd FPR pointer moves.
    CodeContext st = make_context(base, {{{(16u << 26) | (4u << 21) | (a0 << 16) | (12u << 11),
                                           (16u << 26) | (v0 << 16) | (12u << 11), jr(ra), nop()},
                                          "status"}});
    live_test::Translated s = live_test::translate(st, live_test::default_inputs());
    ASSERT_TRUE(s.output.good);
    ctx.r4 = status_fr_bit;
    s.output.functions[0](rdram, &ctx);
    EXPECT_EQ(ctx.r2, status_fr_bit);
    EXPECT_EQ(ctx.fr_mode, 1);
    EXPECT_EQ(ctx.f_odd, reinterpret_cast<std::uint8_t*>(&ctx) + 264);
}

TEST_F(LiveGeneratorTest, FallingOffTheEndReports) {
    CodeContext cc = make_context(base, {{{addiu(v0, zero, 1)}, "runaway"}});
    live_test::Translated t = live_test::translate(cc, live_test::default_inputs());
    ASSERT_TRUE(t.output.good);
    const auto result = quorix_testing::run_in_child([&] { t.output.functions[0](rdram, &ctx); });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("Mod function runaway ran past its last instruction"), std::string::npos);
}

void record_value(std::uint8_t* rdram, GuestContext* ctx, std::uint64_t value) {
    ctx->r2 = static_cast<std::int64_t>(value);
    ctx->r3 = rdram != nullptr ? 1 : 0;
}

TEST_F(LiveGeneratorTest, TrampolinePassesItsFixedValue) {
    NativeTrampoline t = build_trampoline(&record_value, 0x0000000500000007ull);
    ASSERT_NE(t.func, nullptr);
    t.func(rdram, &ctx);
    EXPECT_EQ(static_cast<std::uint64_t>(ctx.r2), 0x0000000500000007ull);
    EXPECT_EQ(ctx.r3, 1);
    free_trampoline(t);
    EXPECT_EQ(t.func, nullptr);
    EXPECT_FALSE(t.code);
}

} // namespace
