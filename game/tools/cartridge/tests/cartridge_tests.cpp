// The synthetic cartridge: one seed gives one image; the runtime's ROM check accepts it under its
// digest and header name; the boot copy puts the descriptors and the start-up's data where the
// game reads them, each overlay's image at the ROM offset of its section, the graphics microcode
// where the graphics tasks name it; and the game's own asset routines read every file back.
#include "tvn2_cartridge/cartridge.h"

#include "demo_scene.h"
#include "menu_pictures.h"
#include "play_screen_image.h"
#include "scratch_memory.h"
#include "sound_image.h"
#include "tvn2_cartridge_data/action_handlers.h"
#include "tvn2_cartridge_data/player_match_data.h"

#include "tvn2/arena.h"
#include "tvn2/assets.h"
#include "tvn2/audio.h"
#include "tvn2/characters.h"
#include "tvn2/engine.h"
#include "tvn2/frame_system.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_display.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/mode_loop.h"
#include "tvn2/participants.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/play/screen.h"
#include "tvn2/scene.h"
#include "tvn2/section_table.h"
#include "tvn2/slot_display.h"
#include "tvn2/sound_driver.h"
#include "tvn2/sound_effects.h"
#include "tvn2/sound_glue.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/game_registry.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/temp_config_dir.h"

#include "prism/hle/gbi_manager.h"
#include "prism/hle/interpreter.h"
#include "prism/hle/state.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cstdio>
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

// Two words the play mode reads among the main segment's code, and the shell's default control
// layout, are the player match's data whatever the seed: slot k reads pad k, and every pad's
// buttons give the commands of their own positions.
TEST(Cartridge, EverySeedGivesThePadIndexesAndThePlayersControlLayout) {
    const Cartridge other = tvn2_cartridge::make_cartridge(0x5EED);
    const tvn2_cartridge::OverlayLayout& shell = tvn2_cartridge::overlay_layouts()[0];
    const std::uint32_t layout = shell.rom_start + (tvn2::fesave::option_record_default - shell.vram);
    for (const Cartridge* c : {&cartridge(), &other}) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t at = tvn2_cartridge::boot_rom_offset(tvn2::play::match::pad_indexes + 4 * k);
            EXPECT_EQ(be32(c->image, at), tvn2_testing::pad_index_words[k]) << k;
        }
        EXPECT_TRUE(std::equal(tvn2_testing::player_control_layout.begin(), tvn2_testing::player_control_layout.end(),
                               c->image.begin() + layout));
    }
}

// The kept range and the words written here are the test's own (0x80040000 and up).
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

TEST(CartridgeSound, TheSoundBlocksDoNotOverlapAndStandInTheImageAsBuilt) {
    const std::vector<tvn2_cartridge::detail::RomBlock> blocks = tvn2_cartridge::detail::sound_rom_blocks();
    // The sound start's five blocks and three waves; a table, a bank and a wave for each set part.
    ASSERT_EQ(blocks.size(), 8u + 3u * 5u);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& b = blocks[i];
        SCOPED_TRACE(i);
        ASSERT_LE(b.rom + b.bytes.size(), cartridge().image.size());
        EXPECT_TRUE(std::equal(b.bytes.begin(), b.bytes.end(), cartridge().image.begin() + b.rom));
        for (std::size_t j = i + 1; j < blocks.size(); ++j) {
            const auto& o = blocks[j];
            EXPECT_TRUE(b.rom + b.bytes.size() <= o.rom || o.rom + o.bytes.size() <= b.rom) << j;
        }
    }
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
    EXPECT_EQ(be32(image, 8), tvn2::entrypoint_vram);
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
        rom_read(rdram, tvn2::entrypoint_vram, quorix::pi_rom_base + tvn2_cartridge::boot_rom,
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
}

// The number of commands of the list at `at` up to and with its G_ENDDL, or 0 when none comes
// within `room` bytes.
std::uint32_t list_length(const Bytes& image, std::uint32_t at, std::uint32_t room) {
    for (std::uint32_t k = 0; 8 * k < room; ++k) {
        if (be32(image, at + 8 * k) == 0xDF000000u) {
            return k + 1;
        }
    }
    return 0;
}

// The frame preamble calls the segment-one block's list at +0x10 before anything is drawn: it loads
// the viewport the block starts with (the whole 480 x 240 frame) and ends inside the block.
TEST(Cartridge, TheSegmentOneBlockHoldsTheViewportAndTheFramesSetUpList) {
    const Bytes& image = cartridge().image;
    const std::uint32_t block = tvn2::segment_one_rom;
    EXPECT_EQ(be32(image, block + 0), 960u << 16 | 480u); // scale x, y in quarter pixels
    EXPECT_EQ(be32(image, block + 8), 960u << 16 | 480u); // translation
    EXPECT_EQ(be32(image, block + 0x10), 0xDC080008u);    // G_MOVEMEM of the viewport
    EXPECT_EQ(be32(image, block + 0x14), 0x01000000u);    // from segment 1's start
    EXPECT_NE(list_length(image, block + 0x10, 0x90), 0u);
}

