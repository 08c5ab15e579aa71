// Fixture of sub-overlay A's screen-state and introduction-cycle tests: four set-up entries whose
// participants are edited characters (0xD01-0xD04) with profiles of their own (music row and
// announcer index), saved records that give every entry a record value, the featured order
// of each set-up kind, a scene whose step 2 applies, a ThemeLengthTable, and a
// frame helper that counts the state's frame as the main logic does.
#pragma once

#include "section3_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/play/match_words.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include <cstdint>
#include <vector>

namespace tvn2_test {

inline constexpr std::uint32_t demo_profiles = 0x80520000u;

class Section3DemoTest : public Section3Test {
protected:
    void SetUp() override {
        Section3Test::SetUp();
        namespace a = tvn2::subovl_a;
        write_u32(tvn2::profile_block, 1);
        write_u32(tvn2::edited_profile_block, demo_profiles);
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(tvn2::play::slot_codes + 4 * k, 0xD01 + k);
            write_u32(tvn2::play::slot_controllers + 4 * k, 1);
            profile(k, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k + 1));
        }
        write_u16(a::record_flags, 0x8); // record 0 marks kind 0
        // Featured order by set-up kind: 0x10 reads 0, 1; 0x20 0, 1, 2, 3; 0x80 1, 2, 3; others
        // 0, 1, 2, 3 (the kinds' tables overlap in the data as they do in the game's).
        const std::uint8_t order[] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3};
        for (std::uint32_t n = 0; n < sizeof order; ++n) {
            write_u8(a::cycle_entries_10 + n, order[n]);
        }
        write_u8(a::scene_table, 5); // stage 0: background set 5 in step 2, step-0 view 9
        write_u8(a::scene_table + 2, 9);
        // Theme rows r = 0-12: music 10 + r, r + 1 seconds.
        for (std::uint32_t r = 0; r < a::theme_count; ++r) {
            write_u16(tvn2::theme_length_table + 6 * r, static_cast<std::uint16_t>(10 + r));
            write_u16(tvn2::theme_length_table + 6 * r + 4, static_cast<std::uint16_t>(r + 1));
        }
        write_u32(a::sound_handle, 0xFFFFFFFFu);
    }

    // Entry k's profile: theme row `row` (its music 10 + row) and announcer index `voice`.
    void profile(std::uint32_t k, std::uint8_t row, std::uint8_t voice) {
        const std::uint32_t p = demo_profiles + tvn2::profile_bytes * k;
        write_u8(p + 10, row);
        write_u8(p + 11, voice);
    }

    // One frame of the current screen state, counted as the main logic counts it.
    void frame() {
        namespace a = tvn2::subovl_a;
        write_u32(tvn2::frontend::shell::state_frames, read_u32(tvn2::frontend::shell::state_frames) + 1);
        call(func_801211A0, {read_u32(tvn2::frontend::shell::state_word)});
    }
    std::int32_t state() const { return s32(tvn2::frontend::shell::state_word); }
    void press(std::uint16_t buttons) { write_u16(tvn2::frontend::pad_pressed, buttons); }

    // a0 of each call to `vram`, in order.
    std::vector<std::uint32_t> first_args(std::uint32_t vram) const {
        std::vector<std::uint32_t> out;
        for (const auto& c : fakes().calls_to(vram)) {
            out.push_back(c.args[0]);
        }
        return out;
    }
    // (a0 << 8 | a1) of each call to `vram`.
    std::vector<std::uint32_t> pairs(std::uint32_t vram) const {
        std::vector<std::uint32_t> out;
        for (const auto& c : fakes().calls_to(vram)) {
            out.push_back(c.args[0] << 8 | (c.args[1] & 0xFFu));
        }
        return out;
    }
};

} // namespace tvn2_test
