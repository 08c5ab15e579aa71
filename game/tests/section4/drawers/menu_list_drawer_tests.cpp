// The list and cell drawers of the menu's second part: the table lists (kinds 0x58-0x5B), the
// row-bar list (0x57), the colour swatch rows (0x54), the choice row (0x55) and the value cells
// (0x51) with their opened forms, and the node's own list after each of them.
#include "support/menu_group_fixture.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_appearance.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2_testing/display_list.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;
using tvn2_testing::DlCommand;
namespace dr = tvn2::menu::drawers;
namespace tl = tvn2::menu::drawers::table_list;

constexpr std::uint32_t pairs = 0x80630000u;   // x pair, y pair
constexpr std::uint32_t strings = 0x80648000u; // 0x20 per planted string
constexpr std::uint32_t lists = 0x80660000u;   // guest lists that table words point at

class ListDrawers : public tvn2_test::MenuDrawerTest {
protected:
    // Every kind's width fraction (byte +0 of the value editor's item table), in 24ths.
    void put_width_fractions(std::uint8_t f) {
        for (std::uint32_t k = 0; k < 128; ++k) {
            write_u8(tvn2::menu::value_editor::item_table + 4 * k, f);
        }
    }
    // The top y of every quad of the pool whose left and right x are x0 and x1, in drawing order.
    std::vector<std::int32_t> tops_of(std::int32_t x0, std::int32_t x1) const {
        std::vector<std::int32_t> out;
        for (std::uint32_t v = 0; v + 3 < vertices(); v += 4) {
            if (vx(v) == x0 && vx(v + 1) == x1) {
                out.push_back(vx(v, 2));
            }
        }
        return out;
    }
    // A fresh string `s` in guest memory; v0 = its address.
    std::uint32_t string_of(const std::string& s) {
        const std::uint32_t at = strings + 0x20u * named_++;
        put_string(at, s);
        return at;
    }
    // The texels of image resource `key`, as its texture load names them.
    std::uint32_t resource(std::uint32_t key) { return image_resource(key, 16, 16) + 0x10 + 32; }
    // How often the scroll bar's set-up (sync, textured combine, look-up table) comes in the list.
    static int scroll_bars(const std::vector<DlCommand>& l) {
        int count = 0;
        for (std::size_t i = 0; i + 2 < l.size(); ++i) {
            count += l[i].w0 == 0xE7000000u && l[i + 1].w0 == combine_texture_w0 && l[i + 2].w0 == 0xE3001001u;
        }
        return count;
    }

private:
    std::uint32_t named_ = 0;
};

std::vector<tvn2_test::ShapePoint> points(std::size_t n,
                                          std::initializer_list<std::pair<int, tvn2_test::ShapePoint>> set) {
    std::vector<tvn2_test::ShapePoint> out(n, tvn2_test::ShapePoint{0, 0, 0, 0});
    for (const auto& [k, p] : set) {
        out[static_cast<std::size_t>(k)] = p;
    }
    return out;
}

TEST(TableLists, GradesOfRecordBytes) {
    for (const auto& [b, grade] :
         {std::pair{0, 5}, {5, 4}, {6, 3}, {15, 3}, {16, 2}, {26, 1}, {35, 1}, {36, 0}, {127, 0}, {-1, 4}, {-128, 4}}) {
        EXPECT_EQ(dr::record_grade(static_cast<std::int8_t>(b)), grade) << b;
    }
}