// Every static list of the overlays' data that the frames call with G_DL ends before the data that
// follows it, so no call runs on into other data.
TEST(Cartridge, TheStaticListsTheFramesCallEndWithinTheirRoom) {
    const Bytes& image = cartridge().image;
    struct Case {
        std::uint32_t overlay, vram, room;
    };
    namespace fe = tvn2::frontend;
    namespace fs = tvn2::frontend::stage;
    namespace a = tvn2::subovl_a;
    namespace m = tvn2::menu;
    const auto k0 = [](std::uint32_t physical) {
        return physical | guestos::rdram_base_vram;
    }; // a list's KSEG0 address
    const Case cases[] = {
        {0, k0(fs::full_screen_list), 0x80},
        {0, k0(fe::quad_setup_list), 0x38},
        {0, k0(fe::image_setup_list), 0x30},
        {0, k0(fe::end_2d_list), 0x20},
        {0, k0(fe::panel_layer_list), 0x70},
        {0, fs::empty_scene_list, 0x10},
        {0, fs::nothing_list, 0x08},
        {0, k0(fs::sparkle_quad_list), 0x10},
        {0, fs::model_setup_list, 0x18},
        {0, fs::sprite_end_list, 0x10},
        {0, fs::sub_overlay_list, 0x08},
        {0, k0(fe::section_static_list), 0x08},
        {1, k0(a::picture_setup_list), 0x28},
        {1, k0(a::item_setup_list), 0x28},
        {1, k0(a::item_setup_list_four_bit), 0x18},
        {2, k0(m::display::quad_vertices_list_phys), 0x08},
        {2, k0(m::groups::card_list), 0x08},
        {2, k0(m::drawers::frame_list), 0x10},
        {2, k0(m::drawers::ring_list), 0x18},
        {2, m::number_setup_list, 0x08},
    };
    for (const Case& c : cases) {
        const auto& o = tvn2_cartridge::overlay_layouts()[c.overlay];
        ASSERT_GE(c.vram, o.text_end);
        EXPECT_NE(list_length(image, o.rom_start + (c.vram - o.vram), c.room), 0u) << std::hex << c.vram;
    }
    // The main segment's: the text images' set-up (before their palette) and the glare sprites'
    // list.
    for (const auto& [vram, room] :
         {std::pair{tvn2::text_image_display_list, 0x30u}, std::pair{tvn2::glare_list, 0x10u}}) {
        EXPECT_NE(list_length(image, tvn2_cartridge::boot_rom_offset(vram), room), 0u) << std::hex << vram;
    }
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
    // Both entries show overlay set 0, whose node-0 item is the image file from the resource cache
    // (4-bit), a band 480 wide at row 104; its other nodes show nothing.
    EXPECT_EQ(read_u16(first + a::script::overlay_set), 0u);
    const std::uint32_t record = read_u32(a::overlay_set_table);
    ASSERT_NE(record, 0u);
    EXPECT_EQ(read_u16(record + 0x00), 120u);
    EXPECT_EQ(read_u16(record + 0x06), 104u);
    EXPECT_EQ(read_u16(record + 0x08), 480u);
    EXPECT_EQ(read_u16(record + 0x0A), 0x9000u);
    for (std::uint32_t k = 1; k < 4; ++k) {
        EXPECT_EQ(read_u32(a::overlay_set_table + 4 * k), 0u) << k;
    }
}

