// The menu's set-up block and navigation primitives: entry accessors and reset, free variants
// and variant cycling, pair relations, outcome codes, the bounded random member pick, the screen
// history, the bounded cursor walk, the group split, the entry swap and the outcome readers.
#include "support/menu_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;
using tvn2_test::NodeSpec;

constexpr std::uint32_t pair_index_table = tvn2::fesave::pair_index_table; // T of the pair index T[min] + max
// Scratch address where MenuPick builds one static record; its roster points at this address from
// each list index it fills.
constexpr std::uint32_t character_record = 0x80470000u;

class MenuSetup : public tvn2_test::MenuTest {
protected:
    // Plain address arithmetic with no check on k, so a test can also reach memory beyond the
    // table, as it does with k = 50.
    std::uint32_t entry(std::uint32_t k) const {
        return tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * k;
    }
    void put_entry(std::uint32_t k, std::int16_t id, std::uint8_t variant) {
        write_u16(entry(k) + entry::id, static_cast<std::uint16_t>(id));
        write_u8(entry(k) + entry::variant, variant);
    }
    void reset_entries() { call(func_8011BB8C); }
    std::int32_t s(std::uint32_t v) const { return static_cast<std::int32_t>(v); }
};

TEST_F(MenuSetup, EntryAccessorsAndReset) {
    put_entry(3, 0x41, 2);
    EXPECT_EQ(v0(func_8011DB60_s4, {3}), 0x41u);
    EXPECT_EQ(v0(func_8011DB90, {3}), 2u);
    // Memory at entry 50 holds 0x77, yet both readers below answer 0: the result comes from a
    // bound on the index and not from what is stored there.
    write_u16(entry(50) + entry::id, 0x77);
    EXPECT_EQ(v0(func_8011DB60_s4, {50}), 0u);
    EXPECT_EQ(v0(func_8011DB90, {50}), 0u);
    call(func_8011D980_s4, {4, 0x42, 1, 9});
    EXPECT_EQ(v0(func_8011DA54, {4}), 9u);
    // Gives entry 8 a byte3 that differs from the 9 stored for entry 4, so the reader's result
    // shows which entry it chose: entry 4 outside pair mode, entry 2 * 4 = 8 in it.
    write_u8(entry(8) + entry::byte3, 7);
    EXPECT_EQ(v0(func_8011DA70_s4, {4}), 9u);
    write_u16(tvn2::frontend::shell::mode_half, pair_mode);
    EXPECT_EQ(v0(func_8011DA70_s4, {4}), 7u); // entry pair 4 starts at entry 8
    // Entries 3 and 4 are the two that hold an id. Entry 8 got only its byte3, and entry 50 is out
    // of range.
    EXPECT_EQ(v0(func_8011D920), 2u);
    EXPECT_EQ(v0(func_8011BB50_s4), 0u);

    // Made nonzero first, so that the 0 read at the end can only come from the reset.
    write_u32(reset_cleared[0], 5);
    reset_entries();
    for (std::uint32_t k = 0; k < setup_entry_count; ++k) {
        ASSERT_EQ(read_u16(entry(k) + entry::id), 0xFFFF) << k;
        ASSERT_EQ(read_u8(entry(k) + entry::variant), 255) << k;
        // The last 8 bytes of the 12-byte entry. A reset entry is therefore not all zero: code
        // that looks for an empty one must expect id 0xFFFF and variant 255.
        ASSERT_EQ(read_bytes(entry(k) + 4, 8), (std::vector<std::uint8_t>{255, 50, 50, 50, 50, 50, 0, 0}));
    }
    EXPECT_EQ(v0(func_8011D920), 0u);
    EXPECT_EQ(read_u32(reset_cleared[0]), 0u);
}

