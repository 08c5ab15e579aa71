// The whole game on the mutated synthetic cartridges, headless, as the boot tests run it: each
// image with one fault written in makes the program stop with its message and status 1, within a
// bounded time, where the good image boots into the menus. A broken table of the 3D play overlay
// is met only when that overlay is loaded, so its image is loaded as the game thread loads the
// overlay instead of played up to there. Each run is a child process, since the stop ends the
// process.
#include "tvn2_cartridge/cartridge.h"
#include "tvn2_cartridge/mutations.h"

#include "support/audio_tasks.h"
#include "support/runtime_boot_fixture.h"

#include "tvn2/assets.h"
#include "tvn2/game_functions.h"
#include "tvn2/jump_tables.h"
#include "tvn2/menu.h"
#include "tvn2/mode_loop.h"

#include "quorix/game_state.h"
#include "quorix/saves.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/temp_config_dir.h"
#include "quorix_testing/wait_within.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

// The build's mutations and the one its images leave out.
std::vector<Mutation> every_mutation() {
    std::vector<Mutation> all = tvn2_cartridge::build_mutations();
    all.push_back({Mutation::Kind::broken_play_jump_table, 0});
    all.push_back({Mutation::Kind::broken_screen_nodes, 0, 4});
    return all;
}

TEST(MutationOption, NamesParseBackAndBadOnesAreRefused) {
    for (const Mutation& m : every_mutation()) {
        const auto back = tvn2_cartridge::parse_mutation(tvn2_cartridge::mutation_name(m));
        ASSERT_TRUE(back) << tvn2_cartridge::mutation_name(m);
        EXPECT_EQ(back->kind, m.kind);
        EXPECT_EQ(back->asset, m.asset);
        EXPECT_EQ(back->screen, m.screen);
    }
    EXPECT_EQ(tvn2_cartridge::parse_mutation("zeroed-asset=0x10")->asset, 16u);
    EXPECT_EQ(tvn2_cartridge::parse_mutation("broken-screen-nodes=0x11")->screen, 17u);
    for (const char* bad :
         {"", "zeroed-asset=", "zeroed-asset=1", "zeroed-asset=13091", "zeroed-asset=-3", "zeroed-asset=3x",
          "broken-jump-table=1", "broken-play-jump-table=1", "zeroed", "broken-screen-nodes=", "broken-screen-nodes=-4",
          "broken-screen-nodes=4a", "broken-screen-nodes"}) {
        EXPECT_FALSE(tvn2_cartridge::parse_mutation(bad)) << bad;
    }
}

// A screen mutation that names no screen with nodes changes nothing and says why.
TEST(MutationOption, AScreenOutsideTheMenusOrWithoutNodesIsRefusedWithTheReason) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {34, "broken-screen-nodes=34: the menus have screens 0-33"},
        {5, "broken-screen-nodes=5: menu screen 5 has no nodes in this image, so nothing to break (the screens "
            "with nodes: 0 1 2 3 4 9 "},
    };
    for (const auto& [screen, message] : cases) {
        tvn2_cartridge::Cartridge c = good_image();
        try {
            tvn2_cartridge::apply_mutation(c, {Mutation::Kind::broken_screen_nodes, 0, screen});
            ADD_FAILURE() << screen << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
        EXPECT_EQ(c.image, good_image().image) << screen;
    }
}

// Each mutation changes one word of the image and gives it a digest of its own; the identity
// header names that word's place with the good image's word there (a jump table entry by its ROM
// offset, an asset table word in the run that holds it), from which the test build tells the
// mutated image for the same game.
TEST(MutationOption, EachMutationChangesOneWordWhoseGoodValueTheIdentityHeaderNames) {
    const std::string header = tvn2_cartridge::identity_header(good_image());
    std::vector<Mutation> mutations = every_mutation();
    mutations.push_back({Mutation::Kind::zeroed_asset, 3000});
    for (const Mutation& m : mutations) {
        const std::string name = tvn2_cartridge::mutation_name(m);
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
        ASSERT_LT(last - first, 4u) << name;
        const std::uint32_t at = static_cast<std::uint32_t>(first & ~std::size_t{3});
        std::uint32_t good = 0;
        for (std::uint32_t i = 0; i < 4; ++i) {
            good = good << 8 | good_image().image[at + i];
        }
        char text[64];
        if (m.kind == Mutation::Kind::zeroed_asset) {
            EXPECT_EQ(at, tvn2::asset_table_rom + 4 * (m.asset - 1)) << name;
            std::snprintf(text, sizeof text, ", 0x%08Xu},", good);
        } else {
            std::snprintf(text, sizeof text, "{0x%08Xu, 0x%08Xu}", at, good);
        }
        EXPECT_NE(header.find(text), std::string::npos) << name << ": " << text;
    }
    EXPECT_NE(header.find("asset_table_runs"), std::string::npos);
}

