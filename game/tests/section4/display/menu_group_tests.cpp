// The display-group drawer and the element drawers: the group colours, the dispatch by code
// (composite elements, messages, the text-kind table, kinds that draw nothing, name rows), the walk
// over a list that leaves guest memory, the cell record, the bracket pair, the match card, the
// composed caption and its block, and the save bar's texts.
#include "support/menu_group_fixture.h"
#include "tvn2_cartridge_data/text_fixtures.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/text.h"
#include "tvn2_testing/display_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;
using tvn2_testing::DlCommand;

constexpr std::uint32_t elements = 0x80520000u;
constexpr std::uint32_t element_list = 0x80530000u;
constexpr std::uint32_t a_text = 0x80540000u;
constexpr std::uint32_t cells = 0x80548000u;

// Mirrors the 12-byte guest record: code at 0, the signed position at 4 and 6, and the flag word
// at 8. The defaults let a test give the code alone when nothing is to be drawn.
struct Element {
    std::uint32_t code;
    std::int16_t x = 0, y = 0;
    std::uint32_t w = 0;
};

// The tests lay elements out in guest memory, run the drawer and check the commands it appended.
// Where texts are concerned, images are registered first and drawn() reports which of them appear,
// as indices into the list passed to it. restart_list() separates two draws within one test.
class MenuGroups : public tvn2_test::MenuGroupTest {
protected:
    // Elements go to the same address on each call and the list head is rewritten with the new
    // count, so leftovers of a longer earlier list lie beyond the count.
    void put_elements(const std::vector<Element>& es) {
        for (std::size_t i = 0; i < es.size(); ++i) {
            const std::uint32_t e = elements + 12u * static_cast<std::uint32_t>(i);
            write_u32(e, es[i].code);
            write_u16(e + 4, static_cast<std::uint16_t>(es[i].x));
            write_u16(e + 6, static_cast<std::uint16_t>(es[i].y));
            write_u32(e + 8, es[i].w);
        }
        write_u32(element_list, elements);
        write_u32(element_list + 4, static_cast<std::uint32_t>(es.size()));
    }
    void group(std::uint32_t n, std::uint32_t flags = 0) { call(func_8012A734, {cursor, element_list, n, flags}); }
    // Looks for an exact match of both words anywhere in the list; order is not checked.
    bool has(const std::vector<DlCommand>& l, DlCommand c) const { return std::find(l.begin(), l.end(), c) != l.end(); }
};

TEST_F(MenuGroups, ColoursOfTheLevelAndAnEmptyList) {
    put_elements({});
    // The low byte of n becomes the alpha of the first colour: 0x1FF gives 0xFF, while 0x100 gives
    // 0. Even an empty list sets both colours.
    for (const auto& [n, alpha] : {std::pair{0x1FFu, 0xFFu}, {0x100u, 0u}, {0x80u, 0x80u}}) {
        restart_list();
        group(n);
        EXPECT_EQ(appended(), (std::vector<DlCommand>{{0xFA000000u, alpha}, {0xFB000000u, 0xFFFFFF00u}})) << n;
    }
}

TEST_F(MenuGroups, CompositeMessageAndTextKindCodes) {
    // The composite draws its code with bit 28 cleared as the key; 0xF0C0 is message 0xF0C0 itself;
    // 0xF0BF goes through TextKindTable entry 0xBF, whose flag bits join the element's load flags.
    const std::uint32_t f0c0 = message_text(0xF0C0, "m"), f0c5 = message_text(0xF0C5, "k");
    put_string(a_text, "t");
    tables.text_kind(0xF0BF, 0xF0C5, 0x0004);
    // The order here is the order of the expected indices. The composite address 0x90540000 loses
    // bit 28 and becomes 0x80540000; the table's 0x0004 joined with the element's 0x3 gives the
    // flags 7.
    const std::vector<std::uint32_t> known = {text_image(a_text, 0x0012, 8), text_image(f0c0, 0x0003, 8),
                                              text_image(f0c5, 0x0007, 8)};
    // The fourth element, 0x2105, is of a kind that draws nothing, so three indices are expected
    // for four elements.
    put_elements({{a_text | 0x10000000u, 10, 20, 0x12}, {0xF0C0, 10, 40, 0x3}, {0xF0BF, 10, 60, 0x3}, {0x2105}});
    group(0x80);
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{0, 1, 2}));

    restart_list();
    put_elements({{0x2105}, {0x0500}, {0x1200}, {0x2300}});
    group(0x80);
    // The two commands are the group's colours, which come before the walk; none of the four
    // elements added anything.
    EXPECT_EQ(appended().size(), 2u);
}

