// Sub-overlay A's introduction cycle steps: which cycle states are accepted or skipped by set-up
// kind, record, scene and mode flag; the step set-ups (time limit, views of step 2 with the
// 32-draw fallback); the background slots and their two entries; the appearance words; the text
// of step 4 and the camera phases of step 3.
#include "support/section3_demo_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/play/match_words.h"
#include "tvn2/sound_effects.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;

class Section3CycleSteps : public tvn2_test::Section3DemoTest {
protected:
    std::int32_t accept(std::int32_t s) {
        return static_cast<std::int32_t>(call(func_8011E738, {static_cast<std::uint32_t>(s)}).v0);
    }
    // Every state the cycles run, walking from state 2 as the states leave them.
    std::vector<std::int32_t> walk() {
        std::vector<std::int32_t> out;
        for (std::int32_t s = accept(2); s != 22 && out.size() < 30; s = accept(s + 1)) {
            out.push_back(s);
        }
        return out;
    }
    static std::vector<std::int32_t> range(std::int32_t a, std::int32_t b) {
        std::vector<std::int32_t> v;
        for (std::int32_t s = a; s <= b; ++s) {
            v.push_back(s);
        }
        return v;
    }
};

TEST_F(Section3CycleSteps, StatesRunBySetUpKind) {
    EXPECT_EQ(walk(), range(2, 21));
    write_u16(frontend::shell::mode_half, 0x10);
    EXPECT_EQ(walk(), range(2, 11));
    write_u16(frontend::shell::mode_half, 0x80);
    EXPECT_EQ(walk(), range(2, 16));
    // Pairs: the cycles of odd featured entries (1 and 3) run only step 4.
    write_u16(frontend::shell::mode_half, 0x20);
    EXPECT_EQ(walk(), (std::vector<std::int32_t>{2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 21}));
    // With every step left skipped the roster call starts.
    write_u16(frontend::shell::mode_half, 0x10);
    EXPECT_EQ(accept(12), 22);
    EXPECT_EQ(s32(featured_entry), read_u8(cycle_entries_10 + 3)); // state 21's entry
}

TEST_F(Section3CycleSteps, StepsSkippedByRecordSceneAndModeFlag) {
    write_u32(tvn2::play::slot_controllers, 0); // entry 0: no record value, so no step 4
    EXPECT_EQ(accept(6), 7);
    write_u32(play::match_rule_word, 0x20000); // no step 3
    EXPECT_EQ(accept(5), 7);
    write_u8(scene_table, 0); // the scene has no step 2
    EXPECT_EQ(accept(4), 7);
    // An accepted step of an entry whose record word is negative is not set up.
    write_u32(tvn2::play::slot_controllers + 4, 0xFFFFFFFFu);
    write_u32(frontend::stage::scene_request, 77);
    EXPECT_EQ(accept(7), 22);
    EXPECT_EQ(s32(frontend::stage::scene_request), 77);
    EXPECT_EQ(s32(featured_entry), 1);
}

TEST_F(Section3CycleSteps, StepOneTimeLimitFromTheThemeLength) {
    // Entry 0's theme row 4: music 14, 5 seconds.
    profile(0, 4, 1);
    EXPECT_EQ(accept(3), 3);
    EXPECT_EQ(s32(frontend::shell::time_limit), 300);
    EXPECT_EQ(s32(slot_positions), 28);
    // A music number the table does not hold gives 960 frames: row 20 lies past the table,
    // where the music number reads 0.
    profile(0, 20, 1);
    accept(3);
    EXPECT_EQ(s32(frontend::shell::time_limit), 960);
    // Pairs: slots 0 and 1 stand at 30 and 31.
    write_u16(frontend::shell::mode_half, 0x20);
    accept(3);
    EXPECT_EQ(s32(pairing_word), 1);
    EXPECT_EQ(s32(slot_positions), 30);
    EXPECT_EQ(s32(slot_positions + 4), 31);
}

TEST_F(Section3CycleSteps, StepTwoNeverRepeatsAView) {
    std::set<std::uint32_t> views;
    for (int n = 0; n < 5; ++n) {
        fakes().clear_calls();
        EXPECT_EQ(accept(4), 4);
        const auto v = fakes().calls_to(frontend::stage::camera_path_move);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].args[0], 1u);
        views.insert(v[0].args[1]);
    }
    EXPECT_EQ(views, (std::set<std::uint32_t>{4, 5, 6, 7, 8}));
    EXPECT_EQ(read_u32(used_views), 0x1Fu);
    EXPECT_EQ(s32(frontend::stage::scene_request), 5);
    // All five used: the draw still ends, on view 4.
    fakes().clear_calls();
    accept(4);
    EXPECT_EQ(fakes().calls_to(frontend::stage::camera_path_move)[0].args[1], 4u);
}

