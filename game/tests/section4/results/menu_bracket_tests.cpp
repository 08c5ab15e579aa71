// The bracket of node kind 0x12: its lines as shaded quads, the Z toggle of the fourth
// controller, the anchor points of a match (and the post-match marker that takes them), and the
// path animation that A and B on the fourth controller drive.
#include "support/frontend_fixtures.h"
#include "support/menu_fixture.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_results.h"
#include "tvn2_testing/display_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
namespace bk = tvn2::menu::bracket;
using tvn2_testing::DlCommand;

constexpr std::uint32_t dl_word = 0x80520000u, dl_start = 0x80530000u, vertex_area = 0x80540000u;
constexpr std::uint32_t items = 0x80500800u, other_items = 0x80500900u;
constexpr std::uint32_t corner_area = 0x80500100u, offset_area = 0x80500400u;
constexpr std::uint32_t competition = tvn2::menu::setup::pairing_state;

class Bracket : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        for (std::uint32_t kind = 0; kind < 4; ++kind) {
            write_u32(bk::corners + 4 * kind, corner_area + 0x40 * kind);
        }
        for (const std::uint32_t w :
             {bk::first_offsets_h, bk::first_offsets_v, bk::second_offsets_h, bk::second_offsets_v}) {
            write_u32(w, offset_area);
        }
        for (std::uint32_t i = 0; i < 8; ++i) {
            for (std::uint32_t c = 0; c < 4; ++c) {
                write_u32(bk::colours_h + 16 * i + 4 * c, 0x100 + 0x10 * c + i);
                write_u32(bk::colours_v + 16 * i + 4 * c, 0x200 + 0x10 * c + i);
                write_u32(bk::colours_h_lit + 16 * i + 4 * c, 0x80 + 0x10 * c + i);
                write_u32(bk::colours_v_lit + 16 * i + 4 * c, 0x40 + 0x10 * c + i);
            }
        }
        write_u32(competition + setup::state::line_alpha, 0x80);
        reset_lists();
    }
    void reset_lists() {
        write_u32(dl_word, dl_start);
        write_u32(vtx_cursor, vertex_area);
    }
    void sizes(std::int32_t a, std::int32_t b) {
        write_u32(competition + bk::first_size, static_cast<std::uint32_t>(a));
        write_u32(competition + bk::second_size, static_cast<std::uint32_t>(b));
    }
    void item(std::uint32_t at, float ax, float ay, float bx, float by, std::uint8_t kind, std::uint8_t offsets,
              std::uint8_t lit, std::uint8_t more) {
        tvn2::swf(rdram, at + bk::item::ax, ax);
        tvn2::swf(rdram, at + bk::item::ay, ay);
        tvn2::swf(rdram, at + bk::item::bx, bx);
        tvn2::swf(rdram, at + bk::item::by, by);
        write_u8(at + bk::item::kind, kind);
        write_u8(at + bk::item::offsets, offsets);
        write_u8(at + bk::item::lit, lit);
        write_u8(at + bk::item::more, more);
    }
    // The animation stands still (its total matches and every match is played).
    void animation_idle(std::int32_t total) {
        write_u32(bk::anim_total, static_cast<std::uint32_t>(total));
        write_u32(bk::anim_step, 0xFFFFFFFFu);
    }
    void fourth_pad(std::uint16_t pressed) { tvn2_test::PadStates().pressed(3, pressed).write(rdram); }
    std::vector<DlCommand> lines_drawn() {
        reset_lists();
        call(func_80168D40, {dl_word, vtx_cursor, competition});
        return tvn2_testing::decode_list(rdram, dl_start, read_u32(dl_word));
    }
    std::int16_t vx(std::uint32_t v, std::uint32_t field) const {
        return static_cast<std::int16_t>(read_u16(vertex_area + 16 * v + field));
    }
};

