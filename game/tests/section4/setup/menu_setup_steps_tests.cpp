// The set-up screens and commands: the start screen's reset, the option list of screen 3, the
// unit distribution of screen 6, the count choice of screen 7, the mode choice and the counts
// applied, the option screens 14 and 15 with the value-edit toggle, and the copy-outs of the
// selection record and the pair, on screens built by the real menu init.
#include "support/menu_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2_testing/menu_command_fakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
using tvn2_test::NodeSpec;

class SetupSteps : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        const std::pair<std::uint32_t, std::uint32_t> screens[] = {
            {1, 8}, {3, 6}, {4, 5}, {6, 6}, {7, 4}, {13, 19}, {14, 10}, {15, 5}, {19, 9}, {20, 9}, {31, 10}};
        for (const auto& [s, count] : screens) {
            std::vector<NodeSpec> nodes(count);
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                nodes[i].x = static_cast<std::int16_t>(20 * i);
                nodes[i].y = static_cast<std::int16_t>(10 * i);
            }
            tables.screen(s, nodes);
        }
        init();
        fakes().install(tvn2_testing::menu_command_fake_table());
        fakes().clear_calls();
    }
    std::uint32_t node(std::uint32_t s, std::uint32_t k) const { return node_of(s, k); }
    std::int16_t s16(std::uint32_t a) const { return static_cast<std::int16_t>(read_u16(a)); }
    std::uint16_t flags(std::uint32_t n) const { return read_u16(n + node::flags); }
    std::int32_t result(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        return static_cast<std::int32_t>(v0(fn, args));
    }
    // The OptionValueTable row of variant v gives it `count` values.
    void value_count(std::uint8_t v, std::uint16_t count) { write_u16(setup::option_values + 10u * v + 2, count); }
    void unlock(std::uint32_t bit) {
        const std::uint32_t at = tvn2::fesave::unlock_flags + bit / 8;
        write_u8(at, static_cast<std::uint8_t>(read_u8(at) | 1u << (bit % 8)));
    }
    // A save image whose user selections unpack to nothing but their slot number (byte 0), and
    // built-in record k whose byte 0 is 100 + k.
    void selection_sources() {
        write_u32(tvn2::fesave::image_pointer, 0x80300000u);
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(tvn2::fesave::selection_descriptors + 4 * k, 0x80310000u); // no fields
        }
        for (std::uint32_t k = 0; k < tvn2::fesave::builtin_selection_count; ++k) {
            write_u8(tvn2::fesave::builtin_selections + tvn2::fesave::selection_bytes * k,
                     static_cast<std::uint8_t>(100 + k));
        }
    }
};

TEST_F(SetupSteps, OptionListMergesANodeIntoTheOneBefore) {
    const std::uint32_t list = tvn2::menu::setup::option_list_table[0]; // the default list
    write_u8(list + 0, 5);
    write_u8(list + 1, 39);
    write_u8(list + 2, 7);
    write_u8(list + 3, 0xFF);
    EXPECT_EQ(v0(func_80143260), 3u);
    EXPECT_EQ(read_u16(node(3, 0) + node::kind), 0x0705u);
    EXPECT_EQ(tvn2::lwf(rdram, node(3, 0) + node::x), 10.0f); // midway between x 0 and 20
    EXPECT_EQ(read_u16(node(3, 1) + node::kind), 0xFFFFu);
    EXPECT_NE(flags(node(3, 1)) & node::off, 0);
    EXPECT_EQ(read_u16(node(3, 2) + node::kind), 0x0707u);
    EXPECT_EQ(tvn2::lwf(rdram, node(3, 2) + node::x), 40.0f);
    for (std::uint32_t k = 3; k < 6; ++k) {
        EXPECT_NE(flags(node(3, k)) & node::off, 0) << k;
    }
    EXPECT_EQ(s16(record(3) + screen::selected), 0);
}

