// The post-match step: league, two-entry series, elimination standings and bracket updates on the
// shared animation counter, the winner marker's path and the finishes by mode kind, on menu
// records built by the real init with the other menu work's routines faked.
#include "support/menu_fixture.h"

#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_results.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2_testing/menu_command_fakes.h"

#include "quorix/sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
namespace pm = tvn2::menu::post_match;
namespace pr = tvn2::menu::setup::pairing;
using tvn2_test::NodeSpec;

constexpr std::uint32_t pair_index_table = tvn2::fesave::pair_index_table; // T of the triangular pair index

// The anchor block of a one-sided bracket of 8 (its first match at +0, 80 bytes a match).
constexpr std::uint32_t anchors_of_8 = tvn2::menu::bracket::first_anchor_blocks[5];

class PostMatch : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        tables.shape(0, {{-10, -5}, {10, 5}, {-20, -10}, {20, 10}}, 0, 5);
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            std::vector<NodeSpec> nodes(s == 13 ? 4 : 10);
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                nodes[i].x = static_cast<std::int16_t>(100 + 10 * i);
                nodes[i].y = static_cast<std::int16_t>(20 * i);
            }
            tables.screen(s, nodes);
        }
        init();
        fakes().install(tvn2_testing::menu_command_fake_table());
        fakes().clear_calls();
        write_u16(setup::button_row_code, 0);
        write_u32(pm::phase, 1);
        write_u16(tvn2::frontend::shell::current_screen, 8);
    }
    std::uint32_t pairing(std::uint32_t k) const { return tvn2::frontend::shell::pairing_table + 8 * k; }
    void set_pairing(std::uint32_t k, std::int8_t a, std::int8_t b) {
        write_u8(pairing(k) + pr::first_member, static_cast<std::uint8_t>(a));
        write_u8(pairing(k) + pr::second_member, static_cast<std::uint8_t>(b));
        write_u32(pm::pairing_index, k);
    }
    // One frame of the step, entered with s1 = -1 as the screen logic enters it.
    void step_once() {
        quorix_testing::GuestCall c(rdram, tvn2_test::menu_stack_top);
        c.ctx().r17 = -1;
        c.call(func_801238E8);
    }
    // Frames until the post-match word clears (at most `limit`).
    int frames_to_finish(int limit = 64) {
        for (int f = 1; f <= limit; ++f) {
            step_once();
            if (read_u32(post_match_flag) == 0) {
                return f;
            }
        }
        return -1;
    }
    std::size_t calls(std::uint32_t vram) const { return fakes().calls_to(vram).size(); }
    // Anchor points of match k of a one-sided bracket of 8: both contestants at (x0, y0), the
    // winner's next place at (x1, y1).
    void anchors(std::uint32_t k, const std::int16_t (&p)[4]) {
        write_u32(setup::pairing_state + setup::state::first_column, 8);
        write_u32(setup::pairing_state + setup::state::second_column, 0);
        const std::uint32_t e = anchors_of_8 + 80 * k;
        for (const std::uint32_t at : {0x00u, 0x28u}) {
            tvn2::swf(rdram, e + at, p[0]);
            tvn2::swf(rdram, e + at + 4, p[1]);
        }
        tvn2::swf(rdram, e + 0x3C, p[2]);
        tvn2::swf(rdram, e + 0x40, p[3]);
    }
    // The next match was set up: the button row of screen 8 chosen for it.
    bool next_match_set_up() const {
        const std::uint16_t code = read_u16(setup::button_row_code);
        return code == 134 || code == 135;
    }
    std::int32_t s32_at(std::uint32_t a) const { return static_cast<std::int32_t>(read_u32(a)); }
    std::int16_t s16_at(std::uint32_t a) const { return static_cast<std::int16_t>(read_u16(a)); }
};

