// The menu start and the return screen: the fresh start at screen 0 or 1, the resume roads after
// a match, and the return-screen choice by mode kind, on menu records built by the real init.
#include "support/menu_fixture.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
using tvn2_test::NodeSpec;

class MenuStart : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        tables.shape(0, {{-10, -5}, {10, 5}, {-20, -10}, {20, 10}}, 0, 5);
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            tables.screen(s, std::vector<NodeSpec>(2), static_cast<std::int8_t>(s + 100)); // presentation
        }
        init();
        fakes().clear_calls();
    }
    void start(std::uint32_t return_screen) {
        write_u16(tvn2::frontend::shell::return_screen_half, static_cast<std::uint16_t>(return_screen));
        call(func_8011CFFC);
    }
    std::size_t calls(std::uint32_t vram) const { return fakes().calls_to(vram).size(); }
    std::uint32_t presented() const { return read_u32(tvn2::menu::display::requested_kind); }
};

TEST_F(MenuStart, FreshStartShowsScreenZeroOrEntersScreenOne) {
    for (const std::uint32_t r : {0u, 1u}) {
        fakes().clear_calls();
        write_u16(tvn2::frontend::shell::setup_entry_table, 5);
        write_u16(tvn2::frontend::shell::member_count, 30);
        write_u32(tvn2::play::match::result_flags, 9);
        write_u16(tvn2::frontend::shell::history_count, 4);
        write_u32(tvn2::play::match_rule_word, 5);
        start(r);
        EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), r);
        EXPECT_EQ(read_u32(tvn2::play::match_rule_word), r == 1 ? 0u : 5u) << r; // screen 1 through its reset
        EXPECT_EQ(presented(), 100u + r);                                        // also at screen 0
        // Every header fades out; none is shown again below screen 2.
        EXPECT_NE(read_u16(node_of(overlay_screen, 0) + node::flags) & node::fade_out, 0u) << r;
        EXPECT_NE(read_u16(node_of(overlay_screen, 1) + node::flags) & node::fade_out, 0u) << r;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(tvn2::frontend::shell::fade_level)), 255);
        EXPECT_EQ(read_u16(tvn2::frontend::shell::member_count), 8);
        EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table), 0xFFFF);
        EXPECT_EQ(read_u32(tvn2::play::match::result_flags), 0u);
        EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 0);
        EXPECT_EQ(read_u16(tvn2::menu::setup::slot_count), 8);
    }
}

TEST_F(MenuStart, ResumeWithoutAnOutcomeGoesStraightToTheReturnScreen) {
    write_u16(tvn2::frontend::shell::mode_half, 6);
    write_u32(tvn2::play::match::result_flags, 0);
    write_u32(last_outcome_code, 77);
    write_u32(tvn2::play::match_rule_word, 0x80000u);
    start(5);
    // The pairing screen laid out again, its cursor on the button row.
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 8);
    EXPECT_EQ(read_u16(record(8) + screen::selected), 20);
    EXPECT_EQ(read_u32(last_outcome_code), 77u); // no outcome code set
    EXPECT_EQ(read_u32(post_match_flag), 0u);    // no outcome: number 0
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(tvn2::frontend::shell::fade_level)), 0);
    EXPECT_EQ(presented(), 108u);
    // The header layer reset and the set-up's headers shown again (mode kind 6: 0x600, 0x60D).
    EXPECT_EQ(read_u16(node_of(overlay_screen, 0) + node::kind), 0x0600u);
    EXPECT_EQ(read_u16(node_of(overlay_screen, 1) + node::kind), 0x060Du);
    EXPECT_EQ(read_u8(node_of(overlay_screen, 0) + node::alpha), 255u);
    EXPECT_EQ(read_u16(node_of(overlay_screen, 0) + node::flags) & node::skip_mask, 0u);

    write_u32(tvn2::play::match_rule_word, 0);
    start(5);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(tvn2::frontend::shell::fade_level)), 255);
}

TEST_F(MenuStart, ResumeWithoutTheFourEntrantFormatStartsOnTheRatingScreen) {
    write_u16(tvn2::frontend::shell::mode_half, 3); // bit 0x40 clear
    write_u32(tvn2::play::match::result_flags, 0x200);
    write_u32(tvn2::play::match_rule_word, 0);
    start(19);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 22);
    EXPECT_EQ(read_u16(record(22) + screen::state), 1);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::state_word), 83u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::sub_state), 0xFFFFFFFEu);
    // A match under 60 seconds rates 0 + the base of the outcome code's match kind.
    const std::uint32_t kind = read_u32(last_outcome_code);
    EXPECT_EQ(read_u32(tvn2::menu::leave_word), kind == 5 ? 8u : kind == 0 ? 3u : kind == 6 || kind == 7 ? 5u : 0u);
    EXPECT_EQ(read_u32(music_slot_selector), 1u); // outcome number 1: the first side
}

