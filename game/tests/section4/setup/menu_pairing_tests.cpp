// Pairing the members of a set-up: the stage progression, the pairing set-up with its three
// layouts of screen 8, the first pairing and the pairing cursor, the compaction, and the stage
// screen's layout and greying, on screens built by the real menu init.
#include "support/menu_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/play/match_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
using tvn2_test::NodeSpec;
namespace st = tvn2::menu::setup::state;

// The layout constants are doubles, hence the stride of 8 bytes.
constexpr std::uint32_t layout_constant(std::uint32_t k) {
    return setup::pairing_layout + 8 * k;
}

// Fixture for the pairing functions on screens 8, 13 and 31. Tests set the counts, mode and
// pairing entries in guest memory, call one function by its address and compare the nodes and
// state words it leaves. Tests that call restart() and need the screens run build() again.
class Pairing : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        build();
    }
    // Screens 8, 13 and 31 with the nodes the steps address, built by the real init.
    void build() {
        for (const auto& [s, count] : {std::pair{8u, 23u}, std::pair{13u, 19u}, std::pair{31u, 10u}}) {
            std::vector<NodeSpec> nodes(count);
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                // Each node gets its own position, so a later coordinate can be traced to its
                // node: x = 10 * i, y = 100 + i.
                nodes[i].x = static_cast<std::int16_t>(10 * i);
                nodes[i].y = static_cast<std::int16_t>(100 + i);
                if (s == 8) {
                    // Nodes 1 to 16 are the member places and carry command 1088, the one the swap
                    // test sends. Nodes from 20 on carry 1087.
                    nodes[i].action = i >= 1 && i <= 16 ? 1088 : i >= 20 ? 1087 : 0;
                }
            }
            tables.screen(s, nodes);
        }
        init();
        // Calls recorded by the fakes during init are dropped, so a test sees just its own.
        fakes().clear_calls();
        // The eleven constants become 1.0 to 11.0. Distinct values make it visible which one went
        // into a coordinate, such as the y offset 4.0 of the all-pairs layout.
        for (std::uint32_t k = 0; k < 11; ++k) {
            tvn2::sdf(rdram, layout_constant(k), 1.0 + k);
        }
    }
    void members(std::int16_t n) { write_u16(tvn2::frontend::shell::member_count, static_cast<std::uint16_t>(n)); }
    // The roster count is separate from the member count. In the two-group mode it gives the size
    // of the second group.
    void roster(std::int16_t n) { write_u16(tvn2::fesave::roster_member_count, static_cast<std::uint16_t>(n)); }
    std::uint32_t pairing(std::uint32_t i) const {
        return tvn2::frontend::shell::pairing_table + setup::pairing_bytes * i;
    }
    // Read as signed because -1 marks an empty entry.
    std::int8_t first(std::uint32_t i) const { return static_cast<std::int8_t>(read_u8(pairing(i) + 6)); }
    std::int8_t second(std::uint32_t i) const { return static_cast<std::int8_t>(read_u8(pairing(i) + 7)); }
    // Bytes 6 and 7 of an entry are its two members and byte 3 is the outcome, where 0 means the
    // pairing is still open.
    void set_pair(std::uint32_t i, std::int8_t a, std::int8_t b, std::uint8_t outcome = 0) {
        write_u8(pairing(i) + 6, static_cast<std::uint8_t>(a));
        write_u8(pairing(i) + 7, static_cast<std::uint8_t>(b));
        write_u8(pairing(i) + 3, outcome);
    }
    std::int16_t s16(std::uint32_t a) const { return static_cast<std::int16_t>(read_u16(a)); }
    std::int32_t s32(std::uint32_t a) const { return static_cast<std::int32_t>(read_u32(a)); }
    std::uint32_t n8(std::uint32_t k) const { return node_of(8, k); }
    std::uint32_t n13(std::uint32_t k) const { return node_of(13, k); }
    float x_of(std::uint32_t n) const { return tvn2::lwf(rdram, n + node::x); }
    float y_of(std::uint32_t n) const { return tvn2::lwf(rdram, n + node::y); }
    std::uint16_t flags(std::uint32_t n) const { return read_u16(n + node::flags); }
    std::uint16_t kind(std::uint32_t n) const { return read_u16(n + node::kind); }
};

