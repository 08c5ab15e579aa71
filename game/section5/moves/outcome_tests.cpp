// 3D play overlay: the per-mille outcome tests of moves (21 kinds, each a chance worked out from
// the participants' meters and profile values and drawn from the pool), the meter-2 test, and
// the follow-up start that turns a landed strike into action 49 or 50 of the struck participant.
// Chance tables and constants are game data; the descending lookups, which the tables give no
// end marker, stop at the last entry before the next table.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace pf = tvn2::play::profile_field;

namespace {

using Table = outcome_table::ChanceTable;
constexpr std::uint32_t meter2_test_entries = 32; // 0x80153B70 up to the corner points

std::int32_t s8(const std::uint8_t* rdram, std::uint32_t at) {
    return static_cast<std::int8_t>(lbu(rdram, at));
}
std::int32_t s8(const std::uint8_t* rdram, FieldAt<1> at) {
    return static_cast<std::int8_t>(lbu(rdram, at));
}
std::int32_t s16(const std::uint8_t* rdram, SlotView p, SlotField<2> f) {
    return lh(rdram, p + f);
}
SlotView other(std::uint32_t q) {
    return q == 0 ? SlotView{scratch_actor_slot} : SlotView{q};
}
bool charged(const std::uint8_t* rdram, SlotView p) {
    return (lbu(rdram, p + sf::meter_state) & 0x04u) != 0;
}
double k(const std::uint8_t* rdram, int n) { // Ka = 0 .. Kg = 6
    return ldf(rdram, match::outcome_constants + 8u * static_cast<std::uint32_t>(n));
}
std::int32_t meter_value(std::uint8_t* rdram, GuestContext* ctx, SlotView p) {
    return static_cast<std::int32_t>(call(rdram, ctx, func_8013070C, p));
}

// Descending lookup: the first entry whose threshold the key is not below, else the last one.
std::uint32_t descend(const std::uint8_t* rdram, const Table& t, std::int32_t key) {
    std::uint32_t e = 0;
    while (e + 1 < t.entries && key < lh(rdram, t.at + t.size * e)) {
        ++e;
    }
    return t.at + t.size * e;
}
std::int64_t chance_of(const std::uint8_t* rdram, const Table& t, std::int32_t key) {
    return lh(rdram, descend(rdram, t, key) + 2);
}
std::int64_t value_of(const std::uint8_t* rdram, const Table& t, std::int32_t key) {
    return trunc_s32(lwf(rdram, descend(rdram, t, key) + 4));
}

std::int64_t kind10(const std::uint8_t* rdram, SlotView p, SlotView q) {
    const std::int32_t pm = s16(rdram, p, sf::meter2), qm = s16(rdram, q, sf::meter2);
    return qm < pm ? 800 : 800 - 10 * static_cast<std::int64_t>(qm - pm);
}

// The chance of `kind`, or -1 for the kinds that fail at once without a draw.
std::int64_t chance(std::uint8_t* rdram, GuestContext* ctx, SlotView p, SlotView q, std::uint32_t kind) {
    const std::int32_t m1 = meter_value(rdram, ctx, p);
    const std::int32_t m2 = s16(rdram, p, sf::meter2);
    const RecordAt<ParticipantProfile> pp = slot_profile(rdram, p);
    const RecordAt<MoveDescriptor> d = readable_descriptor(lw(rdram, p + move_field::descriptor));
    switch (kind) {
    case 0: return chance_of(rdram, outcome_table::meter2_table, m2);
    case 1: {
        if ((lw(rdram, pp + pf::style_flags) & 0x1000u) != 0) {
            return kind10(rdram, p, q);
        }
        std::int64_t c = chance_of(rdram, outcome_table::weight_table, m2);
        if (s8(rdram, pp + pf::weight) / 3 - s8(rdram, slot_profile(rdram, q) + pf::weight) / 3 >= 1) {
            c *= 2;
        }
        if ((lw(rdram, q + sf::flag_word) & 0x04u) != 0) {
            if (m1 > 191) {
                c *= 4;
            } else if (m1 > 127) {
                c *= 2;
            }
        }
        return c;
    }
    case 2: return charged(rdram, p) ? -1 : value_of(rdram, outcome_table::recovery_table, m1);
    case 3: return chance_of(rdram, outcome_table::resist_table, m2);
    case 4: {
        const double n = 15 - s8(rdram, d + descriptor_field::result_flag) -
                         s8(rdram, slot_profile(rdram, q) + pf::divisor_term) - m2 / 30;
        return trunc_s32(k(rdram, 0) / n * k(rdram, 4));
    }
    case 5: return 125;
    case 6: {
        std::int64_t c = 0;
        if (meter_value(rdram, ctx, q) <= 24 || (lw(rdram, match_mode_word) & match::rule_bit::periods) != 0) {
            c = trunc_s32(
                lwf(rdram, outcome_table::reach_floats +
                               4u * static_cast<std::uint32_t>(s8(rdram, d + descriptor_field::follow_flag))));
        }
        if ((lw(rdram, pp + pf::style_flags) & 0x04u) != 0 && charged(rdram, p)) {
            c = 250;
        }
        return c;
    }
    case 7: {
        const std::int32_t n =
            static_cast<std::int32_t>(6u * lw(rdram, p + sf::counted_actions)) - 6 +
            s8(rdram, outcome_table::chance_bytes + static_cast<std::uint32_t>(s8(rdram, pp + pf::chance_index)));
        return trunc_s32(k(rdram, 1) / n * k(rdram, 6));
    }
    case 8: return m2 >= 90 ? 0 : value_of(rdram, outcome_table::low_meter_table, m1);
    case 9: {
        if (charged(rdram, p)) {
            return -1;
        }
        const float f =
            static_cast<float>((100 - m2) / 10) / lwf(rdram, descend(rdram, outcome_table::divisor_table, m1) + 4);
        return trunc_s32(k(rdram, 2) * f);
    }
    case 10: return kind10(rdram, p, q);
    case 11: return trunc_s32(k(rdram, 3) / (4 - s8(rdram, pp + pf::class_value)) * k(rdram, 4));
    case 12: {
        if (charged(rdram, p)) {
            return 1000;
        }
        const std::int32_t diff = s8(rdram, slot_profile(rdram, q) + pf::weight) / 3 - s8(rdram, pp + pf::weight) / 3;
        std::int32_t row = diff < 0 ? 0 : diff + 1;
        row = row > static_cast<std::int32_t>(outcome_table::weight_row_count) - 1
                  ? static_cast<std::int32_t>(outcome_table::weight_row_count) - 1
                  : row;
        const Table t{outcome_table::weight_rows + 20u * static_cast<std::uint32_t>(row), 4, 5};
        return chance_of(rdram, t, meter_value(rdram, ctx, q));
    }
    case 13: return chance_of(rdram, outcome_table::kind13_table, m2);
    case 14: {
        const double n = m2 / 10 + m1 / 10 + 1;
        return trunc_s32(k(rdram, 5) / n * k(rdram, 6));
    }
    case 15: return chance_of(rdram, outcome_table::press_table, s16(rdram, p, sf::press_counter));
    case 16: return 700;
    case 17: return 500;
    case 18: return 600;
    case 19:
    case 20: return 100 * static_cast<std::int64_t>(s8(rdram, p + sf::placed_count));
    default: return 0;
    }
}

bool outcome(std::uint8_t* rdram, GuestContext* ctx, SlotView p, ArgWord q, std::uint32_t kind) {
    return call(rdram, ctx, func_80126050, p, q, kind) != 0;
}

} // namespace