TEST_F(SetupSteps, CountChoiceOfScreenSeven) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u16(node(7, k) + node::home_x, 1); // choosing
    }
    write_u8(node(7, 0) + node::edited, 5);
    write_u16(tvn2::frontend::pad_repeat_masks, button::d_up);
    EXPECT_EQ(v0(func_80143EB4), 7u);
    EXPECT_EQ(read_u8(node(7, 0) + node::edited), 6u);
    EXPECT_EQ(read_u8(node(7, 0) + node::committed), 1u); // folded into 1..5
    EXPECT_EQ(read_u32(sound_request), sound::value);

    // B while choosing leaves; B on a confirmed node returns it to choosing.
    write_u16(tvn2::frontend::pad_repeat_masks, button::b);
    EXPECT_EQ(v0(func_80143EB4), 0x200u);
    write_u16(node(7, 1) + node::home_x, 2);
    write_u16(tvn2::frontend::pad_repeat_masks, 0);
    write_u16(tvn2::frontend::pad_repeat_masks + 2, button::b);
    EXPECT_EQ(v0(func_80143EB4), 7u);
    EXPECT_EQ(read_u16(node(7, 1) + node::home_x), 1u);
    EXPECT_EQ(read_u32(sound_request), sound::back);
    // Nothing while the choice is off.
    write_u16(node(7, 0) + node::home_x, 0);
    EXPECT_EQ(static_cast<std::int32_t>(v0(func_80143EB4)), -1);
}

TEST_F(SetupSteps, ModeChoiceOfAnUnlistedKindStartsModeKindSix) {
    write_u16(tvn2::frontend::shell::mode_half, 3);
    write_u16(record(4) + screen::entered, 1);
    write_u16(node(4, 1) + node::kind, 0x0612);
    EXPECT_EQ(v0(func_80142E90), 2u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half), 0x16u);
    EXPECT_EQ(s16(tvn2::frontend::shell::member_count), 5);
    EXPECT_EQ(s16(tvn2::fesave::roster_member_count), 5);
    // Mode kind 0 always goes back.
    write_u16(tvn2::frontend::shell::mode_half, 0);
    EXPECT_EQ(v0(func_80142E90), 0x200u);
}

TEST_F(SetupSteps, CountsAppliedInModeKindSevenStartTheStageProgression) {
    write_u16(tvn2::frontend::shell::mode_half, 7);
    write_u8(node(7, 0) + node::committed, 7);
    write_u32(tvn2::fesave::stage_word, 0x13);
    EXPECT_EQ(v0(func_80144020_s4), 13u); // the stage screen
    EXPECT_EQ(s16(tvn2::frontend::shell::member_count), 8);
    EXPECT_EQ(s16(tvn2::fesave::roster_member_count), 8);
    EXPECT_EQ(read_u32(tvn2::fesave::stage_word), 0u); // cleared, so the progression started afresh
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(read_u8(tvn2::fesave::member_stage_bytes + i), 15u) << i;
        EXPECT_EQ(read_u8(tvn2::fesave::member_index_map + i), i) << i;
    }
}

TEST_F(SetupSteps, DistributionStartGivesFourEqualGroupsAndLaysOutScreenSix) {
    write_u16(tvn2::frontend::shell::mode_half, 2);
    write_u16(tvn2::fesave::roster_member_count, 10);
    EXPECT_EQ(v0(func_80143A94, {0}), 6u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read_u8(tvn2::play::match::group_sizes + i), 2u) << i;
        EXPECT_EQ(read_u16(node(6, i) + node::kind), 0x6A81u + i) << i;
        EXPECT_EQ(read_u8(node(6, i) + node::edited), 2u) << i;
    }
    EXPECT_EQ(s16(setup::slot_count), 10);
    EXPECT_EQ(read_u16(node(6, 4) + node::kind), 0x6A80u);
    // With a roster of 4 the groups are cleared.
    write_u16(tvn2::fesave::roster_member_count, 4);
    EXPECT_EQ(v0(func_80143A94, {0}), 19u);
    EXPECT_EQ(read_u8(tvn2::play::match::group_sizes), 0u);
}