TEST_F(Pairing, StageProgressionByStageCode) {
    struct Case {
        const char* name;
        std::uint32_t code;
        std::vector<std::uint8_t> stages;
        std::int16_t count, pair_first, pair_second;
        std::uint32_t word_after;
    };
    // In these rows code 0x12 picks the members at stage 4 and code 0x11 the first two at stage 2.
    // {4, 2, 4, 15} thus gives members 0 and 2. When too few are found, the stage word closes to
    // 0x40 and the pair becomes -1, -1.
    const Case cases[] = {
        {"pick two", 0x12, {4, 2, 4, 15}, 2, 0, 2, 0x12},
        {"pick one", 0x12, {2, 4, 6, 15}, 1, 7, 7, 0x12},
        {"pick none closes", 0x12, {2, 11, 13, 12}, 2, -1, -1, 0x40},
        {"pair the first two", 0x11, {2, 2, 15, 2}, 2, 0, 1, 0x11},
        {"pair alone closes", 0x11, {2, 4, 15, 6}, 2, -1, -1, 0x40},
        {"all", 0x10, {2, 4, 6, 8}, 4, 7, 7, 0x10},
    };
    for (const Case& c : cases) {
        restart();
        // No row expects a count of 9, so the assertion below proves that the count was written.
        members(9);
        roster(static_cast<std::int16_t>(c.stages.size()));
        // 7 is a marker: rows that expect 7, 7 require the pair to be left untouched, while a
        // closed stage must write -1.
        write_u16(tvn2::frontend::shell::pair_first, 7);
        write_u16(tvn2::frontend::shell::pair_second, 7);
        write_u32(tvn2::fesave::stage_word, c.code);
        for (std::size_t i = 0; i < c.stages.size(); ++i) {
            write_u8(tvn2::fesave::member_stage_bytes + static_cast<std::uint32_t>(i), c.stages[i]);
            write_u16(setup::member_entry_copy + 24 * static_cast<std::uint32_t>(i),
                      static_cast<std::uint16_t>(100 + i));
        }
        call(func_80144420);
        EXPECT_EQ(s16(tvn2::frontend::shell::member_count), c.count) << c.name;
        EXPECT_EQ(s16(tvn2::frontend::shell::pair_first), c.pair_first) << c.name;
        EXPECT_EQ(s16(tvn2::frontend::shell::pair_second), c.pair_second) << c.name;
        EXPECT_EQ(read_u32(tvn2::fesave::stage_word), c.word_after) << c.name;
    }
    // Closing turns 11-13 into 14 and leaves 15 and the even levels.
    restart();
    roster(4);
    // No member is at stage 4, so code 0x12 closes the stage as in the third row above.
    write_u32(tvn2::fesave::stage_word, 0x12);
    for (std::uint8_t i = 0; i < 4; ++i) {
        write_u8(tvn2::fesave::member_stage_bytes + i, std::vector<std::uint8_t>{11, 12, 13, 15}[i]);
    }
    call(func_80144420);
    EXPECT_EQ(read_u8(tvn2::fesave::member_stage_bytes + 0), 14u);
    EXPECT_EQ(read_u8(tvn2::fesave::member_stage_bytes + 2), 14u);
    EXPECT_EQ(read_u8(tvn2::fesave::member_stage_bytes + 3), 15u);
}

