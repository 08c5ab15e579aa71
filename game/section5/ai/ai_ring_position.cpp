// 3D play overlay: the computer's tests of its place in the ring: whether it stands where its
// side of the match wants it, whether to turn to its second target, the distance of a point from
// a ring side, and the default behaviour of a participant in action 1, which picks one of two
// positioning commands or makes its second target its opponent.
#include "ai_decider.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace rp = tvn2::play::ai::ring_position;

// v0 = 1 when the self should turn to its second target: team rules, the second target marked,
// a meter change or a deep partner, and the target's quarter on the wrong side.
void func_8010AA38(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const SlotView s{reg32(ctx->r4)};
    const SlotView t{d.u32(second_actor)};
    if (!d.bit16(s, sf::state_flags, 0x08) || !d.bit8(s, sf::control, 0x08) || !d.type(0x200) || d.rule(0x40)) {
        d.result(0);
        return;
    }
    bool w = false;
    if (!d.bit8(t, sf::marker_bits, 0x18)) {
        d.result(0);
        return;
    }
    const std::int32_t change = d.s16(s, sf::meter1_start) - d.s16(s, sf::meter1);
    if ((change < 0 ? -change : change) > 50) {
        w = d.chance(300);
    } else if (d.s16(s, sf::partner_frames) > 2700 && d.in_use(t) && d.bit16(t, sf::state_flags, 0x50) &&
               static_cast<double>(d.f32(t, sf::reference_point[2])) < d.f64(rp::partner_depth)) {
        w = d.chance(300);
    }
    if (d.self_meter() > 89) {
        d.result(0);
        return;
    }
    const std::int32_t code = d.situation();
    if ((code == 15 || code == 16 || code == 20) && d.chance(500)) {
        d.result(0);
        return;
    }
    const std::uint32_t q = d.c(func_8010D6B4, t);
    const bool wrong = (d.slot_number(t) & 2u) == 0 ? (q & 2u) != 0 : (q & 2u) == 0;
    d.result(w && wrong ? 1 : 0);
}

// v0 = 1 when the self stands off the ring half its side index wants, else 0.
void func_8010ABE4(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::uint32_t n = d.slot_number(d.s);
    if (d.c(func_80149450, n) != 0) {
        d.result(0);
        return;
    }
    const std::int16_t v = d.s16(d.s, sf::ring_quarter);
    const std::uint16_t q = d.u16(d.r, field::self_quarter);
    if (v < 0 || v >= 4) {
        d.result(0);
    } else if (v <= 1) {
        d.result((n & 2u) != 0 && q != 0 ? 1 : 0);
    } else {
        d.result((n & 2u) == 0 && q != 2 ? 1 : 0);
    }
}

// f0 = the distance of point a1 (x at +0, z at +8) from ring side a0; other sides leave f0.
void func_8010DB94(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r5);
    const double x = static_cast<double>(lwf(rdram, p)), z = static_cast<double>(lwf(rdram, p + 8));
    const double far = ldf(rdram, rp::far_side), near = ldf(rdram, rp::near_side);
    switch (reg32(ctx->r4)) {
    case 0: set_fpr_f32(ctx, 0, static_cast<float>(far - z)); break;
    case 1: set_fpr_f32(ctx, 0, static_cast<float>(far - x)); break;
    case 2: set_fpr_f32(ctx, 0, static_cast<float>(near + z)); break;
    case 3: set_fpr_f32(ctx, 0, static_cast<float>(near + x)); break;
    default: break;
    }
}

// The default behaviour of a self in action 1: its second target becomes its opponent when
// waiting and far, or, in stance 0x20, command 81 or 82 by its place.
void func_8010DDB8(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (d.action(d.s) != 1) {
        return;
    }
    if (d.bit8(d.s, sf::control, 0x01) && d.u32(d.s, sf::faced) != d.u32(d.s, sf::pair_mate) &&
        static_cast<double>(d.ground()) > d.f64(rp::target_change)) {
        sw(rdram, d.s + sf::faced, d.u32(d.s, sf::pair_mate));
        return;
    }
    if (!d.bit16(d.s, sf::state_flags, 0x20)) {
        return;
    }
    if (static_cast<double>(d.f32(self_point + 8)) >= d.f64(rp::side_line)) {
        d.set(81);
    } else if ((d.slot_number(d.s) == 2) == (d.u16(d.r, field::self_zone) < 2)) {
        d.set(82);
    }
}