TEST_F(ListDrawers, Table59RowsHeaderAndScrollBar) {
    resource(0x39);
    // Header over P[12]..P[13] (x 0..90), rows over P[14]..P[15] (x 0..100).
    const std::uint32_t n = make_node(0x5900, points(20, {{13, {90, 12}}, {15, {100, 12}}, {19, {8, 0}}}));
    struct Case {
        std::int16_t a;
        std::uint16_t option, count;
        bool header;
        std::vector<std::int32_t> row_tops; // y - 6, in drawing order
        int scroll;
    };
    for (const Case& c :
         {Case{64, 0, 4, false, {28 - 6, 19 - 6, 9 - 6, -6}, 0}, // row 3 at s = 64 lies at 28
          Case{64, 1, 4, true, {28 - 6, 19 - 6, 9 - 6, -6}, 0}, Case{0, 0, 4, true, {57 - 6, 38 - 6, 19 - 6, -6}, 0},
          Case{0, 0, 8, true, {133 - 6, 0 - 6, 114 - 6, 19 - 6, 95 - 6, 38 - 6, 76 - 6, 57 - 6}, 0},
          Case{0, 0, 9, true, {133 - 6, 0 - 6, 114 - 6, 19 - 6, 95 - 6, 38 - 6, 76 - 6, 57 - 6}, 1}}) {
        reset_lists();
        write_u16(n + dr::node_field::opening, static_cast<std::uint16_t>(c.a));
        write_u16(n + dr::node_field::parameter, c.option);
        write_u16(n + dr::node_field::count, c.count);
        write_u8(n + dr::node_field::cursor_row, c.count == 4 ? 0 : 3);
        draw(func_8013D0CC, n);
        EXPECT_EQ(tops_of(0, 90).size(), c.header ? 1u : 0u) << c.a << " " << c.option << " " << c.count;
        EXPECT_EQ(tops_of(0, 100), c.row_tops) << c.a << " " << c.option << " " << c.count;
        EXPECT_EQ(scroll_bars(appended()), c.scroll) << c.count;
    }
}

TEST_F(ListDrawers, Line58BarImageByVariant) {
    const std::vector<std::uint32_t> known = {resource(0x35), resource(0x39)};
    const std::uint32_t n = make_node(0x5806, points(14, {{13, {90, 12}}}));
    draw(func_8013D0CC, n);
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{0}));
    reset_lists();
    write_u16(n + node::kind, 0x5805);
    draw(func_8013D0CC, n);
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{1}));
    // Another kind draws nothing, but the cursor word is stored back as it was.
    reset_lists();
    write_u16(n + node::kind, 0x5D00);
    draw(func_8013D0CC, n);
    EXPECT_TRUE(appended().empty());
}

TEST_F(ListDrawers, CollapsedAndEmptyListsShowOneRow) {
    write_u16(tvn2::menu::frame_image_key, 800);
    resource(800);
    const std::vector<std::uint32_t> bars = {resource(0x37), resource(0x38)};
    // Kind 0x5A's bar lies over P[0]..P[11], kind 0x5B's over P[5]..P[11].
    const std::uint32_t n = make_node(0x5A00, points(20, {{0, {1, 0}}, {5, {40, 0}}, {11, {100, 0}}}));
    const auto frames = [&] {
        const std::vector<DlCommand> calls = tvn2_testing::commands_named(appended(), 0xDE);
        return std::count(calls.begin(), calls.end(), DlCommand{0xDE000000u, dr::frame_list});
    };
    // An empty 0x5A list at rest shows entry first + c (number first + c + 1) with the cursor frame.
    const std::uint32_t six = text_image(0xC0000000u | 6u, 0x30, 12);
    write_u16(n + dr::node_field::first, 5);
    write_u8(n + dr::node_field::cursor_row, 0);
    write_u16(n + dr::node_field::count, 0);
    draw(func_8013D0CC, n);
    EXPECT_EQ(tops_of(1, 100).size(), 1u);
    EXPECT_EQ(frames(), 1);
    EXPECT_EQ(drawn(appended(), {six}), (std::vector<int>{0}));
    EXPECT_EQ(scroll_bars(appended()), 0);

    // A collapsed 0x5B list at rest: one row at half brightness (flags 3), no frame, no scroll bar.
    reset_lists();
    write_u16(n + node::kind, 0x5B00);
    write_u16(n + dr::node_field::parameter, 0x8000);
    write_u16(n + dr::node_field::count, 20);
    draw(func_8013D0CC, n);
    EXPECT_EQ(tops_of(40, 100).size(), 1u);
    EXPECT_EQ(frames(), 0);
    EXPECT_EQ(scroll_bars(appended()), 0);
    const std::vector<DlCommand> prims = tvn2_testing::commands_named(appended(), 0xFA);
    EXPECT_NE(std::find(prims.begin(), prims.end(), DlCommand{0xFA000000u, 0x808080FFu}), prims.end());

    // Kind 0x5A's entry byte comes from its 256-byte list and names one of the 172 groups; an
    // entry or group past them reads as 0 (group 0 has no alternative bar).
    write_u32(tvn2::frontend::shell::lists::scratch_word, lists);
    write_u32(tvn2::frontend::shell::lists::group_values_word, lists + 0x1000u);
    write_u16(lists + 0x1000u + 2 * 7, 0x1000);
    write_u16(lists + 0x1000u + 2 * 180, 0x1000);
    write_u16(n + node::kind, 0x5A00);
    write_u16(n + dr::node_field::parameter, 0);
    write_u16(n + dr::node_field::count, 0);
    for (const auto& [entry, byte, bar] : {std::tuple{5, 7, 1}, {300, 7, 0}, {200, 180, 0}}) {
        reset_lists();
        write_u8(lists + static_cast<std::uint32_t>(entry), static_cast<std::uint8_t>(byte));
        write_u16(n + dr::node_field::first, static_cast<std::uint16_t>(entry));
        draw(func_8013D0CC, n);
        EXPECT_EQ(drawn(appended(), bars), (std::vector<int>{bar})) << entry;
    }
}

