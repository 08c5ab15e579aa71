// The participant slots filled from the set-up (command 0x456, the fills by kind and by format,
// the format-0x40 image list) and screen 18, on which the players confirm, on screens built by
// the real menu init.
#include "support/menu_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/controllers.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_match.h"
#include "tvn2/play/match_words.h"
#include "tvn2_testing/menu_command_fakes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

namespace play = tvn2::play;
using namespace tvn2::menu;
using tvn2_test::NodeSpec;

// One 32-bit word for each slot: 1 while screen 18 waits for that slot's controller, 0 once it has
// confirmed or when no controller plays it.
constexpr std::uint32_t ready_words = tvn2::menu::match::player_ready_words;
// Four bytes a marker, x then y as halfwords, with four markers to a group, so slot k of group g
// lies at 4 * (4 * g + k).
constexpr std::uint32_t marker_positions = tvn2::menu::match::slot_marker_positions;
// Six bytes an option: byte 0 is the number of controllers it needs and bytes 2 to 5 are the
// controllers it gives slots 0 to 3.
constexpr std::uint32_t option_rows = tvn2::menu::setup::option_gate_table;

class Slots : public tvn2_test::MenuTest {
protected:
    // The screens' node lists go into the tables before init(), which builds the records and nodes
    // from them; a node missing here could not be read through node_of later.
    void SetUp() override {
        MenuTest::SetUp();
        // Screen 18: prompt, eight list nodes (each leading right to the next) and four markers;
        // screen 31 with its status node 9.
        std::vector<NodeSpec> n18(13);
        for (std::size_t i = 0; i < n18.size(); ++i) {
            // The spacing of 20 gives each node its own x, so a test can tell a moved node from
            // one left in place.
            n18[i].x = static_cast<std::int16_t>(20 * i);
            // Nodes 1 to 8 form a ring, 8 leading back to 1, and the markers 9 to 12 lead to node
            // 1 as well.
            n18[i].right = static_cast<std::uint8_t>(i < 8 ? i + 1 : 1);
        }
        tables.screen(18, n18);
        tables.screen(17, std::vector<NodeSpec>(4));
        tables.screen(31, std::vector<NodeSpec>(17));
        init();
        fakes().install(tvn2_testing::menu_command_fake_table());
        // No sound that the tests expect has this value, so a later match shows that the call
        // under test asked for the sound.
        write_u32(sound_request, 0xFFFFFFFFu);
        // Four pads cover the highest controller number a slot can get here; tests of the shortage
        // warning lower the count themselves.
        write_u32(tvn2::frontend::shell_pad_count, 4);
    }
    // Writes one set-up entry as the menus would leave it. The variant is stored unmasked, so that
    // tests can pass values above 3 and see which fills reduce them.
    void put_entry(std::uint32_t i, std::int16_t code, std::uint8_t variant, std::uint8_t controller) {
        const std::uint32_t e = tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * i;
        write_u16(e + entry::id, static_cast<std::uint16_t>(code));
        write_u8(e + entry::variant, variant);
        write_u8(e + entry::byte3, controller);
    }
    // Reads a slot word as signed, because an empty slot holds -1 in the code and controller
    // tables.
    std::int32_t slot(std::uint32_t table, std::uint32_t k) const {
        return static_cast<std::int32_t>(read_u32(table + 4 * k));
    }
    std::array<std::int32_t, 4> controllers() const {
        return {slot(play::slot_controllers, 0), slot(play::slot_controllers, 1), slot(play::slot_controllers, 2),
                slot(play::slot_controllers, 3)};
    }
    // Sends a command through the real dispatcher as if node 0 of screen 17 had issued it. The
    // result is signed; for 0x456 it is the screen to open next.
    std::int32_t command(std::uint32_t code) {
        write_u16(tvn2::frontend::shell::current_screen, 17);
        return static_cast<std::int32_t>(v0(func_80120A84, {record(17), code, node_of(17, 0)}));
    }
    std::uint32_t n18(std::uint32_t k) const { return node_of(18, k); }
    std::int16_t focus18() const { return static_cast<std::int16_t>(read_u16(record(18) + screen::selected)); }
};

