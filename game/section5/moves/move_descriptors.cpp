// 3D play overlay: a participant's current move. Binding a move of a slot's own table or of
// the shared table, the receiver variant of a move, the three statistic counters per slot, the
// switch to another target and the reach probe that measures each slot's moves at set-up.
//
// The variant row of the receiver's profile is a 4-bit field of an edited record while the
// variant table has six rows: a row outside 0-5 reads row 0.
#include "../play_math.h"
#include "tvn2/engine.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/play_mode.h"

#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace mf = tvn2::play::move_field;
namespace df = tvn2::play::descriptor_field;
namespace rr = tvn2::play::slot_record120;

namespace {

std::uint32_t sext16(std::int16_t v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}

bool marked_move(std::uint16_t m) {
    return (m >= 70 && m <= 72) || (m >= 81 && m <= 83);
}

// The doer (role 0) or receiver (role 1) animation of the current move of `a`, started with
// option 0.
void start_move_animation(std::uint8_t* rdram, GuestContext* ctx, SlotView a, std::uint32_t role) {
    const std::uint32_t id = call(rdram, ctx, func_80141E0C, a, role);
    call(rdram, ctx, func_80140BC0, a, id, 0);
}

// (descriptor reach) x 2 x the reach factor of the participant's class, in double, as f32.
float reach_value(const std::uint8_t* rdram, SlotView a) {
    const RecordAt<MoveDescriptor> descriptor = readable_descriptor(lw(rdram, a + mf::descriptor));
    const auto cls = static_cast<std::int8_t>(lbu(rdram, slot_profile(rdram, a) + profile_field::reach_class));
    const float factor =
        lwf(rdram, reach_class_factors + 4u * static_cast<std::uint32_t>(static_cast<std::int32_t>(cls)));
    return static_cast<float>(static_cast<double>(lh(rdram, descriptor + df::reach)) * 2.0 *
                              static_cast<double>(factor));
}

std::uint32_t frame_mark(const std::uint8_t* rdram, SlotView a) {
    return lbu(rdram, a + sf::animation_record + animation_field::mark_start);
}

} // namespace

// Target switch of the ActorSlot a0 on the input bits a1 (bit 0): the nearest other
// participant that is neither the current target nor the pair-mate becomes +0x0C. v0 = 1 when
// one was chosen, else 0 (the target stays).
void func_800FA04C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t input = reg32(ctx->r5);
    if ((input & 1u) == 0) {
        set_result32(ctx, 0);
        return;
    }
    StackFrame frame(ctx, 0x50);
    const std::uint32_t list = frame.at(0x18);
    for (std::uint32_t i = 0; i < 4; ++i) {
        sw(rdram, list + 12u * i, 0xFFFFFFFFu);
    }
    call(rdram, ctx, func_800F96D0, a, a + sf::reference_point, list, 0);
    const std::uint32_t mate = lw(rdram, a + sf::pair_mate), faced = lw(rdram, a + sf::faced);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t n = lw(rdram, list + 12u * i);
        if (n == mate || n == faced) {
            sw(rdram, list + 12u * i, 0xFFFFFFFFu);
        }
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t n = lw(rdram, list + 12u * i);
        if (n != 0xFFFFFFFFu) {
            sw(rdram, a + sf::faced, n);
            call(rdram, ctx, func_800EF3B4, lbu(rdram, a + sf::slot_byte), n);
            set_result32(ctx, 1);
            return;
        }
    }
    set_result32(ctx, 0);
}

