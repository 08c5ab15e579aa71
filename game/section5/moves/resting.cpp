// 3D play overlay: resting actions, participant tests, special-move conditions and the points
// rule. The resting action a participant falls into after a move by its posture; the camera
// hint, target, ring edge, facing and halt tests; the condition under which a special move may
// be used; and the points deduction and warning of matches that count points.
//
// The kind-2 points setting is a signed front-end byte: only the values 1-7, the entries of its
// deduction table, deduct. A special move that reads the other participant is refused when
// there is none.
#include "../play_math.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/sound_effects.h"

#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

constexpr float ring_side = 265.0f;
constexpr std::uint16_t points_out = 0x0200;     // +0x68
constexpr std::uint16_t warning_low = 0x1000;    // +0x62
constexpr std::uint16_t warning_marked = 0x0800; // +0x62
constexpr std::uint32_t points_sound = 1;

void set16(std::uint8_t* rdram, FieldAt<2> at, std::uint16_t bits, bool on) {
    const std::uint16_t v = lhu(rdram, at);
    sh(rdram, at, static_cast<std::uint16_t>(on ? (v | bits) : (v & ~bits)));
}

SlotView slot_by_number(std::uint32_t n) {
    return actor_slot(n & 3u);
}

bool points_rule_active(const std::uint8_t* rdram) {
    return (lw(rdram, match_mode_word) & points_rule_bit) != 0 && (lhu(rdram, match_state_flags) & 0x000Cu) == 0;
}

bool has(std::uint32_t w, std::uint32_t bits) {
    return (w & bits) == bits;
}

bool special_move_allowed(const std::uint8_t* rdram, SlotView a, SlotView b, std::int32_t m) {
    const std::uint32_t w = lw(rdram, a + sf::flag_word);
    const std::uint16_t s = lhu(rdram, slot_profile(rdram, a) + profile_field::special_flags);
    const bool f2 = (lbu(rdram, a + sf::meter_state) & 0x04u) != 0;
    const auto sbit = [&](int k) { return (s & (1u << k)) != 0; };
    const auto b_stretched = [&] { return (lhu(rdram, b + sf::state_flags) & 0x0200u) != 0; };
    switch (m) {
    case 70: return has(w, 0x805) && (w & 0x80u) == 0 && sbit(0);
    case 71: return has(w, 0x806) && (w & 0x80u) == 0 && sbit(2);
    case 81: return has(w, 0x885) && sbit(1);
    case 82: return has(w, 0x886) && sbit(3);
    case 102:
    case 103:
        return b.address() != 0 && sbit(4) && f2 && (lhu(rdram, b + sf::state_flags) & 0x0800u) != 0 &&
               (lhu(rdram, b + sf::move_flags) & 0x0220u) != 0 &&
               (lhu(rdram, b + sf::state_flags) & lhu(rdram, a + sf::state_flags) & 0x0028u) != 0;
    case 128: return has(w, 0x100) && sbit(7) && has(w, 5);
    case 138: return has(w, 0x180) && sbit(8) && has(w, 5);
    case 147: return has(w, 0x200) && sbit(9) && has(w, 5);
    case 151: return has(w, 0x400) && sbit(10) && has(w, 5);
    case 257: return b.address() != 0 && sbit(11) && f2 && !b_stretched();
    case 262: return b.address() != 0 && sbit(12) && f2 && b_stretched();
    case 275: return b.address() != 0 && sbit(13) && f2 && !b_stretched();
    default: return false;
    }
}

} // namespace