TEST_F(Pairing, PickOfTheWholeRosterStopsAtSixteenMembers) {
    // Code 0x10 takes the whole roster, but the index map has room for 16 one-byte entries.
    // Without the limit, members 16 to 39 would be written over the guard word behind it.
    roster(40);
    write_u32(tvn2::fesave::stage_word, 0x10);
    write_u32(tvn2::fesave::member_index_map + 16, 0xA5A5A5A5u); // the bytes after the map
    call(func_80144420);
    EXPECT_EQ(s16(tvn2::frontend::shell::member_count), 16);
    EXPECT_EQ(read_u32(tvn2::fesave::member_index_map + 16), 0xA5A5A5A5u);
    EXPECT_EQ(read_u8(tvn2::fesave::member_index_map + 15), 15u);
}

TEST_F(Pairing, BracketOfNineMembersInTwoColumns) {
    write_u16(tvn2::frontend::shell::mode_half, 2);
    members(9);
    call(func_80145CF8);
    // Nine members split into 5 and 4, the odd one going to the first column.
    EXPECT_EQ(read_u32(setup::pairing_state + st::first_column), 5u);
    EXPECT_EQ(read_u32(setup::pairing_state + st::second_column), 4u);
    EXPECT_EQ(s16(setup::pairing_scroll), 360);
    // Rows are 16 apart and both columns are centred on y = 24: (-8 + 56) / 2 and (0 + 48) / 2.
    const std::vector<float> ys0 = {-8, 8, 24, 40, 56}, ys1 = {0, 16, 32, 48};
    for (std::uint32_t r = 0; r < 5; ++r) {
        EXPECT_EQ(y_of(n8(1 + r)), ys0[r]) << r;
        EXPECT_EQ(kind(n8(1 + r)), 0x1360 + r) << r;
        // The scroll of 360 is added to the node's home x, so node 1 ends at 370.
        EXPECT_EQ(x_of(n8(1 + r)), 360.0f + 10.0f * static_cast<float>(1 + r)) << r;
    }
    for (std::uint32_t r = 0; r < 4; ++r) {
        // The second column starts at node 9 however short the first one is. Its members continue
        // the numbering, so node 9 shows member 5.
        EXPECT_EQ(y_of(n8(9 + r)), ys1[r]) << r;
        EXPECT_EQ(kind(n8(9 + r)), 0x1300 + 5 + r + 0x80 + 0x60) << r;
    }
    // Places beyond a column's length lose their kind and are switched off, in the gap between the
    // columns as well as at the end.
    for (const std::uint32_t k : {6u, 7u, 8u, 13u, 14u, 15u, 16u}) {
        EXPECT_EQ(kind(n8(k)), 0u) << k;
        EXPECT_NE(flags(n8(k)) & node::off, 0) << k;
    }
    // The resets after the table, and the button row of the mode.
    EXPECT_EQ(s32(setup::pairing_state + st::current), -1);
    EXPECT_EQ(s16(tvn2::frontend::shell::pair_first), -1);
    EXPECT_EQ(s16(record(8) + screen::selected), 20);
    EXPECT_EQ(s16(setup::button_row_code), 130);
    // Entry 15 is checked because the table is cleared well past the entries that nine members
    // need.
    EXPECT_EQ(first(15), -1);
}

