// Member pages and list scrolls of the menu system: the page scroll and turn of screens 19 and 20,
// the strip slide and both member lists of screen 8, on menu records built by the real init.
#include "support/menu_fixture.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
using tvn2_test::NodeSpec;

constexpr std::uint32_t list_nodes = 20; // screen 8: node 0, rows 1-16, nodes 17-19

// Builds a small menu whose node positions tell which node and which list base a result came from.
// Screen 8 gets 20 nodes because its member lists write that far into the array.
class MenuPages : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        tables.shape(0, {{-10, -5}, {10, 5}, {-20, -10}, {20, 10}}, 0, 5);
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            std::vector<NodeSpec> nodes(s == 8 ? list_nodes : 2);
            for (std::size_t k = 0; k < nodes.size(); ++k) {
                // Node k starts at x = 10 * k, so a later expected x reads as start plus movement:
                // node 9 of screen 8 begins at 90.
                nodes[k].x = static_cast<std::int16_t>(10 * k);
            }
            tables.screen(s, nodes);
        }
        init();
        // The five bases differ (100, 200, ... 500), so a row's y also shows which entry placed
        // it. The list scroll test expects 500, which is entry 4.
        for (std::uint32_t i = 0; i < 5; ++i) {
            tvn2::sdf(rdram, list_bases + 8 * i, 100.0 * (i + 1));
        }
    }
    std::int16_t half(std::uint32_t a) const { return static_cast<std::int16_t>(read_u16(a)); }
    // Negative values are stored as their 16-bit two's complement, so -96 goes in as 0xFFA0 and
    // half() reads it back as -96.
    void set_half(std::uint32_t a, std::int32_t v) { write_u16(a, static_cast<std::uint16_t>(v)); }
    // Returns the screen number the turn answers with. A direction of -1 is passed as the register
    // value 0xFFFFFFFF.
    std::int32_t turn(std::int32_t d) {
        return static_cast<std::int32_t>(v0(func_8011BE8C, {static_cast<std::uint32_t>(d)}));
    }
    std::int32_t lists() { return static_cast<std::int32_t>(v0(func_8011C1BC)); }
    // List A's scroll over frames until the lists rest (at most 40).
    std::vector<std::int32_t> scroll_2_frames() {
        // The scroll is recorded before the result is tested, so the last entry is the rest
        // position. A list that never rests stops at 40 entries and fails the comparison instead
        // of hanging.
        std::vector<std::int32_t> seen;
        for (int f = 0; f < 40; ++f) {
            const std::int32_t r = lists();
            seen.push_back(half(scroll_half_2));
            if (r == 0) {
                break;
            }
        }
        return seen;
    }
};

TEST_F(MenuPages, PageScrollEasesBackToZeroAndDrawsBothPagesWhileMoving) {
    // The step grows by 6 each frame: 96 loses 6, 12, 18, 24, 30 and arrives at 6. The next step
    // would be 36, but the scroll stops at 0 rather than crossing it. Negative starts mirror this.
    const std::pair<std::int32_t, std::vector<std::int32_t>> cases[] = {
        {96, {90, 78, 60, 36, 6, 0}},
        {-96, {-90, -78, -60, -36, -6, 0}},
    };
    for (const auto& [start, expected] : cases) {
        set_half(scroll_half, start);
        set_half(tvn2::menu::scroll_speeds, 0);
        write_u32(pages_word, 1);
        std::vector<std::int32_t> seen;
        for (std::size_t f = 0; f < expected.size(); ++f) {
            call(func_8011BDB8);
            seen.push_back(half(scroll_half));
            // The state drops to 0 in the same frame that lands on 0, not one later: of six
            // frames, f = 0 to 4 expect 1 and f = 5 expects 0.
            const std::uint16_t drawn = f + 1 < expected.size() ? 1 : 0;
            EXPECT_EQ(read_u16(record(19) + screen::state), drawn) << start << " frame " << f;
            EXPECT_EQ(read_u16(record(20) + screen::state), drawn) << start << " frame " << f;
        }
        EXPECT_EQ(seen, expected) << start;
        EXPECT_EQ(half(tvn2::menu::scroll_speeds), 0);
    }
}

TEST_F(MenuPages, PageMatricesFollowThePageOffsetOnlyWithThePagesWord) {
    set_half(scroll_half, 30);
    set_half(record(19) + screen::page_x, 96);
    set_half(record(20) + screen::page_x, 0);
    const std::uint32_t tx = screen::scene_matrix + 48; // row 3, x
    // With the pages word set, x is page_x minus the scroll: 96 - 30 = 66 and 0 - 30 = -30. The
    // case with 0 runs second, so it also proves that x is rewritten to 0 and not left at 66.
    const std::pair<std::uint32_t, std::pair<float, float>> cases[] = {{1, {66.0f, -30.0f}}, {0, {0.0f, 0.0f}}};
    for (const auto& [pages, x] : cases) {
        call(func_8011BC24, {pages});
        EXPECT_EQ(read_f32(record(19) + tx), x.first) << pages;
        EXPECT_EQ(read_f32(record(20) + tx), x.second) << pages;
        EXPECT_EQ(read_f32(record(19) + tx + 4), 214.0f);
        EXPECT_EQ(read_f32(record(19) + tx + 8), -900.0f);
    }
}

