// 3D play overlay: command handlers of the computer participants and the picks they press
// with. The idle command's handler runs the decision routine; two handlers stay only while the
// opponent is in one situation (15 for commands 8, 10 and 11, 3 for commands 19 to 21); the move
// button pick chooses a move of a button list by key move, marked move, chance or least use; the
// stick pick pushes the stick one way for the frame. Handlers run once per slot step on the
// current AiRecord; to end is to set command 0 as the plain setter does.
#include "../ai/ai_internal.h"
#include "tvn2/play/moves.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;

namespace {

struct ButtonList {
    std::uint32_t at;
    std::uint32_t count;
};
constexpr ButtonList button_lists[8] = {
    {move_button_lists, 4},        {move_button_lists + 0x20, 3}, {move_button_lists + 0x38, 2},
    {move_button_lists + 0x48, 4}, {move_button_lists + 0x68, 2}, {move_button_lists + 0x78, 2},
    {move_button_lists + 0x88, 2}, {move_button_lists + 0x98, 1},
};
constexpr std::uint32_t button_entry_size = 8;

// The frame of one handler call on the current record.
struct Command {
    std::uint8_t* rdram;
    GuestContext* ctx;
    std::uint32_t r;

    Command(std::uint8_t* m, GuestContext* c) : rdram(m), ctx(c), r(current(m)) {}

    std::int32_t word(std::uint32_t f) const { return static_cast<std::int32_t>(lw(rdram, r + f)); }
    void put(std::uint32_t f, std::int32_t v) const { sw(rdram, r + f, static_cast<std::uint32_t>(v)); }
    std::int32_t command() const { return word(field::command); }
    std::int32_t phase() const { return word(field::phase); }
    void to_phase(std::int32_t p) const { put(field::phase, p); }
    std::int32_t situation() const { return word(field::self_situation); }
    std::int32_t opponent_situation() const { return word(field::opponent_situation); }
    void hold(std::uint16_t b) const { sh(rdram, r + field::buttons_held, b); }
    void end() const { hand_over(rdram, 0); }
};

} // namespace

// The idle command's handler: the decision routine chooses the next command.
void func_8010DF38(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_800FCD10);
}

// v0 = the buttons of an entry of move button list a1 (0-7), chosen with the rule mask a0
// (bit 0 the skilled rule, bit 1 the least-used rule); its reach key to the word a2 unless a2 is
// 0. A participant with its key-move flag takes its key move where the list has it; a mask
// without either rule bit takes the random choice.
void func_8010F3CC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mask = reg32(ctx->r4);
    const ButtonList& list = button_lists[reg32(ctx->r5) & 7u];
    const std::uint32_t out = reg32(ctx->r6);
    const std::uint32_t r = current(rdram);
    // The slot number is a guest halfword: masked to the four slots, as every per-slot table is.
    const auto k = static_cast<std::uint32_t>(lh(rdram, self(rdram) + sf::slot_number)) & 3u;
    const auto entry = [&](std::int32_t i) { return list.at + button_entry_size * static_cast<std::uint32_t>(i); };
    const auto key_of = [&](std::int32_t i) { return static_cast<std::int8_t>(lbu(rdram, entry(i) + 6)); };
    const auto count = static_cast<std::int32_t>(list.count);

    std::int32_t chosen = -1;
    bool fallback = true;
    if (lbu(rdram, key_move_flags + k) != 0) {
        const auto key = static_cast<std::int32_t>(lw(rdram, key_moves + 4 * k));
        for (std::int32_t i = 0; i < count && chosen < 0; ++i) {
            chosen = static_cast<std::int32_t>(lw(rdram, entry(i))) == key ? i : -1;
        }
    } else if ((mask & 1u) != 0) {
        if (chance(rdram, ctx, 300) != 0) {
            const std::uint32_t table = lw(rdram, r + field::move_table);
            for (std::int32_t i = 0; i < count && chosen < 0; ++i) {
                chosen = move_marked(rdram, table, static_cast<std::int32_t>(lw(rdram, entry(i)))) ? i : -1;
            }
        }
    } else {
        fallback = (mask & 2u) == 0;
    }
    if (chosen < 0 && fallback) {
        chosen = draw(rdram, ctx) % count;
    }
    if ((mask & 2u) != 0) {
        const std::uint32_t records = lw(rdram, r + field::slot_record120);
        const auto counter = [&](std::int32_t i) {
            return lh(rdram,
                      records +
                          slot_record120::entry_at(static_cast<std::uint32_t>(static_cast<std::int32_t>(key_of(i)))) +
                          slot_record120::entry::use_counter);
        };
        chosen = 0;
        for (std::int32_t i = 1; i < count; ++i) {
            if (key_of(i) == -1) {
                continue;
            }
            const std::int16_t mine = counter(i), theirs = counter(chosen);
            if (mine <= theirs) {
                const bool passed = chance(rdram, ctx, 500) != 0;
                if (mine < theirs || passed) {
                    chosen = i;
                }
            }
        }
    }
    if (out != 0) {
        sw(rdram, out, sext(key_of(chosen)));
    }
    set_result32(ctx, lhu(rdram, entry(chosen) + 4));
}

