// 3D play overlay: the computer participants' press cycle of situation 13 (action 84). The
// handler waits a random number of steps, decides once, and holds the decision while the
// situation lasts: a prepared button set or stick push pressed in phase 2, L at once with a
// wait on the action frame counter, or a hand-over (29, 30, 113, 114, 124, 125, 130). Its
// helpers: the key-move step, the command 113/114 test, the ring-point, direction and side
// pickers with the scan for third participants, the command 124 and 125 tests and the chance
// and score they share.
#include "ai_handler.h"

#include "tvn2/play/ai_command_data.h"
#include "tvn2/play/handlers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace df = tvn2::play::ai::definition_field;

namespace {

// The cycle's own steps on the current record.
struct Cycle : Handler {
    using Handler::Handler;

    std::uint32_t flags() const { return u32(s, sf::flag_word); } // F, read afresh each time
    bool f(std::uint32_t bits) const { return (flags() & bits) != 0; }
    std::uint32_t specials() const { return u32(definition(s), df::specials); } // W

    void prepare_buttons(std::uint16_t b) const {
        prepare(b);
        to_phase(phase() + 1);
    }
    void prepare_stick() const {
        sb(rdram, r + field::prepared_stick_y, 80);
        to_phase(phase() + 1);
    }
    void press_l_now() const {
        press(pad::l);
        hold(pad::l);
        to_phase(3);
    }
    // 500 when move k is marked, else 100 against a low meter, else 0.
    std::int32_t favoured(std::int32_t k) const { return marked(k) ? 500 : (opp_meter() < 10 ? 100 : 0); }
    std::uint16_t zone_of_side() const {
        return static_cast<std::uint16_t>(u16(zone_buttons + 2u * (c(func_80113764) & 3u)) | pad::c_down);
    }
    // The stick when W has bit n, else command 29.
    void stick_test(std::uint32_t n) const {
        if ((specials() & (1u << n)) != 0) {
            prepare_stick();
        } else {
            set(29);
        }
    }

