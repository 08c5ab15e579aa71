#include "tvn2_testing/ring_motion_fakes.h"
#include "tvn2_testing/screen_fakes.h"

#include "tvn2/play/ring_motion.h"
#include "tvn2/sound_effects.h"

namespace tvn2_testing {
namespace {

// Plays effect a0: v0 = a non-zero handle naming the id.
std::uint32_t play_sound(std::uint8_t*, GuestContext* ctx) {
    return fake_sound_handle(static_cast<std::uint32_t>(ctx->r4));
}

const FakeRow table[] = {
    TVN2_FAKE_ROW(tvn2::sfx::play_effect_routine, "play sound effect: v0 a handle naming the id", play_sound),
};

} // namespace

std::span<const FakeRow> ring_motion_fake_table() {
    return table;
}

} // namespace tvn2_testing