TEST_F(SetupSteps, UnitsMoveBetweenAGroupAndThePool) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        write_u8(node(6, i) + node::edited, 1);
    }
    write_u8(node(6, 4) + node::edited, 1);
    write_u8(tvn2::frontend::shell::setup_entry_table + 12 * 0 + 3, 1); // group 0 is controller 1's
    write_u16(record(6) + screen::selected, 0);
    write_u16(pad_repeat, button::d_left); // a group at one unit keeps it
    EXPECT_EQ(static_cast<std::int32_t>(v0(func_80143924)), -1);
    write_u16(pad_repeat, button::d_right);
    EXPECT_EQ(v0(func_80143924), 6u);
    EXPECT_EQ(read_u8(node(6, 0) + node::edited), 2u);
    EXPECT_EQ(read_u8(node(6, 4) + node::edited), 0u);
    EXPECT_EQ(flags(node(6, 5)) & 0x0004, 0);                    // no unit left: not marked ready-to-give
    EXPECT_EQ(static_cast<std::int32_t>(v0(func_80143924)), -1); // the pool is empty
}

TEST_F(SetupSteps, ResetKeepsTheNameIndexWhenNoEntryIsAcceptable) {
    write_u16(page_index, 3);
    write_u32(tvn2::play::match_rule_word, 9);
    call(func_80142C3C); // no group offers a member
    EXPECT_EQ(s16(page_index), 3);
    EXPECT_EQ(read_u32(tvn2::menu::setup::member_record), tvn2::character_group_table + 56 * 3);
    EXPECT_EQ(read_u32(tvn2::play::match_rule_word), 0u);

    // The first acceptable entry from the index on, wrapping past entry 16.
    write_u16(page_index, 15);
    write_u16(tvn2::character_group_table + 56 * 0, 0xD01); // group 0 offers an available edited code
    write_u16(tvn2::character_group_table + 56 * 0 + 0x20, 1);
    call(func_80142C3C);
    EXPECT_EQ(s16(page_index), 0);
}

TEST_F(SetupSteps, OptionValueStepWrapsAndMovesBetweenTheColumns) {
    struct Case {
        const char* what;
        std::uint16_t count;
        std::int8_t from;
        std::uint16_t pad;
        std::int8_t to;
    };
    const Case cases[] = {
        {"right from 3", 12, 3, button::d_right, 11},
        {"right from 5 stops at the last", 12, 5, button::d_right, 11},
        {"left from 9", 12, 9, button::d_left, 1},
        {"left in the first column", 12, 4, button::d_left, 4},
        {"up wraps", 3, 0, button::d_up, 2},
        {"C-down wraps", 3, 2, button::c_down, 0},
        {"R raises", 3, 1, button::r, 2},
        {"one column", 8, 2, button::d_right, 2},
    };
    const std::uint32_t n = node(14, 1);
    write_u16(n + node::kind, 0x6205);
    for (const Case& c : cases) {
        value_count(5, c.count);
        write_u8(n + node::edited, static_cast<std::uint8_t>(c.from));
        write_u8(n + node::committed, static_cast<std::uint8_t>(c.from));
        write_u32(sound_request, 0);
        write_u16(pad_repeat, c.pad);
        EXPECT_EQ(result(func_801496EC, {n}), c.to == c.from ? 0 : -1) << c.what;
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(n + node::edited)), c.to) << c.what;
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(n + node::committed)), c.to) << c.what;
        EXPECT_EQ(read_u32(sound_request), c.to == c.from ? 0u : sound::value) << c.what;
    }
    // A node whose level is not 0 is locked.
    write_u16(n + node::bounce, 1);
    write_u16(pad_repeat, button::d_up);
    EXPECT_EQ(result(func_801496EC, {n}), 0);
    EXPECT_EQ(read_u8(n + node::edited), 2u);
}