TEST_F(Bracket, OneItemListGivesThePrimitiveColourAndTwoQuads) {
    sizes(4, 0);
    animation_idle(4);
    write_u32(bk::first_lists + 16, items);
    write_u32(bk::second_lists, other_items); // B = 0: the second side is not drawn
    item(items, 10.7f, -20.2f, 50.9f, -20.2f, 0, 1, 1, 0);
    item(other_items, 0, 0, 1, 1, 0, 0, 0, 0);
    for (std::uint32_t i = 0; i < 8; ++i) {
        write_u32(corner_area + 8 * i, 10 * i);
        write_u32(corner_area + 8 * i + 4, 20 * i);
        write_u32(offset_area + 64 + 8 * i, 1); // offset set 1
        write_u32(offset_area + 64 + 8 * i + 4, 2);
    }
    const auto l = lines_drawn();
    const std::vector<DlCommand> expected = {
        {0xFA000000u, 0x80u},       {0x01004008u, vertex_area & 0x7FFFFFFFu},        {0xFC51FEA3u, 0x44FE773Bu},
        {0x07000206u, 0x00000604u}, {0x01004008u, (vertex_area + 64) & 0x7FFFFFFFu}, {0xFC51FEA3u, 0x44FE773Bu},
        {0x07000206u, 0x00000604u},
    };
    EXPECT_EQ(l, expected);
    EXPECT_EQ(read_u32(vtx_cursor), vertex_area + 128);
    for (std::uint32_t v = 0; v < 8; ++v) {
        const float px = (v & 1) != 0 ? 50.9f : 10.7f;
        EXPECT_EQ(vx(v, 0), tvn2::trunc_s32(static_cast<float>(10 * v + 1) + px)) << v;
        EXPECT_EQ(vx(v, 2), tvn2::trunc_s32(static_cast<float>(20 * v + 2) + -20.2f)) << v;
        EXPECT_EQ(vx(v, 4), 0);
        EXPECT_EQ(read_u8(vertex_area + 16 * v + 12), 0x00 + v) << v; // the normal colours: toggle off
        EXPECT_EQ(read_u8(vertex_area + 16 * v + 15), 0x30 + v) << v;
    }
    EXPECT_EQ(vx(0, 2), -18); // -18.2 truncated toward zero
}

TEST_F(Bracket, LitLinesTakeTheLitColoursOnlyWhileTheToggleIsOn) {
    sizes(4, 2);
    animation_idle(6);
    write_u32(bk::first_lists + 16, items);
    write_u32(bk::second_lists + 8, other_items);
    item(items, 0, 0, 0, 10, 2, 0, 1, 1); // vertical, lit by the data, continues
    item(items + 20, 0, 0, 10, 0, 0, 0, 0, 0);
    item(other_items, 0, 0, 10, 0, 1, 0, 2, 7); // lit by the animation; 7 ends the list
    struct Case {
        std::uint32_t toggle;
        std::uint32_t first, second, third; // red byte of vertex 0 of each line
    };
    for (const Case c : {Case{0, 0x00, 0x00, 0x00}, Case{1, 0x40, 0x00, 0x80}}) {
        write_u32(bk::toggle, c.toggle);
        const auto l = lines_drawn();
        ASSERT_EQ(l.size(), 1u + 3 * 6u) << c.toggle;
        EXPECT_EQ(read_u8(vertex_area + 12), c.first) << c.toggle;
        EXPECT_EQ(read_u8(vertex_area + 128 + 12), c.second) << c.toggle;
        EXPECT_EQ(read_u8(vertex_area + 256 + 12), c.third) << c.toggle;
    }
}

TEST_F(Bracket, AZPressOnTheFourthPadFlipsTheToggleBeforeTheLines) {
    sizes(4, 0);
    animation_idle(4);
    write_u32(bk::first_lists + 16, items);
    item(items, 0, 0, 10, 0, 0, 0, 1, 0);
    write_u32(bk::toggle, 0);
    fourth_pad(tvn2::menu::button::z);
    lines_drawn();
    EXPECT_EQ(read_u32(bk::toggle), 1u);
    EXPECT_EQ(read_u8(vertex_area + 12), 0x80u); // lit in the same frame
    lines_drawn();
    EXPECT_EQ(read_u32(bk::toggle), 0u);
    EXPECT_EQ(read_u8(vertex_area + 12), 0x00u);
}

