// 3D play overlay: the number of counts a held, downed or contested participant must wait or
// press, from its meters, the last hit, its hit tally and a few flags, for the nine counter
// kinds the action handlers use. The threshold table and constants are game data.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

// Entries {s16 threshold, s16 value} of the hit-threshold table before the next table.
constexpr std::uint32_t hit_threshold_entries = 4;

std::int32_t s16(const std::uint8_t* rdram, SlotView p, SlotField<2> f) {
    return lh(rdram, p + f);
}

// The other participant: a0..a1 may pass 0 for a kind that does not read it; then the zeroed
// scratch record is read instead of low memory.
SlotView other(std::uint32_t q) {
    return q == 0 ? SlotView{scratch_actor_slot} : SlotView{q};
}

std::int32_t contest(std::int32_t base, std::int32_t m1, std::int32_t m2, std::int32_t q_m2) {
    return ((base + q_m2 / 2) - (m1 + m2 / 4)) / 2;
}

std::int32_t kind_one(std::uint8_t* rdram, GuestContext* ctx, SlotView p, SlotView q) {
    const std::int32_t last = s16(rdram, p, sf::last_change);
    std::uint32_t k = 0;
    while (k + 1 < hit_threshold_entries && lh(rdram, match::hit_thresholds + 4 * k) < last) {
        ++k;
    }
    const std::int32_t v = lh(rdram, match::hit_thresholds + 4 * k + 2);
    const std::int32_t m1 = s16(rdram, p, sf::meter1), m2 = s16(rdram, p, sf::meter2);
    const std::int32_t a = s16(rdram, q, sf::meter2) / 5 + v + 95;
    const std::int32_t b = 2 * s16(rdram, p, sf::contests);
    const std::int32_t c = m2 / 3 + m1 / 2;
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80125630, p, frame.at(0x10), frame.at(0x14));
    const auto avg = static_cast<std::int32_t>(lw(rdram, frame.at(0x14)));
    const std::int32_t d = avg - 15 > 0 ? avg - 15 : 0;
    std::int32_t x = a + b - c + d;
    if ((lw(rdram, match_mode_word) & match::rule_bit::fast_count) != 0) {
        x = trunc_s32(2.0 * x);
        if (x >= 180 && m2 >= 90) {
            x = 175;
        }
    } else if (x >= 90 && m2 >= 90) {
        x = 87;
    }
    return x;
}

} // namespace

// Counter value: a0 = P, a1 = Q (0 where the kind does not read it), a2 = kind 0..8; v0 = the
// count, never negative (0 for a kind above 8).
void func_80125B08(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const SlotView q = other(reg32(ctx->r5));
    const std::uint32_t kind = reg32(ctx->r6);
    const std::int32_t m1 = s16(rdram, p, sf::meter1), m2 = s16(rdram, p, sf::meter2);
    const std::int32_t q_m2 = s16(rdram, q, sf::meter2);
    const bool charged = (lbu(rdram, p + sf::meter_state) & 0x04u) != 0;
    const std::uint16_t flags = lhu(rdram, p + sf::state_flags);
    std::int32_t x = 0;
    switch (kind) {
    case 0:
        if (!charged) {
            std::int32_t s = s16(rdram, p, sf::escape_step);
            if ((lhu(rdram, q + sf::handler_flags) & 0x04u) != 0) {
                s -= 2;
            }
            x = (3 * s16(rdram, p, sf::last_change) + 180) - (m1 + m2) / 2 - 80 * s;
            if ((lw(rdram, match_rule_word) & match::type_bit::two_team) != 0 && (flags & 0x20u) != 0) {
                x = trunc_s32(x * ldf(rdram, match::counter_k4));
            }
            if ((flags & 0x10u) != 0) {
                x = trunc_s32(x * ldf(rdram, match::counter_k5));
            }
        }
        break;
    case 1: x = kind_one(rdram, ctx, p, q); break;
    case 2: x = charged ? 0 : 100 - m2 / 2 - m1 / 4; break;
    case 3: x = charged ? 60 : contest(300, m1, m2, q_m2); break;
    case 4:
        if (!charged) {
            x = 180 - (m2 / 2 + m1 / 4);
            if (static_cast<std::int8_t>(lbu(rdram, option_bytes)) != 0 &&
                static_cast<std::int32_t>(lw(rdram, match::countdown_value)) < 6) {
                x = 0;
            }
        }
        break;
    case 5: x = charged ? 0 : contest(200, m1, m2, q_m2); break;
    case 6: x = charged ? 0 : contest(300, m1, m2, q_m2); break;
    case 7:
        if (!charged) {
            const std::int32_t w = m2 / 2 + m1 / 4;
            x = (lw(rdram, p + sf::flag_word) & 0x04u) != 0 ? 800 - 8 * w : 400 - 4 * w;
        }
        break;
    case 8:
        x = (256 - m1) / 3 + (100 - m2) / 2 + static_cast<std::int32_t>(5u * lw(rdram, p + sf::counted_actions));
        break;
    default: break;
    }
    set_result32(ctx, static_cast<std::uint32_t>(x > 0 ? x : 0));
}
