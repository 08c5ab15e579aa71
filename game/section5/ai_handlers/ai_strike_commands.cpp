// 3D play overlay: the computer participants' strike commands. Four handlers close in and
// strike: they prepare a move (buttons, and for three a reach), press C-down, follow the self's
// situations, and on the self's action frame 2 choose an early strike, the prepared move, a
// random strike or the hand-over to command 132 (the range strike, in three variants). Two twin
// handlers first walk along a ring axis until level with the opponent (sideways first when the
// room toward the edge is short), dash, and end in the range strike. The direction function
// names the ring side or point that the heading to the opponent points to.
#include "ai_handler.h"

#include "tvn2/play/ai_command_data.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace df = tvn2::play::ai::definition_field;

namespace {

constexpr std::int32_t hand_over_command = 132;

// One variant of the range strike: 1 presses A in reach, 2 the prepared move unless the
// opponent guards, 3 the prepared move; variants 2 and 3 measure reach with the handler's word.
struct Strike {
    int variant;
    std::uint32_t close, reach;
    std::uint32_t reach_word = 0;
    bool dpad_early = false; // the early strike presses the four directions when carrying
};

// A failed chance of skill hands over; otherwise a draw gives R, L or the hand-over.
void strike_draw(const Handler& h) {
    if (!h.chance(h.skill())) {
        h.set(hand_over_command);
        return;
    }
    const std::int32_t d = h.draw();
    if (d < 200) {
        h.hold(pad::r);
    } else if (d < 600) {
        h.hold(pad::l);
    } else {
        h.set(hand_over_command);
    }
}

void range_strike(const Handler& h, const Strike& k) {
    const std::int32_t own = h.own();
    if (own == 4) {
        h.set(hand_over_command);
        return;
    }
    const bool waits = own == 5 || (own == 8 && k.variant != 1) || (own == 11 && k.variant != 2);
    if (waits) {
        return;
    }
    if (own != 2) {
        h.end();
        return;
    }
    if (h.frame_of(h.s) != 2) {
        return;
    }
    if (h.near_distance() < h.f64(k.close) && h.chance(h.skill()) && (h.situation() == 8 || h.situation() == 11)) {
        if (k.dpad_early && h.bit8(h.s, sf::carrying, 0x01)) {
            h.press(pad::all_directions);
        } else {
            h.hold(pad::l);
        }
        return;
    }
    const double distance = h.ground();
    if (k.variant == 1) {
        if (distance < h.f64(k.reach)) {
            if ((h.u16(h.o, sf::state_flags) & 0x03u) == 0 && h.situation() != 15) {
                h.hold(pad::a);
            } else {
                strike_draw(h);
            }
        }
        return;
    }
    if (static_cast<double>(h.f32(k.reach_word)) + h.f64(k.reach) > distance) {
        if (k.variant == 2 && (h.u16(h.o, sf::state_flags) & 0x05u) != 0) {
            strike_draw(h);
        } else {
            h.hold(h.prepared());
        }
    }
}

// Steps through situation 2, then 4, to the next phase: `first` waits in 2 and moves on at 4,
// the other waits in 4 and moves on at 2; any other situation ends.
void follow(const Handler& h, bool first) {
    const std::int32_t wait = first ? 2 : 4, next = first ? 4 : 2;
    if (h.own() == next) {
        h.to_phase(h.phase() + 1);
    } else if (h.own() != wait) {
        h.end();
    }
}

// The twin edge-walk handlers: measure (0), walk sideways (1), choose the cross direction (2),
// walk until level (3); the caller does the rest.
void edge_walk(const Handler& h, const EdgeWalkData& w, bool facing) {
    switch (h.phase()) {
    case 0: {
        if (facing && ((!h.bit32(h.definition(h.s), df::capabilities, 0x1800000u)) || h.situation() == 15)) {
            h.end();
            return;
        }
        const std::int32_t s = static_cast<std::int32_t>(
            h.c(func_8013F580, static_cast<std::uint32_t>(h.measure(opponent_point, self_point).heading)));
        sw(h.rdram, w.selector, static_cast<std::uint32_t>(s));
        if (h.room(opponent_point, s, w.k0, w.k1) > h.f64(w.room_limit)) {
            h.put_timer(0);
            h.to_phase(2);
            return;
        }
        const auto side = static_cast<std::uint32_t>(s) & 3u;
        h.put_timer(15);
        const std::int32_t cross = h.s32(w.cross_table + 4u * side);
        const bool roomy = h.room(opponent_point, cross, w.cross_k0, w.cross_k1) > h.f64(w.cross_limit);
        h.prepare(h.u16((roomy ? w.side_first : w.side_second) + 2u * side));
        if ((h.u32(h.s, sf::motion_result) & h.prepared()) != 0) {
            h.prepare(h.u16(w.side_first + 2u * (side ^ 2u)));
            h.put_timer(45);
        }
        h.to_phase(1);
        return;
    }
    case 1:
        if (h.own() != 1) {
            h.end();
        } else if (h.count_down() >= 1) {
            h.hold(h.prepared());
        } else {
            h.to_phase(0);
        }
        return;
    case 2: {
        if (h.own() != 1) {
            h.end();
            return;
        }
        const bool along_z = (h.s32(w.selector) & 1) != 0;
        if (along_z) {
            h.prepare(h.f32(self_point, 8) > h.f32(opponent_point, 8) ? 0x0400 : 0x0800);
        } else {
            h.prepare(h.f32(self_point) > h.f32(opponent_point) ? 0x0200 : 0x0100);
        }
        h.to_phase(3);
        return;
    }
    default: break;
    }
}

// Phase 3 of the edge walk: true when level with the opponent on the cross axis; otherwise it
// walks on.
bool level_with_opponent(const Handler& h, const EdgeWalkData& w) {
    const std::uint32_t axis = (h.s32(w.selector) & 1) != 0 ? 8u : 0u;
    const float apart = h.f32(self_point, axis) - h.f32(opponent_point, axis);
    const float level = (apart < 0.0f ? -apart : apart);
    if (static_cast<double>(level) < h.f64(w.level_limit)) {
        return true;
    }
    h.hold(h.prepared());
    return false;
}

std::uint16_t dash(const Handler& h, const EdgeWalkData& w) {
    return static_cast<std::uint16_t>(h.u16(zone_buttons + 2u * (h.u32(w.selector) & 3u)) | pad::c_down);
}

} // namespace

