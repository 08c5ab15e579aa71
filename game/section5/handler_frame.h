// The common frame of the 3D play overlay's action handlers: the ActionContext a handler gets in
// a0, its acting participant A and opponent O, the phase counter, and the helpers every handler
// calls (animation changes, the move landing, the set-action forms, move binding, motion steps,
// placement and sounds), named after what they do. One HandlerFrame lives for one handler call.
#pragma once

#include "play_math.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/replay.h"
#include "tvn2/play/ring_motion.h"

#include "quorix/sections.h"

#include <cstdint>

namespace tvn2::play {

// Floats passed in integer registers.
namespace float_bits {
inline constexpr std::uint32_t one = 0x3F800000u, two = 0x40000000u, four = 0x40800000u, six = 0x40C00000u,
                               eight = 0x41000000u, twelve = 0x41400000u;
} // namespace float_bits
inline constexpr std::uint32_t all_joints_but_root = 0xFFFFEu; // joint mask of the motion steps

// The ActorSlot of a slot word, or the scratch slot when the word names no slot 0-3.
inline SlotView slot_or_scratch(std::uint32_t n) {
    return n < static_cast<std::uint32_t>(slot_count) ? actor_slot(n) : SlotView{scratch_actor_slot};
}

inline std::uint32_t sext(std::int16_t v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}

class HandlerFrame {
public:
    HandlerFrame(std::uint8_t* rdram, GuestContext* ctx)
        : rdram(rdram), ctx(ctx), k(reg32(ctx->r4)), a(lw(rdram, k + context_field::actor)),
          o(lw(rdram, k + context_field::opponent_actor)) {}
    // For a routine that takes its two participants in registers rather than the ActionContext:
    // `a` and `o` are those two, and the frame's context is the one the running handler got.
    HandlerFrame(std::uint8_t* rdram, GuestContext* ctx, SlotView a, SlotView o)
        : rdram(rdram), ctx(ctx), k(action_context), a(a), o(o) {}

    std::uint8_t* const rdram;
    GuestContext* const ctx;
    const std::uint32_t k; // ActionContext
    const SlotView a;      // acting ActorSlot
    const SlotView o;      // opponent's ActorSlot

