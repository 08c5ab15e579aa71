// Member availability, the member group screens 19 and 20, and the participant images and levels
// prepared before a match, on screens built by the real menu init. Codes 0xD01-0xD10 (edited
// characters) are listed without a class unless a test locks one.
#include "support/menu_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_match.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/play/match_words.h"
#include "tvn2_testing/menu_command_fakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

namespace play = tvn2::play;
using namespace tvn2::menu;
using tvn2_test::NodeSpec;

constexpr std::uint32_t group_list = tvn2::menu::row_halves;

class Groups : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        for (const std::uint32_t s : {19u, 20u}) {
            tables.screen(s, std::vector<NodeSpec>(12));
        }
        tables.screen(31, std::vector<NodeSpec>(17));
        init();
        fakes().install(tvn2_testing::menu_command_fake_table());
        write_u32(sound_request, 0xFFFFFFFFu);
        for (std::uint32_t s : {19u, 20u}) {
            for (std::uint32_t k = 0; k < 12; ++k) {
                write_u16(node_of(s, k) + node::flags, 0);
            }
        }
    }
    // Group g holds these codes.
    void group(std::uint32_t g, const std::vector<std::uint16_t>& codes) {
        for (std::uint32_t i = 0; i < codes.size(); ++i) {
            write_u16(tvn2::character_group_table + 56 * g + 4 * i, codes[i]);
        }
        write_u16(tvn2::character_group_table + 56 * g + 0x20, static_cast<std::uint16_t>(codes.size()));
    }
    // Code 0xDnn needs unlock flag `bit`, which is clear.
    void lock(std::uint16_t code, std::uint8_t slot_in_list, std::uint8_t bit = 0) {
        write_u8(tvn2::character_pair_list + 2 * slot_in_list, static_cast<std::uint8_t>(code - 0xC8E));
        write_u8(tvn2::character_pair_list + 2 * slot_in_list + 1, bit);
    }
    std::uint16_t kind(std::uint32_t k) const { return read_u16(node_of(19, k) + node::kind); }
    std::uint16_t value(std::uint32_t k) const { return read_u16(node_of(19, k) + node::state); }
    std::uint16_t flags(std::uint32_t k) const { return read_u16(node_of(19, k) + node::flags); }
    std::int16_t focus() const { return static_cast<std::int16_t>(read_u16(record(19) + screen::selected)); }
};

TEST_F(Groups, AvailabilityNeedsAListedCodeAndItsUnlockFlag) {
    EXPECT_EQ(v0(func_8014D030, {0xD01}), 0xFFFFFFFFu);
    EXPECT_EQ(v0(func_8014D030, {0x0123}), 0u); // not in the character list
    lock(0xD02, 0);
    EXPECT_EQ(v0(func_8014D030, {0xD02}), 0u);
    EXPECT_EQ(v0(func_8014CFF0_s4, {0}), 0xFFFFFFFFu);
    // The position among a group's available members, 0 when absent.
    group(3, {0xD02, 0xD03, 0xD04});
    EXPECT_EQ(v0(func_8014D1E4, {3, 0xD04}), 1u);
    EXPECT_EQ(v0(func_8014D1E4, {3, 0xD09}), 0u);
    // A group offers a member while one is placeable; in the exchange mode while it has room.
    EXPECT_EQ(v0(func_8014D0E0, {3}), 0xFFFFFFFFu);
    EXPECT_EQ(v0(func_8014D0E0, {4}), 0u);
    write_u32(tvn2::frontend::shell::menu_mode_word, 0x82);
    EXPECT_EQ(v0(func_8014D0E0, {4}), 0xFFFFFFFFu);
    group(4, {0xD02, 0xD02, 0xD02, 0xD02, 0xD02, 0xD02, 0xD02, 0xD02});
    EXPECT_EQ(v0(func_8014D0E0, {4}), 0u);
    // A restored count past the 8 items is taken as 8.
    write_u16(tvn2::character_group_table + 56 * 4 + 0x20, 200);
    write_u16(tvn2::character_group_table + 56 * 4 + 4 * 8, 0xD05); // the bytes past the eighth item
    EXPECT_EQ(v0(func_8014D0E0, {4}), 0u);
}