TEST_F(Pairing, AllPairsLayoutByMemberCount) {
    write_u16(tvn2::frontend::shell::mode_half, 4);
    // g is the vertical shift for short lists: four members give 28, which is 7 for each one short
    // of eight, while eight and nine both give 0.
    for (const auto& [n, g] : {std::pair{8, 0}, std::pair{4, 28}, std::pair{9, 0}}) {
        restart();
        build();
        write_u16(tvn2::frontend::shell::mode_half, 4);
        members(static_cast<std::int16_t>(n));
        call(func_80145CF8);
        EXPECT_EQ(read_u32(setup::pairing_state + st::kind), 1u) << n;
        EXPECT_EQ(y_of(n8(0)), static_cast<float>(g) + 4.0f) << n; // g + the all-pairs layout's y offset
        // Node 17 follows the last column up to seven members, so four give 3 + 56 = 59. Above
        // seven it stays at 82.
        EXPECT_EQ(x_of(n8(17)), n > 7 ? 82.0f : 3.0f + 14.0f * static_cast<float>(n)) << n;
        // Of the three counts, only nine shows node 19. With eight or four it is switched off.
        if (n == 9) {
            EXPECT_EQ(read_u16(n8(19) + node::state), 2312u);
            EXPECT_EQ(kind(n8(19)), 0x0C00u);
        } else {
            EXPECT_NE(flags(n8(19)) & node::off, 0) << n;
        }
        // The pair (0, 1) has its entry by the triangular index (T[0] + 1).
        EXPECT_EQ(first(1), 0) << n;
        EXPECT_EQ(second(1), 1) << n;
    }
}

TEST_F(Pairing, TwoGroupsOfThreeAndTwo) {
    write_u16(tvn2::frontend::shell::mode_half, 6);
    members(3);
    roster(2);
    call(func_80145CF8);
    EXPECT_EQ(read_u32(setup::pairing_state + st::kind), 2u);
    for (std::uint32_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(kind(n8(k)), 0x1320 + (k - 1)) << k;
    }
    EXPECT_EQ(kind(n8(4)), 0u);
    // The second group starts at node 6 and its members are numbered from 5, whatever the size of
    // the first group. That is why the first pairing below is 0 and 5.
    EXPECT_EQ(kind(n8(6)), 0x13A5u);
    EXPECT_EQ(kind(n8(7)), 0x13A6u);
    for (std::uint32_t k = 8; k <= 16; ++k) {
        EXPECT_NE(flags(n8(k)) & node::off, 0) << k;
    }
    EXPECT_EQ(s16(setup::button_row_code), 132);
    // The set-up leaves the table empty. Entry 0 is filled only by the separate first-pairing
    // call.
    for (std::uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(first(i), -1) << i;
    }
    // The first pairing makes entry 0 the pair of members 0 and 5.
    EXPECT_EQ(v0(func_80146340), 8u);
    EXPECT_EQ(first(0), 0);
    EXPECT_EQ(second(0), 5);
    EXPECT_EQ(s16(tvn2::frontend::shell::pair_second), 5);
    EXPECT_EQ(read_u32(setup::pairing_state + st::phase), 1u);
}

TEST_F(Pairing, CompactionWithNoStateKeptGoesToPlayWithThePairZeroOne) {
    members(5);
    write_u32(tvn2::frontend::shell::argument_b, 3);
    const std::uint32_t list = 0x80500000u;
    // A list entry is two bytes, a state and a member number. All five have state 1 and none is
    // kept, so the member count falls to 0 and the pair defaults to 0 and 1.
    for (std::uint32_t i = 0; i < 5; ++i) {
        write_u8(list + 2 * i, 1);
        write_u8(list + 2 * i + 1, static_cast<std::uint8_t>(i));
    }
    EXPECT_EQ(v0(func_80146584, {0, list}), 18u);
    EXPECT_EQ(s16(tvn2::frontend::shell::member_count), 0);
    EXPECT_EQ(s16(tvn2::frontend::shell::pair_first), 0);
    EXPECT_EQ(s16(tvn2::frontend::shell::pair_second), 1);
    EXPECT_NE(read_u16(tvn2::frontend::shell::mode_half) & 0x1000u, 0u);
    // The slots are filled and the match words composed.
    EXPECT_EQ(read_u8(tvn2::play::slot_settings), 255u);
    EXPECT_NE(read_u32(tvn2::play::match_rule_word), 0u);
}

