// The node drawers of the slot cards, record headers, entry pages and lists, the tile, gauge and
// record panels and the information panels: which texts and images they draw where, the cases that
// draw nothing, the bounds on indexes read from guest records, and the node's own list after them.
#include "support/menu_group_fixture.h"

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
#include "tvn2/menu_results.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/play/match_records.h"
#include "tvn2_testing/display_list.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;
using tvn2_testing::DlCommand;
namespace dr = tvn2::menu::drawers;

constexpr std::uint32_t own_list = 0x80660000u;
constexpr std::uint32_t entry_records = fesave::entry_records;

std::uint32_t entry_record(std::uint32_t i) {
    return entry_records + commands::slot_row_bytes * i;
}
std::uint32_t saved_record(std::uint32_t i) {
    return fesave::group_table + user_record_bytes * i;
}

class PanelDrawers : public tvn2_test::MenuDrawerTest {
protected:
    std::int32_t vtx(std::uint32_t v, std::uint32_t field) const {
        return static_cast<std::int16_t>(read_u16(v + field));
    }
    std::uint32_t layout() const { return tables.points_of(node_shape_index); }

    // A text image of the string `text` put at `at`, in load style `style`; v0 = its texels.
    std::uint32_t named(std::uint32_t at, const std::string& text, std::uint16_t style, std::int16_t width = 20) {
        put_string(at, text);
        return text_image(at, style, width);
    }
    std::uint32_t message_image(std::uint32_t id, std::uint16_t style, std::int16_t width = 20) {
        return text_image(message_text(id, "m" + std::to_string(id)), style, width);
    }
    // The first vertex loaded after the texel load of `texels`, 0 when it is not loaded.
    static std::uint32_t vertices_after(const std::vector<DlCommand>& l, std::uint32_t texels) {
        for (std::size_t i = 0; i < l.size(); ++i) {
            if (l[i].w0 >> 24 != 0xFD || l[i].w1 != frontend::physical(texels)) {
                continue;
            }
            for (std::size_t j = i + 1; j < l.size(); ++j) {
                if (l[j].w0 >> 24 == 0x01) {
                    return l[j].w1 + guestos::rdram_base_vram;
                }
            }
        }
        return 0;
    }
    static bool has(const std::vector<DlCommand>& l, DlCommand c) {
        return std::find(l.begin(), l.end(), c) != l.end();
    }
};

// After every drawer of these kinds the renderer calls the node's own list.
TEST_F(PanelDrawers, TheNodesOwnListFollowsTheDrawer) {
    for (const std::uint16_t kind :
         {0x7300, 0x7800, 0x3400, 0x6A00, 0x6A80, 0x6800, 0x6880, 0x6C00, 0x6980, 0x6D00, 0x6D02, 0x6B00}) {
        reset_lists();
        const std::uint32_t n = make_node(kind, {{0, 0}, {40, 20}, {0, 10}, {40, 30}}, own_list);
        call(func_801197D8, {cursor, n, n});
        const std::vector<DlCommand> l = appended();
        ASSERT_FALSE(l.empty()) << std::hex << kind;
        EXPECT_EQ(l.back(), (DlCommand{0xDE000000u, own_list - guestos::rdram_base_vram})) << std::hex << kind;
    }
}