TEST_F(Groups, ExchangeModeShowsMembersPlacesAndBlanks) {
    write_u32(tvn2::frontend::shell::menu_mode_word, 0x82);
    group(2, {0xD01, 0xD02, 0xD03, 0xD04, 0xD05});
    lock(0xD02, 0);
    lock(0xD04, 1);
    write_u16(page_index, 2);
    write_u32(tvn2::menu::setup::member_record, tvn2::character_group_table + 56 * 2);
    call(func_8014D2C8, {19});
    const std::uint16_t values[] = {0xD01, 0xD03, 0xD05, 0x1003, 0x1004, 0x1005, 0, 0};
    for (std::uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(value(k), values[k]) << k;
    }
    EXPECT_EQ(kind(1), 0x3020u); // item 2 in slot group 0
    EXPECT_EQ(read_u16(node_of(19, 1) + 0x54), 0x00FFu);
    EXPECT_EQ(flags(3) & 0xFu, 0u);
    EXPECT_EQ(flags(6) & 0x1u, 1u);
    EXPECT_EQ(kind(7), 0x3000u);
}

TEST_F(Groups, ChangeStepFocusesTheNearestMemberOrTheGroupNode) {
    group(0, {0xD01, 0xD02});
    write_u16(name_cursor, 5);
    call(func_8014D5E8, {19});
    EXPECT_EQ(focus(), 1); // nodes 2-7 are blank: node 1 is nearest
    EXPECT_EQ(kind(8), 0x3200u);
    EXPECT_EQ(value(8), 0xD02u);
    EXPECT_NE(flags(11) & 0x9u, 0u);
    // Every member locked: no member node, the focus on node 8.
    lock(0xD01, 0);
    lock(0xD02, 1);
    call(func_8014D5E8, {19});
    for (std::uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(value(k), 0u) << k;
        EXPECT_EQ(flags(k) & 1u, 1u) << k;
    }
    EXPECT_EQ(focus(), 8);
}

TEST_F(Groups, GroupListColumnsAndCursor) {
    for (std::uint32_t g = 0; g < 17; ++g) {
        group(g, {static_cast<std::uint16_t>(0xD01 + (g % 16))});
    }
    write_u16(node_of(19, 8) + node::kind, 0x3205);
    write_u16(record(19) + screen::selected, 3);
    call(func_8014D830, {19});
    const std::uint32_t n8 = node_of(19, 8);
    EXPECT_EQ(read_u16(n8 + 0x74), 9u);
    EXPECT_EQ(read_u16(n8 + 0x76), 8u);
    EXPECT_EQ(read_u16(n8 + 0x7A), 5u);
    EXPECT_EQ(read_u16(n8 + 0x78), 3u);
    EXPECT_EQ(focus(), 8);
    EXPECT_EQ(read_u16(group_list + 2 * 16), 16u);
    EXPECT_NE(flags(0) & node::fade_out, 0u);
    EXPECT_EQ(read_u32(sound_request), sound::start);
    // Down moves the cursor; apply takes the group under it.
    write_u16(pad_repeat, button::d_down);
    EXPECT_EQ(v0(func_8014DC70, {19}), 19u);
    call(func_8014D830, {19});
    EXPECT_EQ(read_u16(page_index), 6u);
    EXPECT_EQ(read_u32(tvn2::menu::setup::member_record), tvn2::character_group_table + 56 * 6);
    EXPECT_EQ(kind(8), 0x32C6u);
    EXPECT_EQ(value(0), 0xD07u);
    EXPECT_EQ(flags(0) & node::fade_out, 0u);
    EXPECT_EQ(read_u32(sound_request), sound::member_step);

    // One group: columns 1 and 0; left leaves the cursor at 0, returns -1 and still sounds.
    write_u16(n8 + 0x74, 1);
    write_u16(n8 + 0x76, 0);
    write_u16(n8 + 0x7A, 0);
    write_u32(sound_request, 0xFFFFFFFFu);
    write_u16(pad_repeat, button::d_left);
    EXPECT_EQ(v0(func_8014DC70, {19}), 0xFFFFFFFFu);
    EXPECT_EQ(read_u16(n8 + 0x7A), 0u);
    EXPECT_EQ(read_u32(sound_request), sound::value);
    write_u32(sound_request, 0xFFFFFFFFu);
    write_u16(pad_repeat, 0);
    EXPECT_EQ(v0(func_8014DC70, {19}), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(sound_request), 0xFFFFFFFFu);
}

