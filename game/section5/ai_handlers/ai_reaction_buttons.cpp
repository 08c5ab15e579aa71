// 3D play overlay: the computer participants' reaction-button handler and the chance factor that
// scales `skill` by the self's perceived value and meter. The handler decides on every step
// whether to react, picks the button by the opponent's situation and presses it in situations 16
// to 18 unless the self's press counters hold it back.
#include "ai_handler.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace rf = tvn2::play::ai::reaction_factor;
namespace sf = tvn2::play::slot_field;

namespace {

constexpr std::uint16_t posture_bits = 0x7BFE; // reactionFlags that hold a press back

} // namespace

// The reaction-button handler: with the chance factor (boosted at levels 5 and 6 against an
// opponent ahead by more than 40) it chooses B, or by the opponent's situation A or L (11) or R
// (8, 26, 27), keeps it prepared and presses it in situations 16, 17 and 18; any other situation
// ends. A step whose first chance fails does nothing more.
void func_80117E10(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    float e = c.factor();
    if (c.level_boost()) {
        e = static_cast<float>(static_cast<double>(e) * c.f64(rf::boost));
    }
    if (!c.chance(c.skill_by(e))) {
        return;
    }
    std::uint16_t m = pad::b;
    if (c.chance(scaled(c.f64(rf::second), c.skill()))) {
        const std::int32_t o = c.situation();
        if (o == 11) {
            m = c.chance(500) ? pad::a : pad::l;
        } else if (o == 8 || o == 26 || o == 27) {
            m = pad::r;
        }
    }
    c.prepare(m);
    const bool held_back = (c.reaction() & posture_bits) != 0;
    switch (c.own()) {
    case 16:
        if (!held_back || c.s16(c.s, sf::press_counter) >= 3) {
            c.press_and_hold(c.prepared());
        }
        break;
    case 17:
    case 18:
        if (!(held_back && c.s16(c.s, sf::frames_left) < 3)) {
            c.press_and_hold(c.prepared());
        }
        break;
    default: c.end(); break;
    }
}

// f0 = the chance factor of the current record (read through the current-record word whatever
// a0 holds): 0.75, 0.65 or 0.55 by the perceived value (up to 64, up to 128, above), moved by the
// slope for each step of the perceived meter's sixteenths-of-100 away from 8.
void func_8011ACB8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = current(rdram);
    const std::int16_t a = lh(rdram, r + field::perceived_self_value26);
    const double base = a > 128 ? 0.55 : (a >= 65 ? 0.65 : 0.75);
    const std::int32_t q = (16 * static_cast<std::int32_t>(lh(rdram, r + field::perceived_self_meter))) / 100;
    set_fpr_f32(ctx, 0, static_cast<float>(ldf(rdram, rf::slope) * static_cast<double>(q - 8) + base));
}