// The good image's jump tables, main segment's and 3D play overlay's, lead inside their routines,
// and each routine's end is where its section's next function starts.
TEST_F(MutatedCartridge, TheGoodImagesJumpTablesLeadInsideTheirRoutines) {
    const std::vector<std::uint8_t>& image = good_image().image;
    const tvn2_cartridge::OverlayLayout& play = tvn2_cartridge::overlay_layouts()[3];
    struct Place {
        std::span<const tvn2::ImageJumpTable> tables;
        std::uint32_t section_rom;       // where the routines' section starts
        std::uint32_t vram, rom, length; // the image's data that holds the tables
    } places[] = {
        {tvn2::main_segment_jump_tables(), tvn2_cartridge::code_ranges()[1].rom, tvn2_cartridge::main_data_start,
         tvn2_cartridge::boot_rom_offset(tvn2_cartridge::main_data_start),
         tvn2_cartridge::main_data_end - tvn2_cartridge::main_data_start},
        {tvn2::play_overlay_jump_tables(), tvn2::play_overlay_rom, play.text_end,
         play.rom_start + (play.text_end - play.vram), play.data_end - play.text_end},
    };
    const quorix::SectionTableData real = tvn2::section_table_data();
    for (const Place& p : places) {
        write_bytes(p.vram, std::vector<std::uint8_t>(image.begin() + p.rom, image.begin() + p.rom + p.length));
        EXPECT_FALSE(tvn2::find_broken_jump_table_entry(rdram, p.tables)) << std::hex << p.vram;
        const quorix::SectionTableEntry* section = real.code_sections;
        while (section->rom_addr != p.section_rom) {
            ++section;
        }
        for (const tvn2::ImageJumpTable& t : p.tables) {
            EXPECT_TRUE(t.table >= p.vram && t.table + 4 * t.entries <= p.vram + p.length) << t.routine_name;
            std::size_t i = 0;
            while (i < section->num_funcs && section->funcs[i].offset != t.routine - section->ram_addr) {
                ++i;
            }
            ASSERT_LT(i + 1, section->num_funcs) << t.routine_name;
            EXPECT_EQ(section->funcs[i + 1].offset, t.routine_end - section->ram_addr) << t.routine_name;
        }
    }
}

// The 3D play overlay loaded as the game thread loads it: the segment load of its descriptor,
// read from the image's main segment after the boot copy. The load checks the tables it copied of
// the overlay it mapped, and only those.
class OverlayLoad : public MutatedCartridge {
protected:
    static constexpr std::uint32_t play_descriptor = 3;
    static constexpr std::uint32_t sub_overlay_b_descriptor = 2;
    // What a load that goes on leaves, as the child's exit status: the bits below.
    static constexpr int section_mapped = 2;       // the descriptor's section is mapped
    static constexpr int memory_tables_broken = 4; // guest memory holds a broken play overlay table

    struct Load {
        std::uint32_t descriptor;
        std::uint32_t short_by = 0;            // the descriptor's ROM end moved back by this
        std::optional<std::uint32_t> ram = {}; // in place of the descriptor's RAM address
    };

