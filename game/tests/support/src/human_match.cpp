// The headless one-on-one match with a player in it (tests/support).
#include "tvn2_testing/human_match.h"

#include "tvn2/controllers.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/play/screen.h"
#include "tvn2_cartridge_data/computer_match_data.h"
#include "tvn2_cartridge_data/player_match_data.h"

#include <cmath>
#include <random>

namespace tvn2_testing {
namespace {

namespace match = tvn2::play::match;
namespace sf = tvn2::play::slot_field;

// MatchTypeFlags of a two-member match from the front end's copy-out: the partner-team match
// (0x100) with its 0x20, and the bit of every slot without a controller (1, and the away
// partners' 2 and 3).
constexpr std::uint32_t singles_type = 0x120u | (1u << 1) | (1u << 2) | (1u << 3);
// The +0x6A and +0x73 the match set-up gives the two slots of an away partner.
constexpr std::uint8_t partner_away = 2;
constexpr std::uint16_t player_id = 1, computer_id = 2;

} // namespace

// Slots 0 and 1 get the two members; slots 2 and 3 get id 0xFFFF and the away-partner marks. All
// four slots receive the same level. Clearing last_buttons_ makes buttons held in the first frame
// count as newly pressed.
void HumanMatch::start_one_on_one(std::uint32_t seed, std::uint16_t level) {
    start(seed);
    last_buttons_ = 0;
    put_one_on_one_tables(rdram);
    put_pad_indexes(rdram);
    put_player_option_records(rdram);
    // The value is 0x12E: bits 1 to 3 are set and bit 0 is clear, which leaves slot 0 as the one
    // with a controller.
    write_u32(tvn2::play::match_rule_word, singles_type);
    write_u32(tvn2::play::match_mode_word, match::rule_bit::no_countdown);
    write_u8(tvn2::play::time_limit_code, short_time_code);
    const std::uint16_t ids[4] = {player_id, computer_id, 0xFFFF, 0xFFFF};
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u16(match::selection_ids + 2 * k, ids[k]);
        write_u8(slot(k) + sf::control, k < 2 ? 0 : partner_away);
        write_u8(slot(k) + sf::pool_bits, k < 2 ? 0 : partner_away);
        write_u16(tvn2::play::slot_levels + 2 * k, level);
    }
}

void HumanMatch::use_cartridge_decision_data() {
    // The generator is seeded afresh on each call, so no draws carry over from an earlier one.
    std::mt19937 draw(cartridge_decision_seed);
    put_computer_decision_data(rdram, draw);
}

// Puts the sample into the state of pad 0 and then runs one frame, in that order so that the frame
// sees this input. Edges come from the previous sample: after 0x8000, a sample of 0xC000 gives
// pressed 0x4000 and released 0.
void HumanMatch::frame(const PadSample& pad) {
    namespace pc = tvn2::controllers::pad;
    const auto state = tvn2::controllers::pad_state_of(0);
    tvn2::sh(rdram, state + pc::held, pad.buttons);
    tvn2::sh(rdram, state + pc::pressed, static_cast<std::uint16_t>(pad.buttons & ~last_buttons_));
    tvn2::sh(rdram, state + pc::released, static_cast<std::uint16_t>(last_buttons_ & ~pad.buttons));
    tvn2::sb(rdram, state + pc::stick_x, static_cast<std::uint8_t>(pad.stick_x));
    tvn2::sb(rdram, state + pc::stick_y, static_cast<std::uint8_t>(pad.stick_y));
    last_buttons_ = pad.buttons;
    run(func_80127AA0);
}

// The state is tested before each frame, so nothing runs if it already holds. The test after the
// loop counts a state reached on the last allowed frame as success.
bool HumanMatch::run_until_state(std::int32_t state, int limit, const PadSample& pad) {
    for (int n = 0; n < limit && flow_state() != state; ++n) {
        frame(pad);
    }
    return flow_state() == state;
}

std::vector<std::uint8_t> HumanMatch::snapshot() const {
    return checked_memory(rdram);
}

void HumanMatch::restore(const std::vector<std::uint8_t>& memory) {
    restore_memory(rdram, memory);
    // last_buttons_ lives outside guest memory, so it is read back from the restored held word.
    // Otherwise the next frame would work out its edges against buttons from the abandoned run.
    last_buttons_ = tvn2::lhu(rdram, tvn2::controllers::pad_state_of(0) + tvn2::controllers::pad::held);
}

// The halfword is read unsigned and reinterpreted, so 0xFFFF comes back as -1.
std::int16_t HumanMatch::meter1_of(std::uint32_t k) const {
    return static_cast<std::int16_t>(read_u16(slot(k) + sf::meter1));
}

// Uses components 0 and 2 of the positions and leaves out component 1: differences of 3 and 4 give
// 5.
float HumanMatch::distance() const {
    return std::hypot(position_of(0, 0) - position_of(1, 0), position_of(0, 2) - position_of(1, 2));
}

} // namespace tvn2_testing