TEST_F(MenuSetup, FreeVariantAndCycling) {
    // The reset must come first: it sets the ids to 0xFFFF, so only the entries put below can hold
    // member 0x41.
    reset_entries();
    put_entry(0, 0x41, 0);
    put_entry(1, 0x41, 2);
    // Variants 0 and 2 of member 0x41 are taken, so the lowest free one is 1. Member 0x50 has no
    // entry and gets 0.
    EXPECT_EQ(s(v0(func_8011D4E0, {0x41})), 1);
    EXPECT_EQ(s(v0(func_8011D4E0, {0x50})), 0);
    struct Cycle {
        std::int32_t from, step, to;
    } cycles[] = {{0, 1, 1}, {1, 1, 3}, {3, 1, 1}, {0, -1, 3}, {3, -1, 1}};
    // Cycling skips taken variants and wraps within 0-3. From 1 a step of +1 passes 2 and gives 3;
    // from 3 it wraps past 0 and gives 1; from 3 a step of -1 passes 2 and gives 1.
    for (const Cycle& c : cycles) {
        EXPECT_EQ(s(v0(func_8011D588, {0x41, static_cast<std::uint32_t>(c.from), static_cast<std::uint32_t>(c.step)})),
                  c.to)
            << c.from << " " << c.step;
    }
    put_entry(2, 0x41, 1);
    put_entry(3, 0x41, 3);
    EXPECT_EQ(s(v0(func_8011D4E0, {0x41})), -1);
    EXPECT_EQ(s(v0(func_8011D588, {0x41, 2, 1})), 2); // all taken: the variant itself
    EXPECT_EQ(s(v0(func_8011D588, {0x41, 255, 1})), 255);

    // Without variants only the member counts.
    write_u32(frontend::shell::menu_mode_word, 0x80);
    // Member 0x41 is already entered and is refused outright, while 0x50 may still have variant 0.
    // Cycling follows the same rule: 0x50 drops from 3 to 0, and 0x41 keeps the 3 it was given.
    EXPECT_EQ(s(v0(func_8011D4E0, {0x41})), -1);
    EXPECT_EQ(s(v0(func_8011D4E0, {0x50})), 0);
    EXPECT_EQ(s(v0(func_8011D588, {0x50, 3, 1})), 0);
    EXPECT_EQ(s(v0(func_8011D588, {0x41, 3, 1})), 3);
}

TEST_F(MenuSetup, PairRelationsAreDirectedByMemberOrder) {
    // With T[i] = 8 * i each pair of the 8 members gets its own record: pair (2, 5) is 8 * 2 + 5 =
    // 21.
    for (std::uint32_t i = 0; i < 8; ++i) {
        write_u8(pair_index_table + i, static_cast<std::uint8_t>(8 * i));
    }
    write_u16(tvn2::frontend::shell::member_count, 8);
    write_u32(tvn2::play::match::result_flags, 0x1000);
    EXPECT_EQ(v0(func_8011CB24, {2, 5, 1}), 1u);
    const std::uint32_t record = tvn2::frontend::shell::pairing_table + 8u * (8 * 2 + 5);
    EXPECT_EQ(read_u8(record + pair::relation), 1);
    EXPECT_EQ(read_u16(record + pair::text), 0xF2); // no pair text: 0xF0 + outcome code 2
    // The one stored relation 1 reads as 2 when asked as (2, 5) and as 1 when asked as (5, 2). A
    // relation of 3 has no direction, so below it is entered as (6, 1) and reads the same as (1,
    // 6).
    EXPECT_EQ(v0(func_8011CA24, {2, 5}), 2u);
    EXPECT_EQ(v0(func_8011CA24, {5, 2}), 1u);
    // A member against itself answers 4. With a count of 8, member 8 is already outside and
    // answers 0, as does an attempt to store for member 9.
    EXPECT_EQ(v0(func_8011CA24, {3, 3}), 4u);
    EXPECT_EQ(v0(func_8011CA24, {2, 8}), 0u);
    EXPECT_EQ(v0(func_8011CB24, {9, 1, 1}), 0u);
    EXPECT_EQ(v0(func_8011CB24, {6, 1, 3}), 3u);
    EXPECT_EQ(v0(func_8011CA24, {1, 6}), 3u);
}

TEST_F(MenuSetup, OutcomeCodes) {
    // Each row is the word passed as argument, the match rule word and the expected code. The
    // first row shows 0x400 taking precedence over 0x1000. The last two show rule flag 0x1000
    // changing the result: 0x02000000 gives 1 without it and 11 with it.
    const std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> cases[] = {
        {0x400 | 0x1000, 0, 0}, {0x1000, 0, 2},           {0x800000, 0, 10},    {0, 0, 1},
        {0x02000000, 0, 1},     {0x02000000, 0x1000, 11}, {0x80000, 0x1000, 9},
    };
    for (const auto& [word, flags, code] : cases) {
        write_u32(play::match_rule_word, flags);
        EXPECT_EQ(v0(func_8011C804, {word}), code) << std::hex << word;
    }
}

class MenuPick : public MenuSetup {
protected:
    // Needs a reset table, so that all variants start free, and screen 19 as the current one,
    // since the pick works on that screen's record. The fixed seed makes the draw repeatable.
    void SetUp() override {
        MenuSetup::SetUp();
        reset_entries();
        write_u16(frontend::shell::current_screen, 19);
        tvn2_test::seed_random(rdram, 12345);
    }
    // Every roster index 1-114 names member 0x41, which is in name record 5.
    void roster() {
        // Naming the same member at each index makes the expected result independent of which
        // index the random draw hits.
        for (std::uint32_t i = 1; i < character_list_count; ++i) {
            write_u32(character_code_list + 4 * i, character_record);
        }
        write_u16(character_record + static_record::id, 0x41);
        write_u16(character_group_table + 56 * 5, 0x41);
        write_u16(character_group_table + 56 * 5 + group_count_field, 1);
    }
};

