// The node drawers at the ends of their room: a vertex pool with only a few vertices left, or
// none (the cursor at the pool's last byte), and a display-list bound the next commands pass.
// What does not fit is left out whole and nothing is written past either end.
#include "support/menu_group_fixture.h"

#include "tvn2/frontend_dl.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/text.h"
#include "tvn2_testing/display_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;
namespace dr = tvn2::menu::drawers;

constexpr std::uint32_t block = 0x80620000u; // the vertex block
constexpr std::uint32_t pairs = 0x80630000u; // x pair, y pair
constexpr std::uint32_t a_node = 0x80640000u;

class DrawerRoom : public tvn2_test::MenuGroupTest {
protected:
    void SetUp() override {
        MenuGroupTest::SetUp();
        write_u32(vertex_block_word, block);
        write_words(pairs, {10, 50, 20, 40});
    }
    static constexpr std::uint32_t pool_end = block + vertex_block_bytes;
    // The vertex cursor with n vertices left before the block's end.
    void pool_left(std::uint32_t n) {
        restart_list();
        write_u32(vtx_cursor, pool_end - vertex_bytes * n);
    }
};

TEST_F(DrawerRoom, WhatThePoolHasNoRoomForIsLeftOut) {
    // The image quad at the pool's very end: the cursor there is in the pool, with no room.
    image_resource(501, 20, 10);
    pool_left(0);
    call(func_8013509C, {cursor, 501, pairs, pairs + 8});
    EXPECT_TRUE(tvn2_testing::commands_named(appended(), 0x01).empty());
    EXPECT_TRUE(tvn2_testing::commands_named(appended(), 0x07).empty());
    EXPECT_EQ(read_u32(vtx_cursor), pool_end);

    // A text image over a box, three vertices short of its four.
    text_image(0x80650000u, 0, 20);
    pool_left(3);
    EXPECT_EQ(static_cast<std::uint32_t>(
                  call(func_8012CEB4, {cursor, tvn2_test::text_image_area, pairs, pairs + 8, 0, 20}).v0),
              0u);
    EXPECT_TRUE(appended().empty());
    EXPECT_EQ(read_u32(vtx_cursor), pool_end - 3 * vertex_bytes);

    // The caption pair's selection frame, one vertex short of its 16: no frame.
    write_u16(tvn2::menu::frame_image_key, 800);
    image_resource(800, 16, 16);
    write_u16(a_node + node::kind, 0x0900);
    write_u8(a_node + node::alpha, 255);
    write_u16(a_node + dr::node_field::first, 1);
    pool_left(15);
    call(func_8012EF90, {cursor, a_node, 0, a_node});
    EXPECT_TRUE(tvn2_testing::commands_named(appended(), 0x01).empty());
    EXPECT_LE(read_u32(vtx_cursor), pool_end);
}

TEST_F(DrawerRoom, TheTextPaletteIsRefusedWhereTheBoundLeavesNoRoomForIt) {
    // The panel sets the text palette first, then its own panel's palette: with two commands of
    // room, neither is written.
    write_u8(a_node + node::alpha, 255);
    bool refused = false;
    {
        frontend::DlLimitScope limit(list, list + 16, list + 16);
        call(func_8012FB1C, {cursor, a_node, 0x01, a_node});
        refused = limit.refused();
    }
    EXPECT_TRUE(refused);
    for (std::uint32_t a = list + 16; a < list + 128; a += 4) {
        EXPECT_EQ(read_u32(a), 0u) << std::hex << a;
    }
    EXPECT_LE(read_u32(cursor), list + 16);
}

} // namespace

// A vertex cursor outside the block, past its end or before it, leaves no room: the drawers that
// take a fixed number of vertices take none there and draw nothing.
TEST_F(DrawerRoom, ACursorOutsideTheBlockLeavesNoRoomForAnyDrawer) {
    constexpr std::uint32_t points = 0x80660000u, box = 0x80660200u, shape = 0x80660300u;
    write_u32(shape + node_shape::points, points);
    write_u32(a_node + node::shape, shape);
    write_u8(a_node + node::alpha, 255);
    write_u16(a_node + node::state, 0x1000); // the shaded plate of a glyph button, no key
    write_u16(a_node + node::kind, 0x0012);  // the number cell: 1 and 2
    write_u8(a_node + node::shown, 5);
    write_u8(a_node + node::committed, 9);
    struct Drawer {
        const char* name;
        std::function<void()> draw;
    };
    const Drawer drawers[] = {
        {"rectangle",
         [&] {
             call(func_8012C980, {cursor, points, 0, pairs, pairs + 8});
         }},
        {"text band",
         [&] {
             call(func_8012CC04, {cursor, box, 64, 0});
         }},
        {"shaded quad",
         [&] {
             call(func_8012D6D8, {cursor, a_node, pairs, pairs + 8, 0, 1});
         }},
        {"nine-slice grid",
         [&] {
             call(func_8012E384, {cursor, box, 0});
         }},
        {"button",
         [&] {
             call(func_8012D93C, {cursor, a_node, 0, a_node});
         }},
        {"number cell",
         [&] {
             call(func_8012E8DC, {cursor, a_node, 0, a_node});
         }},
    };
    for (const std::uint32_t at : {pool_end + vertex_bytes, pool_end + 0x1000u, block - 4 * vertex_bytes}) {
        for (const Drawer& d : drawers) {
            SCOPED_TRACE(testing::Message() << d.name << " at " << std::hex << at);
            restart_list();
            write_u32(vtx_cursor, at);
            d.draw();
            EXPECT_EQ(read_u32(vtx_cursor), at);
            EXPECT_TRUE(tvn2_testing::commands_named(appended(), 0x01).empty());
        }
    }
}