    void decide_flagged() const;
    void decide_other() const;
};

// F with bit 0 and a bit of 0x10000004.
void Cycle::decide_flagged() const {
    const std::uint32_t w = specials();
    if (f(0x2)) {
        if (((w & 0xC0000u) == 0x80000u && !f(0x780)) || ((w & 0xC0000u) == 0xC0000u && chance(200) && !f(0x780))) {
            press_l_now();
            return;
        }
        if (!f(0x700)) {
            prepare_stick();
            return;
        }
    }
    if ((w & 0x30000u) == 0x20000u && !f(0x780)) {
        if (marked(72) && chance(500)) {
            prepare_buttons(pad::ab);
        } else {
            press_l_now();
        }
        return;
    }
    const bool one_of = ((w >> 16) & 1u) != ((w >> 17) & 1u);
    if (!(one_of || !chance(200) || f(0x780))) {
        press_l_now();
        return;
    }
    if (!f(0x100)) {
        if (f(0x200) || f(0x400)) {
            const bool b = f(0x200) ? (w & (1u << 25)) != 0 : (w & (1u << 26)) != 0;
            if (b) {
                prepare_stick();
            } else {
                prepare_buttons(pad::a);
            }
            return;
        }
        if (bit32(definition(s), df::style, 0x2) && !f(0x80) && chance(700)) {
            prepare_buttons(pad::b);
        } else if (chance(favoured(f(0x80) ? 83 : 72))) {
            prepare_buttons(pad::ab);
        } else {
            stick_test(f(0x80) ? 17 : 16);
        }
        return;
    }
    if (chance(favoured(f(0x80) ? 139 : 129))) {
        prepare_buttons(pad::ab);
    } else {
        stick_test(f(0x80) ? 24 : 23);
    }
}

// Any other F.
void Cycle::decide_other() const {
    if (chance(100) && !f(0x780)) {
        press_l_now();
        return;
    }
    const bool cmd_bit4 = (command_flags() & 0x10u) != 0;
    if ((flags() & 0x180u) == 0x100u) {
        const std::int32_t c = marked(178) || marked(179) || marked(204) ? 300 : 100;
        if (chance(c)) {
            press(pad::l);
            hold(pad::l);
            end();
            return;
        }
    }
    if (f(0x600)) {
        prepare_buttons(chance(f(0x4) ? 150 : 300) ? pad::c_down : pad::a);
        return;
    }
    const std::uint32_t posture = flags() & 0x180u;
    if (posture == 0) {
        if (cmd_bit4) {
            if (f(0x4)) {
                if (c(func_80113380) == 1) {
                    return;
                }
                const auto k = static_cast<std::int32_t>(c(func_8011361C));
                if (k != -1) {
                    prepare(static_cast<std::uint16_t>(u16(side_buttons + 2u * (static_cast<std::uint32_t>(k) & 3u)) |
                                                       pad::c_down));
                    set(130);
                    return;
                }
            }
            if (!f(0x4) && chance(75)) {
                prepare_buttons(static_cast<std::uint16_t>(direction_button(c(func_801139AC)) | pad::c_down));
                return;
            }
            if (chance(250)) {
                prepare_buttons(zone_of_side());
                return;
            }
        }
        if (f(0x4) && bit32(definition(s), df::style, 0x2) && chance(700)) {
            prepare_buttons(pad::b);
        } else {
            set(29);
        }
    } else if (posture == 0x80u) {
        if (c(func_80113B5C) == 1) {
            set(124);
        } else if (c(func_80113CA0) == 1) {
            set(125);
        } else {
            set(29);
        }
    } else if (posture == 0x100u) {
        if (cmd_bit4 && chance(f(0x4) ? 0 : 50)) {
            prepare_buttons(pad::c_down);
        } else {
            set(29);
        }
    } else {
        set(29);
    }
}

// Third participants that share a posture row with the self: up to two direction indexes from
// the self's point into out[0], out[1]; -1 where none.
void scan_third(const Handler& h, std::uint32_t out) {
    sw(h.rdram, out, static_cast<std::uint32_t>(-1));
    sw(h.rdram, out + 4, static_cast<std::uint32_t>(-1));
    const std::uint32_t base = h.u32(first_actor);
    const std::uint16_t rows = h.u16(h.s, sf::state_flags) & 0x78u;
    std::uint32_t filled = 0;
    for (std::uint32_t k = 0; k < 4 && filled < 2; ++k) {
        const SlotView p{base + actor_slot_size * k};
        if (!h.in_use(p) || h.slot_number(p) == h.slot_number(h.s) || h.slot_number(p) == h.slot_number(h.o) ||
            (h.u16(p, sf::state_flags) & rows) == 0) {
            continue;
        }
        const std::int32_t heading = h.measure(self_point, p + sf::reference_point).heading;
        sw(h.rdram, out + 4u * filled++, h.c(func_8013F598, static_cast<std::uint32_t>(heading)));
    }
}

struct Blocked {
    std::int32_t b0, b1;
    bool has(std::int32_t d) const { return b0 == d || b1 == d; }
};
Blocked blocked_directions(const Handler& h) {
    StackFrame frame(h.ctx, 0x20);
    const std::uint32_t out = frame.at(0x10);
    scan_third(h, out);
    return {h.s32(out), h.s32(out + 4)};
}

std::uint32_t heading_direction(const Handler& h) {
    return h.c(func_8013F598, h.u32(h.s, sf::heading)) & 7u;
}

// An eligible third participant: in use, neither self nor opponent, standing (action 1), not
// due for replacement, in posture row 0x08.
bool eligible(const Handler& h, SlotView p) {
    return h.in_use(p) && h.slot_number(p) != h.slot_number(h.s) && h.slot_number(p) != h.slot_number(h.o) &&
           h.action(p) == 1 && !h.bit8(p, sf::pool_bits, 0x01) && h.bit16(p, sf::state_flags, 0x08);
}
SlotView third_actor(const Handler& h, std::uint32_t k) {
    return SlotView{h.u32(first_actor) + actor_slot_size * k};
}
bool partner_ready(const Handler& h) {
    const SlotView t{h.u32(second_actor)};
    return h.bit16(t, sf::state_flags, 0x08) && h.action(t) == 1;
}
// The capability test of command 125 for the actor p: posture row 0x08 needs a bit of
// 0x500000, row 0x20 the bit 0x200000.
bool carries_partner(const Handler& h, SlotView p) {
    const std::uint32_t caps = h.u32(h.definition(p), df::capabilities);
    if (h.bit16(h.s, sf::state_flags, 0x08)) {
        return (caps & 0x500000u) != 0;
    }
    if (h.bit16(h.s, sf::state_flags, 0x20)) {
        return (caps & 0x200000u) != 0;
    }
    return false;
}

// The command 113/114 test: true after it set one of them.
bool command_113_or_114(const Cycle& h) {
    if (h.f(0x780) || h.rule(0x404)) {
        return false;
    }
    const double z = h.f32(self_point, 8);
    const bool active = h.bit8(h.s, sf::control, 0x08) || h.bit8(h.o, sf::control, 0x08);
    if ((h.reaction() & 1u) != 0) {
        if (z > h.f64(s13::near_z)) {
            return false;
        }
        std::int32_t c = 1000;
        if (active) {
            c = 0;
            if (!h.key_flag() && h.u8(time_limit_code) != 1) {
                c = static_cast<std::uint16_t>(h.by_byte(s13::chances_113, rating::b38)) + (h.rule(0x100) ? 150 : 0);
            }
        }
        if (h.chance(c)) {
            h.set(113);
            return true;
        }
        return false;
    }
    if ((h.reaction() & 0x8400u) != 0 && active) {
        if (z > h.f64(s13::near_z_second)) {
            return false;
        }
        std::int32_t c = static_cast<std::uint16_t>(h.by_byte(s13::chances_114, rating::b38));
        if (h.rule(0x100)) {
            c /= 2;
        }
        if (h.chance(c) || h.key_flag()) {
            h.set(114);
            return true;
        }
    }
    return false;
}

} // namespace

