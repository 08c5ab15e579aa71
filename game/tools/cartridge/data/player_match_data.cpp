// The data of a match with a player in it, for the synthetic cartridge and the
// headless player match. The values and why:
// - pad index words 0, 1, 2, 3: slot k reads pad k, so player 1 (port 0) plays slot 0. The words lie
//   in the main segment's code range, where the image would otherwise hold seeded bytes; the slot
//   update masks the word to a pad, so such bytes would hand a slot a random port.
// - the control layout 0..7: command position k takes physical button k (A, B, L, R, C-up,
//   C-down, C-left, C-right), so each button gives the command bit the overlay's command table
//   holds at its position: A 0x8000 (grapple, or the directed move out of reach), B 0x4000 (the
//   strike, or the seizing action at an open opponent), L 0x2000, R 0x0020, C-up 0x0010 (the
//   guarded stance), C-down 0x0008, C-left 0x0004 (the walk), C-right 0x0002. Z, which a layout
//   byte cannot name (the save keeps three bits of each), gives the "any other button" bit.
// - computer masks 1 << k: the front end's copy-out sets MatchTypeFlags bit k for each slot
//   without a controller, so the computer plays exactly those slots.
// - the two leaders at x = -120 and +120 on z = 0: 240 apart, beyond the 150 at which the
//   computer counts its opponent near, so a match opens with both standing apart.
// - the short time limit, code 1 of one minute: a player's match ends on time within 1800 frames
//   of play when nothing decides it earlier.
// - winner bits 1 << k and loser bits 0x10 << k: the result recording ORs them into the result
//   flags for each winner and loser, so that a decided match names its winner (the front end
//   reads bits 0x1-0x8 as the slot that came out first, and the result display's decided slot
//   is the one whose winner bit is set); with both 0 every decision read as one without a winner.
// - the countdown start 0 of countdown rule 1, the rule the front end's one-on-one rules give: a
//   participant down on the floor outside the ring (stepped down from the ring side) decides the
//   match at once, for the other side: the way a player decides a match before its time limit
//   (the image's strikes knock no one out of the ring, and its rules count no one down in it).
// - caption words 0x21 | (k + 1) << 8: the result display's camera request for the decided slot k
//   is kind 33, the camera's shot of one participant with its name panel, for slot k.
#include "tvn2_cartridge_data/player_match_data.h"

#include "tvn2/frontend_save.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/match_records.h"

namespace tvn2_testing {

namespace {
namespace match = tvn2::play::match;
constexpr float leader_x = 120.0f;
} // namespace

void put_pad_indexes(std::uint8_t* rdram) {
    for (std::uint32_t k = 0; k < pad_index_words.size(); ++k) {
        tvn2::sw(rdram, match::pad_indexes + 4 * k, pad_index_words[k]);
    }
}

void put_player_control_layout(std::uint8_t* rdram, std::uint32_t at) {
    for (std::uint32_t i = 0; i < player_control_layout.size(); ++i) {
        tvn2::sb(rdram, at + i, player_control_layout[i]);
    }
}

void put_player_option_records(std::uint8_t* rdram) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t record = tvn2::fesave::control_layout_records + 9 * k;
        put_player_control_layout(rdram, record);
        tvn2::sb(rdram, record + 8, control_layout_tail);
    }
}

void put_one_on_one_tables(std::uint8_t* rdram) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        tvn2::sw(rdram, match::computer_masks + 4 * k, 1u << k);
        tvn2::sh(rdram, match::winner_bits + 2 * k, static_cast<std::uint16_t>(1u << k));
        tvn2::sh(rdram, match::loser_bits + 2 * k, static_cast<std::uint16_t>(0x10u << k));
        tvn2::sw(rdram, match::caption_words + 4 * k, caption_word(k));
    }
    for (std::uint32_t i = 0; i < 2; ++i) {
        tvn2::swf(rdram, match::partner_places + 8 * i, i == 0 ? -leader_x : leader_x);
        tvn2::swf(rdram, match::partner_places + 8 * i + 4, 0.0f);
    }
    tvn2::sb(rdram, match::time_limits + short_time_code, static_cast<std::uint8_t>(short_time_minutes));
    tvn2::sb(rdram, match::countdown_starts + one_on_one_countdown_rule,
             static_cast<std::uint8_t>(one_on_one_countdown_start));
}

} // namespace tvn2_testing