// Outcome test: a0 = P, a1 = Q (0 where the kind does not read it), a2 = kind 0..20. v0 = 1
// when a draw passes the kind's chance (capped at 1000; a negative chance, or one whose
// division had no finite result, is 0 and draws nothing), else 0. A kind above 20 has chance 0.
void func_80126050(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const SlotView q = other(reg32(ctx->r5));
    std::int64_t c = chance(rdram, ctx, p, q, reg32(ctx->r6));
    if (c > 1000) {
        c = 1000;
    } else if (c < 0) {
        c = 0;
    }
    set_result32(ctx, call(rdram, ctx, func_801408D8, static_cast<std::uint32_t>(c)));
}

// Meter-2 test: v0 = 1 when a draw passes the chance of the first entry of the table 0x80153B70
// whose threshold is not below P's meter 2 (100 counts as 99 outside the charged state); 0
// without a draw when the table ends (-1) first.
void func_8013591C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    std::int32_t d = s16(rdram, p, sf::meter2);
    if (d == 100 && !charged(rdram, p)) {
        d = 99;
    }
    for (std::uint32_t e = 0; e < meter2_test_entries; ++e) {
        const std::uint32_t at = match::meter2_chances + 4 * e;
        const std::int32_t threshold = lh(rdram, at);
        if (threshold == -1) {
            break;
        }
        if (threshold >= d) {
            set_result32(ctx, call(rdram, ctx, func_801408D8, sext(lh(rdram, at + 2))));
            return;
        }
    }
    set_result32(ctx, 0);
}

