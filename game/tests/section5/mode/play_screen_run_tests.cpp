// A headless run of the 3D play mode's screen: the HUD and pause set-up from synthetic assets,
// 600 frames of the HUD, text-element, fade and pause steps under a scripted match (meters rising
// and falling, a count to 10, a result call, a timed call, a pause opened and closed), then the
// releases. Chosen frames are checked through their lists and the heap ends as it began.
#include "support/play_screen_fixture.h"
#include "tvn2/model_slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tvn2_test {
namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

class ScreenRun : public ScreenFixture {};

TEST_F(ScreenRun, SixHundredFramesOfAScriptedMatch) {
    tvn2_testing::AssetTableBuilder assets;
    assets.add_stored(tvn2_testing::palette_file(std::vector<std::uint16_t>(16, 0x0842)));
    start_assets(assets);
    const std::int8_t growth[7] = {0, 2, 5, 9, 14, 20, 27};
    for (std::uint32_t n = 0; n < 7; ++n) {
        write_u8(pause::panel_table + n, static_cast<std::uint8_t>(growth[n]));
    }
    write_u8(match_hud::counts_by_participants + 2, 2);
    write_u8(option_bytes + 3, 1);
    // One timed call (id 2) at 0:10.
    constexpr std::uint32_t lists = 0x80650000u;
    write_u32(timed_call::ids, lists);
    write_u32(timed_call::minutes, lists + 0x10);
    write_u32(timed_call::seconds, lists + 0x20);
    write_u8(timed_call::counts, 1);
    write_u8(lists, 2);
    write_u8(lists + 0x10, 0);
    write_u8(lists + 0x20, 10);
    write_u32(result_scripts + 4 * 4, 0x80660000u);
    write_u32(0x80660000u, 0); // an empty script
    write_u16(fade_level, 255);
    run(func_800F3978, {0, 0, 0}); // the fade record is made before the HUD (the scene's, kept all mode)

    const std::uint32_t before = live_blocks();
    run(func_800EAA28, {2});
    run(func_800E7D20);
    write_u16(hud_shown_flag, 1);

    std::int32_t pause_result = 0;
    std::vector<std::int32_t> pause_results;
    bool timed_call_seen = false, fade_done = false;
    for (int f = 0; f < 600; ++f) {
        // The match: meters up and down, a count from 1 to 10, a result call, the clock.
        write_u16(slot(0) + tvn2::play::slot_field::meter2,
                  static_cast<std::uint16_t>(f < 300 ? f / 3 : 100 - (f - 300) / 3));
        write_u16(slot(1) + tvn2::play::slot_field::meter2, static_cast<std::uint16_t>(50));
        write_u8(slot(0) + tvn2::play::slot_field::meter_state, 0x10);
        if (f >= 60 && f < 360 && f % 30 == 0) {
            run(func_800EEF44, {static_cast<std::uint32_t>((f - 60) / 30 + 1)});
        }
        if (f == 200) {
            run(func_800EF294, {0x4000u});
        }
        if (f % 30 == 0) {
            run(func_800EE37C, {0, static_cast<std::uint32_t>(f / 30)});
        }
        if (f < 40) {
            run(func_800F3978, {0, 0, 0});
        }
        const std::int16_t player = f >= 400 && f < 440 ? 1 : 0;
        pause_result = v0(func_800E8078, {static_cast<std::uint32_t>(player)});
        pause_results.push_back(pause_result);
        run(func_800EC684, {static_cast<std::uint32_t>(pause_result)});
        if (f == 39) {
            fade_done = hidden(fade_rectangle);
        }
        if (read_u16(timed_call::id) == 2) {
            timed_call_seen = true;
        }
        if (f == 420) {
            // Fully open: the panel words cover the open panel at T = 27.
            const std::uint32_t list = read_u32(pause::view + layer_list);
            const auto first = list_at(list, 12);
            EXPECT_EQ(first[4], (Command{0xF63C01E0u, 0x0026C000u | ((4u * (115u - 27u)) & 0xFFCu)}));
        }
    }
    EXPECT_TRUE(fade_done);
    EXPECT_TRUE(timed_call_seen);
    EXPECT_EQ(pause_results[399], 0);
    EXPECT_EQ(pause_results[400], 1);
    EXPECT_EQ(pause_results.back(), 0);        // closed again
    EXPECT_EQ(read_u16(result_kind), 0xFFFFu); // the result call was consumed
    EXPECT_EQ(read_u16(numbered::shown), 0);   // the count ran out
    EXPECT_EQ(read_u8(tvn2::slot_first_use_bytes), 100 - 299 / 3);

    run(func_800EC85C);
    run(func_800E7FFC);
    EXPECT_EQ(live_blocks(), before);
}

} // namespace
} // namespace tvn2_test
