/*
 * Lists the animation, sound and slot routines called by the front-end panels, each labelled with
 * its argument registers. The bank-A voice row alone has a handler; it tells a query from a play
 * request by a0 and remembers nothing, so a query made after a play request still finds the voice
 * idle.
 */
#include "tvn2_testing/section3_panel_fakes.h"
#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/sound_effects.h"
#include "tvn2/subovl_a.h"

#include <array>

namespace tvn2_testing {
namespace {

// Bank-A voices: a query (a0 = -1) answers an idle voice (low half negative) unless scripted.
std::uint32_t voice(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    // Comparing the low 32 bits lets -1 match however the upper half of the register is filled.
    // Any other a0, such as 5, returns 0, whose low half is not negative.
    return static_cast<std::uint32_t>(ctx->r4) == 0xFFFFFFFFu ? 0xFFFFFFFFu : 0u;
}

const std::array rows = {
    TVN2_FAKE_ROW(tvn2::subovl_a::later_slots::animation_length, "animation length of id a0 (v0, 0 unless scripted)",
                  nullptr),
    TVN2_FAKE_ROW(tvn2::open_animation_at_frame_vram, "start animation a1 of slot a0 at frame a2", nullptr),
    TVN2_FAKE_ROW(tvn2::sfx::play_effect_routine, "sound effect a0", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::ambient_start, "looped ambient sound a0", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::voice, "bank-A voice a0 (-1: query, low half negative when idle)", voice),
    TVN2_FAKE_ROW(tvn2::set_prop_routine, "slot effect (a0 prop, a1 owner slot, a2 effect, a3 record)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later_slots::slot_prop, "slot prop (a0 prop, a1 slot, a2 variant, a3 attach)",
                  nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::scene_tint, "scene tint target (a0 on, a1 step)", nullptr),
};

} // namespace

std::span<const FakeRow> section3_panel_fake_table() {
    return rows;
}

} // namespace tvn2_testing