    // Runs `load` of `image` in a child, which ends with the status bits above when it returns.
    quorix_testing::ChildResult load(const std::vector<std::uint8_t>& image, const Load& load) {
        return quorix_testing::run_in_child([&] {
            quorix::set_rom_contents(std::vector<std::uint8_t>(image));
            const quorix::SectionTableData real = tvn2::section_table_data();
            std::copy(real.code_sections, real.code_sections + tvn2::num_sections, table.begin());
            quorix::register_section_table({table.data(), tvn2::num_sections, tvn2::num_sections});
            quorix::clear_loaded_sections();
            quorix::map_sections_in_rom_range(boot_rom, tvn2::entrypoint_vram, boot_size);
            rom_read(rdram, tvn2::entrypoint_vram, quorix::pi_rom_base + boot_rom, boot_size);
            guestos::mark_game_side_thread();
            quorix_testing::GuestCall init(rdram);
            write_u32(tvn2::cart_handle_pointer, static_cast<std::uint32_t>(init.call(cart_rom_init_shim).v0));
            const std::uint32_t d = tvn2::mode_overlay_table + tvn2::overlay_descriptor_size * load.descriptor;
            std::array<std::uint32_t, 9> w{};
            for (std::uint32_t k = 0; k < 9; ++k) {
                w[k] = read_u32(d + 4 * k);
            }
            w[1] -= load.short_by;
            w[2] = load.ram.value_or(w[2]);
            quorix_testing::GuestCall c(rdram);
            c.call(func_80000744, {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]});
            int status = 0;
            for (const auto& [vram, position] : quorix::loaded_sections()) {
                status |= table[position].rom_addr == w[0] ? section_mapped : 0;
            }
            status |=
                tvn2::find_broken_jump_table_entry(rdram, tvn2::play_overlay_jump_tables()) ? memory_tables_broken : 0;
            std::fflush(stderr);
            std::_Exit(status);
        });
    }

    static const tvn2_cartridge::Cartridge& play_mutated() {
        static const tvn2_cartridge::Cartridge mutated = [] {
            tvn2_cartridge::Cartridge c = good_image();
            tvn2_cartridge::apply_mutation(c, {Mutation::Kind::broken_play_jump_table, 0});
            return c;
        }();
        return mutated;
    }
};

TEST_F(OverlayLoad, ABrokenTableOfThePlayOverlayStopsItsLoadWithItsMessage) {
    const Mutation m{Mutation::Kind::broken_play_jump_table, 0};
    const quorix_testing::ChildResult r = load(play_mutated().image, {play_descriptor});
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 1) << r.err;
    // The message names the routine by its bounds: func_800F11A4 up to the next routine.
    EXPECT_NE(r.err.find("[jtn] " + tvn2_cartridge::expected_stop_message(m) +
                         ", outside the routine (0x800F11A4-0x800F2030)\n"),
              std::string::npos)
        << r.err;
}

// Each load that goes on without a check leaves a broken table where the play overlay's are, so a
// check that ran would have stopped it.
TEST_F(OverlayLoad, OnlyTheTablesOfTheMappedPlayOverlayThatItsCopyPlacedAreChecked) {
    const tvn2_cartridge::OverlayLayout& play = tvn2_cartridge::overlay_layouts()[play_descriptor];
    const tvn2_cartridge::OverlayLayout& sub_b = tvn2_cartridge::overlay_layouts()[sub_overlay_b_descriptor];
    const std::uint32_t first_table = tvn2::play_overlay_jump_tables().front().table;
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>& image;
        Load load;
        int status;
    } cases[] = {
        {"the good image's play overlay", good_image().image, {play_descriptor}, section_mapped},
        // Sub-overlay B's data lies where the play overlay's tables are; the play overlay is not
        // mapped.
        {"sub-overlay B", good_image().image, {sub_overlay_b_descriptor}, section_mapped | memory_tables_broken},
        // The play overlay's ROM copied to another vram: the runtime does not map it there.
        {"the play overlay at sub-overlay B's vram",
         play_mutated().image,
         {play_descriptor, 0, sub_b.vram},
         memory_tables_broken},
        // A copy that ends after the first entry of the broken table places no whole table.
        {"a play overlay copy that ends inside the broken table",
         play_mutated().image,
         {play_descriptor, play.data_end - first_table - 4},
         section_mapped | memory_tables_broken},
    };
    for (const Case& c : cases) {
        const quorix_testing::ChildResult r = load(c.image, c.load);
        EXPECT_TRUE(r.exited) << c.what << ": " << r.err;
        EXPECT_EQ(r.exit_status, c.status) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.find("The image's jump table"), std::string::npos) << c.what << ": " << r.err;
    }
}

// The check takes the first entry that is unaligned or leads outside [routine, routine end). The
// table and its routine are the test's own (0x80010000 and up), which the check is handed directly.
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
