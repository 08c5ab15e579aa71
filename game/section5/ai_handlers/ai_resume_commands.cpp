// 3D play overlay: the computer participants' hand-over and resume commands. A command that
// interrupts another keeps it in commandArgument and sets it again when its own situation is
// over (the resume). The A handler hands over to commands 105 and 111 by the partner's specials;
// two handlers press one button, wait through one situation and resume; the drag handler pulls
// the opponent toward the ring centre, resuming whenever that is not worth it; the edge handler
// waits for a pairing of situations and hands over to a follow-up chosen from the room behind
// the participant, its partner's flags and chances (the follow-up pick).
#include "ai_handler.h"

#include "tvn2/play/ai_command_data.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace df = tvn2::play::ai::definition_field;

namespace {

// The corner condition of the press-and-wait handlers (v0 1 or 0).
bool drag_test(const Handler& h) {
    return h.c(func_8011F3F8) == 1;
}

// The first drag-table entry whose command is `c`: its move, or -1 when there is none.
std::int32_t drag_move(const Handler& h, std::int32_t c) {
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t e = press_data::drag_moves + 4u * i;
        if (h.s16(e + 2) == c) {
            return h.s16(e);
        }
    }
    return -1;
}
bool in_drag_table(const Handler& h, std::int32_t c) {
    for (std::uint32_t i = 0; i < 8; ++i) {
        if (h.s16(press_data::drag_moves + 4u * i + 2) == c) {
            return true;
        }
    }
    return false;
}

float to_centre(const Handler& h, std::uint32_t point) {
    return call_f0(h.rdram, h.ctx, func_8013F880, point, ai::press_data::centre_x, 0);
}
void centre_at_origin(const Handler& h) {
    swf(h.rdram, press_data::centre_x, 0.0f);
    swf(h.rdram, press_data::centre_z, 0.0f);
}
std::uint16_t drag_buttons(const Handler& h) {
    return static_cast<std::uint16_t>(pad::c_left |
                                      h.direction_button(h.direction(opponent_point, ai::press_data::centre_x)));
}

// The drag's phase-0 test: true to drag, false to resume.
bool worth_dragging(const Handler& h) {
    centre_at_origin(h);
    const double ds = to_centre(h, self_point);
    const double d_opponent = to_centre(h, opponent_point);
    const std::int32_t kept = h.argument();
    if (kept == 8 && drag_test(h)) {
        return true;
    }
    const bool listed = in_drag_table(h, kept);
    const std::int32_t m = drag_move(h, kept);
    if (listed && (h.move_flags(m) & 0x200) != 0 && (drag_test(h) || d_opponent > h.f64(press_data::drag_far))) {
        return true;
    }
    if (d_opponent < h.f64(press_data::drag_near) || d_opponent < ds) {
        return false;
    }
    if (kept == 92 && h.side_value(special_entry) == special_value) {
        return true;
    }
    if (h.rule(0x2) && h.computer_level() >= 2) {
        std::int32_t c = 0;
        if (h.opp_state() >= 31) {
            if (kept == 8) {
                c = h.key_flag() ? 300 : 150;
            } else if (listed && (h.move_flags(m) & 0x1E00) != 0) {
                if (h.key_flag()) {
                    c = h.key_move() == m ? 1000 : 150;
                } else {
                    c = h.u8(press_data::partner_bytes[0]) == 1 || h.u8(press_data::partner_bytes[1]) == 1 ? 200 : 50;
                }
            }
        }
        return h.chance(c);
    }
    return false;
}

// The end that drops the kept command.
void end_clearing(const Handler& h) {
    h.put_argument(0);
    h.end();
}

// Phases 1 and 2 of the one-press handlers: the press must lead to situation `s` (else the end,
// dropping the kept command); when that situation is over, the resume.
void through_then_resume(const Handler& h, std::int32_t s) {
    if (h.phase() == 1) {
        if (h.own() == s) {
            h.to_phase(2);
        } else {
            end_clearing(h);
        }
    } else if (h.phase() == 2 && h.own() != s) {
        h.resume();
    }
}

// The room toward side s of the self's point, with the pick's or the handler's constants.
double self_room(const Handler& h, std::int32_t s, std::uint32_t ka, std::uint32_t kb) {
    return h.room(self_point, s, ka, kb);
}

} // namespace