    // --- Fields -------------------------------------------------------------------------------
    // A field of a typed record (an ActorSlot, ...) through a view of it, at the field's own width:
    // a field of another width, of another record or a bare number does not compile. The forms
    // with a plain address and offset are for records reached as plain words (the ActionContext).
    template <class R> std::int16_t s16(RecordAt<R> p, Field<R, 2> f) const { return lh(rdram, p + f); }
    template <class R> std::uint16_t u16(RecordAt<R> p, Field<R, 2> f) const { return lhu(rdram, p + f); }
    template <class R> std::uint32_t u32(RecordAt<R> p, Field<R, 4> f) const { return lw(rdram, p + f); }
    template <class R> std::int32_t s32(RecordAt<R> p, Field<R, 4> f) const {
        return static_cast<std::int32_t>(lw(rdram, p + f));
    }
    template <class R> std::uint8_t u8(RecordAt<R> p, Field<R, 1> f) const { return lbu(rdram, p + f); }
    template <class R> void put16(RecordAt<R> p, Field<R, 2> f, std::int32_t v) const {
        sh(rdram, p + f, static_cast<std::uint16_t>(v));
    }
    template <class R> void put32(RecordAt<R> p, Field<R, 4> f, std::uint32_t v) const { sw(rdram, p + f, v); }
    template <class R> void put8(RecordAt<R> p, Field<R, 1> f, std::uint32_t v) const {
        sb(rdram, p + f, static_cast<std::uint8_t>(v));
    }
    template <class R> void or16(RecordAt<R> p, Field<R, 2> f, std::uint16_t bits) const {
        sh(rdram, p + f, static_cast<std::uint16_t>(lhu(rdram, p + f) | bits));
    }
    template <class R> void clear16(RecordAt<R> p, Field<R, 2> f, std::uint16_t bits) const {
        sh(rdram, p + f, static_cast<std::uint16_t>(lhu(rdram, p + f) & ~bits));
    }
    template <class R> void or8(RecordAt<R> p, Field<R, 1> f, std::uint8_t bits) const {
        sb(rdram, p + f, static_cast<std::uint8_t>(lbu(rdram, p + f) | bits));
    }
    template <class R> void clear8(RecordAt<R> p, Field<R, 1> f, std::uint8_t bits) const {
        sb(rdram, p + f, static_cast<std::uint8_t>(lbu(rdram, p + f) & ~bits));
    }
    template <class R> void or32(RecordAt<R> p, Field<R, 4> f, std::uint32_t bits) const {
        sw(rdram, p + f, lw(rdram, p + f) | bits);
    }
    template <class R> bool has16(RecordAt<R> p, Field<R, 2> f, std::uint16_t bits) const {
        return (u16(p, f) & bits) != 0;
    }
    template <class R> bool has32(RecordAt<R> p, Field<R, 4> f, std::uint32_t bits) const {
        return (u32(p, f) & bits) != 0;
    }
    template <class R> bool has8(RecordAt<R> p, Field<R, 1> f, std::uint8_t bits) const {
        return (u8(p, f) & bits) != 0;
    }
    std::int16_t s16(std::uint32_t p, std::uint32_t off) const { return lh(rdram, p + off); }
    std::uint16_t u16(std::uint32_t p, std::uint32_t off) const { return lhu(rdram, p + off); }
    std::uint32_t u32(std::uint32_t p, std::uint32_t off) const { return lw(rdram, p + off); }
    std::int32_t s32(std::uint32_t p, std::uint32_t off) const { return static_cast<std::int32_t>(lw(rdram, p + off)); }
    std::uint8_t u8(std::uint32_t p, std::uint32_t off) const { return lbu(rdram, p + off); }
    void put16(std::uint32_t p, std::uint32_t off, std::int32_t v) const {
        sh(rdram, p + off, static_cast<std::uint16_t>(v));
    }
    void put32(std::uint32_t p, std::uint32_t off, std::uint32_t v) const { sw(rdram, p + off, v); }
    void put8(std::uint32_t p, std::uint32_t off, std::uint32_t v) const {
        sb(rdram, p + off, static_cast<std::uint8_t>(v));
    }
    void or16(std::uint32_t p, std::uint32_t off, std::uint16_t bits) const {
        sh(rdram, p + off, static_cast<std::uint16_t>(lhu(rdram, p + off) | bits));
    }
    void clear16(std::uint32_t p, std::uint32_t off, std::uint16_t bits) const {
        sh(rdram, p + off, static_cast<std::uint16_t>(lhu(rdram, p + off) & ~bits));
    }
    void or8(std::uint32_t p, std::uint32_t off, std::uint8_t bits) const {
        sb(rdram, p + off, static_cast<std::uint8_t>(lbu(rdram, p + off) | bits));
    }
    void clear8(std::uint32_t p, std::uint32_t off, std::uint8_t bits) const {
        sb(rdram, p + off, static_cast<std::uint8_t>(lbu(rdram, p + off) & ~bits));
    }
    void or32(std::uint32_t p, std::uint32_t off, std::uint32_t bits) const {
        sw(rdram, p + off, lw(rdram, p + off) | bits);
    }
    bool has16(std::uint32_t p, std::uint32_t off, std::uint16_t bits) const { return (u16(p, off) & bits) != 0; }
    bool has32(std::uint32_t p, std::uint32_t off, std::uint32_t bits) const { return (u32(p, off) & bits) != 0; }
    bool has8(std::uint32_t p, std::uint32_t off, std::uint8_t bits) const { return (u8(p, off) & bits) != 0; }

    // Context words.
    std::uint16_t held() const { return lhu(rdram, k + context_field::held); }
    std::uint16_t pressed() const { return lhu(rdram, k + context_field::pressed); }
    std::int32_t stick() const { return static_cast<std::int32_t>(lw(rdram, k + context_field::stick)); }
    std::uint32_t own_slot() const { return lw(rdram, k + context_field::slot); }
    std::int32_t heading_to_opponent() const {
        return static_cast<std::int32_t>(lw(rdram, k + context_field::heading));
    }