// Follow-up start: a0 = S (owner of the landed move), a1 = X, a2 = T (who may follow up),
// a3 = mode 0-2. Writes T's +0x66 = 0 and +0x8E = the move's side value, then, when the rules
// and the outcome tests allow, sets T's follow-up flags and action 50 (escape) or 49; v0 = 1
// when it did, else 0.
void func_80135B60(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)}, x{reg32(ctx->r5)}, t{reg32(ctx->r6)};
    const std::uint32_t mode = reg32(ctx->r7);
    const std::uint32_t w = lw(rdram, match_mode_word);
    const RecordAt<MoveDescriptor> ds = readable_descriptor(lw(rdram, s + move_field::descriptor));
    const std::uint32_t side_value = lhu(
        rdram, move_animation_index_table + 1096u * static_cast<std::uint32_t>(s8(rdram, s + move_field::table_slot)) +
                   2u * static_cast<std::uint32_t>(s16(rdram, s, move_field::index)));
    sh(rdram, t + sf::follow_up_flags, 0);
    sh(rdram, t + sf::finishing_move, static_cast<std::uint16_t>(side_value));
    const std::int32_t t_slot = s16(rdram, t, sf::slot_number);
    const bool t_is_x_side =
        t_slot == static_cast<std::int32_t>(lw(rdram, x + sf::pair_mate)) || t_slot == s16(rdram, x, sf::slot_number);
    std::uint32_t r = 0;
    if ((w & 0x800u) != 0 && s8(rdram, ds + descriptor_field::result_flag) != 0 &&
        s8(rdram, slot_profile(rdram, t) + pf::divisor_term) != 0 && !t_is_x_side) {
        if ((lbu(rdram, t + sf::carried_flags) & 0x02u) == 0) {
            if (outcome(rdram, ctx, x, t, 4)) {
                r = 2;
            }
        } else if ((w & 0x1000u) != 0 && (lbu(rdram, x + sf::control) & lbu(rdram, t + sf::control) & 0x08u) != 0) {
            r = outcome(rdram, ctx, t, 0, 5) ? 0x102u : 0u;
        }
    }
    if ((w & 0x01u) != 0 && s8(rdram, ds + descriptor_field::follow_flag) != 0 &&
        (lhu(rdram, t + sf::state_flags) & 0x10u) == 0 && !charged(rdram, t)) {
        bool mark;
        if ((w & 0x08u) != 0 && outcome(rdram, ctx, t, 0, 8)) {
            mark = true;
        } else {
            mark = outcome(rdram, ctx, x, t, 6);
        }
        if (mark) {
            r |= 1;
            if (t_is_x_side) {
                r |= 0x20;
            }
            if (charged(rdram, x)) {
                r |= 0x40;
            }
            if ((lbu(rdram, x + sf::control) & 0x08u) == 0) {
                r |= 0x80;
            }
        }
    }
    if ((r & 3u) == 0) {
        set_result32(ctx, 0);
        return;
    }
    if (mode == 1) {
        r |= 8;
    } else if (mode == 2) {
        const std::uint8_t b = lbu(rdram, t + (sf::animation_record + animation_field::posture));
        sb(rdram, t + sf::posture_copy, b);
        if (static_cast<std::int8_t>(b) >= 20) {
            r |= 8;
            sh(rdram, t + sf::body_flags,
               static_cast<std::uint16_t>((lhu(rdram, t + sf::body_flags) & ~1u) | (b & 1u)));
        }
    } else if (mode == 0 && s16(rdram, t, sf::action) == 24) {
        r |= 4;
    }
    sh(rdram, t + sf::follow_up_flags, static_cast<std::uint16_t>(lhu(rdram, t + sf::follow_up_flags) | r));
    call(rdram, ctx, func_800F8FF0, t, (r & 2u) != 0 ? 50u : 49u);
    set_result32(ctx, 1);
}