// A, with hand-overs first: to 105 against an opponent in situation 21 (on a chance of 150, or by
// the partner's specials when charged), to 111 against situation 16 in a reacting posture when
// the partner's specials allow it; the end when the opponent faces the self in posture 0x10.
// Self action 1 in phase 2 sets command 1 and leaves phase 1.
void func_8010E108(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const RecordAt<ParticipantProfile> def = h.definition(h.s);
    switch (h.phase()) {
    case 0: {
        const bool charged = h.bit8(h.s, sf::meter_state, 0x04);
        if (h.situation() == 21) {
            if (!charged) {
                if (!h.key_flag() && h.chance(150)) {
                    h.hand_over_to(105);
                    break;
                }
            } else {
                const std::uint32_t want = h.bit16(h.o, sf::body_flags, 0x01) ? 0x800000u : 0x1000000u;
                if ((h.u32(def, df::specials) & 0x1800000u) == want) {
                    h.hand_over_to(105);
                    break;
                }
            }
            h.to_phase(1);
        } else if (h.situation() == 16) {
            if ((h.reaction() & 0x8401u) != 0 && charged) {
                const std::int32_t a = h.facing_gap();
                if (a >= 1024) {
                    h.to_phase(1);
                    break;
                }
                const bool allowed = h.bit8(h.s, sf::meter_state, 0x08)
                                         ? (h.u32(def, df::specials) & 0xC0000u) == 0x40000u
                                         : (h.u16(def, df::special_flags) & 3u) == 1u;
                if (allowed) {
                    h.hand_over_to(111);
                    break;
                }
            }
            if ((h.reaction() & 0x10u) != 0 && h.facing_gap() < 1024) {
                h.end();
            } else {
                h.to_phase(1);
            }
        } else {
            h.to_phase(1);
        }
        break;
    }
    case 1:
        h.put_argument(0);
        h.hold(pad::a);
        h.to_phase(2);
        break;
    case 2:
        if (h.action(h.s) == 83) {
            h.hold(pad::a);
        } else if (h.action(h.s) == 1) {
            h.set(1);
            h.to_phase(1);
        } else {
            h.end();
        }
        break;
    default: break;
    }
}

// Waits for the self in 29, or in 1 against an opponent in 30, and from the opponent's
// situation 3 hands over to command 127 (room behind the opponent, partner style, chance), 101
// (partner capability, run room, chance) or the follow-up pick, or ends.
void func_80110CF4(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        if (h.own() == 29 || (h.own() == 1 && h.situation() == 30)) {
            break;
        }
        if (h.own() == 1 && h.situation() == 3) {
            h.to_phase(1);
        } else {
            h.end();
        }
        break;
    case 1: {
        if (h.bit16(h.s, sf::state_flags, 0x20)) {
            break;
        }
        const RecordAt<ParticipantProfile> def = h.definition(h.s);
        const bool flagged = (h.command_flags() & 0x40u) != 0;
        if ((h.reaction() & 1u) != 0) {
            if ((h.type(0x100) || flagged) && h.bit32(def, df::style, 0x700000u) && h.c(func_800FCC2C, 127, 5) == 0 &&
                self_room(h, static_cast<std::int32_t>(h.direction(self_point, opponent_point) / 2u),
                          edge_data::hand_ka, edge_data::hand_kb) > h.f64(edge_data::hand_limit) &&
                h.computer_level() >= 2 && h.chance(flagged || h.u8(def, profile_field::hand_grade) == 2 ? 450 : 150)) {
                h.set(127);
                break;
            }
            if (h.bit32(def, df::capabilities, 0x80000u) && h.c(func_80107498, 0) != 0) {
                std::int32_t c = (h.move_flags(278) & 0x8000) != 0 ? 400 : 200;
                if (h.key_flag() && h.key_move() == 278) {
                    c = 1000;
                }
                if (h.chance(c)) {
                    h.set(101);
                    break;
                }
            }
        }
        const std::uint16_t moved = h.u16(h.o, sf::move_flags);
        if ((moved & 0x20u) == 0) {
            break;
        }
        if ((h.reaction() & 1u) != 0 ||
            ((h.reaction() & 0x8000u) != 0 && h.turn(h.s32(h.o, sf::heading), 2048) <= 112)) {
            h.set(static_cast<std::int32_t>(h.c(func_8011113C, (moved & 0x40u) != 0 ? 1u : 0u)));
        } else {
            h.end();
        }
        break;
    }
    default: break;
    }
}

