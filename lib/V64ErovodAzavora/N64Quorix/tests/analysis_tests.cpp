// Function analysis: the recognised jump-table shapes, stack slots and their errors.
#include "mips_asm.h"
#include "n64quorix/analysis.h"

#include <gtest/gtest.h>

using namespace mips;
using namespace N64Quorix;

namespace {

constexpr std::uint32_t base = 0x80010000;

// Analyses `words` as one function at `base`, with `table` words placed after it.
bool analyze(std::vector<std::uint32_t> words, const std::vector<std::uint32_t>& table, std::vector<JumpTable>& out,
             std::uint32_t table_at = 0) {
    const std::size_t code_words = words.size();
    if (table_at != 0) {
        words.resize((table_at - base) / 4, 0);
    }
    words.insert(words.end(), table.begin(), table.end());
    CodeContext ctx = make_context(base, {{words, "f"}});
    // The function itself is only the code words; the table follows it in the binary.
    ctx.functions[0].words.resize(code_words + (table_at != 0 ? 0 : 0));
    std::vector<Instruction> instrs;
    for (std::size_t k = 0; k < code_words; ++k) {
        instrs.emplace_back(words[k], base + 4 * static_cast<std::uint32_t>(k));
    }
    // Let the targets count as inside the function: extend its size over the table.
    ctx.functions[0].words.resize(words.size());
    return analyze_function(ctx, ctx.functions[0], instrs, out);
}

TEST(Analysis, RecognisesTableShapes) {
    const std::uint32_t t0_ = 0x80010020;
    const std::vector<std::uint32_t> entries = {base + 4, base + 8, base + 12};
    std::vector<JumpTable> tables;
    ASSERT_TRUE(analyze({lui(v0, 0x8001), addu(v0, v0, t6), lw(v0, 0x20, v0), jr(v0), nop()}, entries, tables, t0_));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].vram, t0_);
    EXPECT_EQ(tables[0].index_register, t6);
    EXPECT_EQ(tables[0].jr_vram, base + 12);
    EXPECT_EQ(tables[0].entries, entries);

    tables.clear();
    ASSERT_TRUE(analyze({lui(v0, 0x8001), addiu(v0, v0, 0x20), addu(v0, v0, t6), lw(v0, 0, v0), jr(v0), nop()}, entries,
                        tables, t0_));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].vram, t0_);

    tables.clear(); // through a stack slot and a move
    ASSERT_TRUE(analyze({lui(v0, 0x8001), addu(v0, v0, t6), lw(v0, 0x20, v0), sw(v0, 0x14, sp), lw(t9, 0x14, sp),
                         r(t9, 0, t1, 0, 37), jr(t1), nop()},
                        entries, tables, t0_));
    ASSERT_EQ(tables.size(), 1u);

    tables.clear(); // addend and nonzero offset: untracked
    ASSERT_TRUE(analyze({lui(v0, 0x8001), addiu(v0, v0, 0x20), addu(v0, v0, t6), lw(v0, 0x20, v0), jr(v0), nop()},
                        entries, tables, t0_));
    EXPECT_TRUE(tables.empty());

    tables.clear();
    ASSERT_TRUE(analyze({jr(ra), nop()}, {}, tables));
    EXPECT_TRUE(tables.empty());
}

TEST(Analysis, StackOffsetErrors) {
    std::vector<JumpTable> tables;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(analyze({sw(v0, 0x13, sp)}, {}, tables));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid alignment on offset for sw to stack: 19\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(analyze({lw(v0, -8, sp)}, {}, tables));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Negative offset for lw from stack: -8\n");
}

TEST(Analysis, TableWithNoEntriesFails) {
    std::vector<JumpTable> tables;
    testing::internal::CaptureStdout();
    // The table's first word points outside the function.
    EXPECT_FALSE(analyze({lui(v0, 0x8001), addu(v0, v0, t6), lw(v0, 0x20, v0), jr(v0), nop()}, {0x12345678}, tables,
                         0x80010020));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to determine size of jump table at 0x80010020 for instruction at 0x8001000C\n");
}

} // namespace
