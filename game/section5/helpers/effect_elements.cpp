// 3D play overlay: the four effect elements, objects that belong to no participant's model: an
// object carried, dropped (it falls, spins and settles flat) and handed over, or an effect that
// flies from one participant toward another. Their game-side records are moved once per frame
// and handed to the main segment's element service, which draws them; also the packing of the
// records for the per-frame history, the point of a held element, and the handler that fetches
// an object.
//
// The element service's point count is a signed byte of a record that holds four points: it
// is clamped to 0-4, and with no point the held element's point is the holder's joint point 1.
#include "../play_math.h"
#include "tvn2/arena.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"

#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace ef = tvn2::play::element_field;
namespace ec = tvn2::play::element_constant;
namespace xf = tvn2::play::context_field;

namespace {

constexpr std::uint16_t tumbling = 0x01, flying_8 = 0x02, flying_7 = 0x04, raised = 0x08, touched = 0x10;
constexpr std::uint32_t carries = 0x01, small_kind = 0x02;

std::uint32_t element(std::uint32_t i) {
    return effect_elements + effect_element_size * i;
}
std::uint32_t service(std::uint32_t i) {
    return tvn2::prop_records + element_service_size * i;
}
std::uint32_t sext16(std::int16_t v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}
std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

void release(std::uint8_t* rdram, std::uint32_t e) {
    sw(rdram, e + ef::kind, 0xFFFFFFFFu);
    sw(rdram, e + ef::shown, 0xFFFFFFFFu);
    sw(rdram, e + ef::holder, 0xFFFFFFFFu);
    sh(rdram, e + ef::motion, 0);
}

void hand_to_service(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t i) {
    const std::uint32_t e = element(i);
    call(rdram, ctx, func_80021D94, i, sext16(lh(rdram, e + 0x0A)), sext16(lh(rdram, e + 0x06)), e + ef::block);
}

std::uint32_t draw(std::uint8_t* rdram, GuestContext* ctx) {
    return call(rdram, ctx, func_8014088C);
}

void set_animation(std::uint8_t* rdram, GuestContext* ctx, SlotView p, std::uint32_t id, std::uint32_t mode) {
    call(rdram, ctx, func_80140BC0, p, id, mode);
}

} // namespace

// Releases all four elements and zeroes their rest counters, positions and angles.
void func_80150580(std::uint8_t* rdram, GuestContext*) {
    for (std::uint32_t i = 0; i < effect_element_count; ++i) {
        const std::uint32_t e = element(i);
        release(rdram, e);
        for (std::uint32_t w = ef::rest; w <= ef::angle4; w += 4) {
            if (w != ef::motion) {
                sw(rdram, e + w, 0);
            }
        }
    }
}

// Gives the ActorSlot a0 a new carried element (a1 0x02 shows it at once, 0x04 takes the kind
// from the profile's byte 8 only). v0 = 1 when one was started, 0 when none was free.
void func_801505D8(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const std::uint32_t flags = reg32(ctx->r5);
    const std::uint32_t profile = lw(rdram, s + sf::profile);
    if ((flags & 0x04u) != 0 && lbu(rdram, profile + 8) == 0) {
        set_result32(ctx, 0);
        return;
    }
    StackFrame frame(ctx, 0x20);
    const auto i = s32(call(rdram, ctx, func_80151554));
    if (i == -1) {
        set_result32(ctx, 0);
        return;
    }
    sb(rdram, s + sf::carrying, static_cast<std::uint8_t>(lbu(rdram, s + sf::carrying) | carries));
    sw(rdram, s + sf::element_index, static_cast<std::uint32_t>(i));
    std::int8_t k = 0;
    if ((flags & 0x04u) != 0) {
        k = static_cast<std::int8_t>(lbu(rdram, kinds_by_profile + lbu(rdram, profile + 8) - 1u));
    } else if (lbu(rdram, profile + 9) != 0 && call(rdram, ctx, func_801408D8, 800) != 0) {
        k = static_cast<std::int8_t>(lbu(rdram, kinds_by_style + lbu(rdram, profile + 9)));
    } else {
        k = static_cast<std::int8_t>(lbu(rdram, kinds_random + draw(rdram, ctx) % 7u));
    }
    const std::uint32_t e = element(static_cast<std::uint32_t>(i));
    sw(rdram, e + ef::kind, static_cast<std::uint32_t>(static_cast<std::int32_t>(k)));
    if (k < 5) {
        sb(rdram, s + sf::carrying, static_cast<std::uint8_t>(lbu(rdram, s + sf::carrying) | small_kind));
    }
    sw(rdram, e + ef::holder, sext16(lh(rdram, s + sf::slot_number)));
    if ((flags & 0x02u) != 0) {
        sw(rdram, e + ef::shown, static_cast<std::uint32_t>(static_cast<std::int32_t>(k)));
    }
    set_result32(ctx, 1);
}