TEST_F(MenuPick, APickOnTheOtherPageTurnsToIt) {
    roster();
    write_u16(page_index, 2);
    // A nonzero scroll position, so that the 0 expected below shows the page turn clearing it.
    write_u16(record(19) + screen::page_x, 40);
    EXPECT_EQ(v0(func_8011D6E0), 20u);
    EXPECT_EQ(read_u16(record(19) + screen::selected), 9);
    EXPECT_EQ(read_u16(record(19) + screen::page_x), 0);
    EXPECT_EQ(read_u16(page_index), 5);
    EXPECT_EQ(read_u16(name_cursor), 0u); // 0x41 is the first available member of record 5
}

TEST_F(MenuPick, APickOnTheCurrentPageMovesTheCursor) {
    roster();
    // The member's name record is 5, so page 5 already shows it: the pick stays on screen 19 and
    // moves the cursor to 0, where the turn from page 2 answered 20 and selected 9.
    write_u16(page_index, 5);
    EXPECT_EQ(v0(func_8011D6E0), 19u);
    EXPECT_EQ(read_u16(record(19) + screen::selected), 0u);
}

TEST_F(MenuPick, WithoutACandidateThePickReturnsTheScreenAndChangesNothing) {
    roster();
    for (std::uint32_t v = 0; v < 4; ++v) {
        put_entry(v, 0x41, static_cast<std::uint8_t>(v)); // no free variant left
    }
    // Page and cursor get nonzero values, so that an unwanted write by the failed pick would show.
    write_u16(page_index, 2);
    write_u16(record(19) + screen::selected, 4);
    EXPECT_EQ(v0(func_8011D6E0), 19u);
    EXPECT_EQ(read_u16(record(19) + screen::selected), 4);
    EXPECT_EQ(read_u16(page_index), 2);
    EXPECT_EQ(read_u16(name_cursor), 0u);
}

TEST_F(MenuSetup, HistoryPushRestartsAfterIts64thEntryAndPeekReadsBack) {
    write_u16(frontend::shell::history_count, 63);
    // An entry packs the first argument in the low byte and the second in the high byte: (3 << 8)
    // | 7 = 0x307, which is also the return value.
    EXPECT_EQ(v0(func_8011E2BC, {7, 3}), 0x307u);
    EXPECT_EQ(read_u16(history + 2 * 63), 0x0307);
    EXPECT_EQ(read_u16(frontend::shell::history_count), 0);
    // A count outside the table is treated as an empty history: the next push lands in slot 0
    // instead of writing far beyond the array.
    write_u16(frontend::shell::history_count, 0xFFFF);
    call(func_8011E2BC, {4, 0});
    call(func_8011E2BC, {9, 1});
    EXPECT_EQ(read_u16(history), 4);
    EXPECT_EQ(read_u16(frontend::shell::history_count), 2);
    // Peek counts back from the newest entry and returns only its low byte, so the stored 0x109
    // reads as 9. Going back further than the count gives -1.
    EXPECT_EQ(v0(func_8011E324, {0}), 9u);
    EXPECT_EQ(v0(func_8011E324, {1}), 4u);
    EXPECT_EQ(static_cast<std::int32_t>(v0(func_8011E324, {2})), -1);
}

TEST_F(MenuSetup, CursorWalkPassesSkippedNodesAndIsBounded) {
    // Node 0's right leads to 1 (skipped), 1's right to 2; node 3 and 4 lead to each other, both
    // skipped; node 5's up is itself; node 6's down names a node outside the screen.
    std::vector<NodeSpec> nodes(7);
    nodes[0].right = 1;
    nodes[1].right = 2;
    nodes[0].up = 3;
    nodes[3].up = 4;
    nodes[4].up = 3;
    nodes[0].down = 6;
    nodes[6].down = 200;
    nodes[5].up = 5;
    tables.shape(0, {{0, 0}});
    tables.screen(0, nodes);
    init();
    for (const std::uint32_t skipped : {1u, 3u, 4u}) {
        write_u16(node_of(0, skipped) + node::flags, 0x0002);
    }
    // Up is 0x0800, down 0x0400, right 0x0100. Right from 0 passes skipped node 1 and lands on 2.
    // Up from 0 circles between 3 and 4, so the walk gives up and answers its start. Node 6's
    // target 200 does not exist, so it stays at 6, and 0x0010 is no direction.
    struct Walk {
        std::int16_t from;
        std::uint32_t buttons, to;
    } walks[] = {{0, 0x0100, 2}, {0, 0x0800, 0}, {0, 0x0C00, 0}, {0, 0x0400, 6},
                 {6, 0x0400, 6}, {5, 0x0800, 5}, {0, 0x0010, 0}};
    for (const Walk& w : walks) {
        write_u16(record(0) + screen::selected, static_cast<std::uint16_t>(w.from));
        EXPECT_EQ(v0(func_8011F1A8, {record(0), w.buttons}), w.to) << w.from << " " << std::hex << w.buttons;
    }
}