// The byte of a pair's first entry decides for both members: 2 gives each a controller of their
// own, 1 lets them share one, 0 leaves both to the computer. Numbers are handed out in slot order
// and computer pairs use none up.
TEST_F(Slots, CommandFourFiftySixNumbersThePairsControllers) {
    struct Case {
        std::uint8_t first, second; // byte +3 of each pair's first entry
        std::array<std::int32_t, 4> want;
        std::uint32_t computer_bits;
        std::int16_t warned; // controllers needed on screen 18's node 1, 0 none
    };
    // In the third case the first pair gets 0 and 0, which sets bits 0 and 1 (0x3) in the rule
    // word, and numbering starts with the second pair as 1 and 2. In the last the first pair takes
    // 1 and 2 and the second shares 3.
    const Case cases[] = {
        {2, 2, {1, 2, 3, 4}, 0x0, 0},
        {1, 1, {1, 1, 2, 2}, 0x0, 0},
        {0, 2, {0, 0, 1, 2}, 0x3, 0},
        {2, 1, {1, 2, 3, 3}, 0x0, 3}, // three needed with two present
    };
    for (const Case& c : cases) {
        write_u32(tvn2::frontend::shell_pad_count, c.warned != 0 ? 2u : 4u);
        // The cases share one fixture, so the warning count and the focus are cleared on each
        // pass; otherwise a result left by one case could be read as that of the next.
        write_u16(n18(1) + node::state, 0);
        write_u16(record(18) + screen::selected, 0);
        write_u16(tvn2::frontend::shell::mode_half, 0); // pairs of kind 0
        // For this kind the two words number pairs, not entries: pair 0 is entries 0 and 1, pair 1
        // is entries 2 and 3.
        write_u16(tvn2::frontend::shell::pair_first, 0);
        write_u16(tvn2::frontend::shell::pair_second, 1);
        put_entry(0, 0x101, 5, c.first);
        // The second member's own controller byte is 0, yet the slot still gets a controller in
        // the cases where the first entry's byte is 1 or 2.
        put_entry(1, 0x102, 1, 0);
        put_entry(2, 0x103, 2, c.second);
        put_entry(3, 0x104, 3, 0);
        EXPECT_EQ(command(0x456), 18);
        EXPECT_EQ(controllers(), c.want) << int{c.first} << int{c.second};
        EXPECT_EQ(slot(play::slot_codes, 0), 0x101);
        EXPECT_EQ(slot(play::slot_codes, 3), 0x104);
        EXPECT_EQ(slot(play::slot_variants, 0), 1); // masked to 0-3
        EXPECT_EQ(read_u32(play::match_rule_word), 0x120u | c.computer_bits);
        EXPECT_EQ(read_u8(play::slot_settings), 255u); // the setting records reset
        EXPECT_EQ(read_u32(sound_request), sound::start);
        if (c.warned != 0) {
            EXPECT_EQ(read_u16(n18(1) + node::state), 3u);
            EXPECT_EQ(focus18(), 1);
        } else {
            EXPECT_EQ(read_u16(n18(1) + node::state), 0u);
            EXPECT_EQ(focus18(), 0);
        }
    }
}

// While a competition runs, the two members come from the pairing table at the current match, not
// from the first and second words. A match takes 8 bytes, with its members' entry numbers in bytes
// 6 and 7.
TEST_F(Slots, SinglesOfTheCurrentCompetitionMatch) {
    write_u16(tvn2::frontend::shell::mode_half, 0x10);
    write_u32(setup::pairing_state + setup::state::kind, 1); // a competition runs
    write_u32(tvn2::frontend::shell::pair_index_word, 2);    // its match 2 is members 5 and 3
    write_u8(tvn2::frontend::shell::pairing_table + 8 * 2 + 6, 5);
    write_u8(tvn2::frontend::shell::pairing_table + 8 * 2 + 7, 3);
    // The higher entry comes first in the match, so the codes below also show that slot order
    // follows the table and not the entry numbers.
    put_entry(5, 0x205, 2, 0);
    put_entry(3, 0x203, 3, 1);
    call(func_8014B3C0, {1});
    EXPECT_EQ(slot(play::slot_codes, 0), 0x205);
    EXPECT_EQ(slot(play::slot_codes, 1), 0x203);
    EXPECT_EQ(controllers(), (std::array<std::int32_t, 4>{0, 1, -1, -1})); // slots 2 and 3 cleared
    EXPECT_EQ(read_u32(setup_side_word), 2u);
}

