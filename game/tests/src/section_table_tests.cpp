// The game's six sections with stand-in functions: boot mapping, overlay mapping by DMA and
// the fatal miss of the function lookup.
#include "tvn2/registration.h"
#include "tvn2/section_table.h"

#include "quorix/sections.h"

#include "quorix_testing/child_process.h"
#include "tvn2/game_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace {

// The bare addresses here are the section table's own numbers, which are what is checked: the
// sections' vrams and the vrams of the functions mapped at them (0x80119450 is func_80119450 as well
// as the sub-overlays' vram).

template <int N> void stand_in(std::uint8_t*, GuestContext* ctx) {
    // The result names the function that ran: a call that returns 42 reached the third entry of
    // section 4.
    ctx->r2 = N;
}

// Per section: functions at offsets 0 and 0x10; section 4 also one past the end of section 3.
const quorix::FunctionTableEntry funcs0[] = {{stand_in<0>, 0, 0x50}};
const quorix::FunctionTableEntry funcs1[] = {{stand_in<10>, 0, 8}, {stand_in<11>, 0x10, 8}};
const quorix::FunctionTableEntry funcs2[] = {{stand_in<20>, 0, 8}, {stand_in<21>, 0x10, 8}};
const quorix::FunctionTableEntry funcs3[] = {{stand_in<30>, 0, 8}, {stand_in<31>, 0x10, 8}};
const quorix::FunctionTableEntry funcs4[] = {{stand_in<40>, 0, 8}, {stand_in<41>, 0x10, 8}, {stand_in<42>, 0xB000, 8}};
const quorix::FunctionTableEntry funcs5[] = {{stand_in<50>, 0, 8}, {stand_in<51>, 0x40000, 8}};

// Keeps the real ROM addresses, vrams and sizes but swaps the function lists, so results depend on
// the mapping rules alone. Each test starts from the state after boot.
class GameSections : public ::testing::Test {
protected:
    void SetUp() override {
        const quorix::SectionTableData real = tvn2::section_table_data();
        // The loop below writes six slots and reads six entries, so a different count must stop
        // the set-up before it. A fatal failure here also skips the test body.
        ASSERT_EQ(real.num_code_sections, 6u);
        ASSERT_EQ(real.total_num_sections, 6u);
        const std::pair<const quorix::FunctionTableEntry*, std::size_t> stand_ins[] = {
            {funcs0, std::size(funcs0)}, {funcs1, std::size(funcs1)}, {funcs2, std::size(funcs2)},
            {funcs3, std::size(funcs3)}, {funcs4, std::size(funcs4)}, {funcs5, std::size(funcs5)}};
        // Registered in reverse order: the runtime sorts by ROM address.
        for (std::size_t i = 0; i < 6; ++i) {
            table[5 - i] = real.code_sections[i];
            table[5 - i].funcs = stand_ins[i].first;
            table[5 - i].num_funcs = stand_ins[i].second;
        }
        quorix::register_section_table({table.data(), 6, 6});
        // The loaded sections are global state that outlives a test. Without the clear, an overlay
        // mapped by the previous test would still be there.
        quorix::clear_loaded_sections();
        // The range reaches past the last section's ROM address, 0xE11A0, yet sections 3 to 5 must
        // stay unmapped after these two calls.
        quorix::map_sections_in_rom_range(0x1000, tvn2::entrypoint_vram, 0x100000);
        quorix::map_boot_resident_sections(0x1000, tvn2::entrypoint_vram, 0x100000);
    }

    // Positions count in ROM order after registration. Being a set, the result hides a section
    // that is loaded twice, so compare the size of the loaded list where that matters.
    static std::set<std::size_t> mapped() {
        std::set<std::size_t> out;
        for (const auto& [vram, position] : quorix::loaded_sections()) {
            out.insert(position);
        }
        return out;
    }

    static std::int64_t call(std::uint32_t vram) {
        NativeFunction f = quorix::lookup_loaded_function(vram);
        if (f == nullptr) {
            return -1;
        }
        GuestContext ctx{};
        f(nullptr, &ctx);
        return ctx.r2;
    }

    std::array<quorix::SectionTableEntry, 6> table{};
};