TEST_F(Section3CycleSteps, StepTwoTakesTheLowestFreeViewAfter32Draws) {
    // Views 4-6 and 8 are used; a seed whose next 32 draws never give view 7 (3 mod 5).
    std::uint32_t seed = 1;
    for (;; ++seed) {
        ASSERT_LT(seed, 1000000u);
        write_u32(random_seed, seed);
        bool hit = false;
        for (int d = 0; d < 32 && !hit; ++d) {
            hit = call(func_80032050).v0 % 5 == 3;
        }
        if (!hit) {
            break;
        }
    }
    write_u32(random_seed, seed);
    for (int d = 0; d < 32; ++d) {
        call(func_80032050);
    }
    const std::uint32_t after = read_u32(random_seed);
    write_u32(random_seed, seed);
    write_u32(used_views, 0x17);
    fakes().clear_calls();
    accept(4);
    EXPECT_EQ(fakes().calls_to(frontend::stage::camera_path_move)[0].args[1], 7u);
    EXPECT_EQ(read_u32(random_seed), after);
    EXPECT_EQ(read_u32(used_views), 0x1Fu);
}

TEST_F(Section3CycleSteps, BackgroundSlotsBySetUpKind) {
    struct Case {
        std::uint16_t mode;
        std::int32_t n;
        std::uint32_t who[4], control[4], position[4];
    };
    constexpr std::uint32_t none = 0xFFFFFFFFu, keep = 0xFFFFFFF9u;
    // Entry k's costume bits are k (costume word k), its appearance word 0x100 (k + 1).
    const Case cases[] = {
        {0x00, 2, {none, none, 0xD02, 0xD01}, {keep, keep, 0x2F9, 0x1F8}, {keep, keep, 5, 4}},
        {0x00, 0, {none, none, none, none}, {keep, keep, keep, keep}, {keep, keep, keep, keep}},
        {0x00, -1, {none, none, none, none}, {keep, keep, keep, keep}, {keep, keep, keep, keep}},
        {0x10, -1, {none, none, none, none}, {keep, keep, keep, keep}, {keep, keep, keep, keep}},
        {0x20, 1, {none, none, 0xD03, 0xD04}, {keep, keep, 0x3FA, 0x4FB}, {keep, keep, 10, 11}},
        {0x10, 1, {none, none, 0xD02, none}, {keep, keep, 0x2F9, keep}, {keep, keep, 1, keep}},
        {0x30, 1, {none, none, none, 0xD01}, {keep, keep, keep, 0x1F8}, {keep, keep, keep, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.n);
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(tvn2::play::slot_variants + 4 * k, k);
            write_u32(appearance_words + 4 * k, 0x100 * (k + 1));
            write_u32(frontend::shell::background_participants + 4 * k, keep);
            write_u32(slot_controls + 4 * k, keep);
            write_u32(slot_positions + 4 * k, keep);
        }
        write_u16(frontend::shell::mode_half, c.mode);
        call(func_8011DE70, {static_cast<std::uint32_t>(c.n)});
        for (std::uint32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(read_u32(frontend::shell::background_participants + 4 * k), c.who[k]) << k;
            EXPECT_EQ(read_u32(slot_controls + 4 * k), c.control[k]) << k;
            EXPECT_EQ(read_u32(slot_positions + 4 * k), c.position[k]) << k;
        }
    }
    // Kind 0x10: entry 3 joins when it is entry 1's partner (index 119 is id 0xD05), without 0xF8.
    write_u16(frontend::shell::mode_half, 0x10);
    write_u32(tvn2::play::slot_codes + 12, 0xD05);
    fakes().script(tvn2::frontend_read_field50, {119});
    call(func_8011DE70, {1});
    EXPECT_EQ(read_u32(frontend::shell::background_participants + 12), 0xD05u);
    EXPECT_EQ(read_u32(slot_controls + 12), 0x403u);
    EXPECT_EQ(read_u32(slot_positions + 12), 3u);
}