// The press cycle of situation 13: phase 0 draws the wait, phase 1 counts it down and decides
// once, phase 2 holds the decision, phases 3 and 4 wait on the action frame after L.
void func_80111FE0(std::uint8_t* rdram, GuestContext* ctx) {
    const Cycle h(rdram, ctx);
    switch (h.phase()) {
    case 0: {
        sb(rdram, h.r + field::prepared_stick_y, 0);
        h.prepare(0);
        h.put_wait([&] {
            const std::int32_t i = h.s8(h.definition(h.s), df::weight) / 3;
            return std::pair<std::int32_t, std::int32_t>{h.u16(s13::bases + 2u * static_cast<std::uint32_t>(i)),
                                                         h.u16(s13::spreads + 2u * static_cast<std::uint32_t>(i))};
        });
        h.to_phase(1);
        break;
    }
    case 1:
        if (h.own() != 13) {
            h.end();
            break;
        }
        if (h.count_down() >= 0) {
            break;
        }
        if (h.key_flag() && h.c(func_80112AD8) == 1) {
            break;
        }
        if (h.f(0x10000004u) && h.f(0x1)) {
            h.decide_flagged();
        } else {
            h.decide_other();
        }
        break;
    case 2:
        switch (h.own()) {
        case 13: {
            h.stick_y(static_cast<std::int8_t>(h.u8(h.r, field::prepared_stick_y)));
            const std::uint16_t b = h.prepared();
            h.press(b);
            h.hold(b);
            break;
        }
        case 33: break;
        case 37: h.set(30); break;
        default: h.end(); break;
        }
        break;
    case 3:
        if (h.own() != 13) {
            h.end();
        } else if (h.frame_of(h.s) >= 10) {
            h.to_phase(4);
        }
        break;
    case 4:
        if (h.own() != 13) {
            h.end();
        } else if (h.frame_of(h.s) < 10) {
            h.to_phase(0);
        }
        break;
    default: break;
    }
}