TEST_F(Bracket, AnchorPointsOfOneAndTwoSidedBrackets) {
    constexpr std::uint32_t out = 0x80600000u;
    const auto points = [&](std::int32_t m) {
        for (std::uint32_t k = 0; k < 6; ++k) {
            write_u16(out + 2 * k, 0x7777);
        }
        return v0(func_8016A0BC, {competition, static_cast<std::uint32_t>(m), out});
    };
    const auto at = [&](std::uint32_t k) { return static_cast<std::int16_t>(read_u16(out + 2 * k)); };
    const auto place = [&](std::uint32_t e, std::uint32_t off, float x, float y) {
        tvn2::swf(rdram, e + off, x);
        tvn2::swf(rdram, e + off + 4, y);
    };
    sizes(4, 0);
    const std::uint32_t e2 = bk::first_anchor_blocks[1] + 80 * 2;
    place(e2, 0x00, 1.9f, -2.9f), place(e2, 0x28, 3.5f, 4.5f), place(e2, 0x3C, -5.5f, 6.0f);
    EXPECT_EQ(points(3), 0u);
    EXPECT_EQ(at(0), 0x7777);
    EXPECT_EQ(points(2), 1u);
    const std::int16_t expected[] = {1, -2, 3, 4, -5, 6};
    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(at(k), expected[k]) << k;
    }
    // A negative match index names no match and writes nothing.
    EXPECT_EQ(points(-1), 0u);
    EXPECT_EQ(points(0x180), 0u); // the low byte, -128
    EXPECT_EQ(at(0), 0x7777);
    // Sizes without an anchor block.
    sizes(2, 0);
    EXPECT_EQ(points(0), 0u);
    // Two-sided, 5 + 4: match 3 is entry 1 of the second side's block of 4.
    sizes(5, 4);
    write_u8(bk::pair_tables[0] + 6, 2);
    write_u8(bk::pair_tables[0] + 7, 1);
    const std::uint32_t s1 = bk::second_anchor_blocks[1] + 80;
    place(s1, 0x08, 10, 11), place(s1, 0x30, 12, 13), place(s1, 0x1C, 14, 15);
    EXPECT_EQ(points(3), 1u);
    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(at(k), 10 + static_cast<std::int16_t>(k)) << k;
    }
    EXPECT_EQ(points(7), 0u); // T - 2 matches
}

TEST_F(Bracket, PostMatchMarkerRunsFromTheWinnersPlaceToItsNextPlace) {
    sizes(4, 0);
    const std::uint32_t e = bk::first_anchor_blocks[1] + 80;
    tvn2::swf(rdram, e + 0x00, 10), tvn2::swf(rdram, e + 0x04, 11);
    tvn2::swf(rdram, e + 0x28, 20), tvn2::swf(rdram, e + 0x2C, 21);
    tvn2::swf(rdram, e + 0x3C, 30), tvn2::swf(rdram, e + 0x40, 31);
    write_u32(post_match::pairing_index, 1);
    constexpr std::uint32_t buffer = 0x80600000u;
    struct Case {
        std::uint32_t outcome, v0;
        std::int16_t x0, y0;
    };
    for (const Case c : {Case{1, 1, 10, 11}, Case{2, 0, 20, 21}}) {
        write_u32(post_match_flag, c.outcome);
        EXPECT_EQ(v0(func_80123180, {buffer}), c.v0);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(buffer)), c.x0);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(buffer + 2)), c.y0);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(buffer + 4)), 30);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(buffer + 6)), 31);
    }
    write_u32(post_match::pairing_index, 3); // no such match: an empty path at the origin
    EXPECT_EQ(v0(func_80123180, {buffer}), 0u);
    EXPECT_EQ(read_u32(buffer), 0u);
    EXPECT_EQ(read_u32(buffer + 4), 0u);
}