TEST_F(MenuGroups, NameRowAloneWhenTheWordHasBits8To10) {
    const std::uint32_t name = v0(func_8011DAA8_s4, {3});
    // Gives member 3 a stage byte of 9, matching the 9 in the last of the three image keys.
    write_u8(tvn2::fesave::member_stage_bytes + 3, 9);
    const std::uint32_t w = 0x0011;
    const std::vector<std::uint32_t> known = {text_image(name, w, 8), text_image(0xC0000005u, 0x8C0 | w, 8),
                                              text_image(0xC0000009u, 0xC0 | w, 8)};
    put_elements({{0x1335, 0, 100, w}});
    group(0x40);
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{0, 1, 2}));
    for (const std::uint32_t bits : {0x100u, 0x200u, 0x400u}) {
        restart_list();
        // The extra bit is also part of the load flags, so the name needs a new image: 0x0011 with
        // 0x100 is 0x0111.
        const std::uint32_t alone = text_image(name, static_cast<std::uint16_t>(w | bits), 8);
        put_elements({{0x1335, 0, 100, w | bits}});
        group(0x40);
        // The two other images stay in the list so that their absence is tested. Each of the three
        // bits is enough by itself.
        EXPECT_EQ(drawn(appended(), {alone, known[1], known[2]}), std::vector<int>{0}) << bits;
    }
}

TEST_F(MenuGroups, WalkStopsWhereTheListLeavesGuestMemory) {
    // A count of 2^32 - 1 from the last two elements below the end of guest memory.
    write_u32(element_list, 0xA0000000u - 24u);
    write_u32(element_list + 4, 0xFFFFFFFFu);
    group(0x80);
    // The two elements at 0x9FFFFFE8 and 0x9FFFFFF4 add nothing, so just the colours remain. The
    // walk has to end at the address limit, since the count would carry it on for billions of
    // steps.
    EXPECT_EQ(appended().size(), 2u);
    // A null element pointer still comes with the huge count written above. These last two draws
    // have no expectation of their own: they pass by returning.
    write_u32(element_list, 0);
    group(0x80);
    // Here the list head itself lies outside: its two words at 0x7FFFFFF8 and 0x7FFFFFFC are below
    // the start of guest memory.
    call(func_8012A734, {cursor, 0x7FFFFFF8u, 0x80, 0});
}

TEST_F(MenuGroups, CellRecords) {
    struct Case {
        std::uint32_t selector, layout;
        std::array<std::int32_t, 4> out;
        std::int32_t v0;
    } cases[] = {
        {0, 1, {0, 1, 0, 1}, -1},   {0, 2, {1, 0, 0, 1}, 2}, {0, 7, {2, 2, 0, 1}, 2},      {1, 6, {0, 1, 3, 2}, 2},
        {0x80, 9, {0, 1, 2, 3}, 3}, {1, 0, {0, 1, 1, 1}, 1}, {1, 15, {-1, -1, 77, 77}, 1},
    };
    for (const Case& c : cases) {
        // Known values in all four words tell a write from an untouched word. In the last case the
        // first pair turns from 5 to -1, while both 77s must survive.
        write_words(cells, {5, 5, 77, 77});
        // The layout goes in before the selector, the reverse of their order in the table. The
        // casts make -1 comparable, as guest words are read unsigned.
        EXPECT_EQ(static_cast<std::int32_t>(v0(func_80129378, {cells, c.layout, c.selector})), c.v0) << c.layout;
        for (std::uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(static_cast<std::int32_t>(read_u32(cells + 4 * i)), c.out[i]) << c.layout << " " << i;
        }
    }
}

