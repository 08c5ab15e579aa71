#include "tvn2_testing/screen_fakes.h"

#include <array>

namespace tvn2_testing {
namespace {

// Plays effect a0: v0 = a non-zero handle naming the id.
std::uint32_t play_sound(std::uint8_t*, GuestContext* ctx) {
    return fake_sound_handle(static_cast<std::uint32_t>(ctx->r4));
}

// Participant id of table entry a0: the entry itself plus 100.
std::uint32_t participant_id(std::uint8_t*, GuestContext* ctx) {
    return static_cast<std::uint32_t>(static_cast<std::int16_t>(ctx->r4) + 100);
}

// Pair-rule test of slot a0: 1 (the participant takes part) unless scripted.
std::uint32_t takes_part(std::uint8_t*, GuestContext*) {
    return 1;
}

const std::array rows = {
    TVN2_FAKE_ROW(0x800140CCu, "participant id", participant_id),
    TVN2_FAKE_ROW(0x80015DC0u, "play sound effect", play_sound),
    TVN2_FAKE_ROW(0x8001600Cu, "stop ambience", nullptr),
    TVN2_FAKE_ROW(0x80016C88u, "banner sound", nullptr),
    TVN2_FAKE_ROW(0x80023918u, "driver group volume", nullptr),
    TVN2_FAKE_ROW(0x80024180u, "sound pan", nullptr),
    TVN2_FAKE_ROW(0x80142BA0u, "replay event", nullptr),
    TVN2_FAKE_ROW(0x80149450u, "pair-rule participation", takes_part),
};

} // namespace

std::span<const FakeRow> screen_fake_table() {
    return rows;
}

} // namespace tvn2_testing