TEST_F(MenuStart, EveryReturnScreenRoadEndsWithAnEmptyHistory) {
    struct Case {
        std::uint32_t return_screen;
        std::uint16_t mode;
        std::int16_t count;
        std::uint32_t answering; // the fake whose answer is the screen, 0: a real step's screen
        std::uint32_t expected;
    };
    const Case cases[] = {
        {9, 4, 8, 0, 23},          // screen 9: the value editor on a new part of record 0
        {5, 1 | 0x2000, 8, 0, 12}, // screen 12 of the progression, the unlock match's award empty
        {5, 4 | 0x1000, 2, 0, 32}, // the hand-off to play
        {5, 4, 8, 0, 8},           // the pairing screen again
        {5, 5, 8, 0, 8},
        {5, 6, 8, 0, 8},
        {5, 7, 2, 0, 13},
        /* the stage screen */ {5, 7, 8, 0, 8},
        {5, 11, 8, 0, 12}, // the save slot, nothing earned
        {5, 3, 8, 0, 1},   // an outcome is set, nothing earned: the award's default, screen 1
    };
    no_unlocks();
    for (const Case& c : cases) {
        write_u16(tvn2::frontend::shell::return_screen_half, static_cast<std::uint16_t>(c.return_screen));
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        write_u16(tvn2::frontend::shell::member_count, static_cast<std::uint16_t>(c.count));
        write_u32(tvn2::play::match::result_flags, 1);
        write_u16(tvn2::frontend::shell::history_count, 3);
        if (c.answering != 0) {
            fakes().script(c.answering, {c.expected});
        }
        EXPECT_EQ(v0(func_8011CC30), c.expected) << c.mode;
        EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 0) << c.mode;
    }
    // Without an outcome an unlisted kind enters screen 1.
    write_u16(tvn2::frontend::shell::mode_half, 3);
    write_u32(tvn2::play::match::result_flags, 0);
    write_u16(tvn2::frontend::shell::history_count, 3);
    EXPECT_EQ(v0(func_8011CC30), 1u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 0);
}

TEST_F(MenuStart, TheRecordedScreenAndNodeAreWhereTheMenusWere) {
    write_u16(tvn2::frontend::shell::current_screen, 14);
    write_u16(record(14) + screen::selected, 1);
    call(func_8011CBEC);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::return_screen_half), 14);
    EXPECT_EQ(read_u16(tvn2::menu::return_node_half), 1);
}

TEST_F(MenuStart, MatchSlotCopyPutsTheEntryOrPairIntoTheSlots) {
    constexpr std::uint32_t appearances = tvn2::play::slot_variants;
    for (std::int32_t i = 0; i < 50; ++i) {
        const std::uint32_t e =
            tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * static_cast<std::uint32_t>(i);
        write_u16(e + entry::id, static_cast<std::uint16_t>(100 + i));
        write_u8(e + entry::variant, static_cast<std::uint8_t>(i));
        write_u8(e + entry::byte3, static_cast<std::uint8_t>(i + 1));
    }
    write_u8(tvn2::menu::setup::option_match, 6);
    struct Case {
        std::uint16_t mode;
        std::int16_t count;
        std::uint32_t n;
        std::uint32_t slot0, slot1, appearance0, port;
    };
    const Case cases[] = {
        {0, 8, 3, 103, 0, 3, 4},                            // one entry
        {pair_mode, 8, 1, 102, 103, 2, 3},                  // the pair 2n, 2n + 1
        {0, 8, 60, 0, 0, 0, 0},                             // no such entry
        {0x1000, 2, 1, 0x11, 0x11, 0x21, 0x31},             // the series moves the second side
        {0x1000 | pair_mode, 2, 1, 0x12, 0x13, 0x22, 0x32}, //   both members in pair mode
        {0x1000, 2, 0, 0x10, 0x11, 0x20, 0x30},             //   entry 0 keeps slot 0
    };
    for (const Case& c : cases) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(tvn2::play::slot_codes + 4 * k, 0x10 + k);
            write_u32(appearances + 4 * k, 0x20 + k);
            write_u32(tvn2::play::slot_controllers + 4 * k, 0x30 + k);
        }
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        write_u16(tvn2::frontend::shell::member_count, static_cast<std::uint16_t>(c.count));
        EXPECT_EQ(v0(func_80123680_s4, {c.n}), 6u);
        EXPECT_EQ(read_u32(tvn2::play::slot_codes), c.slot0) << c.mode << " " << c.n;
        EXPECT_EQ(read_u32(tvn2::play::slot_codes + 4), c.slot1) << c.mode << " " << c.n;
        EXPECT_EQ(read_u32(appearances), c.appearance0) << c.mode << " " << c.n;
        EXPECT_EQ(read_u32(tvn2::play::slot_controllers), c.port) << c.mode << " " << c.n;
        EXPECT_EQ(read_u8(tvn2::menu::post_match::match_option_byte), 6);
    }
}

} // namespace
