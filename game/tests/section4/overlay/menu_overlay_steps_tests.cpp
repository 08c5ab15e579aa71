// The overlay layer's steps on screens built by the real menu init: the backdrop a screen asks
// for with the event hand-off, the message display on screen 31 and the cursor node.
#include "support/menu_fixture.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2_testing/menu_command_fakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
using tvn2_test::NodeSpec;

// --- Backdrop choice and the event hand-off -----------------------------------------------------

class Backdrop : public tvn2_test::MenuTest {};

// Each pass sets the mode and the history, calls func_80165F30 with a request and reads the kind
// it leaves in display::requested_kind. A wrong row is named by mode and request only, so rows
// that differ just in history print the same label.
TEST_F(Backdrop, RequestsMapByModeAndHistoryAndANegativeOneKeepsTheBackdrop) {
    struct Case {
        std::uint16_t mode;
        std::uint16_t last_screen; // the last history entry, 0 none
        std::int32_t request, backdrop;
    };
    // Request 4 shows all the influences: mode 0 gives 1, or 3 once the last history entry is 14,
    // while mode 11 gives 18 and mode 1 gives 20. Request 25 comes back unchanged. That row must
    // stay last, because the check after the loop relies on the 25 it leaves behind.
    const Case cases[] = {
        {0, 0, 4, 1},   {0, 14, 4, 3},  {11, 0, 4, 18}, {1, 0, 4, 20},   {1, 0, 12, 20},
        {11, 0, 1, 18}, {0, 0, 1, 1},   {11, 0, 9, 18}, {10, 0, 10, 16}, {11, 0, 10, 19},
        {1, 0, 10, 21}, {1, 0, 18, 20}, {0, 0, 0, 0},   {0, 0, 25, 25},
    };
    for (const Case& c : cases) {
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        // With a count of 1 the entry written to the start of the history is also the last one; a
        // count of 0 leaves the history empty.
        write_u16(tvn2::frontend::shell::history_count, c.last_screen != 0 ? 1 : 0);
        write_u16(history, c.last_screen);
        call(func_80165F30, {static_cast<std::uint32_t>(c.request)});
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(display::requested_kind)), c.backdrop)
            << c.mode << " " << c.request;
    }
    // As a signed word this is -1, which must leave the 25 from the last case standing.
    call(func_80165F30, {0xFFFFFFFFu});
    EXPECT_EQ(read_u32(display::requested_kind), 25u);
    // Requests 15 and 16 in the group-pick use, and 8 from the variant table.
    write_u32(tvn2::frontend::shell::menu_mode_word, 4);
    call(func_80165F30, {16});
    EXPECT_EQ(read_u32(display::requested_kind), 6u);
    write_u32(tvn2::menu::screen23_word, 0x83);
    // The 3 in 0x83 picks the four-byte entry and its last byte gives the backdrop: 4 * 3 + 3 is
    // byte 15. The 0x80 bit plays no part in the index.
    write_u8(tvn2::menu::value_editor::item_table + 4 * 3 + 3, 42);
    call(func_80165F30, {8});
    EXPECT_EQ(read_u32(display::requested_kind), 42u);
    // The event for screen 32 to post.
    EXPECT_EQ(v0(func_80165EE0, {0x10029}), 32u);
    // Only the low half of 0x10029 is stored; the 1 above it does not reach this halfword.
    EXPECT_EQ(read_u16(tvn2::menu::screen12::screen32_state), 0x29u);
}

} // namespace