TEST_F(PanelDrawers, SlotCardRowCells) {
    // Row points: P[0], P[1] the cell columns, P[1].y and P[2].y the row, P[6], P[7] the icon.
    std::vector<tvn2_test::ShapePoint> points(8);
    points[0] = {0, 0};
    points[1] = {100, 10};
    points[2] = {0, 20};
    points[6] = {40, 0};
    points[7] = {60, 0};
    make_node(0x7300, points);
    const std::uint32_t none = named(dr::row_label::no_value_name, "none", 0x32, 50);
    const std::uint32_t icon = named(dr::row_label::icon_name, "ic", 0x30, 14); // 4 bytes before the other text
    const std::uint32_t packed0 = text_image(0xC0000000u, 0x32, 30);
    const std::uint32_t packed5 = text_image(0xC0000005u, 0x32, 90);
    const std::uint32_t packed2 = text_image(0xC0000002u, 0x32, 10);
    const std::uint32_t number0 = text_image(v0(func_80126B3C, {0}), 0x32, 12);
    const std::vector<std::uint32_t> known = {none, icon, packed0, packed5, packed2, number0};
    struct Case {
        std::uint32_t value, row;
        std::vector<int> images;
        std::int32_t s_left; // S at x0 of the first cell
    };
    for (const Case& c : {Case{0, 3, {2}, 80 << 5}, Case{0, 9, {5}, 80 << 5}, Case{5, 0, {3}, 90 << 5},
                          Case{0x81000002u, 0, {0}, 50 << 5}, Case{0x01000082u, 1, {1, 4}, 35 << 5}}) {
        reset_lists();
        call(func_8012FDA8, {cursor, c.value, c.row, layout()});
        const std::vector<DlCommand> l = appended();
        EXPECT_EQ(drawn(l, known), c.images) << std::hex << c.value << " row " << c.row;
        const std::uint32_t first = vertices_after(l, known[static_cast<std::size_t>(c.images.back())]);
        ASSERT_NE(first, 0u);
        EXPECT_EQ(vtx(first, 8), c.s_left) << std::hex << c.value;
        EXPECT_EQ(vtx(first + 16, 8), 0) << std::hex << c.value; // mirrored: S 0 at x1
        EXPECT_EQ(vtx(first, 2), 10 + 12 * static_cast<std::int32_t>(c.row)) << c.row;
    }
    // A two-cell row: the high part (0x82 >> 6 & 0x3FFFF = 2) in the cell right of the icon.
    reset_lists();
    call(func_8012FDA8, {cursor, 0x01000082u, 1, layout()});
    const std::uint32_t v = read_u32(vtx_cursor) - 64;
    EXPECT_EQ(vtx(v, 0), 60);
    EXPECT_EQ(vtx(v + 16, 0), 100);
}

TEST_F(PanelDrawers, SlotCardCaptionByTheAllowedEntriesAndNameBound) {
    const std::uint32_t n = make_node(0x7300, std::vector<tvn2_test::ShapePoint>(12, {0, 0}));
    write_u8(n + node::alpha, 200);
    // Outcome bit 0 marks slot 0: one entry allowed there, two for slot 1, otherwise neither.
    write_u32(tvn2::play::match::result_flags, 1);
    for (const auto& [variant, prim] : {std::pair{0x00u, 200u * 224 / 256}, {0x01u, 200u / 2}}) {
        reset_lists();
        write_u16(n + node::kind, static_cast<std::uint16_t>(0x7300 | variant));
        draw(func_80130128, n);
        const std::vector<DlCommand> l = appended();
        EXPECT_TRUE(has(l, {0xFA000000u, prim})) << variant;
        EXPECT_EQ(tvn2_testing::commands_named(l, 0xFA).size(), 4u) << variant;
    }
    write_u32(tvn2::play::match::result_flags, 0);
    write_u16(n + node::kind, 0x7300);
    reset_lists();
    draw(func_80130128, n);
    EXPECT_EQ(tvn2_testing::commands_named(appended(), 0xFA).size(), 3u);

    // The name of the slot record's index among the glyph cache's 40 codes: index 1 shows the name
    // of the character slot holding code 0x123; index 1000, past the codes, shows none.
    const std::uint32_t name = named(active_slots + active_slot_bytes * 1 + active_slot::second_name, "nm", 0x30);
    write_u16(active_ids + 2, 0x123);
    write_u16(active_ids + 2000, 0x123);
    for (const auto& [index, shown] : {std::pair{1u, true}, {1000u, false}}) {
        write_u32(tvn2::play::match::slot_stats + 0x18, index);
        reset_lists();
        draw(func_80130128, n);
        EXPECT_EQ(drawn(appended(), {name}).size(), shown ? 1u : 0u) << index;
    }
}

