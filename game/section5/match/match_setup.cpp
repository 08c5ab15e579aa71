// 3D play overlay: the match set-up, run once when the mode starts: the random pool seeded from
// the selection words, the match words cleared, the demonstration, countdown, group and period
// rules applied, the selection ids copied, the match's asset files loaded, each chosen
// participant's definition unpacked and move tables built from its data record, and the partner
// slots of a partner-team match marked. Group sizes are outside input: a record index is kept
// below 256 (the byte +0x7D holds it).
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/reports.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

void load(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t file, std::uint32_t to) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80003E88, frame.at(0x10), file, to);
}

} // namespace

// The match set-up (no arguments, no result).
void func_801275C0(std::uint8_t* rdram, GuestContext* ctx) {
    start_match_reports();
    std::uint32_t seed = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        seed += lw(rdram, slot_codes + 4 * i);
    }
    call(rdram, ctx, func_80140808, seed & 31u);
    sh(rdram, match::cleared_halfword, 0);
    sh(rdram, match_state_flags, 0);
    sw(rdram, match::flow_state, 0);
    std::uint32_t type = lw(rdram, match_rule_word);
    if ((type & match::type_bit::demonstration) != 0) {
        sb(rdram, time_limit_code, 14);
        sb(rdram, period_length_code, 8);
        for (std::uint32_t i = 0; i < 4; ++i) {
            sh(rdram, slot_levels + 2 * i, 3);
        }
    }
    std::uint32_t rules = lw(rdram, match_mode_word);
    rules = static_cast<std::int8_t>(lbu(rdram, option_bytes)) == 3 ? (rules | match::rule_bit::fast_count)
                                                                    : (rules & ~match::rule_bit::fast_count);
    type &= ~match::type_bit::grouped;
    if ((type & match::type_bit::pool) != 0 && lbu(rdram, match::group_sizes) != 0) {
        type |= match::type_bit::grouped;
    }
    sw(rdram, match_rule_word, type);
    if ((rules & match::rule_bit::periods) != 0) {
        rules = (rules & ~0x727u) | 7u;
        sb(rdram, time_limit_code, 0);
        sb(rdram, option_bytes, 0);
        if (static_cast<std::int8_t>(lbu(rdram, points_setting_0)) == 0) {
            rules &= ~2u;
        }
        if (static_cast<std::int8_t>(lbu(rdram, points_setting_1)) == 0) {
            rules &= ~1u;
        }
    }
    sw(rdram, match_mode_word, rules);
    for (std::uint32_t i = 0; i < 4; ++i) {
        sh(rdram, match::selection_ids + 2 * i, lhu(rdram, slot_codes + 4 * i + 2));
    }
    load(rdram, ctx, 630, shared_move_table);
    load(rdram, ctx, 632, move_animation_base_table);
    for (std::uint32_t k = 0; k < 6; ++k) {
        load(rdram, ctx, 634 + k, move_variant_table + move_variant_row_size * k);
    }
    call(rdram, ctx, func_801278FC);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const RecordAt<ActorSlot> p = actor_slot(i);
        sb(rdram, p + sf::control, 0);
        sb(rdram, p + sf::pool_bits, 0);
        if ((type & match::type_bit::partner_team) != 0 && i >= 2) {
            const auto leader_partner = participant_profile(i & 1u) + profile_field::partner_id;
            if (lh(rdram, match::selection_ids + 2 * i) == lh(rdram, leader_partner)) {
                sb(rdram, p + sf::control, 1);
            } else {
                sb(rdram, p + sf::control, 2);
                sb(rdram, p + sf::pool_bits, 2);
            }
        }
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        sw(rdram, match::order_words + 4 * i, lw(rdram, slot_controllers + 4 * i));
    }
}

// Binds each chosen participant's data: the record index by the pool and group rules, the
// unpacked definition and the move tables.
void func_801278FC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t type = lw(rdram, match_rule_word);
    std::uint32_t group_start = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const RecordAt<ActorSlot> p = actor_slot(i);
        const std::uint32_t size = lbu(rdram, match::group_sizes + i);
        const std::uint32_t start = group_start;
        group_start += size;
        if (lh(rdram, match::selection_ids + 2 * i) == -1) {
            continue;
        }
        std::uint32_t j = i;
        if ((type & match::type_bit::pool) != 0) {
            if ((type & match::type_bit::grouped) == 0) {
                sb(rdram, p + sf::record_index, static_cast<std::uint8_t>(i));
            } else {
                j = start & 0xFFu;
                sb(rdram, p + sf::record_index, static_cast<std::uint8_t>(j));
                sb(rdram, p + sf::record_end, static_cast<std::uint8_t>(start + size));
            }
        }
        const std::uint32_t record = participant_records + participant_record_size * j;
        call(rdram, ctx, func_8014CFC0, i, record + match::packed_definition_offset);
        call(rdram, ctx, func_8014D03C, i, record, participant_profile(i).address());
    }
}
