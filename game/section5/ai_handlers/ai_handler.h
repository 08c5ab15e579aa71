// What the computer opponents' command handlers share: one Handler lives for one handler call,
// with the Decider's readers, chances and setters and the handler's own words (phase, timer,
// virtual pad, prepared buttons, argument), the hand-over that keeps the running command in the
// argument and the resume that sets it again, the direction tables the handlers press from, the
// chance factor, and the ring measures the handlers take.
#pragma once

#include "../ai/ai_decider.h"

#include "tvn2/play/ai_presses.h"

#include <cstdint>
#include <utility>

namespace tvn2::play::ai {

class Handler : public Decider {
public:
    using Decider::Decider;

    std::int32_t command() const { return s32(r, field::command); }
    std::int32_t phase() const { return s32(r, field::phase); }
    void to_phase(std::int32_t p) const { sw(rdram, r + field::phase, static_cast<std::uint32_t>(p)); }
    std::int32_t own() const { return s32(r, field::self_situation); } // the self's situation
    bool opponent_in(std::int32_t a, std::int32_t b) const { return situation() == a || situation() == b; }
    std::int32_t timer() const { return s32(r, field::timer); }
    void put_timer(std::int32_t t) const { sw(rdram, r + field::timer, static_cast<std::uint32_t>(t)); }
    // timer - 1, stored.
    std::int32_t count_down() const {
        const std::int32_t t = wrap_add(timer(), -1);
        put_timer(t);
        return t;
    }

    // The wait of the single-press and situation-13 handlers: (base, spread) = (15, 7) against an
    // opponent whose meter state has bit 2; otherwise the table pair `table()`, which a passing
    // chance of 100 replaces by (15, 5). The chance is drawn in the second case only, so against
    // the marked opponent the wait is always 8 to 21 steps. The spread is game data: one below 1
    // counts as 1, so the draw always has a range. The timer is base - spread + draw mod 2 spread.
    template <class Table> void put_wait(Table table) const {
        std::int32_t base = 15, spread = 7;
        if (!bit8(o, slot_field::meter_state, 0x04)) {
            const auto [b, s] = table();
            base = b, spread = s;
            if (chance(100)) {
                base = 15, spread = 5;
            }
        }
        spread = spread < 1 ? 1 : spread;
        put_timer(
            base - spread +
            static_cast<std::int32_t>(static_cast<std::uint32_t>(draw()) % static_cast<std::uint32_t>(2 * spread)));
    }

    void hold(std::uint16_t b) const { sh(rdram, r + field::buttons_held, b); }
    void add_held(std::uint16_t b) const { hold(static_cast<std::uint16_t>(u16(r, field::buttons_held) | b)); }
    void press(std::uint16_t b) const { sh(rdram, r + field::buttons_pressed, b); }
    void press_and_hold(std::uint16_t b) const {
        press(b);
        hold(b);
    }
    void prepare(std::uint16_t b) const { sh(rdram, r + field::prepared_buttons, b); }
    std::uint16_t prepared() const { return u16(r, field::prepared_buttons); }
    void stick_y(std::int8_t v) const { sb(rdram, r + field::stick_y, static_cast<std::uint8_t>(v)); }

    std::int16_t argument() const { return s16(r, field::command_argument); }
    void put_argument(std::int32_t a) const { sh(rdram, r + field::command_argument, static_cast<std::uint16_t>(a)); }
    void end() const { set(0); }
    // Hands over to n, keeping the running command in the argument.
    void hand_over_to(std::int32_t n) const {
        put_argument(command());
        set(n);
    }
    // Sets the kept command again; the argument stays.
    void resume() const { set(argument()); }

    std::int16_t frame_of(SlotView p) const { return s16(p, slot_field::phase); }
    std::int16_t actor_flags(SlotView p) const { return s16(p, slot_field::state_flags); }
    bool key_flag() const { return special_available(); }
    std::int32_t key_move() const { return special_move(); }
    std::int32_t move_flags(std::int32_t m) const {
        if (m < 0 || m >= static_cast<std::int32_t>(move_entries)) {
            return 0; // a move outside the table has no flags
        }
        return s32(moves(), descriptor_size * static_cast<std::uint32_t>(m) + descriptor_flags);
    }
    // The side value of move m in the self slot's side table.
    std::int16_t side_value(std::int32_t m) const {
        const std::uint32_t v =
            u16(move_animation_index_table + side_table_size * self_slot() + 2u * static_cast<std::uint32_t>(m));
        return s16(move_animation_base_table + 2u * v);
    }