TEST_F(GameSections, BootMapsTheBootCodeTheMainSegmentAndTheShell) {
    // SetUp filled the table backwards, with the section at ROM 0x1000 in slot 5. It answers as
    // position 0 here only because registration sorted the table.
    EXPECT_EQ(mapped(), (std::set<std::size_t>{0, 1, 2}));
    EXPECT_EQ(get_function(0x80000400u), &stand_in<0>);
    EXPECT_EQ(call(0x80000460u), 11);
    EXPECT_EQ(call(0x800E6AF0u), 20);
    EXPECT_EQ(call(0x80119450u), -1); // sections 3 and 4 overlap each other: neither is mapped
    // This is 0x80126AF0, the second function of section 5. The miss shows that the shell, not
    // section 5, holds the vram they share.
    EXPECT_EQ(call(0x800E6AF0u + 0x40000), -1);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(quorix::section_addresses[i], table[i].ram_addr) << i;
    }
}

// The steps build on each other: each starts from the mapping the previous one left, so their
// order matters. A transfer maps a section only if it starts at the section's ROM address and goes
// to its vram. Mapping then removes the loaded sections that overlap it in memory. The last step
// brings the shell back beside B, as those two do not overlap.
TEST_F(GameSections, OverlayDmaTransitions) {
    struct Step {
        std::uint32_t rom, vram;
        bool maps;
        std::set<std::size_t> after;
    } steps[] = {
        {0x84710, 0x80119450u, true, {0, 1, 2, 4}},  // sub-overlay B
        {0x71A90, 0x80119450u, true, {0, 1, 2, 3}},  // A replaces B
        {0x71A90, 0x80119450u, true, {0, 1, 2, 3}},  // remapping A: no duplicate
        {0x71A90, 0x80119460u, false, {0, 1, 2, 3}}, // wrong vram
        {0x71AA0, 0x80119450u, false, {0, 1, 2, 3}}, // inside a section
        {0xE11A0, 0x800E6AF0u, true, {0, 1, 5}},     // 3D mode unmaps the shell and A
        {0x84710, 0x80119450u, true, {0, 1, 4}},     // B unmaps the 3D mode
        {0x4BF40, 0x800E6AF0u, true, {0, 1, 2, 4}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(quorix::map_section_for_dma(s.rom, s.vram), s.maps) << std::hex << s.rom;
        EXPECT_EQ(mapped(), s.after) << std::hex << s.rom;
        // Catches a duplicate that the set above would hide, as when the third step maps A again.
        EXPECT_EQ(quorix::loaded_sections().size(), s.after.size()) << std::hex << s.rom;
    }
}

// Looks at the functions, where the previous test looks at the list of sections: unmapping must
// remove both.
TEST_F(GameSections, MappingAnOverlayErasesTheFunctionsOfWhatItUnmaps) {
    ASSERT_TRUE(quorix::map_section_for_dma(0x84710, 0x80119450u));
    EXPECT_EQ(call(0x80119450u + 0xB000), 42);
    ASSERT_TRUE(quorix::map_section_for_dma(0x71A90, 0x80119450u));
    EXPECT_EQ(call(0x80119450u), 30);
    // 0x80124450 lies past the end of A, so A's own functions never overwrite this entry. The miss
    // proves that all of B's functions were erased, not just those in the range A covers.
    EXPECT_EQ(call(0x80119450u + 0xB000), -1);
    // Section 4 is unmapped by now, yet its address entry still holds its vram. The entry
    // therefore does not tell whether a section is loaded.
    EXPECT_EQ(quorix::section_addresses[4], 0x80119450u);

    ASSERT_TRUE(quorix::map_section_for_dma(0xE11A0, 0x800E6AF0u));
    EXPECT_EQ(call(0x800E6AF0u), 50);
    EXPECT_EQ(call(0x800E6B00u), -1); // the shell's second function went with it
    EXPECT_EQ(call(0x80119450u), -1);
    EXPECT_EQ(call(0x800E6AF0u + 0x40000), 51);
    EXPECT_EQ(quorix::section_addresses[2], 0x800E6AF0u);
    EXPECT_EQ(call(0x80000400u), 0); // resident code stays
}

// After boot neither sub-overlay is mapped, so this lookup misses. It runs in a child process
// because the miss exits with status 1 and would take the test runner with it.
TEST_F(GameSections, AJumpIntoAnUnmappedOverlayIsFatal) {
    const auto result = quorix_testing::run_in_child([] { get_function(0x80119450u); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("Failed to find function at 0x80119450\n"), std::string::npos) << result.err;
}

TEST(GameTable, RealTableHoldsTheSixSectionsAndTheEntry) {
    const quorix::SectionTableData real = tvn2::section_table_data();
    const std::uint32_t roms[] = {0x1000, 0x1050, 0x4BF40, 0x71A90, 0x84710, 0xE11A0};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(real.code_sections[i].rom_addr, roms[i]);
        EXPECT_EQ(real.code_sections[i].relocs, nullptr);
    }
    const quorix::GameEntry entry = tvn2::game_entry();
    EXPECT_EQ(entry.game_id, "tvn.tvn2.jp");
    // The address is sign-extended from 32 bits, as the guest's 64-bit registers hold it:
    // 0x80000400 becomes 0xFFFFFFFF80000400.
    EXPECT_EQ(entry.entrypoint_address, static_cast<std::int64_t>(static_cast<std::int32_t>(0x80000400u)));
    EXPECT_EQ(entry.entrypoint, &func_80000400);
    EXPECT_EQ(entry.save_type, 3u);
    EXPECT_EQ(real.code_sections[0].funcs[0].func, &func_80000400);
}

// Sections 3 and 4 have different functions at these sixteen vrams, so the vram alone does not
// name a function. The test maps B, then A, then B again on the real table, and the answer must
// follow each time. No boot mapping is needed, since only the two overlays are looked up.
TEST(GameTable, VramsSharedBySections3And4AnswerWithTheResidentSection) {
    quorix::register_section_table(tvn2::section_table_data());
    quorix::clear_loaded_sections();
    struct Shared {
        std::uint32_t vram;
        NativeFunction s3, s4;
    };
    const Shared shared[] = {
        {0x80119450u, func_80119450_s3, func_80119450_s4}, {0x8011946Cu, func_8011946C_s3, func_8011946C_s4},
        {0x80119488u, func_80119488_s3, func_80119488_s4}, {0x801194A4u, func_801194A4_s3, func_801194A4_s4},
        {0x8011BB50u, func_8011BB50_s3, func_8011BB50_s4}, {0x8011D980u, func_8011D980_s3, func_8011D980_s4},
        {0x8011DA70u, func_8011DA70_s3, func_8011DA70_s4}, {0x8011DAA8u, func_8011DAA8_s3, func_8011DAA8_s4},
        {0x8011DB60u, func_8011DB60_s3, func_8011DB60_s4}, {0x8011DE94u, func_8011DE94_s3, func_8011DE94_s4},
        {0x8011DF8Cu, func_8011DF8C_s3, func_8011DF8C_s4}, {0x80123674u, func_80123674_s3, func_80123674_s4},
        {0x80123680u, func_80123680_s3, func_80123680_s4}, {0x80123C10u, func_80123C10_s3, func_80123C10_s4},
        {0x80123E80u, func_80123E80_s3, func_80123E80_s4}, {0x80123FA4u, func_80123FA4_s3, func_80123FA4_s4},
    };
    ASSERT_TRUE(quorix::map_section_for_dma(0x84710, 0x80119450u));
    for (const Shared& f : shared) {
        EXPECT_EQ(quorix::lookup_loaded_function(f.vram), f.s4) << std::hex << f.vram;
    }
    ASSERT_TRUE(quorix::map_section_for_dma(0x71A90, 0x80119450u)); // sub-overlay A replaces B
    for (const Shared& f : shared) {
        EXPECT_EQ(quorix::lookup_loaded_function(f.vram), f.s3) << std::hex << f.vram;
    }
    ASSERT_TRUE(quorix::map_section_for_dma(0x84710, 0x80119450u));
    // The second switch back to B is checked through get_function, the lookup that is fatal on a
    // miss.
    EXPECT_EQ(get_function(0x8011946Cu), &func_8011946C_s4);
    // Leaves no real overlay loaded for whichever test runs next in this process.
    quorix::clear_loaded_sections();
}

} // namespace