TEST_F(ListDrawers, RowBarListWindowPicturesAndScrollBar) {
    sdf(rdram, tl::k4, 0.1);
    sdf(rdram, tl::k5, 1.0);
    const std::uint32_t scroll = resource(93);
    std::vector<std::uint32_t> known = {scroll};
    for (std::uint32_t r = 0; r < 9; ++r) {
        write_u8(tvn2::frontend::shell::options::value_list + r, static_cast<std::uint8_t>(10 + r));
        known.push_back(text_image(0xC0000000u | (10 + r), 0, 12));
    }
    // Pictures over P[4]..P[3] (x 20..100).
    const std::uint32_t n = make_node(0x5700, points(8, {{3, {100, 10}}, {4, {20, 0}}, {6, {110, 0}}, {7, {118, 50}}}));
    struct Case {
        std::uint16_t count;
        std::int8_t entry_count; // choice entry byte +4: 2 or more moves the rows one down
        std::vector<int> drawn;  // 0 the scroll bar, 1 + r row r's picture
        std::int32_t last_top;   // row 0's picture
    };
    for (const Case& c : {Case{8, 0, {8, 7, 6, 5, 4, 3, 2, 1}, 0}, Case{9, 0, {0, 8, 7, 6, 5, 4, 3, 2, 1}, 0},
                          Case{9, 2, {0, 8, 7, 6, 5, 4, 3, 2, 1}, 12}}) {
        reset_lists();
        write_u16(n + dr::node_field::count, c.count);
        write_u8(tvn2::frontend::shell::options::list_table + dr::choice_entry::count,
                 static_cast<std::uint8_t>(c.entry_count));
        draw(func_8013BE18, n);
        EXPECT_EQ(drawn(appended(), known), c.drawn) << c.count;
        ASSERT_FALSE(tops_of(20, 100).empty()) << c.count;
        EXPECT_EQ(tops_of(20, 100).back(), c.last_top) << c.count;
        EXPECT_EQ(tops_of(20, 100).size(), 8u) << c.count;
    }
}