// Binds entry a2 of slot a1's move table as the current move of the ActorSlot a0, with its
// animation entry and selector. v0 = the new +0x62 (bit 0 the descriptor's flag 0x8000, bit 1
// a move of the profile's two marked indexes, bit 2 moves 70-72 and 81-83); a1 = the
// descriptor address.
void func_800FA104(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t t = reg32(ctx->r5);
    const auto i = static_cast<std::uint16_t>(reg32(ctx->r6));
    // A table slot outside the four rows of the slots' move table (callers pass guest bytes)
    // names no descriptor: the current move stays, and v0 and a1 are its +0x62 and descriptor.
    if (t >= 4) {
        set_result32(ctx, lhu(rdram, a + sf::handler_flags));
        ctx->r5 = sign_extend32(lw(rdram, a + mf::descriptor));
        return;
    }
    sb(rdram, a + mf::table_slot, static_cast<std::uint8_t>(t));
    sh(rdram, a + mf::index, i);
    const std::uint32_t k = t * moves_per_slot + i;
    const RecordAt<MoveDescriptor> descriptor{slot_move_table + move_descriptor_size * k};
    sw(rdram, a + mf::descriptor, descriptor.address());
    sh(rdram, a + mf::animation, lhu(rdram, move_animation_index_table + 2u * k));
    sh(rdram, a + mf::selector, lhu(rdram, move_variant_selector_table + 2u * k));
    std::uint16_t flags = lhu(rdram, a + sf::handler_flags) & 0xFFF8u;
    if ((lw(rdram, descriptor + df::flags) & move_flag::bound_mark) != 0) {
        flags |= 0x1u;
    }
    const RecordAt<ParticipantProfile> profile{lw(rdram, a + sf::profile)};
    const std::int16_t m = lh(rdram, a + mf::index);
    if (m == lh(rdram, profile + profile_field::marked_first) ||
        m == lh(rdram, profile + profile_field::marked_second)) {
        flags |= 0x2u;
    }
    if (marked_move(i)) {
        flags |= 0x4u;
    }
    sh(rdram, a + sf::handler_flags, flags);
    set_result32(ctx, flags);
    ctx->r5 = sign_extend32(descriptor.address());
}

// v0 = the index of the move that the ActorSlot a1 receives when the move a2 of the ActorSlot
// a0 lands on it (a2 = 0: a0's current move): the move index plus 1 plus the 2-bit entry of
// the receiver's variant row.
void func_800FA230(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView x{reg32(ctx->r4)}, y{reg32(ctx->r5)};
    const auto i = static_cast<std::int16_t>(reg32(ctx->r6));
    std::int32_t v = 0, base = 0;
    if (i != 0) {
        const std::uint32_t k = static_cast<std::uint32_t>(lh(rdram, x + sf::slot_number)) * moves_per_slot +
                                static_cast<std::uint32_t>(static_cast<std::int32_t>(i));
        v = lh(rdram, move_variant_selector_table + 2u * k);
        base = i;
    } else {
        v = lh(rdram, x + mf::selector);
        base = lh(rdram, x + mf::index);
    }
    std::int32_t row = static_cast<std::int8_t>(lbu(rdram, slot_profile(rdram, y) + profile_field::variant_row));
    if (row < 0 || row >= move_variant_rows) {
        row = 0;
    }
    const std::uint8_t b = lbu(rdram, move_variant_table + move_variant_row_size * static_cast<std::uint32_t>(row) +
                                          static_cast<std::uint32_t>(v / 4));
    const std::int32_t e = (b >> (6 - 2 * (v & 3))) & 3;
    set_result32(ctx, static_cast<std::uint32_t>(base + e + 1));
}

// Binds entry a1 of the shared move table as the current move of the ActorSlot a0; +0x2EA,
// +0x2EC and +0x62 keep the previous move's values. a1 = the descriptor address.
void func_800FA2D8(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t i = reg32(ctx->r5);
    sh(rdram, a + mf::index, static_cast<std::uint16_t>(i));
    const std::uint32_t descriptor = shared_move_table + move_descriptor_size * i;
    sw(rdram, a + mf::descriptor, descriptor);
    sb(rdram, a + mf::table_slot, lbu(rdram, a + sf::slot_byte));
    ctx->r5 = sign_extend32(descriptor);
}

// Clears the three statistic counters of the slot a0 (a slot outside 0-3 has none).
void func_800FA2FC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    if (s >= static_cast<std::uint32_t>(play::slot_count)) {
        return;
    }
    for (std::uint32_t kind = 0; kind < 3; ++kind) {
        sh(rdram, move_stat_counters + 8u * kind + 2u * s, 0);
    }
}

// Counts the statistic a1 (0-2) of the ActorSlot a0's slot: v0 = the new count; a counter at
// 0xFFFF stays there and answers 0x10000. Another kind, or the scratch slot (slot number -1, no
// counters of its own), counts nothing (v0 = 0).
void func_800FA338(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t kind = reg32(ctx->r5);
    const std::uint32_t slot = sext16(lh(rdram, a + sf::slot_number));
    if (kind > 2 || slot >= static_cast<std::uint32_t>(play::slot_count)) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t at = move_stat_counters + 8u * kind + 2u * slot;
    const std::uint32_t v = lhu(rdram, at) + 1u;
    if (v <= 0xFFFFu) {
        sh(rdram, at, static_cast<std::uint16_t>(v));
    }
    set_result32(ctx, v);
}

