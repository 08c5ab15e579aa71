// 3D play overlay: command handlers of the computer participants that press a button set on a
// step with a per-mille chance scaled from `skill`: by the participant's setting tables and its
// perceived value (situation 6), by the chance factor (situations 3 and 2), and after a prepared
// D-pad direction (five situations), whose press step in one mode adds the four C-buttons chosen
// by the opponent's current move. Products with `skill` are taken in f32 and truncated.
#include "ai_handler.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sc = tvn2::play::ai::scaled_chance;
namespace pf = tvn2::play::ai::press_field;
namespace sf = tvn2::play::slot_field;

namespace {

constexpr std::uint16_t full_press = pad::a | pad::b | pad::l | pad::r;

bool in_press_situation(std::int32_t s) {
    return s == 7 || s == 15 || s == 21 || s == 43 || s == 45;
}

} // namespace

// The situation-6 handler: presses A, B, L and R with a chance of `skill` scaled by the two
// setting tables, by the perceived value's band and level, and by the level boost; any other
// situation ends after the step's press.
void func_8011444C(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    float g = c.f32_by_byte(sc::by_b36, rating::b36);
    const std::int16_t a = c.self26();
    const bool low_level = c.computer_level() < 3;
    if (a <= 64) {
        g = static_cast<float>(static_cast<double>(g) * c.f64(low_level ? sc::low_low : sc::low_high));
    } else if (a <= 127) {
        g = static_cast<float>(static_cast<double>(g) * c.f64(low_level ? sc::middle_low : sc::middle_high));
    }
    if (c.level_boost()) {
        g = static_cast<float>(static_cast<double>(g) * c.f64(sc::boost));
    }
    g *= c.f32_by_byte(sc::by_b37, rating::b37);
    if (c.chance(c.skill_by(g))) {
        c.press(full_press);
    }
    if (c.own() != 6) {
        c.end();
    }
}

// The handler of situations 3 and 2: with the factor's chance and then a chance of 900, presses
// B or A (a chance of 500 each); situation 2 with the self's +0x5C bit 3 hands over to command
// 120 or 121, any other situation but 3 ends.
void func_801145F8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    if (c.chance(c.skill_by(c.factor())) && c.chance(900)) {
        c.press(c.chance(500) ? pad::b : pad::a);
    }
    if (c.own() == 3) {
        return;
    }
    if (c.own() == 2 && c.bit16(c.s, sf::state_flags, 0x08)) {
        c.set(c.chance(500) ? 120 : 121);
    } else {
        c.end();
    }
}

// The prepared-direction handler: phase 0 chooses the D-pad direction away from the opponent's
// side along the self's zone (in action 76); phase 1, in situations 7, 15, 21, 43 and 45, holds
// it while the opponent pushes that way and presses A, B, L and R with the factor's chance (all
// C-buttons too in the mode with bit 16), or runs the mode's press step.
void func_80114758(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    const bool in_76 = c.action(c.s) == 76;
    if (c.phase() == 0) {
        if (in_76) {
            const std::uint16_t zone = c.self_zone();
            if (zone == 1 || zone == 3) {
                c.prepare(c.self_z() > c.opponent_z() ? pad::up : pad::down);
            } else if (zone == 0 || zone == 2) {
                c.prepare(c.self_x() > c.opponent_x() ? pad::right : pad::left);
            }
        }
        c.to_phase(1);
        return;
    }
    if (c.phase() != 1) {
        return;
    }
    if (!in_press_situation(c.own())) {
        c.end();
        return;
    }
    if (in_76 && (c.zone_direction(c.self_zone()) & c.u32(c.o, pf::directions)) != 0) {
        c.hold(c.prepared());
    }
    const bool mode16 = c.rule(0x10000u);
    const std::int8_t kind = c.s8(points_setting_0);
    if (mode16 && c.u8(points_deduction_on) != 0 && kind >= 1 && kind <= 3) {
        c.c(func_80114A44, static_cast<std::uint32_t>(static_cast<std::int32_t>(kind)));
        return;
    }
    const std::int32_t chance = c.level_boost() ? 1000 : c.skill_by(c.factor());
    if (c.chance(chance)) {
        c.press(mode16 ? static_cast<std::uint16_t>(full_press | pad::c_buttons) : full_press);
    }
}

// The press step of the mode with bit 16, a0 = the match kind byte (1..3): A, B and L with the
// factor's chance; then the four C-buttons alone with the chance of the pair of the two
// participants' ranks, when the self pushes a direction, its points exceed a0 + 1 and the
// opponent's current move has a damage byte whose factor the points and bonus exceed.
void func_80114A44(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    const auto a = static_cast<std::int32_t>(reg32(ctx->r4));
    const std::int32_t c1 = c.level_boost() ? 1000 : c.skill_by(c.factor());
    if (c.chance(c1)) {
        c.press(pad::a | pad::b | pad::l);
    }
    const std::int32_t k = wrap_add(c.s32(c.s, pf::points), -a - 1);
    std::int32_t c2 = 0;
    if ((c.u32(c.s, pf::directions) & pad::all_directions) != 0 && k > 0) {
        if (c.rule(0x08u)) {
            c2 = 1000;
        } else {
            const std::int32_t i = 3 * c.s8(c.definition(c.s), pf::rank) + c.s8(c.definition(c.o), pf::rank);
            const std::uint32_t pair = sc::c_pairs + 8u * static_cast<std::uint32_t>(i);
            const auto v = static_cast<float>(wrap_add(k, c.s32(pair)));
            // A participant between moves has no current move: its damage bytes are all 0. The
            // move pointer is guest data: one that names no move in guest memory reads as the
            // empty move, whose damage bytes are 0 too.
            const RecordAt<MoveDescriptor> move = readable_descriptor(c.u32(c.o, pf::current_move));
            for (std::uint32_t j = 0; j < 5; ++j) {
                if (c.s8(move, descriptor_field::damage[j]) > 0 && v > c.f32(c.r, field::perceived_factors + 4 * j)) {
                    c2 = c.s32(pair + 4);
                    break;
                }
            }
        }
    }
    if (c.chance(c2)) {
        c.press(pad::c_buttons);
    }
}