TEST_F(SetupSteps, ScreenFifteenGridRowsLeaveForNodeFourPastEitherEnd) {
    const std::uint32_t grid = node(15, 3);
    write_u16(record(15) + screen::selected, 3);
    write_u16(grid + 0x74, 7);
    write_u16(pad_repeat, button::d_down);
    EXPECT_EQ(result(func_801492E0), 15);
    EXPECT_EQ(s16(grid + 0x74), -1);
    EXPECT_EQ(s16(record(15) + screen::selected), 4);
    EXPECT_EQ(read_u32(sound_request), sound::value);
    // From node 4, up enters the grid at its last row and down at its first.
    EXPECT_EQ(result(func_801492E0), 15);
    EXPECT_EQ(s16(grid + 0x74), 0);
    EXPECT_EQ(s16(record(15) + screen::selected), 3);
    write_u16(pad_repeat, button::d_up);
    EXPECT_EQ(result(func_801492E0), 15);
    EXPECT_EQ(s16(grid + 0x74), -1);
    EXPECT_EQ(result(func_801492E0), 15);
    EXPECT_EQ(s16(grid + 0x74), 7);
    // Left or right flips the column; nothing pressed changes nothing.
    write_u16(pad_repeat, button::d_left);
    EXPECT_EQ(result(func_801492E0), 15);
    EXPECT_EQ(s16(grid + 0x76), 1);
    EXPECT_EQ(result(func_801492E0), 15);
    EXPECT_EQ(s16(grid + 0x76), 0);
    write_u16(pad_repeat, 0);
    write_u32(sound_request, 0);
    EXPECT_EQ(result(func_801492E0), -1);
    EXPECT_EQ(read_u32(sound_request), 0u);
}

TEST_F(SetupSteps, ScreenFifteenButtonsOpenAndCloseTheGrid) {
    write_u16(node(15, 3) + 0x74, 5);
    write_u16(node(15, 3) + node::flags, node::off);
    EXPECT_EQ(result(func_80149248), 15);
    // The texts of the grid: their block taken and the text words pointed at it.
    const std::uint32_t texts = read_u32(tvn2::menu::screen14_block);
    ASSERT_NE(texts, 0u);
    EXPECT_EQ(read_u32(tvn2::menu::value_editor::option_text_words + 8 * 7 + 4), texts + 33 * 15);
    EXPECT_EQ(read_u16(record(15) + screen::state), 1u);
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_NE(flags(node(15, k)) & node::off, 0) << k;
    }
    const std::uint32_t grid = node(15, 3);
    EXPECT_EQ(read_u16(grid + node::state), 2u);
    EXPECT_EQ(s16(grid + 0x74), 0);
    EXPECT_EQ(s16(grid + 0x76), 0);
    EXPECT_EQ(s16(grid + 0x78), -1);
    EXPECT_EQ(s16(grid + 0x7A), -1);
    EXPECT_EQ(flags(grid) & node::skip_mask, 0);
    EXPECT_EQ(s16(record(15) + screen::selected), 3);

    EXPECT_EQ(result(func_801491F8), 15);
    EXPECT_EQ(read_u16(record(15) + screen::state), 0u);
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(flags(node(15, k)) & node::skip_mask, 0) << k;
    }
    EXPECT_NE(flags(grid) & node::off, 0);
    EXPECT_EQ(s16(record(15) + screen::selected), 0);
}

