// Sub-overlay A's presentation routines: the timing of an introduction step, member position
// indexes by the set-up kind, the slot paths by stage and pairing, the choice of the saved
// record the last match marks, the eased camera target, the featured pair and the members in the
// display slots, the partner test and the name texts.
#include "support/section3_fixture.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/sound_effects.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;

class Section3Presentation : public tvn2_test::Section3Test {
protected:
    std::int32_t v0(NativeFunction fn, std::uint32_t a0) { return static_cast<std::int32_t>(call(fn, {a0}).v0); }
};

TEST_F(Section3Presentation, StepTimingByTheSceneStep) {
    struct Case {
        std::int32_t step, frames, frames_after, slot_steps;
        std::vector<std::uint32_t> moves; // (from << 8 | to) of each restarted camera move
    };
    const Case cases[] = {
        {0, 223, 223, 0, {}},    {0, 224, 64, 0, {}},       {1, 10, 10, 4, {}},   {4, 300, 240, 0, {}},
        {5, 9, 256, 8, {0x40D}}, {6, 100, 256, 0, {0xA0B}}, {6, 300, 300, 0, {}}, {6, 400, 336, 0, {}},
        {7, 9, 9, 8, {0x40D}},   {8, 255, 256, 0, {}},      {8, 300, 300, 0, {}}, {9, 5, 5, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.frames);
        fakes().clear_calls();
        write_u32(frontend::scene_step, static_cast<std::uint32_t>(c.step));
        write_u32(frontend::shell::state_frames, static_cast<std::uint32_t>(c.frames));
        write_u32(frontend::shell::scene_step_counters, 0);
        write_u32(frontend::shell::scene_step_counters + 4, 0);
        write_u32(frontend::shell::waypoint_word, 3);
        call(func_8011D8F4);
        EXPECT_EQ(s32(frontend::shell::state_frames), c.frames_after);
        EXPECT_EQ(s32(frontend::shell::scene_step_counters), c.slot_steps);
        EXPECT_EQ(s32(frontend::shell::scene_step_counters + 4), c.slot_steps);
        EXPECT_EQ(read_u32(frontend::shell::waypoint_word), c.step == 7 ? 4u : 3u);
        std::vector<std::uint32_t> moves;
        for (const auto& m : fakes().calls_to(later::camera_restart)) {
            moves.push_back(m.args[0] << 8 | m.args[1]);
        }
        EXPECT_EQ(moves, c.moves);
    }
}

TEST_F(Section3Presentation, PositionIndexBySetUpKind) {
    const std::pair<std::uint16_t, std::int32_t> cases[] = {{0x00, 7}, {0x10, 3}, {0x20, 11}, {0x30, 11}};
    for (const auto& [mode, index] : cases) {
        write_u16(frontend::shell::mode_half, mode);
        EXPECT_EQ(v0(func_8011DA70_s3, 3), index) << mode;
    }
}

TEST_F(Section3Presentation, SlotPathsByPairingAndStage) {
    // Stage 2's record starts its lists at offset 1; the lists count up from 0x40.
    write_u8(tvn2::play::match_type_byte, 2);
    write_u8(stage_paths + 6, 1);
    for (std::uint32_t k = 0; k < 32; ++k) {
        write_u8(path_numbers + k, static_cast<std::uint8_t>(0x40 + k));
    }
    struct Case {
        std::int32_t pairing;
        std::uint16_t mode;
        std::uint32_t paths[4];
    };
    // Featured entry 3: halved to 1 unless mode bit 0x10, so o = 2 (or 4).
    const Case cases[] = {
        {0, 0, {0x42, 0xFFFFFFFFu, 24, 0xFFFFFFFFu}},
        {-1, 0, {0x42, 0x944, 24, 0x919}},
        {1, 0, {0x46, 0x48, 26, 27}},
        {0, 0x10, {0x44, 0xFFFFFFFFu, 24, 0xFFFFFFFFu}},
    };
    write_u32(featured_entry, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pairing);
        write_u32(pairing_word, static_cast<std::uint32_t>(c.pairing));
        write_u16(frontend::shell::mode_half, c.mode);
        call(func_8011DA9C);
        for (std::uint32_t s = 0; s < 4; ++s) {
            EXPECT_EQ(read_u32(frontend::shell::path_words + 4 * s), c.paths[s]) << s;
        }
    }
    // A marked stage: the first two slots' paths get bit 0x2000.
    write_u8(stage_paths + 6, marked_stage);
    write_u32(pairing_word, 1);
    write_u16(frontend::shell::mode_half, 0);
    call(func_8011DA9C);
    EXPECT_EQ(read_u32(frontend::shell::path_words), 0x2000u | (0x40 + 0x10 + 4 + 1));
    EXPECT_EQ(read_u32(frontend::shell::path_words + 4), 0x2000u | (0x40 + 0x10 + 6 + 1));
    EXPECT_EQ(read_u32(frontend::shell::path_words + 8), 26u);
}