// A command while the opponent is out of situation 15 and in a reacting posture: C-down, then
// the range strike that presses A in reach.
void func_8010E4F0(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        if (h.situation() != 15 && (h.reaction() & 0x8401u) != 0) {
            h.hold(pad::c_down);
            h.to_phase(1);
        } else {
            h.end();
        }
        break;
    case 1: range_strike(h, {1, strike_data::first_close, strike_data::first_reach}); break;
    default: break;
    }
}

// Commands 4 and 5: the edge walk, then a dash when the command still fits the opponent's facing
// (4 when it faces more than a quarter turn away from the self, else 5; otherwise hand-over to
// 111, keeping the command), and the strike that presses A in reach.
void func_8010E7A8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const EdgeWalkData& w = edge_walk_facing;
    switch (h.phase()) {
    case 0:
    case 1:
    case 2: edge_walk(h, w, true); break;
    case 3:
        if (h.own() != 1) {
            h.end();
        } else if (level_with_opponent(h, w)) {
            h.to_phase(4);
        }
        break;
    case 4: {
        if (h.situation() == 15) {
            h.end();
            break;
        }
        h.put_argument(0);
        const std::int32_t fitting = h.facing_gap() > 1023 ? 4 : 5;
        if (h.command() == fitting) {
            h.hold(dash(h, w));
            h.to_phase(5);
        } else {
            h.hand_over_to(111);
        }
        break;
    }
    case 5: follow(h, true); break;
    case 6: follow(h, false); break;
    case 7: range_strike(h, {1, w.close, w.reach}); break;
    default: break;
    }
}

// C-down and a prepared move with its reach (B at 175.0 in the posture 0x0200, else a move of
// list 2, or of list 3 by the ring direction, unless carrying), then the range strike of the
// prepared move.
void func_8010FBF8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0: {
        h.hold(pad::c_down);
        float reach;
        if ((h.reaction() & 0x0200u) != 0) {
            reach = 175.0f;
            h.prepare(pad::b);
        } else if (h.key_flag() || !h.bit8(h.s, sf::carrying, 0x01)) {
            const std::int32_t d = static_cast<std::int32_t>(h.c(func_8010FFE0));
            const std::uint32_t mask = h.key_flag() || (h.command_flags() & 1u) != 0 ? 1u : 2u;
            StackFrame frame(ctx, 0x20);
            const std::uint32_t key_at = frame.at(0x10);
            sw(rdram, key_at, 0);
            if (d == -1) {
                h.prepare(static_cast<std::uint16_t>(h.c(func_8010F3CC, mask, 2, key_at)));
            } else {
                h.prepare(static_cast<std::uint16_t>(h.c(func_8010F3CC, mask, 3, key_at)));
                const std::int32_t key = h.s32(key_at);
                if (key == 5 || key == 6) {
                    h.add_held(h.direction_button(static_cast<std::uint32_t>(d)));
                }
            }
            reach = h.reach_of(h.s32(key_at));
        } else {
            h.prepare(pad::b);
            reach = h.reach_of(14);
        }
        swf(rdram, strike_data::reach_prepared, reach);
        h.to_phase(1);
        break;
    }
    case 1:
        range_strike(h,
                     {2, strike_data::prepared_close, strike_data::prepared_reach, strike_data::reach_prepared, true});
        break;
    default: break;
    }
}