TEST_F(Slots, SavedRowFillsTwoSlotsAndLeavesTheOthersEmpty) {
    write_u16(tvn2::frontend::shell::mode_half, 1);
    write_u16(tvn2::frontend::shell::member_count, 2);      // eight would make it a competition
    write_u8(tvn2::frontend::shell::user_record_choice, 2); // row 2
    // A saved row is 58 bytes, with four codes as halfwords from 0x12 and four variant bytes from
    // 0x1A.
    const std::uint32_t row = tvn2::fesave::entry_records + 58 * 2;
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u16(row + 0x12 + 2 * k, static_cast<std::uint16_t>(0x300 + k));
        write_u8(row + 0x1A + k, static_cast<std::uint8_t>(4 + k));
        // The 9s mark words that the fill leaves alone. Slots 2 and 3 lose only their codes: their
        // variants and controllers still read 9 afterwards, so a code of -1 is what tells that a
        // slot is empty.
        write_u32(play::slot_variants + 4 * k, 9);
        write_u32(play::slot_controllers + 4 * k, 9);
    }
    call(func_8014B3C0, {0});
    EXPECT_EQ(slot(play::slot_codes, 1), 0x301);
    // The row's byte for slot 1 is 4 + 1 = 5, and 5 & 3 = 1. The image list below receives the
    // same reduced variant and the same code.
    EXPECT_EQ(slot(play::slot_variants, 1), 1);
    EXPECT_EQ(read_u8(tvn2::active_variants + 1), 1u);
    EXPECT_EQ(read_u16(tvn2::active_ids + 2), 0x301u);
    EXPECT_EQ(controllers(), (std::array<std::int32_t, 4>{1, 1, 9, 9}));
    EXPECT_EQ(slot(play::slot_codes, 2), -1);
    EXPECT_EQ(slot(play::slot_codes, 3), -1);
    EXPECT_EQ(slot(play::slot_variants, 2), 9);
}

TEST_F(Slots, UnlockMatchOnlyClearsAndTwoPlayersNeedTwoControllers) {
    // Nonzero values show that the fill takes screen 18 back to its first state and node, even
    // though an unlock match places nobody from the entries.
    write_u16(record(18) + screen::state, 5);
    write_u16(record(18) + screen::selected, 3);
    write_u16(tvn2::frontend::shell::mode_half, 0x2000);
    put_entry(0, 0x101, 0, 1);
    call(func_8014B3C0, {1});
    EXPECT_EQ(slot(play::slot_codes, 0), -1);
    EXPECT_EQ(read_u16(record(18) + screen::state), 0u);
    EXPECT_EQ(focus18(), 0);

    write_u16(tvn2::frontend::shell::mode_half, 7);
    write_u32(tvn2::frontend::shell_pad_count, 1);
    // Entry 1 has controller byte 0 but still becomes player 2, so this mode numbers both players
    // itself. Its variant 7 becomes 7 & 3 = 3.
    put_entry(1, 0x102, 7, 0);
    call(func_8014B3C0, {0});
    EXPECT_EQ(controllers(), (std::array<std::int32_t, 4>{1, 2, -1, -1}));
    EXPECT_EQ(slot(play::slot_variants, 1), 3);
    // Two controllers are needed with one present: node 1 carries the number needed and takes the
    // focus.
    EXPECT_EQ(read_u16(n18(1) + node::state), 2u);
    EXPECT_EQ(focus18(), 1);
}

