// The menu's text drawer and the information panel: the squeeze to the maximum width, the 20- and
// 32-row scales with their cache load flags, the alignments, the cases that draw nothing (no text,
// no image, a scaled image of height 0), the title by mode, the name lists and the panel's frame.
#include "support/menu_group_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2_testing/display_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;
using tvn2_testing::DlCommand;

constexpr std::uint32_t a_text = 0x80540000u;

class MenuTextImages : public tvn2_test::MenuGroupTest {
protected:
    std::uint32_t text(std::uint32_t t, std::int32_t x, std::int32_t y, std::int32_t max, std::uint32_t flags) {
        return v0(func_80128620, {cursor, t, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                  static_cast<std::uint32_t>(max), flags});
    }
};

TEST_F(MenuTextImages, WideImageIsSqueezedThroughTheTileDrawer) {
    const std::uint32_t pixels = text_image(a_text, 0x30, 200, 10);
    EXPECT_EQ(text(a_text, 240, 100, 172, 0), 172u);
    const std::vector<DlCommand> l = appended();
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[0], (DlCommand{0xDE000000u, 0x00105630u}));
    EXPECT_EQ(l[1], (DlCommand{0xE3000C00u, 0x00080000u}));
    EXPECT_EQ(drawn(l, {pixels}), std::vector<int>{0});
    const Extent e = quad_extent(l);
    EXPECT_EQ(e.x0, 240 - 86);
    EXPECT_EQ(e.x1, 240 + 86);
    EXPECT_EQ(e.y0, 95);
    EXPECT_EQ(e.y1, 105);
}

TEST_F(MenuTextImages, RowScalesAndTheirLoadFlags) {
    // 40 visible columns over 10 rows: 20 rows give 120 columns, 32 rows 192 (squeezed to 150).
    struct Case {
        std::uint32_t flags;
        std::uint16_t style;
        std::uint32_t width;
        std::int32_t rows;
    } cases[] = {{0x02, 0x30, 120, 20}, {0x01, 0x8030, 150, 32}, {0x03, 0x8030, 120, 20}, {0x42, 0x31, 120, 20}};
    for (const Case& c : cases) {
        fresh();
        const std::uint32_t pixels = text_image(a_text, c.style, 40, 10);
        EXPECT_EQ(text(a_text, 240, 100, 150, c.flags), c.width) << c.flags;
        const std::vector<DlCommand> l = appended();
        EXPECT_EQ(drawn(l, {pixels}), std::vector<int>{0}) << c.flags;
        const Extent e = quad_extent(l);
        EXPECT_EQ(e.x1 - e.x0, static_cast<std::int32_t>(c.width)) << c.flags;
        EXPECT_EQ(e.y1 - e.y0, c.rows) << c.flags;
    }
}

TEST_F(MenuTextImages, NativeSizeAlignments) {
    // Odd visible width 101 in rows of 104 texels, 12 rows, at (240, 100).
    const std::uint32_t pixels = text_image(a_text, 0x30, 101, 12, 104);
    for (const auto& [flags, left] : {std::pair{0x00u, 190u}, {0x10u, 139u}, {0x20u, 240u}, {0x30u, 240u}}) {
        restart_list();
        EXPECT_EQ(text(a_text, 240, 100, 172, flags), 101u);
        const std::vector<DlCommand> l = appended();
        ASSERT_FALSE(l.empty());
        EXPECT_EQ(l[0], (DlCommand{0xE3000C00u, 0}));
        EXPECT_EQ(drawn(l, {pixels}), std::vector<int>{0});
        const std::vector<DlCommand> rects = tvn2_testing::commands_named(l, 0xE4);
        ASSERT_FALSE(rects.empty());
        EXPECT_EQ((rects[0].w1 >> 14) & 0x3FFu, left) << flags;
        EXPECT_EQ((rects[0].w1 >> 2) & 0x3FFu, 94u) << flags;
    }
}

TEST_F(MenuTextImages, NothingWithoutATextAnImageOrRowsToScale) {
    EXPECT_EQ(text(0, 240, 100, 172, 0), 0u);
    EXPECT_EQ(text(a_text + 0x100, 240, 100, 172, 0), 0u); // no image of that text
    // Height 0: a scale would divide by it.
    for (const std::uint32_t flags : {0x01u, 0x02u}) {
        text_image(a_text, flags == 1 ? 0x8030 : 0x30, 40, 0);
        EXPECT_EQ(text(a_text, 240, 100, 172, flags), 0u) << flags;
    }
    EXPECT_EQ(read_u32(cursor), list);
}