// The one-on-one rules a fresh save's user slots 0 and 1 start from (built-in selections 0 and 1),
// and what a save keeps of them: every kind's descriptor list packs rule bytes 1-13 (all that the
// copy-out reads for a two-participant match) within the packed selection's 32 bits, each value
// within its width. An unpack leaves the bytes its list does not name as they were, so a kept
// save's match would otherwise be played by whatever they held at power-on: 0, which switches
// their rules on (byte 0x0C's brings two accompanying characters into the match). The rules the
// image's match is played without are off in both records.
TEST_F(BootedCartridge, TheShellsRulesComeBackWholeFromEverySelectionKindsPackedForm) {
    namespace fs = tvn2::fesave;
    const auto& shell = tvn2_cartridge::overlay_layouts()[0];
    rom_read(rdram, shell.vram, quorix::pi_rom_base + shell.rom_start, shell.rom_end - shell.rom_start);
    for (std::uint32_t kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        const std::uint32_t list = read_u32(fs::selection_descriptors + 4 * kind);
        std::uint32_t widths[fs::selection_bytes] = {};
        std::uint32_t bits = 2;
        for (std::uint32_t f = 0; f < fs::max_descriptor_fields && read_u8(list + 2 * f + 1) != 0; ++f) {
            const std::uint32_t at = read_u8(list + 2 * f);
            ASSERT_LT(at, fs::selection_bytes);
            widths[at] = read_u8(list + 2 * f + 1);
            bits += widths[at];
        }
        EXPECT_LE(bits, 32u);
        for (std::uint32_t at = 1; at <= 0x0D; ++at) {
            ASSERT_NE(widths[at], 0u) << "rule byte " << at;
            for (std::uint32_t s = 0; s < 2; ++s) {
                EXPECT_LT(read_u8(fs::builtin_selections + fs::selection_bytes * s + at), 1u << widths[at])
                    << "rule byte " << at << " of built-in selection " << s;
            }
        }
    }
    for (std::uint32_t s = 0; s < 2; ++s) {
        const std::uint32_t record = fs::builtin_selections + fs::selection_bytes * s;
        EXPECT_EQ(read_u8(record + 0x01), 0u) << s; // no time limit until the rules screen sets one
        for (const std::uint32_t at : {0x04u, 0x05u, 0x06u, 0x07u, 0x08u, 0x0Au, 0x0Bu, 0x0Cu}) {
            EXPECT_NE(read_u8(record + at), 0u) << "rule byte " << at << " of built-in selection " << s;
        }
        EXPECT_GE(read_u8(record + 0x09), 2u) << s;
    }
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

// The sound start's and the bank sets' blocks, read from their ROM offsets as the game reads them
// and registered by the driver's own routines: each table holds a sound for every id its callers
// play, each stream lies in its block and opens with a command of the image's command table, and
// each bank's one wave is ADPCM frames at the bank's sample base.
TEST_F(BootedCartridge, TheSoundBlocksRegisterWithTheDriverWithTheirStreamsAndWavesWhereTheyPoint) {
    namespace snd = tvn2::sound;
    namespace sfx = tvn2::sfx;
    struct Pair {
        const char* what;
        std::uint32_t table_rom, table_size, bank_rom, bank_size, samples_rom, sounds;
    };
    const Pair pairs[] = {
        {"sound effects", tvn2::sound_block_s3.rom, tvn2::sound_block_s3.size, tvn2::sound_block_s2.rom,
         tvn2::sound_block_s2.size, tvn2::sound_bank_s2_data_rom, sfx::id_count},
        {"music", tvn2::sound_block_s5.rom, tvn2::sound_block_s5.size, tvn2::sound_block_s4.rom,
         tvn2::sound_block_s4.size, tvn2::sound_bank_s4_data_rom, tvn2_cartridge::detail::music_sound_count},
        {"set A part 1", sfx::set_a1.table_rom, sfx::set_a1.table_size, sfx::set_a1.bank_rom, sfx::set_a1.bank_size,
         sfx::set_a1.samples_rom, 92},
        {"set A part 2", sfx::set_a2.table_rom, sfx::set_a2.table_size, sfx::set_a2.bank_rom, sfx::set_a2.bank_size,
         sfx::set_a2.samples_rom, 87},
        {"set B", sfx::set_b.table_rom, sfx::set_b.table_size, sfx::set_b.bank_rom, sfx::set_b.bank_size,
         sfx::set_b.samples_rom, 36},
        {"set C part 1", sfx::set_c1.table_rom, sfx::set_c1.table_size, sfx::set_c1.bank_rom, sfx::set_c1.bank_size,
         sfx::set_c1.samples_rom, 63},
        {"set C part 2", sfx::set_c2.table_rom, sfx::set_c2.table_size, sfx::set_c2.bank_rom, sfx::set_c2.bank_size,
         sfx::set_c2.samples_rom, 116},
    };
    const Bytes& image = cartridge().image;
    const std::uint32_t send_entry = snd::command_table + 4u * (tvn2_cartridge::detail::effect_send_command & 0x7Fu);
    EXPECT_EQ(read_u32(send_entry), 0x80026A64u); // func_80026A64, the stream's effect send
    // The start-up effect list lies over the command table's entries from 0xC9 and keeps its words.
    EXPECT_EQ(read_u32(tvn2::audio::startup_preset), 0u);
    EXPECT_EQ(read_u32(tvn2::audio::startup_preset + 4), 2000u);
    // The asset files end below the first sound block.
    EXPECT_LT(tvn2::asset_base_rom + be32(image, tvn2::asset_table_rom + 4 * tvn2::asset_file_count),
              tvn2::sound_block_s1.rom);

    constexpr std::uint32_t table = 0x80300000u, bank = 0x80310000u;
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.what);
        rom_read(rdram, table, quorix::pi_rom_base + p.table_rom, p.table_size);
        rom_read(rdram, bank, quorix::pi_rom_base + p.bank_rom, p.bank_size);
        quorix_testing::GuestCall c(rdram);
        c.call(func_800243D0, {table});
        c.call(func_80024208, {bank, p.samples_rom});
        c.call(func_80024480, {table, bank});
        ASSERT_GE(read_u32(table + snd::table::count), p.sounds);
        for (std::uint32_t i = 0; i < p.sounds; ++i) {
            const std::uint32_t stream = read_u32(table + snd::table::sounds + snd::table::sound_size * i);
            ASSERT_TRUE(stream >= table && stream < table + p.table_size) << i;
            const std::uint8_t first = read_u8(stream);
            ASSERT_GE(first, 0x80u) << i;
            EXPECT_NE(read_u32(snd::command_table + 4u * (first & 0x7Fu)), 0u) << i;
        }
        EXPECT_EQ(read_u16(read_u32(table + snd::table::wave_map)), 0u); // program 0 plays wave 0
        ASSERT_EQ(read_u32(bank + snd::bank::count), 1u);
        const std::uint32_t wave = read_u32(read_u32(bank + snd::bank::waves));
        ASSERT_TRUE(wave > bank && wave < bank + p.bank_size);
        EXPECT_EQ(read_u32(wave + snd::wave::sample), p.samples_rom);
        EXPECT_EQ(read_u8(wave + snd::wave::type), 0u);
        const std::uint32_t length = read_u32(wave + 4);
        EXPECT_EQ(length, 9 * tvn2_cartridge::detail::wave_frames);
        EXPECT_EQ(image[p.samples_rom], 0x80u);              // scale 8, predictor 0
        EXPECT_EQ(image[p.samples_rom + length - 9], 0x80u); // the last frame
        EXPECT_NE(image[p.samples_rom + 1], 0u);
    }

    // The main segment's tables name sounds of those tables.
    EXPECT_LT(static_cast<std::int16_t>(read_u16(sfx::music_tracks)), 0); // request 0: silence
    for (std::uint32_t r = 1; r < 32; ++r) {
        EXPECT_LT(read_u16(sfx::music_tracks + 2 * r), tvn2_cartridge::detail::music_sound_count) << r;
        EXPECT_EQ(read_u16(sfx::music_volumes + 2 * r),
                  static_cast<std::uint16_t>(tvn2_cartridge::detail::music_volume))
            << r;
    }
    for (std::uint32_t n = sfx::remap_first; n <= sfx::remap_last; ++n) {
        const auto id = static_cast<std::int16_t>(read_u16(sfx::remap_table + 2 * (n - sfx::remap_first)));
        EXPECT_TRUE(id > 0 && id < static_cast<std::int16_t>(sfx::id_count)) << n;
    }
    for (const std::uint32_t current : {sfx::set_a_current, sfx::set_b_current, sfx::set_c_current}) {
        EXPECT_EQ(read_u16(current), 0xFFFFu);
    }
}