TEST_F(PostMatch, OutcomeFourEntersNothingAndFinishesAtOnce) {
    write_u16(tvn2::frontend::shell::mode_half, 4);
    write_u32(pm::style_word, 1); // league
    write_u16(tvn2::frontend::shell::member_count, 4);
    set_pairing(0, 0, 1);
    write_u32(post_match_flag, 4);
    EXPECT_EQ(frames_to_finish(), 1);
    EXPECT_EQ(read_u8(tvn2::frontend::shell::pairing_table + 3), 0u); // stored as not played
    EXPECT_EQ(read_u32(pm::progress), 0u);
    EXPECT_TRUE(next_match_set_up()); // the next match follows
}

TEST_F(PostMatch, LeaguePairStoredInReverseOrderGetsOutcomesExchanged) {
    write_u16(tvn2::frontend::shell::mode_half, 4);
    write_u32(pm::style_word, 1);
    write_u16(tvn2::frontend::shell::member_count, 4);
    write_u8(pair_index_table + 1, 10); // pair (1, 3) is record 13
    struct Case {
        std::int8_t i, j;
        std::uint32_t w, stored;
    };
    for (const Case c : {Case{1, 3, 1, 1}, Case{3, 1, 1, 2}, Case{3, 1, 2, 1}, Case{3, 1, 3, 3}}) {
        set_pairing(0, c.i, c.j);
        write_u32(post_match_flag, c.w);
        write_u32(pm::phase, 1);
        step_once();
        EXPECT_EQ(read_u8(pairing(13) + 3), c.stored) << int(c.i) << int(c.j) << c.w;
        EXPECT_EQ(s32_at(pm::phase), 2);
        write_u32(pm::progress, 0);
    }
    // Members outside the count enter nothing.
    write_u8(pairing(13) + 3, 0);
    set_pairing(0, 1, 4);
    write_u32(post_match_flag, 1);
    step_once();
    EXPECT_EQ(read_u8(pairing(13) + 3), 0u);
}

TEST_F(PostMatch, AnimationFromProgressOneEndsOnFrameSixteenOrThirteen) {
    struct Case {
        std::uint16_t kind;
        std::uint32_t style;
        int frames; // after the frame that enters the outcome
    };
    for (const Case c : {Case{4, 1, 16}, Case{5, 0, 13}}) {
        write_u16(tvn2::frontend::shell::mode_half, c.kind);
        write_u32(pm::style_word, c.style);
        write_u16(tvn2::frontend::shell::member_count, 4);
        write_u32(pm::phase, 1);
        set_pairing(0, 0, 1);
        write_u32(post_match_flag, 1);
        step_once();
        ASSERT_EQ(read_u32(pm::progress), 1u);
        EXPECT_EQ(read_u32(pm::progress_step), c.style == 1 ? 1u : 8u);
        EXPECT_EQ(frames_to_finish(), c.frames) << c.kind;
        EXPECT_EQ(read_u32(pm::phase), 1u);
    }
}

TEST_F(PostMatch, LeagueEndChoosesTheNextPairingAndCountsPoints) {
    write_u16(tvn2::frontend::shell::mode_half, 4);
    write_u32(pm::style_word, 1);
    write_u32(pm::phase, 2);
    write_u32(pm::progress, 250);
    write_u32(pm::progress_step, 10);
    write_u32(post_match_flag, 1);
    // Three members: member 0 beat members 1 and 2 (records 1 and 2), so it is sure of first place
    // with the pair (1, 2) (record 12) still open.
    write_u16(tvn2::frontend::shell::member_count, 3);
    write_u8(pair_index_table + 1, 10);
    write_u8(pairing(1) + 3, 1);
    write_u8(pairing(2) + 3, 1);
    write_u32(tvn2::frontend::shell::user_record_index, 0xFFFFFFFFu);
    step_once();                                 // settled with a next pairing: v0 1, the results state of the shell
    EXPECT_EQ(read_u32(pm::pairing_index), 12u); // the least played member's open pair
    EXPECT_EQ(read_u8(tvn2::fesave::member_stage_bytes), 4u); // the points counted again
    EXPECT_EQ(read_u32(tvn2::frontend::shell::state_word), pm::shell_results_state);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::sub_state), 1u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::argument_a), 1u); // no user record: s = 1
    EXPECT_EQ(read_u32(post_match_flag), 0u);
}

