// 3D play overlay: the computer participants' frame-timed responses. One answers in situation
// 40, after a short random delay, on the self's action frame 2: A on the pressed edge, the stick
// pick or B with a weighted button, by two chances (the hold-count chance and the stick chance).
// The other answers in situation 42 on the opponent's action frame 4: a weighted button, or two
// frames' wait and the stick pushed up while the opponent's pair bit 0x200 lasts.
#include "ai_handler.h"

#include "tvn2/play/ai_command_data.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;

namespace {

// A draw of the weighted button table: the buttons of the first entry whose threshold is at
// least the draw, 0 at its end (the value pick on that table).
std::uint16_t weighted_button(const Handler& h) {
    return static_cast<std::uint16_t>(h.c(func_8010DD50, button_table));
}

bool pair_bit(const Handler& h) {
    return h.bit16(h.o, sf::action_work, 0x200);
}

} // namespace

// Situation 39 waits; in 40, once the timer of 3-6 frames has run out, every frame on which
// the self's action frame is 2 answers: A, the stick pick, or B with a weighted button.
void func_8011E540(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        h.put_timer((h.draw() & 3) + 3);
        h.to_phase(1);
        break;
    case 1:
        if (h.own() == 39) {
            break;
        }
        if (h.own() != 40) {
            h.end();
            break;
        }
        if (h.count_down() < 0 && h.frame_of(h.s) == 2) {
            if (h.chance(static_cast<std::int32_t>(h.c(func_8011E6DC)))) {
                h.press(pad::a);
            } else if (h.chance(static_cast<std::int32_t>(h.c(func_8011E7E4)))) {
                h.c(func_8011E864);
            } else {
                h.press(pad::b);
                h.hold(weighted_button(h));
            }
        }
        break;
    default: break;
    }
}

// v0 = the press chance by the opponent's hold count (entry 3 from a count of 3 up), half as
// much again when the answer move (252, or 254 against an opponent with +0x60 bit 0) is marked
// or is the key move.
void func_8011E6DC(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const auto n = static_cast<std::int32_t>(h.c(func_8010CFD0, h.slot_number(h.o)));
    const std::int32_t i = n < 4 ? n : 3;
    const std::int32_t e = h.bit16(h.o, sf::body_flags, 0x01) ? 254 : 252;
    const float f = (h.move_flags(e) & 0x8000) != 0 || h.key_move() == e ? 1.5f : 1.0f;
    const std::int16_t chance = h.s16(timed_data::press_chances + 2u * static_cast<std::uint32_t>(i));
    set_result32(ctx, static_cast<std::uint32_t>(trunc_s32(static_cast<float>(chance) * f)));
}

// v0 = the stick chance: 10 x ((250 - min(opponent value, 250)) / 25) x the factor of the
// rating byte, truncated.
void func_8011E7E4(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const std::int32_t v = h.opp26();
    const std::int32_t c = 250 - (v < 250 ? v : 250);
    const float x = static_cast<float>(c / 25) * h.f32_by_byte(timed_data::stick_factors, rating::b39);
    set_result32(ctx, static_cast<std::uint32_t>(trunc_s32(10.0f * x)));
}

// Situation 41 waits; in 42, on the opponent's action frame 4, a weighted button, or (with its
// pair bit 0x200) on a chance of skill the stick pushed up from the third frame while frame 4
// and the bit last, else a wait until either ends.
void func_8011E9A8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        if (h.own() == 41) {
            break;
        }
        if (h.own() != 42) {
            h.end();
            break;
        }
        if (h.frame_of(h.o) == 4) {
            if (!pair_bit(h)) {
                h.hold(weighted_button(h));
            } else if (h.chance(h.skill())) {
                h.put_timer(2);
                h.to_phase(1);
            } else {
                h.to_phase(2);
            }
        }
        break;
    case 1:
        if (h.own() != 42) {
            h.end();
        } else if (h.count_down() < 0) {
            if (h.frame_of(h.o) == 4 && pair_bit(h)) {
                h.stick_y(80);
            } else {
                h.to_phase(0);
            }
        }
        break;
    case 2:
        if (h.own() != 42) {
            h.end();
        } else if (h.frame_of(h.o) != 4 || !pair_bit(h)) {
            h.to_phase(0);
        }
        break;
    default: break;
    }
}