TEST_F(MenuGroups, BracketPairAroundAPoint) {
    call(func_801291EC, {cursor, 240, 100});
    // Coordinates are in quarter pixels, the far corner in the first word and the near one in the
    // second. Around (240, 100) the left bracket covers x 176 to 192 and the right one 288 to 304,
    // both y 84 to 116: 64 pixels to each side and 16 up and down. The right one starts at the
    // texture's far edge and steps backwards (0xFC00 is -1), which mirrors the same 16 by 32
    // texture.
    const std::vector<DlCommand> want = {{0xE3000C00u, 0},
                                         {0xFD500000u, 0x0016AFACu},
                                         {0xF5500000u, 0x07000000u},
                                         {0xE6000000u, 0},
                                         {0xF3000000u, 0x0707F800u},
                                         {0xE7000000u, 0},
                                         {0xF5400200u, 0},
                                         {0xF2000000u, 0x0003C07Cu},
                                         {0xE4000000u | (192u * 4) << 12 | 116u * 4, (176u * 4) << 12 | 84u * 4},
                                         {0xE1000000u, 0},
                                         {0xF1000000u, 0x04000400u},
                                         {0xE4000000u | (304u * 4) << 12 | 116u * 4, (288u * 4) << 12 | 84u * 4},
                                         {0xE1000000u, 0x02000000u},
                                         {0xF1000000u, 0xFC000400u}};
    EXPECT_EQ(appended(), want);
    // Called at the end of those 14 commands, the texture set-up appends 7 more of 8 bytes each,
    // hence 56, and returns the new end of the list.
    EXPECT_EQ(v0(func_80129134, {cursor}), list + 8u * 14u + 56u);
}

TEST_F(MenuGroups, MatchCardOfTheCurrentSetUpWithoutMembers) {
    image_resource(53, 128, 16);
    image_resource(0x30, 32, 32);
    write_u16(groups::panel_frame_image, 0x30);
    // 0xFFFF in both pair words stands for a set-up without members, so no names are looked for
    // here.
    write_u16(tvn2::frontend::shell::pair_first, 0xFFFF);
    write_u16(tvn2::frontend::shell::pair_second, 0xFFFF);
    call(func_80129440, {cursor, 255, 120, 0x80});
    const std::vector<DlCommand> l = appended();
    // Guards the indexing of the first two commands and the last one.
    ASSERT_GE(l.size(), 3u);
    // The card opens with two calls into fixed display lists and ends with a third; the character
    // card below uses the same three.
    EXPECT_EQ(l[0], (DlCommand{0xDE000000u, 0x00105668u}));
    EXPECT_EQ(l[1], (DlCommand{0xDE000000u, 0x00105630u}));
    EXPECT_EQ(l.back(), (DlCommand{0xDE000000u, 0x00105698u}));
    EXPECT_TRUE(has(l, {0x02180000u, (32u * 4) << 16 | 102u * 4})) << "the bar from (32, y - 18)";
    EXPECT_TRUE(has(l, {0x07000206u, 0x00000604u}));
    EXPECT_TRUE(has(l, {0xF2000000u, 0x0003C07Cu})) << "the bracket texture";
    // The image is 32 by 32 and centred on (240, 120): x 224 to 256, y 104 to 136.
    EXPECT_TRUE(has(l, {0xE4400000u | 136u * 4, 0x00380000u | 104u * 4})) << "the centre image";
    // Two rectangles belong to the brackets and one to the centre image; side marks would raise
    // the count.
    EXPECT_EQ(tvn2_testing::commands_named(l, 0xE4).size(), 3u) << "no side marks";
}