    // Phase counter, frames left, frame of the animation.
    std::int16_t phase() const { return s16(a, slot_field::phase); }
    void set_phase(std::int32_t n) const { put16(a, slot_field::phase, n); }
    void advance() const { put16(a, slot_field::phase, phase() + 1); }
    std::int16_t frames_left(SlotView p) const { return s16(p, slot_field::frames_left); }
    std::int16_t frames_left() const { return frames_left(a); }
    std::int16_t frame(SlotView p) const { return s16(p, slot_field::frame); }
    std::int16_t frame() const { return frame(a); }
    std::int16_t animation(SlotView p) const { return s16(p, slot_field::animation); }
    std::int16_t action(SlotView p) const { return s16(p, slot_field::action); }
    // AnimationRecord bytes of P.
    std::uint8_t length(SlotView p) const { return u8(p, slot_field::animation_record + animation_field::length); }
    std::uint8_t height_class(SlotView p) const {
        return u8(p, slot_field::animation_record + animation_field::height_class);
    }
    std::uint8_t record_byte(SlotView p, Field<AnimationRecord, 1> f) const {
        return u8(p, slot_field::animation_record + f);
    }
    // The share of a speed ramp from the frame mark `mark` of A's animation: frames left /
    // (length - mark). An animation exactly as long as its mark (both guest data) divides by 1, as
    // one a frame longer does: dividing by 0 would push the participant to infinity, or to NaN
    // for 0 / 0. Any other span, shorter than the mark too, divides as it stands.
    float ramp_share(std::int32_t mark) const {
        const std::int32_t span = static_cast<std::int32_t>(length(a)) - mark;
        return static_cast<float>(frames_left()) / static_cast<float>(span != 0 ? span : 1);
    }
    RecordAt<MoveDescriptor> descriptor(SlotView p) const {
        return readable_descriptor(u32(p, move_field::descriptor));
    }
    std::uint32_t descriptor_flags(SlotView p) const { return lw(rdram, descriptor(p) + descriptor_field::flags); }
    std::uint32_t profile_style(SlotView p) const {
        return lw(rdram, slot_profile(rdram, p) + profile_field::style_flags);
    }
    // Replaces the height-class bits 0x78 of P+0x5C by `bits`.
    void set_height_bits(SlotView p, std::uint16_t bits) const {
        put16(p, slot_field::state_flags, (u16(p, slot_field::state_flags) & ~0x78u) | bits);
    }