// v0 = the ring direction 0-7 the heading to the opponent points to: 2i for side i, 2i + 1 for
// ring point i (each within 170 units), else -1.
void func_8010FFE0(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const std::int32_t heading = h.s32(h.r, field::heading);
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (h.turn(h.s32(ring_side_headings + 4u * i), heading) < 170) {
            set_result32(ctx, 2u * i);
            return;
        }
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t p = frame.at(0x10);
    for (std::uint32_t i = 0; i < 4; ++i) {
        sw(rdram, p, h.u32(ring_point_table + 8u * i));
        sw(rdram, p + 4, 0);
        sw(rdram, p + 8, h.u32(ring_point_table + 8u * i + 4));
        if (h.turn(h.measure(self_point, p).heading, heading) < 170) {
            set_result32(ctx, 2u * i + 1u);
            return;
        }
    }
    set_result32(ctx, static_cast<std::uint32_t>(-1));
}

// Backs away from the opponent (turned off the line toward the ring centre when far out), then
// C-down with B (command 14) or A+B and the range strike of that move.
void func_801100D8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0: {
        h.prepare(h.direction_button(h.retreat(strike_data::backing_out)));
        h.to_phase(1);
        break;
    }
    case 1: {
        if (h.own() != 1) {
            h.end();
            break;
        }
        if (static_cast<double>(h.ground()) < h.f64(strike_data::backing_room)) {
            h.hold(h.prepared());
            break;
        }
        const bool fourteen = h.command() == 14;
        swf(rdram, strike_data::reach_backing, h.reach_of(fourteen ? 3 : 4));
        h.prepare(fourteen ? pad::b : pad::ab);
        h.hold(pad::c_down);
        h.to_phase(2);
        break;
    }
    case 2:
        range_strike(h, {2, strike_data::backing_close, strike_data::backing_reach, strike_data::reach_backing});
        break;
    default: break;
    }
}

// Commands 16 and others: the edge walk, then the dash with B (command 16) or A+B and its reach,
// and the range strike of that move.
void func_801104E4(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const EdgeWalkData& w = edge_walk_prepared;
    switch (h.phase()) {
    case 0:
    case 1:
    case 2: edge_walk(h, w, false); break;
    case 3: {
        if (h.own() != 1) {
            h.end();
            break;
        }
        if (level_with_opponent(h, w)) {
            const bool sixteen = h.command() == 16;
            h.hold(dash(h, w));
            swf(rdram, strike_data::reach_axis, h.reach_of(sixteen ? 5 : 6));
            h.prepare(sixteen ? pad::b : pad::ab);
            h.to_phase(4);
        }
        break;
    }
    case 4: follow(h, true); break;
    case 5: follow(h, false); break;
    case 6: range_strike(h, {2, w.close, w.reach, strike_data::reach_axis}); break;
    default: break;
    }
}

// Commands 118-122: a listed move (A at 160.0 for 122) with its reach; 118 and 119 press C-down
// and strike at once, 120-122 step toward the opponent through situations 2 and 4 unless in
// action 3. Another command stays in phase 0.
void func_8011EBA4(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0: {
        const std::int32_t c = h.command();
        if (c == 122) {
            swf(rdram, strike_data::reach_listed, 160.0f);
            h.prepare(pad::a);
        } else {
            for (std::uint32_t i = 0; i < 4; ++i) {
                const std::uint32_t e = strike_data::listed_moves + 6u * i;
                if (h.s16(e) == c) {
                    h.prepare(h.u16(e + 4));
                    swf(rdram, strike_data::reach_listed, h.reach_of(h.s16(e + 2)));
                    break;
                }
            }
        }
        if (c == 118 || c == 119) {
            h.hold(pad::c_down);
            h.to_phase(3);
        } else if (c >= 120 && c <= 122) {
            if (h.action(h.s) == 3) {
                h.to_phase(3);
            } else {
                const std::uint32_t d = h.direction(self_point, opponent_point) / 2u;
                h.hold(static_cast<std::uint16_t>(h.u16(main_buttons + 2u * d) | pad::c_down));
                h.to_phase(1);
            }
        }
        break;
    }
    case 1: follow(h, true); break;
    case 2: follow(h, false); break;
    case 3:
        range_strike(h, {3, strike_data::listed_close, strike_data::listed_reach, strike_data::reach_listed});
        break;
    default: break;
    }
}