TEST_F(MenuGroups, MatchCardNamesBySideAndMode) {
    // Entries 0-3 name characters 1-4 (their own ActiveCharacterTable slots).
    for (std::uint32_t i = 0; i < 4; ++i) {
        // The id tables are filled before the names are fetched, because the name lookup goes
        // through the entries to the characters.
        write_u16(tvn2::active_ids + 2 * (i + 1), static_cast<std::uint16_t>(i + 1));
        write_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * i + entry::id,
                  static_cast<std::uint16_t>(i + 1));
    }
    std::vector<std::uint32_t> names;
    for (std::uint32_t i = 0; i < 4; ++i) {
        names.push_back(v0(func_8011D9DC, {i}));
    }
    std::vector<std::uint32_t> known;
    for (const std::uint32_t n : names) {
        // Images are added in entry order, so an index reported by drawn() is the entry number
        // itself.
        known.push_back(text_image(n, 0x30, 8));
    }
    write_u8(tvn2::frontend::shell::pairing_table + 6, 0);
    write_u8(tvn2::frontend::shell::pairing_table + 7, 1);
    struct Case {
        std::uint16_t mode;
        std::vector<int> shown;
    } cases[] = {{0x0000, {0, 1, 2, 3}}, {0x0080, {0, 1, 2}}, {0x0010, {0, 1}}};
    // Mode 0 shows all four names, bit 0x80 leaves out entry 3, and bit 0x10 shows entries 0 and 1
    // alone.
    for (const Case& c : cases) {
        restart_list();
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        call(func_80129440, {cursor, 0, 120, 0});
        EXPECT_EQ(drawn(appended(), known), c.shown) << c.mode;
    }
}

TEST_F(MenuGroups, MatchCardSideMarksOrRuleTextsAndTitle) {
    // No rule code: the side marks of image 96 (no centre image here).
    image_resource(96, 32, 64);
    call(func_80129440, {cursor, 0, 120, 0});
    // Two brackets and two side marks, as no centre image is registered in this test.
    EXPECT_EQ(tvn2_testing::commands_named(appended(), 0xE4).size(), 4u);
    // The mark covers x 176 to 207 and y 112 to 127, a 32 by 16 area. Its far corner names the
    // last pixel, whereas the centre image's corner lies one past it.
    EXPECT_TRUE(has(appended(), {0xE433C000u | 127u * 4, 0x002C0000u | 112u * 4}));

    // Rule code 6 with mode bit 0x80: cells {0, 1} at rule points 3 and 2, then the title's two lines.
    restart_list();
    write_u16(tvn2::frontend::shell::mode_half, 0x0080);
    write_u8(tvn2::frontend::shell::pairing_table + 3, 6);
    write_u16(tvn2::frontend::shell::pairing_table + 4, 0x100);
    const std::uint32_t r0 = message_text(0xF1D4, "r"), r1 = message_text(0xF1D5, "s");
    // The title is one message split at the line break. Its second line starts two bytes in, after
    // the T and the break, and is drawn as a text of its own.
    const std::uint32_t title = message_text(0xF1C0, "T\nU");
    const std::vector<std::uint32_t> known = {text_image(r0, 0x30, 8), text_image(r1, 0x30, 8),
                                              text_image(title, 0x31, 8), text_image(title + 2, 0x31, 8)};
    call(func_80129440, {cursor, 0, 120, 0});
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(read_u8(groups::rule_mark), 1u);
}