TEST_F(ListDrawers, EntriesPastTheirListsReadAsNone) {
    namespace shell_lists = tvn2::frontend::shell::lists;
    // Kind 0x57's entry bytes are the 128 option values: entry 130 lies past them.
    const std::vector<std::uint32_t> kind57 = {text_image(0xC0000000u, 0, 12), text_image(0xC0000000u | 9u, 0, 12)};
    std::uint32_t n = make_node(0x5700, points(8, {{3, {100, 10}}, {4, {20, 0}}}));
    write_u16(n + dr::node_field::count, 1);
    for (const auto& [first, which] : {std::pair{100, 1}, {130, 0}}) {
        reset_lists();
        write_u8(tvn2::frontend::shell::options::value_list + static_cast<std::uint32_t>(first), 9);
        write_u16(n + dr::node_field::first, static_cast<std::uint16_t>(first));
        draw(func_8013BE18, n);
        EXPECT_EQ(drawn(appended(), kind57), (std::vector<int>{which})) << first;
    }
    // Kind 0x59's entry bytes are a list of 256: entry 300 adds 0 to the rows' base message.
    const std::vector<std::uint32_t> kind59 = {text_image(message_text(0xF150, "e0"), 0x8030, 12),
                                               text_image(message_text(0xF152, "e2"), 0x8030, 12)};
    write_u16(tl::row_messages, 0xF150);
    n = make_node(0x5900, points(16, {{15, {100, 12}}}));
    write_u16(n + dr::node_field::opening, 64); // animating: no header
    write_u16(n + dr::node_field::count, 1);
    for (const auto& [first, which] : {std::pair{200, 1}, {300, 0}}) {
        reset_lists();
        write_u8(tvn2::frontend::shell::lists::kind_lists + static_cast<std::uint32_t>(first), 2);
        write_u16(n + dr::node_field::first, static_cast<std::uint16_t>(first));
        draw(func_8013D0CC, n);
        EXPECT_EQ(drawn(appended(), kind59), (std::vector<int>{which})) << first;
    }
    // Kind 0x5B's picture ids are as many as the list tables' entry count (here 3).
    const std::vector<std::uint32_t> kind5b = {text_image(0xC0000000u, 0x30, 12),
                                               text_image(0xC0000000u | 9u, 0x30, 12)};
    write_u32(tvn2::frontend::shell::lists::positions_word, lists);
    write_u16(shell_lists::entry_count, 3);
    write_u16(lists + 2 * 2, 9);
    write_u16(lists + 2 * 3, 9);
    n = make_node(0x5B00, points(12, {{6, {30, 0}}}));
    write_u16(n + dr::node_field::count, 1);
    for (const auto& [first, which] : {std::pair{2, 1}, {3, 0}}) {
        reset_lists();
        write_u16(n + dr::node_field::first, static_cast<std::uint16_t>(first));
        draw(func_8013D0CC, n);
        EXPECT_EQ(drawn(appended(), kind5b), (std::vector<int>{which})) << first;
    }
}

