// The fake table of the 3D play mode's screen routines: the sound driver calls (pan, group
// volume, ambience, banner sounds) and the participant id look-up, each with its contract as the
// screen code relies on it. Installed by the screen tests next to the play-fake table and the
// sound effect's fake (ring_motion_fakes.h); scripted and logged through TableFakes.
#pragma once

#include "tvn2_testing/fake_table.h"

#include <cstdint>
#include <span>

namespace tvn2_testing {

// The handle the sound fake answers for effect `id`.
constexpr std::uint32_t fake_sound_handle(std::uint32_t id) {
    return 0x00010000u | (id & 0xFFFFu);
}

// Every fake, in ascending vram.
std::span<const FakeRow> screen_fake_table();

} // namespace tvn2_testing
