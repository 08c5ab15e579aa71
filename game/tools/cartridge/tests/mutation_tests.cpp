// The whole game on the mutated synthetic cartridges, headless, as the boot tests run it: each
// image with one fault written in makes the program stop with its message and status 1, within a
// bounded time, where the good image boots into the menus. Each run is a child process, since the
// stop ends the process.
#include "tvn2_cartridge/cartridge.h"
#include "tvn2_cartridge/mutations.h"

#include "support/audio_tasks.h"
#include "support/runtime_boot_fixture.h"

#include "tvn2/jump_tables.h"
#include "tvn2/menu.h"

#include "quorix/game_state.h"
#include "quorix/saves.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/temp_config_dir.h"
#include "quorix_testing/wait_within.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace {

using tvn2_cartridge::Mutation;

const tvn2_cartridge::Cartridge& good_image() {
    static const tvn2_cartridge::Cartridge c = tvn2_cartridge::make_cartridge(1);
    return c;
}

class MutatedCartridge : public tvn2_test::RuntimeBootTest {
protected:
    // Boots `image` as the game start does (boot copy, the game's start hook, the runtime, the
    // entry) and waits for the menus' node pool, which the good image reaches; the child ends with
    // status 0 when the program neither stopped nor got there within `budget`, 2 when it got there.
    quorix_testing::ChildResult boot(const std::vector<std::uint8_t>& image, std::chrono::seconds budget) {
        return quorix_testing::run_in_child([&] {
            tvn2_test::run_game_audio_tasks();
            static const InputCallbackTable input = quorix_testing::fake_input_callbacks();
            guestos::set_input_callbacks(&input);
            quorix::set_rom_contents(std::vector<std::uint8_t>(image));
            const quorix::SectionTableData real = tvn2::section_table_data();
            std::copy(real.code_sections, real.code_sections + tvn2::num_sections, table.begin());
            quorix::register_section_table({table.data(), tvn2::num_sections, tvn2::num_sections});
            quorix::set_current_game("test.cartridge.mutated");
            quorix::set_save_type(3);
            quorix::start_saving(rdram);
            start_runtime(1);
            GuestContext ctx;
            init_guest_context(&ctx);
            tvn2::game_entry().init_hook(rdram, &ctx);
            get_function(tvn2::entrypoint_vram)(rdram, &ctx);
            if (quorix_testing::wait_within(budget, [&] { return read_u32(tvn2::menu::node_pool_word) != 0; })) {
                std::fflush(stderr);
                std::_Exit(2);
            }
        });
    }

    quorix_testing::TempConfigDir config_dir;
};

TEST_F(MutatedCartridge, EachMutatedImageStopsTheProgramWithItsMessage) {
    for (const Mutation& m : tvn2_cartridge::build_mutations()) {
        tvn2_cartridge::Cartridge mutated = good_image();
        tvn2_cartridge::apply_mutation(mutated, m);
        const quorix_testing::ChildResult r = boot(mutated.image, std::chrono::seconds(120));
        const std::string name = tvn2_cartridge::mutation_name(m);
        EXPECT_EQ(r.signal, 0) << name << " crashed: " << r.err;
        EXPECT_TRUE(r.exited) << name;
        EXPECT_EQ(r.exit_status, 1) << name
                                    << (r.exit_status == 0   ? " neither stopped nor reached the menus"
                                        : r.exit_status == 2 ? " reached the menus"
                                                             : "")
                                    << ": " << r.err;
        EXPECT_NE(r.err.find("[jtn] "), std::string::npos) << name;
        EXPECT_NE(r.err.find(tvn2_cartridge::expected_stop_message(m)), std::string::npos) << name << ": " << r.err;
    }
}

// The good image passes the same start and boots into the menus.
TEST_F(MutatedCartridge, TheGoodImageReachesTheMenus) {
    const quorix_testing::ChildResult r = boot(good_image().image, std::chrono::seconds(120));
    EXPECT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exit_status, 2) << r.err;
}

TEST(MutationOption, NamesParseBackAndBadOnesAreRefused) {
    for (const Mutation& m : tvn2_cartridge::build_mutations()) {
        const auto back = tvn2_cartridge::parse_mutation(tvn2_cartridge::mutation_name(m));
        ASSERT_TRUE(back) << tvn2_cartridge::mutation_name(m);
        EXPECT_EQ(back->kind, m.kind);
        EXPECT_EQ(back->asset, m.asset);
    }
    EXPECT_EQ(tvn2_cartridge::parse_mutation("zeroed-asset=0x10")->asset, 16u);
    for (const char* bad : {"", "zeroed-asset=", "zeroed-asset=1", "zeroed-asset=13091", "zeroed-asset=-3",
                            "zeroed-asset=3x", "broken-jump-table=1", "zeroed"}) {
        EXPECT_FALSE(tvn2_cartridge::parse_mutation(bad)) << bad;
    }
}

