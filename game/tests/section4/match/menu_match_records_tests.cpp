// The hand-over of a set-up to the 3D play overlay: the copy-out of the match words and the
// option-derived bytes.
#include "support/menu_fixture.h"

#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_match.h"
#include "tvn2/play/match_words.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

namespace play = tvn2::play;
using namespace tvn2::menu;

class MatchCopyOut : public tvn2_test::MenuTest {
protected:
    // The six bytes that only the two-participant format with selection byte 0 = 1 rewrites, with
    // the table each comes from.
    static constexpr std::pair<std::uint32_t, std::uint32_t> six[] = {
        {tvn2::play::period_length_code, tvn2::menu::match::round_time_values},
        {tvn2::play::period_count_code, tvn2::menu::match::rule_12_values},
        {tvn2::play::points_deduction_on, tvn2::menu::match::rule_0e_values},
        {tvn2::play::points_setting_1, tvn2::menu::match::rule_10_values},
        {tvn2::play::points_setting_0, tvn2::menu::match::rule_0f_values},
        {tvn2::play::points_setting_2, tvn2::menu::match::rule_11_values}};

    void SetUp() override {
        MenuTest::SetUp();
        defaults();
    }
    // Fresh guest memory with the defaults below.
    void fresh() {
        restart();
        defaults();
    }
    void defaults() {
        // Every rule byte 2: no rule bit of a zero byte, decision choice 2.
        for (std::uint32_t i = 0; i < setup::selection_record_bytes; ++i) {
            write_u8(tvn2::fesave::selection_record + i, 2);
        }
        std::uint8_t v = 0x31;
        for (const auto& [to, table] : six) {
            write_u8(table + 1, v);
            write_u8(table + 2, v);
            write_u8(to, 0xEE);
            ++v;
        }
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(play::slot_controllers + 4 * k, k + 1);
        }
        write_u8(tvn2::menu::setup::option_music, 3); // music
        write_u8(tvn2::menu::setup::option_stage, 5); // stage
    }
};

TEST_F(MatchCopyOut, ComposesTheMatchWordsByFormatSelectionAndControllers) {
    struct Case {
        const char* what;
        std::uint16_t mode;
        std::uint8_t first, last; // selection bytes +0x00 and +0x13
        std::int32_t controller;  // of all four slots
        std::uint8_t music_option;
        std::uint32_t format, flags, rule;
        bool six_written;
        std::uint8_t music;
        bool stage_copied;
    };
    const Case cases[] = {
        {"0x40 before 0x20", 0x60, 2, 2, 1, 3, 3, 0x400, 0, false, 3, true},
        {"format 0x80", 0x80, 2, 2, 1, 3, 2, 0x10000, 0x4, false, 3, true},
        {"format 0x20", 0x20, 2, 2, 1, 3, 1, 0x2C0, 0x4, false, 3, true},
        {"two, first rule byte not 1", 0, 2, 2, 1, 3, 0, 0x120, 0x4, false, 3, true},
        {"two, first rule byte 1", 0, 1, 2, 1, 3, 0, 0x120, 0x10004, true, 3, true},
        {"two, first 1 and last 0", 0, 1, 0, 1, 3, 0, 0x120, 0x30004, true, 3, true},
        {"four cleared controllers", 0, 2, 2, -1, 3, 0, 0x12F, 0x4, false, 3, true},
        {"four computer slots", 0, 2, 2, 0, 3, 0, 0x12F, 0x4, false, 3, true},
        {"random music from seed 0", 0, 2, 2, 1, 7, 0, 0x120, 0x4, false, 2, true},
        {"music 0 copied", 0, 2, 2, 1, 0, 0, 0x120, 0x4, false, 0, true},
        {"kind 1", 1, 2, 2, 1, 3, 0, 0x1120, 0x4, false, 3, false},
        {"kind 1 in format 0x40", 0x41, 2, 2, 1, 3, 3, 0x1C00, 0, false, 3, false},
        {"kind 11", 0x0B, 2, 2, 1, 3, 0, 0x120, 0x4, false, 3, false},
        {"kind 11 in format 0x40", 0x4B, 2, 2, 1, 3, 3, 0x400, 0, false, 3, false},
    };
    for (const Case& c : cases) {
        fresh();
        tvn2_test::seed_random(rdram, 0);
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        write_u8(tvn2::fesave::selection_record + 0x00, c.first);
        write_u8(tvn2::fesave::selection_record + 0x13, c.last);
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(play::slot_controllers + 4 * k, static_cast<std::uint32_t>(c.controller));
        }
        write_u8(tvn2::menu::setup::option_music, c.music_option);
        write_u8(tvn2::play::match_type_byte, 0xEE);
        call(func_8014BE08);
        EXPECT_EQ(read_u32(play::match_format_word), c.format) << c.what;
        EXPECT_EQ(read_u32(play::match_rule_word), c.flags) << c.what;
        EXPECT_EQ(read_u32(play::match_mode_word), c.rule) << c.what;
        std::uint8_t v = 0x31;
        for (const auto& [to, table] : six) {
            EXPECT_EQ(read_u8(to), c.six_written ? v : 0xEE) << c.what << " " << std::hex << to;
            ++v;
        }
        EXPECT_EQ(read_u8(tvn2::play::default_music), c.music) << c.what;
        EXPECT_EQ(read_u32(tvn2::random_seed), c.music_option == 7 ? 1u : 0u) << c.what; // one draw for 7
        EXPECT_EQ(read_u8(tvn2::play::match_type_byte), c.stage_copied ? 5 : 0xEE) << c.what;
    }
}