TEST_F(PostMatch, BracketFinalSetsThePairingIndexToCountMinusOne) {
    write_u16(tvn2::frontend::shell::mode_half, 5);
    write_u16(tvn2::frontend::shell::member_count, 8);
    set_pairing(3, 6, 2);
    write_u32(pm::phase, 2);
    write_u32(pm::progress, 250);
    write_u32(pm::progress_step, 10);
    write_u32(post_match_flag, 1); // the first side (member 6) won
    write_u32(tvn2::frontend::shell::user_record_index, 0xFFFFFFFFu);
    no_unlocks();
    step_once();
    EXPECT_EQ(read_u32(pm::pairing_index), 7u);
    EXPECT_EQ(read_u8(pairing(3) + pr::second_entry), 6u);
    EXPECT_EQ(read_u8(pairing(3) + pr::first_entry), 2u);
    EXPECT_EQ(s16_at(tvn2::frontend::shell::pair_first), 6);
    EXPECT_EQ(s16_at(tvn2::frontend::shell::pair_second), 2);
    // The winner finishes the step: match slots from entry 6, then the unlock award of occasion 3
    // with sub-state 0 and argument 1, which earns nothing and hands off to play.
    EXPECT_EQ(read_u32(tvn2::frontend::shell::sub_state), 0u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::argument_a), 1u);
    EXPECT_EQ(read_u16(tvn2::menu::screen12::screen32_state), 0x1Fu);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 32);
    EXPECT_EQ(read_u32(post_match_flag), 0u);
}

TEST_F(PostMatch, BracketWinnerGoesToItsNextPositionAndTheNextMatchFollows) {
    write_u16(tvn2::frontend::shell::mode_half, 5);
    write_u16(tvn2::frontend::shell::member_count, 8);
    set_pairing(1, 4, 5);
    write_u32(pm::phase, 2);
    write_u32(pm::progress, 250);
    write_u32(pm::progress_step, 10);
    write_u32(post_match_flag, 2); // the second side (member 5) won
    write_u8(pairing(1) + pr::first_entry, 9);
    write_u8(pairing(1) + pr::second_entry, 10);
    write_u8(setup::bracket_starts + 8, 0);
    write_u8(setup::bracket_rows + 4 * 1 + 2, 0x86); // pairing 1 leads to record 6, first side
    step_once();
    EXPECT_EQ(read_u8(pairing(6) + pr::first_entry), 5u);
    EXPECT_EQ(read_u32(pm::pairing_index), 0u); // the first open pairing is current now
    // Not the final: the next entries come from pairing k (+5 first, +4 second).
    EXPECT_EQ(s16_at(tvn2::frontend::shell::pair_first), 10);
    EXPECT_EQ(s16_at(tvn2::frontend::shell::pair_second), 9);
    EXPECT_TRUE(next_match_set_up());
    EXPECT_EQ(read_u32(post_match_flag), 0u);
}