// Per-frame motion of the four elements: tumbling ones fall, spin and settle flat, and are
// released 21 frames after they lie flat; flying ones travel along their fourth angle.
void func_80150738(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const std::uint32_t offset = frame.at(0x18);
    for (std::uint32_t i = 0; i < effect_element_count; ++i) {
        const std::uint32_t e = element(i);
        if (lhu(rdram, e + ef::motion) == 0) {
            continue;
        }
        const std::uint32_t x = e + ef::block, y = x + 4, z = x + 8;
        if ((lhu(rdram, e + ef::motion) & tumbling) != 0) {
            sw(rdram, e + ef::angle4,
               call(rdram, ctx, func_8013F500, lw(rdram, e + ef::angle4),
                    static_cast<std::uint32_t>(trunc_s32(lwf(rdram, e + ef::speed_change)))));
            swf(rdram, y, lwf(rdram, y) + lwf(rdram, e + ef::rise));
            swf(rdram, e + ef::rise, lwf(rdram, e + ef::rise) + lwf(rdram, e + ef::rise_change));
            const float floor = (lhu(rdram, e + ef::motion) & raised) != 0 ? 94.0f : 4.0f;
            if (floor > lwf(rdram, y)) {
                sh(rdram, e + ef::motion, static_cast<std::uint16_t>(lhu(rdram, e + ef::motion) | touched));
                swf(rdram, y, floor);
                swf(rdram, e + ef::rise, -1.0f);
                const auto settled = [&](std::uint32_t at) {
                    const std::int32_t v = s32(lw(rdram, at));
                    return v == 0 || v == 2048;
                };
                if (!settled(e + ef::angle1) || !settled(e + ef::angle3)) {
                    for (const std::uint32_t at : {e + ef::angle1, e + ef::angle3}) {
                        const std::uint32_t target =
                            s32(call(rdram, ctx, func_8013F4A0, lw(rdram, at))) >= 1024 ? 2048u : 0u;
                        call(rdram, ctx, func_8013F5E4, at, target, 113);
                    }
                } else {
                    const std::int32_t rest = s32(lw(rdram, e + ef::rest));
                    if (rest > 20) {
                        release(rdram, e);
                    } else if (rest < 15) {
                        const float spin = lwf(rdram, e + ef::speed_change);
                        swf(rdram, e + ef::speed_change, spin - spin / static_cast<float>(15 - rest));
                    }
                    sw(rdram, e + ef::rest, static_cast<std::uint32_t>(rest + 1));
                }
            }
        }
        if ((lhu(rdram, e + ef::motion) & (flying_8 | flying_7)) != 0) {
            call(rdram, ctx, func_8013F7B8, lw(rdram, e + ef::angle4), lw(rdram, e + ef::speed), offset);
            swf(rdram, x, lwf(rdram, x) + lwf(rdram, offset));
            swf(rdram, z, lwf(rdram, z) + lwf(rdram, offset + 8));
            swf(rdram, e + ef::speed, lwf(rdram, e + ef::speed) + lwf(rdram, e + ef::speed_change));
            swf(rdram, y, lwf(rdram, y) + lwf(rdram, e + ef::rise));
            const double c0 = ldf(rdram, ec::c0);
            if (static_cast<double>(lwf(rdram, e + ef::speed)) <= c0) {
                swf(rdram, e + ef::speed, 1.0f);
            }
            swf(rdram, e + ef::rise, lwf(rdram, e + ef::rise) + lwf(rdram, e + ef::rise_change));
            if (static_cast<double>(lwf(rdram, e + ef::rise)) <= c0) {
                swf(rdram, e + ef::rise, 1.0f);
            }
        }
    }
}