TEST_F(ListDrawers, ChosenItemsFallBackToTheFirst) {
    // Choice entry 0 names record 0: two items, ids 5 and 9, numbered 3 and 4.
    write_u32(tvn2::frontend::shell::options::group_table + dr::choice_record::items, lists);
    write_u16(tvn2::frontend::shell::options::group_table + dr::choice_record::count, 2);
    for (const auto& [i, id, number] : {std::tuple{0u, 5, 3}, {1u, 9, 4}}) {
        write_u16(lists + 6 * i + dr::choice_item::id, static_cast<std::uint16_t>(id));
        write_u16(lists + 6 * i + dr::choice_item::number, static_cast<std::uint16_t>(number));
    }
    const std::vector<std::uint32_t> numbers = {text_image(v0(func_80126F34, {3}), 0x30, 8),
                                                text_image(v0(func_80126F34, {4}), 0x30, 8)};
    const std::uint32_t n = make_node(0x5500, points(12, {{1, {60, 10}}, {4, {40, 0}}, {5, {10, 0}}}));
    // Kind 0x55 shows the item whose id is the option word, item 0 for an id found nowhere.
    for (const auto& [option, which] : {std::pair{9, 1}, {7, 0}}) {
        reset_lists();
        write_u16(n + dr::node_field::parameter, static_cast<std::uint16_t>(option));
        draw(func_8013B9B4, n);
        EXPECT_EQ(drawn(appended(), numbers), (std::vector<int>{which})) << option;
    }
    // A variant past the 26 choice entries has none: its title (message 0xF151 in entry 26's place)
    // is not drawn, and it takes choice record 0.
    const std::vector<std::uint32_t> title = {text_image(message_text(0xF151, "t"), 0x8030, 8)};
    write_u16(tvn2::frontend::shell::options::list_table + dr::choice_entry::bytes * 26 + dr::choice_entry::title,
              0xF151);
    write_u16(tvn2::frontend::shell::options::list_table + dr::choice_entry::bytes * 26 + dr::choice_entry::first, 5);
    for (const auto& [kind, shown] : {std::pair{0x5519, 0}, {0x551A, -1}}) {
        reset_lists();
        write_u16(tvn2::frontend::shell::options::list_table + dr::choice_entry::bytes * 25 + dr::choice_entry::title,
                  0xF151);
        write_u16(n + node::kind, static_cast<std::uint16_t>(kind));
        draw(func_8013B9B4, n);
        EXPECT_EQ(drawn(appended(), title), shown < 0 ? std::vector<int>{} : std::vector<int>{shown}) << kind;
        EXPECT_EQ(drawn(appended(), numbers), (std::vector<int>{0})) << kind;
    }
    // Kind 0x57 the sub-entry of its row's entry byte, the first for a byte found nowhere.
    write_u16(n + node::kind, 0x5700);
    write_u16(n + dr::node_field::count, 1);
    for (const auto& [byte, which] : {std::pair{9, 1}, {7, 0}}) {
        reset_lists();
        write_u8(tvn2::frontend::shell::options::value_list, static_cast<std::uint8_t>(byte));
        draw(func_8013BE18, n);
        EXPECT_EQ(drawn(appended(), numbers), (std::vector<int>{which})) << byte;
    }
}

TEST_F(ListDrawers, ChoiceEndCapsOnlyWithTwoChoicesOrMore) {
    // Variant 5's option list always has 7 values; its choice entry's count decides.
    resource(dr::swatch::cap_image);
    const std::uint32_t n = make_node(0x5505, points(12, {{2, {0, 0}}, {3, {100, 16}}, {10, {16, 0}}, {11, {84, 0}}}));
    const std::uint32_t entry = tvn2::frontend::shell::options::list_table + dr::choice_entry::bytes * 5;
    const auto caps = [&] {
        std::vector<std::int32_t> s;
        for (std::uint32_t v = 0; v < vertices(); ++v) {
            if (vx(v, 8) == 3584) {
                s.push_back(vx(v));
            }
        }
        return s;
    };
    for (const auto& [option, count, expected] : {std::tuple{0x8000, 2, std::vector<std::int32_t>{84, 84}},
                                                  {0x8000, 1, std::vector<std::int32_t>{}},
                                                  {0x0000, 2, std::vector<std::int32_t>{}}}) {
        reset_lists();
        write_u16(n + dr::node_field::parameter, static_cast<std::uint16_t>(option));
        write_u8(entry + dr::choice_entry::count, static_cast<std::uint8_t>(count));
        draw(func_8013B9B4, n);
        EXPECT_EQ(caps(), expected) << option << " " << count;
    }
}