TEST_F(PanelDrawers, RecordHeaderOfAnEmptySlotARecordAndTheExtraLine) {
    std::vector<tvn2_test::ShapePoint> points(11, {0, 0});
    points[0] = {0, 10};
    points[3] = {20, 0};
    points[4] = {164, 0};
    points[7] = {200, 0};
    points[9] = {200, 30};
    const std::uint32_t n = make_node(0x78FF, points);
    image_resource(0x35, 32, 16);
    image_resource(0x33, 32, 16);
    const std::uint32_t caption = message_image(0xF199, 0x30);
    const std::uint32_t r2 = saved_record(2);
    const std::uint32_t name = named(r2 + dr::saved_record::name, "rec", 0x8030, 72);
    write_u8(r2 + dr::saved_record::cells, 30); // no cells
    const std::uint32_t far = named(saved_record(20) + dr::saved_record::name, "far", 0x8030, 72);
    const std::uint32_t extra = named(tvn2::menu::value_editor::new_part + 7, "extra", 0x8030);
    const std::vector<std::uint32_t> known = {caption, name, far, extra};

    draw(func_801318C0, n);
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{0}));
    // With no record and a non-zero +0x62 nothing at all.
    reset_lists();
    write_u16(n + dr::node_field::parameter, 3);
    draw(func_801318C0, n);
    EXPECT_TRUE(appended().empty());
    EXPECT_EQ(read_u32(cursor), list);
    // Variant 20 names a record past the 16: an empty slot, which draws nothing with +0x62 set.
    write_u16(n + node::kind, 0x7814);
    draw(func_801318C0, n);
    EXPECT_TRUE(appended().empty());
    write_u16(n + dr::node_field::parameter, 0);
    draw(func_801318C0, n);
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{0}));

    // Record 2: its name kept to the right end of P[3]..P[4] (72 of 144: 20 + 72 = 92 .. 164).
    reset_lists();
    write_u16(n + node::kind, 0x7802);
    draw(func_801318C0, n);
    std::vector<DlCommand> l = appended();
    EXPECT_EQ(drawn(l, known), (std::vector<int>{1}));
    std::uint32_t v = vertices_after(l, name);
    EXPECT_EQ(vtx(v, 0), 92);
    EXPECT_EQ(vtx(v + 16, 0), 164);
    // Bit 6: the plate 16 lower and unshifted, and the extra line 16 down.
    reset_lists();
    write_u16(n + node::kind, 0x7842);
    draw(func_801318C0, n);
    l = appended();
    EXPECT_EQ(drawn(l, known), (std::vector<int>{1, 3}));
    EXPECT_EQ(vtx(pool + 32, 2), 46); // the plate's bottom: P[9].y + 16
}

TEST_F(PanelDrawers, EntryPagePresentEntriesAndItsScrollBar) {
    std::vector<tvn2_test::ShapePoint> points(14, {0, 0});
    points[6] = {10, 0};
    points[7] = {90, 0};
    points[12] = {100, 50};
    points[13] = {110, 60};
    const std::uint32_t n = make_node(0x3408, points);
    std::vector<std::uint32_t> names;
    for (std::uint32_t e = 8; e < 12; ++e) {
        write_u16(entry_record(e) + 18, 0x101); // present (e = 10 and 11 lie past the list)
        names.push_back(named(entry_record(e), "e" + std::to_string(e), 0x30));
    }
    const std::uint32_t bar = image_resource(93, 16, 16) + 0x10 + 32;
    for (const auto& [total, bar_drawn] : {std::pair{4u, false}, {5u, true}}) {
        reset_lists();
        write_u16(n + dr::node_field::parameter, static_cast<std::uint16_t>(total));
        draw(func_80132C78, n);
        const std::vector<DlCommand> l = appended();
        EXPECT_EQ(drawn(l, names), (std::vector<int>{0, 1})) << total;
        EXPECT_EQ(drawn(l, {bar}).size(), bar_drawn ? 1u : 0u) << total;
    }
    // Entry 9 (j = 1) lies at dy 0, grey and without its number.
    const std::vector<DlCommand> l = appended();
    EXPECT_TRUE(has(l, {0xFA000000u, 0x808080FFu}));
    EXPECT_EQ(vtx(vertices_after(l, names[1]), 2), 0);
}