TEST_F(Slots, FillByFormatKeepsOrRefillsTheSlots) {
    write_u16(tvn2::frontend::shell::mode_half, 0x20);
    for (std::uint32_t i = 0; i < 4; ++i) {
        put_entry(i, static_cast<std::int16_t>(0x400 + i), static_cast<std::uint8_t>(5 + i),
                  static_cast<std::uint8_t>(i));
    }
    EXPECT_EQ(v0(func_8014C81C, {0}), 0u);
    EXPECT_EQ(slot(play::slot_codes, 3), 0x403);
    // Entry 3 has variant 5 + 3 = 8. The other fills would reduce it to 0, so this fill must not
    // be given their mask.
    EXPECT_EQ(slot(play::slot_variants, 3), 8); // unmasked
    EXPECT_EQ(controllers(), (std::array<std::int32_t, 4>{0, 1, 2, 3}));
    EXPECT_EQ(read_u32(play::match_format_word), 1u);
    // a0 > 0 keeps the slots, resets the settings and composes the words again.
    write_u32(play::slot_codes, 0x999);
    // Stale values separate what is kept from what is rebuilt: the code 0x999 must survive, while
    // the setting must return to 255 and the format word to 1.
    write_u8(play::slot_settings, 7);
    write_u32(play::match_format_word, 9);
    call(func_8014C81C, {1});
    EXPECT_EQ(slot(play::slot_codes, 0), 0x999);
    EXPECT_EQ(read_u8(play::slot_settings), 255u);
    EXPECT_EQ(read_u32(play::match_format_word), 1u);
}

// The list starts with the four slots' codes and is completed by random draws from the groups. A
// code already listed is not added again, and the search has to end even when the groups cannot
// supply enough codes.
TEST_F(Slots, FormatFortyCompletesTheImageListFromTheGroupsAndStops) {
    write_u16(tvn2::frontend::shell::mode_half, 0x40);
    write_u16(tvn2::frontend::shell::member_count, 3);
    for (std::uint32_t i = 0; i < 4; ++i) {
        put_entry(i, static_cast<std::int16_t>(0xD00 + i), 1, 0);
    }
    // Group 0 holds one of the slots' codes and two new ones; no other group holds any.
    const std::uint16_t codes[] = {0xD01, 0xD11, 0xD12}; // edited codes: listed, no unlock class
    for (std::uint32_t i = 0; i < 3; ++i) {
        write_u16(tvn2::character_group_table + 4 * i, codes[i]);
    }
    write_u16(tvn2::character_group_table + 0x20, 3);
    // Four codes or fewer draw nothing.
    tvn2_test::seed_random(rdram, 0);
    write_u16(tvn2::fesave::roster_member_count, 4);
    call(func_8014A818);
    // A seed still at 0 shows that no random number was drawn.
    EXPECT_EQ(read_u32(tvn2::random_seed), 0u);
    EXPECT_EQ(read_u16(tvn2::active_ids + 6), 0xD03u);
    EXPECT_EQ(slot(play::slot_codes, 2), 0xD02);
    // Ten codes: group 0 gives one new code a pass, so the list gets both, then 17 groups in a row
    // add nothing and the rest stays empty.
    write_u16(tvn2::fesave::roster_member_count, 10);
    call(func_8014A818);
    // Entries 4 and 5 are the first after the slots' own. The draw decides their order, so both
    // orders are accepted; 0xD01 may not appear, since slot 1 already holds it.
    const std::uint16_t c4 = read_u16(tvn2::active_ids + 8), c5 = read_u16(tvn2::active_ids + 10);
    EXPECT_TRUE((c4 == 0xD11 && c5 == 0xD12) || (c4 == 0xD12 && c5 == 0xD11)) << std::hex << c4 << " " << c5;
    EXPECT_LE(read_u8(tvn2::active_variants + 4), 1u);
    for (std::uint32_t i = 6; i < 10; ++i) {
        EXPECT_EQ(read_u16(tvn2::active_ids + 2 * i), play::no_glyph_code) << i;
        EXPECT_EQ(read_u8(tvn2::active_variants + i), play::no_glyph_variant) << i;
    }
    // A code count past the 40 images stops at 40.
    write_u16(tvn2::active_ids + 80, 0xABCD); // the word after the list
    write_u16(tvn2::fesave::roster_member_count, 60);
    // Entry 39, at byte 78, is the last one written. Sixty entries would run 20 halfwords further
    // and overwrite the marker value at byte 80.
    call(func_8014A818);
    EXPECT_EQ(read_u16(tvn2::active_ids + 78), play::no_glyph_code);
    EXPECT_EQ(read_u16(tvn2::active_ids + 80), 0xABCDu);
}