TEST_F(ListDrawers, SwatchShadesAndMovesItsPairs) {
    write_words(pairs, {10, 20, 30, 40});
    call(func_8013AAC4, {cursor, pairs, pairs + 8, 5, static_cast<std::uint32_t>(-3), 0x7FFF});
    EXPECT_EQ(appended(),
              (std::vector<DlCommand>{{0x01004008u, pool - guestos::rdram_base_vram}, {0x07000206u, 0x00000604u}}));
    EXPECT_EQ(read_u32(pool + 12), 0x7C7C7CFFu);      // half
    EXPECT_EQ(read_u32(pool + 16 + 12), 0xF8F8F8FFu); // full
    EXPECT_EQ(read_u32(pool + 32 + 12), 0xF8F8F8FFu);
    EXPECT_EQ(read_u32(pool + 48 + 12), 0xFBFBFBFFu); // light
    EXPECT_EQ(vx(0), 15);
    EXPECT_EQ(vx(3, 2), 37);
    EXPECT_EQ(read_u32(pairs), 15u);
    EXPECT_EQ(read_u32(pairs + 12), 37u);
    // One colour at a time: red 0x1F, green 0x10, blue 0x01.
    reset_lists();
    call(func_8013AAC4, {cursor, pairs, pairs + 8, 0, 0, 0x1F | 0x10 << 5 | 0x01 << 10});
    EXPECT_EQ(read_u32(pool + 16 + 12), 0xF88008FFu);
}

TEST_F(ListDrawers, SwatchRowsByOpeningModeAndColourTables) {
    resource(dr::swatch::label_image);
    const std::uint32_t n = make_node(0x5400, points(5, {{0, {20, 30}}, {1, {28, 38}}, {3, {16, 10}}, {4, {100, 10}}}));
    write_u8(n + dr::node_field::cursor_row, static_cast<std::uint8_t>(-1));
    // Each swatch or frame quad (the plate and the picture start at x 0): the colour of its second
    // vertex, the full colour of a swatch.
    const auto quad_colours = [&] {
        std::vector<std::uint32_t> out;
        for (std::uint32_t v = 0; v + 3 < vertices(); v += 4) {
            if (vx(v) != 0) {
                out.push_back(read_u32(pool + 16 * (v + 1) + 12));
            }
        }
        return out;
    };
    // Opening mode 0x200 (a = 0): row 0's plate only, no picture or strip, the current swatches
    // of rows 0 and 1 at dx -16 and -8 with y 0, unframed.
    write_u16(n + dr::node_field::parameter, 0x0203);
    draw(func_8013B540, n);
    EXPECT_EQ(tops_of(0, 100).size(), 1u);
    EXPECT_EQ(vertices(), 12u);
    EXPECT_EQ(tops_of(4, 12), (std::vector<std::int32_t>{30}));
    EXPECT_EQ(tops_of(12, 20), (std::vector<std::int32_t>{30}));
    EXPECT_EQ(quad_colours(), (std::vector<std::uint32_t>{0x000000FFu, 0x000000FFu}));

    // At rest with mode 0 (a = 127), four colours: row 0 (option bit 2) at colour 3 draws the strip
    // j = 0, 1, 2, then the white frame and the current swatch j = 3; entry 1 is 0xFFFF and takes
    // the fallback of shown row 0, not of bit 2.
    reset_lists();
    write_words(dr::swatch::colours_4, {0x00010000u | 0xFFFFu, 0x00030004u});
    write_u16(appearance::shown_colour_words, 5);
    write_u16(appearance::shown_colour_words + 4, 6);
    write_u16(n + dr::node_field::parameter, 0x0044);
    write_u8(n + dr::node_field::first, 3);
    draw(func_8013B540, n);
    EXPECT_EQ(quad_colours(),
              (std::vector<std::uint32_t>{0x080000FFu, 0x280000FFu, 0x180000FFu, 0xFFFFFFFFu, 0x200000FFu}));
}

