// The data a match with a player in it reads, shared by the synthetic cartridge and the headless
// player match: which pad each slot reads, the control layout the front end gives every pad, which
// slot the computer plays, where the two of a one-on-one match stand, and the time limits of the
// player's matches. Each value is chosen once, in player_match_data.cpp, with its reason.
#pragma once

#include <array>
#include <cstdint>

namespace tvn2_testing {

// The pad each slot reads in the play mode (main-segment words at 0x80005B58): slot k reads pad k.
inline constexpr std::array<std::uint32_t, 4> pad_index_words = {0, 1, 2, 3};
// Writes the four pad index words at their guest address.
void put_pad_indexes(std::uint8_t* rdram);

// The control layout the front end gives every pad by default (bytes 0-7 of an option record:
// the physical button of each command position; byte 8 the record's own 10).
inline constexpr std::array<std::uint8_t, 8> player_control_layout = {0, 1, 2, 3, 4, 5, 6, 7};
inline constexpr std::uint8_t control_layout_tail = 10;
// Writes the layout's eight bytes at `at` (the front end's default, or a pad's option record).
void put_player_control_layout(std::uint8_t* rdram, std::uint32_t at);
// Writes every pad's option record (0x800A33C0 + 9 x pad) as the front end's default leaves it.
void put_player_option_records(std::uint8_t* rdram);

// The time-limit code of a player's short match, and the minutes it gives.
inline constexpr std::uint8_t short_time_code = 1;
inline constexpr std::int8_t short_time_minutes = 1;

// The countdown rule the front end gives the image's one-on-one match (its decision rule 0), and
// the count that rule starts from: 0, so a participant down on the floor outside the ring loses the
// match at once.
inline constexpr std::uint8_t one_on_one_countdown_rule = 1;
inline constexpr std::int8_t one_on_one_countdown_start = 0;

// The camera request of the result display for decided slot k (its caption word): kind 33, the
// shot of one participant with the participant's name panel, for slot k.
inline constexpr std::uint32_t name_panel_kind = 33;
constexpr std::uint32_t caption_word(std::uint32_t k) {
    return name_panel_kind | (k + 1) << 8;
}

// The match-flow tables of a one-on-one match in the 3D overlay's data: slot k is computer-played
// when MatchTypeFlags has bit k (the front end sets it for a slot without a controller); the
// winner and loser bits the result recording gives each slot; the result display's caption word
// of each slot; the two leaders of a singles match (a partner-team match whose partners are away)
// stand 240 apart on the line z = 0; the short time limit; the one-on-one's countdown start.
void put_one_on_one_tables(std::uint8_t* rdram);

} // namespace tvn2_testing