TEST_F(MenuSetup, GroupSplitSlotSideAndOutcomeSlot) {
    // The result holds the group number in the high byte and the group's first index in the low
    // byte. Groups start at 0, 3, 7 and 7; the empty group 2 is passed over, so index 7 gives
    // 0x307. Index 9 equals the total and gives 9, and -1 gives 0.
    write_bytes(tvn2::play::match::group_sizes, {3, 4, 0, 2});
    const std::pair<std::uint32_t, std::uint32_t> splits[] = {{0, 0},     {2, 0},     {3, 0x103}, {6, 0x103},
                                                              {7, 0x307}, {8, 0x307}, {9, 9},     {0xFFFFFFFFu, 0}};
    for (const auto& [index, result] : splits) {
        EXPECT_EQ(v0(func_8011F164, {index}), result) << index;
    }

    // Side 1 is the winner, 2 the loser and 3 undecided. In mode 0x20 the flags 0x200 and 0x100
    // name slots 0-1 or 2-3; in the other rows bit n names slot n. Slot 3's bit counts in mode
    // 0x40 but not in mode 0.
    struct Side {
        std::uint16_t mode;
        std::uint32_t outcome;
        std::uint32_t sides[4];
    } sides[] = {{0x20, 0, {3, 3, 3, 3}}, {0x20, 0x200, {1, 1, 2, 2}}, {0x20, 0x100, {2, 2, 1, 1}},
                 {0, 0x2, {2, 1, 2, 2}},  {0x40, 0x8, {2, 2, 2, 1}},   {0, 0x8, {3, 3, 3, 3}}};
    for (const Side& c : sides) {
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        write_u32(tvn2::play::match::result_flags, c.outcome);
        for (std::uint32_t slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(v0(func_8011DC50, {slot}), c.sides[slot])
                << std::hex << c.mode << " " << c.outcome << " " << slot;
        }
    }

    // For a side win the slot found is the side's first, 0 or 2. The last row adds 0x10000 to
    // 0x200, and that alone turns the find into a failure.
    struct Found {
        std::uint16_t mode;
        std::uint32_t outcome;
        std::int32_t slot;
    } found[] = {{0x02, 0x200, 0},  {0x02, 0x100, 2},  {0x40, 0x8, 3}, {0x80, 0x8, -1},
                 {0x01, 0x200, -1}, {0x04, 0x200, -1}, {0x12, 0x2, 1}, {0x02, 0x10200, -1}};
    for (const Found& f : found) {
        write_u16(tvn2::frontend::shell::mode_half, f.mode);
        write_u32(tvn2::play::match::result_flags, f.outcome);
        // Starts at 7, a value no row expects, so a failed search must be seen to store -1 and not
        // merely leave the slot alone.
        write_u32(outcome_slot, 7);
        EXPECT_EQ(v0(func_8011DD4C), f.slot >= 0 ? 0xFFFFFFFFu : 0u) << std::hex << f.mode << " " << f.outcome;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(outcome_slot)), f.slot) << std::hex << f.mode;
    }
}

TEST_F(MenuSetup, EntrySwapMovesEntriesOrPairs) {
    reset_entries();
    for (std::uint32_t k = 0; k < 8; ++k) {
        put_entry(k, static_cast<std::int16_t>(0x100 + k), static_cast<std::uint8_t>(k));
    }
    call(func_8011E1B4, {1, 3});
    EXPECT_EQ(read_u16(entry(1)), 0x103);
    EXPECT_EQ(read_u16(entry(3)), 0x101);
    EXPECT_EQ(read_u8(entry(3) + entry::variant), 1);
    // Swapping an entry with itself must leave it intact.
    call(func_8011E1B4, {2, 2});
    EXPECT_EQ(read_u16(entry(2)), 0x102);
    write_u16(tvn2::frontend::shell::mode_half, pair_mode);
    // The earlier swap still holds: entry 1 carries 0x103 at this point, which is why entry 5 ends
    // with 0x103 and not 0x101.
    call(func_8011E1B4, {0, 2}); // pairs 0 and 2: entries 0, 1 and 4, 5
    EXPECT_EQ(read_u16(entry(0)), 0x104);
    EXPECT_EQ(read_u16(entry(1)), 0x105);
    EXPECT_EQ(read_u16(entry(4)), 0x100);
    EXPECT_EQ(read_u16(entry(5)), 0x103);
}

} // namespace