TEST_F(ListDrawers, ValueCellShowsItsValueAndLeavesUnknownVariantsAlone) {
    const std::uint32_t no_picture = v0(func_800E9EE8, {0xF340});
    const std::vector<std::uint32_t> known = {text_image(0xC0000000u | 250u, 0x8830, 30),
                                              text_image(no_picture, 0x8030, 30)};
    const std::uint32_t n = make_node(0x5184, points(6, {{4, {10, 0}}, {5, {110, 12, 100, 0}}}));
    for (const auto& [kind, t, which] : {std::tuple{0x5184, 250, 0}, {0x5104, 250, 0}, {0x5184, 251, 1}}) {
        reset_lists();
        put_width_fractions(24);
        write_u16(n + node::kind, static_cast<std::uint16_t>(kind));
        write_u16(n + dr::node_field::first, static_cast<std::uint16_t>(t));
        draw(func_8013A278, n);
        EXPECT_EQ(drawn(appended(), known), (std::vector<int>{which})) << kind << " " << t;
    }
    // Variant 0x0B, and a width fraction of 0, leave the cursor word alone.
    for (const std::uint16_t kind : {0x510B, 0x5104}) {
        reset_lists();
        write_u32(list, 0x12345678u);
        put_width_fractions(0);
        write_u16(n + node::kind, kind);
        draw(func_8013A278, n);
        EXPECT_EQ(read_u32(cursor), list) << kind;
        EXPECT_EQ(read_u32(list), 0x12345678u) << kind;
        EXPECT_EQ(read_u32(vtx_cursor), pool) << kind;
    }
}

TEST_F(ListDrawers, ValueTextsOfClosedAndOpenedCells) {
    // Kind 4 (variant 0x08) reads its message through the value's byte: value 3, byte 2, message
    // 0xF150 at record 2's +2.
    write_u8(tvn2::menu::slot_value_table + 3, 2);
    write_u16(tvn2::theme_length_table + 6 * 2 + 2, 0xF150);
    const std::uint32_t closed = text_image(message_text(0xF150, "v3"), 0x8030, 20);
    const std::uint32_t n = make_node(0x5108, points(6, {{4, {10, 0}}, {5, {110, 12, 100, 0}}}));
    write_u16(n + dr::node_field::first, 3);
    put_width_fractions(24);
    draw(func_8013A278, n);
    EXPECT_EQ(drawn(appended(), {closed}), (std::vector<int>{0}));

    // Opened kind 5 (variant 0x09): eight rows from the first shown value 10, the selected one
    // last; a selection outside the eight rows draws none; nine values or more add the scroll bar.
    std::vector<std::uint32_t> known;
    for (std::uint32_t value = 10; value < 20; ++value) {
        write_u16(tvn2::frontend::voice_entries + 4 * value, static_cast<std::uint16_t>(0xF160 + value));
        known.push_back(text_image(message_text(0xF160 + value, "w" + std::to_string(value)), 0x8030, 20));
    }
    known.push_back(resource(93));
    write_u16(n + node::kind, 0x5109);
    write_u16(n + dr::node_field::parameter, 1);
    write_u8(n + dr::node_field::cursor_row, 10);
    struct Case {
        std::int16_t t, count;
        std::vector<int> order; // value - 10, 10 the scroll bar
    };
    for (const Case& c : {Case{12, 8, {0, 1, 3, 4, 5, 6, 7, 2}}, Case{19, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
                          Case{19, 9, {0, 1, 2, 3, 4, 5, 6, 7, 10}}}) {
        reset_lists();
        put_width_fractions(24);
        write_u16(n + dr::node_field::first, static_cast<std::uint16_t>(c.t));
        write_u16(n + dr::node_field::count, static_cast<std::uint16_t>(c.count));
        draw(func_8013A278, n);
        EXPECT_EQ(drawn(appended(), known), c.order) << c.t << " " << c.count;
    }
    // A list shorter than its window starts before its first value: rows above value 0 read no
    // entry before the table (whose bytes there name a drawn message) and show the empty text.
    for (std::uint32_t value = 0; value < 6; ++value) {
        write_u16(tvn2::frontend::voice_entries + 4 * value, static_cast<std::uint16_t>(0xF16A + value)); // w10 .. w15
    }
    write_u16(tvn2::frontend::voice_entries - 4, 0xF170); // w16, one entry before the table
    write_u8(n + dr::node_field::cursor_row, static_cast<std::uint8_t>(-2));
    reset_lists();
    put_width_fractions(24);
    write_u16(n + dr::node_field::first, 1);
    write_u16(n + dr::node_field::count, 6);
    draw(func_8013A278, n);
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{0, 2, 3, 4, 5, 1}));

    // Opened pictures (variant 0x04): the row's own picture, else picture t up to 250, else
    // message 0xF340.
    write_u16(dr::value_cell::picture_rows + 6 * 1 + 2, 7);
    const std::uint32_t no_picture = v0(func_800E9EE8, {0xF340});
    const std::vector<std::uint32_t> pictures = {text_image(0xC0000000u | 250u, 0x8830, 30),
                                                 text_image(0xC0000000u | 7u, 0x8830, 30),
                                                 text_image(no_picture, 0x8830, 30)};
    write_u16(n + node::kind, 0x5104);
    for (const auto& [t, order] : {std::pair{250, std::vector<int>{0, 1, 0}}, {251, std::vector<int>{2, 1, 2}}}) {
        reset_lists();
        put_width_fractions(24);
        write_u16(n + dr::node_field::first, static_cast<std::uint16_t>(t));
        draw(func_8013A278, n);
        EXPECT_EQ(drawn(appended(), pictures), order) << t;
    }
}