// Drops the element the ActorSlot a0 holds, if any: the service detaches it at its last carried
// place, and it starts to tumble from there.
void func_801509CC(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const std::uint8_t carrying = lbu(rdram, s + sf::carrying);
    if ((carrying & carries) == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t i = lw(rdram, s + sf::element_index);
    sb(rdram, s + sf::carrying, static_cast<std::uint8_t>(carrying & ~(carries | small_kind)));
    const std::uint32_t e = element(i);
    sw(rdram, e + ef::holder, 0xFFFFFFFFu);
    call(rdram, ctx, func_80021D94, sext16(static_cast<std::int16_t>(i)), 0xFFFFFFFFu, sext16(lh(rdram, e + 0x06)),
         e + ef::block);
    const bool high = (lhu(rdram, s + sf::state_flags) & 0x48u) != 0;
    sh(rdram, e + ef::motion, static_cast<std::uint16_t>(lhu(rdram, e + ef::motion) | (high ? 0x09u : 0x01u)));
    std::uint32_t r = draw(rdram, ctx);
    swf(rdram, e + ef::rise_change, -1.75f);
    swf(rdram, e + ef::rise,
        static_cast<float>((static_cast<double>(r % 7u) + ldf(rdram, ec::c1)) - ldf(rdram, ec::c2)));
    r = draw(rdram, ctx);
    const float xv = static_cast<float>(static_cast<double>(r % 40u) - ldf(rdram, ec::c3));
    const float yv =
        static_cast<float>(static_cast<double>(xv) + (xv < 0.0f ? ldf(rdram, ec::c5) : ldf(rdram, ec::c4)));
    swf(rdram, e + ef::speed_change, static_cast<float>(ldf(rdram, ec::c6) * static_cast<double>(yv)));
    sw(rdram, e + ef::rest, 0);
}

// Per-frame hand-over of the four elements to the element service; a flying element whose
// animation has ended is released first (and handed over as free).
void func_80150B6C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t i = 0; i < effect_element_count; ++i) {
        const std::uint32_t e = element(i);
        const std::int32_t shown = s32(lw(rdram, e + ef::shown));
        if ((shown == 7 || shown == 8) && lbu(rdram, service(i)) == 1) {
            release(rdram, e);
        }
        hand_to_service(rdram, ctx, i);
    }
}

// Packs the four elements into 12-byte entries at a0: holder, shown kind, position scaled by
// K1 as s16, and the four angles scaled by K2 as bytes.
void func_80150C28(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t out = reg32(ctx->r4);
    const double k1 = ldf(rdram, ec::k1), k2 = ldf(rdram, ec::k2);
    for (std::uint32_t i = 0; i < effect_element_count; ++i) {
        const std::uint32_t e = element(i), o = out + 12u * i;
        sb(rdram, o, static_cast<std::uint8_t>(lw(rdram, e + ef::holder)));
        sb(rdram, o + 1, static_cast<std::uint8_t>(lw(rdram, e + ef::shown)));
        for (std::uint32_t c = 0; c < 3; ++c) {
            const std::int32_t v = trunc_s32(static_cast<double>(lwf(rdram, e + ef::block + 4u * c)) * k1);
            sb(rdram, o + 2 + 2 * c, static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> 8));
            sb(rdram, o + 3 + 2 * c, static_cast<std::uint8_t>(v));
        }
        for (std::uint32_t c = 0; c < 4; ++c) {
            const std::int32_t v = trunc_s32(static_cast<double>(s32(lw(rdram, e + ef::angle1 + 4u * c))) * k2);
            sb(rdram, o + 8 + c, static_cast<std::uint8_t>(v));
        }
    }
}

// Hands the element of the ActorSlot a1 (giver) to a0 (receiver).
void func_80150D3C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView r{reg32(ctx->r4)}, g{reg32(ctx->r5)};
    const std::uint32_t i = lw(rdram, g + sf::element_index);
    sw(rdram, r + sf::element_index, i);
    sw(rdram, element(i) + ef::holder, sext16(lh(rdram, r + sf::slot_number)));
    sb(rdram, r + sf::carrying,
       static_cast<std::uint8_t>(lbu(rdram, r + sf::carrying) | (lbu(rdram, g + sf::carrying) & 3u)));
    sb(rdram, g + sf::carrying, static_cast<std::uint8_t>(lbu(rdram, g + sf::carrying) & 0xFCu));
}