namespace {

// --- The message display on screen 31 -----------------------------------------------------------

class MessageDisplay : public tvn2_test::MenuTest {
protected:
    // The screens are described before init(), which builds the nodes from them, and the node
    // fields are written after it. Screen 31 needs 17 nodes because the tests reach node 16.
    void SetUp() override {
        MenuTest::SetUp();
        tables.screen(31, std::vector<NodeSpec>(17));
        tables.screen(9, std::vector<NodeSpec>(4));
        init();
        // 0x0A0F serves as a mark: a node still holding it was not touched, and a changed low byte
        // under a kept 0x0A shows that only the low byte was replaced.
        for (std::uint32_t k = 13; k <= 16; ++k) {
            write_u16(node_of(31, k) + node::flags, 0x0A0F);
        }
        write_u16(node_of(31, 16) + node::kind, 0x8133);
        // The fractions tell truncation from the alternatives: -12.7 becomes -12, where flooring
        // or rounding gives -13, and 300.9 becomes 300, not 301.
        tvn2::swf(rdram, node_of(31, 16) + node::x, -12.7f);
        tvn2::swf(rdram, node_of(31, 16) + node::y, 300.9f);
        write_u8(tvn2::menu::motion_style(4), 0xF0); // opening style: speed -16, step 3
        write_u8(tvn2::menu::motion_style(4) + 1, 3);
        // The speed differs from the opening style's -16, so the frame's bounce field reveals
        // which style was loaded.
        write_u8(tvn2::menu::motion_style(1), 5); // closing style
        write_u8(tvn2::menu::motion_style(1) + 1, 1);
    }
    // The focused node: kind, shape entry e and position.
    std::uint32_t focused(std::uint16_t kind, std::uint32_t e) {
        // Every call reuses node 1 of screen 9, so a second call overwrites what the first one set
        // up.
        const std::uint32_t n = node_of(9, 1);
        write_u16(n + node::kind, kind);
        write_u32(n + node::shape, node_shape_table + node_shape_bytes * e);
        tvn2::swf(rdram, n + node::x, 40.5f);
        tvn2::swf(rdram, n + node::y, -3.5f);
        return n;
    }
};

TEST_F(MessageDisplay, OpeningFramesTheMessageAndCopiesTheNodeByItsShape) {
    const std::uint32_t n = focused(0x6237, 7);
    call(func_8016777C, {n, 0xF200, 9});
    EXPECT_EQ(read_u32(tvn2::frontend::shell::state_word), 90u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::argument_a), 0xF200u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::sub_state), 9u);
    const std::uint32_t f = node_of(31, 15);
    // The frame is node 15, set up from node 16: that node's kind 0x8133 lands in the frame's
    // state, and its position in the halfwords at 0x74 and 0x76.
    EXPECT_EQ(read_u16(f + node::kind), 0x8126u);
    EXPECT_EQ(read_u16(f + node::state), 0x8133u);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(f + 0x74)), -12); // truncated toward zero
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(f + 0x76)), 300);
    EXPECT_EQ(read_u16(f + node::flags), 0x0A50u);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(f + node::bounce)), -16);
    const std::uint32_t c = node_of(31, 14);
    EXPECT_EQ(read_u16(c + node::kind), 0x069Fu);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(c + 0x74)), 40);
    EXPECT_EQ(read_u16(node_of(31, 13) + node::flags), 0x0A0Fu); // not the copy
    // With id 0xF47B the copy goes to node 14 whatever the shape.
    call(func_8016777C, {focused(0x1234, 2), 0xF47B, 0});
    EXPECT_EQ(read_u16(c + node::kind), 0x06BAu);
    // Shape entry 2 would otherwise choose node 13, as the closing test shows, so its untouched
    // flags prove that the id decided.
    EXPECT_EQ(read_u16(node_of(31, 13) + node::flags), 0x0A0Fu);
    // A shape pointer below the table gives no copy.
    write_u16(c + node::kind, 0);
    const std::uint32_t low = focused(0x1234, 0);
    // This has to follow focused(), which sets a valid shape pointer itself.
    write_u32(low + node::shape, node_shape_table - node_shape_bytes);
    call(func_8016777C, {low, 0xF200, 0});
    EXPECT_EQ(read_u16(c + node::kind), 0u);
}

// Closing restores x from the whole numbers stored at opening, so the copy returns to 40 and not
// to 40.5.
TEST_F(MessageDisplay, ClosingPutsTheFrameBackAndLeavesAHeldCopy) {
    call(func_8016777C, {focused(0x1234, 2), 0xF200, 0}); // copied into node 13
    const std::uint32_t f = node_of(31, 15), c13 = node_of(31, 13), c14 = node_of(31, 14);
    tvn2::swf(rdram, f + node::x, 99.0f);
    tvn2::swf(rdram, c13 + node::x, 99.0f);
    tvn2::swf(rdram, c14 + node::x, 77.0f);
    write_u16(c14 + node::flags, 0x0001); // held
    call(func_80167FBC);
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, f + node::x), -12.0f);
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, c13 + node::x), 40.0f);
    // The opening left 0x50 in the low byte. Closing turns its upper four bits into 3 and keeps
    // the lower four, here 0, which gives 0x30.
    EXPECT_EQ(read_u16(f + node::flags) & 0xFFu, 0x30u | (0x50u & 0x0Fu));
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, c14 + node::x), 77.0f);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(f + node::bounce)), 5);
}

} // namespace

