// Fixture of the menu system's tests (sub-overlay B): the builders of the synthetic ROM tables the
// menu core reads (ScreenInfoTable, NodeDescriptor arrays, NodeShapeTable, ImageKindTable,
// TextKindTable) and the pose constants, which the cartridge's menus are built with too
// (tvn2_cartridge_data/menu_tables.h); a stand-in ImageCache record, a seeded RandomSeed, the
// draw-record pool the slots take their records from, the menu fake table installed, and calls
// of the three entries. Drawing is checked with the display-list decoder.
#pragma once

#include "stand_ins.h"

#include "tvn2/assets.h"
#include "tvn2/characters.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_display.h"
#include "tvn2/menu_progression.h"
#include "tvn2/scene.h"
#include "tvn2/text.h"
#include "tvn2_cartridge_data/menu_tables.h"
#include "tvn2_testing/display_list.h"
#include "tvn2_testing/fake_table.h"
#include "tvn2_testing/menu_fakes.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix/sections.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tvn2_test {

// Where the fixture puts the draw records, images and text images, and its stack (above the
// menu tables' areas).
inline constexpr std::uint32_t draw_record_area = 0x80440000u;
inline constexpr std::uint32_t image_area = 0x80460000u;
inline constexpr std::uint32_t text_image_area = 0x804C0000u;
inline constexpr std::uint32_t menu_stack_top = 0x807FFF00u;

// Sub-overlay B's data range in its ModeOverlayTable descriptor, where the menus check that a
// screen's node descriptors lie when it is entered: here the builders' descriptor area.
inline void place_menu_data(std::uint8_t* rdram, std::uint32_t start = descriptor_area,
                            std::uint32_t end = point_area) {
    tvn2::sw(rdram, tvn2::menu::menu_data_start_word, start);
    tvn2::sw(rdram, tvn2::menu::menu_data_end_word, end);
}

// The three-screen menu of the end-to-end runs: one shape; screen 0 with one node; screen 1
// (presentation kind 1) whose node 0 leads right to node 1, whose action enters screen 2; screen 2
// (kind 2) with five nodes; the other screens empty.
inline void three_screen_menu(MenuTables& tables) {
    tables.shape(0, {{-10, -5}, {10, 5}, {-20, -10}, {20, 10}}, 0, 5);
    tables.screen(0, {NodeSpec{}});
    tables.screen(1, {NodeSpec{.right = 1}, NodeSpec{.left = 0, .action = 2}}, 1);
    tables.screen(2, std::vector<NodeSpec>(5), 2);
    for (std::uint32_t s = 3; s < tvn2::menu::screen_count; ++s) {
        tables.screen_raw(s, 0, 0);
    }
}

// A stand-in ImageCache record at `at`: pixels, stored width W, height H, visible width V and the
// format word; also the image-resource width and height at +4/+6 read by the rectangle loaders.
inline std::uint32_t image_cache_record(std::uint8_t* rdram, std::uint32_t at, std::uint32_t pixels, std::int16_t w,
                                        std::int16_t h, std::int16_t v, std::uint16_t flags = 0) {
    tvn2::sw(rdram, at + 0x04, pixels);
    tvn2::sh(rdram, at + 0x0C, static_cast<std::uint16_t>(w));
    tvn2::sh(rdram, at + 0x0E, static_cast<std::uint16_t>(h));
    tvn2::sh(rdram, at + 0x10, static_cast<std::uint16_t>(v));
    tvn2::sh(rdram, at + 0x12, flags);
    return at;
}

// The front-end overlay's profile readers and slot-field export, which the main segment's
// character routines reach through the function lookup (section 2 is an overlay), at their vrams.
inline void install_profile_readers() {
    quorix::add_loaded_function(tvn2::frontend_read_field172, func_800FE2C4_s2);
    quorix::add_loaded_function(tvn2::frontend_read_field50, func_800FE424_s2);
    quorix::add_loaded_function(tvn2::frontend_slot_fields, func_800FE884_s2);
}

inline void seed_random(std::uint8_t* rdram, std::uint32_t seed) {
    tvn2::sw(rdram, tvn2::random_seed, seed);
}

