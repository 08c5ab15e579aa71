/*
 * Tabulates the routines called around the screen code, with a handler for the participant id
 * alone; the sound rows carry null in that place.
 */
#include "tvn2_testing/screen_fakes.h"
#include "tvn2/sound_effects.h"
#include "tvn2/subovl_a.h"

#include "tvn2/play/screen.h"

#include <array>

namespace tvn2_testing {
namespace {

// Participant id of table entry a0: the entry itself plus 100.
std::uint32_t participant_id(std::uint8_t*, GuestContext* ctx) {
    // The argument is cut to its low halfword and sign-extended before the addition, so a0 =
    // 0xFFFF gives 99, not 65635.
    return static_cast<std::uint32_t>(static_cast<std::int16_t>(ctx->r4) + 100);
}

const std::array rows = {
    TVN2_FAKE_ROW(tvn2::play::participant_id_routine, "participant id", participant_id),
    TVN2_FAKE_ROW(tvn2::sfx::stop_ambient_routine, "stop ambience", nullptr),
    TVN2_FAKE_ROW(tvn2::play::banner_sound_routine, "banner sound", nullptr),
    TVN2_FAKE_ROW(0x80023918u, "driver group volume", nullptr),
    TVN2_FAKE_ROW(tvn2::play::sound_pan_routine, "sound pan", nullptr),
};

} // namespace

std::span<const FakeRow> screen_fake_table() {
    return rows;
}

} // namespace tvn2_testing