// The point a1 of the element held by the ActorSlot a0 between its nearest and farthest points
// from a0's joint point 1; f0 = K3 x the distance between those two points.
void func_80150D7C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const std::uint32_t out = reg32(ctx->r5);
    StackFrame frame(ctx, 0x48);
    const std::uint32_t p = frame.at(0x18), near = frame.at(0x28), far = frame.at(0x38);
    const std::uint32_t i = lw(rdram, s + sf::element_index);
    std::int32_t n = static_cast<std::int8_t>(lbu(rdram, service(i) + 1));
    n = n < 0 ? 0 : (n > element_point_capacity ? element_point_capacity : n);
    for (std::uint32_t c = 0; c < 12; c += 4) {
        sw(rdram, near + c, lw(rdram, s + sf::reference_point[c / 4]));
        sw(rdram, far + c, lw(rdram, s + sf::reference_point[c / 4]));
    }
    float nearest = 1000.0f, farthest = 0.0f;
    for (std::int32_t j = 0; j < n; ++j) {
        const std::uint32_t q = service(i) + element_points + 12u * static_cast<std::uint32_t>(j);
        swf(rdram, p, -lwf(rdram, q));
        sw(rdram, p + 4, lw(rdram, q + 4));
        sw(rdram, p + 8, lw(rdram, q + 8));
        const float d = call_f0(rdram, ctx, func_8013F880, s + sf::reference_point, p, 0);
        if (d < nearest) {
            nearest = d;
            for (std::uint32_t c = 0; c < 12; c += 4) {
                sw(rdram, near + c, lw(rdram, p + c));
            }
        }
        if (d > farthest) {
            farthest = d;
            for (std::uint32_t c = 0; c < 12; c += 4) {
                sw(rdram, far + c, lw(rdram, p + c));
            }
        }
    }
    const double k3 = ldf(rdram, ec::k3);
    for (std::uint32_t c = 0; c < 12; c += 4) {
        const float a = lwf(rdram, near + c), b = lwf(rdram, far + c);
        swf(rdram, out + c, static_cast<float>(static_cast<double>(a) + k3 * static_cast<double>(b - a)));
    }
    const float d = call_f0(rdram, ctx, func_8013F880, near, far, 0);
    set_fpr_f32(ctx, 0, static_cast<float>(k3 * static_cast<double>(d)));
}

// Starts a flying element from the ActorSlot a0 toward a1 on the effect frame of a0's
// animation, unless a2 is not 0. v0 = 1 when started, else 0.
void func_80151148(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)}, t{reg32(ctx->r5)};
    const std::uint32_t suppress = reg32(ctx->r6);
    const std::uint8_t kind = lbu(rdram, s + sf::effect_kind);
    if (suppress != 0 || kind == 0 ||
        lh(rdram, s + sf::frame) != static_cast<std::int16_t>(lbu(rdram, s + sf::effect_frame))) {
        set_result32(ctx, 0);
        return;
    }
    StackFrame frame(ctx, 0x48);
    const auto i = s32(call(rdram, ctx, func_80151554));
    if (i == -1) {
        set_result32(ctx, 0);
        return;
    }
    sw(rdram, s + sf::element_index, static_cast<std::uint32_t>(i));
    const std::uint32_t e = element(static_cast<std::uint32_t>(i));
    sw(rdram, e + ef::kind, kind == 1 ? 8u : 7u);
    sh(rdram, e + ef::motion, kind == 1 ? flying_8 : flying_7);
    sw(rdram, e + ef::holder, 0xFFFFFFFFu);
    sw(rdram, e + ef::shown, lw(rdram, e + ef::kind));
    const std::uint32_t offset = frame.at(0x18), point = frame.at(0x28), record = frame.at(0x38);
    swf(rdram, offset, 0.0f);
    swf(rdram, offset + 4, 0.0f);
    swf(rdram, offset + 8, 20.0f);
    call(rdram, ctx, func_8013FE30, joint_point(s, 4), offset, lw(rdram, s + sf::heading), point);
    sw(rdram, e + ef::block, lw(rdram, point));
    sw(rdram, e + ef::block + 8, lw(rdram, point + 8));
    const float sy = lwf(rdram, s + sf::look_point[1]), ty = lwf(rdram, t + sf::look_point[1]);
    swf(rdram, e + ef::block + 4, static_cast<float>(ldf(rdram, ec::c7) * static_cast<double>(sy + ty)));
    const float d = call_f0(rdram, ctx, func_8013F880, s + sf::look_point, t + sf::look_point, record);
    sw(rdram, e + ef::angle4, lw(rdram, record + 12));
    swf(rdram, e + ef::speed, static_cast<float>(ldf(rdram, ec::c8) * static_cast<double>(d)));
    swf(rdram, e + ef::speed_change, static_cast<float>(-ldf(rdram, ec::c9) * static_cast<double>(d)));
    swf(rdram, e + ef::rise, static_cast<float>(ldf(rdram, ec::c10) * static_cast<double>(ty - sy)));
    swf(rdram, e + ef::rise_change, 0.0f);
    sb(rdram, service(static_cast<std::uint32_t>(i)), 0);
    set_result32(ctx, 1);
}