// Guest memory, the menu fake table and the draw-record pool; calls of the entries.
class MenuTest : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        prepare();
    }
    // Fresh guest memory and fakes, as at the start of a test.
    void restart() {
        fakes().reset();
        quorix_testing::clear_test_rdram();
        prepare();
    }
    void prepare() {
        tables = MenuTables(rdram);
        place_menu_data(rdram);
        fakes().install(tvn2_testing::menu_fake_table());
        install_profile_readers();
        write_u32(tvn2::draw_record_pool_word, draw_record_area);
        write_u32(tvn2::text_image_cache, text_image_area); // the image cache the resource cache ages
        put_pose_constants(rdram);
        tvn2::menu::reset_menu_room_reports();
        call(func_800F0C40); // every resource-cache entry free
    }
    void TearDown() override {
        if (characters_served_) {
            guestos::unmark_game_side_thread();
            guestos::reset_external_messages();
            characters_served_ = false;
        }
        fakes().reset();
        GuestMemoryTest::TearDown();
    }
    bool characters_served_ = false;
    static tvn2_testing::TableFakes& fakes() { return tvn2_testing::TableFakes::instance(); }

    quorix_testing::CallResult call(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram, menu_stack_top);
        return c.call(fn, args);
    }
    std::uint32_t v0(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        return static_cast<std::uint32_t>(call(fn, args).v0);
    }
    void init() { call(func_80119450_s4); }
    std::int32_t step() { return static_cast<std::int32_t>(v0(func_8011946C_s4)); }
    void exit() { call(func_80119488_s4); }

    static std::uint32_t record(std::uint32_t s) {
        return tvn2::menu::screen_records + tvn2::menu::screen_record_bytes * s;
    }
    std::uint32_t node_of(std::uint32_t s, std::uint32_t i) const {
        return read_u32(record(s) + tvn2::menu::screen::nodes) + tvn2::menu::node_bytes * i;
    }
    std::uint32_t slot_of(std::uint32_t s, std::uint32_t i) const {
        return read_u32(node_of(s, i) + tvn2::menu::node::slot);
    }
    // The display-list half of this frame, from its first command on.
    std::vector<tvn2_testing::DlCommand> half_list() const {
        namespace m = tvn2::menu;
        const std::uint32_t half = read_u32(m::dl_block_word) + m::dl_half_bytes * (read_u32(m::half_in_use) & 1u);
        return tvn2_testing::decode_list(rdram, half, read_u32(m::dl_cursor));
    }

    // Every unlock script fails (its first opcode names no operation) and the unlock match table
    // is empty, so an unlock award earns nothing.
    void no_unlocks() {
        constexpr std::uint32_t failing_script = 0x807E0000u;
        write_u8(failing_script, 0xFF);
        write_u8(failing_script + 1, 0);
        for (std::uint32_t f = 0; f < 63; ++f) {
            write_u32(tvn2::menu::progress::unlock_scripts + 4 * f, failing_script);
        }
        write_u8(tvn2::menu::progress::unlock_matches + tvn2::menu::progress::unlock_match::opponent, 0);
    }

    // Where the character data lives: the card and profile blocks, the edited ones, the outcome
    // table and its order.
    struct CharacterBlocks {
        std::uint32_t cards, profiles, edited_cards, edited_profiles, outcome_table, outcome_order;
    };
    // Points the game's words at `blocks` and lists template characters 0xC01.. at indices
    // 1..count, their static records 0x20 bytes apart from `records`, each starting with its code.
    void place_characters(const CharacterBlocks& blocks, std::uint32_t records, std::uint32_t count) {
        write_u32(tvn2::card_block, blocks.cards);
        write_u32(tvn2::profile_block, blocks.profiles);
        write_u32(tvn2::edited_card_block, blocks.edited_cards);
        write_u32(tvn2::edited_profile_block, blocks.edited_profiles);
        write_u32(tvn2::fesave::outcome_table_word, blocks.outcome_table);
        write_u32(tvn2::fesave::outcome_order_word, blocks.outcome_order);
        for (std::uint32_t s = 0; s < count; ++s) {
            write_u32(tvn2::character_code_list + 4 * (1 + s), records + 0x20 * s);
            write_u16(records + 0x20 * s, static_cast<std::uint16_t>(0xC01 + s));
        }
    }

    // The asset files the edited characters are built from (card sources, messages, and file 1009
    // as both profile sources of the `count` template records at `records`) behind a synthetic
    // ROM, with the front-end overlay's card and profile builds at their vrams, so that the real
    // character set-up runs on the game side.
    void serve_character_files(std::uint32_t records, std::uint32_t count) {
        tvn2_test::asset_files().clear();
        tvn2_test::asset_files()[tvn2::asset_card_sources] = std::vector<std::uint8_t>(4 * 49, 0);
        tvn2_test::asset_files()[tvn2::asset_message_table] = std::vector<std::uint8_t>(8, 0);
        tvn2_test::asset_files()[1009] = {1, 2, 3};
        for (std::uint32_t r = 0; r < count; ++r) {
            write_u16(records + 0x20 * r + tvn2::static_record::profile_source_200, 1009);
            write_u16(records + 0x20 * r + tvn2::static_record::profile_source_40, 1009);
        }
        quorix::add_loaded_function(tvn2::frontend_card_build, func_800FDC40_s2);
        quorix::add_loaded_function(tvn2::frontend_profile_build, func_800FE490_s2);
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        characters_served_ = true;
        tvn2_test::serve_asset_files(rdram);
    }

    // Takes every block the heap can give, from the largest size down, and returns one block of
    // `kept` bytes taken on the way, for a test to give back as the only room left.
    std::uint32_t fill_heap_keeping(std::uint32_t kept) {
        std::uint32_t block = 0;
        for (std::uint32_t size = 0x100000; size >= 0x10; size >>= 4) {
            for (std::uint32_t b = v0(func_80000898, {size}); b != 0; b = v0(func_80000898, {size})) {
                block = size == kept ? b : block;
            }
        }
        return block;
    }

    // Character data of no content, for the steps that build a character from asset files (a
    // copy's source shown on screen 24): every asset file empty (file and size tables of zeros),
    // character index 0's static record and the default profile sources naming file 1, and the
    // front-end overlay's card and profile builds at their vrams.
    void empty_character_files() {
        quorix::add_loaded_function(tvn2::frontend_card_build, func_800FDC40_s2);
        quorix::add_loaded_function(tvn2::frontend_profile_build, func_800FE490_s2);
        constexpr std::uint32_t tables = 0x807A0000u, static_record = 0x807AD000u;
        for (std::uint32_t i = 0; i < tvn2::asset_table_words; ++i) {
            write_u32(tables + 4 * i, 0);
        }
        write_u32(tvn2::asset_file_table_word, tables);
        write_u32(tvn2::asset_size_table_word, tables);
        write_u16(static_record + tvn2::static_record::profile_source_200, 1);
        write_u16(static_record + tvn2::static_record::profile_source_40, 1);
        write_u32(tvn2::character_code_list, static_record);
        for (std::uint32_t k = 0; k < 3; ++k) {
            write_u32(tvn2::default_profile_sources + 4 * k, 0x00010001u);
        }
    }

    MenuTables tables{nullptr};
};

} // namespace tvn2_test