TEST_F(Section3CycleSteps, AppearanceWords) {
    auto words = [&] {
        std::vector<std::uint32_t> v;
        for (std::uint32_t k = 0; k < 4; ++k) {
            v.push_back(read_u32(appearance_words + 4 * k));
        }
        return v;
    };
    const std::pair<std::uint32_t, std::uint32_t> special[] = {{525, 0xD00}, {524, 0x500}, {1797, 0xA00}, {7, 0}};
    write_u16(frontend::shell::mode_half, 0x2000);
    for (const auto& [who, mark] : special) {
        write_u32(tvn2::play::slot_codes, who);
        write_u32(appearance_words + 4, 9);
        call(func_8011E27C);
        EXPECT_EQ(words(), (std::vector<std::uint32_t>{mark, 0, 0, 0})) << who;
    }
    write_u16(frontend::shell::mode_half, 0);
    write_u32(frontend::shell::user_record_index, 9);
    call(func_8011E27C);
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0x1900, 0x1900, 0, 0}));
    write_u32(frontend::shell::user_record_index, 8);
    call(func_8011E27C);
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0x1800, 0, 0, 0}));
    // No edit record matches (no save image): all clear.
    write_u32(frontend::shell::user_record_index, 0);
    call(func_8011E27C);
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0, 0, 0, 0}));

    // The featured entry's word, copied to its partner in pair mode; none outside 0-3.
    write_u32(featured_entry, 2);
    write_u32(frontend::shell::user_record_index, 10);
    call(func_8011E4DC);
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0, 0, 0x1A00, 0x1A00}));
    write_u16(frontend::shell::mode_half, 0x20);
    write_u32(frontend::shell::user_record_index, 3); // its saved value byte is -1 without a save image: mark 0
    write_u32(appearance_words + 8, 5);
    call(func_8011E4DC);
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0, 0, 0, 0}));
    write_u32(featured_entry, 0xFFFFFFFFu);
    write_u32(frontend::shell::user_record_index, 8);
    write_u32(appearance_words - 4, 0x1234);
    call(func_8011E4DC);
    EXPECT_EQ(read_u32(appearance_words - 4), 0x1234u);
    EXPECT_EQ(words(), (std::vector<std::uint32_t>{0, 0, 0, 0}));
}

TEST_F(Section3CycleSteps, RecordTextsFromFrame16And128WithTheirSoundsOnce) {
    write_u32(featured_entry, 1);
    write_u8(record_buffer, 'A');
    auto drawn = [&]() -> std::uint32_t {
        const auto d = fakes().calls_to(later::draw_text);
        return d.empty() ? 0u : d.back().args[0];
    };
    std::vector<std::uint32_t> sounds;
    for (const std::int32_t f : {15, 16, 17, 128}) {
        fakes().clear_calls();
        write_u32(frontend::shell::state_frames, static_cast<std::uint32_t>(f));
        call(func_8011E5D8);
        EXPECT_EQ(drawn(), f < 16 ? 0u : record_buffer) << f;
        for (const std::uint32_t s : first_args(tvn2::sfx::play_effect_routine)) {
            sounds.push_back(s);
        }
    }
    EXPECT_EQ(read_u32(frontend::scene_participants), 0xD02u);
    EXPECT_EQ(read_u32(slot_controls), 0x1F71u);
    // A second text takes over from frame 128.
    write_u8(record_second_text, 'B');
    for (const std::int32_t f : {127, 128, 129}) {
        fakes().clear_calls();
        write_u32(frontend::shell::state_frames, static_cast<std::uint32_t>(f));
        call(func_8011E5D8);
        EXPECT_EQ(drawn(), f < 128 ? record_buffer : record_second_text) << f;
        for (const std::uint32_t s : first_args(tvn2::sfx::play_effect_routine)) {
            sounds.push_back(s);
        }
    }
    EXPECT_EQ(sounds, (std::vector<std::uint32_t>{47, 48}));
    const auto d = fakes().calls_to(later::draw_text).back();
    EXPECT_EQ(d.args[1], 240u);
    EXPECT_EQ(d.args[2], 180u);
    EXPECT_EQ(d.args[3], 0x8030u);
    EXPECT_EQ(d.stack[0], 0x800u);
}

TEST_F(Section3CycleSteps, CameraPhasesOfStepThreeActOnceEach) {
    struct Case {
        std::int32_t step;
        std::uint32_t path;
        std::uint32_t view_call, restart_call; // (a0 << 8 | a1), 0 none
    };
    const Case cases[] = {
        {0, 5, 0, 16}, {2, 5, 0, 0},  {3, 14, 0, 0},  {4, 14, 0, 18}, {8, 7, 0, 0},
        {9, 7, 0, 19}, {11, 7, 0, 0}, {12, 7, 22, 0}, {2, 9, 0, 17},  {5, 9, 0, 0},
    };
    write_u32(camera_phase, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.path);
        fakes().clear_calls();
        write_u32(frontend::scene_step, static_cast<std::uint32_t>(c.step));
        write_u32(frontend::shell::path_words, c.path);
        call(func_8011EE98);
        EXPECT_EQ(pairs(frontend::stage::camera_path_move),
                  c.view_call ? std::vector<std::uint32_t>{c.view_call} : std::vector<std::uint32_t>{});
        EXPECT_EQ(pairs(later::camera_restart),
                  c.restart_call ? std::vector<std::uint32_t>{c.restart_call} : std::vector<std::uint32_t>{});
    }
}

} // namespace