TEST_F(PostMatch, BracketMarkerFollowsTheLPathAndStandsAtTheEndOfAnEmptyPath) {
    write_u16(tvn2::frontend::shell::mode_half, 5);
    write_u16(tvn2::frontend::shell::member_count, 8);
    write_u16(scroll_half, 7);
    tvn2::sdf(rdram, pm::marker_y_offset, 0.5);
    set_pairing(0, 1, 2);
    write_u32(post_match_flag, 1);
    struct Case {
        std::int16_t points[4];
        std::uint32_t progress;
        float x, y;
    };
    for (const Case c : {Case{{0, 0, 100, 50}, 128, 75 + 7, 0.5f}, Case{{0, 0, 100, 50}, 230, 100 + 7, 34.5f},
                         Case{{100, 50, 0, 0}, 128, 25 + 7, 50.5f}, Case{{40, 30, 40, 30}, 100, 40 + 7, 30.5f}}) {
        anchors(0, c.points);
        write_u32(pm::phase, 2);
        write_u32(pm::progress, c.progress);
        write_u32(pm::progress_step, 0);
        step_once();
        const std::uint32_t m = node_of(8, 1);
        EXPECT_FLOAT_EQ(tvn2::lwf(rdram, m + node::x), c.x) << c.progress;
        EXPECT_FLOAT_EQ(tvn2::lwf(rdram, m + node::y), c.y) << c.progress;
        EXPECT_EQ(read_u8(m + node::alpha), 255u);
        EXPECT_EQ(read_u16(m + node::flags) & node::skip_mask, 0u);
    }
    // Entering the outcome names the winner in the marker's kind.
    write_u32(pm::phase, 1);
    write_u32(pm::progress, 0);
    write_u32(pm::wins_needed, 2);
    step_once();
    EXPECT_EQ(read_u16(node_of(8, 1) + node::kind), 0x1300u | 1u);
}

TEST_F(PostMatch, SeriesCountsTheOutcomeAndDecidesAgainstTheThresholds) {
    write_u16(tvn2::frontend::shell::mode_half, 6);
    write_u32(pm::score_limit, 3); // T
    write_u32(pm::wins_needed, 0); // L: the second count must stay below 5
    struct Case {
        std::uint32_t w;
        std::int8_t a, b;
        std::int8_t next_a, next_b;
        std::int32_t phase_after;
        std::uint32_t pairing_after;
        bool finished;
    };
    const Case cases[] = {
        {2, 1, 0, 2, 0, 3, 1, true}, // not decided: the table animation, next pairing
        {2, 2, 1, 3, 1, 1, 0, true}, // first count reaches T: class 1
        {1, 2, 4, 2, 5, 1, 0, true}, // second count at L + 5: class 0
        {3, 2, 4, 3, 5, 1, 0, true}, // both count; T reached with the second at L + 5: class 2
    };
    for (const Case& c : cases) {
        set_pairing(0, c.a, c.b);
        write_u32(pm::phase, 2);
        write_u32(pm::progress, 250);
        write_u32(pm::progress_step, 10);
        write_u32(post_match_flag, c.w);
        fakes().clear_calls();
        step_once();
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(pairing(1) + pr::first_member)), c.next_a) << c.w;
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(pairing(1) + pr::second_member)), c.next_b) << c.w;
        EXPECT_EQ(s32_at(pm::phase), c.phase_after) << c.w;
        EXPECT_EQ(read_u32(pm::pairing_index), c.pairing_after) << c.w;
        if (c.phase_after == 3) {
            EXPECT_EQ(read_u32(post_match_flag), c.w); // the second animation runs first
            EXPECT_EQ(frames_to_finish(), 12);
        }
        EXPECT_EQ(read_u32(post_match_flag), 0u);
    }
}

TEST_F(PostMatch, SeriesEntersTheOutcomeAndCopiesBothSidesIntoTheirEntries) {
    write_u16(tvn2::frontend::shell::mode_half, 6);
    set_pairing(0, 0, 0);
    write_u8(pairing(0) + pr::first_entry, 2);
    write_u8(pairing(0) + pr::second_entry, 60); // no such entry: skipped
    for (std::uint32_t i = 0; i < 8; ++i) {
        write_u8(tvn2::play::slot_settings + i, static_cast<std::uint8_t>(0x10 + i));
        write_u8(pm::second_side_bytes + i, static_cast<std::uint8_t>(0x20 + i));
    }
    write_u32(post_match_flag, 1);
    step_once();
    EXPECT_EQ(read_u8(pairing(0) + 3), 1u);
    EXPECT_EQ(read_u32(pm::progress), 1u);
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + 12 * 2 + 4 + i), 0x20u + i);
    }
}

