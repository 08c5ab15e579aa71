// 3D play overlay: command handlers of the computer participants that press button sets taken
// from section-5 lists while the self stays in one situation: one {move key, buttons} entry
// chosen once (by key move, favoured move or draw) and pressed on every step; a wait followed by
// a fresh choice on every step among A+B, the stick, a hand-over and B with a listed set; and a
// weighted-random held set on every step. The lists are game data: a list's length is fixed by
// its address, and the threshold list is walked as the value pick walks (at most 64 entries).
#include "ai_handler.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace bl = tvn2::play::ai::button_list;
namespace pf = tvn2::play::ai::press_field;

namespace {

constexpr std::uint32_t key_entry_size = 4;

std::int32_t key_of(const Handler& c, std::uint32_t list, std::int32_t i) {
    return c.s16(list + key_entry_size * static_cast<std::uint32_t>(i));
}
std::uint16_t buttons_of(const Handler& c, std::uint32_t list, std::int32_t i) {
    return c.u16(list + key_entry_size * static_cast<std::uint32_t>(i) + 2);
}
// The first entry of the n whose key is the key move, or -1.
std::int32_t key_move_entry(const Handler& c, std::uint32_t list, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        if (key_of(c, list, i) == c.special_move()) {
            return i;
        }
    }
    return -1;
}
// The first entry of the n whose key is a favoured move, or -1.
std::int32_t favoured_entry(const Handler& c, std::uint32_t list, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        if (c.marked(key_of(c, list, i))) {
            return i;
        }
    }
    return -1;
}
// True when move m has the second flag (bit 19 of its descriptor flags); a key outside the move
// table has none.
bool second_flag(const Handler& c, std::int32_t m) {
    if (m < 0 || m >= static_cast<std::int32_t>(move_entries)) {
        return false;
    }
    return (c.u32(c.moves() + descriptor_size * static_cast<std::uint32_t>(m) + descriptor_flags) & bl::second_flag) !=
           0;
}

// The action parameter indexes T[10 - p]; the table covers -1..10, and p comes from another
// action's counter, so a value outside that range is brought to its nearer end.
std::int32_t clamped_parameter(std::int32_t p) {
    return p < -1 ? -1 : (p > 10 ? 10 : p);
}

} // namespace

// The button-list handler of situations 13 and 37: picks one entry of the situation's list once
// (the key move's entry with the key-move flag, else with a chance of 300 the first favoured
// move's, else a draw), then presses its buttons on every step; in situation 13 a change to 37
// hands over to command 30.
void func_80112FF0(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    switch (c.phase()) {
    case 0: {
        StackFrame frame(ctx, 0x20);
        const std::uint32_t out = frame.at(0x18);
        const auto n = static_cast<std::int32_t>(c.c(func_80113284, out));
        const std::uint32_t list = c.u32(out);
        std::int32_t next = 0;
        if (c.own() == 13) {
            next = 1;
        } else if (c.own() == 37) {
            next = 2;
        } else {
            c.end();
            return;
        }
        std::int32_t e = -1;
        if (c.special_available()) {
            e = key_move_entry(c, list, n);
        } else if (c.chance(300)) {
            e = favoured_entry(c, list, n);
        }
        if (e < 0) {
            e = entry_of(c.draw(), n);
        }
        c.prepare(buttons_of(c, list, e));
        c.to_phase(next);
        break;
    }
    case 1:
        if (c.own() == 13) {
            c.press_and_hold(c.prepared());
        } else if (c.own() == 37) {
            c.set(30);
        } else {
            c.end();
        }
        break;
    case 2:
        if (c.own() == 37) {
            c.press_and_hold(c.prepared());
        } else {
            c.end();
        }
        break;
    default: break;
    }
}

// v0 = the entry count of the {move key, buttons} list for the self's situation and flag word;
// the list's address to the word a0.
void func_80113284(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    const std::uint32_t f = c.u32(c.s, pf::flag_word);
    const bool b8 = (f & 0x100u) != 0, b7 = (f & 0x80u) != 0, b2 = (f & 0x04u) != 0;
    bl::KeyList list{};
    if (c.own() == 37) {
        list = bl::situation37;
    } else if (b8) {
        list = b7 ? (b2 ? bl::bit8_bit7_bit2 : bl::bit8_bit7) : (b2 ? bl::bit8_bit2 : bl::bit8);
    } else if (!b7) {
        if ((f & 0x10000004u) == 0) {
            list = bl::plain;
        } else {
            list = (c.def_word(definition_field::style) & 6u) != 0 ? bl::marked_styled : bl::marked;
        }
    } else {
        list = b2 ? bl::bit7_bit2 : bl::bit7;
    }
    sw(rdram, reg32(ctx->r4), list.at);
    c.result(list.count);
}

// The situation-37 handler: waits 3 to 6 steps, then on every step, by the self's flag word and
// the two actors' action parameters, presses A+B, pushes the stick, hands over to command 29, or
// presses B with a set of the five-entry list.
void func_80113F50(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    if (c.phase() == 0) {
        c.put_timer((c.draw() & 3) + 3);
        c.to_phase(1);
        return;
    }
    if (c.phase() != 1) {
        return;
    }
    if (c.own() != 37) {
        c.end();
        return;
    }
    if (c.count_down() >= 0) {
        return;
    }
    const std::int32_t p = clamped_parameter(static_cast<std::int32_t>(c.c(func_8010CF88, c.slot_number(c.s))));
    if ((c.u32(c.s, pf::flag_word) & 1u) != 0) {
        if (c.draw() < c.s16(bl::thresholds + 2u * static_cast<std::uint32_t>(10 - p))) {
            if (c.special_available()) {
                if (c.special_move() == 70) {
                    c.stick_y(stick_push);
                } else if (c.special_move() == 72) {
                    c.press(pad::a | pad::b);
                } else {
                    c.set(29);
                }
            } else if (c.opp_meter() < 10 && c.chance(100)) {
                c.press(pad::a | pad::b);
            } else if ((c.def_word(definition_field::specials) & 0x10000u) != 0) {
                c.stick_y(stick_push);
            } else {
                c.set(29);
            }
            return;
        }
    } else {
        const auto o = static_cast<std::int32_t>(c.c(func_8010CFD0, c.slot_number(c.o)));
        const std::int32_t chance = o == 2 ? c.skill() / 2 : (o > 2 ? c.skill() : 0);
        if (c.chance(chance)) {
            c.set(29);
            return;
        }
    }
    // The B step.
    c.press(pad::b);
    const std::uint32_t list = bl::b_step.at;
    const auto n = static_cast<std::int32_t>(bl::b_step.count);
    std::int32_t e = -1;
    if (c.special_available() && c.chance(150)) {
        e = key_move_entry(c, list, n);
    }
    if (e < 0 && c.chance(150)) {
        e = favoured_entry(c, list, n);
    }
    if (e >= 0) {
        if (second_flag(c, key_of(c, list, e)) && p < 3) {
            c.hold(buttons_of(c, list, e));
        }
        return;
    }
    e = entry_of(c.draw(), n);
    if (!second_flag(c, key_of(c, list, e)) || p < 3) {
        c.hold(buttons_of(c, list, e));
    }
}

// The situation-38 handler: holds the buttons of a weighted-random entry of the threshold list on
// every step (none when the list ends first); any other situation ends.
void func_8011437C(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    if (c.own() != 38) {
        c.end();
        return;
    }
    c.hold(static_cast<std::uint16_t>(c.c(func_8010DD50, ai::button_table)));
}