// The renderer identifies the graphics task's microcode by hashing guest memory at the task's text
// and data addresses: after the boot copy, the bytes there hash as the identity header says, and
// the renderer's database with those rows takes both of the frame system's microcodes for F3DEX2.
TEST_F(BootedCartridge, TheGraphicsMicrocodeSitsWhereTheTasksNameItAndHashesAsTheIdentitySays) {
    const auto& segments = cartridge().graphics_microcode;
    const std::uint32_t names[4] = {tvn2::gfx_ucode_text[0], tvn2::gfx_ucode_data[0], tvn2::gfx_ucode_text[1],
                                    tvn2::gfx_ucode_data[1]};
    const std::string identity = tvn2_cartridge::identity_header(cartridge());
    EXPECT_NE(identity.find(std::string("graphics_microcode_name = \"") + tvn2_cartridge::graphics_microcode_name),
              std::string::npos);
    Prism::GBIDatabase db = Prism::GBIDatabase::builtIn();
    for (std::uint32_t n = 0; n < 4; ++n) {
        const tvn2_cartridge::MicrocodeSegment& s = segments[n];
        SCOPED_TRACE(n);
        EXPECT_EQ(s.text, n % 2 == 0);
        EXPECT_EQ(s.vram, names[n]);
        EXPECT_GE(s.vram, tvn2_cartridge::main_data_start);
        EXPECT_LE(s.vram + s.length, tvn2_cartridge::main_data_end);
        const std::uint8_t* guest = rdram + (s.vram & 0x3FFFFFFu);
        EXPECT_EQ(XXH3_64bits(guest, s.length), s.hash);
        EXPECT_NE(s.hash, XXH3_64bits(Bytes(s.length, 0).data(), s.length)) << "the segment is empty";
        char line[96];
        std::snprintf(line, sizeof line, "{%s, 0x%08Xu, 0x%Xu, 0x%016llXull}", s.text ? "true" : "false", s.vram,
                      s.length, static_cast<unsigned long long>(s.hash));
        EXPECT_NE(identity.find(line), std::string::npos) << line;
        ASSERT_TRUE(db.addRow(s.text ? Prism::GBIDatabase::Table::Text : Prism::GBIDatabase::Table::Data, s.length,
                              s.hash, {tvn2_cartridge::graphics_microcode_name}));
    }
    // Each segment ends before the next data the game's code names.
    EXPECT_LE(segments[0].vram + segments[0].length, segments[2].vram);
    EXPECT_LE(segments[2].vram + segments[2].length, tvn2::heap_rover);
    EXPECT_LE(segments[1].vram + segments[1].length, segments[3].vram);
    EXPECT_LE(segments[3].vram + segments[3].length, tvn2::band_position_scale);

    Prism::GBIManager manager(std::move(db));
    testing::internal::CaptureStderr();
    for (std::uint32_t sel = 0; sel < 2; ++sel) {
        const Prism::GBI* gbi =
            manager.getGBIForUCode(rdram, guestos::game_rdram_size, tvn2::gfx_ucode_text[sel] & 0x3FFFFFFu,
                                   tvn2::gfx_ucode_data[sel] & 0x3FFFFFFu);
        ASSERT_NE(gbi, nullptr) << sel;
        EXPECT_EQ(gbi->ucode, static_cast<std::uint32_t>(Prism::UCodeFamily::F3DEX2)) << sel;
    }
    // Memory that holds no microcode is not taken for one.
    EXPECT_EQ(manager.getGBIForUCode(rdram, guestos::game_rdram_size, 0x300000u, 0x301000u), nullptr);
    testing::internal::GetCapturedStderr();
}

// Screen 0 of the menus shows two pictures: its two nodes have a kind without a drawer of its own,
// whose image key names the image file, and their shape's own list draws the quad the image path
// loads; the camera path the menus start stands the camera before the nodes' plane.
TEST_F(BootedCartridge, TheMenusScreenZeroIsTwoPictureNodesOfTheImageFile) {
    namespace m = tvn2::menu;
    const auto& o = tvn2_cartridge::overlay_layouts()[2];
    rom_read(rdram, o.vram, quorix::pi_rom_base + o.rom_start, o.rom_end - o.rom_start);
    const std::uint32_t descriptors = read_u32(m::screen_info_table);
    ASSERT_EQ(read_u8(m::screen_info_table + 4), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::uint32_t d = descriptors + m::descriptor_bytes * i;
        const std::uint16_t kind = read_u16(d + 0x0A);
        EXPECT_EQ(read_u16(m::image_kind_table + 2u * kind), 120u) << i;
        EXPECT_EQ(read_u8(d + 0x0E), 0u) << i;  // shape 0
        EXPECT_NE(read_u16(d + 0x04), 0u) << i; // a scale
    }
    const std::uint32_t list = read_u32(m::node_shape_table);
    EXPECT_EQ(read_u32(list), 0x07000206u); // the quad of slots 0-3
    EXPECT_EQ(read_u32(list + 8), 0xDF000000u);
    EXPECT_EQ(read_u16(m::node_shape_table + 8), 4u);
    // The image file: 32 x 32 texels of 4 bits over 16 opaque colours.
    const Bytes& image = cartridge().asset_files.at(120);
    EXPECT_EQ(image[5], 32u);
    EXPECT_EQ(image[7], 32u);
    EXPECT_EQ(image[8], 4u);
    ASSERT_EQ(image[11], 16u);
    for (std::uint32_t c = 0; c < 16; ++c) {
        EXPECT_EQ(image[16 + 2 * c + 1] & 1u, 1u) << c;
    }
    // The camera path: one transition whose z track stands the camera before the plane.
    const std::uint32_t record = read_u32(m::camera_path);
    ASSERT_NE(record, 0u);
    EXPECT_EQ(read_u32(m::camera_path + 8), 0u); // the table ends after it
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(read_u32(record + 8))), -tvn2_cartridge::detail::menu_camera_distance);
}