TEST_F(PostMatch, EliminationWinnerTakesTheLosersStandingAndTheNodesSlide) {
    write_u16(tvn2::frontend::shell::mode_half, 7);
    write_u32(tvn2::fesave::stage_word, 0x40);
    write_u16(tvn2::frontend::shell::member_count, 4);
    write_u16(tvn2::fesave::roster_member_count, 4);
    const std::uint8_t before[] = {0, 1, 2, 3};
    for (std::uint32_t i = 0; i < 4; ++i) {
        write_u8(tvn2::fesave::member_stage_bytes + i, before[i]);
        write_u8(node_of(13, i) + node::variant, static_cast<std::uint8_t>(3 - i)); // node i shows member 3 - i
    }
    write_u16(tvn2::frontend::shell::pair_first, 3); // member 3 (standing 3) beats member 1 (standing 1)
    write_u16(tvn2::frontend::shell::pair_second, 1);
    write_u32(post_match_flag, 1);
    write_u8(tvn2::menu::motion_style_table + 2 * 5 + 1, 4); // the look byte of node look row 5
    step_once();
    const std::uint8_t after[] = {0, 2, 3, 1};
    // The stage screen lists the members by their new standing: 0, 3, 1, 2.
    const std::uint32_t shown[] = {0, 3, 1, 2};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read_u8(tvn2::fesave::member_stage_bytes + i), after[i]) << i;
        EXPECT_EQ(read_u8(node_of(13, i) + node::variant), shown[i]) << i;
        // Node i starts where its member stood: member m was on node 3 - m.
        EXPECT_FLOAT_EQ(tvn2::lwf(rdram, node_of(13, i) + node::x), 100.0f + 10.0f * (3 - shown[i])) << i;
        EXPECT_FLOAT_EQ(tvn2::lwf(rdram, node_of(13, i) + node::y), 20.0f * (3 - shown[i])) << i;
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read_u8(node_of(13, i) + node::bounce_step), 4u) << i; // node look row 5
    }
    EXPECT_EQ(read_u32(pm::phase), 3u);
    EXPECT_EQ(frames_to_finish(), 17); // step 0: 1 + f(f - 1) reaches 256 on frame 17
}

TEST_F(PostMatch, EliminationPlayOutEndsTheRoundAtTwentyTwo) {
    write_u16(tvn2::frontend::shell::mode_half, 7);
    write_u16(tvn2::frontend::shell::member_count, 2); // two left: the winner is the first entry of the match
    write_u16(tvn2::fesave::roster_member_count, 3);
    write_u32(tvn2::fesave::stage_word, 0x15); // 0x10: the remaining matches are played out; 21 + 1 ends the round
    const std::uint8_t before[] = {12, 5, 13, 11};
    for (std::uint32_t i = 0; i < 4; ++i) {
        write_u8(tvn2::fesave::member_stage_bytes + i, before[i]);
    }
    write_u16(tvn2::frontend::shell::pair_first, 1);
    write_u16(tvn2::frontend::shell::pair_second, 0);
    // The stage values that stage 0x15 hands out by rank: 5 to the winner, 12 to the other.
    write_u32(setup::stage_value_lists + 4 * 0x15, 0x80500000u);
    write_u8(0x80500000u, 5);
    write_u8(0x80500001u, 12);
    write_u32(post_match_flag, 1);
    step_once();
    EXPECT_EQ(read_u32(tvn2::fesave::stage_word), 64u);
    // The two left go to play: the copy-out composed the match words.
    EXPECT_EQ(read_u32(tvn2::play::match_rule_word) & 0x120u, 0x120u);
    const std::uint8_t after[] = {14, 5, 14, 11}; // 11-13 of the first three become 14
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read_u8(tvn2::fesave::member_stage_bytes + i), after[i]) << i;
    }
    EXPECT_EQ(s16_at(tvn2::frontend::shell::pair_first), -1);
    EXPECT_EQ(s16_at(tvn2::frontend::shell::pair_second), -1);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 13); // the stage screen laid out
    EXPECT_EQ(read_u16(node_of(31, 9) + node::flags) & node::off, node::off);
    EXPECT_EQ(read_u32(post_match_flag), 0u);
}