// The glyph page reads its eight indexes through a block word of guest data: indexes outside
// guest memory draw no line (the block word just below guest memory leaves the last four), and
// the scroll bar stays.
TEST_F(PanelDrawers, GlyphPageIndexesOutsideGuestMemoryDrawNoLine) {
    std::vector<tvn2_test::ShapePoint> points(17, {0, 0});
    points[9] = {100, 20};
    points[16] = {110, 30};
    const std::uint32_t n = make_node(0x3300, points);
    write_u16(n + dr::node_field::parameter, 20);
    const std::uint32_t bar = image_resource(93, 16, 16) + 0x10 + 32;
    auto lines_and_bar = [&](std::uint32_t block) {
        write_u32(tvn2::fesave::outcome_order_word, block);
        reset_lists();
        draw(func_80132B68, n);
        const std::vector<DlCommand> l = appended();
        const auto prims = std::count_if(l.begin(), l.end(), [](const DlCommand& c) { return c.w0 == 0xFA000000u; });
        return std::pair{static_cast<std::size_t>(prims), drawn(l, {bar}).size()};
    };
    const auto [inside, bar_inside] = lines_and_bar(0x80400000u);
    const auto [half, bar_half] = lines_and_bar(0x7FFFFFFCu);
    const auto [outside, bar_outside] = lines_and_bar(0xA0000000u);
    EXPECT_EQ(bar_inside, 1u);
    EXPECT_EQ(bar_half, 1u);
    EXPECT_EQ(bar_outside, 1u);
    ASSERT_GT(inside, half);
    EXPECT_EQ(inside - half, half - outside); // four lines each
}

class EntryLists : public PanelDrawers {
protected:
    void SetUp() override {
        PanelDrawers::SetUp();
        std::vector<tvn2_test::ShapePoint> points(14, {0, 0});
        points[0] = {0, 10};
        points[1] = {200, 40};
        points[2] = {0, 30};
        points[6] = {30, 0};
        points[7] = {130, 0};
        points[8] = {20, 12};
        points[9] = {180, 28};
        points[12] = {210, 0};
        points[13] = {220, 127};
        n = make_node(0x6C00, points);
        for (const std::uint32_t a :
             {dr::list_layout::d0, dr::list_layout::d1, dr::list_layout::d2, dr::list_layout::d3}) {
            sdf(rdram, a, a == dr::list_layout::d0 || a == dr::list_layout::d2 ? 0.3 : 1.0); // rows 38 apart at v = 127
        }
        write_u16(tvn2::menu::frame_image_key, 800);
        frame = image_resource(800, 16, 16) + 0x10 + 32;
        for (std::uint32_t e = 0; e < 11; ++e) {
            write_u16(entry_record(e) + 18, 0x101);
            names.push_back(named(entry_record(e), "n" + std::to_string(e), 0x30));
        }
        names.push_back(frame);
        names.push_back(image_resource(93, 16, 16) + 0x10 + 32);
    }
    std::uint32_t n = 0;
    std::uint32_t frame = 0;
    std::vector<std::uint32_t> names; // entries 0-10, the frame (11), the scroll bar (12)
};

