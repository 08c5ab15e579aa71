// 3D play overlay: the locomotion animation of a participant that stands, walks, runs or turns,
// chosen from its build (the style flags of its ParticipantProfile), its hurt factor, a carrying
// state, the distance to its opponent and the direction of movement against its facing; and the
// animation ids of the current move.
//
// The hurt factor is the match flow's (0x80130650). Thresholds
// C11-C19 and the three style tables are game data of the overlay.
#include "../play_math.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"

#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

std::uint32_t style_flags(const std::uint8_t* rdram, SlotView a) {
    return lw(rdram, slot_profile(rdram, a) + profile_field::style_flags);
}

std::int32_t style_index(const std::uint8_t* rdram, SlotView a) {
    const std::uint32_t f = style_flags(rdram, a);
    if ((f & 0x3F8u) == 0) {
        return 0;
    }
    for (std::int32_t bit = 9, index = 6; bit >= 4; --bit, --index) {
        if ((f & (1u << bit)) != 0) {
            return index;
        }
    }
    return 0; // bit 0x008 alone
}

double c(const std::uint8_t* rdram, int n) {
    return ldf(rdram, locomotion_constant(n));
}

float hurt_factor(std::uint8_t* rdram, GuestContext* ctx, SlotView a) {
    return call_f0(rdram, ctx, func_80130650, a, lbu(rdram, a + sf::hurt_index));
}

float opponent_distance(std::uint8_t* rdram, GuestContext* ctx, SlotView a, SlotView d) {
    return call_f0(rdram, ctx, func_8013F880, a + sf::reference_point, d + sf::reference_point, 0);
}

std::int32_t style_entry(const std::uint8_t* rdram, std::uint32_t table, std::int32_t s) {
    return lh(rdram, table + 2u * static_cast<std::uint32_t>(s));
}

// The carrying variants: `second` when +0x70 bit 1 is set, else `first`; -1 when not carrying.
std::int32_t carrying_id(const std::uint8_t* rdram, SlotView a, std::int32_t first, std::int32_t second) {
    const std::uint8_t carrying = lbu(rdram, a + sf::carrying);
    if ((carrying & 1u) == 0) {
        return -1;
    }
    return (carrying & 2u) != 0 ? second : first;
}

bool class3(const std::uint8_t* rdram, SlotView a) {
    return (lhu(rdram, a + sf::state_flags) & 0x10u) != 0;
}

bool variant(const std::uint8_t* rdram, SlotView a) {
    return (lhu(rdram, a + sf::body_flags) & 0x04u) != 0;
}

std::int32_t mode_4_5_6(std::uint8_t* rdram, SlotView a, std::uint32_t mode, std::int32_t s) {
    const std::uint32_t f = style_flags(rdram, a);
    if (mode == 4) {
        if (class3(rdram, a)) {
            return variant(rdram, a) ? 6867 : 6868;
        }
        if (const std::int32_t id = carrying_id(rdram, a, 7812, 7815); id >= 0) {
            return id;
        }
        return (f & 0x200u) != 0 ? 6866 : 6865;
    }
    if (mode == 5) {
        if (class3(rdram, a)) {
            return variant(rdram, a) ? 6899 : 6900;
        }
        if (const std::int32_t id = carrying_id(rdram, a, 7813, 7816); id >= 0) {
            return id;
        }
        if ((f & 0x200u) != 0 && (lhu(rdram, a + sf::move_flags) & 0x20u) != 0) {
            return 6895;
        }
        return style_entry(rdram, run_style_table, s);
    }
    // Mode 6: near the ring's centre line in the special match type, class 3 becomes class 7.
    if (class3(rdram, a) && lbu(rdram, match_type_byte) == 4 && lh(rdram, a + sf::ring_quarter) == 0) {
        const float x = lwf(rdram, a + sf::position);
        if (c(rdram, 13) > static_cast<double>(x < 0.0f ? -x : x)) {
            sh(rdram, a + sf::state_flags,
               static_cast<std::uint16_t>((lhu(rdram, a + sf::state_flags) & ~0x78u) | 0x40u));
        }
    }
    if (class3(rdram, a)) {
        return variant(rdram, a) ? 6904 : 6905;
    }
    if (const std::int32_t id = carrying_id(rdram, a, 7814, 7817); id >= 0) {
        return id;
    }
    if ((f & 0x200u) != 0) {
        return 6903;
    }
    return (f & 0x400u) != 0 ? 6901 : 6902;
}

} // namespace