// Each mutation changes the image only where it says and gives it a digest of its own, which the
// identity header lists beside the good image's.
TEST(MutationOption, EachMutationChangesOneWordAndTheIdentityHeaderNamesItsDigest) {
    std::vector<std::uint64_t> digests;
    for (const Mutation& m : tvn2_cartridge::build_mutations()) {
        tvn2_cartridge::Cartridge mutated = good_image();
        tvn2_cartridge::apply_mutation(mutated, m);
        EXPECT_EQ(mutated.digest, tvn2_cartridge::image_digest(mutated.image));
        EXPECT_NE(mutated.digest, good_image().digest);
        std::size_t first = mutated.image.size();
        std::size_t last = 0;
        for (std::size_t at = 0; at < mutated.image.size(); ++at) {
            if (mutated.image[at] != good_image().image[at]) {
                first = std::min(first, at);
                last = at;
            }
        }
        EXPECT_LT(last - first, 4u) << tvn2_cartridge::mutation_name(m);
        digests.push_back(mutated.digest);
    }
    const std::string header = tvn2_cartridge::identity_header(good_image(), digests);
    for (const std::uint64_t d : digests) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(d));
        EXPECT_NE(header.find(text), std::string::npos) << header;
    }
    EXPECT_NE(header.find("extra_rom_hashes"), std::string::npos);
}

// The good image's jump tables lead inside their routines, and each routine's end is where the
// section table's next function starts.
TEST_F(MutatedCartridge, TheGoodImagesJumpTablesLeadInsideTheirRoutines) {
    const std::vector<std::uint8_t>& image = good_image().image;
    const std::uint32_t main_rom = tvn2_cartridge::boot_rom_offset(tvn2_cartridge::main_data_start);
    write_bytes(tvn2_cartridge::main_data_start,
                std::vector<std::uint8_t>(image.begin() + main_rom,
                                          image.begin() + main_rom +
                                              (tvn2_cartridge::main_data_end - tvn2_cartridge::main_data_start)));
    EXPECT_FALSE(tvn2::find_broken_jump_table_entry(rdram, tvn2::main_segment_jump_tables()));
    const quorix::SectionTableData real = tvn2::section_table_data();
    const quorix::SectionTableEntry* main = real.code_sections;
    while (main->rom_addr != tvn2_cartridge::code_ranges()[1].rom) {
        ++main;
    }
    for (const tvn2::ImageJumpTable& t : tvn2::main_segment_jump_tables()) {
        std::size_t i = 0;
        while (i < main->num_funcs && main->funcs[i].offset != t.routine - main->ram_addr) {
            ++i;
        }
        ASSERT_LT(i + 1, main->num_funcs) << t.routine_name;
        EXPECT_EQ(main->funcs[i + 1].offset, t.routine_end - main->ram_addr) << t.routine_name;
    }
}

// The check takes the first entry that is unaligned or leads outside [routine, routine end).
TEST_F(MutatedCartridge, TheCheckFindsTheFirstEntryOutsideItsRoutine) {
    constexpr std::uint32_t table = 0x80300000u;
    const tvn2::ImageJumpTable tables[] = {{table, 3, 0x80010000u, 0x80010100u, "func_80010000"}};
    struct Case {
        std::array<std::uint32_t, 3> words;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> broken; // entry, target
    } cases[] = {
        {{0x80010000u, 0x80010010u, 0x800100FCu}, std::nullopt},
        {{0x80010000u, 0x80010100u, 0x80010010u}, std::pair{1u, 0x80010100u}}, // the next routine
        {{0x8000FFFCu, 0x80010000u, 0x80010000u}, std::pair{0u, 0x8000FFFCu}}, // before it
        {{0x80010000u, 0x80010000u, 0x80010002u}, std::pair{2u, 0x80010002u}}, // unaligned
        {{0x80010000u, 0u, 0x80010000u}, std::pair{1u, 0u}},
    };
    for (const Case& c : cases) {
        write_words(table, {c.words[0], c.words[1], c.words[2]});
        const auto broken = tvn2::find_broken_jump_table_entry(rdram, tables);
        ASSERT_EQ(broken.has_value(), c.broken.has_value()) << std::hex << c.words[1];
        if (broken) {
            EXPECT_EQ(broken->table, &tables[0]);
            EXPECT_EQ(broken->entry, c.broken->first);
            EXPECT_EQ(broken->target, c.broken->second);
        }
    }
}

} // namespace