TEST_F(ListDrawers, OpenedGridDrawsTheSelectedRowLastWithTextsOnlyInsideItsEightRows) {
    // Grid texts of rows 0-8 (row 8 lies past the table), two columns each, then the row plate.
    std::vector<std::uint32_t> known;
    for (std::uint32_t r = 0; r < 9; ++r) {
        for (std::uint32_t k = 0; k < 2; ++k) {
            const std::uint32_t at = string_of("g" + std::to_string(r) + std::to_string(k));
            write_u32(value_editor::option_text_words + 8 * r + 4 * k, at);
            known.push_back(text_image(at, 0x30, 10));
        }
    }
    static constexpr int plate = 18;
    known.push_back(resource(dr::value_cell::plate_image));
    const std::uint32_t n = make_node(0x510A, points(6, {{4, {10, 0}}, {5, {110, 12, 100, 0}}}));
    write_u16(n + dr::node_field::parameter, 1); // opened, at rest: offset 127
    // Each row: column 0's plate, then each column's text on a plate of its own; the selected row
    // (drawn last) has its texts without plates, and row 8 no texts.
    const auto cells = [](std::initializer_list<int> rows, int selected) {
        std::vector<int> out;
        for (const int r : rows) {
            out.push_back(plate);
            if (r < 8) {
                out.insert(out.end(), {2 * r, plate, 2 * r + 1});
            }
        }
        if (selected >= 0) {
            out.push_back(plate);
            if (selected < 8) {
                out.insert(out.end(), {2 * selected, 2 * selected + 1});
            }
        }
        return out;
    };
    // A selected value past the eight rows still gets its selected row, without texts.
    for (const auto& [t, order] : {std::pair{3, cells({0, 1, 2, 4, 5, 6, 7}, 3)},
                                   {8, cells({0, 1, 2, 3, 4, 5, 6, 7}, 8)},
                                   {-1, cells({0, 1, 2, 3, 4, 5, 6, 7}, -1)}}) {
        reset_lists();
        put_width_fractions(24);
        write_u16(n + dr::node_field::first, static_cast<std::uint16_t>(t));
        draw(func_8013A278, n);
        EXPECT_EQ(drawn(appended(), known), order) << t;
    }
}

TEST_F(ListDrawers, TheNodesOwnListFollowsEachOfTheseKinds) {
    constexpr std::uint32_t own = 0x80650000u;
    for (const std::uint16_t kind : {0x5100, 0x5400, 0x5500, 0x5700, 0x5800, 0x5900, 0x5A00, 0x5B00}) {
        reset_lists();
        const std::uint32_t n = make_node(kind, points(20, {}), own);
        call(func_801197D8, {cursor, n, n});
        const std::vector<DlCommand> l = appended();
        ASSERT_FALSE(l.empty()) << kind;
        EXPECT_EQ(l.back(), (DlCommand{0xDE000000u, own - guestos::rdram_base_vram})) << kind;
    }
}

} // namespace