TEST_F(MenuPages, PageTurnWrapsSkipsRefusedPagesAndSlidesTheOtherScreenIn) {
    write_u16(tvn2::frontend::shell::current_screen, 19);
    // Pages run from 0 to 16, so one step forward from 16 wraps to 0, which is refused, and the
    // search goes on to 1.
    set_half(page_index, 16);
    // Page 0 offers no member, the others an available one (an edited code), so page 1 is taken.
    for (std::uint32_t g = 1; g < 17; ++g) {
        write_u16(tvn2::character_group_table + name_record_bytes * g, 0xD01);
        write_u16(tvn2::character_group_table + name_record_bytes * g + 0x20, 1);
    }
    EXPECT_EQ(turn(1), 20);
    EXPECT_EQ(half(page_index), 1);
    EXPECT_EQ(read_u32(tvn2::menu::setup::member_record), tvn2::character_group_table + name_record_bytes * 1);
    // Since a page is drawn at page_x minus the scroll, screen 19 starts at 96 - 96 = 0 and screen
    // 20 at 0 - 96 = -96. As the scroll eases to 0, screen 20 reaches 0 while screen 19 leaves
    // towards 96.
    EXPECT_EQ(half(scroll_half), 96);
    EXPECT_EQ(half(record(19) + screen::page_x), 96);
    EXPECT_EQ(half(record(20) + screen::page_x), 0);

    // Backward from page 0 wraps to 16, from screen 20 to screen 19.
    write_u16(tvn2::frontend::shell::current_screen, 20);
    set_half(page_index, 0);
    EXPECT_EQ(turn(-1), 19);
    EXPECT_EQ(half(page_index), 16);
    EXPECT_EQ(half(scroll_half), -96);
    EXPECT_EQ(half(record(20) + screen::page_x), -96);

    // Direction 0 moves the page forward but keeps the screen and starts no slide.
    set_half(scroll_half, 0);
    set_half(page_index, 4);
    EXPECT_EQ(turn(0), 20);
    EXPECT_EQ(half(page_index), 5);
    EXPECT_EQ(half(scroll_half), 0);
}

TEST_F(MenuPages, PageTurnKeepsThePageWhenNoPageIsAccepted) {
    write_u16(tvn2::frontend::shell::current_screen, 19);
    set_half(page_index, 7);
    // No group offers a member.
    EXPECT_EQ(turn(1), 20);
    EXPECT_EQ(half(page_index), 7);
    EXPECT_EQ(read_u32(tvn2::menu::setup::member_record), tvn2::character_group_table + name_record_bytes * 7);
}

TEST_F(MenuPages, ListScrollBringsTheSelectedMemberIntoViewAndPlacesItsRows) {
    set_half(tvn2::frontend::shell::member_count, 20);
    set_half(tvn2::frontend::shell::pair_first, 10);
    set_half(tvn2::frontend::shell::pair_second, -1);
    // Row r uses node r + 1, so row 19 would need node 20, one past screen 8's array. Adding 3
    // makes this y differ from its value after init, so a stray write is noticed.
    const float beyond = read_f32(node_of(9, 0) + node::y);
    write_f32(node_of(9, 0) + node::y, beyond + 3.0f);
    // Steps of 8, 16 and 24 reach 48; the next would be 32 but is cut to 22 to stop at 70. That is
    // five rows of 14, which makes row 5 the first visible one.
    EXPECT_EQ(scroll_2_frames(), (std::vector<std::int32_t>{8, 24, 48, 70}));
    // Rows 1 .. 19 of screen 8 are placed; its array ends there, and the next screen's nodes are
    // left alone although the count says 20.
    EXPECT_EQ(read_f32(node_of(8, 1) + node::y), 500.0f - 70.0f);
    EXPECT_EQ(read_f32(node_of(8, 19) + node::y), 500.0f + 14.0f * 18 - 70.0f);
    EXPECT_EQ(read_u16(node_of(8, 5) + node::state), 1);  // row 4, above rows 5-12
    EXPECT_EQ(read_u16(node_of(8, 6) + node::state), 0);  // row 5, the first visible
    EXPECT_EQ(read_u16(node_of(8, 13) + node::state), 0); // row 12, the last visible
    EXPECT_EQ(read_u16(node_of(8, 14) + node::state), 1);
    EXPECT_EQ(read_u16(node_of(8, 0) + node::state), (5 << 4) | 0);
    EXPECT_EQ(read_u16(node_of(8, 19) + node::kind), 0x0C00 + 5);
    EXPECT_EQ(read_f32(node_of(9, 0) + node::y), beyond + 3.0f);
}

