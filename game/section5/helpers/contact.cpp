// 3D play overlay: body contact and push between participants. The core finds the participants
// whose body ellipses overlap the acting one (nearest first, from its target scan) and, in modes
// 1 and 2, pushes it out of every overlap; the wrappers fix some of its arguments, gate it by
// the action frame or an action's entry of the push table, or probe a move without keeping it.
#include "../play_math.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/ring_motion.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace scn = tvn2::play::scan_field;

namespace {

constexpr std::uint32_t scan_size = 4 * scan_entry;

std::uint32_t contact(std::uint8_t* rdram, GuestContext* ctx, SlotView a, float divisor, std::uint32_t mask,
                      std::int32_t ignore, std::uint32_t mode) {
    mask &= 0xFFFFu;
    if (mask == 0) {
        mask = 0x0F00;
    }
    const bool push_x = (mask & 0x0300u) != 0, push_z = (mask & 0x0C00u) != 0;
    StackFrame frame(ctx, 0x30 + scan_size + 0x20);
    const std::uint32_t scan = frame.at(0x30);
    const std::uint32_t offset = frame.at(0x30 + scan_size);
    call(rdram, ctx, func_800F98C4, a, scan);
    std::int32_t result = -1;
    const double margin = ldf(rdram, contact_margin);
    const double marker = ldf(rdram, no_contact_marker);
    for (std::uint32_t e = 0; e < 4; ++e) {
        const std::uint32_t entry = scan + scan_entry * e;
        const auto o_slot = static_cast<std::int32_t>(lw(rdram, entry));
        if (o_slot == -1 || o_slot == ignore) {
            continue;
        }
        const RecordAt<ActorSlot> o = actor_slot(static_cast<std::uint32_t>(o_slot) & 3u);
        const float ra =
            call_f0(rdram, ctx, func_8013FEF0, scan + scanner_ellipse, entry + scn::ellipse + ellipse_field::centre);
        const float ro =
            call_f0(rdram, ctx, func_8013FEF0, entry + scn::ellipse, scan + scanner_ellipse + ellipse_field::centre);
        float sum = ra + ro;
        if ((lhu(rdram, o + sf::state_flags) & 0x0200u) != 0 ||
            ((lhu(rdram, o + sf::body_flags) & 0x6000u) == 0x2000u && call(rdram, ctx, func_80141490, o) != 0)) {
            sum = static_cast<float>(static_cast<double>(sum) + margin);
        }
        const float distance = lwf(rdram, entry + scn::distance);
        const float overlap = sum >= distance ? sum - distance : -1.0f;
        if (static_cast<double>(overlap) == marker) {
            continue;
        }
        if (mode == 1 || mode == 2) {
            const auto h = static_cast<std::int32_t>(lw(rdram, entry + scn::heading));
            std::int32_t angle = h;
            if (mode == 1) {
                const std::int32_t own = static_cast<std::int32_t>(lw(rdram, a + sf::heading));
                if (abs_s32(angle_difference(own, h)) < 512) {
                    angle = own;
                }
            } else if ((lbu(rdram, o + sf::control) & 0x08u) == 0) {
                angle = wrap_angle(static_cast<std::uint32_t>(h) - 512u);
            }
            const std::int32_t push = wrap_angle(static_cast<std::uint32_t>(angle) + 2048u);
            call(rdram, ctx, func_8013F7B8, static_cast<std::uint32_t>(push), bits_of(overlap), offset);
            const float x = push_x ? lwf(rdram, offset) / divisor : 0.0f;
            const float z = push_z ? lwf(rdram, offset + 8) / divisor : 0.0f;
            swf(rdram, offset, x);
            swf(rdram, offset + 4, 0.0f);
            swf(rdram, offset + 8, z);
            call(rdram, ctx, func_80142C74, a, offset);
        }
        if (result == -1) {
            result = o_slot;
        }
    }
    return static_cast<std::uint32_t>(result);
}

float divisor_at(const std::uint8_t* rdram, std::int32_t index) {
    return lwf(rdram, push_divisor_table + 4u * static_cast<std::uint32_t>(index));
}

// The frame gate and push of the acting participant (context +0x3C) against the opponent
// (+0x40) for the compared action id, divisor index (-1 none) and frame mask.
std::uint32_t gated_push(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t context, std::int32_t compared,
                         std::int32_t index, std::uint32_t frame_mask) {
    const SlotView a{lw(rdram, context + 0x3C)}, b{lw(rdram, context + 0x40)};
    const std::int16_t f = lh(rdram, a + sf::phase);
    const std::uint32_t bit = f <= 0 ? 1u : (f < 16 ? 1u << f : 0u);
    if ((frame_mask & 0xFFFFu & bit) == 0) {
        return 0;
    }
    const auto set_lock = [&] {
        sh(rdram, a + sf::body_flags, static_cast<std::uint16_t>(lhu(rdram, a + sf::body_flags) | 0x2000u));
    };
    if (b.address() != 0 && lh(rdram, b + sf::action) == compared &&
        lh(rdram, a + sf::frame) <=
            static_cast<std::int16_t>(lbu(rdram, a + (sf::animation_record + animation_field::mark_11)))) {
        set_lock();
        return lhu(rdram, a + sf::body_flags);
    }
    if (call(rdram, ctx, func_80141490, a) != 0) {
        set_lock();
    }
    if (index == -1) {
        return static_cast<std::uint32_t>(-4);
    }
    return contact(rdram, ctx, a, divisor_at(rdram, index), 0, -1, 1);
}

float f32_arg(std::uint32_t bits) {
    return f32_from_bits(bits);
}

} // namespace