TEST_F(EntryLists, RowsFrameAndSelectedRowInOrder) {
    struct Case {
        std::uint8_t first;
        std::uint16_t last;
        std::int8_t sel;
        std::vector<int> order;
    };
    // Entries 10 and 11 lie past the list and are not drawn. The last index is unsigned: 0xFFFF
    // (screen 12's -1 for a list with no row in use) draws three rows and a scroll bar.
    for (const Case& c : {Case{2, 4, 1, {2, 4, 11, 3, 12}}, Case{2, 2, 0, {11, 2}}, Case{0, 1, 5, {0, 1, 11}},
                          Case{0, 1, -1, {0, 1, 11}}, Case{9, 11, 0, {11, 9, 12}},
                          Case{0, 0xFFFF, -1, {0, 1, 2, 11, 12}}, Case{8, 0xFFFF, 0, {9, 11, 8, 12}}}) {
        reset_lists();
        write_u16(n + node::kind, static_cast<std::uint16_t>(0x6C00 | c.first));
        write_u16(n + dr::node_field::parameter, c.last);
        write_u8(n + dr::node_field::cursor_row, static_cast<std::uint8_t>(c.sel));
        draw(func_801414E4, n);
        const std::vector<DlCommand> l = appended();
        EXPECT_EQ(drawn(l, names), c.order) << int(c.first) << " " << int(c.sel);
    }
    // The unselected rows are grey, the selected one is not; rows lie trunc(r x 127 x 0.3) apart.
    reset_lists();
    write_u16(n + node::kind, 0x6C02);
    write_u16(n + dr::node_field::parameter, 4);
    write_u8(n + dr::node_field::cursor_row, 1);
    draw(func_801414E4, n);
    const std::vector<DlCommand> l = appended();
    EXPECT_EQ(vtx(vertices_after(l, names[4]), 2), 10 + 76);
    EXPECT_EQ(vtx(vertices_after(l, names[3]), 2), 10 + 38);
}

TEST_F(EntryLists, EmptyEntriesSavedNamesAndThePlate) {
    // An empty entry shows message 0xF18D in P[8]..P[9] and nothing of its own.
    const std::uint32_t empty = message_image(0xF18D, 0x8030);
    names.push_back(empty);
    write_u16(entry_record(0) + 18, 0);
    write_u16(n + dr::node_field::parameter, 0);
    draw(func_801414E4, n);
    EXPECT_EQ(drawn(appended(), names), (std::vector<int>{11, 13}));

    // Name byte 255 takes the saved record's name; a record number past the 16 gives none.
    write_u16(entry_record(0) + 18, 0x101);
    write_u8(entry_record(0), 255);
    write_u8(entry_record(0) + 1, 3);
    const std::uint32_t saved3 = named(saved_record(3) + dr::saved_record::name, "s3", 0x30);
    // Its cell selector 30 lies past the cells' table, whose entry there is never read.
    write_u8(saved_record(3) + dr::saved_record::cells, 30);
    write_u16(tvn2::frontend::shell::builtin_records + 4 * 30, 610);
    const std::uint32_t cell = image_resource(610, 64, 32) + 0x10 + 32;
    const std::uint32_t saved20 = named(saved_record(20) + dr::saved_record::name, "s20", 0x30);
    for (const auto& [number, which] : {std::pair{3u, 0}, {20u, -1}}) {
        reset_lists();
        write_u8(entry_record(0) + 1, static_cast<std::uint8_t>(number));
        draw(func_801414E4, n);
        const std::vector<int> got = drawn(appended(), {saved3, saved20, cell});
        EXPECT_EQ(got, which < 0 ? std::vector<int>{} : std::vector<int>{which}) << number;
    }

    // The plate: panel 52 and the number text of (kind & 0xF) + 1.
    const std::uint32_t plate = image_resource(52, 32, 16) + 0x10 + 32;
    const std::uint32_t number = text_image(v0(func_8012732C, {0x8003}), 0x30, 20);
    reset_lists();
    write_u16(n + node::kind, 0x6983);
    draw(func_801414E4, n);
    EXPECT_EQ(drawn(appended(), {plate, number}), (std::vector<int>{0, 1}));
}