TEST_F(PostMatch, EliminationPlayOutEndsWhenTheProgressionCloses) {
    // No member holds the stage the counter names: the progression closes at once with two
    // members left, on a corrupted counter as on a plain one.
    for (const std::uint32_t counter : {0x80000010u, 0x10u}) {
        write_u16(tvn2::frontend::shell::mode_half, 7);
        write_u16(tvn2::frontend::shell::member_count, 2);
        write_u16(tvn2::frontend::shell::pair_first, 0);
        write_u32(tvn2::fesave::stage_word, counter);
        write_u32(post_match_flag, 1);
        step_once();
        EXPECT_EQ(read_u32(tvn2::fesave::stage_word), 64u) << counter;
        EXPECT_EQ(read_u16(tvn2::frontend::shell::member_count), 2u) << counter;
        EXPECT_EQ(read_u32(post_match_flag), 0u) << counter;
    }
}

TEST_F(PostMatch, ModeKindOneBracketFinishPassesTheCallersS1AsA2) {
    write_u16(tvn2::frontend::shell::mode_half, 1);
    write_u8(tvn2::frontend::shell::user_record_flags, 0x40);
    write_u16(tvn2::frontend::shell::member_count, 8);
    set_pairing(2, 3, 4);
    write_u32(pm::phase, 2);
    write_u32(pm::progress, 250);
    write_u32(pm::progress_step, 10);
    write_u32(post_match_flag, 1);
    write_u8(tvn2::menu::progress::results + 3, tvn2::menu::progress::result_met); // the flag row flag 0x40 names
    no_unlocks();
    step_once();
    // Screen 12 is set up (its panel open) for the bracket's outcome 3 | 0x80, then the row flag
    // 0x40 holds and the unlock award of occasion 2 hands off with sub-state 6, the screen logic's
    // s1 and the flags.
    EXPECT_EQ(read_u16(tvn2::menu::screen12::panel), 2u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::sub_state), 6u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::argument_a), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::argument_b), 0x40u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 32);
}

// The screen the post-match step ends on comes from the unlock award, which answers the screen
// it was called from when nothing is earned: with a current screen word outside the screens (as a
// hostile save leaves it) every road still ends on a screen of the menus.
TEST_F(PostMatch, AScreenAnswerOutsideTheScreensEndsOnAScreenOfTheMenus) {
    struct Road {
        std::uint16_t mode;
        std::uint16_t members;
    };
    for (const Road road : {Road{5, 8}, Road{1, 8}, Road{7, 2}}) {
        for (const std::uint16_t from :
             {std::uint16_t{34}, std::uint16_t{40}, std::uint16_t{0x1234}, std::uint16_t{0xFFFF}}) {
            SCOPED_TRACE(testing::Message() << "mode " << road.mode << " from " << from);
            write_u16(tvn2::frontend::shell::current_screen, from);
            write_u16(tvn2::frontend::shell::mode_half, road.mode);
            write_u8(tvn2::frontend::shell::user_record_flags, 0x40);
            write_u16(tvn2::frontend::shell::member_count, road.members);
            set_pairing(3, 6, 2);
            write_u32(pm::phase, 2);
            write_u32(pm::progress, road.mode == 7 ? 0 : 250);
            write_u32(pm::progress_step, 10);
            write_u32(post_match_flag, 1);
            write_u32(tvn2::frontend::shell::user_record_index, 0xFFFFFFFFu);
            write_u16(tvn2::frontend::shell::pair_first, 1);
            no_unlocks();
            step_once();
            EXPECT_LT(read_u16(tvn2::frontend::shell::current_screen), screen_count);
            EXPECT_EQ(read_u32(post_match_flag), 0u);
        }
    }
}