TEST_F(Pairing, PairingCursorWrapsAndEndsWithoutAnAcceptableEntry) {
    members(4);
    // A first column of 2 puts members 0 and 1 in column 0 and members 2 and 3 in column 1.
    write_u32(setup::pairing_state + st::first_column, 2);
    // Entry 0 is already decided, entries 1 and 2 are open, and entry 2 pairs members from
    // different columns.
    set_pair(0, 0, 1, 1), set_pair(1, 2, 3), set_pair(2, 0, 2);
    write_u32(setup::pairing_state + st::current, 2);
    // Argument 1 steps forward without regard to the outcome, so the decided entry 0 is accepted.
    // The result tells the column: -1 for column 0, 1 for column 1.
    EXPECT_EQ(static_cast<std::int32_t>(v0(func_80146A78, {1})), -1); // wraps to entry 0: both in column 0
    EXPECT_EQ(s32(setup::pairing_state + st::current), 0);
    // Argument 2 starts from the beginning and takes the first open entry, so entry 0 is passed
    // over.
    EXPECT_EQ(v0(func_80146A78, {2}), 1u); // first open: entry 1, both in column 1
    EXPECT_EQ(s32(setup::pairing_state + st::current), 1);
    EXPECT_EQ(s16(tvn2::frontend::shell::pair_first), 2);
    // No entry open: the walk ends and keeps the current entry (-1 after a0 = 2).
    set_pair(1, 2, 3, 2), set_pair(2, 0, 2, 3);
    EXPECT_EQ(v0(func_80146A78, {2}), 0u);
    EXPECT_EQ(s32(setup::pairing_state + st::current), -1);
    // With one member there is no entry at all.
    members(1);
    // From -1 a step in either direction must return and leave -1. A walk that waited for an entry
    // to turn up would not end here.
    write_u32(setup::pairing_state + st::current, 0xFFFFFFFFu);
    v0(func_80146A78, {1});
    v0(func_80146A78, {0xFFFFFFFFu});
    EXPECT_EQ(s32(setup::pairing_state + st::current), -1);
}

TEST_F(Pairing, NextOpenPairOfTheLeastPlayedMember) {
    members(3);
    // Pairs (0, 1) is entry 1, (0, 2) entry 2, (1, 2) entry 3 by the zero triangular table.
    write_u8(tvn2::fesave::pair_index_table + 1, 1);
    // An entry's index is T[a] + b, so with T[1] = 1 the pair (1, 2) is entry 3. With T[1] = 0 it
    // would share entry 2 with (0, 2).
    set_pair(1, 0, 1, 1);
    set_pair(2, 0, 2, 0);
    set_pair(3, 1, 2, 0);
    // Member 2 has played least (only itself) and comes first, member 1 next: the pair (2, 1).
    EXPECT_EQ(v0(func_80145278), 3u);
    // Any nonzero outcome closes an entry, here 1 and 3. With no pair left open the result is -1.
    set_pair(2, 0, 2, 1), set_pair(3, 1, 2, 3);
    EXPECT_EQ(static_cast<std::int32_t>(v0(func_80145278)), -1);
}

TEST_F(Pairing, StageScreenListsByStageValueThenMemberNumber) {
    roster(2);
    write_u32(tvn2::fesave::stage_word, 0x10);
    write_u8(tvn2::fesave::member_stage_bytes + 0, 4);
    write_u8(tvn2::fesave::member_stage_bytes + 1, 2);
    EXPECT_EQ(v0(func_801449BC), 13u);
    // The low digits of the kind are the member number: member 1 at stage 2 is listed before
    // member 0 at stage 4.
    EXPECT_EQ(kind(n13(0)), 0x6701u);
    EXPECT_EQ(kind(n13(1)), 0x6700u);
    EXPECT_NE(flags(n13(2)) & node::off, 0);
    EXPECT_EQ(s16(record(13) + screen::selected), 17); // bit 0x10
}