TEST_F(SetupSteps, ToggleOpensClosesAndClosesAgain) {
    write_u8(tvn2::menu::motion_style(1), 0xFD); // the edit look: level -3, step 7
    write_u8(tvn2::menu::motion_style(1) + 1, 7);
    write_u8(tvn2::menu::motion_style(4), 5); // the normal look: level 5, step 9
    write_u8(tvn2::menu::motion_style(4) + 1, 9);
    write_u16(record(14) + screen::selected, 2);
    const std::uint32_t n = node(14, 2);
    write_u8(n + node::edited, 0xFE);
    write_u16(n + node::flags, 0x00A0);
    call(func_801494CC, {14, 14});
    EXPECT_EQ(read_u16(n + node::state), 1u);
    EXPECT_EQ(s16(tvn2::menu::copied_value), -2); // the value it was opened with
    EXPECT_EQ(tvn2::lwf(rdram, n + node::x), -48.0f);
    EXPECT_EQ(tvn2::lwf(rdram, n + node::y), -36.0f);
    EXPECT_EQ(s16(n + node::scale_base), 1280);
    EXPECT_EQ(s16(n + node::bounce), -3);
    EXPECT_EQ(read_u8(n + node::bounce_step), 7u);
    EXPECT_EQ(flags(n), 0x0010);
    for (std::uint32_t k = 0; k < 10; ++k) {
        EXPECT_EQ((flags(node(14, k)) & node::fade_out) != 0, k != 2) << k;
    }
    call(func_801494CC, {14, 14});
    EXPECT_EQ(read_u16(n + node::state), 2u);
    EXPECT_EQ(s16(n + node::bounce), 5);
    EXPECT_EQ(read_u8(n + node::bounce_step), 9u);
    EXPECT_EQ(flags(n), 0x0050);
    for (std::uint32_t k = 0; k < 10; ++k) {
        EXPECT_EQ(flags(node(14, k)) & node::fade_out, 0) << k;
    }
    // A third call finds the node not at 0 and closes it again.
    call(func_801494CC, {14, 14});
    EXPECT_EQ(read_u16(n + node::state), 2u);
    EXPECT_EQ(flags(node(14, 0)) & node::fade_out, 0);

    // List code 25 on its list node opens nine nodes and keeps the node's place and scale; a code
    // with no list does nothing.
    write_u16(n + node::state, 0);
    write_u16(n + node::kind, 0x510A);
    tvn2::swf(rdram, n + node::x, 12.0f);
    call(func_801494CC, {14, 25});
    EXPECT_EQ(read_u16(n + node::state), 1u);
    EXPECT_EQ(tvn2::lwf(rdram, n + node::x), 12.0f);
    EXPECT_NE(flags(node(14, 8)) & node::fade_out, 0);
    EXPECT_EQ(flags(node(14, 9)) & node::fade_out, 0);
    call(func_801494CC, {14, 16});
    EXPECT_EQ(read_u16(n + node::state), 1u);
}

