// What the corner, sequence, strike-angle, ring-axis, run-in, outward-turn and ring-run command
// handlers share on top of Handler: the ring points they measure against (the ring origin, a
// fixed ring point, a point of their own), the zone angles, the axis rule that steers along one
// coordinate of a zone, the edge distance of a point (the retreat away from the opponent is Handler's).
#pragma once

#include "ai_handler.h"

#include "tvn2/play/ai_presses.h"
#include "tvn2/play/ai_run_data.h"
#include "tvn2/play/handlers.h"

#include <cstdint>

namespace tvn2::play::ai {

class Course : public Handler {
public:
    using Handler::Handler;

    // Runs f(p) with p the guest point {x, 0, z, 0} on the stack.
    template <class F> auto at_point(float x, float z, F&& f) const {
        StackFrame frame(ctx, 0x20);
        const std::uint32_t p = frame.at(0x10);
        swf(rdram, p, x);
        sw(rdram, p + 4, 0);
        swf(rdram, p + 8, z);
        sw(rdram, p + 12, 0);
        return f(p);
    }
    // Distance and heading from point a to point b.
    float between(ArgWord a, ArgWord b) const { return measure(a, b).distance; }
    std::int32_t heading_to_opponent() const { return measure(self_point, opponent_point).heading; }

    std::int32_t zone_angle(std::uint32_t z) const { return s32(side_heading_table_b + 4u * (z & 3u)); }
    std::uint16_t main_direction(std::uint32_t z) const { return u16(main_buttons + 2u * (z & 3u)); }
    std::uint16_t side_direction(std::uint32_t q) const { return u16(side_buttons + 2u * (q & 3u)); }
    std::uint16_t opponent_quarter() const { return u16(r, field::opponent_quarter); }
    std::uint16_t self_quarter() const { return u16(r, field::self_quarter); }
    float point_distance(std::uint32_t i) const { return f32(r, field::point_distances + 4u * (i & 3u)); }
    std::uint32_t self_directions() const { return u32(s, press_field::directions); }
    std::uint32_t opponent_directions() const { return u32(o, press_field::directions); }
    std::uint16_t self_flags() const { return u16(s, slot_field::state_flags); }
    std::uint16_t opponent_flags() const { return u16(o, slot_field::state_flags); }
    bool opponent_in_hold() const { return rule(0x10000u) && action(o) == 49; }

    // The axis rule on zone z (1 and 3 steer on z, 0 and 2 on x): toward the opponent's coordinate,
    // or away from it. A zone above 3 has no axis: 0, no steering.
    std::uint16_t toward_on(std::uint32_t z) const { return z > 3 ? 0 : axis(z & 1u, false); }
    std::uint16_t away_on(std::uint32_t z) const { return z > 3 ? 0 : axis(z & 1u, true); }
    std::uint16_t axis(std::uint32_t on_z, bool away) const {
        const bool greater = on_z != 0 ? self_z() > opponent_z() : self_x() > opponent_x();
        if (on_z != 0) {
            return (greater != away) ? pad::down : pad::up;
        }
        return (greater != away) ? pad::left : pad::right;
    }
    // |self - opponent| on the z axis (on_z) or the x axis.
    float gap_on(bool on_z) const {
        const float d = on_z ? self_z() - opponent_z() : self_x() - opponent_x();
        return call_f12(rdram, ctx, func_8013F4B4, d);
    }

    // The 8-direction from the ring origin to the self, and the self's distance from it.
    std::uint32_t outward() const {
        return at_point(0.0f, 0.0f, [&](std::uint32_t p) { return direction(p, self_point); });
    }
    float from_origin() const {
        return at_point(0.0f, 0.0f, [&](std::uint32_t p) { return between(p, self_point); });
    }
};

// q / v for a speed v, 0 for a speed of 0 or below (or not a number), where the quotient would
// make no time at all.
inline double per_speed(double q, float v) {
    return v > 0.0f ? q / static_cast<double>(v) : 0.0;
}

} // namespace tvn2::play::ai