// One step of the reach probe for the slot a0: measures the move of ReachProbeMoveList[step]
// (a group of moves for step 11) and writes its ReachTable entry, then advances the shared
// step. v0 = 1 after step 16 (the step starts again at 0), else 0.
void func_800FA3BC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const RecordAt<ActorSlot> a = actor_slot(s);
    const auto n = static_cast<std::int32_t>(lw(rdram, reach_probe_step));
    StackFrame frame(ctx, 0x30);
    sh(rdram, tvn2::event_sound_switch, 0);
    sh(rdram, a + sf::state_flags, 8);
    swf(rdram, a + sf::position, 0.0f);
    swf(rdram, a + sf::position[2], 0.0f);
    sw(rdram, a + sf::heading, 0);
    const std::int16_t e = lh(rdram, reach_probe_moves + 2u * static_cast<std::uint32_t>(n));
    const std::uint32_t r = reach_table + reach_record_size * s;
    const std::uint32_t entry = r + rr::entry_at(static_cast<std::uint32_t>(n));
    const std::uint32_t reach = entry + rr::entry::reach, count = entry + rr::entry::use_counter;
    if (n == 11) {
        sh(rdram, count, 0);
        swf(rdram, reach, 0.0f);
        std::int32_t c = 0;
        for (std::uint32_t m = 256; m <= 264; ++m) {
            call(rdram, ctx, func_800FA104, a, s, m);
            if (lh(rdram, a + mf::animation) != 0) {
                start_move_animation(rdram, ctx, a, 0);
                sh(rdram, count, static_cast<std::uint16_t>(lh(rdram, count) + frame_mark(rdram, a)));
                swf(rdram, reach, lwf(rdram, reach) + reach_value(rdram, a));
                ++c;
            }
        }
        if (c != 0) {
            swf(rdram, reach, lwf(rdram, reach) / static_cast<float>(c));
            sh(rdram, count, static_cast<std::uint16_t>(lh(rdram, count) / c));
        }
    } else if (n == 12 || n == 13) {
        call(rdram, ctx, func_800FA104, a, s, sext16(e));
        start_move_animation(rdram, ctx, a, 0);
        sh(rdram, count, static_cast<std::uint16_t>(frame_mark(rdram, a)));
        swf(rdram, reach, reach_value(rdram, a));
    } else if (n == 15 || n == 16) {
        call(rdram, ctx, func_800FA104, a, s, sext16(e));
        start_move_animation(rdram, ctx, a, 1);
        if (lbu(rdram, a + sf::animation_record + animation_field::height_class) != 2) {
            const auto flags = slot_move(s, static_cast<std::uint16_t>(e)) + df::flags;
            sw(rdram, flags, lw(rdram, flags) | move_flag::probed);
        }
    } else if (n >= 0 && n <= 14) {
        std::uint32_t id = sext16(e);
        if (n != 14) {
            call(rdram, ctx, func_800FA104, a, s, sext16(e));
            id = call(rdram, ctx, func_80141E0C, a, 0);
        }
        call(rdram, ctx, func_80140BC0, a, id, 0);
        const std::uint32_t frames = frame_mark(rdram, a);
        for (std::uint32_t f = 0; f < frames; ++f) {
            set_stack_arg(rdram, ctx, 4, 0);
            set_stack_arg(rdram, ctx, 5, 0);
            call(rdram, ctx, func_80011CFC, s, sext16(lh(rdram, a + sf::animation)), f, a + sf::position);
        }
        const auto j =
            static_cast<std::int8_t>(lbu(rdram, readable_descriptor(lw(rdram, a + mf::descriptor)) + df::strike_joint));
        const std::uint32_t joint = skeletons + skeleton_size * s +
                                    skeleton_joint_size * static_cast<std::uint32_t>(static_cast<std::int32_t>(j));
        const float d = call_f0(rdram, ctx, func_8013F880, a + sf::position, joint, 0);
        swf(rdram, reach, d);
        sh(rdram, count, static_cast<std::uint16_t>(frames));
    }
    sh(rdram, a + sf::state_flags, 0);
    call(rdram, ctx, func_80140BC0, a, probe_rest_animation, 0);
    sh(rdram, tvn2::event_sound_switch, 1);
    const std::int32_t next = n + 1;
    const bool done = next >= reach_probe_steps;
    sw(rdram, reach_probe_step, done ? 0u : static_cast<std::uint32_t>(next));
    set_result32(ctx, done ? 1u : 0u);
}