namespace {

// --- The cursor node ----------------------------------------------------------------------------

class Cursor : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        std::vector<NodeSpec> nodes(4);
        // This position differs from the live one focus() writes (12.9, -7.9), so a test can tell
        // which of the two the cursor took.
        nodes[1].x = 50;
        nodes[1].y = 60;
        tables.screen(5, nodes);
        tables.screen(31, std::vector<NodeSpec>(17));
        init();
        write_u16(tvn2::frontend::shell::current_screen, 5);
    }
    std::uint32_t focus(std::uint16_t kind, std::uint8_t alpha) {
        const std::uint32_t n = node_of(5, 1);
        write_u16(n + node::kind, kind);
        write_u8(n + node::alpha, alpha);
        // Clear flags mean no motion is running, so the look depends on kind, alpha and screen
        // alone.
        write_u16(n + node::flags, 0);
        tvn2::swf(rdram, n + node::x, 12.9f);
        tvn2::swf(rdram, n + node::y, -7.9f);
        return n;
    }
    std::uint32_t cursor() const { return node_of(31, 16); }
};

TEST_F(Cursor, FollowsAVisibleNodeWithTheLookOfItsKind) {
    const std::uint32_t n = focus(0x5902, 200);
    write_u8(n + node::edited, 2); // row 2 of a 19-high list
    call(func_801671FC, {n});
    EXPECT_EQ(read_u16(cursor() + node::kind), 0x8116u);
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, cursor() + node::x), 50.0f);
    // The list starts at y 60 and row 2 lies two heights of 19 below it: 60 + 2 * 19 = 98.
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, cursor() + node::y), 98.0f);
    EXPECT_EQ(read_u16(cursor() + node::state), 0x5902u);
    EXPECT_EQ(read_u8(cursor() + node::alpha), 200u);
    // A kind-0x06 node whose shape pointer lies outside the table: the plain look at its place.
    write_u32(n + node::shape, node_shape_table - 12);
    write_u16(n + node::kind, 0x0612);
    call(func_801671FC, {n});
    EXPECT_EQ(read_u16(cursor() + node::kind), 0x8100u);
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, cursor() + node::x), 12.0f); // truncated
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, cursor() + node::y), -7.0f);
    EXPECT_EQ(read_u8(cursor() + node::edited), 0u);
}

// Alpha 200 counts as visible and 100 does not. At 100 the cursor still takes over the alpha, but
// keeps the look and the x of 12 from the first call, although the node's kind and x have changed.
TEST_F(Cursor, ABarelyVisibleNodeLeavesPositionAndLookButScreenZeroMarksAtOnce) {
    const std::uint32_t n = focus(0x0700, 200);
    call(func_801671FC, {n});
    EXPECT_EQ(read_u16(cursor() + node::kind), 0x8107u);
    write_u8(n + node::alpha, 100);
    tvn2::swf(rdram, n + node::x, 80.0f);
    write_u16(n + node::kind, 0x3000);
    call(func_801671FC, {n});
    EXPECT_EQ(read_u8(cursor() + node::alpha), 100u);
    EXPECT_EQ(read_u16(cursor() + node::kind), 0x8107u);
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, cursor() + node::x), 12.0f);
    write_u16(tvn2::frontend::shell::current_screen, 0);
    call(func_801671FC, {n});
    EXPECT_EQ(read_u16(cursor() + node::kind), 0x8109u);
    EXPECT_EQ(read_u16(cursor() + node::state), 0xFFFFu);
    // A running motion gives the moving look at once too.
    write_u16(tvn2::frontend::shell::current_screen, 5);
    write_u16(n + node::flags, 0x0010);
    write_u16(n + node::bounce, 3);
    // The kind already holds 0x8109 from the screen 0 step; without clearing it the next check
    // would pass even if the call did nothing.
    write_u16(cursor() + node::kind, 0);
    call(func_801671FC, {n});
    EXPECT_EQ(read_u16(cursor() + node::kind), 0x8109u);
    call(func_801671FC, {0}); // no node: nothing
}

} // namespace