// Seven frames after the effect frame of the ActorSlot a0's animation, rewrites the image of
// the ActorSlot a1 from the entry of a0's last element.
void func_80151308(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)}, t{reg32(ctx->r5)};
    if (lbu(rdram, s + sf::effect_kind) == 0 ||
        lh(rdram, s + sf::frame) != static_cast<std::int32_t>(lbu(rdram, s + sf::effect_frame)) + 7) {
        return;
    }
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80014658, sext16(lh(rdram, t + sf::slot_number)),
         sext16(lh(rdram, s + sf::element_index_low)));
}

// Handler of the action that fetches an object from the ring side (phases 0-3).
void func_8015134C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const SlotView p{lw(rdram, k + xf::actor)};
    StackFrame frame(ctx, 0x20);
    const auto mark = [&] {
        sh(rdram, p + sf::state_flags, static_cast<std::uint16_t>(lhu(rdram, p + sf::state_flags) | 1u));
    };
    const bool high = (lhu(rdram, p + sf::state_flags) & 0x40u) != 0;
    switch (lh(rdram, p + sf::phase)) {
    case 0:
        mark();
        call(rdram, ctx, func_801509CC, p);
        set_animation(rdram, ctx, p, call(rdram, ctx, func_8014173C, k, 1, 0), 2);
        call(rdram, ctx, func_80145840, p, 0, 0);
        sh(rdram, p + sf::phase, 1);
        [[fallthrough]];
    case 1:
        mark();
        if (call(rdram, ctx, func_80146C28, p, 0) != 0) {
            set_animation(rdram, ctx, p, (lhu(rdram, p + sf::state_flags) & 0x40u) != 0 ? 8251 : 7773, 2);
            if (lbu(rdram, lw(rdram, p + sf::profile) + 6) != 0 && call(rdram, ctx, func_80126050, p, 0, 11) != 0) {
                call(rdram, ctx, func_801505D8, p, 1);
            }
            sh(rdram, p + sf::phase, 2);
        }
        break;
    case 2:
        if (lh(rdram, p + sf::frames_left) <= 0) {
            const std::uint8_t c = lbu(rdram, p + sf::carrying);
            std::uint32_t id = high ? 8254 : 7774;
            if ((c & carries) != 0) {
                const std::uint32_t e = element(lw(rdram, p + sf::element_index));
                sw(rdram, e + ef::shown, lw(rdram, e + ef::kind));
                id = (c & small_kind) != 0 ? (high ? 8252 : 7776) : (high ? 8253 : 7775);
            }
            set_animation(rdram, ctx, p, id, 1);
            sh(rdram, p + sf::phase, 3);
        }
        break;
    case 3:
        if (lh(rdram, p + sf::frames_left) <= 0) {
            call(rdram, ctx, func_8014133C, p);
            call(rdram, ctx, func_800F8F34, p, 1);
        }
        break;
    default: break;
    }
}

// v0 = the first free element, or -1 when the elements in use are not fewer than the
// participants in use.
void func_80151554(std::uint8_t* rdram, GuestContext* ctx) {
    std::int32_t in_use = 0;
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        if (lh(rdram, actor_slot(k) + sf::in_use) != -1) {
            ++in_use;
        }
    }
    std::int32_t free = 0, first = -1;
    for (std::uint32_t i = 0; i < effect_element_count; ++i) {
        if (s32(lw(rdram, element(i) + ef::kind)) == -1) {
            if (first == -1) {
                first = static_cast<std::int32_t>(i);
            }
            ++free;
        }
    }
    set_result32(ctx, free > 4 - in_use ? static_cast<std::uint32_t>(first) : 0xFFFFFFFFu);
}