TEST_F(Pairing, GreyingKeepsOnlyTheStagesInTheGroupsRange) {
    // The five stages expected to be greyed come first, so k < 5 is the whole expectation. Both
    // bounds, 2 and 6, stay selectable. Stage 3 is greyed although it lies between them, so the
    // range alone does not decide.
    const std::vector<std::uint8_t> stages = {3, 0, 1, 7, 9, 2, 4, 5, 6};
    roster(static_cast<std::int16_t>(stages.size()));
    // Each group has two bytes, its low and high bound, so group 3 starts at offset 6.
    write_u8(setup::stage_group_ranges + 6, 2);
    write_u8(setup::stage_group_ranges + 7, 6);
    for (std::uint32_t k = 0; k < stages.size(); ++k) {
        write_u8(tvn2::fesave::member_stage_bytes + k, stages[k]);
        write_u16(n13(k) + node::kind, static_cast<std::uint16_t>(0x6700 + k));
    }
    call(func_80144F20, {3});
    for (std::uint32_t k = 0; k < stages.size(); ++k) {
        EXPECT_EQ((flags(n13(k)) & 0x0008) != 0, k < 5) << "stage " << int(stages[k]);
    }
}

TEST_F(Pairing, SwapOfTwoMembersRunsTwelveFrames) {
    write_u16(tvn2::frontend::shell::mode_half, 2);
    members(4);
    call(func_80145CF8);
    const std::uint32_t a = n8(1), b = n8(3); // members 0 and 2
    // The distances 120 and 24 divide evenly by 12 frames into steps of 10 and 2, so the floats
    // can be compared exactly.
    tvn2::swf(rdram, a + node::x, 0.0f), tvn2::swf(rdram, a + node::y, 0.0f);
    tvn2::swf(rdram, b + node::x, 120.0f), tvn2::swf(rdram, b + node::y, 24.0f);
    write_u16(tvn2::frontend::shell::history_count, 1);
    write_u16(record(8) + screen::selected, 1);
    EXPECT_EQ(v0(func_80148498, {1088}), 8u); // member 0 picked
    // The first command only marks a member. The same command on a second member starts the swap.
    write_u16(record(8) + screen::selected, 3);
    EXPECT_EQ(v0(func_80148498, {1088}), 8u); // member 2: the swap starts
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 0u);
    EXPECT_EQ(read_u32(setup::swap::frames_left), 12u);
    call(func_80147FD8, {0});
    EXPECT_EQ(x_of(a), 10.0f); // 1/12 of the way to the partner
    EXPECT_EQ(y_of(a), 2.0f);
    EXPECT_EQ(x_of(b), 110.0f);
    // Ten more calls bring the count to frame 11 and leave one frame, which is checked on its own.
    for (int f = 2; f < 12; ++f) {
        call(func_80147FD8, {0});
    }
    EXPECT_EQ(read_u32(setup::swap::frames_left), 1u);
    call(func_80147FD8, {0}); // frame 12 completes it: both back at their places, entries exchanged
    EXPECT_EQ(read_u32(setup::swap::frames_left), 0u);
    // The nodes return to their own places because the swap exchanges the entries behind them, not
    // the nodes themselves.
    EXPECT_EQ(x_of(a), 0.0f);
    EXPECT_EQ(x_of(b), 120.0f);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(setup::swap::first)), -1);
}

TEST_F(Pairing, BracketInputMovesBetweenColumnsWithLAndR) {
    write_u16(tvn2::frontend::shell::mode_half, 2);
    members(9);
    call(func_80145CF8);
    // Member 2 stands on node 3. R keeps the row and changes the column: member 5 + 2 = 7 on node
    // 9 + 2 = 11.
    write_u16(tvn2::frontend::shell::pair_first, 2);
    write_u16(record(8) + screen::selected, 3);
    write_u16(pad_repeat, button::r);
    EXPECT_EQ(v0(func_801470F8, {button::r}), 8u);
    EXPECT_EQ(s16(tvn2::frontend::shell::pair_first), 7);
    EXPECT_EQ(s16(record(8) + screen::selected), 11);
}

