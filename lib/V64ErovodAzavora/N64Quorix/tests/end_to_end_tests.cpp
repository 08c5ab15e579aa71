// End to end: a symbol file and a hand-assembled binary are read, translated, finished and
// run on real guest memory.
#include "live_support.h"

#include "quorix_testing/child_process.h"
#include "quorix_testing/guest_call.h"

#include <gtest/gtest.h>

using namespace mips;
using namespace N64Quorix;

namespace {

constexpr std::uint32_t base = 0x80400000;

struct ModFiles {
    std::vector<std::uint32_t> words;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> funcs; // offset, size
    std::vector<std::array<std::uint32_t, 4>> relocs;           // offset, type, target, section code
    std::vector<std::pair<std::uint32_t, std::string>> exports; // function index, name
    std::vector<std::string> dependencies;
    std::vector<std::pair<std::string, std::uint32_t>> imports; // name, dependency
    std::vector<std::string> events;

    std::vector<std::uint8_t> symbols() const {
        std::string strings;
        auto name = [&](const std::string& n) {
            const auto start = static_cast<std::uint32_t>(strings.size());
            strings += n;
            return std::pair<std::uint32_t, std::uint32_t>{start, static_cast<std::uint32_t>(n.size())};
        };
        SymsWriter tables;
        for (const std::string& d : dependencies) {
            const auto [s, n] = name(d);
            tables.u32(0), tables.u32(s), tables.u32(n);
        }
        for (const auto& [imp, dep] : imports) {
            const auto [s, n] = name(imp);
            tables.u32(s), tables.u32(n), tables.u32(dep);
        }
        for (const auto& [func, exp] : exports) {
            const auto [s, n] = name(exp);
            tables.u32(func), tables.u32(s), tables.u32(n);
        }
        for (const std::string& e : events) {
            const auto [s, n] = name(e);
            tables.u32(s), tables.u32(n);
        }
        while (strings.size() % 4 != 0)
            strings += '\0';
        SymsWriter w;
        w.header({1, static_cast<std::uint32_t>(dependencies.size()), static_cast<std::uint32_t>(imports.size()), 0, 0,
                  static_cast<std::uint32_t>(exports.size()), 0, static_cast<std::uint32_t>(events.size()), 0,
                  static_cast<std::uint32_t>(strings.size())});
        w.raw(strings);
        for (std::uint32_t v : {0u, 0u, base, static_cast<std::uint32_t>(4 * words.size()), 0u,
                                static_cast<std::uint32_t>(funcs.size()), static_cast<std::uint32_t>(relocs.size())}) {
            w.u32(v);
        }
        for (const auto& [off, size] : funcs)
            w.u32(off), w.u32(size);
        for (const auto& rel : relocs)
            for (std::uint32_t v : rel)
                w.u32(v);
        w.bytes.insert(w.bytes.end(), tables.bytes.begin(), tables.bytes.end());
        return w.bytes;
    }
};

class EndToEnd : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        live_test::Recorder::reset();
    }
    // Parses, stores the binary, translates every function and finishes.
    live_test::Translated load(const ModFiles& mod, const LiveGeneratorInputs& inputs = live_test::default_inputs(),
                               std::size_t expected_syms_size = 0) {
        const std::vector<std::uint8_t> syms = mod.symbols();
        const std::vector<std::uint8_t> binary = be_words(mod.words);
        if (expected_syms_size != 0) {
            EXPECT_EQ(syms.size(), expected_syms_size);
        }
        testing::internal::CaptureStdout();
        const std::uint8_t result = parse_mod_symbols(syms, binary, {}, context);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0);
        context.code_bytes = binary;
        context.all_reference_sections_relocatable = true;
        context.skip_jal_addend_check = true;
        return live_test::translate(context, inputs);
    }
    CodeContext context;
};

const std::vector<std::uint32_t> call_pair = {addiu(sp, sp, -24),
                                              sw(ra, 20, sp),
                                              jal(base + 0x1C),
                                              addiu(a1, zero, 5),
                                              lw(ra, 20, sp),
                                              jr(ra),
                                              addiu(sp, sp, 24),
                                              addu(v0, a0, a1),
                                              jr(ra),
                                              nop()};