TEST_F(MatchCopyOut, RuleBitsOfZeroRuleBytesAndTheDecisionChoice) {
    // Each zero byte adds its bit; byte +0x09 gives 0x800 for 0 and 0x1800 for 1.
    const std::pair<std::uint32_t, std::uint32_t> bits[] = {{0x04, 0x20}, {0x06, 0x01},   {0x07, 0x02},  {0x05, 0x10},
                                                            {0x08, 0x08}, {0x0A, 0x2000}, {0x0B, 0x4000}};
    for (const auto& [i, bit] : bits) {
        fresh();
        write_u8(tvn2::fesave::selection_record + 0x03, 1); // decision 2, no rule bit
        write_u8(tvn2::fesave::selection_record + i, 0);
        call(func_8014BE08);
        EXPECT_EQ(read_u32(play::match_mode_word), bit) << i;
        EXPECT_EQ(read_u8(tvn2::play::option_bytes), 2u) << i;
    }
    for (const auto& [value, rule] : {std::pair{0u, 0x800u}, std::pair{1u, 0x1800u}, std::pair{3u, 0u}}) {
        fresh();
        write_u8(tvn2::fesave::selection_record + 0x03, 1);
        write_u8(tvn2::fesave::selection_record + 0x09, static_cast<std::uint8_t>(value));
        call(func_8014BE08);
        EXPECT_EQ(read_u32(play::match_mode_word), rule) << value;
    }
    // The decision choice outside format 0x40: 0 gives 1, 1 gives 2, 2 and 3 give 0 and a rule bit,
    // others clear it through the tail's first entry.
    struct Choice {
        std::uint8_t choice, decision;
        std::uint32_t rule;
    };
    for (const Choice& c :
         {Choice{0, 1, 0}, Choice{1, 2, 0}, Choice{2, 0, 0x4}, Choice{3, 0, 0x100}, Choice{9, 0, 0}}) {
        fresh();
        write_u8(tvn2::play::option_bytes, 0xEE);
        write_u8(tvn2::fesave::selection_record + 0x03, c.choice);
        call(func_8014BE08);
        EXPECT_EQ(read_u8(tvn2::play::option_bytes), c.decision) << int{c.choice};
        EXPECT_EQ(read_u32(play::match_mode_word), c.rule) << int{c.choice};
    }
    // Format 0x40: byte +0x0C = 0 adds 0x8000, choice 0 adds 0x400; the byte of +0x01 is 0.
    fresh();
    write_u16(tvn2::frontend::shell::mode_half, 0x40);
    write_u8(tvn2::fesave::selection_record + 0x0C, 0);
    write_u8(tvn2::fesave::selection_record + 0x03, 0);
    write_u8(tvn2::menu::match::rule_01_values + 2, 0x55);
    call(func_8014BE08);
    EXPECT_EQ(read_u32(play::match_mode_word), 0x8400u);
    EXPECT_EQ(read_u8(tvn2::play::time_limit_code), 0u);
    // Elsewhere it is the table's byte.
    fresh();
    write_u8(tvn2::menu::match::rule_01_values + 2, 0x55);
    call(func_8014BE08);
    EXPECT_EQ(read_u8(tvn2::play::time_limit_code), 0x55u);
}

TEST_F(MatchCopyOut, TwoMemberPairsOfKindSevenAndTheLinkedModeDecideWithoutAChoice) {
    // Kind 7 with two members and the stage word's bit 0x40 clear: 0x2000 and the decision rule.
    write_u16(tvn2::frontend::shell::mode_half, 7);
    write_u16(tvn2::frontend::shell::member_count, 2);
    call(func_8014BE08);
    EXPECT_EQ(read_u32(play::match_rule_word), 0x2120u);
    EXPECT_EQ(read_u32(play::match_mode_word), 0x4000u);
    EXPECT_EQ(read_u8(tvn2::play::option_bytes), 0u);
    // The stage word's bit 0x40 keeps the ordinary choice.
    fresh();
    write_u16(tvn2::frontend::shell::mode_half, 7);
    write_u16(tvn2::frontend::shell::member_count, 2);
    write_u32(tvn2::fesave::stage_word, 0x40);
    call(func_8014BE08);
    EXPECT_EQ(read_u32(play::match_rule_word), 0x120u);
    EXPECT_EQ(read_u32(play::match_mode_word), 0x4u);
    // Mode bit 0x1000 gives 0x2000, and with two members the decision rule.
    fresh();
    write_u16(tvn2::frontend::shell::mode_half, 0x1000);
    write_u16(tvn2::frontend::shell::member_count, 2);
    call(func_8014BE08);
    EXPECT_EQ(read_u32(play::match_rule_word), 0x2120u);
    EXPECT_EQ(read_u32(play::match_mode_word), 0x4000u);
}

} // namespace