// v0 = 1 when the key-move rules of the behaviour flags prepared a press, pressed L or set a
// command, else 0.
void func_80112AD8(std::uint8_t* rdram, GuestContext* ctx) {
    const Cycle h(rdram, ctx);
    const std::uint16_t bf = h.u16(h.r, field::behaviour_flags);
    const std::int32_t k = h.key_move();
    const auto b = [&](std::uint32_t n) { return (bf & (1u << n)) != 0; };
    const auto result = [&](bool v) { set_result32(ctx, v ? 1u : 0u); };
    // The stick when `stick`, else A+B when the key move is `ab`: true when it prepared.
    const auto key_press = [&](bool stick, std::int32_t ab) {
        if (stick) {
            h.prepare_stick();
        } else if (k == ab) {
            h.prepare_buttons(pad::ab);
        } else {
            return false;
        }
        return true;
    };
    if (h.f(0x600) || (b(3) && !h.bit8(h.s, sf::meter_state, 0x04)) || (h.reaction() & 1u) == 0) {
        return result(false);
    }
    const bool charged_match = b(14) == h.f(0x4); // Bf bit 14 and F bit 2 agree
    if (b(12)) {
        if (h.f(0x180) || (h.command_flags() & 0x10u) == 0) {
            return result(false);
        }
        if (!b(3)) {
            if (!charged_match) {
                return result(false);
            }
            if ((bf & 0xC00u) != 0) {
                h.set(135);
                return result(true);
            }
        }
        h.prepare_buttons(h.zone_of_side());
        return result(true);
    }
    if (b(13)) {
        if (h.f(0x100)) {
            if (!b(3)) {
                h.set(29);
                return result(true);
            }
            if (!(h.f(0x1) && h.f(0x4))) {
                return result(false);
            }
            return result(key_press(k == (h.f(0x80) ? 138 : 128), h.f(0x80) ? 139 : 129));
        }
        if ((h.flags() & 0x684u) == 0 && (h.command_flags() & 0x10u) != 0) {
            const auto i = static_cast<std::uint32_t>(entry_of(h.draw(), 4));
            h.prepare_buttons(static_cast<std::uint16_t>(h.u16(side_buttons + 2u * i) | pad::c_down));
            return result(true);
        }
        return result(false);
    }
    if (b(3)) {
        if (h.f(0x100) || !h.f(0x10000004u) || !h.f(0x1)) {
            return result(false);
        }
        const bool bit4 = b(4);
        if (bit4 && !h.f(0x80)) {
            h.press_l_now();
            return result(true);
        }
        if (!bit4 && h.f(0x80)) {
            return result(false);
        }
        const std::int32_t side = bit4 ? 82 : 71, stick = bit4 ? 81 : 70, ab = bit4 ? 83 : 72;
        return result(key_press((h.f(0x2) && k == side) || k == stick, ab));
    }
    if (!charged_match) {
        return result(false);
    }
    if (b(4)) {
        if (h.f(0x80)) {
            h.set(29);
        } else {
            h.press_l_now();
        }
        return result(true);
    }
    if (!h.f(0x80)) {
        h.set(29);
        return result(true);
    }
    result(false);
}

// v0 = 1 after setting command 113 (close to the near edge; certain when neither actor is
// active) or 114 (the active posture rows, on a rated chance or the key-move flag), else 0.
void func_80113380(std::uint8_t* rdram, GuestContext* ctx) {
    const Cycle h(rdram, ctx);
    set_result32(ctx, command_113_or_114(h) ? 1u : 0u);
}

// v0 = the ring point 0-3 the self faces (within 170 units) at a distance inside the window,
// for a participant with its capability bit 24 and the special side value; else -1.
void func_8011361C(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    std::int32_t point = -1;
    const std::int32_t i = h.s16(s13::point_side + side_table_size * h.self_slot());
    if ((h.reaction() & 1u) != 0 && h.bit32(h.definition(h.s), df::capabilities, 0x1000000u) &&
        h.s16(move_animation_base_table + 2u * static_cast<std::uint32_t>(i)) == s13::point_value) {
        const std::int32_t heading = h.s32(h.s, sf::heading);
        for (std::int32_t o = 0; o < 4 && point < 0; ++o) {
            const auto k = static_cast<std::uint32_t>(o);
            const double d = h.f32(h.r, field::point_distances + 4u * k);
            if (h.f64(s13::point_low) < d && d < h.f64(s13::point_high) &&
                h.turn(h.s32(side_heading_table_c + 4u * k), heading) < 170) {
                point = o;
            }
        }
    }
    set_result32(ctx, static_cast<std::uint32_t>(point));
}

