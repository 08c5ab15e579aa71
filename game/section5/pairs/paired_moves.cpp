// 3D play overlay: the grapple moves played by two participants at once, each in its own
// action: the attacker's and the defender's handlers share the move's motion, read each
// other's exchange marks and end together, by the landing and a resting action or by a
// reversal that binds the pair into two new actions.
//
// Some handlers pick their animation from flag bits that name no default; with none of the
// bits set they keep the current animation.
#include "../handler_frame.h"
#include "tvn2/play/handlers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;
namespace fb = tvn2::play::float_bits;

namespace {

constexpr std::uint32_t no_follow_up = 0x400;

bool follow_up_bound(const HandlerFrame& f) {
    return f.call_routine(func_800FB1F4, f.k) != 0;
}

// The pair synchronisation: at A's frame mark, while O reverses the exchange, A switches to
// O's reversal animation. True when it switched.
bool synchronise(const HandlerFrame& f) {
    const std::uint8_t marks = f.u8(f.o, sf::escape_bits);
    if ((marks & 0x02u) != 0 && (marks & 0x01u) == 0 && f.frame() == f.record_byte(f.a, animation_field::mark_10)) {
        f.or8(f.a, sf::escape_bits, 0x01);
        f.set_animation(f.a, f.move_animation(f.o, 1), 1);
        return true;
    }
    return false;
}

bool reversed_by(const HandlerFrame& f, SlotView p) {
    return f.has8(p, sf::escape_bits, 0x01);
}

// The move's motion by the attacker's flag word w: none with 0x100, the ring-edge motion with
// 0x200 or 0x400 (attacker `att` gives the side of its +0x84), else the shared motion.
void motion_by(const HandlerFrame& f, std::uint32_t w, SlotView att) {
    if ((w & 0x100u) != 0) {
        return;
    }
    if ((w & 0x600u) == 0) {
        f.shared_motion_step(f.a, f.o);
        return;
    }
    switch (f.height_class(f.a)) {
    case 1: f.set_height_bits(f.a, 0x08); break;
    case 3: f.set_height_bits(f.a, 0x10); break;
    case 2: f.set_height_bits(f.a, 0x20); break;
    default: break;
    }
    const std::uint32_t g = (f.s16(att, sf::target_code) & 1) != 0 ? 3072 : 768;
    if (f.frame() < f.record_byte(f.a, animation_field::mark_15)) {
        const std::uint16_t kept = f.u16(f.a, sf::state_flags);
        f.set_height_bits(f.a, 0x08);
        f.zone_step(f.a, f.o, fb::four, g);
        f.put16(f.a, sf::state_flags, kept);
    } else {
        f.zone_step(f.a, f.o, fb::six, g);
    }
}

// The attacker's end: marks the defender's follow-up off for moves with 0x80000, then the
// element points and cue and the landing.
void attacker_end(const HandlerFrame& f) {
    if (f.frames_left() == 1 && (f.descriptor_flags(f.a) & 0x80000u) != 0) {
        f.or16(f.o, sf::handler_flags, no_follow_up);
    }
    f.call_routine(func_80151148, f.a, f.o, 0);
    f.call_routine(func_80151308, f.a, f.o);
    f.land(0x2480);
}

// The defender's rest: settle, the resting action and the follow-up unless it is marked off.
void defender_rest(const HandlerFrame& f) {
    f.settle(f.a);
    f.start_resting_action(f.a);
    if (!f.has16(f.a, sf::handler_flags, no_follow_up)) {
        f.follow_up(f.o, f.o, f.a, 2);
    }
    f.clear16(f.a, sf::handler_flags, no_follow_up);
}

// Animation ids (attacker first, attacker second, defender first, defender second) by the
// attacker's move-choice flags; false when the flags name none.
bool variant(std::uint32_t flags, std::uint32_t ids[4]) {
    std::uint32_t base;
    if ((flags & 0x10000u) != 0) {
        base = 7804;
    } else if ((flags & 0x6E000u) == 0) {
        return false;
    } else if ((flags & 0x48000u) != 0) {
        base = 7800;
    } else if ((flags & 0x4000u) != 0) {
        base = 7796;
    } else {
        base = 7792;
    }
    ids[0] = base + 1;
    ids[1] = base + 3;
    ids[2] = base;
    ids[3] = base + 2;
    return true;
}

} // namespace

// Move 232 of the ActionContext a0, placed and landed with the move's effect.
void func_800F4E44(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x01);
    switch (f.phase()) {
    case 0:
        f.clear16(f.a, sf::handler_flags, 0x80);
        f.bind_slot_move(f.a, sext(f.s16(f.a, sf::slot_number)), 232);
        f.clear16(f.a, sf::body_flags, 0x01);
        f.set_animation(f.a, f.move_animation(f.a, 0), 2);
        f.place_for_move(f.a, 0);
        f.advance();
        [[fallthrough]];
    case 1:
        f.follow_placement(f.a);
        if (f.land(0x2000)) {
            f.or16(f.a, sf::handler_flags, 0x80);
        }
        break;
    default: break;
    }
}