TEST_F(MenuTextImages, TitleByModeAndKind) {
    const std::uint32_t f0ec = message_text(0xF0EC, "a"), f0ed = message_text(0xF0ED, "b");
    const std::uint32_t f0f0 = message_text(0xF0F0, "c"), f0ee = message_text(0xF0EE, "d");
    // Kind 7's title is the stored name's text, built in its slot before the title asks for it.
    put_string(tvn2::fesave::roster, "N"); // the stored string
    message_text(0xF1C1, "e");
    const std::uint32_t name = v0(func_80127144, {0});
    ASSERT_EQ(string_at(name), "Ne");
    const std::vector<std::uint32_t> known = {text_image(f0ec, 0x8030, 40), text_image(f0ed, 0x8030, 40),
                                              text_image(f0f0, 0x8030, 40), text_image(f0ee, 0x8030, 40),
                                              text_image(name, 0x8030, 40)};
    struct Case {
        std::uint16_t mode;
        std::int32_t chosen;
        int title;
    } cases[] = {{0x2010, 5, 0},  {0x2000, 5, 1},  {0x0090, -1, 0}, {0x0080, -1, 2},
                 {0x0040, -1, 3}, {0x0000, -1, 1}, {0x0087, 5, 4}};
    for (const Case& c : cases) {
        restart_list();
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        write_u32(tvn2::frontend::shell::user_record_index, static_cast<std::uint32_t>(c.chosen));
        call(func_801288B4, {cursor, 240, 54});
        EXPECT_EQ(drawn(appended(), known), std::vector<int>{c.title}) << c.mode;
    }
}

TEST_F(MenuTextImages, BuiltTitleFilledOnceInItsSlot) {
    // Kind 6: code 0x712 is message 0xF0FE, the number 19 and message 0xF0FF.
    message_text(0xF0FE, "No");
    message_text(0xF0FF, "!");
    write_u16(tvn2::frontend::shell::mode_half, 0x0006);
    write_u32(setup_code_word, 0x12);
    call(func_801288B4, {cursor, 240, 54});
    const std::uint32_t slot = slot_keyed(0x10712, 23);
    ASSERT_NE(slot, 0u);
    const std::string built = string_at(slot);
    ASSERT_GE(built.size(), 3u); // the number between the messages
    EXPECT_EQ(built.substr(0, 2), "No");
    EXPECT_EQ(built.back(), '!');
    // A second title finds the slot filled and leaves its text alone.
    put_string(slot, "X");
    call(func_801288B4, {cursor, 240, 54});
    EXPECT_EQ(string_at(slot), "X");

    // Kinds 4 and 5 take the chosen entry's byte with the side's high code.
    for (const auto& [mode, side, value] : {std::tuple{4u, 0, 0x503u}, {4u, 1, 0x603u}, {5u, 1, 0x203u}}) {
        write_u16(tvn2::frontend::shell::mode_half, static_cast<std::uint16_t>(mode));
        write_u32(tvn2::frontend::shell::user_record_index, 0x03);
        write_u16(tvn2::frontend::shell::member_count, 3);
        write_u32(setup_side_word, static_cast<std::uint32_t>(side));
        call(func_801288B4, {cursor, 240, 54});
        EXPECT_NE(slot_keyed(value | 0x10000u, 23), 0u) << value;
    }
}

TEST_F(MenuTextImages, NameListRowsEndAtTheFirstEmptyRow) {
    write_u16(tvn2::frontend::shell::mode_half, 0x0010);
    write_words(groups::list_layout_members, {0x00000000u});
    call(func_80128C00, {cursor, 240, 160});
    EXPECT_TRUE(appended().empty());

    // Two rows {dx, dy, f}: the names of slots 0 and 1 at their offsets with their flags.
    write_u8(groups::list_layout_members + 0, static_cast<std::uint8_t>(-30));
    write_u8(groups::list_layout_members + 1, 4);
    write_u16(groups::list_layout_members + 2, 0x10);
    write_u8(groups::list_layout_members + 4, 30);
    write_u8(groups::list_layout_members + 5, static_cast<std::uint8_t>(-4));
    write_u16(groups::list_layout_members + 6, 0x20);
    write_u16(tvn2::active_ids + 2, 7);
    write_u32(tvn2::play::slot_codes + 4, 7);
    const std::uint32_t n0 = v0(func_8011DBD4, {0}), n1 = v0(func_8011DBD4, {1});
    ASSERT_NE(n0, n1);
    const std::vector<std::uint32_t> known = {text_image(n0, 0x30, 20, 10), text_image(n1, 0x30, 20, 10)};
    call(func_80128C00, {cursor, 240, 160});
    const std::vector<DlCommand> l = appended();
    EXPECT_EQ(drawn(l, known), (std::vector<int>{0, 1}));
    const std::vector<DlCommand> rects = tvn2_testing::commands_named(l, 0xE4);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ((rects[0].w1 >> 14) & 0x3FFu, 210u - 20u); // right-aligned at 240 - 30
    EXPECT_EQ((rects[1].w1 >> 14) & 0x3FFu, 270u);       // left-aligned at 240 + 30
}