// --- Screen 18 ----------------------------------------------------------------------------------

class Confirm : public Slots {
protected:
    void SetUp() override {
        Slots::SetUp();
        for (std::uint32_t k = 0; k < 4; ++k) { // group 2 (two participants): markers at (100 + 10k, 50)
            write_u16(marker_positions + 4 * (8 + k), static_cast<std::uint16_t>(100 + 10 * k));
            write_u16(marker_positions + 4 * (8 + k) + 2, 50);
        }
        // One slot of each sort: controllers 1 and 2, a computer slot (0) and a cleared one (-1).
        // They are written before the call, which derives the markers and the ready words from
        // them.
        write_u32(play::slot_controllers + 0, 1);
        write_u32(play::slot_controllers + 4, 2);
        write_u32(play::slot_controllers + 8, 0);
        write_u32(play::slot_controllers + 12, 0xFFFFFFFFu);
        call(func_8014AFBC, {1});
    }
    // Writes all four pads, so a press also releases whatever an earlier press left on the others.
    void press(std::uint32_t pad, std::uint16_t buttons) {
        for (std::uint32_t p = 0; p < 4; ++p) {
            tvn2::sh(rdram, tvn2::controllers::pad_state_of(p) + tvn2::controllers::pad::pressed,
                     p == pad ? buttons : 0);
        }
    }
    // Runs one frame of screen 18's logic: 18 means stay, -1 that nobody is left to wait for, and
    // 0x200 that the players go back.
    std::int32_t frame() { return static_cast<std::int32_t>(v0(func_8014AE10)); }
    std::uint32_t ready(std::uint32_t k) const { return read_u32(ready_words + 4 * k); }
};

TEST_F(Confirm, BothControllersConfirmWithA) {
    // Slot k's marker is node 9 + k and its kind is 0x2400 plus the controller number, so slot 1
    // with controller 2 shows 0x2402.
    EXPECT_EQ(read_u16(n18(9) + node::kind), 0x2401u);
    EXPECT_EQ(read_u16(n18(10) + node::kind), 0x2402u);
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, n18(10) + node::x), 110.0f);
    EXPECT_EQ(read_u16(n18(11) + node::kind), 0x2400u); // computer and cleared slots: no marker
    EXPECT_NE(read_u16(n18(12) + node::flags) & node::off, 0u);
    EXPECT_EQ(ready(2), 0u);
    EXPECT_NE(read_u16(node_of(31, 9) + node::flags) & node::fade_out, 0u);
    EXPECT_EQ(read_u16(record(18) + screen::state), 0u);

    press(0, 0);
    EXPECT_EQ(frame(), 18);
    EXPECT_EQ(read_u16(n18(0) + node::kind), 0x2101u);
    press(0, button::a);
    EXPECT_EQ(frame(), 18);
    // One confirmation is not enough: the prompt keeps its waiting kind 0x2101 until no slot
    // waits, then turns to 0x2100.
    EXPECT_EQ(read_u16(n18(0) + node::kind), 0x2101u);
    EXPECT_NE(read_u16(n18(9) + node::flags) & 2u, 0u);
    EXPECT_EQ(read_u32(sound_request), sound::start);
    press(1, button::a);
    EXPECT_EQ(frame(), -1); // the second confirms in this frame
    EXPECT_EQ(read_u16(n18(0) + node::kind), 0x2100u);

    // B on a confirmed slot makes every shown slot wait again.
    write_u32(sound_request, 0xFFFFFFFFu);
    press(1, button::b);
    EXPECT_EQ(frame(), 18);
    // Pad 1 pressed B, but slot 0 has to confirm again too.
    EXPECT_EQ(ready(0), 1u);
    EXPECT_EQ(ready(1), 1u);
    EXPECT_EQ(read_u32(sound_request), sound::back);
    EXPECT_EQ(read_u16(n18(0) + node::kind), 0x2101u);
    // B on a waiting slot goes back; Start on the controlling pad confirms every one at once.
    press(0, button::b);
    EXPECT_EQ(frame(), 0x200);
    // B is released first, because the frame reads the pad records again and would otherwise see
    // it still pressed. Start is read from the front-end pad word instead of those records.
    press(0, 0);
    write_u16(tvn2::frontend::pad_pressed, button::start);
    EXPECT_EQ(frame(), -1);
    EXPECT_EQ(ready(0), 0u);
    EXPECT_EQ(ready(1), 0u);
    EXPECT_EQ(read_u16(n18(0) + node::kind), 0x2100u);
}

