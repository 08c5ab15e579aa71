// The function and instruction translator against a generator that records the operations
// it receives.
#include "mips_asm.h"
#include "n64quorix/translator.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>

using namespace mips;
using namespace N64Quorix;

namespace {

// Runs translate_function on small hand-assembled functions and compares what it asks of its
// generator with the expected sequence. The generator here emits no code: its callbacks append
// short strings to `ops`, so both the choice of operations and their order can be checked. run()
// supplies the generator and the output lists, captures the error text and returns all of it in an
// Outcome. The last test calls find_function_for_call directly, the lookup whose three results
// separate a known callee, an address inside the section without a function, and an unknown
// address.
class RecordingGenerator : public Generator {
public:
    std::vector<std::string> ops;
    void add(std::string s) { ops.push_back(std::move(s)); }

    void gen_binary_op(const BinaryOpRow& row, const InstructionFields& f) override {
        // The target register and relocation type are recorded so that a test can tell which
        // instruction an entry came from: rt2 is v0 and rt5 is a1.
        add(fmt::format("binary {} rt{} reloc{}", static_cast<int>(row.kind), f.rt, f.reloc.type));
    }
    void gen_unary_op(const UnaryOpRow& row, const InstructionFields&) override {
        add(fmt::format("unary {}", static_cast<int>(row.kind)));
    }
    void gen_store_op(const StoreOpRow&, const InstructionFields&) override { add("store"); }
    void gen_function_begin(const std::string& name, std::size_t index) override {
        add(fmt::format("begin {} {}", name, index));
    }
    void gen_function_end() override { add("end"); }
    void gen_call_by_vram(std::uint32_t vram) override { add(fmt::format("call_vram {:08X}", vram)); }
    void gen_call_by_register(int reg) override { add(fmt::format("call_reg {}", reg)); }
    void gen_call_reference(const CodeContext&, std::uint16_t section, std::size_t symbol,
                            std::uint32_t offset) override {
        add(fmt::format("call_ref {} {} {}", section, symbol, offset));
    }
    void gen_call_local(const CodeContext&, std::size_t index) override { add(fmt::format("call_local {}", index)); }
    void gen_call_by_name(const std::string& name) override { add("call_name " + name); }
    void gen_goto(const std::string& label) override { add("goto " + label); }
    void gen_label(const std::string& label) override { add("label " + label); }
    void gen_table_addend(const JumpTable&, int reg) override { add(fmt::format("addend {}", reg)); }
    void gen_branch_open(const BranchOpRow&, const InstructionFields&) override { add("open"); }
    void gen_branch_close() override { add("close"); }
    void gen_switch(const CodeContext&, const JumpTable& t, int reg) override { add(fmt::format("switch {}", reg)); }
    void gen_switch_case(std::uint32_t k, const std::string& label) override {
        add(fmt::format("case {} {}", k, label));
    }
    void gen_switch_bounds_error(std::uint32_t, std::uint32_t) override { add("bounds"); }
    void gen_switch_close() override { add("switch_close"); }
    void gen_return(const CodeContext&, std::size_t) override { add("return"); }
    // This check, the NaN check and comments leave no entry, so the expected lists hold no trace
    // of them.
    void gen_fr_check(int) override {}
    void gen_nan_check(int, bool) override {}
    void gen_status_read(int gpr) override { add(fmt::format("status_read {}", gpr)); }
    void gen_status_write(int gpr) override { add(fmt::format("status_write {}", gpr)); }
    void gen_fcsr_read(int gpr) override { add(fmt::format("fcsr_read {}", gpr)); }
    void gen_fcsr_write(int gpr) override { add(fmt::format("fcsr_write {}", gpr)); }
    void gen_mul_div(InstrId, int, int) override { add("muldiv"); }
    void gen_syscall(std::uint32_t) override { add("syscall"); }
    void gen_break(std::uint32_t) override { add("break"); }
    void gen_idle() override { add("idle"); }
    void gen_trigger_event(std::uint32_t index) override { add(fmt::format("event {}", index)); }
    void gen_comment(const std::string&) override {}
};

// Address of the first word of each test context; labels and call targets are worked out from it,
// four bytes per instruction.
constexpr std::uint32_t base = 0x80400000;

struct Outcome {
    bool ok;
    std::vector<std::string> ops;
    std::string err;
    StaticFunctionLists statics;
};

// Translates one function of the context with a new generator, so the same context can be changed
// and run again.
Outcome run(CodeContext& ctx, std::size_t index = 0) {
    RecordingGenerator g;
    std::ostringstream out;
    Outcome res;
    // One list per section must exist beforehand, because static call targets are filed under the
    // index of their section.
    res.statics.resize(ctx.sections.size());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    res.ok = translate_function(g, ctx, index, out, res.statics, true);
    // Ends the capture and drops the text; the tests look only at the error stream.
    testing::internal::GetCapturedStdout();
    res.err = testing::internal::GetCapturedStderr();
    res.ops = g.ops;
    return res;
}

using Ops = std::vector<std::string>;

TEST(Translator, EmptyFunctionReturns) {
    // No words at all still has to give a return between begin and end.
    CodeContext ctx = make_context(base, {{{}, "empty"}});
    const Outcome res = run(ctx);
    ASSERT_TRUE(res.ok);
    EXPECT_EQ(res.ops, (Ops{"begin empty 0", "return", "end"}));
}

TEST(Translator, LikelyBranchSkipsItsDelaySlotOnFallThrough) {
    // Opcode 20 is beql, whose delay slot runs only when the branch is taken. The target, base +
    // 12, is the jr.
    CodeContext ctx = make_context(
        base, {{{br(20, a0, a1, base, base + 12), addiu(v0, zero, 1), addiu(v0, zero, 2), jr(ra), nop()}, "f"}});
    const Outcome res = run(ctx);
    ASSERT_TRUE(res.ok) << res.err;
    // The delay slot appears twice: inside the open branch before its goto, and again at its own
    // place. The fall-through path jumps to skip_0 to pass over that second copy, then runs the
    // addiu of 2.
    const Ops expected = {
        "begin f 0",           "open",         "binary 0 rt2 reloc0", "goto L_8040000C",  "close",  "goto skip_0",
        "binary 0 rt2 reloc0", "label skip_0", "binary 0 rt2 reloc0", "label L_8040000C", "return", "end"};
    EXPECT_EQ(res.ops, expected);
}

TEST(Translator, LocalCallTranslatesTheDelaySlotFirstAndPlacesTheReturnPoint) {
    // f0 is four words long, so f1 starts at base + 16 and has index 1.
    CodeContext ctx = make_context(
        base, {{{jal(base + 16), addiu(a1, zero, 5), jr(ra), nop()}, "f0"}, {{jr(ra), addu(v0, a0, a1)}, "f1"}});
    const Outcome res = run(ctx);
    ASSERT_TRUE(res.ok) << res.err;
    // The argument set in the delay slot must be in a1 before the call, so it is emitted first.
    // After the call, after_0 lies past the copy at the slot's own place, which keeps it from
    // running twice.
    const Ops expected = {"begin f0 0",          "binary 0 rt5 reloc0", "call_local 1", "goto after_0",
                          "binary 0 rt5 reloc0", "label after_0",       "return",       "end"};
    EXPECT_EQ(res.ops, expected);
}

TEST(Translator, CallTargetsWithoutAFunction) {
    CodeContext ctx = make_context(base, {{{jal(base + 4), nop(), jr(ra), nop()}, "f"}});
    // base + 4 lies inside the section, but no function starts there.
    Outcome res = run(ctx);
    EXPECT_TRUE(res.ok); // translated; only a generator that calls by name can bind it
    ASSERT_GE(res.ops.size(), 2u);
    // The name is built from the section index and the target address, and the same address is
    // noted in that section's list.
    EXPECT_EQ(res.ops[1], "call_name static_0_80400004");
    EXPECT_EQ(res.statics[0], (std::vector<std::uint32_t>{base + 4}));

    // This target lies outside the section altogether, so there is no section to file it under and
    // the translation fails.
    CodeContext far = make_context(base, {{{jal(0x80500000), nop(), jr(ra), nop()}, "f"}});
    res = run(far);
    EXPECT_FALSE(res.ok);
    EXPECT_NE(res.err.find("No function found for jal target: 0x80500000\n"), std::string::npos);
}

TEST(Translator, RefusedInstructionsNameThemselves) {
    struct Case {
        std::uint32_t word;
        const char* message;
    };
    const Case cases[] = {
        {(16u << 26) | (v0 << 16) | (9u << 11), "Unhandled cop0 register in mfc0: 9\n"},
        {cop1_move(6, v0, 0), "Invalid FP control register for ctc1: 0\n"},
        {jalr(v0, t9), "Invalid return address reg for jalr: f2\n"},
        {fp(16, 0, 4, 6, 9), "Unhandled instruction: trunc.l.s\n"},
    };
    for (const Case& c : cases) {
        // The refused word comes first and is followed by a nop, which serves as the delay slot in
        // the jalr case.
        CodeContext ctx = make_context(base, {{{c.word, nop(), jr(ra), nop()}, "f"}});
        const Outcome res = run(ctx);
        EXPECT_FALSE(res.ok);
        // The specific message must open the error text; the general one that names the function
        // may come anywhere after it.
        EXPECT_EQ(res.err.substr(0, std::strlen(c.message)), c.message);
        EXPECT_NE(res.err.find("Error in quorixiling f, clearing output file\n"), std::string::npos);
    }
}

TEST(Translator, RelocationsOfCalls) {
    // Both calls encode target 0, so only the relocations at base and base + 8 can tell where they
    // go.
    CodeContext ctx = make_context(base, {{{jal(0), nop(), jal(0), nop(), jr(ra), nop()}, "f"}});
    ctx.imports.push_back(ImportSymbol{"imp", IMPORT_SECTION, 0, true, 0});
    ctx.events.push_back(EventSymbol{"ev"});
    CodeReloc event{base, 0, 0, EVENT_SECTION, R_MIPS_26, true};
    CodeReloc import{base + 8, 0, 0, IMPORT_SECTION, R_MIPS_26, true};
    ctx.sections[0].relocs = {event, import};
    Outcome res = run(ctx);
    ASSERT_TRUE(res.ok) << res.err;
    EXPECT_EQ(res.ops[1], "event 0");
    EXPECT_EQ(res.ops[2], "goto after_0");
    EXPECT_EQ(res.ops[3], "label after_0");
    // 65533 is IMPORT_SECTION as a number, followed by symbol 0 and offset 0.
    EXPECT_EQ(res.ops[4], "call_ref 65533 0 0");

    // The same jal with a high-half relocation: against an import the type is refused instead of
    // being treated as a call.
    ctx.sections[0].relocs[1].type = R_MIPS_HI16;
    res = run(ctx);
    EXPECT_FALSE(res.ok);
    EXPECT_NE(res.err.find("Unsupported reloc type 5 against an import or event"), std::string::npos);
}

TEST(Translator, JumpTableBecomesASwitch) {
    // lui v0; addu v0, v0, t6; lw v0, 0x20(v0); jr v0; nop; three cases; jr ra; nop; table.
    const std::vector<std::uint32_t> words = {
        lui(v0, 0x8040),    addu(v0, v0, t6),   lw(v0, 0x30, v0), jr(v0), nop(), addiu(v0, zero, 1),
        addiu(v0, zero, 2), addiu(v0, zero, 3), jr(ra),           nop(),  0,     0,
        base + 20,          base + 24,          base + 28};
    CodeContext ctx = make_context(base, {{words, "sw"}});
    // Keeps words 0 to 11, so the table entries are not translated as instructions and have to be
    // found outside the function's own words.
    ctx.functions[0].words.resize(12); // the table follows the function
    const Outcome res = run(ctx);
    ASSERT_TRUE(res.ok) << res.err;
    auto has = [&](const std::string& s) { return std::find(res.ops.begin(), res.ops.end(), s) != res.ops.end(); };
    // Register 14 is t6, the index added to the table address; register 2 is v0, which the jr
    // jumps through.
    EXPECT_TRUE(has("addend 14"));
    EXPECT_TRUE(has("switch 2"));
    // Case 2 is the third entry, base + 28 = 0x8040001C.
    EXPECT_TRUE(has("case 2 L_8040001C"));
    EXPECT_TRUE(has("bounds"));
    EXPECT_TRUE(has("label L_80400014"));
}

TEST(Translator, LabelsOnlyInsideTheFunction) {
    // A branch back before the function's start: its label is never placed.
    CodeContext ctx =
        make_context(base, {{{nop(), nop()}, "pad"}, {{br(4, a0, a1, base + 8, base), nop(), jr(ra), nop()}, "f"}});
    // Function 1 starts at base + 8, after the two words of the padding function, and its branch
    // goes back to base.
    const Outcome res = run(ctx, 1);
    ASSERT_TRUE(res.ok);
    for (const std::string& op : res.ops) {
        EXPECT_NE(op, "label L_80400000");
    }
}

TEST(Translator, ControlFlowInADelaySlotIsRefused) {
    // The second jr sits in the delay slot of the first.
    CodeContext ctx = make_context(base, {{{jr(ra), jr(ra)}, "f"}});
    const Outcome res = run(ctx);
    EXPECT_FALSE(res.ok);
    EXPECT_NE(res.err.find("Control-flow instruction in a delay slot"), std::string::npos);
}

TEST(Translator, FindFunctionForCall) {
    // The empty function has no words, so it shares the address base + 8 with "b". The lookup has
    // to pass over index 1 and give index 2.
    CodeContext ctx = make_context(base, {{{jr(ra), nop()}, "a"}, {{}, "empty"}, {{jr(ra), nop()}, "b"}});
    EXPECT_EQ(find_function_for_call(ctx, 0, base).kind, CallTargetKind::Found);
    EXPECT_EQ(find_function_for_call(ctx, 0, base + 8).kind, CallTargetKind::Found); // "b", not the empty one
    EXPECT_EQ(find_function_for_call(ctx, 0, base + 8).function_index, 2u);
    // The second word of "a" is inside the section but starts no function. This is the result that
    // leads to a static name for a call, whereas NotFound makes it fail.
    EXPECT_EQ(find_function_for_call(ctx, 0, base + 4).kind, CallTargetKind::InsideSectionNoFunction);
    EXPECT_EQ(find_function_for_call(ctx, 0, base + 64).kind, CallTargetKind::NotFound);
    // The address is that of "a", but it is looked up under another section index, so the address
    // alone is not enough for a match.
    EXPECT_EQ(find_function_for_call(ctx, 3, base).kind, CallTargetKind::NotFound);
}

} // namespace