TEST_F(PanelDrawers, NameStripNarrowsOnlyTheRightColumnAndIconsDrawWithoutImages) {
    std::vector<tvn2_test::ShapePoint> points(18, {0, 0});
    points[0] = {0, 10};
    points[1] = {0, 20};
    points[2] = {206, 0};
    points[5] = {10, 0};
    points[14] = {110, 0};
    points[15] = {106, 0};
    tables.shape(node_shape_index, points);
    // Type 0's two rows: the left column (P[5]..P[15]), then the right one (P[14]..P[2]).
    write_words(dr::list_entry::name_rows_two, {0x00010100u, 0x01000000u});
    const std::uint32_t rec = entry_record(0);
    write_u16(rec + 18, 0x101);
    write_u16(rec + 20, 0x101);
    named(active_slots + active_slot::card, "nm", 0x30, 40); // the glyph of code 0x101
    EXPECT_EQ(v0(func_80140BF8, {cursor, layout(), rec, 0}), 0u);
    EXPECT_EQ(vtx(pool, 0), 10); // 40 of 96 texels, kept whole on the left
    EXPECT_EQ(vtx(pool + 16, 0), 106);
    EXPECT_EQ(vtx(pool + 64, 0), 206 - 40); // kept to the right end on the right
    EXPECT_EQ(vtx(pool + 64 + 16, 0), 206);
    // Type 2 with a block byte draws the special block instead.
    write_u8(rec + 30, 2);
    write_u8(rec + 0x37, 5);
    EXPECT_EQ(v0(func_80140BF8, {cursor, layout(), rec, 0}), 1u);

    // Block 1 of a type other than 3: icons 0 and 1 on quad rows 0 and 1, their images missing.
    write_words(dr::list_entry::icon_quad_table, {0x00010001u, 0x05020001u});
    points[1] = {30, 20};
    points[2] = {40, 0};
    tables.shape(node_shape_index, points);
    reset_lists();
    write_u8(rec + 0x37, 1);
    call(func_801403F0, {cursor, layout(), rec, 4});
    EXPECT_EQ(tvn2_testing::commands_named(appended(), 0x07).size(), 2u);
    EXPECT_EQ(vtx(pool, 0), 0);
    EXPECT_EQ(vtx(pool + 16, 0), 30);
    EXPECT_EQ(vtx(pool, 2), 14); // P[0].y + 4
    EXPECT_EQ(vtx(pool + 64, 0), 10);
    EXPECT_EQ(vtx(pool + 64 + 16, 0), 40);
    EXPECT_EQ(vtx(pool + 64, 8), 0);
    EXPECT_EQ(vtx(pool + 64 + 48, 8), 448);
    // A plain entry (block 0) shows its picture only, and nothing without it.
    reset_lists();
    write_u8(rec + 0x37, 0);
    call(func_801403F0, {cursor, layout(), rec, 0});
    EXPECT_TRUE(appended().empty());
}