// A one-sided bracket of 4 (matches 0: 0-1, 1: 2-3, 2: the final) with paths of vertical lines a
// and horizontal lines b: member 0 lines 0, 1 then 4, 5; member 3 lines 2, 3.
class BracketAnimation : public Bracket {
protected:
    static constexpr std::uint32_t templates = 0x80500A00u, working = 0x80500B00u, paths = 0x80500C00u,
                                   segments = 0x80500D00u;
    void SetUp() override {
        Bracket::SetUp();
        sizes(4, 0);
        write_u32(bk::toggle, 1);
        write_u32(bk::first_lists + 16, items);
        for (std::uint32_t k = 0; k < 6; ++k) {
            const bool a = k % 2 == 0;
            item(items + 20 * k, 0, 0, a ? 0.0f : 64.0f, a ? -64.0f : 0.0f, a ? 2 : 0, 0, 0, k < 5 ? 1 : 0);
        }
        write_u32(bk::template_slots + 16, templates);
        write_u32(bk::working_slots + 16, working);
        const std::int32_t slots[3][5] = {{0, 1, -1, 2, 0}, {2, 3, -1, 2, 1}, {-1, -1, -1, -1, 0}};
        for (std::uint32_t m = 0; m < 3; ++m) {
            for (std::uint32_t f = 0; f < 5; ++f) {
                write_u32(templates + 20 * m + 4 * f, static_cast<std::uint32_t>(slots[m][f]));
            }
        }
        write_u32(bk::path_records + 16, paths);
        const std::uint32_t counts[4] = {2, 1, 1, 1};
        const std::uint32_t lines[4][4] = {{0, 1, 4, 5}, {0, 1, 0, 0}, {2, 3, 0, 0}, {2, 3, 0, 0}};
        for (std::uint32_t w = 0; w < 4; ++w) {
            write_u32(paths + 16 * w + bk::path::count, counts[w]);
            write_u32(paths + 16 * w + bk::path::segments, segments + 16 * w);
            for (std::uint32_t k = 0; k < 4; ++k) {
                write_u32(segments + 16 * w + 4 * k, lines[w][k]);
            }
        }
    }
    std::vector<DlCommand> frame(std::uint16_t pressed = 0) {
        fourth_pad(pressed);
        reset_lists();
        call(func_8016918C, {dl_word, vtx_cursor, competition});
        return tvn2_testing::decode_list(rdram, dl_start, read_u32(dl_word));
    }
    std::int32_t step() const { return static_cast<std::int32_t>(read_u32(bk::anim_step)); }
    std::uint32_t lit(std::uint32_t k) const { return read_u8(items + 20 * k + bk::item::lit); }
    std::int32_t slot(std::uint32_t m, std::uint32_t f) const {
        return static_cast<std::int32_t>(read_u32(working + 20 * m + f));
    }
};

TEST_F(BracketAnimation, FourMembersPlayThreeStepsOfSixtyFourFramesThenStop) {
    EXPECT_TRUE(frame().empty()); // starts over at step 0 and waits: nothing drawn, no frame counted
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(read_u32(bk::anim_frame), 0u);
    EXPECT_EQ(slot(0, bk::match_slot::next), 2);

    EXPECT_EQ(frame(tvn2::menu::button::a | tvn2::menu::button::b).size(), 6u); // A and B: A wins
    EXPECT_EQ(read_u32(bk::anim_choice), 1u);
    for (int f = 1; f < 64; ++f) {
        const auto l = frame();
        if (f == 16) {
            // Line a grows: its moving vertices (v & 2) halfway at frame 16.
            EXPECT_EQ(vx(2, 2), -32);
            EXPECT_EQ(vx(0, 2), 0);
        }
        if (f == 30) {
            EXPECT_EQ(lit(0), 0u);
        }
        if (f == 31) {
            EXPECT_EQ(lit(0), 2u); // lit once the counter reaches 32
        }
    }
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(lit(1), 2u);
    EXPECT_EQ(slot(0, bk::match_slot::winner), 0);
    EXPECT_EQ(slot(2, bk::match_slot::first), 0);
    EXPECT_EQ(read_u32(paths + bk::path::done_first), 1u);

    EXPECT_TRUE(frame().empty()); // waiting again
    EXPECT_EQ(read_u32(bk::anim_frame), 0u);
    frame(tvn2::menu::button::b); // member 3 wins match 1
    for (int f = 1; f < 64; ++f) {
        frame();
    }
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(slot(2, bk::match_slot::second), 3);
    EXPECT_EQ(lit(2), 2u);
    EXPECT_EQ(lit(3), 2u);

    // Changing B while A + B stays the same does not start over.
    sizes(2, 2);
    frame(tvn2::menu::button::a); // member 0 wins the final
    sizes(4, 0);
    for (int f = 1; f < 64; ++f) {
        frame();
    }
    EXPECT_EQ(step(), -1);
    EXPECT_EQ(slot(2, bk::match_slot::winner), 0);
    EXPECT_EQ(lit(4), 2u);
    EXPECT_EQ(lit(5), 2u);
    for (int f = 0; f < 10; ++f) {
        EXPECT_TRUE(frame(tvn2::menu::button::a).empty()); // all played: presses do nothing
    }
    EXPECT_EQ(read_u32(bk::anim_frame), 0u);
    EXPECT_EQ(read_u32(bk::anim_choice), 0u);

    // A new total starts over: the lines lit by the animation go dark, the data's stay.
    write_u8(items + 20 * 5 + bk::item::lit, 1);
    sizes(3, 0);
    frame();
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(lit(0), 0u);
    EXPECT_EQ(lit(5), 1u);
    EXPECT_EQ(read_u32(paths + bk::path::done_first), 0u);
}