// Every screen of the image's menus keeps its node descriptors inside sub-overlay B's data and its
// cursor links on its own nodes, so no walk of the cursor reads another screen's descriptors.
TEST_F(BootedCartridge, EveryMenuScreensDescriptorsLieInTheOverlaysDataAndLinkItsOwnNodes) {
    namespace m = tvn2::menu;
    const auto& o = tvn2_cartridge::overlay_layouts()[2];
    rom_read(rdram, o.vram, quorix::pi_rom_base + o.rom_start, o.rom_end - o.rom_start);
    std::uint32_t screens_with_nodes = 0;
    for (std::uint32_t s = 0; s < m::screen_count; ++s) {
        SCOPED_TRACE(s);
        const std::uint32_t e = m::screen_info_table + m::screen_info_bytes * s;
        const std::uint32_t count = read_u8(e + m::screen_info::count);
        if (count == 0) {
            continue;
        }
        ++screens_with_nodes;
        const std::uint32_t descriptors = read_u32(e + m::screen_info::descriptors);
        EXPECT_GE(descriptors, o.text_end);
        EXPECT_LE(descriptors + m::descriptor_bytes * count, o.data_end);
        for (std::uint32_t k = 0; k < count; ++k) {
            for (const std::uint32_t link :
                 {m::descriptor::up, m::descriptor::down, m::descriptor::left, m::descriptor::right}) {
                EXPECT_LT(read_u8(descriptors + m::descriptor_bytes * k + link), count) << "node " << k;
            }
        }
    }
    EXPECT_GE(screens_with_nodes, 12u); // the player's path: 0-4, 9, 17-20, 22 and 32
}

// What the model loaders read of one part of the demo scene: a model file whose vertices fit one
// vertex load (32 slots) and whose triangles name them, a 16-colour palette, and a 4-bit image
// whose every texel names an opaque colour. Returns the model's highest point (file y times scale).
int expect_scene_part(std::uint32_t model, std::uint32_t palette, std::uint32_t image) {
    const auto& files = cartridge().asset_files;
    SCOPED_TRACE(model);
    if (!files.count(model) || !files.count(palette) || !files.count(image)) {
        ADD_FAILURE() << "a file of the part is missing";
        return 0;
    }
    const Bytes& m = files.at(model);
    EXPECT_GE(m.size(), 8u);
    const std::uint32_t n = m[1] & 0x7Fu, t = m[2], scale = (m[0] & 0x7Fu) + 1;
    EXPECT_EQ(m.size(), 8 + 8 * n + 3 * t);
    EXPECT_GT(t, 0u);
    EXPECT_LE(n, 32u);
    EXPECT_EQ(m[3], 0u); // no vertex groups: every vertex follows the part's own node
    int top = -128;
    for (std::uint32_t v = 0; v < n && 8 + 8 * v + 8 <= m.size(); ++v) {
        top = std::max(top, static_cast<int>(static_cast<std::int8_t>(m[8 + 8 * v + 1])));
    }
    for (std::uint32_t i = 0; i < 3 * t && 8 + 8 * n + i < m.size(); ++i) {
        EXPECT_LT(m[8 + 8 * n + i], n) << "triangle " << i / 3;
    }
    const Bytes& p = files.at(palette);
    EXPECT_EQ(p.size(), 32u);
    const Bytes& img = files.at(image);
    EXPECT_NE(img[2], 1u); // 4-bit texels
    EXPECT_EQ(img.size(), 8 + (std::size_t{1} << img[6]) * (std::size_t{1} << img[7]) / 2);
    for (std::size_t k = 8; k < img.size() && p.size() == 32; ++k) {
        for (const std::uint32_t index : {std::uint32_t{img[k]} >> 4, img[k] & 0xFu}) {
            EXPECT_EQ(p[2 * index + 1] & 1u, 1u) << "texel byte " << k << " names a transparent colour";
        }
    }
    return top * static_cast<int>(scale);
}