TEST_F(Pairing, AllPairsChoicePassesOverTheEqualPair) {
    write_u16(tvn2::frontend::shell::mode_half, 4);
    members(5);
    // The index table has to be filled before func_80145CF8, which places each pair at T[a] + b.
    // For example (1, 2) goes to 4 + 2 = 6.
    write_u8(tvn2::fesave::pair_index_table + 1, 4), write_u8(tvn2::fesave::pair_index_table + 2, 7),
        write_u8(tvn2::fesave::pair_index_table + 3, 9);
    call(func_80145CF8);
    write_u32(setup::pairing_state + setup::state::current, 0);
    write_u16(n8(1) + node::flags, 0x0008);
    write_u16(record(8) + screen::selected, 20);
    write_u16(n8(20) + node::kind, 0x0700);
    // From the pair (2, 3), C-left lowers the second member to 2, which equals the first, and so
    // moves on to 1.
    write_u16(tvn2::frontend::shell::pair_first, 2);
    write_u16(tvn2::frontend::shell::pair_second, 3);
    EXPECT_EQ(v0(func_80146D7C, {button::c_left}), 8u);
    EXPECT_EQ(s16(tvn2::frontend::shell::pair_second), 1);               // 2 is passed over
    // The entry is looked up with the smaller member first, so the pair (2, 1) uses T[1] and not
    // T[2].
    EXPECT_EQ(s32(setup::pairing_state + setup::state::current), 4 + 2); // T[1] + 2
}

TEST_F(Pairing, ScreenStepOnANodeItCannotLeaveEndsTheFrame) {
    write_u16(tvn2::frontend::shell::mode_half, 2);
    members(4);
    call(func_80145CF8);
    write_u16(record(8) + screen::selected, 1);
    write_u16(n8(1) + node::flags, 0x0008); // not selectable, and no key moves the cursor
    write_u16(tvn2::frontend::shell::pair_first, 0);
    write_u16(pad_repeat, 0);
    // The call has to return although the cursor stands on a node that cannot be selected and no
    // key is there to move it.
    call(func_80147FD8, {0});
    EXPECT_EQ(s16(record(8) + screen::selected), 1);
}

TEST_F(Pairing, CommandStepConfirmsAndWritesTheEntryBytes) {
    write_u16(tvn2::frontend::shell::mode_half, 4);
    members(3);
    for (std::uint32_t k = 0; k < 3; ++k) {
        write_u16(n8(1 + k) + node::kind, static_cast<std::uint16_t>(0x1360 + k));
        // Options 3 and 1 are both stored as 1 and 0 stays 0, so the entry byte records only
        // whether the option is nonzero.
        const std::uint8_t options[] = {3, 1, 0};
        write_u8(n8(1 + k) + node::edited, options[k]);
    }
    // The other member places are emptied so that just the three members set above are written
    // back.
    for (std::uint32_t k = 4; k <= 16; ++k) {
        write_u16(n8(k) + node::kind, 0);
    }
    EXPECT_EQ(v0(func_80148498, {1591}), 17u);
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint8_t want[] = {1, 1, 0};
        EXPECT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + 12 * k + 3), want[k]) << k;
    }
    // 1564 on a bracket whose view is not the current pairing's: the view snaps, one history
    // entry goes, nothing is chosen.
    write_u32(setup::pairing_state + setup::state::kind, 0);
    write_u32(setup::pairing_state + setup::state::current, 1);
    // Byte 3 of the current pairing's four-byte row is the view it belongs to. It is 2 while node
    // 0 shows 0, so the confirm command only corrects the view.
    write_u8(setup::bracket_rows + 4 * 1 + 3, 2);
    write_u8(n8(0) + node::edited, 0);
    write_u16(tvn2::frontend::shell::history_count, 2);
    // Filling the slots writes 255 here, as the compaction test shows, so a remaining 0 proves
    // that no match was set up.
    write_u8(tvn2::play::slot_settings, 0);
    EXPECT_EQ(static_cast<std::int32_t>(v0(func_80148498, {1564})), -1);
    EXPECT_EQ(read_u8(n8(0) + node::edited), 2u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 1u);
    EXPECT_EQ(read_u8(tvn2::play::slot_settings), 0u); // no slot filled
}