// Puts the ActorSlot a0 into the resting action of its posture +0x2CF (copied to +0x77): 51 for
// 0-2, 54 for 3, 53 for 4, 24 for 7-8, 55 for 10, 52 for 20-47, else 1.
void func_800FB3D4(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint8_t p = lbu(rdram, a + (sf::animation_record + animation_field::posture));
    sb(rdram, a + sf::posture_copy, p);
    const auto enter = [&](std::uint32_t action) { call(rdram, ctx, func_800F8F34, a, action); };
    const auto signed_posture = static_cast<std::int8_t>(p);
    if (p >= 20 && p <= 47) {
        set16(rdram, a + sf::body_flags, 0x0001, (p & 1u) != 0);
        set16(rdram, a + sf::state_flags, 0x0400, p == 44 || p == 45);
        sh(rdram, a + sf::reset_word, 0);
        sb(rdram, a + sf::handler_count, 0);
        enter(52);
        return;
    }
    switch (signed_posture) {
    case 0:
    case 1:
    case 2:
        set16(rdram, a + sf::body_flags, 0x0010, true);
        enter(51);
        break;
    case 3: enter(54); break;
    case 4: enter(53); break;
    case 7:
    case 8:
        set16(rdram, a + sf::body_flags, 0x0001, p == 8);
        enter(24);
        sh(rdram, a + sf::phase, 3);
        break;
    case 10:
        enter(55);
        sh(rdram, a + sf::phase, 1);
        break;
    default: enter(1); break;
    }
}

// v0 (and a1) = the camera hint of slot a0 by its action: 2 for 77, 16 for 7 with +0x62 bit 4,
// 1 for 88 with +0x50 bit 2, 4 for 109, else 0.
void func_800FB68C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s = slot_by_number(reg32(ctx->r4));
    std::uint32_t code = 0;
    switch (lh(rdram, s + sf::action)) {
    case 77: code = 2; break;
    case 7: code = (lhu(rdram, s + sf::handler_flags) & 0x0010u) != 0 ? 16 : 0; break;
    case 88: code = (lw(rdram, s + sf::flag_word) & 0x4u) != 0 ? 1 : 0; break;
    case 109: code = 4; break;
    default: break;
    }
    ctx->r5 = static_cast<std::int64_t>(code);
    set_result32(ctx, code);
}

// v0 = the target slot number +0x0C of slot a0.
void func_800FB740(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, slot_by_number(reg32(ctx->r4)) + sf::faced));
}

// Places the ActorSlot a0 on the ring edge of its side +0x82 (its joint point 1 with the side's
// coordinate at +-265) when +0x60 bit 11 is set: v0 = 1; else nothing and v0 = 0.
void func_800FB76C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    if ((lhu(rdram, a + sf::body_flags) & 0x0800u) == 0) {
        set_result32(ctx, 0);
        return;
    }
    swf(rdram, a + sf::position, lwf(rdram, a + sf::reference_point));
    swf(rdram, a + sf::position[2], lwf(rdram, a + sf::reference_point[2]));
    switch (lh(rdram, a + sf::ring_quarter)) {
    case 0: swf(rdram, a + sf::position[2], ring_side); break;
    case 1: swf(rdram, a + sf::position, ring_side); break;
    case 2: swf(rdram, a + sf::position[2], -ring_side); break;
    case 3: swf(rdram, a + sf::position, -ring_side); break;
    default: break;
    }
    set_result32(ctx, 1);
}

// v0 = the facing test of the ActorSlot a0: 0 for an active member in height class 2 when both
// match words have bit 0x400; else 1 when +0x68 has neither bit 0 nor 6, else its bit 1.
void func_800FB838(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    if ((lw(rdram, match_rule_word) & 0x400u) != 0 && (lw(rdram, match_mode_word) & 0x400u) != 0 &&
        (lbu(rdram, a + sf::control) & 0x08u) != 0 && (lhu(rdram, a + sf::state_flags) & 0x0020u) != 0) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint16_t h = lhu(rdram, a + sf::result_flags);
    set_result32(ctx, (h & 0x41u) == 0 ? 1u : (h >> 1) & 1u);
}

// v0 = 1 when the match is halted (MatchStateFlags bits 0x48, or 0x80175848 bit 0x200 with any
// slot in use), else 0.
void func_800FB8A8(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t halted = 0;
    if ((lhu(rdram, match_state_flags) & 0x0048u) != 0) {
        halted = 1;
    } else if ((lhu(rdram, match::event_bits) & 0x0200u) != 0) {
        for (std::uint32_t k = 0; k < slot_count; ++k) {
            if (lh(rdram, actor_slot(k) + sf::in_use) != -1) {
                halted = 1;
                break;
            }
        }
    }
    set_result32(ctx, halted);
}