// Attacker of a move with the ring-edge motion, ActionContext a0.
void func_800F69AC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    if (follow_up_bound(f)) {
        return;
    }
    motion_by(f, f.u32(f.a, sf::flag_word), f.a);
    if (!synchronise(f)) {
        attacker_end(f);
    }
}

// Defender of a move with the ring-edge motion, ActionContext a0; a reversal binds 88/89.
void func_800F6BF4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    motion_by(f, f.u32(f.o, sf::flag_word), f.o);
    if (reversed_by(f, f.o)) {
        f.set_animation(f.a, f.move_animation(f.a, 0), 1);
        f.put32(f.a, sf::flag_word, f.u32(f.o, sf::flag_word));
        f.count_move_stat(f.a, 1);
        f.start_paired_actions(f.a, 88, f.o, 89);
        return;
    }
    if (f.frames_left() <= 0) {
        f.put16(f.a, sf::press_counter, static_cast<std::int32_t>(f.count_value(f.a, 0, 2)));
        f.put8(f.a, sf::placed_count, 0);
        defender_rest(f);
    }
}

// Next move of a chain, ActionContext a0.
void func_800F6E48(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    if (f.phase() == 0) {
        f.bind_slot_move(f.a, f.own_slot(), sext(static_cast<std::int16_t>(f.s16(f.a, move_field::index) + 1)));
        f.set_animation(f.a, f.move_animation(f.a, 0), 3);
        f.advance();
    } else if (f.phase() == 1) {
        f.land(0x2480);
    }
}

// Defender placed for the attacker's move, ActionContext a0.
void func_800F6EE4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    switch (f.phase()) {
    case 0:
        f.set_animation(f.a, f.move_animation(f.o, 1), 2);
        f.place_for_move(f.a, f.o);
        f.advance();
        [[fallthrough]];
    case 1:
        f.follow_placement(f.a);
        f.land(0x1A00);
        break;
    default: break;
    }
}

// Attacker of a plain paired move, ActionContext a0.
void func_800F6F8C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    if (follow_up_bound(f)) {
        return;
    }
    f.shared_motion_step(f.a, f.o);
    synchronise(f);
    f.land(0x2480);
}

// Defender of a plain paired move, ActionContext a0; a reversal binds 102/103.
void func_800F7030(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    if (reversed_by(f, f.o)) {
        f.set_animation(f.a, f.move_animation(f.a, 0), 1);
        f.count_move_stat(f.a, 1);
        f.start_paired_actions(f.a, 102, f.o, 103);
        return;
    }
    f.land(0x1A00);
}

// Attacker at the end of a paired move, ActionContext a0.
void func_800F70C0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    if (follow_up_bound(f)) {
        return;
    }
    f.shared_motion_step(f.a, f.o);
    attacker_end(f);
}

// Defender at the end of a paired move, ActionContext a0.
void func_800F715C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    if (f.frames_left() == 1) {
        defender_rest(f);
    }
}

// Move choice by the move-choice flags, ActionContext a0: the highest of the bits 0x002-0x200
// picks a move of the opponent's table, else a chance or the meter picks 180-184.
void func_800F746C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    if (f.phase() == 0) {
        const std::uint32_t flags = f.u32(f.a, sf::hit_mask);
        std::uint32_t table_slot = f.own_slot();
        std::uint32_t index;
        if ((flags & 0x3FEu) != 0) {
            table_slot = f.u32(f.k, xf::opponent);
            index = 187;
            for (std::uint32_t bit = 9; bit >= 1; --bit) {
                if ((flags & (1u << bit)) != 0) {
                    index = 187 + 2 * (bit - 1);
                    break;
                }
            }
        } else if ((flags & 0x001u) != 0) {
            index = 183 + f.call_routine(func_8014088C) % 2;
        } else {
            index = f.call_routine(func_8013591C, f.a) != 0 ? 181 : 180;
        }
        f.bind_slot_move(f.a, table_slot, index);
        f.call_routine(func_800F955C, f.a);
        f.set_animation(f.a, f.move_animation(f.a, 0), 2);
        f.advance();
    } else if (f.phase() == 1) {
        if ((f.descriptor_flags(f.a) & 0x1000000u) == 0) {
            f.call_routine(func_8013E56C, f.k, 110, 3, 2);
            f.shared_motion_step(f.a, f.o);
        } else {
            f.contact_push(f.a, fb::four);
            f.motion_step(f.a, fb::four, 0, all_joints_but_root);
        }
        f.land(0x2480);
    }
}