// v0 = the locomotion animation id for the pair record a0 (+0x3C acting ActorSlot, +0x40 its
// opponent), mode a1 (0-7) and movement heading a2 (mode 0); 0 for any other mode.
void func_8014173C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t pair = reg32(ctx->r4);
    const std::uint32_t mode = reg32(ctx->r5);
    const std::uint32_t heading = reg32(ctx->r6);
    const SlotView a{lw(rdram, pair + context_field::actor)};
    const SlotView d{lw(rdram, pair + context_field::opponent_actor)};
    const auto s = static_cast<std::int32_t>(call(rdram, ctx, func_80141A5C, a, mode));
    std::int32_t id = 0;
    switch (mode) {
    case 0: id = static_cast<std::int32_t>(call(rdram, ctx, func_80141AD0, a, d, heading)); break;
    case 1:
    case 7: id = static_cast<std::int32_t>(call(rdram, ctx, func_80141C90, a, d, mode)); break;
    case 2:
        id = c(rdram, 11) > static_cast<double>(hurt_factor(rdram, ctx, a)) ? 6930 + lbu(rdram, a + sf::hurt_index)
                                                                            : style_entry(rdram, hurt_style_table, s);
        break;
    case 3:
        id = c(rdram, 12) > static_cast<double>(hurt_factor(rdram, ctx, a)) ? 6940 + lbu(rdram, a + sf::hurt_index)
                                                                            : style_entry(rdram, guard_style_table, s);
        break;
    case 4:
    case 5:
    case 6: id = mode_4_5_6(rdram, a, mode, s); break;
    default: id = 0; break;
    }
    set_result32(ctx, static_cast<std::uint32_t>(id));
}

// v0 = the style index 0-6 of the ActorSlot a0 from its profile's style flags; a1 is set to
// the same index (callers read it there).
void func_80141A5C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t s = style_index(rdram, SlotView{reg32(ctx->r4)});
    ctx->r5 = s;
    set_result32(ctx, static_cast<std::uint32_t>(s));
}

// v0 = the mode-0 animation of the ActorSlot a0 against its opponent a1 for the movement
// heading a2: a base id by carrying, hurt and distance, plus a direction offset (0 ahead, 1 and
// 3 to the sides, 2 backward).
void func_80141AD0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, d{reg32(ctx->r5)};
    const auto h = static_cast<std::int32_t>(reg32(ctx->r6));
    const std::int32_t s = style_index(rdram, a);
    std::int32_t base = carrying_id(rdram, a, 7781, 7786);
    if (base < 0) {
        if (c(rdram, 14) > static_cast<double>(hurt_factor(rdram, ctx, a))) {
            base = 6846 + 4 * lbu(rdram, a + sf::hurt_index);
        } else {
            const auto dist = static_cast<double>(opponent_distance(rdram, ctx, a, d));
            const std::int16_t current = lh(rdram, a + sf::animation);
            if (c(rdram, 15) > dist) {
                base = 6815 + 4 * s;
            } else if (dist > c(rdram, 16)) {
                base = 6835;
            } else {
                base = current >= 6835 && current <= 6838 ? 6835 : 6815 + 4 * s;
            }
        }
    }
    const std::int32_t diff = angle_difference(static_cast<std::int32_t>(lw(rdram, a + sf::heading)), h);
    const std::int32_t m = abs_s32(diff);
    std::int32_t offset = 0;
    if (m > 1706) {
        offset = 2;
    } else if (m > 340) {
        offset = diff <= 0 ? 1 : 3;
    }
    set_result32(ctx, static_cast<std::uint32_t>(base + offset));
}

// v0 = the animation of mode a2 (7: the style's turn; otherwise mode 1: step or run-in) of the
// ActorSlot a0 against its opponent a1.
void func_80141C90(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, d{reg32(ctx->r5)};
    const std::uint32_t mode = reg32(ctx->r6);
    const std::int32_t s = style_index(rdram, a);
    std::int32_t id = 0;
    if (mode == 7) {
        id = 6800 + s;
    } else if (const std::int32_t carried = carrying_id(rdram, a, 7780, 7785); carried >= 0) {
        id = carried;
    } else if (c(rdram, 17) > static_cast<double>(hurt_factor(rdram, ctx, a))) {
        id = 6809 + lbu(rdram, a + sf::hurt_index);
    } else {
        const auto dist = static_cast<double>(opponent_distance(rdram, ctx, a, d));
        if (c(rdram, 18) > dist) {
            id = 6800 + s;
        } else if (dist > c(rdram, 19)) {
            id = 6807;
        } else {
            id = lh(rdram, a + sf::animation) == 6807 ? 6807 : 6800 + s;
        }
    }
    set_result32(ctx, static_cast<std::uint32_t>(id));
}

// v0 = a1 + 8278 + the move animation base of the ActorSlot a0's current move; a1 is left as
// a1 + 8278.
void func_80141E0C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t base = reg32(ctx->r5) + 8278u;
    const std::uint32_t entry = lhu(rdram, a + sf::move_animation);
    const auto add =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, move_animation_base_table + 2u * entry)));
    ctx->r5 = sign_extend32(base);
    set_result32(ctx, base + add);
}