TEST_F(Section3Presentation, SavedRecordOfTheMarkedMember) {
    // Member 0 has no record (-10), members 1-3 records without marked kinds (-1), except that
    // a chosen member is told apart by giving it no record.
    auto chosen = [&](std::uint16_t mode, std::uint32_t outcome, std::uint32_t sel) {
        write_u16(frontend::shell::mode_half, mode);
        write_u32(tvn2::play::match::result_flags, outcome);
        std::vector<std::int32_t> hits;
        for (std::uint32_t m = 0; m < 4; ++m) {
            for (std::uint32_t k = 0; k < 4; ++k) {
                write_u32(tvn2::play::slot_controllers + 4 * k, k == m ? 0u : 1u);
            }
            if (v0(func_8011DD0C, sel) == -10) {
                hits.push_back(static_cast<std::int32_t>(m));
            }
        }
        return hits.empty() ? -1 : (hits.size() == 1 ? hits[0] : 99);
    };
    write_u16(record_flags, 0);
    struct Case {
        std::uint16_t mode;
        std::uint32_t outcome, sel;
        std::int32_t member;
    };
    const Case cases[] = {
        {0x40, 0x3FF, 0, -1}, {0x10, 0x3, 0, 0},   {0x10, 0x2, 0, 1},  {0x10, 0x4, 0, -1},  {0x80, 0x4, 0, 2},
        {0x00, 0x300, 0, 0},  {0x00, 0x100, 0, 2}, {0x00, 0x7, 0, -1}, {0x20, 0x100, 1, 3}, {0x00, 0x100, 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chosen(c.mode, c.outcome, c.sel), c.member) << std::hex << c.mode << " " << c.outcome;
    }
    // A record whose flags lie outside guest memory marks no kind.
    write_u16(record_flags, 0xF);
    write_u32(tvn2::play::slot_controllers, 0x10000000u);
    EXPECT_EQ(v0(func_8011DC44, 0), -1);
}

// --- Camera target, featured pair, members, partner test, name texts ---------------------------

class Section3Staging : public Section3Presentation {
protected:
    void SetUp() override {
        Section3Presentation::SetUp();
        tvn2_test::put_sdk_math_constants(rdram);
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(tvn2::play::slot_codes + 4 * k, 0xD01 + k);
            write_u32(tvn2::play::slot_variants + 4 * k, 5 + k); // bits 0-1: 1, 2, 3, 0
            write_u32(appearance_words + 4 * k, 0x100 * (k + 1));
            write_u32(frontend::scene_participants + 4 * k, 0xFFFFFFF9u);
            write_u32(frontend::scene_appearances + 4 * k, 0xFFFFFFF9u);
        }
    }
    // Actor model m at (x, y, z); the camera target takes y + 50.
    void model_at(std::uint32_t m, float x, float y, float z) {
        const std::uint32_t at = tvn2::sfx::model_x + tvn2::frontend::shell::actor_joint_bytes * m;
        write_f32(at, x);
        write_f32(at + 4, y);
        write_f32(at + 8, z);
    }
    std::vector<float> look_at() const {
        const std::uint32_t q = tvn2::frontend::stage::camera_look_at;
        return {read_f32(q), read_f32(q + 4), read_f32(q + 8)};
    }
    std::string read_string(std::uint32_t at) const {
        std::string out;
        for (char c; (c = static_cast<char>(read_u8(at))) != 0; ++at) {
            out += c;
        }
        return out;
    }
    std::vector<float> target(std::uint32_t a) {
        call(func_8011D220, {a});
        return look_at();
    }
};

