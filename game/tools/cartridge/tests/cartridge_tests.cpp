// The synthetic cartridge: one seed gives one image; the runtime's ROM check accepts it under its
// digest and header name; the boot copy puts the descriptors and the start-up's data where the
// game reads them, each overlay's image at the ROM offset of its section; and the game's own asset
// routines read every file back.
#include "tvn2_cartridge/cartridge.h"

#include "scratch_memory.h"
#include "tvn2_testing/action_harness.h"

#include "tvn2/assets.h"
#include "tvn2/characters.h"
#include "tvn2/engine.h"
#include "tvn2/frame_system.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/mode_loop.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/scene.h"
#include "tvn2/section_table.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include "guestos/external_messages.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/game_registry.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/temp_config_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

using tvn2_cartridge::Cartridge;
using Bytes = std::vector<std::uint8_t>;

const Cartridge& cartridge() {
    static const Cartridge c = tvn2_cartridge::make_cartridge(1);
    return c;
}

std::uint32_t be32(const Bytes& image, std::uint32_t at) {
    return std::uint32_t{image[at]} << 24 | std::uint32_t{image[at + 1]} << 16 | std::uint32_t{image[at + 2]} << 8 |
           image[at + 3];
}

// True when byte `at` lies in a range the seed fills (the boot code and the sections' code).
bool seeded(std::uint32_t at) {
    if (at >= 0x40 && at < tvn2_cartridge::boot_rom) {
        return true;
    }
    for (const auto& c : tvn2_cartridge::code_ranges()) {
        if (at >= c.rom && at < c.rom + c.size) {
            return true;
        }
    }
    return false;
}

TEST(Cartridge, OneSeedGivesOneImageAndAnotherChangesOnlyTheSeededBytes) {
    const Cartridge again = tvn2_cartridge::make_cartridge(1);
    EXPECT_EQ(again.image, cartridge().image);
    EXPECT_EQ(again.digest, cartridge().digest);
    EXPECT_EQ(cartridge().digest, tvn2_cartridge::image_digest(cartridge().image));
    ASSERT_EQ(cartridge().image.size(), tvn2_cartridge::image_size);

    const Cartridge other = tvn2_cartridge::make_cartridge(0x5EED);
    EXPECT_NE(other.digest, cartridge().digest);
    const std::uint32_t seed_word = tvn2_cartridge::boot_rom_offset(tvn2::random_seed);
    std::size_t seeded_differences = 0;
    for (std::uint32_t at = 0; at < other.image.size(); ++at) {
        if (other.image[at] == cartridge().image[at]) {
            continue;
        }
        if (seeded(at)) {
            ++seeded_differences;
        } else {
            ASSERT_TRUE(at >= seed_word && at < seed_word + 4)
                << "a data byte depends on the seed at 0x" << std::hex << at;
        }
    }
    EXPECT_GT(seeded_differences, 0x100000u);
    EXPECT_NE(be32(other.image, seed_word), 0u);
}

TEST(ScratchMemory, AWordWrittenOutsideTheKeptRangesFailsNamingItsAddress) {
    tvn2_cartridge::detail::ScratchMemory memory;
    const std::vector<tvn2_cartridge::detail::GuestRange> kept = {{0x80040000u, 0x80040010u}};
    guestos::store_u32(memory.rdram(), guestos::sign_extend_addr(0x8004000Cu), 7);
    EXPECT_NO_THROW(memory.expect_only(kept, "a test"));
    EXPECT_EQ(memory.take(0x8004000Cu, 4), (Bytes{0, 0, 0, 7}));
    guestos::store_u8(memory.rdram(), guestos::sign_extend_addr(0x80040011u), 1);
    try {
        memory.expect_only(kept, "a test");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "the data of a test wrote 0x00010000 at 0x80040010, outside the image");
    }
    memory.clear();
    EXPECT_NO_THROW(memory.expect_only({}, "a test"));
}

class RomCheckOfTheCartridge : public ::testing::Test {
protected:
    static constexpr const char* game_id = "test.cartridge.rom";
    static constexpr const char* other_name_id = "test.cartridge.other";

    void SetUp() override {
        static const bool registered = [] {
            quorix::GameEntry e;
            e.rom_hash = cartridge().digest;
            e.internal_name = tvn2_cartridge::header_name;
            e.display_name = "Cartridge";
            e.game_id = game_id;
            e.save_type = 3;
            quorix::GameEntry other = e;
            other.game_id = other_name_id;
            other.internal_name = "ANOTHER GAME  ";
            return quorix::register_game(e) && quorix::register_game(other);
        }();
        ASSERT_TRUE(registered);
    }

    quorix::RomCheckResult select(const Bytes& bytes, const char* id = game_id) {
        quorix_testing::write_file(dir.path() / "in.z64", bytes);
        return quorix::select_rom(dir.path() / "in.z64", id);
    }