// Commands 8, 10 and 11 while the opponent is in situation 15: walk into reach, then by command
// press C-left and follow the self's situations, and press L as the command ends.
void func_8010F740(std::uint8_t* rdram, GuestContext* ctx) {
    const Command c(rdram, ctx);
    if (c.opponent_situation() != 15) {
        c.end();
        return;
    }
    switch (c.phase()) {
    case 0:
        sh(rdram, c.r + field::command_argument, 0);
        if (lwf(rdram, c.r + field::distance) > lwf(rdram, c.r + field::edge_distance)) {
            const std::uint32_t d = call(rdram, ctx, func_8013F5B0, self_point, opponent_point);
            c.hold(lhu(rdram, direction_buttons + 2u * (d & 7u)));
        } else {
            c.to_phase(1);
        }
        break;
    case 1: {
        const bool bit0 = (lhu(rdram, opponent(rdram) + sf::body_flags) & 1u) != 0;
        switch (c.command()) {
        case 10:
        case 11:
            if (bit0 == (c.command() == 10)) {
                c.hold(pad::c_left);
                c.to_phase(2);
            } else {
                c.to_phase(4);
            }
            break;
        case 8:
            if ((lhu(rdram, c.r + field::reaction_flags) & 1u) != 0 || (lw(rdram, match_mode_word) & 0x100u) != 0) {
                c.to_phase(4);
            } else {
                c.end();
            }
            break;
        default: c.to_phase(4); break;
        }
        break;
    }
    case 2:
        if (c.situation() == 58) {
            c.to_phase(3);
        } else {
            c.end();
        }
        break;
    case 3:
        if (c.situation() == 1) {
            c.to_phase(4);
        } else if (c.situation() != 52 && c.situation() != 58) {
            c.end();
        }
        break;
    case 4:
        c.hold(pad::l);
        c.end();
        break;
    default: break;
    }
}

// Commands 19, 20 and 21 while the opponent is in situation 3: wait to face away enough, come
// within reach and press A (or push the stick for command 21 when charged) for the timer's frames.
void func_801114F4(std::uint8_t* rdram, GuestContext* ctx) {
    const Command c(rdram, ctx);
    switch (c.phase()) {
    case 0: {
        if (c.opponent_situation() != 3) {
            c.end();
        }
        const std::int32_t d = static_cast<std::int32_t>(call(
            rdram, ctx, func_8013F67C, lw(rdram, self(rdram) + sf::heading), lw(rdram, opponent(rdram) + sf::heading)));
        if (static_cast<std::int32_t>(call(rdram, ctx, func_8013F4A0, static_cast<std::uint32_t>(d))) > 1792) {
            c.to_phase(c.phase() + 1);
        }
        break;
    }
    case 1: {
        const double seen = static_cast<double>(lwf(rdram, c.r + field::perceived_distance));
        if (c.command() == 20) {
            if (seen < ldf(rdram, press_reach_long)) {
                c.put(field::timer, 15);
                c.to_phase(2);
            }
        } else if (c.command() == 19 || c.command() == 21) {
            if (seen < ldf(rdram, press_reach_short)) {
                c.put(field::timer, 3);
                c.to_phase(2);
            }
        }
        if (c.opponent_situation() != 3) {
            c.end();
        }
        break;
    }
    case 2: {
        const std::int32_t t = c.word(field::timer) - 1;
        c.put(field::timer, t);
        if (t >= 1) {
            if (c.command() == 21 && (lbu(rdram, self(rdram) + sf::meter_state) & 0x04u) != 0) {
                sb(rdram, c.r + field::stick_y, 80);
            } else {
                c.hold(pad::a);
            }
        }
        if (c.situation() == 11) {
            c.to_phase(3);
        } else if (c.situation() != 1) {
            c.end();
        }
        break;
    }
    case 3: {
        if (c.situation() != 11) {
            c.end();
            break;
        }
        const std::int32_t t = c.word(field::timer) - 1;
        c.put(field::timer, t);
        if (t >= 1) {
            c.hold(pad::a);
        }
        break;
    }
    default: break;
    }
}

// Pushes the stick one of four ways for this frame: with a chance of 400 the first direction
// whose move is marked, otherwise (or when none is) a draw modulo 4.
void func_8011E864(std::uint8_t* rdram, GuestContext* ctx) {
    static constexpr std::int8_t sticks[4][2] = {{0, 80}, {0, -80}, {80, 0}, {-80, 0}};
    const std::uint32_t r = current(rdram);
    std::int32_t k = -1;
    if (chance(rdram, ctx, 400) != 0) {
        const std::uint32_t table = lw(rdram, r + field::move_table);
        for (std::int32_t i = 0; i < 4 && k < 0; ++i) {
            k = move_marked(rdram, table, lh(rdram, stick_moves + 2u * static_cast<std::uint32_t>(i))) ? i : -1;
        }
    }
    if (k < 0) {
        k = draw(rdram, ctx) & 3; // the draw modulo 4, a direction 0-3 whatever the pool holds
    }
    sb(rdram, r + field::stick_x, static_cast<std::uint8_t>(sticks[k][0]));
    sb(rdram, r + field::stick_y, static_cast<std::uint8_t>(sticks[k][1]));
}