TEST_F(MenuGroups, CharacterCardTintAndIconCell) {
    quorix::add_loaded_function(tvn2::frontend_read_field50, func_800FE424_s2); // the profile reader of section 2
    // Panel colours take three bytes each, so offset 6 is colour 2, the number passed to the card.
    write_bytes(groups::panel_colours + 6, {0x10, 0x20, 0x30});
    call(func_801283D4, {cursor, 0, 2, 0, 0, 0x81});
    // The tint is drawn at half the card's alpha: 0x81 halves to 0x40, the remainder dropped. The
    // last of these commands puts the full 0x81 back for what follows.
    const std::vector<DlCommand> want = {
        {0xDE000000u, 0x00105668u}, {0xDE000000u, 0x00105630u}, {0xFB000000u, 0xFFFFFF00u}, {0xFA000000u, 0x10203040u},
        {0xDE000000u, 0x0016B1F0u}, {0xDE000000u, 0x00105698u}, {0xFA000000u, 0x81u}};
    const std::vector<DlCommand> l = appended();
    ASSERT_GE(l.size(), want.size());
    // Compares the opening seven commands exactly; what the card draws after them is left open.
    EXPECT_EQ(std::vector<DlCommand>(l.begin(), l.begin() + 7), want);

    restart_list();
    call(func_8012A56C, {cursor, 0x83, 100, 0});
    const std::vector<DlCommand> icon = appended();
    // Vertex 0 sits 16 below the y of 100. Texture positions carry five fraction bits, hence the
    // factor 32: the cell runs from (0, 48) to (15, 63), which is the fourth 16-pixel row, counted
    // as 3 from zero.
    EXPECT_TRUE(has(icon, {0x02180000u, (121u * 4) << 16 | 116u * 4}));
    EXPECT_TRUE(has(icon, {0x02140000u, 48u * 32}));
    EXPECT_TRUE(has(icon, {0x02140006u, (15u * 32) << 16 | 63u * 32}));
    EXPECT_EQ(icon.back(), (DlCommand{0xDE000000u, 0x00105698u}));
}

TEST_F(MenuGroups, CaptionSlotKeyedOnBothMessages) {
    // (1, 2) and (2, 1) have the same sum but are different captions.
    put_string(groups::open_separator, "(");
    put_string(groups::close_separator, ")");
    message_text(0xF100, "A");
    message_text(0xF101, "B");
    // The name is overwritten at the address the game function returns, so the caption builder
    // picks up the n.
    const std::uint32_t name = v0(func_80009B10, {0, 0});
    put_string(name, "n");
    const std::uint32_t pairs = 0x80549000u;
    write_u16(pairs, 0xF100);
    write_u16(pairs + 2, 0xF101);
    write_u16(pairs + 4, 0xF101);
    write_u16(pairs + 6, 0xF100);
    const std::uint32_t first = v0(func_80129ED4, {pairs});
    const std::uint32_t second = v0(func_80129ED4, {pairs + 4});
    EXPECT_NE(first, second);
    // The first message id fills the upper half of the key and the second the lower half, so
    // swapping the two gives a different key.
    EXPECT_EQ(first, slot_keyed(0xF100F101u, 29));
    EXPECT_EQ(string_at(first), "An");
    // The second line is a separate string in the same slot: it starts after A, n and the
    // terminating zero.
    EXPECT_EQ(string_at(first + 3), "B");
    EXPECT_EQ(string_at(second), "Bn");
    EXPECT_EQ(v0(func_80129ED4, {pairs}), first);

    // In pair mode the partner's name follows in separators; a zero pair has no slot.
    write_u16(tvn2::frontend::shell::mode_half, pair_mode);
    write_u16(pairs + 8, 0);
    write_u16(pairs + 10, 0xF100);
    // Fetched and written again after the mode change, so the expected text does not depend on the
    // address staying the same.
    const std::uint32_t partner = v0(func_80009B10, {0, 0});
    put_string(partner, "n");
    const std::uint32_t third = v0(func_80129ED4, {pairs + 8});
    // With a zero first message the line holds just the names; the second message is still there,
    // so the key is not zero and a slot is used.
    EXPECT_EQ(string_at(third), "n(n)");
    write_u32(pairs + 12, 0);
    EXPECT_EQ(v0(func_80129ED4, {pairs + 12}), tvn2::menu::prompt_empty_text);

    // A message longer than the slot is cut at its 80 bytes: the slot keeps its keys.
    message_text(0xF102, std::string(200, 'x'));
    write_u16(pairs + 16, 0xF102);
    write_u16(pairs + 18, 0xF101);
    const std::uint32_t long_one = v0(func_80129ED4, {pairs + 16});
    EXPECT_EQ(string_at(long_one), std::string(79, 'x'));
    // The keys sit behind the text area, so a copy that ran on would have replaced them with x
    // characters.
    EXPECT_EQ(read_u32(long_one + text_slot_key1), 0xF102F101u);
    EXPECT_EQ(read_u32(long_one + text_slot_key2), 29u);
}