// Defender of the opponent's move index, ActionContext a0; a contact move sends it to phase 2.
void func_800F765C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.put16(f.a, move_field::index, f.s16(f.o, move_field::index));
        if ((f.descriptor_flags(f.o) & 0x1000000u) != 0) {
            f.rerun_at_phase(f.a, 2);
            return;
        }
        f.set_animation(f.a, f.move_animation(f.a, 1), 2);
        f.place_for_move(f.a, f.o);
        f.advance();
        [[fallthrough]];
    case 1:
        f.follow_placement(f.a);
        f.shared_motion_step(f.a, f.o);
        f.land(f.s16(f.a, move_field::index) == f.s16(f.o, move_field::index) ? 0x1A00 : 0x200);
        break;
    case 2:
        f.or16(f.a, sf::body_flags, 0x6000);
        f.contact_push(f.a, fb::four);
        f.motion_step(f.a, fb::four, 0, all_joints_but_root);
        f.land(0x200);
        break;
    default: break;
    }
}

// Attacker of a move whose animations follow its move-choice flags, ActionContext a0.
void func_800F77C0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    std::uint32_t ids[4];
    const bool named = variant(f.u32(f.a, sf::hit_mask), ids);
    switch (f.phase()) {
    case 0:
        if (named) {
            f.set_animation(f.a, ids[0], 2);
        }
        f.place_for_move(f.a, f.o);
        f.count_move_stat(f.a, 1);
        f.advance();
        [[fallthrough]];
    case 1:
        f.follow_placement(f.a);
        if (f.frames_left() <= 0) {
            f.call_routine(func_80150D3C, f.a, f.o);
            if (named) {
                f.set_animation(f.a, ids[1], 0);
            }
            f.advance();
        }
        break;
    case 2: f.land(0x48); break;
    default: break;
    }
}

// Defender of that move, ActionContext a0 (animations by the attacker's flags).
void func_800F7950(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    std::uint32_t ids[4];
    const bool named = variant(f.u32(f.o, sf::hit_mask), ids);
    switch (f.phase()) {
    case 0:
        f.call_routine(func_800F955C, f.a);
        if (named) {
            f.set_animation(f.a, ids[2], 2);
        }
        f.advance();
        break;
    case 1:
        if (f.frames_left() <= 0) {
            if (named) {
                f.set_animation(f.a, ids[3], 0);
            }
            f.advance();
        }
        break;
    case 2: f.land(0x200); break;
    default: break;
    }
}

// Side move of the ActionContext a0 (141, or 142 facing away from the side).
void func_800F8458(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0: {
        const std::int16_t side = f.s16(f.o, sf::target_code);
        f.put16(f.a, sf::target_code, side);
        const std::int32_t goal =
            static_cast<std::int32_t>(lw(rdram, side_heading_table_c + 4u * (static_cast<std::uint32_t>(side) & 3u)));
        std::uint32_t index = 141;
        if (abs_s32(f.angle_diff(f.heading(f.o), goal)) >= 1024) {
            index = 142;
            f.or32(f.a, sf::flag_word, 0x80);
        }
        f.bind_slot_move(f.a, f.own_slot(), index);
        f.set_animation(f.a, f.move_animation(f.a, 0), 2);
        f.count_move_stat(f.a, 0);
        f.place_for_move(f.a, 0);
        f.advance();
        [[fallthrough]];
    }
    case 1:
        f.follow_placement(f.a);
        f.land(0x2400);
        break;
    default: break;
    }
}

// Defender placed unless the attacker's move has no placement (+0x50 bit 0x8000000).
void func_800F8560(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    const bool unplaced = f.has32(f.o, sf::flag_word, 0x8000000);
    if (f.phase() == 0) {
        f.set_animation(f.a, f.move_animation(f.o, 1), unplaced ? 3 : 2);
        if (!unplaced) {
            f.place_for_move(f.a, f.o);
        }
        f.advance();
    } else if (f.phase() == 1) {
        if (!unplaced) {
            f.follow_placement(f.a);
        }
        f.land(0x1A00);
    }
}

// Turn-around of the ActionContext a0: six steps of a sixth, the opponent's goal set to face.
void func_800F863C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    const std::int32_t hd = f.heading_to_opponent();
    switch (f.phase()) {
    case 0: {
        std::int32_t goal = hd;
        if (abs_s32(f.angle_diff(hd, f.heading(f.o))) < 1024) {
            goal = f.angle_sum(hd, 2048);
        }
        f.put32(f.o, sf::turn_step, static_cast<std::uint32_t>(goal));
        f.set_animation(f.a, f.angle_diff(f.s32(f.o, sf::turn_step), f.heading(f.o)) < 0 ? 7867 : 7868, 3);
        f.put32(f.a, sf::turn_step, static_cast<std::uint32_t>(f.angle_diff(hd, f.heading(f.a)) / 6));
        f.put16(f.a, sf::work_counter, 0);
        f.advance();
        [[fallthrough]];
    }
    case 1: {
        const std::int16_t n = static_cast<std::int16_t>(f.s16(f.a, sf::work_counter) + 1);
        f.put16(f.a, sf::work_counter, n);
        if (n < 7) {
            f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
        }
        f.land(0);
        break;
    }
    default: break;
    }
}