TEST_F(Pairing, TwoGroupPadsPickSwapAndConfirm) {
    write_u16(tvn2::frontend::shell::mode_half, 6);
    members(4);
    roster(4);
    write_u8(tvn2::frontend::shell::setup_entry_table + 12 * 5 + 3, 1); // the group-choice node
    call(func_80145CF8);
    call(func_80146340);
    write_u16(record(8) + screen::selected, 17);
    const std::uint32_t n17 = n8(17);
    // On node 17, offsets 0x74 and 0x76 are the places chosen by pads 0 and 1, and 0x78 and 0x7A
    // are the members they have picked, 0xFFFF for none. Place 5 is the done place.
    EXPECT_EQ(read_u16(n17 + 0x74), 5u);
    // Pad 0: choice on member 1, A picks it (the choice moves on to member 2), down to member 3,
    // A swaps them.
    write_u16(n17 + 0x74, 1);
    // Each pad has its own halfword in the repeat masks, pad 1 at offset 2.
    write_u16(tvn2::frontend::pad_repeat_masks, button::a);
    EXPECT_EQ(v0(func_801476B8, {0}), 8u);
    EXPECT_EQ(read_u16(n17 + 0x78), 1u);
    EXPECT_EQ(read_u16(n17 + 0x74), 2u);
    write_u16(tvn2::frontend::pad_repeat_masks, button::d_down);
    v0(func_801476B8, {0});
    EXPECT_EQ(read_u16(n17 + 0x74), 3u);
    write_u16(tvn2::frontend::pad_repeat_masks, button::a);
    write_u16(tvn2::frontend::pad_repeat_masks + 2, button::a); // pad 1 is not handled while the swap starts
    // Pad 1 presses A on the done place in the same frame. Its choice must still be 5 afterwards,
    // and the call returns 8 rather than confirming.
    write_u16(n17 + 0x76, 5);
    EXPECT_EQ(v0(func_801476B8, {0}), 8u);
    EXPECT_EQ(read_u32(setup::swap::first), 1u);
    EXPECT_EQ(read_u32(setup::swap::second), 3u);
    EXPECT_EQ(read_u32(setup::swap::frames_left), 12u);
    EXPECT_EQ(read_u16(n17 + 0x76), 5u);

    // Both pads on the done place: the pairing is confirmed and both choices return there.
    write_u32(setup::swap::frames_left, 0);
    write_u16(n17 + 0x74, 5), write_u16(n17 + 0x76, 5);
    // Neither pad may hold a picked member here, so that A on the done place means confirm.
    write_u16(n17 + 0x78, 0xFFFF), write_u16(n17 + 0x7A, 0xFFFF);
    write_u16(n8(0) + node::state, 0);
    write_u16(tvn2::frontend::pad_repeat_masks, button::a), write_u16(tvn2::frontend::pad_repeat_masks + 2, button::a);
    EXPECT_EQ(v0(func_801476B8, {0}), 17u); // 1591 in mode kind 6, node 0 already set
    EXPECT_EQ(read_u16(n17 + 0x74), 5u);
    EXPECT_EQ(read_u16(n17 + 0x76), 5u);
    EXPECT_EQ(read_u16(n8(0) + node::state), 1u);
    // B on the done place goes back.
    write_u16(tvn2::frontend::pad_repeat_masks, button::b), write_u16(tvn2::frontend::pad_repeat_masks + 2, 0);
    EXPECT_EQ(v0(func_801476B8, {0}), 512u);
}

} // namespace