TEST_F(MenuGroups, CaptionBlockWithOnlyItsLastLine) {
    image_resource(7, 8, 8);
    const std::uint32_t last = message_text(0xF110, "L");
    const std::vector<std::uint32_t> known = {text_image(last, 0x0002, 8, 10)};
    // Code 0x7003 asks for caption 3, whose index byte leads to record 2. Records are 8 bytes of
    // four message ids, so 16 + 6 is the fourth id of that record; the other three stay unset
    // here.
    write_u8(groups::caption_index + 3, 2);
    write_u16(groups::caption_table + 16 + 6, 0xF110);
    put_elements({{0x7003, 100, 50, 0x2}});
    group(0x80);
    const std::vector<DlCommand> l = appended();
    EXPECT_EQ(drawn(l, known), std::vector<int>{0});
    const std::vector<DlCommand> rects = tvn2_testing::commands_named(l, 0xE4);
    ASSERT_EQ(rects.size(), 1u);
    // Drops the two fraction bits and keeps the 10-bit pixel row: 50 - 14 = 36.
    EXPECT_EQ((rects[0].w1 >> 2) & 0x3FFu, 36u) << "14 above the element's y";
}

TEST_F(MenuGroups, SaveBarTexts) {
    // The stored name is in the game's own character codes, so the set must be installed before a
    // named slot can be turned into text.
    tvn2_test::install_character_set(rdram);
    const std::uint32_t image = 0x80500000u;
    write_u32(fesave::image_pointer, image);
    // One whole entry set is skipped to reach the second, and the name begins two bytes into it.
    const std::uint32_t slot1_name = image + fesave::entry_sets + fesave::entry_set_bytes + 2;
    write_u8(slot1_name, 0x01);
    write_u8(slot1_name + 1, 0xF0);
    for (std::uint32_t i = 2; i < 18; ++i) {
        write_u8(slot1_name + i, 0xFF);
    }
    put_string(groups::save_prefix, "<");
    put_string(groups::save_suffix, ">");
    const std::uint32_t f0d5 = message_text(0xF0D5, "5"), f0d6 = message_text(0xF0D6, "6");
    const std::vector<std::uint32_t> known = {text_image(f0d5, 0x30, 8), text_image(f0d6, 0x30, 8)};
    // 0x02 shows message 0xF0D5 and 0x00 shows 0xF0D6. Both images are registered for both calls,
    // so showing the wrong one would fail as well.
    call(func_8012A214, {cursor, 0x02, 100, 0x80});
    EXPECT_EQ(drawn(appended(), known), std::vector<int>{0});
    restart_list();
    call(func_8012A214, {cursor, 0x00, 100, 0x80});
    EXPECT_EQ(drawn(appended(), known), std::vector<int>{1});

    // This first call is made to build the slot. Its address is needed to register the image, and
    // the bar is then drawn a second time to check that the text appears.
    call(func_8012A214, {cursor, 0x92, 100, 0x80});
    const std::uint32_t slot = slot_keyed(0x1001, 17);
    ASSERT_NE(slot, 0u);
    // The first name code becomes the two bytes 0x82 0x61, set between prefix and suffix; the 0xFF
    // filler adds nothing.
    EXPECT_EQ(string_at(slot), "<\x82\x61>");
    const std::uint32_t named = text_image(slot, 0x30, 8);
    restart_list();
    call(func_8012A214, {cursor, 0x92, 100, 0x80});
    const std::vector<DlCommand> l = appended();
    EXPECT_EQ(drawn(l, {named}), std::vector<int>{0});
    EXPECT_EQ(l[3], (DlCommand{0xFA000000u, 0x80808080u}));
    EXPECT_TRUE(has(l, {0x02180006u, (440u * 4) << 16 | 108u * 4})) << "vertex 3 at (440, y + 8)";
    // The last vertex takes texel (127, 15), the far corner of a 128 by 16 area.
    EXPECT_TRUE(has(l, {0x02140006u, (127u * 32) << 16 | 15u * 32}));
}

} // namespace