TEST_F(Groups, ExchangeMovesTwoMembersAndAnUnfoundOneChangesNothing) {
    group(1, {0xD01, 0xD02});
    group(2, {0xD03});
    write_u16(page_index, 2);
    write_u32(tvn2::frontend::shell::menu_mode_word, 0x82);
    const std::uint32_t e = tvn2::frontend::shell::setup_entry_table;
    write_u16(e + 0, 0xD02);  // entry 0: the member of group 1
    write_u16(e + 12, 0xD03); // entry 1: the member of the current group
    write_u32(edit_index, 2);
    write_u16(tvn2::frontend::shell::history_count, 3);
    call(func_8014DE8C, {19});
    EXPECT_EQ(read_u16(tvn2::character_group_table + 56 * 1 + 4), 0xD03u);
    EXPECT_EQ(read_u16(tvn2::character_group_table + 56 * 2), 0xD02u);
    EXPECT_EQ(read_u32(edit_index), 0u);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(e)), -1);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 1u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::menu_mode_word), 0x81u);
    EXPECT_EQ(fakes().calls_to(tvn2::menu::value_editor::via::save_groups).size(), 1u); // saved

    // Fewer than two entries, or a member no group holds: nothing changes.
    for (const std::uint32_t used : {0u, 1u, 2u}) {
        fakes().clear_calls();
        write_u32(edit_index, used);
        write_u16(e + 0, 0xD0F); // in no group
        write_u16(e + 12, 0xD02);
        call(func_8014DD64);
        EXPECT_EQ(read_u32(edit_index), used);
        EXPECT_EQ(read_u16(tvn2::character_group_table + 56 * 2), 0xD02u);
        EXPECT_TRUE(fakes().calls_to(tvn2::menu::value_editor::via::save_groups).empty());
    }
}

// --- Attract demo and match images ---------------------------------------------------------------

TEST_F(Groups, ImagesAfterThePreparedOnesAreEmptyAndLevelsFollowTheOption) {
    write_u16(tvn2::frontend::shell::mode_half, 0x20); // four participants
    const std::int32_t codes[] = {0xD01, -1, 0xD03, 0};
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u32(play::slot_codes + 4 * k, static_cast<std::uint32_t>(codes[k]));
        write_u32(play::slot_variants + 4 * k, k);
    }
    for (std::uint32_t i = 0; i < 40; ++i) {
        write_u16(tvn2::active_ids + 2 * i, 0x1234);
    }
    write_u8(tvn2::menu::setup::option_level, 3);
    write_u8(tvn2::menu::match::level_class_table + 3, 77); // level class 3
    call(func_8014CD98, {0});
    EXPECT_EQ(read_u16(tvn2::active_ids), 0xD01u);
    EXPECT_EQ(read_u8(tvn2::active_variants + 2), 2u);
    EXPECT_EQ(read_u16(tvn2::active_ids + 2), play::no_glyph_code);
    for (std::uint32_t i = 4; i < 40; ++i) {
        EXPECT_EQ(read_u16(tvn2::active_ids + 2 * i), play::no_glyph_code) << i;
        EXPECT_EQ(read_u8(tvn2::active_variants + i), play::no_glyph_variant) << i;
        EXPECT_EQ(read_u8(play::glyph_levels + i), 77u) << i;
    }
    EXPECT_EQ(read_u16(play::slot_levels + 6), 77u);
    // An unlock match whose character has no entry takes the level option too.
    write_u16(tvn2::frontend::shell::mode_half, 0x2020);
    write_u8(tvn2::menu::match::level_class_table + 3, 55);
    call(func_8014BCC8);
    EXPECT_EQ(read_u8(play::glyph_levels), 55u);
    // Format 0x40 with a count past the 40 records builds 40: the record after them is untouched.
    write_u16(tvn2::frontend::shell::mode_half, 0x40);
    write_u32(setup_side_word, 300);
    for (std::uint32_t i = 0; i <= 40; ++i) {
        write_u16(tvn2::active_ids + 2 * i, 0xD01);
    }
    // The bytes after the records, up to the slot levels.
    const std::uint32_t past = tvn2::active_slots + play::glyph_record_bytes * 40;
    const std::uint32_t gap = play::slot_levels - past;
    for (std::uint32_t b = 0; b < gap; ++b) {
        write_u8(past + b, 0xEE);
    }
    call(func_8014CD98, {0});
    for (std::uint32_t b = 0; b < gap; ++b) {
        ASSERT_EQ(read_u8(past + b), 0xEEu) << b;
    }
    EXPECT_EQ(read_u16(tvn2::active_ids + 78), 0xD01u); // every entry is an image of the list
}