    // The 8-direction index 0-7 of the heading from point a to point b.
    std::uint32_t direction(ArgWord a, ArgWord b) const { return c(func_8013F5B0, a, b) & 7u; }
    std::uint16_t direction_button(std::uint32_t d) const { return u16(direction_buttons + 2u * (d & 7u)); }
    // The D-pad bits toward the opponent, and those of zone or side z; a zone outside the table's
    // four (guest data) has none.
    std::uint16_t toward_opponent() const { return direction_button(direction(self_point, opponent_point)); }
    std::uint16_t zone_direction(std::uint32_t z) const { return z < 4 ? u16(zone_buttons + 2u * z) : 0; }
    std::uint16_t self_zone() const { return u16(r, field::self_zone); }
    std::uint16_t opponent_zone() const { return u16(r, field::opponent_zone); }

    // Points: the self and the opponent as the slot step copied them, x and z.
    float self_x() const { return f32(self_point); }
    float self_z() const { return f32(self_point + 8); }
    float opponent_x() const { return f32(opponent_point); }
    float opponent_z() const { return f32(opponent_point + 8); }
    double seen() const { return near_distance(); }

    // The chance factor of the self's perceived values, and `skill` scaled by a factor in f32.
    float factor() const { return call_f0(rdram, ctx, func_8011ACB8, r); }
    std::int32_t skill_by(float f) const { return trunc_s32(static_cast<float>(skill()) * f); }
    // The level boost: a level of 5 or 6 against an opponent with +0x6A bit 2 that is ahead by
    // more than 40 in the perceived values.
    bool level_boost() const {
        const std::int32_t level = computer_level();
        return (level == 5 || level == 6) && bit8(o, slot_field::control, 0x04) && opp26() - self26() > 40;
    }
    // True while the opponent is still in the action it was in when the command was set.
    bool action_held() const { return u16(o, slot_field::action) == u16(r, field::opponent_action_at_command); }
    // The retreat: the direction away from the opponent; beyond the ring-centre distance at
    // `radius`, one that points outward within 768 units is turned by a quarter (chance 500 to
    // one side, else the other).
    std::uint32_t retreat(std::uint32_t radius) const {
        std::uint32_t d = direction(opponent_point, self_point);
        if (points_outward(d, radius)) {
            d = (chance(500) ? d + 2u : d - 2u) & 7u;
        }
        return d;
    }
    // True when the self stands beyond the ring-centre distance at `radius` and the 8-direction
    // d lies within 768 units of the one from the ring origin to the self.
    bool points_outward(std::uint32_t d, std::uint32_t radius) const {
        StackFrame frame(ctx, 0x20);
        const std::uint32_t origin = frame.at(0x10);
        for (std::uint32_t w = 0; w < 16; w += 4) {
            sw(rdram, origin + w, 0);
        }
        if (!(static_cast<double>(measure(origin, self_point).distance) > f64(radius))) {
            return false;
        }
        const std::uint32_t out = direction(origin, self_point);
        return turn(s32(direction_angles + 4u * (out & 7u)), s32(direction_angles + 4u * (d & 7u))) < 768;
    }
    // |wrap(heading from the self centre joint to the opponent's - the opponent's facing)|.
    std::int32_t facing_gap() const {
        return turn(measure(s + slot_field::reference_point, o + slot_field::reference_point).heading,
                    s32(o, slot_field::heading));
    }
    // The room toward side s of a point (x, z): 0: k0 - z, 1: k0 - x, 2: k1 + z, 3: k1 + x.
    double room(std::uint32_t point, std::int32_t side, std::uint32_t k0, std::uint32_t k1) const {
        const double x = f32(point), z = f32(point, 8);
        switch (side) {
        case 0: return f64(k0) - z;
        case 1: return f64(k0) - x;
        case 2: return f64(k1) + z;
        default: return f64(k1) + x;
        }
    }
};

} // namespace tvn2::play::ai