TEST_F(SetupSteps, ScreenFourteenEntryLoadsTheOptionsAndLaysOutItsButtonsByTheScreenBefore) {
    for (std::uint32_t i = 0; i < 8; ++i) {
        write_u8(tvn2::fesave::option_bytes + i, static_cast<std::uint8_t>(i + 1));
    }
    write_u16(node(14, 2) + node::kind, 0x6200);
    value_count(0x1C, 4);
    // Row 3 (from screen 13): node 7 shown, the lower buttons 1588 over 1587.
    const std::uint32_t row3 = tvn2::menu::setup::option_button_rows + 8 * 3;
    write_u16(row3 + 0, 0x0777);
    write_u16(row3 + 2, 0xF001);
    write_u16(row3 + 4, 1587);
    write_u16(row3 + 6, 0xF002);
    write_u16(history, 0x000D);
    write_u16(tvn2::frontend::shell::history_count, 1);
    call(func_80148E60);
    for (std::uint32_t k = 0; k < 8; ++k) {
        const std::uint32_t n = k < 5 ? node(14, k) : node(15, k - 5);
        EXPECT_EQ(read_u8(n + node::committed), k + 1) << k;
        EXPECT_EQ(read_u8(n + node::edited), k + 1) << k;
        EXPECT_EQ(read_u16(n + node::roll), 64u * (k + 1)) << k;
    }
    EXPECT_NE(flags(node(14, 4)) & node::off, 0); // its unlock bit is clear
    EXPECT_EQ(read_u16(node(14, 2) + node::kind), 0x621Cu);
    EXPECT_EQ(read_u16(node(14, 2) + node::prompt), 0xF4C3u);
    EXPECT_EQ(flags(node(14, 2)), 0x0300);
    EXPECT_EQ(read_u16(node(14, 7) + node::kind), 0x0777u);
    EXPECT_EQ(tvn2::lwf(rdram, node(14, 7) + node::y), 60.0f);
    EXPECT_EQ(tvn2::lwf(rdram, node(14, 5) + node::y), 30.0f);
    EXPECT_EQ(read_u16(node(14, 8) + node::kind), 1588u);
    EXPECT_EQ(tvn2::lwf(rdram, node(14, 8) + node::y), 97.5f);
    EXPECT_EQ(read_u16(node(14, 9) + node::kind), 1587u);
    EXPECT_EQ(read_u16(node(14, 9) + node::prompt), 0xF002u);
    EXPECT_EQ(s16(record(14) + screen::selected), 8);

    // From a screen not listed, row 0: node 7 and node 8 hidden, 1588 alone; the unlocked options.
    unlock(59);
    unlock(58);
    write_u16(history, 0x0005);
    call(func_80148E60);
    EXPECT_EQ(flags(node(14, 4)) & node::skip_mask, 0);
    EXPECT_EQ(read_u16(node(14, 2) + node::kind), 0x621Du);
    EXPECT_EQ(read_u16(node(14, 2) + node::prompt), 0xF4C9u);
    EXPECT_NE(flags(node(14, 7)) & node::off, 0);
    EXPECT_EQ(tvn2::lwf(rdram, node(14, 5) + node::y), 45.0f);
    EXPECT_EQ(read_u16(node(14, 8) + node::kind), 0xFFFFu);
    EXPECT_NE(flags(node(14, 8)) & node::off, 0);
    EXPECT_EQ(read_u16(node(14, 9) + node::kind), 1588u);
    EXPECT_EQ(tvn2::lwf(rdram, node(14, 9) + node::y), 90.0f);
    EXPECT_EQ(s16(record(14) + screen::selected), 9);
}

TEST_F(SetupSteps, OptionWriteBackStoresTheCommittedValuesAndSaves) {
    for (std::uint32_t k = 0; k < 8; ++k) {
        const std::uint32_t n = k < 5 ? node(14, k) : node(15, k - 5);
        write_u8(n + node::committed, static_cast<std::uint8_t>(10 + k));
    }
    fakes().script(tvn2::menu::commands::settings_store, {3});
    EXPECT_EQ(v0(func_80148DC0), 3u);
    for (std::uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(read_u8(tvn2::fesave::option_bytes + k), 10 + k) << k;
    }
    EXPECT_EQ(fakes().calls_to(tvn2::menu::commands::settings_store).size(), 1u);
}