TEST_F(PostMatch, PairingIndexOutsideTheTableFinishesWithoutAnUpdate) {
    write_u16(tvn2::frontend::shell::mode_half, 5);
    write_u32(pm::pairing_index, 5000);
    write_u32(post_match_flag, 1);
    step_once();
    EXPECT_EQ(read_u32(post_match_flag), 0u);
    EXPECT_EQ(read_u32(pm::progress), 0u);
}

TEST_F(PostMatch, SecondEntryAtTheModeKindOneFinishSetsUpTheNextMatch) {
    write_u16(tvn2::frontend::shell::mode_half, 0x1001);
    write_u32(post_match_flag, 1);
    call(func_80123E80_s4);
    EXPECT_TRUE(next_match_set_up());
    EXPECT_EQ(read_u32(post_match_flag), 0u);
}

} // namespace

namespace {

// Headless run of the menu's start, screen logic and post-match step through the menu's own
// entries: a resume after a league match plays the animation, enters the outcome into its pair
// record and stays on the screen the return table chose, with an empty history.
class MenuResumeRun : public tvn2_test::MenuTest {};

TEST_F(MenuResumeRun, LeagueResumePlaysTheAnimationAndEntersTheOutcome) {
    tables.shape(0, {{-10, -5}, {10, 5}, {-20, -10}, {20, 10}}, 0, 5);
    // Screen 8 has 23 nodes: its button row (nodes 20-22) takes the cursor after the re-layout.
    const auto nodes_of = [](std::uint32_t s) { return s == 8 ? 23u : 10u; };
    for (std::uint32_t s = 0; s < screen_count; ++s) {
        tables.screen(s, std::vector<NodeSpec>(nodes_of(s)));
    }
    init();
    for (std::uint32_t s = 0; s < screen_count; ++s) {
        for (std::uint32_t i = 0; i < nodes_of(s); ++i) {
            write_u8(node_of(s, i) + node::alpha, 255);
        }
    }
    write_u16(tvn2::frontend::shell::mode_half, 4);                       // league
    write_u32(pm::style_word, 1);                                         //
    write_u16(tvn2::frontend::shell::member_count, 4);                    //
    write_u8(pair_index_table + 1, 10);                                   // pair (1, 3) is record 13
    write_u8(tvn2::frontend::shell::pairing_table + pr::first_member, 3); // pairing 0: member 3 against member 1
    write_u8(tvn2::frontend::shell::pairing_table + pr::second_member, 1);
    write_u32(pm::pairing_index, 0);
    write_u32(pm::phase, 1);
    write_u32(tvn2::play::match::result_flags, 0x200); // the first side won
    write_u32(tvn2::play::match_rule_word, 0x80000u);  // straight to the return table
    write_u16(tvn2::frontend::shell::return_screen_half, 8);
    write_u16(tvn2::frontend::shell::history_count, 3);
    call(func_8011CFFC);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 8);
    EXPECT_EQ(read_u32(post_match_flag), 1u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 0);

    int frames = 0;
    std::uint32_t highest = 0;
    for (; frames < 40 && read_u32(post_match_flag) != 0; ++frames) {
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            write_u16(record(s) + screen::slide, 0);
            write_u16(record(s) + screen::slide_speed, 0);
        }
        call(func_80124810);
        highest = std::max(highest, read_u32(pm::progress));
    }
    EXPECT_EQ(frames, 17); // the frame that enters the outcome, then 16 of animation
    EXPECT_GT(highest, 200u);
    EXPECT_EQ(read_u8(tvn2::frontend::shell::pairing_table + 8 * 13 + 3), 2u); // 2: the higher-numbered member (3) won
    EXPECT_EQ(read_u32(pm::phase), 1u);
    const std::uint16_t code = read_u16(setup::button_row_code);
    EXPECT_TRUE(code == 134 || code == 135); // the next match set up
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 8);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 0);
}

} // namespace
