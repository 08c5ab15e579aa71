// The first set-up screens and commands: the start screen's reset, the option list of screen 3,
// the unit distribution of screen 6, the count choice of screen 7, the mode choice and the counts
// applied, on screens built by the real menu init.
#include "support/menu_fixture.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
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
        const std::pair<std::uint32_t, std::uint32_t> screens[] = {{1, 8}, {3, 6}, {4, 5}, {6, 6}, {7, 4},
                                                                   {13, 19}, {19, 9}, {20, 9}, {31, 10}};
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
};

TEST_F(SetupSteps, OptionListMergesANodeIntoTheOneBefore) {
    const std::uint32_t list = 0x80170678u; // the default list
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
    write_u16(0x8011928Cu, button::d_up);
    EXPECT_EQ(v0(func_80143EB4), 7u);
    EXPECT_EQ(read_u8(node(7, 0) + node::edited), 6u);
    EXPECT_EQ(read_u8(node(7, 0) + node::committed), 1u); // folded into 1..5
    EXPECT_EQ(read_u32(sound_request), sound::value);

    // B while choosing leaves; B on a confirmed node returns it to choosing.
    write_u16(0x8011928Cu, button::b);
    EXPECT_EQ(v0(func_80143EB4), 0x200u);
    write_u16(node(7, 1) + node::home_x, 2);
    write_u16(0x8011928Cu, 0);
    write_u16(0x8011928Eu, button::b);
    EXPECT_EQ(v0(func_80143EB4), 7u);
    EXPECT_EQ(read_u16(node(7, 1) + node::home_x), 1u);
    EXPECT_EQ(read_u32(sound_request), sound::back);
    // Nothing while the choice is off.
    write_u16(node(7, 0) + node::home_x, 0);
    EXPECT_EQ(static_cast<std::int32_t>(v0(func_80143EB4)), -1);
}

TEST_F(SetupSteps, ModeChoiceOfAnUnlistedKindStartsModeKindSix) {
    write_u16(mode_half, 3);
    write_u16(record(4) + screen::entered, 1);
    write_u16(node(4, 1) + node::kind, 0x0612);
    EXPECT_EQ(v0(func_80142E90), 2u);
    EXPECT_EQ(read_u16(mode_half), 0x16u);
    EXPECT_EQ(s16(setup::member_count), 5);
    EXPECT_EQ(s16(setup::roster_count), 5);
    // Mode kind 0 always goes back.
    write_u16(mode_half, 0);
    EXPECT_EQ(v0(func_80142E90), 0x200u);
}

TEST_F(SetupSteps, CountsAppliedInModeKindSevenStartTheStageProgression) {
    write_u16(mode_half, 7);
    write_u8(node(7, 0) + node::committed, 7);
    write_u32(setup::stage_word, 0x13);
    EXPECT_EQ(v0(func_80144020_s4), 13u); // the stage screen
    EXPECT_EQ(s16(setup::member_count), 8);
    EXPECT_EQ(s16(setup::roster_count), 8);
    EXPECT_EQ(read_u32(setup::stage_word), 0u); // cleared, so the progression started afresh
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(read_u8(setup::member_stage_bytes + i), 15u) << i;
        EXPECT_EQ(read_u8(setup::member_index_map + i), i) << i;
    }
}

TEST_F(SetupSteps, DistributionStartGivesFourEqualGroupsAndLaysOutScreenSix) {
    write_u16(mode_half, 2);
    write_u16(setup::roster_count, 10);
    EXPECT_EQ(v0(func_80143A94, {0}), 6u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read_u8(roster_sizes + i), 2u) << i;
        EXPECT_EQ(read_u16(node(6, i) + node::kind), 0x6A81u + i) << i;
        EXPECT_EQ(read_u8(node(6, i) + node::edited), 2u) << i;
    }
    EXPECT_EQ(s16(setup::slot_count), 10);
    EXPECT_EQ(read_u16(node(6, 4) + node::kind), 0x6A80u);
    // With a roster of 4 the groups are cleared.
    write_u16(setup::roster_count, 4);
    EXPECT_EQ(v0(func_80143A94, {0}), 19u);
    EXPECT_EQ(read_u8(roster_sizes), 0u);
}

TEST_F(SetupSteps, UnitsMoveBetweenAGroupAndThePool) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        write_u8(node(6, i) + node::edited, 1);
    }
    write_u8(node(6, 4) + node::edited, 1);
    write_u8(setup::entry_table + 12 * 0 + 3, 1); // group 0 is controller 1's
    write_u16(record(6) + screen::selected, 0);
    write_u16(pad_repeat, button::d_left); // a group at one unit keeps it
    EXPECT_EQ(static_cast<std::int32_t>(v0(func_80143924)), -1);
    write_u16(pad_repeat, button::d_right);
    EXPECT_EQ(v0(func_80143924), 6u);
    EXPECT_EQ(read_u8(node(6, 0) + node::edited), 2u);
    EXPECT_EQ(read_u8(node(6, 4) + node::edited), 0u);
    EXPECT_EQ(flags(node(6, 5)) & 0x0004, 0); // no unit left: not marked ready-to-give
    EXPECT_EQ(static_cast<std::int32_t>(v0(func_80143924)), -1); // the pool is empty
}

TEST_F(SetupSteps, ResetKeepsTheNameIndexWhenNoEntryIsAcceptable) {
    write_u16(page_index, 3);
    write_u32(main_flag_word, 9);
    call(func_80142C3C); // no group offers a member
    EXPECT_EQ(s16(page_index), 3);
    EXPECT_EQ(read_u32(member_record), setup::name_table + 56 * 3);
    EXPECT_EQ(read_u32(main_flag_word), 0u);

    // The first acceptable entry from the index on, wrapping past entry 16.
    write_u16(page_index, 15);
    write_u16(setup::name_table + 56 * 0, 0xD01); // group 0 offers an available edited code
    write_u16(setup::name_table + 56 * 0 + 0x20, 1);
    call(func_80142C3C);
    EXPECT_EQ(s16(page_index), 0);
}

} // namespace