// v0 = the slot that the ActorSlot a0 would overlap after moving by the offset a1 (four words,
// or none when 0), ignoring slot a2, or -1. a0 is moved there and back again.
void func_8013E35C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t from = reg32(ctx->r5);
    const auto ignore = static_cast<std::int32_t>(reg32(ctx->r6));
    StackFrame frame(ctx, 0x38);
    const std::uint32_t offset = frame.at(0x18);
    for (std::uint32_t w = 0; w < 16; w += 4) {
        sw(rdram, offset + w, from != 0 ? lw(rdram, from + w) : 0u);
    }
    call(rdram, ctx, func_80142BE0, a, offset);
    const std::uint32_t result = contact(rdram, ctx, a, 0.0f, 0, ignore, 0);
    swf(rdram, offset, -lwf(rdram, offset));
    swf(rdram, offset + 8, -lwf(rdram, offset + 8));
    call(rdram, ctx, func_80142BE0, a, offset);
    set_result32(ctx, result);
}

// Contact push of a0 with the divisor a1 (f32 bits), mode 1.
void func_8013E40C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, contact(rdram, ctx, SlotView{reg32(ctx->r4)}, f32_arg(reg32(ctx->r5)), 0, -1, 1));
}

// Contact push of a0 ignoring slot a1, divisor a2, mode 1.
void func_8013E434(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, contact(rdram, ctx, SlotView{reg32(ctx->r4)}, f32_arg(reg32(ctx->r6)), 0,
                              static_cast<std::int32_t>(reg32(ctx->r5)), 1));
}

// Contact push of a0 with the direction mask a1, divisor a2, mode 1.
void func_8013E460(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, contact(rdram, ctx, SlotView{reg32(ctx->r4)}, f32_arg(reg32(ctx->r6)), reg32(ctx->r5), -1, 1));
}

// Contact push of a0 with the direction mask a1, ignoring slot a2, divisor a3, mode 1.
void func_8013E490(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, contact(rdram, ctx, SlotView{reg32(ctx->r4)}, f32_arg(reg32(ctx->r7)), reg32(ctx->r5),
                              static_cast<std::int32_t>(reg32(ctx->r6)), 1));
}

// Contact push of a0 with the divisor a1, mode 2 (away from the other, turned aside).
void func_8013E4C0(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, contact(rdram, ctx, SlotView{reg32(ctx->r4)}, f32_arg(reg32(ctx->r5)), 0, -1, 2));
}

// Contact push of a0 by its animation frame: divisor 4.0 past the record's mark +0x09 (a
// posture of 2 or 18-47 then also sets +0x60 bits 13 and 14), else 2.0.
void func_8013E4E8(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    float divisor = 2.0f;
    if (lh(rdram, a + sf::frame) > static_cast<std::int16_t>(lbu(rdram, a + sf::window_last))) {
        divisor = 4.0f;
        const std::uint8_t posture = lbu(rdram, a + (sf::animation_record + animation_field::posture));
        if (posture == 2 || (posture >= 18 && posture <= 47)) {
            sh(rdram, a + sf::body_flags, static_cast<std::uint16_t>(lhu(rdram, a + sf::body_flags) | 0x6000u));
        }
    }
    set_result32(ctx, contact(rdram, ctx, a, divisor, 0, -1, 1));
}

// Frame-gated push of the ActionContext a0's participant: a1 the opponent's action id that
// locks instead, a2 the divisor index (-1 none: v0 = -4), a3 the frame mask (frames 0-15). v0 =
// 0 when the gate is shut.
void func_8013E56C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, gated_push(rdram, ctx, reg32(ctx->r4), static_cast<std::int32_t>(reg32(ctx->r5)),
                                 static_cast<std::int32_t>(reg32(ctx->r6)), reg32(ctx->r7)));
}

// The frame-gated push driven by the participant's entry of ActionPushTable; nothing (v0 = 0)
// while +0x62 bit 9 is set.
void func_8013E660(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t context = reg32(ctx->r4);
    const SlotView a{lw(rdram, context + 0x3C)};
    set_result32(ctx, 0);
    if ((lhu(rdram, a + sf::handler_flags) & 0x0200u) != 0) {
        return;
    }
    const std::int16_t action = lh(rdram, a + sf::action);
    const std::uint16_t e = lhu(rdram, action_push_table + 2u * static_cast<std::uint32_t>(action));
    const std::int32_t index = (e & 0x1000u) != 0 ? 1 : (e & 0x2000u) != 0 ? 3 : -1;
    const std::int32_t compared = (e & 0x4000u) != 0 ? action + 1 : (e & 0x8000u) != 0 ? action - 1 : -1;
    set_result32(ctx, gated_push(rdram, ctx, context, compared, index, e & 0x0FFFu));
}

// v0 = the slot of the participant nearest to the ActorSlot a0 whose body overlaps it, or -1;
// a1 the divisor (f32 bits), a2 the direction mask (0x0300 x, 0x0C00 z, 0 both), a3 a slot to
// ignore (-1 none), stack word sp+0x10 the mode: 0 tests, 1 pushes straight back when a0 faces
// the other within 511 units and else away from it, 2 pushes away turned by -512 unless the
// other is its pair's active member.
void func_8013E7AC(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, contact(rdram, ctx, SlotView{reg32(ctx->r4)}, f32_arg(reg32(ctx->r5)), reg32(ctx->r6),
                              static_cast<std::int32_t>(reg32(ctx->r7)), arg(rdram, ctx, 4)));
}