TEST_F(PanelDrawers, TileGridAndGauge) {
    std::vector<tvn2_test::ShapePoint> points(9, {0, 0});
    points[0] = {0, 0};
    points[1] = {20, 8};
    points[2] = {30, 10};
    points[3] = {100, 12};
    points[4] = {120, 20};
    points[5] = {60, 0};
    points[6] = {5, 40};
    points[7] = {45, 50};
    points[8] = {4, 0};
    const std::uint32_t n = make_node(0x6A02, points);
    struct Grid {
        std::int8_t count;
        std::uint32_t quads;
    };
    // Every set-up entry here holds character 0, whose glyph is the name of character slot 0.
    named(active_slots + active_slot::second_name, "g", 0x30, 20);
    // Pass 0 draws the background and the tiles; pass 1 the label box and the glyphs.
    for (const Grid& g : {Grid{7, 16}, Grid{0, 2}, Grid{-3, 2}}) {
        reset_lists();
        write_u8(n + dr::node_field::cursor_row, static_cast<std::uint8_t>(g.count));
        draw(func_8013F368, n);
        EXPECT_EQ(tvn2_testing::commands_named(appended(), 0x07).size(), g.quads) << int(g.count);
    }
    // Count 7: tile 6 (the last of pass 0) in row 1, column 1.
    reset_lists();
    write_u8(n + dr::node_field::cursor_row, 7);
    draw(func_8013F368, n);
    const std::uint32_t tile6 = pool + 64 * 7;
    EXPECT_EQ(vtx(tile6, 0), 5 + 48);
    EXPECT_EQ(vtx(tile6 + 48, 0), 45 + 48);
    EXPECT_EQ(vtx(tile6, 2), 52);
    EXPECT_EQ(vtx(tile6 + 48, 8), 64 << 5);
    // Glyph 6 (the last quad) in the same place, its 20 of 80 texels centred: 53 + 15 .. 93 - 15.
    const std::uint32_t glyph6 = read_u32(vtx_cursor) - 64;
    EXPECT_EQ(vtx(glyph6, 0), 68);
    EXPECT_EQ(vtx(glyph6 + 48, 0), 78);
    EXPECT_EQ(vtx(glyph6, 2), 52);

    // The gauge: 6 per unit of +0x62's high byte, three ticks; index 0 shows the fixed label.
    image_resource(0x33, 32, 16);
    const std::uint32_t fixed = named(dr::gauge_zero_label, "zero", 0x30);
    const std::uint32_t label = message_image(0xF139, 0x30);
    for (const auto& [variant, label_quads] : {std::pair{0x82u, 1u}, {0x80u, 0u}}) {
        reset_lists();
        write_u16(n + node::kind, static_cast<std::uint16_t>(0x6A00 | variant));
        write_u8(n + dr::node_field::cursor_row, 3);
        write_u16(n + dr::node_field::parameter, 0x0500);
        draw(func_8013F368, n);
        const std::vector<DlCommand> l = appended();
        // frame, gauge, 3 ticks, the label (idx not 0), the caption box and the count.
        EXPECT_EQ(tvn2_testing::commands_named(l, 0x07).size(), 7u + label_quads) << variant;
        EXPECT_EQ(drawn(l, {fixed, label}), (std::vector<int>{variant == 0x80 ? 0 : 1})) << variant;
        const std::uint32_t gauge = pool + 64;
        EXPECT_EQ(vtx(gauge, 0), 30);
        EXPECT_EQ(vtx(gauge + 16, 0), 60);
    }
}

TEST_F(PanelDrawers, RecordPanelFieldsOrTheEmptyCaption) {
    std::vector<tvn2_test::ShapePoint> points(14, {0, 0});
    points[2] = {10, 0};
    points[3] = {70, 10, 48, 0};
    points[12] = {0, 0};
    points[13] = {100, 10};
    const std::uint32_t n = make_node(0x6801, points);
    image_resource(0x1C, 32, 16);
    image_resource(0x27, 32, 16);
    const std::uint32_t empty = message_image(0xF18C, 0x8030);
    const std::uint32_t r1 = tvn2::menu::commands::slot_summaries + dr::list_record::bytes;
    draw(func_8013FE10, n);
    EXPECT_EQ(drawn(appended(), {empty}), (std::vector<int>{0}));
    // Filled: field 0 in P[2]..P[3] ending 4 left of P[3], width P[3].s; fields without images skipped.
    const std::uint32_t field0 = named(r1, "field", 0x8030, 30);
    reset_lists();
    draw(func_8013FE10, n);
    const std::vector<DlCommand> l = appended();
    EXPECT_EQ(drawn(l, {empty, field0}), (std::vector<int>{1}));
    const std::uint32_t v = vertices_after(l, field0);
    ASSERT_NE(v, 0u);
    EXPECT_EQ(vtx(v, 0), 10);
    EXPECT_EQ(vtx(v + 16, 0), 66);
    EXPECT_EQ(tvn2_testing::commands_named(l, 0x07).size(), 2u); // the panel and field 0
}

