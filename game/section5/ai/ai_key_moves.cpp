// 3D play overlay: the computer's deciders that depend on its own moves: its key move with the
// behaviour flags of that move, the two plan deciders of situations 16 to 24, the three deciders
// over move lists 3 to 5 (ready moves first, by a chance), the split of a list by its ready flag,
// and whether an actor faces another.
#include "ai_decider.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace df = tvn2::play::ai::definition_field;
namespace km = tvn2::play::ai::key_move_data;

namespace {

bool far_than(const Decider& d, std::uint32_t constant) {
    return static_cast<double>(d.ground()) > d.f64(constant);
}
bool perceived_beyond(const Decider& d, std::uint32_t constant) {
    return d.near_distance() > d.f64(constant);
}

using ActOn = bool (*)(const Decider&, std::int32_t);

// A decider over move list `list` of slot a0: guard, split, a ready move by chance(c), else
// another; v0 = 1 when a decision was made.
void list_decider(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t list, bool opponent_high, std::int32_t c,
                  ActOn act) {
    const Decider d(rdram, ctx);
    const std::uint32_t slot = reg32(ctx->r4);
    if (d.bit16(d.o, sf::state_flags, 0x20) != opponent_high || list_count(rdram, list, slot) == 0) {
        d.result(0);
        return;
    }
    const SplitList l = split_list(rdram, ctx, list, slot);
    if (l.n_ready > 0 && d.chance(c) && act(d, l.ready[entry_of(d.draw(), l.n_ready)])) {
        d.result(1);
        return;
    }
    if (l.n_other > 0) {
        d.result(act(d, l.other[entry_of(d.draw(), l.n_other)]) ? 1 : 0);
        return;
    }
    d.result(0);
}

bool act_list3(const Decider& d, std::int32_t move) {
    switch (move) {
    case 273: return d.yes(func_8010A034);
    case 256: return d.yes(func_80105338);
    case 278: return d.yes(func_801054EC);
    default: return false;
    }
}

bool act_edge_list(const Decider& d, std::int32_t move, std::int32_t corner_move) {
    if (move == corner_move) {
        return d.yes(func_80105338);
    }
    switch (move) {
    case 265: return d.yes(func_80105950, 1);
    case 266: return d.yes(func_80105950, 0);
    case 268: d.set(46); return true;
    default: return false;
    }
}

} // namespace

// The key-move decider: v0 = 1 when it decided. Carrying presses R whatever follows.
void func_801096C0(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::int32_t k = d.special_move();
    const std::uint8_t m = d.u8(d.s, sf::meter_state);
    const std::uint16_t bf = d.u16(d.r, field::behaviour_flags);
    if (d.bit8(d.s, sf::carrying, 1)) {
        sh(rdram, d.r + field::buttons_held, pad::r);
    }
    auto done = [&](std::int32_t command) {
        d.set(command);
        d.result(1);
    };
    if (d.situation() == 20) {
        done(far_than(d, km::d0) ? 58 : 65);
        return;
    }
    if ((m & 0x04) != 0 && !d.bit8(d.s, sf::carried_flags, 0x04) && (k == 71 || k == 82)) {
        done(104);
        return;
    }
    if ((m & 0x02) != 0) {
        done(60);
        return;
    }
    if (k == 0 || ((bf & 0x08) != 0 && (m & 0x04) == 0)) {
        d.result(0);
        return;
    }
    switch (k) {
    case 256: d.result(d.yes(func_80105338) ? 1 : 0); return;
    case 273: d.result(d.yes(func_8010A034) ? 1 : 0); return;
    case 275: d.result((m & 0x04) != 0 && d.yes(func_8010A034) ? 1 : 0); return;
    case 257: d.result((m & 0x04) != 0 && d.yes(func_80105338) ? 1 : 0); return;
    case 252: done(d.not_facing(d.s, d.o) ? 2 : 111); return;
    case 254: done(d.not_facing(d.s, d.o) ? 111 : 2); return;
    case 105: done(5); return;
    default: break;
    }
    if (far_than(d, km::d1)) {
        done(58);
        return;
    }
    const bool flag4 = (d.command_flags() & 0x10) != 0;
    const std::int32_t step_or_run = (bf & 0x4000) != 0 ? 2 : 1;
    if ((bf & 0x1000) != 0) {
        if (flag4) {
            done(!d.not_facing(d.s, d.o) ? 111 : step_or_run);
            return;
        }
        static constexpr std::int32_t by_key[][2] = {{194, 15}, {196, 16}, {198, 17}, {104, 4}, {192, 14}};
        for (const auto& e : by_key) {
            if (e[0] == k) {
                done(e[1]);
                return;
            }
        }
        d.result(k == 278 && d.yes(func_801054EC) ? 1 : 0);
        return;
    }
    if ((bf & 0x2000) != 0) {
        if (!flag4) {
            d.result(0);
            return;
        }
        done(d.not_facing(d.s, d.o) ? 1 : 111);
        return;
    }
    if ((bf & 0x100) != 0) {
        if ((bf & 0x10) != 0 || d.not_facing(d.s, d.o)) {
            done(step_or_run);
        } else {
            done(111);
        }
        return;
    }
    if ((bf & 0x200) != 0) {
        done(12);
        return;
    }
    d.result(0);
}