TEST_F(SetupSteps, SelectionRecordByMode) {
    selection_sources();
    // The unlock match table's entry of slot 0's character (index 0x73, code 0xD01): kind 0x25.
    constexpr std::uint32_t unlock_matches = tvn2::menu::progress::unlock_matches;
    write_u32(tvn2::play::slot_codes, 0xD01u);
    const std::uint32_t row = unlock_matches + 4;
    struct Case {
        const char* what;
        std::uint16_t mode;
        std::uint32_t a0;
        std::uint8_t option;  // OptionBytes +9
        std::uint32_t answer; // the table's entry of slot 0, 0 none
        std::uint8_t byte0;   // the record's byte 0 after the step
    };
    const Case cases[] = {
        {"user record 1 after 0", 2, 0, 1, 0, 1},
        {"user record 0 after 1", 2, 0, 0, 0, 0},
        {"group bit", 0x42, 0, 1, 0, 3},
        {"paired bit", 0x22, 0, 1, 0, 2},
        {"kind 11 second stage", 11, 1, 1, 0, 1},
        {"kind 1 first stage: no profile matches", 1, 1, 0, 0, 100 + 14},
        {"kind 1 later stage: nothing", 1, 0, 0, 0, 0xEE},
        {"looked-up row", 0x2002, 0, 0, row, 100 + 21},
        {"no row found", 0x2002, 0, 0, 0, 0xEE},
    };
    for (std::uint8_t k = 0; k < 15; ++k) {
        write_u8(setup::selection_match + 0x10 + k, k); // record number k for profile k
    }
    write_u8(tvn2::frontend::shell::user_record_flags, 0x77); // entry 0's profile byte, in none of the 14 profiles
    for (const Case& c : cases) {
        write_u8(tvn2::fesave::selection_record, 0xEE);
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        write_u8(tvn2::menu::setup::option_team, c.option);
        write_bytes(unlock_matches, {7, 0x74, 0, 0x31, 0, 0, 0, 0});
        if (c.answer != 0) {
            write_bytes(c.answer, {9, 0x73, 0, 0x25});
        }
        call(func_8014982C, {c.a0});
        EXPECT_EQ(read_u8(tvn2::fesave::selection_record), c.byte0) << c.what;
        fakes().reset();
    }
    // The first profile that matches the entry's byte names the record.
    write_u8(setup::selection_match + 3, 0x77);
    write_u8(setup::selection_match + 5, 0x77);
    write_u16(tvn2::frontend::shell::mode_half, 1);
    call(func_8014982C, {1});
    EXPECT_EQ(read_u8(tvn2::fesave::selection_record), 100u + 3);
    // Kind 11's first stage copies the chosen entry's own bytes.
    write_u8(tvn2::frontend::shell::user_record_choice, 2);
    write_u8(tvn2::menu::selection_store + 58 * 2 + 0, 0x31);
    write_u8(tvn2::menu::selection_store + 58 * 2 + 19, 0x32);
    write_u16(tvn2::frontend::shell::mode_half, 11);
    call(func_8014982C, {0});
    EXPECT_EQ(read_u8(tvn2::fesave::selection_record), 0x31u);
    EXPECT_EQ(read_u8(tvn2::fesave::selection_record + 19), 0x32u);
    // A compacted set-up forces bytes 1 and 3 after the saved-set-up paths.
    write_u16(tvn2::frontend::shell::mode_half, 0x1004);
    call(func_8014982C, {0});
    EXPECT_EQ(read_u8(tvn2::fesave::selection_record + 1), 12u);
    EXPECT_EQ(read_u8(tvn2::fesave::selection_record + 3), 4u);
}

TEST_F(SetupSteps, PairCopyMarksAPairThatDiffersFromTheFirstId) {
    constexpr std::uint32_t a = tvn2::menu::progress::character, b = tvn2::menu::progress::side_a,
                            c2 = tvn2::menu::progress::side_b;
    write_u16(tvn2::frontend::shell::mode_half, 0x1022);
    write_u16(tvn2::frontend::shell::member_count, 8);
    write_u16(tvn2::frontend::shell::pair_first, 3);
    write_u16(tvn2::frontend::shell::pair_second, 4);
    write_u16(tvn2::frontend::shell::setup_entry_table + 12 * 6, 9); // paired mode: member 3's first entry is entry 6
    write_u16(tvn2::frontend::shell::setup_entry_table + 12 * 8, 11);
    write_u16(a, 5);
    write_u16(b, 7);
    EXPECT_EQ(v0(func_801467EC), 32u);
    EXPECT_EQ(read_u16(c2), 9u);
    EXPECT_EQ(read_u8(tvn2::menu::progress::paired_result), 3u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half), 0x0022u);
    EXPECT_EQ(read_u16(record(12) + screen::state), 2u);  // screen 12 set up again, no outcome recorded
    EXPECT_EQ(read_u16(record(32) + screen::state), 41u); // event 41 left for screen 32's step

    // A pair whose first id is A marks nothing.
    write_u8(tvn2::menu::progress::paired_result, 0);
    write_u16(tvn2::frontend::shell::setup_entry_table + 12 * 6, 5);
    call(func_801467EC);
    EXPECT_EQ(read_u16(c2), 5u);
    EXPECT_EQ(read_u8(tvn2::menu::progress::paired_result), 0u);

    // With B at 0 both ids are stored; with two members they are the first two participants.
    write_u16(tvn2::frontend::shell::mode_half, 0x0012);
    write_u16(tvn2::frontend::shell::member_count, 2);
    write_u32(tvn2::play::slot_codes, 21);
    write_u32(tvn2::play::slot_codes + 4, 22);
    write_u16(b, 0);
    call(func_801467EC);
    EXPECT_EQ(read_u16(b), 21u);
    EXPECT_EQ(read_u16(c2), 22u);
    EXPECT_EQ(read_u8(tvn2::menu::progress::results), 3u); // single mode's change byte
}