// The demo's scene as the game reads it from the booted image: the set-up of choice 0 (every
// character of the image but character 2) and of choice 1 (character 2) finds the figure's model
// and colour ids along the body slot list, the
// arena's middle part of every variant lists the ring's parts, each part's files are what the
// model loaders take, the ring's floor stands at the height the play mode puts the participants
// at, and the layer table draws a participant on the ring after the arena.
TEST_F(BootedCartridge, TheDemoScenesFigureAndRingAreWhatTheSetUpAndTheArenaLoad) {
    namespace ds = tvn2_cartridge::detail;
    const std::uint32_t models = read_u32(tvn2::body_models);
    const std::uint32_t colours = read_u32(tvn2::body_images);
    std::size_t p = 0;
    for (; p < tvn2::slot_list_body_length && read_u8(tvn2::slot_list_body + p) != 0; ++p) {
        ASSERT_LT(p, std::size(ds::figure_parts));
        const ds::FigurePart& f = ds::figure_parts[p];
        EXPECT_EQ(read_u8(tvn2::slot_list_body + p), f.slot);
        EXPECT_NE(read_u8(tvn2::part_kinds + f.slot), 0u);
        EXPECT_EQ(read_u16(models + 2 * p), f.model);
        EXPECT_EQ(read_u16(colours + 2 * p), f.colours);
        EXPECT_GT(expect_scene_part(f.model, f.colours, f.colours + 1), 0);
    }
    EXPECT_EQ(p, std::size(ds::figure_parts));
    // Choice 1 (character 2's figure) names the same models in colours of its own.
    EXPECT_EQ(read_u32(tvn2::body_models + 4), models);
    const std::uint32_t colours_1 = read_u32(tvn2::body_images + 4);
    for (std::size_t q = 0; q < std::size(ds::figure_parts); ++q) {
        const ds::FigurePart& f = ds::figure_parts[q];
        const std::uint32_t c = f.colours + ds::choice_colours_step;
        EXPECT_EQ(read_u16(colours_1 + 2 * q), c);
        EXPECT_GT(expect_scene_part(f.model, c, c + 1), 0);
    }

    namespace at = tvn2::arena_table;
    for (std::uint32_t v = 0; v < 6; ++v) {
        SCOPED_TRACE(v);
        ASSERT_EQ(read_u16(at::middle_counts + 2 * v), std::size(ds::ring_parts));
        const std::uint32_t ring_models = read_u32(at::middle_models + 4 * v);
        const std::uint32_t textures = read_u32(at::middle_textures + 4 * v);
        for (std::uint32_t i = 0; i < std::size(ds::ring_parts); ++i) {
            EXPECT_EQ(read_u16(ring_models + 2 * i), ds::ring_parts[i].model);
            EXPECT_EQ(read_u16(textures + 2 * i), ds::ring_parts[i].texture);
        }
    }
    // The fixed part nodes' lists of every variant are the hall floor's quarters.
    for (std::uint32_t v = 0; v < 6; ++v) {
        SCOPED_TRACE(v);
        const std::uint32_t counts = read_u32(at::ab_counts + 4 * v), models = read_u32(at::ab_models + 4 * v);
        for (std::uint32_t i = 0; i < std::size(ds::hall_floor_parts); ++i) {
            ASSERT_EQ(read_u8(counts + i), 1u);
            EXPECT_EQ(read_u16(read_u32(models + 4 * i)), ds::hall_floor_parts[i].model);
            for (const std::uint32_t textures : {at::a_textures, at::b_textures}) {
                EXPECT_EQ(read_u16(read_u32(read_u32(textures + 4 * v) + 4 * i)), ds::hall_floor_parts[i].texture);
            }
        }
    }
    // The hall floor lies at 0, the ring square's top at the ring floor's height, the posts above.
    for (const ds::RingPart& f : ds::hall_floor_parts) {
        EXPECT_EQ(expect_scene_part(f.model, f.texture, f.texture + 1), 0);
    }
    EXPECT_EQ(expect_scene_part(ds::ring_parts[0].model, ds::ring_parts[0].texture, ds::ring_parts[0].texture + 1),
              static_cast<int>(ds::ring_floor_height));
    for (std::uint32_t i = 1; i < std::size(ds::ring_parts); ++i) {
        EXPECT_GT(expect_scene_part(ds::ring_parts[i].model, ds::ring_parts[i].texture, ds::ring_parts[i].texture + 1),
                  static_cast<int>(ds::ring_floor_height));
    }
    // The play mode stands a participant at the ring floor's height within its on-floor limit, and
    // its ring zones keep the participants inside the ring square.
    const auto& play = tvn2_cartridge::overlay_layouts()[3];
    rom_read(rdram, play.vram, quorix::pi_rom_base + play.rom_start, play.rom_end - play.rom_start);
    float zone = 0.0f;
    for (std::uint32_t k = 0; k < 4; ++k) {
        zone = std::max(zone, std::abs(read_f32(tvn2::play::ring_zone_table + 4 * k)));
    }
    EXPECT_GT(zone, 0.0f);
    EXPECT_LE(zone, ds::ring_half_width);
    EXPECT_GE(read_f64(tvn2::slot_table::centre_limit), zone);
    // Passes draw layer 6 (the arena) before layers 4 and 5.
    for (const std::uint32_t byte : {1u, 2u, 4u}) {
        const std::uint32_t layer = read_u8(tvn2::layer_remap_table + byte);
        EXPECT_TRUE(layer == 4 || layer == 5) << byte;
    }
}

