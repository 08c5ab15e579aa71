// What the computer opponents' pressing command handlers share: one CommandStep lives for one
// handler call, with the decider's readers, the command and phase words, the virtual pad of the
// step, the end and hand-over, and the direction tables the handlers press from.
#pragma once

#include "ai_decider.h"

#include "tvn2/play/ai_presses.h"

#include <cstdint>

namespace tvn2::play::ai {

class CommandStep : public Decider {
public:
    CommandStep(std::uint8_t* rdram, GuestContext* ctx) : Decider(rdram, ctx) {}

    std::int32_t command() const { return s32(r, field::command); }
    std::int32_t phase() const { return s32(r, field::phase); }
    void to_phase(std::int32_t p) const { sw(rdram, r + field::phase, static_cast<std::uint32_t>(p)); }
    std::int32_t own() const { return s32(r, field::self_situation); }
    std::int32_t timer() const { return s32(r, field::timer); }
    void put_timer(std::int32_t t) const { sw(rdram, r + field::timer, static_cast<std::uint32_t>(t)); }
    // The timer counted down by one; its new value.
    std::int32_t count_down() const {
        put_timer(wrap_add(timer(), -1));
        return timer();
    }
    bool opponent_in(std::int32_t a, std::int32_t b) const { return situation() == a || situation() == b; }

    // The virtual pad of this step, and the buttons kept across steps.
    void hold(std::uint16_t b) const { sh(rdram, r + field::buttons_held, b); }
    void press(std::uint16_t b) const { sh(rdram, r + field::buttons_pressed, b); }
    void press_and_hold(std::uint16_t b) const {
        press(b);
        hold(b);
    }
    void push_y(std::int8_t y) const { sb(rdram, r + field::stick_y, static_cast<std::uint8_t>(y)); }
    std::uint16_t prepared() const { return u16(r, field::prepared_buttons); }
    void prepare(std::uint16_t b) const { sh(rdram, r + field::prepared_buttons, b); }

    // To end is to set the idle command.
    void end() const { set(0); }

    // The D-pad bits toward the opponent, of direction index d, and of zone or side z.
    std::uint16_t toward_opponent() const { return direction(c(func_8013F5B0, self_point, opponent_point)); }
    std::uint16_t direction(std::uint32_t d) const { return u16(direction_buttons + 2u * (d & 7u)); }
    std::uint16_t zone_direction(std::uint32_t z) const { return u16(zone_buttons + 2u * (z & 3u)); }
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
};

} // namespace tvn2::play::ai