// Adds the acting participant's animation length to the opponent's hold counter +0x30 while the
// opponent (ActionContext a0 +0x40) is in action 52 or 53.
void func_800FB90C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t context = reg32(ctx->r4);
    const SlotView a{lw(rdram, context + 0x3C)}, o{lw(rdram, context + 0x40)};
    const std::int16_t action = lh(rdram, o + sf::action);
    if (action == 52 || action == 53) {
        sh(rdram, o + sf::press_counter,
           static_cast<std::uint16_t>(lh(rdram, o + sf::press_counter) +
                                      lbu(rdram, a + (sf::animation_record + animation_field::length))));
    }
}

// v0 = non-zero when the ActorSlot a0 may use the special move a2 against the ActorSlot a1 (or
// 0): 107 for move 107, 1 for an allowed move, else 0.
void func_800FB940(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const auto m = static_cast<std::int32_t>(reg32(ctx->r6));
    if (m == 107) {
        set_result32(ctx, 107);
        return;
    }
    set_result32(ctx, special_move_allowed(rdram, a, b, m) ? 1u : 0u);
}

// Points deduction of the ActorSlot a0 for a hit of kind a1 (0-2) under the points rule: the
// setting's deduction, the sound and +0x68 bit 9 when the points run out, the amount caption,
// and the warning marks of +0x62.
void func_800FBC98(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t kind = reg32(ctx->r5);
    if (!points_rule_active(rdram)) {
        return;
    }
    const std::uint8_t b0 = lbu(rdram, points_setting_0), b1 = lbu(rdram, points_setting_1);
    const auto b2 = static_cast<std::int8_t>(lbu(rdram, points_setting_2));
    if (lbu(rdram, points_deduction_on) != 0) {
        const auto entry = [&](std::uint32_t table, std::int32_t i) {
            return -static_cast<std::int32_t>(
                static_cast<std::int8_t>(lbu(rdram, table + static_cast<std::uint32_t>(i))));
        };
        std::int32_t d = 0;
        if (kind == 1 && b1 >= 1 && b1 <= 3) {
            d = entry(deduction_table_1, b1);
        } else if (kind == 0 && b0 >= 1 && b0 <= 3) {
            d = entry(deduction_table_0, b0);
        } else if (kind == 2 && b2 >= 1 && b2 <= 7) {
            d = entry(deduction_table_2, b2);
        }
        auto points = static_cast<std::int32_t>(lw(rdram, a + sf::points) + static_cast<std::uint32_t>(d));
        sw(rdram, a + sf::points, static_cast<std::uint32_t>(points));
        if (points <= 0) {
            points = 0;
            sw(rdram, a + sf::points, 0);
            call(rdram, ctx, get_function(tvn2::sfx::play_effect_routine), points_sound);
            set16(rdram, a + sf::result_flags, points_out, true);
        }
        if (d != 0 && (lhu(rdram, a + sf::result_flags) & points_out) == 0) {
            const NativeFunction caption = kind == 1 ? func_800EF93C : kind == 2 ? func_800EFA0C : func_800EFADC;
            call(rdram, ctx, caption, static_cast<std::uint32_t>(abs_s32(d)));
        }
        if (b1 >= 1 && b1 <= 3 &&
            static_cast<std::int32_t>(static_cast<std::int8_t>(lbu(rdram, deduction_table_1 + b1))) >= points) {
            set16(rdram, a + sf::handler_flags, warning_low, true);
        }
    }
    if ((kind == 0 && b0 != 0) || (kind == 1 && b1 != 0)) {
        set16(rdram, a + sf::handler_flags, warning_marked, true);
    }
}

// Posts the points warning of the ActorSlot a0 for its +0x62 marks (code 0 both, 2 the low mark
// only, 1 the plain mark only) and clears the marks, under the points rule.
void func_800FBEF8(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    if (!points_rule_active(rdram)) {
        return;
    }
    const std::uint16_t f = lhu(rdram, a + sf::handler_flags) & (warning_low | warning_marked);
    if (f == 0) {
        return;
    }
    const std::uint32_t code = f == (warning_low | warning_marked) ? 0u : f == warning_low ? 2u : 1u;
    call(rdram, ctx, func_800EFBD4, code);
    set16(rdram, a + sf::handler_flags, warning_low | warning_marked, false);
}

// v0 = 0; no effect.
void func_800FBF90(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, 0);
}