// Where a participant's part is painted, as the game's own routines place it from the image's
// data: the camera's view, the side facing of the ring's sides from it, the display byte of a
// part at a point, and the layer table. The game draws without a depth buffer: layer 0 first (the
// hall floor, then the parts of layer 0), then the arena's layer 6 (the ring), then layers 4 and
// 5. A part over the ring, inside the ropes or on the apron, must come after the ring, or the ring
// paints over the figure standing on it; a part on the floor outside must come after the ring
// where the camera looks at that side of the ring from outside (the part stands in front of it),
// and in layer 0 where the side faces away (behind the ring, over the hall floor).
TEST_F(BootedCartridge, AParticipantsPartsArePaintedOnTheRingOrInFrontOfItOrBehindItAsTheCameraSeesThem) {
    namespace ds = tvn2_cartridge::detail;
    constexpr std::uint32_t record = 0x80300000u, node = 0x80300100u;
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    const auto layer_at = [&](float x, float y, float z) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_80015168, {node, bits(x), bits(y), bits(z)});
        return read_u8(tvn2::layer_remap_table + (read_u8(node + tvn2::scene_node::kind) & 7u));
    };
    constexpr float edge = ds::ring_half_width, floor_y = ds::ring_floor_height;
    // Points over the ring: its middle, by the ropes, on the apron of each side and in a corner,
    // low (the legs) and high (the head).
    const float on_ring[][2] = {{0, 0},   {0, -240}, {0, 240},    {240, 0},    {-240, 0},   {0, -252},   {0, 252},
                                {252, 0}, {-252, 0}, {250, -250}, {-250, 250}, {120, -245}, {-245, -120}};
    // Points on the floor outside each side (side q of the display byte: +x, +z, -z, -x).
    struct Outside {
        float x, z;
        std::uint32_t side;
    };
    const Outside outside[] = {{300, 0, 0},  {290, 100, 0},  {0, 300, 1},  {-100, 290, 1},
                               {0, -300, 2}, {100, -290, 2}, {-300, 0, 3}, {-290, -100, 3}};
    struct Eye {
        float x, y, z;
    };
    const Eye eyes[] = {{0, 300, -800}, {0, 300, 800},    {800, 300, 0},
                        {-800, 300, 0}, {600, 250, -600}, {-500, 400, 700}};
    for (const Eye& e : eyes) {
        SCOPED_TRACE(::testing::Message() << "camera at (" << e.x << ", " << e.y << ", " << e.z << ")");
        {
            quorix_testing::GuestCall c(rdram);
            c.call(func_8000DF88, {record, bits(e.x), bits(e.y), bits(e.z), bits(0), bits(floor_y), bits(0)});
            c.call(func_800205CC, {});
        }
        for (const auto& [x, z] : on_ring) {
            for (const float y : {floor_y + 10, floor_y + 140}) {
                const std::uint32_t layer = layer_at(x, y, z);
                EXPECT_TRUE(layer == 4 || layer == 5) << "(" << x << ", " << y << ", " << z << ") in layer " << layer;
            }
        }
        for (const Outside& o : outside) {
            // The camera stands outside side q's edge: it looks at that side from outside.
            const float out[4] = {e.x - edge, e.z - edge, -e.z - edge, -e.x - edge};
            const std::uint32_t expected = out[o.side] > 0 ? 5u : 0u;
            for (const float y : {10.0f, 60.0f, floor_y + 50}) {
                EXPECT_EQ(layer_at(o.x, y, o.z), expected) << "(" << o.x << ", " << y << ", " << o.z << ")";
            }
        }
    }
}