    quorix_testing::TempConfigDir dir;
};

TEST_F(RomCheckOfTheCartridge, TheHeaderAndDigestAreWhatTheCheckTakes) {
    const Bytes& image = cartridge().image;
    EXPECT_EQ(be32(image, 0), tvn2_cartridge::pi_config_word);
    EXPECT_EQ(be32(image, 8), tvn2_cartridge::header_entry);
    EXPECT_EQ(tvn2_cartridge::image_header_name(image), tvn2_cartridge::header_name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()) + 0x20, 20), "TVN2 SYNTHETIC      ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()) + 0x3B, 4), "NTVJ");

    EXPECT_EQ(select(image), quorix::RomCheckResult::Good);
    std::filesystem::path stored = dir.path() / game_id;
    stored += ".z64";
    EXPECT_EQ(quorix_testing::read_file(stored), image);

    Bytes changed = image;
    changed[tvn2_cartridge::boot_rom_offset(tvn2::game_mode_word)] ^= 1;
    EXPECT_EQ(select(changed), quorix::RomCheckResult::IncorrectVersion);
    EXPECT_EQ(select(changed, other_name_id), quorix::RomCheckResult::IncorrectRom);
}

// The game start's boot copy of the image into guest memory.
class BootedCartridge : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        quorix::set_rom_contents(Bytes(cartridge().image));
        rom_read(rdram, tvn2_cartridge::boot_vram, quorix::pi_rom_base + tvn2_cartridge::boot_rom,
                 tvn2_cartridge::boot_length);
    }
};

TEST_F(BootedCartridge, EveryDescriptorNamesItsSectionsImageAtItsRomOffset) {
    const quorix::SectionTableData table = tvn2::section_table_data();
    const auto& layouts = tvn2_cartridge::overlay_layouts();
    const std::uint32_t sections[4] = {2, 3, 4, 5};
    for (std::uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(layouts[i].name);
        const std::uint32_t d = tvn2::mode_overlay_table + tvn2::overlay_descriptor_size * i;
        std::uint32_t w[9];
        for (std::uint32_t k = 0; k < 9; ++k) {
            w[k] = read_u32(d + 4 * k);
        }
        const quorix::SectionTableEntry* s =
            std::find_if(table.code_sections, table.code_sections + table.num_code_sections,
                         [&](const quorix::SectionTableEntry& e) { return e.index == sections[i]; });
        ASSERT_NE(s, table.code_sections + table.num_code_sections);
        EXPECT_EQ(w[0], s->rom_addr);        // the DMA that maps the section
        EXPECT_EQ(w[2], s->ram_addr);        // at its own vram
        EXPECT_EQ(w[3], w[2]);               // text from the load address
        EXPECT_EQ(w[4] - w[3], s->size);     // the section's code
        EXPECT_EQ(w[5], w[4]);               // data after the text
        EXPECT_EQ(w[1] - w[0], w[6] - w[2]); // the image is text and data
        EXPECT_EQ(w[7], w[6]);               // BSS after the data
        EXPECT_LE(w[8], tvn2::heap_arena);   // and below the game heap
        EXPECT_LE(w[1], cartridge().image.size());
        // The seeded code fills the text; what follows it is the data image.
        EXPECT_TRUE(seeded(w[0]) && seeded(w[0] + s->size - 1) && !seeded(w[0] + s->size));
    }
    // The images follow one another without a gap and end at the asset base.
    for (std::uint32_t i = 0; i + 1 < 4; ++i) {
        EXPECT_EQ(layouts[i].rom_end, layouts[i + 1].rom_start);
    }
    EXPECT_EQ(layouts[3].rom_end, tvn2::asset_base_rom);
}

TEST_F(BootedCartridge, TheStartUpFindsItsFirstValuesInTheMainSegment) {
    EXPECT_EQ(read_u32(tvn2::game_mode_word), 0u); // every mode runs
    EXPECT_EQ(read_u8(tvn2::frame_first_start_flag), 1u);
    EXPECT_EQ(read_u32(tvn2::unblank_pending_word), 1u);
    EXPECT_NE(read_u32(tvn2::random_seed), 0u);
    // The scheduler's NTSC record (TV type 1) and the frame system's copy source.
    for (const std::uint32_t record : {tvn2::vi_mode_table + tvn2::vi_mode_record_size * 2, tvn2::vi_mode_ntsc}) {
        EXPECT_EQ(read_u32(record + 0x04), 0x311Eu);
        EXPECT_EQ(read_u32(record + 0x08), 320u);
        EXPECT_EQ(read_u32(record + 0x2C), 0x400u);
    }
    // The character list points at readable static records in the main segment's data.
    for (std::uint32_t i = 0; i < tvn2::character_list_count; ++i) {
        const std::uint32_t record = read_u32(tvn2::character_code_list + 4 * i);
        EXPECT_GE(record, tvn2_cartridge::synthetic_tables_start) << i;
        EXPECT_LE(record + tvn2::static_record::bytes, tvn2_cartridge::synthetic_tables_end) << i;
        EXPECT_EQ(record % 2, 0u) << i;
        EXPECT_EQ(read_u16(record + tvn2::static_record::profile_source_200), tvn2_cartridge::profile_source_200_file);
    }
    // The BSS the boot entry clears holds the segment-one block's ROM bytes: a list that ends.
    EXPECT_EQ(be32(cartridge().image, tvn2::segment_one_rom + 0x10), 0xDF000000u);
}