    // --- Helpers of the frame -----------------------------------------------------------------
    std::uint32_t call_routine(NativeFunction fn, ArgWord a0 = 0u, ArgWord a1 = 0u, ArgWord a2 = 0u,
                               ArgWord a3 = 0u) const {
        return call(rdram, ctx, fn, a0, a1, a2, a3);
    }
    std::uint32_t lookup(std::uint32_t vram, ArgWord a0 = 0u, ArgWord a1 = 0u, ArgWord a2 = 0u, ArgWord a3 = 0u) const {
        return call(rdram, ctx, get_function(vram), a0, a1, a2, a3);
    }
    // Changes p's animation to `id` with the option word; it restarts only for a new id.
    void set_animation(SlotView p, std::uint32_t id, std::uint32_t option) const {
        call_routine(func_80140BC0, p, id, option);
    }
    // The id of animation n of p's current move.
    std::uint32_t move_animation(SlotView p, std::uint32_t n) const { return call_routine(func_80141E0C, p, n); }
    // The id of the acting participant's locomotion animation of mode n.
    std::uint32_t locomotion_animation(std::uint32_t n) const { return call_routine(func_8014173C, k, n, 0); }
    // The rest animation of a posture.
    std::uint32_t rest_animation(std::uint32_t posture) const {
        return sext(lh(rdram, posture_animation_table + 2u * posture));
    }
    // The move landing with these landing flags; true when it acted.
    bool land(std::uint32_t flags) const { return call_routine(func_801409B0, k, flags) == 1; }
    // Action changes of p to n: its new handler runs in this frame (start_action_now) or from the
    // next (start_action); and p's phase set to n (-1: one more) with its handler run again now.
    void start_action_now(SlotView p, std::uint32_t n) const { call_routine(func_800F8F34, p, n); }
    void start_action(SlotView p, std::uint32_t n) const { call_routine(func_800F8EE0, p, n); }
    void rerun_at_phase(SlotView p, std::uint32_t n) const { call_routine(func_800F92F8, p, n); }
    // p takes action n and q action q_action as a bound pair.
    void start_paired_actions(SlotView p, std::uint32_t n, SlotView q, std::uint32_t q_action) const {
        call_routine(func_800F9090, p, n, q, q_action);
    }
    // p's resting action, chosen by its posture.
    void start_resting_action(SlotView p) const { call_routine(func_800FB3D4, p); }
    // p's current move becomes entry `index` of a slot's move table, or of the shared table.
    void bind_slot_move(SlotView p, std::uint32_t table_slot, std::uint32_t index) const {
        call_routine(func_800FA104, p, table_slot, index);
    }
    void bind_shared_move(SlotView p, std::uint32_t index) const { call_routine(func_800FA2D8, p, index); }
    // Counts one of p's move statistics of this kind.
    void count_move_stat(SlotView p, std::uint32_t kind) const { call_routine(func_800FA338, p, kind); }
    // Applies the current move of `mover`, done by x, to y; returns the amount applied.
    std::uint32_t apply_move(SlotView mover, ArgWord x, ArgWord y) const {
        return call_routine(func_801256C4, mover, x, y);
    }
    // Heading plus the animation's turn, posture copy and posture flags.
    void settle(SlotView p) const { call_routine(func_8014133C, p); }
    // The ring-zone motion step of p alone (divisor as float bits, direction mask 0 = all axes).
    std::uint32_t motion_step(SlotView p, std::uint32_t divisor, std::uint32_t directions, std::uint32_t joints) const {
        return call_routine(func_8013EAF8, p, divisor, directions, joints);
    }
    // Pushes p out of overlapping bodies; the slot of the nearest one in contact, or -1.
    std::uint32_t contact_push(SlotView p, std::uint32_t divisor) const {
        return call_routine(func_8013E40C, p, divisor);
    }
    // The motion step of a move p shares with q (and r), from the action zone table.
    std::uint32_t shared_motion_step(SlotView p, SlotView q, ArgWord r = 0u, std::uint32_t directions = 0) const {
        return call_routine(func_8013EC74, p, q, r, directions);
    }
    // The ring-zone step kept to a0's frame mark, with its two stack words.
    std::uint32_t zone_step(SlotView p, SlotView q, std::uint32_t divisor, std::uint32_t directions,
                            std::uint32_t joints = all_joints_but_root) const {
        StackFrame frame(ctx, 0x18);
        set_stack_arg(rdram, ctx, 4, directions);
        set_stack_arg(rdram, ctx, 5, joints);
        return call_routine(func_8013EBB4, p, q, 0, divisor);
    }
    // The motion step with partners q and r (func_8013EB40), joint mask on the stack.
    std::uint32_t partner_step(SlotView p, SlotView q, ArgWord r, std::uint32_t divisor,
                               std::uint32_t joints = all_joints_but_root) const {
        StackFrame frame(ctx, 0x18);
        set_stack_arg(rdram, ctx, 4, joints);
        return call_routine(func_8013EB40, p, q, r, divisor);
    }
    // Places p for a move against q, and follows that placement one frame (true when it is done).
    void place_for_move(SlotView p, ArgWord q) const { call_routine(func_80145840, p, q, 0); }
    bool follow_placement(SlotView p) const { return call_routine(func_80146C28, p, 0) != 0; }
    void play_sound(std::uint32_t n) const { call_routine(func_80015DC0, n); }
    std::int32_t angle_diff(std::int32_t x, std::int32_t y) const {
        return static_cast<std::int32_t>(
            call_routine(func_8013F67C, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
    }
    std::int32_t angle_sum(std::int32_t x, std::int32_t y) const {
        return static_cast<std::int32_t>(
            call_routine(func_8013F500, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
    }
    bool turn_toward(SlotView p, std::int32_t goal, std::uint32_t step, std::uint32_t bits) const {
        return call_routine(func_800F9494, p, static_cast<std::uint32_t>(goal), step, bits) == 1;
    }
    std::int32_t heading(SlotView p) const { return s32(p, slot_field::heading); }
    void set_heading(SlotView p, std::int32_t h) const { put32(p, slot_field::heading, static_cast<std::uint32_t>(h)); }
    // The outcome test of the match flow.
    bool move_result(ArgWord x, ArgWord y, std::uint32_t kind) const {
        return call_routine(func_80126050, x, y, kind) != 0;
    }
    // The follow-up start of u after a move of s landed (t credited with it).
    std::uint32_t follow_up(ArgWord s, ArgWord t, ArgWord u, std::uint32_t kind) const {
        return call_routine(func_80135B60, s, t, u, kind);
    }
    std::uint32_t count_value(SlotView p, ArgWord q, std::uint32_t kind) const {
        return call_routine(func_80125B08, p, q, kind);
    }
    bool chance(std::uint32_t per_mille) const { return call_routine(func_801408D8, per_mille) != 0; }
    std::uint32_t meter_operation(SlotView p, std::uint32_t op) const { return call_routine(func_801309F4, p, op); }
    void add_meter(SlotView p, std::int32_t amount) const {
        call_routine(func_80130968, p, static_cast<std::uint32_t>(amount));
    }
    bool halted() const { return call_routine(func_800FB8A8) != 0; }
    // Clears the acting slot's replay trigger bits in MatchFlags.
    void clear_replay_trigger() const {
        const std::uint32_t mask = lw(rdram, replay::trigger_masks + 4u * own_slot());
        sw(rdram, replay::match_flags, lw(rdram, replay::match_flags) & ~mask);
    }
};

} // namespace tvn2::play