TEST_F(MenuTextImages, OpposingNamesInModeKind7) {
    // Two members: the halves index the name rows themselves; with three, through the member table.
    write_u16(tvn2::frontend::shell::mode_half, 0x0017);
    write_words(groups::list_layout_two, {0x00000000u, 0x00000000u});
    const std::uint32_t row3 = fesave::roster_members + 24 * 3, row5 = fesave::roster_members + 24 * 5;
    const std::uint32_t row8 = fesave::roster_members + 24 * 8;
    put_string(row3, "x");
    put_string(row5, "y");
    put_string(row8, "z");
    const std::vector<std::uint32_t> known = {text_image(row3, 0x8030, 20), text_image(row5, 0x8030, 20),
                                              text_image(row8, 0x8030, 20)};
    write_u16(tvn2::frontend::shell::pair_first, 3);
    write_u16(tvn2::frontend::shell::pair_second, 5);
    write_u8(tvn2::fesave::member_index_map + 3, 8);
    write_u8(tvn2::fesave::member_index_map + 5, 3);
    write_u16(tvn2::frontend::shell::member_count, 2);
    call(func_80128C00, {cursor, 240, 160});
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{0, 1}));
    restart_list();
    write_u16(tvn2::frontend::shell::member_count, 3);
    call(func_80128C00, {cursor, 240, 160});
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{2, 0}));
}

TEST_F(MenuTextImages, SecondLinesJoinTwoTextsInSeparators) {
    // Side 0 joins "P" and "Q"; side 1's first text is empty, so it gets the empty line, no slot.
    write_u16(tvn2::frontend::shell::mode_half, 0x0007);
    put_string(groups::open_separator, "(");
    put_string(groups::close_separator, ")");
    for (std::uint32_t s = 1; s < 4; ++s) {
        write_u16(tvn2::active_ids + 2 * s, static_cast<std::uint16_t>(6 + s));
        write_u32(tvn2::play::slot_codes + 4 * s, 6 + s);
    }
    const std::uint32_t p0 = v0(func_8011DC08, {0}), q0 = v0(func_8011DC08, {1});
    const std::uint32_t p1 = v0(func_8011DC08, {2}), q1 = v0(func_8011DC08, {3});
    put_string(p0, "P");
    put_string(q0, "Q");
    put_string(q1, "R");
    call(func_80128C00, {cursor, 240, 160});
    const std::uint32_t slot = slot_keyed(p0, q0);
    ASSERT_NE(slot, 0u);
    EXPECT_EQ(string_at(slot), "P(Q)");
    EXPECT_EQ(slot_keyed(p1, q1), 0u);
}

TEST_F(MenuTextImages, PanelGreyAlphaAndFrame) {
    image_resource(0x40, 64, 32);
    image_resource(12, 8, 8); // the bracketed label's resource
    write_u16(groups::panel_frame_image, 0x40);
    call(func_80128FF8, {cursor, 0x1FF, 0x180, 0x0100});
    const std::vector<DlCommand> l = appended();
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[0], (DlCommand{0xFA000000u, 0xFFFFFF80u}));
    EXPECT_EQ(l[1], (DlCommand{0xFB000000u, 0}));
    EXPECT_EQ(l[2], (DlCommand{0xDE000000u, 0x00105668u}));
    EXPECT_EQ(l.back(), (DlCommand{0xDE000000u, 0x00105698u}));
    EXPECT_NE(slot_keyed(0x10000u, 21), 0u); // the bracketed label was built
    // The frame image at full size, centred on (240, 160), widened to the 480-wide screen.
    const Extent e = quad_extent(l);
    EXPECT_EQ(e.x0, 240 - 48);
    EXPECT_EQ(e.x1, 240 + 48);
    EXPECT_EQ(e.y0, 160 - 16);
    EXPECT_EQ(e.y1, 160 + 16);
}

} // namespace