TEST_F(Section3Staging, CameraTargetMirrorsClampsAndEases) {
    model_at(0, 100.0f, -100.0f, 30.0f);
    model_at(1, 300.0f, 60.0f, 70.0f);
    EXPECT_EQ(target(0), (std::vector<float>{-100.0f, 0.0f, 30.0f})); // x mirrored, height clamped
    EXPECT_EQ(target(0x10), (std::vector<float>{-200.0f, 30.0f, 50.0f}));
    // The stored point is the last uneased target; with a counter of 64 the first eased target
    // is that point, then its weight falls by 1/64 a call, 8/64 with bit 0x80.
    EXPECT_EQ(target(0), (std::vector<float>{-100.0f, 0.0f, 30.0f}));
    model_at(0, -100.0f, -50.0f, 30.0f);
    write_u32(easing_counter, 64);
    EXPECT_FLOAT_EQ(target(0)[0], -100.0f);
    EXPECT_FLOAT_EQ(target(0)[0], 100.0f - 200.0f * 63.0f / 64.0f);
    EXPECT_FLOAT_EQ(target(0x80)[0], 100.0f - 200.0f * 62.0f / 64.0f);
    EXPECT_EQ(s32(easing_counter), 54);
    write_u32(easing_counter, 3);
    target(0x80);
    EXPECT_EQ(s32(easing_counter), 0);

    // 255: 500 ahead of the path camera, easing ended; bit 0 restarts the path step.
    const std::uint32_t c = tvn2::frontend::stage::camera_published;
    const float values[6] = {10.0f, 20.0f, 30.0f, 0.0f, 0.0f, 0.0f};
    for (std::uint32_t i = 0; i < 6; ++i) {
        write_f32(c + 4 * i, values[i]);
    }
    write_u32(easing_counter, 40);
    write_u32(tvn2::frontend::stage::camera_snapshot, 7);
    const std::vector<float> ahead = target(255);
    EXPECT_NEAR(ahead[0], 10.0f, 1e-3f);
    EXPECT_NEAR(ahead[1], 20.0f, 1e-3f);
    EXPECT_NEAR(ahead[2], 530.0f, 1e-3f);
    EXPECT_EQ(read_u32(easing_counter), 0u);
    EXPECT_EQ(read_u32(tvn2::frontend::stage::camera_snapshot), 0u);

    // The camera word counts each call up to 256.
    write_u32(frontend::stage::camera_look_blend, 255);
    target(0);
    target(0);
    EXPECT_EQ(s32(frontend::stage::camera_look_blend), 256);
}

TEST_F(Section3Staging, FeaturedPairInSlotsZeroAndOne) {
    struct Case {
        std::int32_t pairing;
        std::uint16_t mode;
        std::uint32_t mark, path1;
        std::uint32_t slot0, app0, slot1, app1;
        std::int32_t scene_step;
    };
    // Featured entry 0; step counters 3 and 9.
    const Case cases[] = {
        {0, 0x00, 0xF8, 0, 0xD01, 0x1F9, 0xFFFFFFF9u, 0xFFFFFFF9u, 3},
        {-1, 0x00, 0xF9, 0, 0xD01, 0x1F9, 0xD02, 0xFB, 3}, // partner entry 0 + 2 - 1
        {-1, 0x00, 0xF8, 0, 0xD01, 0x1F9, 0xD03, 0xFB, 3}, // partner entry 2
        {1, 0x20, 0xF8, 0, 0xD01, 0x1F9, 0xD02, 0x1FA, 9}, // the partner takes entry 0's word
        {1, 0x20, 0xF8, 0x100, 0xD01, 0x1F9, 0xD02, 0x1FA, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pairing << " " << c.mark << " " << c.path1);
        fakes().clear_calls();
        write_u32(featured_entry, 0);
        write_u32(pairing_word, static_cast<std::uint32_t>(c.pairing));
        write_u16(frontend::shell::mode_half, c.mode);
        write_u32(frontend::shell::path_words + 4, c.path1);
        write_u32(frontend::shell::scene_step_counters, 3);
        write_u32(frontend::shell::scene_step_counters + 4, 9);
        write_u32(frontend::scene_participants + 4, 0xFFFFFFF9u);
        write_u32(frontend::scene_appearances + 4, 0xFFFFFFF9u);
        call(func_8011D4D8, {c.mark});
        EXPECT_EQ(read_u32(frontend::scene_participants), c.slot0);
        EXPECT_EQ(read_u32(frontend::scene_appearances), c.app0);
        EXPECT_EQ(read_u32(frontend::scene_participants + 4), c.slot1);
        EXPECT_EQ(read_u32(frontend::scene_appearances + 4), c.app1);
        EXPECT_EQ(s32(frontend::scene_step), c.scene_step);
        const auto light = fakes().calls_to(later::slot_lighting);
        ASSERT_EQ(light.size(), 1u);
        EXPECT_EQ(light[0].args, (std::array<std::uint32_t, 4>{0xFFFFFFFFu, 0, 1000, 0}));
        EXPECT_EQ(light[0].stack[0], 255u);
        EXPECT_EQ(light[0].stack[1], 0x80u);
    }
}