TEST_F(Confirm, OptionListMergesAndMarksOptionsShortOfControllers) {
    const std::uint32_t list = tvn2::menu::match::option_list::plain; // kind 0, two participants
    // The leading 39 leaves node 1 without a kind and moves the prompt, options 3 and 4 then take
    // nodes 2 and 3 as 0x0700 plus the option, and 0xFF ends the list.
    const std::uint8_t bytes[] = {39, 3, 4, 0xFF};
    for (std::uint32_t i = 0; i < sizeof bytes; ++i) {
        write_u8(list + i, bytes[i]);
    }
    write_u8(option_rows + 6 * 3, 3); // option 3 needs three controllers
    write_u8(option_rows + 6 * 4, 1);
    write_u32(tvn2::frontend::shell_pad_count, 2);
    // The focus starts on option 3, which needs three controllers with two present, so the set-up
    // has to move it to node 3.
    write_u16(record(18) + screen::selected, 2);
    call(func_8014AFBC, {0});
    EXPECT_EQ(read_u16(n18(1) + node::kind), 0xFFFFu);
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, n18(0) + node::x), 10.0f); // midway between nodes 0 and 1
    EXPECT_EQ(read_u16(n18(2) + node::kind), 0x0703u);
    EXPECT_NE(read_u16(n18(2) + node::flags) & 0x8u, 0u);
    EXPECT_EQ(read_u16(n18(3) + node::kind), 0x0704u);
    EXPECT_EQ(read_u16(n18(3) + node::flags) & 0xFu, 0u);
    for (std::uint32_t k = 4; k <= 8; ++k) {
        EXPECT_EQ(read_u16(n18(k) + node::kind), 0xFFFFu) << k;
    }
    EXPECT_EQ(focus18(), 3); // moved off the option that cannot be chosen
    for (std::uint32_t k = 9; k < 13; ++k) {
        EXPECT_NE(read_u16(n18(k) + node::flags) & node::off, 0u) << k; // markers hidden
    }
    // An empty list hides all eight.
    write_u8(list, 0xFF);
    call(func_8014AFBC, {0});
    for (std::uint32_t k = 1; k <= 8; ++k) {
        EXPECT_EQ(read_u16(n18(k) + node::kind), 0xFFFFu) << k;
    }
}

TEST_F(Confirm, ChosenOptionSetsTheControllers) {
    // Slots 0 and 1 share controller 2, slot 2 goes to the computer and slot 3, cleared until now,
    // gets controller 1.
    const std::uint8_t row[] = {2, 2, 0, 1};
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u8(option_rows + 6 * 5 + 2 + k, row[k]);
    }
    // The argument is the chosen node's kind; its low byte, 5, selects the option row. The call
    // also renews the markers and makes slot 3 wait for confirmation.
    call(func_8014AF5C, {0x0705});
    EXPECT_EQ(controllers(), (std::array<std::int32_t, 4>{2, 2, 0, 1}));
    EXPECT_EQ(read_u16(n18(9) + node::kind), 0x2402u);
    EXPECT_EQ(read_u16(n18(11) + node::kind), 0x2400u);
    EXPECT_EQ(read_u16(n18(12) + node::kind), 0x2401u);
    EXPECT_EQ(ready(3), 1u);
}

} // namespace