TEST_F(EndToEnd, LocalCallWithDelaySlot) {
    ModFiles mod;
    mod.words = call_pair;
    mod.funcs = {{0, 28}, {28, 12}};
    mod.relocs = {{{8, R_MIPS_26, 0x1C, 0x80000000u}}};
    ASSERT_EQ(4 * mod.words.size(), 40u);
    live_test::Translated t = load(mod, live_test::default_inputs(), 112);
    ASSERT_TRUE(t.all_translated);
    ASSERT_TRUE(t.output.good);
    quorix_testing::GuestCall call(rdram);
    EXPECT_EQ(call.call(t.output.functions[0], {7}).v0, 12);
    EXPECT_EQ(call.call(t.output.functions[1], {7, 8}).v0, 15);
}

TEST_F(EndToEnd, HiLoRelocationAgainstTheSectionLoadAddress) {
    ModFiles mod;
    mod.words = {lui(v0, 0), addiu(v0, v0, 0), lui(v1, 0), addiu(v1, v1, 0), jr(ra), nop()};
    mod.funcs = {{0, 24}};
    mod.relocs = {{{0, R_MIPS_HI16, 0x30, 0x80000000u}},
                  {{4, R_MIPS_LO16, 0x30, 0x80000000u}},
                  {{8, R_MIPS_HI16, 0x8010, 0x80000000u}},
                  {{12, R_MIPS_LO16, 0x8010, 0x80000000u}}};
    static std::int32_t placed[1] = {static_cast<std::int32_t>(0x80500000u)};
    LiveGeneratorInputs in = live_test::default_inputs();
    in.local_section_addresses = placed;
    live_test::Translated t = load(mod, in);
    ASSERT_TRUE(t.output.good);
    quorix_testing::GuestCall call(rdram);
    const auto r = call.call(t.output.functions[0]);
    EXPECT_EQ(r.v0, guestos::sign_extend_addr(0x80500030u));
    EXPECT_EQ(r.v1, guestos::sign_extend_addr(0x80508010u));
}

void add_nine(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = ctx->r4 + 9;
}

TEST_F(EndToEnd, ImportPatchedAfterFinishingAndEventTrigger) {
    ModFiles mod;
    mod.words = {addiu(sp, sp, -24), sw(ra, 20, sp), jal(0),           nop(), jal(0), addu(a0, v0, zero),
                 lw(ra, 20, sp),     jr(ra),         addiu(sp, sp, 24)};
    mod.funcs = {{0, 36}};
    mod.relocs = {{{8, R_MIPS_26, 0, 0xFFFFFFFDu}}, {{16, R_MIPS_26, 0, 0xFFFFFFFEu}}};
    mod.dependencies = {"dep"};
    mod.imports = {{"imp", 0}};
    mod.events = {"ev"};
    LiveGeneratorInputs in = live_test::default_inputs();
    in.base_event_index = 5;
    live_test::Translated t = load(mod, in);
    ASSERT_TRUE(t.output.good);
    t.output.populate_import_symbol_jumps(0, reinterpret_cast<const void*>(&add_nine));
    quorix_testing::GuestCall call(rdram);
    // The event handler leaves 1000 + global index in v0; the import adds 9 to it.
    EXPECT_EQ(call.call(t.output.functions[0]).v0, 1014);
    EXPECT_EQ(live_test::Recorder::events, (std::vector<std::uint32_t>{5}));
}

TEST_F(EndToEnd, SwitchCasesAndOutOfRangeDeath) {
    ModFiles mod;
    mod.words = {
        sll(t6, a0, 2), lui(v0, 0x8040),     addu(v0, v0, t6), lw(v0, 0x30, v0),    jr(v0), nop(),
        jr(ra),         addiu(v0, zero, 10), jr(ra),           addiu(v0, zero, 20), jr(ra), addiu(v0, zero, 30),
        base + 0x18,    base + 0x20,         base + 0x28};
    mod.funcs = {{0, 48}};
    mod.exports = {{0, "pick"}};
    live_test::Translated t = load(mod);
    ASSERT_TRUE(t.all_translated);
    ASSERT_TRUE(t.output.good);
    ASSERT_EQ(t.output.jump_tables.size(), 1u);
    quorix_testing::GuestCall call(rdram);
    EXPECT_EQ(call.call(t.output.functions[0], {0}).v0, 10);
    EXPECT_EQ(call.call(t.output.functions[0], {2}).v0, 30);
    const auto result = quorix_testing::run_in_child([&] {
        quorix_testing::GuestCall c(rdram);
        c.call(t.output.functions[0], {3});
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.out.find("Switch-case out of bounds in pick at 0x80400010 for jump table at 0x80400030"),
              std::string::npos);
}

} // namespace