TEST_F(BracketAnimation, TheFinalOfATwoSidedBracketMovesTheWinnerButDrawsAndLightsNothing) {
    // T = 3 with A = 2: two-sided; match 1 is the final.
    write_u32(working + 20 + bk::match_slot::first, 1);
    write_u32(working + 20 + bk::match_slot::second, 2);
    write_u32(working + 20 + bk::match_slot::next, 0xFFFFFFFFu);
    write_u32(paths + 16 + bk::path::done_first, 0);
    reset_lists();
    call(func_80169960, {dl_word, vtx_cursor, 3, 2, 1, items, items, paths, paths, working, 2, 1, offset_area,
                         offset_area, offset_area, offset_area, competition, 40});
    EXPECT_EQ(read_u32(dl_word), dl_start);
    EXPECT_EQ(slot(1, bk::match_slot::winner), 2);
    call(func_80169734, {3, 2, 1, items, items, paths, paths, working, 1, 1, 64});
    EXPECT_EQ(slot(1, bk::match_slot::winner), 1);
    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(lit(k), 0u) << k;
    }
    EXPECT_EQ(read_u32(paths + 16 + bk::path::done_first), 0u);
}

// A segment naming a line past its list (the six items end at item 5) lights nothing and draws
// nothing: the byte after the list keeps its value. Its path still advances at frame 64.
TEST_F(BracketAnimation, ASegmentLinePastItsListLightsNothing) {
    write_u32(segments, 6);     // member 0's first segment: line a past the list
    write_u32(segments + 4, 9); // and line b
    const std::uint32_t after = items + 20 * 6 + bk::item::lit;
    write_u8(after, 0x77);
    frame(tvn2::menu::button::a);
    for (int f = 1; f < 64; ++f) {
        frame();
    }
    EXPECT_EQ(read_u8(after), 0x77u);
    EXPECT_EQ(read_u8(items + 20 * 9 + bk::item::lit), 0u);
    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(lit(k), 0u) << k;
    }
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(read_u32(paths + bk::path::done_first), 1u);
}

// A winner whose number is no member of its side (7 in a bracket of four) has no path record: the
// words where its record would lie keep their values, no line lights or grows, and the winner
// still moves on to the next match.
TEST_F(BracketAnimation, AWinnerOutsideItsSidesMembersHasNoPath) {
    write_u32(templates + bk::match_slot::first, 7);
    const std::uint32_t stray = paths + 16 * 7; // where member 7's record would be
    write_u32(stray + bk::path::done_first, 0);
    write_u32(stray + bk::path::count, 1);
    write_u32(stray + bk::path::segments, segments);
    EXPECT_EQ(frame(tvn2::menu::button::a).size(), 0u);
    for (int f = 1; f < 64; ++f) {
        EXPECT_TRUE(frame().empty()) << f;
    }
    EXPECT_EQ(read_u32(stray + bk::path::done_first), 0u);
    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(lit(k), 0u) << k;
    }
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(slot(2, bk::match_slot::first), 7);
}

} // namespace