TEST_F(PanelDrawers, ImageInABoxKeysAndPlacement) {
    // Key 0xF000 is a message (an unlisted one reads the empty text), 0x0FFF and 0xEFFF numbers.
    const std::uint32_t message = text_image(tvn2::frontend::empty_text, 0x30, 20);
    const std::uint32_t n0fff = text_image(0xC0000FFFu, 0x30, 20);
    const std::uint32_t nefff = text_image(0xC000EFFFu, 0x30, 20);
    const std::vector<std::uint32_t> known = {message, n0fff, nefff};
    tables.shape(node_shape_index, {{0, 0}, {100, 0, 80, 0}, {0, 0}, {100, 0, 0, 0}});
    const std::uint32_t ys = 0x80630000u;
    write_u32(ys, 0);
    write_u32(ys + 4, 10);
    for (const auto& [key, which] : {std::pair{0xF000u, 0}, {0x0FFFu, 1}, {0xEFFFu, 2}}) {
        reset_lists();
        call(func_80141A3C, {cursor, key, 0, layout(), ys, 0});
        EXPECT_EQ(drawn(appended(), known), (std::vector<int>{which})) << std::hex << key;
    }
    // Placement: 20 of 80 centred gives 37..63, right-aligned 75..100, neither the box; M = 0 keeps it.
    struct Case {
        std::uint32_t point, placement;
        std::int32_t x0, x1;
    };
    for (const Case& c :
         {Case{0, 1, 37, 63}, Case{0, 2, 75, 100}, Case{0, 0, 0, 100}, Case{2, 1, 0, 100}, Case{2, 2, 0, 100}}) {
        reset_lists();
        call(func_80141A3C, {cursor, 0x0FFF, 0, layout() + 8 * c.point, ys, c.placement});
        const std::uint32_t v = vertices_after(appended(), n0fff);
        EXPECT_EQ(vtx(v, 0), c.x0) << c.point << " " << c.placement;
        EXPECT_EQ(vtx(v + 16, 0), c.x1) << c.point << " " << c.placement;
    }
}

TEST_F(PanelDrawers, InformationPanelGrowsAndItsRowsSlideWithTheLevel) {
    std::vector<tvn2_test::ShapePoint> points(24, {0, 0});
    points[0] = {0, 0};
    points[1] = {200, 20};
    points[2] = {0, 30};
    points[3] = {0, 40};
    points[13] = {10, 0};
    points[14] = {50, 0};
    const std::uint32_t n = make_node(0x6D00, points);
    image_resource(51, 32, 16);
    const std::uint32_t label = message_image(0xF1AC, 0x30);
    for (const auto& [level, grow, slide] : {std::tuple{0, 102, 3}, {1, 0, 0}, {-63, 51, 1}}) {
        reset_lists();
        write_u16(n + dr::node_field::opening, static_cast<std::uint16_t>(level));
        draw(func_80142544, n);
        EXPECT_EQ(vtx(pool + 32, 2), 20 + grow) << level;
        EXPECT_EQ(vtx(vertices_after(appended(), label), 2), 30 + slide) << level;
    }
    // 0x6D02 draws the panel alone.
    reset_lists();
    write_u16(n + node::kind, 0x6D02);
    draw(func_80142544, n);
    EXPECT_EQ(tvn2_testing::commands_named(appended(), 0x07).size(), 1u);
}

TEST_F(PanelDrawers, ItemPanelTextsAndItemsPastTheTable) {
    std::vector<tvn2_test::ShapePoint> points(8, {0, 0});
    points[1] = {200, 100};
    points[3] = {100, 0, 64, 0};
    const std::uint32_t n = make_node(0x6B00, points);
    image_resource(28, 32, 16);
    // Item 3: class bits and source left out (0xA00, 0xC0000), its name message 0xF1E1 + 2.
    write_u32(tvn2::menu::progress::stage_flags + 4 * 3, 0x000C0A20u);
    const std::uint32_t item_name = message_image(0xF1E3, 0x8030);
    const std::uint32_t no_name = text_image(tvn2::menu::prompt_empty_text, 0x8030, 20); // the empty text
    for (const auto& [item, which] : {std::pair{0u, -1}, {3u, 0}, {45u, -1}, {200u, -1}}) {
        reset_lists();
        write_u8(tvn2::menu::progress::stage, static_cast<std::uint8_t>(item));
        draw(func_80142654, n);
        const std::vector<int> got = drawn(appended(), {item_name, no_name});
        EXPECT_EQ(got, which < 0 ? std::vector<int>{} : std::vector<int>{which}) << item;
    }
}

} // namespace