TEST_F(Section3Staging, MembersIntoSlotsAndPartnersOfKind10) {
    // Three members counted; restarted counters give position index k, others k + 12, before
    // the set-up kind's offset (+4 here).
    write_u32(frontend::scene_step, 3);
    call(func_8011D6E8, {1});
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(s32(frontend::shell::scene_step_counters + 4 * k), -3);
        EXPECT_EQ(read_u32(slot_positions + 4 * k), k + 4);
        EXPECT_EQ(read_u32(frontend::scene_participants + 4 * k), 0xD01 + k);
        EXPECT_EQ(read_u32(slot_controls + 4 * k), 226u);
        EXPECT_EQ(read_u32(frontend::scene_appearances + 4 * k), (((5 + k) & 3) | 0x100 * (k + 1) | 0xF8));
    }
    EXPECT_EQ(read_u32(frontend::scene_participants + 12), 0xFFFFFFF9u);
    write_u32(frontend::shell::scene_step_counters + 4, 5);
    call(func_8011D6E8, {0});
    EXPECT_EQ(read_u32(slot_positions + 4), 17u);
    EXPECT_EQ(read_u32(slot_positions), 4u);

    // A scene step word past the four slots fills the four.
    write_u32(frontend::scene_step, 1000);
    write_u32(frontend::scene_participants + 12, 0xFFFFFFF9u);
    call(func_8011D6E8, {0});
    EXPECT_EQ(read_u32(frontend::scene_participants + 12), 0xD04u);

    // Kind 0x10: member 0's partner is member 2 (partner index 119 is id 0xD05), member 1's is not.
    write_u32(frontend::scene_step, 2);
    write_u16(frontend::shell::mode_half, 0x10);
    write_u32(tvn2::play::slot_codes + 8, 0xD05);
    write_u32(frontend::scene_participants + 8, 0xFFFFFFF9u);
    write_u32(frontend::scene_participants + 12, 0xFFFFFFF9u);
    fakes().script(tvn2::frontend_read_field50, {119, 3});
    call(func_8011D6E8, {0});
    EXPECT_EQ(read_u32(frontend::scene_participants + 8), 0xD05u);
    EXPECT_EQ(s32(frontend::shell::scene_step_counters + 8), -10);
    EXPECT_EQ(read_u32(slot_positions + 8), 2u);
    EXPECT_EQ(read_u32(frontend::scene_appearances + 8), 3u); // costume bits only
    EXPECT_EQ(s32(slot_controls + 8), -5);
    EXPECT_EQ(read_u32(frontend::scene_participants + 12), 0xFFFFFFF9u);

    fakes().script(tvn2::frontend_read_field50, {119});
    EXPECT_EQ(v0(func_8011DBF0, 0), -1);
    fakes().script(tvn2::frontend_read_field50, {120});
    EXPECT_EQ(v0(func_8011DBF0, 0), 0);
}

TEST_F(Section3Staging, NameTextBuiltOncePerKeyAndCutToTheSlot) {
    const std::uint32_t table = 0x80500000u;
    const std::uint32_t cards = 0x80510000u;
    write_u32(tvn2::text_slot_table_pointer, table);
    write_u32(tvn2::card_block, 1);
    write_u32(tvn2::edited_card_block, cards);
    auto card = [&](std::uint32_t k) { return cards + tvn2::card_bytes * 4 * k; };
    write_string(card(0), "ALPHA");
    write_string(card(0) + tvn2::card_second_name, "AL");
    write_string(card(1) + tvn2::card_second_name, "BE");
    write_string(name_separator, " & ");
    // Indexes 115 and 116 are the first edited characters.
    const std::uint32_t single = v0(func_8011B78C, 115);
    EXPECT_EQ(read_string(single), "ALPHA");
    write_string(card(0), "OTHER");
    EXPECT_EQ(static_cast<std::uint32_t>(v0(func_8011B78C, 115)), single);
    EXPECT_EQ(read_string(single), "ALPHA");
    EXPECT_EQ(read_string(static_cast<std::uint32_t>(v0(func_8011B78C, 116 << 8 | 115))), "AL & BE");

    // A separator longer than the slot is cut to the slot's room; the next slot keeps its key.
    write_string(name_separator, std::string(120, '-'));
    const std::uint32_t cut = static_cast<std::uint32_t>(v0(func_8011B78C, 115 << 8 | 116));
    EXPECT_EQ(read_string(cut), "BE" + std::string(tvn2::text_slot_contents - 3, '-'));
    EXPECT_EQ(read_u32(cut + tvn2::text_slot_bytes + tvn2::text_slot_key1), 0u);

    // No free slot: the fallback text.
    for (std::uint32_t k = 0; k < tvn2::text_slot_count; ++k) {
        write_u32(table + tvn2::text_slot_bytes * k + tvn2::text_slot_key1, 0x9000 + k);
    }
    EXPECT_EQ(static_cast<std::uint32_t>(v0(func_8011B78C, 117)), name_fallback);
}

} // namespace
