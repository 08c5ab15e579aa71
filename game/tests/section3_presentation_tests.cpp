// Sub-overlay A's presentation routines: the timing of an introduction step, member position
// indexes by the set-up kind, the slot paths by stage and pairing, and the choice of the saved
// record the last match marks.
#include "support/section3_fixture.h"

#include "tvn2/game_functions.h"
#include "tvn2/subovl_a.h"

#include <gtest/gtest.h>

#include <cstdint>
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
        {0, 223, 223, 0, {}},  {0, 224, 64, 0, {}},      {1, 10, 10, 4, {}},         {4, 300, 240, 0, {}},
        {5, 9, 256, 8, {0x40D}}, {6, 100, 256, 0, {0xA0B}}, {6, 300, 300, 0, {}},     {6, 400, 336, 0, {}},
        {7, 9, 9, 8, {0x40D}}, {8, 255, 256, 0, {}},     {8, 300, 300, 0, {}},       {9, 5, 5, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.frames);
        fakes().clear_calls();
        write_u32(scene_step, static_cast<std::uint32_t>(c.step));
        write_u32(state_frames, static_cast<std::uint32_t>(c.frames));
        write_u32(slot_steps, 0);
        write_u32(slot_steps + 4, 0);
        write_u32(slot_waypoints, 3);
        call(func_8011D8F4);
        EXPECT_EQ(s32(state_frames), c.frames_after);
        EXPECT_EQ(s32(slot_steps), c.slot_steps);
        EXPECT_EQ(s32(slot_steps + 4), c.slot_steps);
        EXPECT_EQ(read_u32(slot_waypoints), c.step == 7 ? 4u : 3u);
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
        write_u16(mode_half, mode);
        EXPECT_EQ(v0(func_8011DA70_s3, 3), index) << mode;
    }
}

TEST_F(Section3Presentation, SlotPathsByPairingAndStage) {
    // Stage 2's record starts its lists at offset 1; the lists count up from 0x40.
    write_u8(stage_byte, 2);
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
        write_u16(mode_half, c.mode);
        call(func_8011DA9C);
        for (std::uint32_t s = 0; s < 4; ++s) {
            EXPECT_EQ(read_u32(slot_paths + 4 * s), c.paths[s]) << s;
        }
    }
    // A marked stage: the first two slots' paths get bit 0x2000.
    write_u8(stage_paths + 6, marked_stage);
    write_u32(pairing_word, 1);
    write_u16(mode_half, 0);
    call(func_8011DA9C);
    EXPECT_EQ(read_u32(slot_paths), 0x2000u | (0x40 + 0x10 + 4 + 1));
    EXPECT_EQ(read_u32(slot_paths + 4), 0x2000u | (0x40 + 0x10 + 6 + 1));
    EXPECT_EQ(read_u32(slot_paths + 8), 26u);
}

TEST_F(Section3Presentation, SavedRecordOfTheMarkedMember) {
    // Member 0 has no record (-10), members 1-3 records without marked kinds (-1), except that
    // a chosen member is told apart by giving it no record.
    auto chosen = [&](std::uint16_t mode, std::uint32_t outcome, std::uint32_t sel) {
        write_u16(mode_half, mode);
        write_u32(match_outcome, outcome);
        std::vector<std::int32_t> hits;
        for (std::uint32_t m = 0; m < 4; ++m) {
            for (std::uint32_t k = 0; k < 4; ++k) {
                write_u32(member_records + 4 * k, k == m ? 0u : 1u);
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
        {0x40, 0x3FF, 0, -1}, {0x10, 0x3, 0, 0},   {0x10, 0x2, 0, 1},   {0x10, 0x4, 0, -1},
        {0x80, 0x4, 0, 2},    {0x00, 0x300, 0, 0}, {0x00, 0x100, 0, 2}, {0x00, 0x7, 0, -1},
        {0x20, 0x100, 1, 3},  {0x00, 0x100, 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chosen(c.mode, c.outcome, c.sel), c.member) << std::hex << c.mode << " " << c.outcome;
    }
    // A record whose flags lie outside guest memory marks no kind.
    write_u16(record_flags, 0xF);
    write_u32(member_records, 0x10000000u);
    EXPECT_EQ(v0(func_8011DC44, 0), -1);
}

} // namespace