// One bit, 0x20, makes the mode paired for the pair copy: it fetches the ids from the members'
// first entries and marks the paired change byte; without it (a mode with neither bit 0x10 nor
// 0x20) the ids are the members' own entries and the single change byte is marked.
TEST_F(SetupSteps, PairCopyTakesPairedModeFromOneBit) {
    constexpr std::uint32_t a = tvn2::menu::progress::character, b = tvn2::menu::progress::side_a,
                            c2 = tvn2::menu::progress::side_b;
    struct Case {
        std::uint16_t mode;
        std::uint16_t id;
        std::uint32_t marked, unmarked;
    };
    for (const Case c : {Case{0x0002, 31, tvn2::menu::progress::results, tvn2::menu::progress::paired_result},
                         Case{0x0012, 31, tvn2::menu::progress::results, tvn2::menu::progress::paired_result},
                         Case{0x0022, 33, tvn2::menu::progress::paired_result, tvn2::menu::progress::results}}) {
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        write_u16(tvn2::frontend::shell::member_count, 8);
        write_u16(tvn2::frontend::shell::pair_first, 3);
        write_u16(tvn2::frontend::shell::pair_second, 4);
        write_u16(tvn2::frontend::shell::setup_entry_table + 12 * 3, 31); // member 3's own entry
        write_u16(tvn2::frontend::shell::setup_entry_table + 12 * 6, 33); // member 3's first entry when paired
        write_u16(a, 5);
        write_u16(b, 7);
        write_u8(tvn2::menu::progress::results, 0);
        write_u8(tvn2::menu::progress::paired_result, 0);
        call(func_801467EC);
        EXPECT_EQ(read_u16(c2), c.id) << std::hex << c.mode;
        EXPECT_EQ(read_u8(c.marked), 3u) << std::hex << c.mode;
        EXPECT_EQ(read_u8(c.unmarked), 0u) << std::hex << c.mode;
    }
}

TEST_F(SetupSteps, SelectionTestByPattern) {
    struct Case {
        const char* what;
        std::uint16_t mode;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes;
        std::int32_t result;
    };
    const Case cases[] = {
        {"single kind 1", 0x10, {{0, 1}, {2, 7}, {5, 1}, {14, 4}, {16, 4}}, -1},
        {"single kind 1, byte 9 at 1", 0x10, {{0, 1}, {2, 7}, {5, 1}, {9, 1}, {14, 4}, {16, 4}}, 0},
        {"single kind 1 skips the second test", 0x10, {{0, 1}, {1, 12}, {3, 2}, {4, 1}, {5, 1}, {6, 1}}, 0},
        {"second test", 0, {{1, 12}, {3, 2}, {4, 1}, {5, 1}, {6, 1}}, -1},
        {"second test, byte 3 at 1", 0, {{1, 12}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}, 0},
        {"second test with bit 0x40", 0x40, {{3, 1}, {4, 1}, {5, 1}, {6, 1}}, -1},
        {"bit 0x40, byte 3 at 0", 0x40, {{1, 12}, {4, 1}, {5, 1}, {6, 1}}, 0},
    };
    const std::uint32_t rec = 0x80330000u;
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < 20; ++i) {
            write_u8(rec + i, 0);
        }
        for (const auto& [i, v] : c.bytes) {
            write_u8(rec + i, v);
        }
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        EXPECT_EQ(result(func_801493E0, {rec}), c.result) << c.what;
    }
}

} // namespace