// v0 = the follow-up command from list a0 (0 or 1): 21 for a charged participant with the
// key move 102 (or the partner's special 0x10); else among the first n entries (n by the room
// behind the self or its depth) the key move's, 118 or 119 near the edge when flagged, a marked
// move's on a chance of 400, or a drawn one.
void func_8011113C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t list = edge_data::pick_lists[reg32(ctx->r4) & 1u];
    const Handler h(rdram, ctx);
    const RecordAt<ParticipantProfile> def = h.definition(h.s);
    if (h.bit8(h.s, sf::meter_state, 0x04) &&
        (h.key_flag() ? h.key_move() == 102 : (h.u16(def, df::special_flags) & 0x10u) != 0)) {
        set_result32(ctx, 21);
        return;
    }
    std::int32_t n = 3;
    bool near = false;
    if ((h.reaction() & 1u) != 0) {
        const auto s = static_cast<std::int32_t>((h.direction(self_point, opponent_point) / 2u) ^ 2u);
        const double room = self_room(h, s, edge_data::pick_ka, edge_data::pick_kb);
        if (h.bit32(def, df::capabilities, 0x1800000u)) {
            if (room < h.f64(edge_data::pick_near)) {
                n = 8;
                near = true;
            }
        } else if (room < h.f64(edge_data::pick_room)) {
            n = 7;
        }
    } else if (static_cast<double>(h.f32(self_point, 8)) > h.f64(edge_data::pick_depth)) {
        n = 5;
    }
    const auto key_of = [&](std::int32_t i) { return h.s16(list + 4u * static_cast<std::uint32_t>(i)); };
    const auto command_of = [&](std::int32_t i) { return h.s16(list + 4u * static_cast<std::uint32_t>(i) + 2); };
    if (h.key_flag()) {
        for (std::int32_t i = 0; i < n; ++i) {
            if (key_of(i) == h.key_move()) {
                set_result32(ctx, sext(command_of(i)));
                return;
            }
        }
    }
    if (near && (h.command_flags() & 0x40u) != 0 && h.chance(850)) {
        set_result32(ctx, h.chance(500) ? 118u : 119u);
        return;
    }
    if (h.chance(400)) {
        std::int32_t collected[8];
        std::int32_t count = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            if ((h.move_flags(key_of(i)) & 0x8000) != 0) {
                collected[count++] = command_of(i);
            }
        }
        if (count > 0) {
            set_result32(ctx, static_cast<std::uint32_t>(collected[entry_of(h.draw(), count)]));
            return;
        }
    }
    set_result32(ctx, sext(command_of(entry_of(h.draw(), n))));
}

// R, then through situation 59 and resume; any other situation right after the press ends the
// command and clears the argument.
void func_801118C4(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        h.hold(pad::r);
        h.to_phase(1);
        break;
    default: through_then_resume(h, 59); break;
    }
}

// B against an opponent in situation 15, then through situation 9 and resume; otherwise the end
// with the argument cleared.
void func_80111B74(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        if (h.situation() == 15) {
            h.hold(pad::b);
            h.to_phase(1);
        } else {
            end_clearing(h);
        }
        break;
    default: through_then_resume(h, 9); break;
    }
}

// Drags the opponent toward the ring centre (C-left and the direction from it to the centre)
// through situations 62 and 52 when the kept command and the distances make it worth it;
// otherwise, and when it is over, resumes the kept command.
void func_8011EEE4(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        if ((h.reaction() & 1u) == 0 || !worth_dragging(h)) {
            h.resume();
        } else {
            h.to_phase(1);
        }
        break;
    case 1:
        if (h.own() != 1) {
            h.resume();
            break;
        }
        centre_at_origin(h);
        h.hold(drag_buttons(h));
        h.to_phase(2);
        break;
    case 2:
        if (h.own() != 62) {
            h.resume();
        } else if (static_cast<double>(to_centre(h, opponent_point)) < h.f64(press_data::drag_close)) {
            h.to_phase(3);
        } else {
            h.hold(drag_buttons(h));
        }
        break;
    case 3:
        if (h.own() != 52 && h.own() != 62) {
            h.resume();
        }
        break;
    default: break;
    }
}