TEST_F(MenuPages, ListScrollRestsOnWholeRowsWithinTheList) {
    // count 8 moves nothing.
    set_half(tvn2::frontend::shell::member_count, 8);
    set_half(tvn2::frontend::shell::pair_first, 7);
    // 5 is not a multiple of 14, so even an alignment to whole rows would be noticed. Eight rows
    // fill the view exactly (14 * 8 - 112 = 0), leaving no range to scroll.
    set_half(scroll_half_2, 5);
    EXPECT_EQ(lists(), 0);
    EXPECT_EQ(half(scroll_half_2), 5);
    EXPECT_EQ(read_f32(node_of(8, 1) + node::y), 0.0f);

    struct Case {
        std::int32_t count, a, b, scroll_1, scroll_2;
    };
    // The third case starts both lists out of range: with 12 members the largest scroll is 14 * 12
    // - 112 = 56, while the scrolls begin at 300 and -40.
    const Case cases[] = {{20, 0, 0, 50, 50}, {20, 19, 19, 0, 0}, {12, 11, 2, 300, -40}, {30, 25, 29, 7, 999}};
    for (const Case& c : cases) {
        set_half(tvn2::frontend::shell::member_count, c.count);
        set_half(tvn2::frontend::shell::pair_first, c.a);
        set_half(tvn2::frontend::shell::pair_second, c.b);
        set_half(scroll_half, c.scroll_1);
        set_half(scroll_half_2, c.scroll_2);
        // Speeds are kept in memory between calls, so both are cleared to start each case from
        // rest.
        set_half(tvn2::menu::scroll_speeds, 0);
        set_half(scroll_speed_2, 0);
        int f = 0;
        while (lists() != 0 && f < 100) {
            ++f;
        }
        // Stops the test here because the position checks below hold only for lists at rest.
        ASSERT_LT(f, 100) << c.count;
        for (const std::uint32_t s : {scroll_half, scroll_half_2}) {
            // The remainder alone would accept -14 or a multiple past the end, so the two range
            // checks are needed as well.
            EXPECT_EQ(half(s) % 14, 0) << c.count << " " << c.a;
            EXPECT_GE(half(s), 0);
            EXPECT_LE(half(s), 14 * c.count - 112);
        }
    }
}

TEST_F(MenuPages, StripSlidesToItsTargetAndShiftsRowsNineToSixteenOnlyAtCountNine) {
    // Targets are halfwords, so offset 2 is entry 1, the one selected by the argument 1 in the
    // calls below.
    write_u16(strip_targets + 2, 40);
    for (const std::int32_t count : {9, 10}) {
        set_half(tvn2::frontend::shell::member_count, count);
        set_half(scroll_half, 0);
        set_half(tvn2::menu::scroll_speeds, 0);
        std::vector<std::int32_t> seen;
        std::int32_t r = -1;
        for (int f = 0; f < 10 && r != 0; ++f) {
            r = static_cast<std::int32_t>(v0(func_8011C028, {1}));
            seen.push_back(half(scroll_half));
        }
        // The steps are 8, 16 and then 16 instead of 24, cut to stop at 40. Three entries also
        // mean that the call which arrives already returns 0.
        EXPECT_EQ(seen, (std::vector<std::int32_t>{8, 24, 40})) << count;
        EXPECT_EQ(read_f32(node_of(8, 0) + node::x), 40.0f);
        EXPECT_EQ(read_f32(node_of(8, 0) + node::y), 24.0f);
        // Nodes 8, 9, 16 and 17 test both edges of the shifted range: at count 9, node 9 ends at
        // 90 + 40 - 120 = 10. The second run expects node 8 at 120 again, not 160, so positions
        // come from the starting x and do not accumulate.
        const float shift = count == 9 ? 120.0f : 0.0f;
        EXPECT_EQ(read_f32(node_of(8, 8) + node::x), 80.0f + 40.0f) << count;
        EXPECT_EQ(read_f32(node_of(8, 9) + node::x), 90.0f + 40.0f - shift) << count;
        EXPECT_EQ(read_f32(node_of(8, 16) + node::x), 160.0f + 40.0f - shift) << count;
        EXPECT_EQ(read_f32(node_of(8, 17) + node::x), 170.0f + 40.0f) << count;
    }
    // At rest with no speed the strip is not placed again.
    write_f32(node_of(8, 0) + node::x, -1.0f);
    EXPECT_EQ(v0(func_8011C028, {1}), 0u);
    EXPECT_EQ(read_f32(node_of(8, 0) + node::x), -1.0f);
}

} // namespace