TEST_F(Groups, DemoRecordWithAnEmptySlotSucceedsAndFillsTheMatch) {
    write_u8(tvn2::menu::match::demo_group_table + 0, 0); // demo 0: records 0 and 1
    write_u8(tvn2::menu::match::demo_group_table + 1, 2);
    const std::uint8_t records[2][5] = {{0x73, 0, 0x74, 0, 0x21}, {0x73, 0x74, 0, 0, 0x00}};
    for (std::uint32_t r = 0; r < 2; ++r) {
        for (std::uint32_t i = 0; i < 5; ++i) {
            write_u8(tvn2::menu::match::demo_record_table + 5 * r + i, records[r][i]);
        }
    }
    lock(0xD02, 0); // index 0x74: record 1's second byte is locked, record 0 stops at its 0
    for (std::uint32_t seed : {0u, 1u, 10u, 451u}) {
        tvn2_test::seed_random(rdram, seed);
        EXPECT_EQ(v0(func_8014C4A0, {0}), 0u);
        // Record 0 succeeds (its walk ends at byte 1); record 1 fails, so record 0 is used.
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(play::slot_codes)), 0xD01) << seed;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(play::slot_codes + 4)), -1) << seed;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(play::slot_codes + 8)), 0xD02) << seed;
        EXPECT_EQ(read_u32(play::slot_controllers), 0u);
        EXPECT_EQ(read_u8(play::slot_settings), 100u);
        EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half), 0x20u);
        EXPECT_EQ(read_u8(tvn2::play::match_type_byte), 2u);
        EXPECT_EQ(fakes().calls_to(tvn2::fesave::routine::builtin_selection).back().args[0], 17u);
        EXPECT_GE(read_u8(tvn2::play::default_music), 1u);
        EXPECT_LE(read_u8(tvn2::play::default_music), 6u);
    }
    // Six and above play demo 0.
    EXPECT_EQ(v0(func_8014C4A0, {7}), 0u);
}

TEST_F(Groups, SinglesAccompanyingPickGivesUpWhenNothingQualifies) {
    write_u16(tvn2::frontend::shell::mode_half, 0x10);
    write_u32(play::slot_codes, 0xD01);
    write_u32(play::slot_codes + 4, 0xD02);
    write_u32(tvn2::play::match_mode_word, 0x200);
    tvn2_test::seed_random(rdram, 1);
    call(func_8014CD98, {0}); // no partner, no listed code among indexes 1-98: it ends
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(play::slot_codes + 8)), -1);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(play::slot_codes + 12)), -1);
    EXPECT_EQ(read_u16(tvn2::active_ids + 4), 0u);
    EXPECT_EQ(read_u16(tvn2::active_ids + 8), play::no_glyph_code);
}

} // namespace