// v0 = a side 0-3 with room toward the ring edge that no third participant blocks: the first
// or second candidate of the heading's direction by room, else the third, else a drawn one.
void func_80113764(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const Blocked blocked = blocked_directions(h);
    const std::uint32_t at = s13::side_candidates + 3u * heading_direction(h);
    const std::int32_t l = h.s8(at), m = h.s8(at + 1), c = h.s8(at + 2);
    const auto room = static_cast<float>(h.room(self_point, l, s13::first_near, s13::first_far));
    const auto room_m = static_cast<float>(h.room(self_point, m, s13::second_near, s13::second_far));
    const float t = 0.0f; // also without a third candidate, where the game leaves it unset
    if (room > room_m && room > t && !blocked.has(2 * l)) {
        set_result32(ctx, static_cast<std::uint32_t>(l));
    } else if (room_m > t && !blocked.has(2 * m)) {
        set_result32(ctx, static_cast<std::uint32_t>(m));
    } else if (c != -1) {
        set_result32(ctx, static_cast<std::uint32_t>(c));
    } else {
        set_result32(ctx, static_cast<std::uint32_t>(entry_of(h.draw(), 4)));
    }
}

// v0 = the first candidate direction of the heading's direction that no third participant
// blocks, else an even direction drawn.
void func_801139AC(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const std::uint32_t d = heading_direction(h);
    const Blocked blocked = blocked_directions(h);
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::int32_t c = h.s8(s13::direction_candidates + 3u * d + k);
        if (c != -1 && !blocked.has(c)) {
            set_result32(ctx, static_cast<std::uint32_t>(c));
            return;
        }
    }
    set_result32(ctx, static_cast<std::uint32_t>(2 * entry_of(h.draw(), 4)));
}

// The scan: the direction indexes of up to two third participants sharing a posture row with
// the self to the words a0 and a0 + 4 (-1 where none).
void func_80113A58(std::uint8_t* rdram, GuestContext* ctx) {
    scan_third(Handler(rdram, ctx), reg32(ctx->r4));
}

// v0 = 1 when command 124 is allowed: the self in posture row 0x08, the mode's partner or third
// participant ready, and the shared chance.
void func_80113B5C(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    bool open = h.bit16(h.s, sf::state_flags, 0x08) && !h.type(0x100) && (!h.type(0x200) || partner_ready(h));
    if (open && h.type(0x10400)) {
        open = false;
        for (std::uint32_t k = 0; k < 4 && !open; ++k) {
            open = eligible(h, third_actor(h, k));
        }
    }
    set_result32(ctx, open ? h.c(func_80113E78, 1) : 0u);
}

// v0 = 1 when command 125 is allowed: as 124, with the partner's (or a third participant's)
// capabilities fitting the self's posture row, and the shared chance.
void func_80113CA0(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    bool open = !h.type(0x100) && !h.bit16(h.s, sf::result_flags, 0x01) &&
                (!h.type(0x200) || (partner_ready(h) && carries_partner(h, SlotView{h.u32(second_actor)})));
    if (open && h.type(0x10400)) {
        open = false;
        for (std::uint32_t k = 0; k < 4 && !open; ++k) {
            const SlotView x = third_actor(h, k);
            open = eligible(h, x) && carries_partner(h, x);
        }
    }
    set_result32(ctx, open ? h.c(func_80113E78, 2) : 0u);
}

// v0 = 1 on a chance of 150 when the score of kind a0 is above 80 and neither actor is
// charged, else 0.
void func_80113E78(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const auto score = static_cast<std::int32_t>(h.c(func_80113EE8, reg32(ctx->r4)));
    const bool open = score > 80 && !h.bit8(h.s, sf::meter_state, 0x04) && !h.bit8(h.o, sf::meter_state, 0x04);
    set_result32(ctx, open && h.chance(150) ? 1u : 0u);
}

// v0 = (base + self meter / 2 - opponent value - opponent meter / 4) / 2, base 200 for kind 1
// and 300 otherwise; every division truncates toward zero.
void func_80113EE8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const std::int32_t base = static_cast<std::int32_t>(reg32(ctx->r4)) == 1 ? 200 : 300;
    const std::int32_t score = (base + h.self_meter() / 2 - h.opp26() - h.opp_meter() / 4) / 2;
    set_result32(ctx, static_cast<std::uint32_t>(score));
}