TEST_F(BootedCartridge, LoadingSubOverlayAGivesItsSceneScriptAtItsAddresses) {
    namespace a = tvn2::subovl_a;
    const auto& o = tvn2_cartridge::overlay_layouts()[1];
    rom_read(rdram, o.vram, quorix::pi_rom_base + o.rom_start, o.rom_end - o.rom_start);
    const std::uint32_t first = a::script_table, second = a::script_table + a::script_entry_bytes;
    EXPECT_EQ(read_u16(first + a::script::duration), 5u);
    EXPECT_EQ(read_u16(second + a::script::duration), 4u);
    EXPECT_EQ(read_u16(first + a::script::flags) & a::script_flag::last, 0u);
    EXPECT_NE(read_u16(second + a::script::flags) & a::script_flag::last, 0u);
}

TEST_F(BootedCartridge, LoadingThePlayOverlayGivesItsConstantsAndTheMainSegmentHoldsTheChoiceLists) {
    const auto& o = tvn2_cartridge::overlay_layouts()[3];
    rom_read(rdram, o.vram, quorix::pi_rom_base + o.rom_start, o.rom_end - o.rom_start);
    EXPECT_EQ(read_u16(tvn2::play::command_bit_table), 0x8000u);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(tvn2::play::ring_side_headings + 8)), -2048);
    // Every action id names a handler, the standing one where none of its own is built.
    for (std::uint32_t id = 0; id < tvn2_testing::action_table_ids; ++id) {
        EXPECT_NE(read_u32(tvn2::play::action_handler_table + 4 * id), 0u) << id;
    }
    // The three choice-list words (which the front end's settings packer reads too, while this
    // overlay is not mapped) name one empty list of the main segment's data.
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t list = read_u32(tvn2::slot_descriptor_lists + 4 * k);
        EXPECT_GE(list, tvn2_cartridge::main_data_start) << k;
        EXPECT_LT(list, tvn2_cartridge::main_data_end) << k;
        EXPECT_EQ(read_u16(list), 0xFFFFu) << k;
    }
    EXPECT_EQ(read_u32(tvn2::animation_table_pending), 1u); // the shell builds the animation table
    EXPECT_EQ(read_f64(tvn2::atan_constants), 1.0);         // the main segment's arctangent constants
}

class CartridgeAssets : public BootedCartridge {
protected:
    static constexpr std::uint32_t info = 0x80200000u;
    static constexpr std::uint32_t dest = 0x80210000u;

    void SetUp() override {
        BootedCartridge::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        quorix_testing::GuestCall c(rdram);
        write_u32(tvn2::cart_handle_pointer, static_cast<std::uint32_t>(c.call(cart_rom_init_shim).v0));
        c.call(func_80003CB0);
    }
    void TearDown() override {
        guestos::clear_exit_request();
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
};

TEST_F(CartridgeAssets, TheGamesAssetRoutinesReadEveryFileBack) {
    ASSERT_FALSE(cartridge().asset_files.empty());
    const std::uint32_t last = cartridge().asset_files.rbegin()->first;
    // The file after the last one reads empty (when the table has one: the animations fill it up).
    for (std::uint32_t n = 1; n <= std::min(last + 1, tvn2::asset_file_count); ++n) {
        SCOPED_TRACE(n);
        const auto it = cartridge().asset_files.find(n);
        Bytes expected = it == cartridge().asset_files.end() ? Bytes{} : it->second;
        // Files start at even positions, so a stored file of odd length reads with its pad byte.
        expected.resize((expected.size() + 1) & ~std::size_t{1}, 0);
        quorix_testing::GuestCall c(rdram);
        c.call(func_80003E88, {info, n, dest});
        EXPECT_EQ(read_u32(info + tvn2::asset_info::unpacked_size), expected.size());
        EXPECT_EQ(read_u32(info + tvn2::asset_info::packed_length), 0u);
        EXPECT_EQ(read_bytes(dest, expected.size()), expected);
    }
    // The text system's, the characters' and the arena's files are all there.
    for (const std::uint32_t n : {1u, 2u, 3u, 15u, 10u, 107u, 108u, 109u, 110u, 1564u, 6726u}) {
        EXPECT_FALSE(cartridge().asset_files.at(n).empty()) << n;
    }
}

} // namespace