// The first plan decider of situations 16 to 24: sets a command.
void func_80109B08(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (d.situation() == 20) {
        d.set(65);
        return;
    }
    if (perceived_beyond(d, km::d2) && d.chance(600) && d.chance(d.by_byte(km::near_chances, rating::b37))) {
        d.set(13);
        return;
    }
    bool p = false;
    if (d.opp26() >= 100) {
        p = !d.chance(500);
    } else {
        if ((d.reaction() & 1) != 0 && d.chance(250)) {
            static constexpr std::int32_t moves[4][2] = {{224, 14}, {226, 15}, {228, 16}, {230, 17}};
            for (const auto& e : moves) {
                if (d.marked(e[0])) {
                    d.set(e[1]);
                    return;
                }
            }
        }
        p = !d.chance(900);
    }
    if (p) {
        d.set(perceived_beyond(d, km::d3) ? 58 : 6);
    } else {
        d.set(perceived_beyond(d, km::d4) ? 58 : 12);
    }
}

// The second plan decider of situations 16 to 24: sets a command.
void func_80109CF0(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (d.situation() == 20) {
        d.set(65);
        return;
    }
    bool q = false;
    if (d.opp26() >= 100) {
        q = d.chance(500);
    } else {
        if ((d.reaction() & 1) != 0 && d.chance(250)) {
            if (d.marked(104)) {
                d.set(4);
                return;
            }
            if (d.marked(105)) {
                d.set(5);
                return;
            }
        }
        q = d.chance(900);
    }
    if (q) {
        d.set(perceived_beyond(d, km::d6) ? 58 : 2);
    } else {
        d.set(perceived_beyond(d, km::d5) ? 58 : 1);
    }
}

// The decider over move list 3 of slot a0 (not against an opponent with +0x5C bit 5).
void func_80109E48(std::uint8_t* rdram, GuestContext* ctx) {
    list_decider(rdram, ctx, 3, false, 500, act_list3);
}

// v0 = 1 after setting command 77 when the opponent in situation 16 allows it, else 0.
void func_8010A034(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const bool able = (d.bit8(d.s, sf::meter_state, 0x04) && (d.def_half(df::special_flags) & 0x2000) != 0) ||
                      (d.def_word(df::capabilities) & 0x20000) != 0;
    if ((d.reaction() & 0x1011) != 0 && d.situation() == 16 && d.opp_state() > 30 && able) {
        d.set(77);
        d.result(1);
        return;
    }
    d.result(0);
}

// The decider over move list 4 of slot a0 (only against an opponent with +0x5C bit 5).
void func_8010A0DC(std::uint8_t* rdram, GuestContext* ctx) {
    list_decider(rdram, ctx, 4, true, 400, [](const Decider& d, std::int32_t m) { return act_edge_list(d, m, 264); });
}

// The decider over move list 5 of slot a0 (only against an opponent with +0x5C bit 5).
void func_8010A2F0(std::uint8_t* rdram, GuestContext* ctx) {
    list_decider(rdram, ctx, 5, true, 500, [](const Decider& d, std::int32_t m) { return act_edge_list(d, m, 263); });
}

// Splits the a0 list entries at a3 ({s16 move, u8 flags, u8}) by bit 0 of their flags: the
// moves of ready ones as words to a1, the others to a2, in list order. v0 = the ready count.
void func_8010A504(std::uint8_t* rdram, GuestContext* ctx) {
    const auto n = static_cast<std::int32_t>(reg32(ctx->r4));
    std::uint32_t ready = reg32(ctx->r5), other = reg32(ctx->r6);
    const std::uint32_t entries = reg32(ctx->r7);
    std::uint32_t count = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t e = entries + offer_entry_size * static_cast<std::uint32_t>(i);
        const std::uint32_t move = sext(lh(rdram, e));
        if ((lbu(rdram, e + 2) & 1u) != 0) {
            sw(rdram, ready, move);
            ready += 4;
            ++count;
        } else {
            sw(rdram, other, move);
            other += 4;
        }
    }
    set_result32(ctx, count);
}

// v0 = 1 when the heading from actor a0's centre joint to actor a1's is 1024 units or more off
// a0's heading, else 0.
void func_8010DC20(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const Decider::Measure m = d.measure(a + sf::reference_point, b + sf::reference_point);
    d.result(d.turn(m.heading, d.s32(a, sf::heading)) >= 1024 ? 1 : 0);
}