// The figure's and the ring's images in texture memory as a draw of their part reads them: the
// game's textured list of the part (its complete form) goes through the renderer's RDP, its loads
// are copied into TMEM, and every texel of the tile the list sets up for drawing is the image's
// texel there. The list loads the image with one block load, one 64-bit word after the other,
// and the tile reads a row from each word: an image whose rows are narrower than a word would put
// two rows in each word and leave the tile's lower rows to what TMEM held before.
TEST_F(BootedCartridge, EveryDemoSceneImageFillsTheTileItsTexturedListDraws) {
    namespace ds = tvn2_cartridge::detail;
    namespace mp = tvn2::model_part;
    std::vector<std::uint32_t> palettes; // each image is the file after its palette
    for (const ds::FigurePart& f : ds::figure_parts) {
        palettes.push_back(f.colours);
        palettes.push_back(f.colours + ds::choice_colours_step);
    }
    for (const ds::RingPart& r : ds::ring_parts) {
        palettes.push_back(r.texture);
    }
    palettes.push_back(ds::hall_floor_parts[0].texture);
    constexpr std::uint32_t part = 0x80300000u, list = 0x80300100u, triangles = 0x80300200u;
    constexpr std::uint32_t palette = 0x80300400u, image = 0x80301000u;
    const auto& files = cartridge().asset_files;
    for (const std::uint32_t palette_file : palettes) {
        SCOPED_TRACE(palette_file + 1);
        ASSERT_TRUE(files.count(palette_file) && files.count(palette_file + 1));
        const Bytes& img = files.at(palette_file + 1);
        ASSERT_GE(img.size(), 8u);
        const bool eight = img[2] == 1;
        const std::uint32_t w = 1u << img[6], h = 1u << img[7];
        ASSERT_EQ(img.size(), 8 + (eight ? w * h : w * h / 2));
        write_bytes(palette, files.at(palette_file));
        write_bytes(image, img);
        write_u32(part + mp::image, image);
        write_u32(part + mp::palette, palette);
        write_u32(part + mp::setup_list, list);
        write_u32(part + mp::triangle_list, triangles);
        quorix_testing::GuestCall c(rdram);
        c.call(func_8000E674, {part, 0});

        // The list's commands up to its branch to the triangles, as raw RDP commands.
        std::uint32_t end = list;
        while (end < list + mp::setup_list_bytes && (read_u32(end) >> 24) != 0xDEu && (read_u32(end) >> 24) != 0xDFu) {
            end += 8;
        }
        ASSERT_EQ(read_u32(end) >> 24, 0xDEu) << "the list ends in its branch to the triangles";
        const std::uint32_t at = list - 0x80000000u;
        Prism::State state(rdram, guestos::game_rdram_size, nullptr, nullptr);
        Prism::Interpreter interpreter;
        interpreter.setup(&state);
        auto* first = reinterpret_cast<Prism::DisplayList*>(rdram + at);
        interpreter.processRDPLists(at, first, first + (end - list) / 8);
        const auto& loads = state.currentWorkload().drawData.loadOperations;
        ASSERT_EQ(loads.size(), 2u); // the palette, then the texels
        state.rdp->replayLoads(loads.data(), loads.size());

        // Tile 0 as the RDP samples it: row t at tmem + t x line words, odd rows with the halves
        // of each word exchanged.
        const Prism::LoadTile& tile = state.rdp->tiles[0];
        ASSERT_EQ(tile.siz, eight ? 1u : 0u);
        int wrong = 0;
        for (std::uint32_t t = 0; t < h; ++t) {
            for (std::uint32_t s = 0; s < w; ++s) {
                const std::uint32_t byte =
                    (8u * tile.tmem + 8u * tile.line * t + (eight ? s : s / 2)) ^ (t & 1u ? 4u : 0u);
                const std::uint8_t held = state.rdp->tmemData[byte & 0x7FFu];
                const std::uint8_t file = img[8 + (eight ? t * w + s : (t * w + s) / 2)];
                const auto texel = [&](std::uint8_t b) { return eight ? b : (s % 2 == 0 ? b >> 4 : b & 0xFu); };
                if (texel(held) != texel(file) && wrong++ < 4) {
                    ADD_FAILURE() << "texel (" << s << ", " << t << ") of a " << w << " x " << h
                                  << " image: TMEM holds " << int(texel(held)) << ", the image " << int(texel(file));
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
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

// The match set-up loads the shared move file over its place in the main segment: the file ends
// below the front end's tables that follow, and what lies from there to the slots' move table
// (those tables, the set-up words and the audio manager's synthesizer record) stays as it was.
TEST_F(CartridgeAssets, TheSharedMoveFileLeavesTheMainSegmentDataAfterItsPlaceAlone) {
    namespace mv = tvn2::play;
    const std::uint32_t span = mv::slot_move_table - mv::shared_move_table;
    write_bytes(mv::shared_move_table, Bytes(span, 0xA5));
    quorix_testing::GuestCall c(rdram);
    c.call(func_80003E88, {info, 630, mv::shared_move_table});
    const std::uint32_t size = read_u32(info + tvn2::asset_info::unpacked_size);
    EXPECT_EQ(size % mv::move_descriptor_size, 0u);
    EXPECT_GT(size / mv::move_descriptor_size, 87u); // the highest entry the action handlers bind
    EXPECT_LE(mv::shared_move_table + size, tvn2::menu::pair_source_table);
    const Bytes after = read_bytes(mv::shared_move_table + size, span - size);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](std::uint8_t b) { return b == 0xA5; }));
    EXPECT_EQ(read_u32(tvn2::audio::synth_record), 0xA5A5A5A5u);
}

// The pause screen's layout on the image, from its table: every picture the menu draws at its own
// place lies on the open panel (the entries, their alternatives, the questions, YES and NO, the
// hints, each of those the arrow points at with the arrow's room 16 to its left), in the title bar
// (the title and its marks) or in the bottom bar (the pausing player, the hint), and the ids the
// tables name have places of their own (from 1338 on the place tables run into the next tables).
TEST(CartridgePlayScreen, ThePauseScreensPicturesStandOnItsOpenPanelAndBars) {
    namespace pause = tvn2::play::pause;
    const auto& choices = tvn2_cartridge::detail::play_screen_choices();
    const auto table = [&](std::uint32_t at) -> const Bytes& {
        const auto it =
            std::find_if(choices.begin(), choices.end(), [&](const auto& c) { return c.file == 0 && c.table == at; });
        EXPECT_NE(it, choices.end()) << std::hex << at;
        static const Bytes none;
        return it == choices.end() ? none : it->bytes;
    };
    const auto picture = [&](std::uint32_t n) -> const Bytes& {
        const auto it = std::find_if(choices.begin(), choices.end(), [&](const auto& c) { return c.file == n; });
        EXPECT_NE(it, choices.end()) << n;
        static const Bytes none(8, 0);
        return it == choices.end() ? none : it->bytes;
    };
    const auto be16 = [](const Bytes& b, std::uint32_t i) {
        return static_cast<int>(static_cast<std::int16_t>(b.at(2 * i) << 8 | b.at(2 * i + 1)));
    };
    const Bytes& xs = table(pause::picture_x);
    const Bytes& ys = table(pause::picture_y);
    const int t = static_cast<std::int8_t>(table(pause::panel_table).at(6));
    struct Area {
        const char* name;
        int x0, y0, x1, y1;
        std::vector<std::uint32_t> ids;
    };
    const Area areas[] = {
        {"open panel",
         155,
         115 - t,
         325,
         125 + t,
         {1312, 1313, 1314, 1315, 1316, 1317, 1318, 1319, 1320, 1321, 1324, 1325, 1326, 1327, 1328, 1329, 1330, 1332,
          1337}},
        {"title bar", 240 - 2 * t, 41, 240 + 2 * t, 58, {1322, 1334, 1336}},
        {"bottom bar", 230 - 3 * t, 183, 250 + 3 * t, 200, {1306, 1307, 1308, 1309, 1310, 1323}},
    };
    for (const Area& a : areas) {
        for (const std::uint32_t id : a.ids) {
            const Bytes& p = picture(id);
            const int x = be16(xs, id - pause::first_picture), y = be16(ys, id - pause::first_picture);
            // Drawn from (x, y): its columns but the last, its rows.
            const int w = p[0], h = p[1] + 1;
            EXPECT_EQ(p.size(), 8u + (static_cast<std::size_t>(p[0] + 1) * h + 1) / 2) << id;
            EXPECT_TRUE(x >= a.x0 && y >= a.y0 && x + w <= a.x1 && y + h <= a.y1)
                << id << " at " << x << ", " << y << " (" << w << " x " << h << ") is not on the " << a.name;
        }
    }
    const Bytes& cursor = table(pause::cursor_pictures);
    const Bytes& highlights = table(pause::highlights);
    const int arrow_width = picture(1311)[0];
    for (std::uint32_t e = 0; e < 6; ++e) {
        for (const int id : {be16(cursor, e), be16(highlights, e)}) {
            EXPECT_TRUE(id >= 1300 && id <= 1337) << "entry " << e << ": " << id;
        }
    }
    for (const int id : {be16(cursor, 0), be16(cursor, 1), be16(cursor, 2), be16(cursor, 3), be16(cursor, 4),
                         be16(cursor, 5), 1329, 1330}) {
        const int x = be16(xs, static_cast<std::uint32_t>(id) - pause::first_picture);
        EXPECT_GE(x - 16, 155) << id;
        EXPECT_LE(x - 16 + arrow_width, x) << id;
    }
}

} // namespace
