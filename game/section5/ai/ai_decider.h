// What the computer opponents' deciders share: one Decider lives for one decider call and holds
// the current AiRecord, the self and the opponent, with the field readers, the chance test and
// draw, the setters, the weighted pick and the reaction test every decider ends in. Tables of
// section-5 data indexed by a rating byte are read at base + 2 * (signed byte), as the game does.
#pragma once

#include "../play_math.h"
#include "ai_internal.h"

#include "tvn2/play/ai_deciders.h"
#include "tvn2/play/moves.h"

#include <cstdint>

namespace tvn2::play::ai {

class Decider {
public:
    Decider(std::uint8_t* rdram, GuestContext* ctx) : Decider(rdram, ctx, current(rdram)) {}
    // Reading the record `record` in place of the current one (entries that take it in a
    // register); the setters still write the current record.
    Decider(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t record)
        : rdram(rdram), ctx(ctx), r(record), s(self(rdram)), o(opponent(rdram)) {}

    std::uint8_t* const rdram;
    GuestContext* const ctx;
    const std::uint32_t r; // the AiRecord read (the current one but in those entries)
    const SlotView s;      // AiSelfActor
    const SlotView o;      // AiOpponentActor

    // --- Fields -----------------------------------------------------------------------------------
    // A field of a typed record (an ActorSlot, the participant definition, a move) through a view
    // of it, at the field's own width; the forms with a plain address and offset are for records
    // reached as plain words (the AiRecord, tables).
    template <class R> std::int16_t s16(RecordAt<R> p, Field<R, 2> f) const { return lh(rdram, p + f); }
    template <class R> std::uint16_t u16(RecordAt<R> p, Field<R, 2> f) const { return lhu(rdram, p + f); }
    template <class R> std::int32_t s32(RecordAt<R> p, Field<R, 4> f) const {
        return static_cast<std::int32_t>(lw(rdram, p + f));
    }
    template <class R> std::uint32_t u32(RecordAt<R> p, Field<R, 4> f) const { return lw(rdram, p + f); }
    template <class R> std::uint8_t u8(RecordAt<R> p, Field<R, 1> f) const { return lbu(rdram, p + f); }
    template <class R> std::int8_t s8(RecordAt<R> p, Field<R, 1> f) const {
        return static_cast<std::int8_t>(lbu(rdram, p + f));
    }
    template <class R> float f32(RecordAt<R> p, Field<R, 4> f) const { return lwf(rdram, p + f); }
    template <class R> bool bit8(RecordAt<R> p, Field<R, 1> f, std::uint8_t bits) const {
        return (u8(p, f) & bits) != 0;
    }
    template <class R> bool bit16(RecordAt<R> p, Field<R, 2> f, std::uint16_t bits) const {
        return (u16(p, f) & bits) != 0;
    }
    template <class R> bool bit32(RecordAt<R> p, Field<R, 4> f, std::uint32_t bits) const {
        return (u32(p, f) & bits) != 0;
    }
    std::int16_t s16(std::uint32_t p, std::uint32_t off = 0) const { return lh(rdram, p + off); }
    std::uint16_t u16(std::uint32_t p, std::uint32_t off = 0) const { return lhu(rdram, p + off); }
    std::int32_t s32(std::uint32_t p, std::uint32_t off = 0) const {
        return static_cast<std::int32_t>(lw(rdram, p + off));
    }
    std::uint32_t u32(std::uint32_t p, std::uint32_t off = 0) const { return lw(rdram, p + off); }
    std::uint8_t u8(std::uint32_t p, std::uint32_t off = 0) const { return lbu(rdram, p + off); }
    std::int8_t s8(std::uint32_t p, std::uint32_t off = 0) const {
        return static_cast<std::int8_t>(lbu(rdram, p + off));
    }
    float f32(std::uint32_t p, std::uint32_t off = 0) const { return lwf(rdram, p + off); }
    double f64(std::uint32_t at) const { return ldf(rdram, at); }
    bool bit8(std::uint32_t p, std::uint32_t off, std::uint8_t bits) const { return (u8(p, off) & bits) != 0; }
    bool bit16(std::uint32_t p, std::uint32_t off, std::uint16_t bits) const { return (u16(p, off) & bits) != 0; }
    bool bit32(std::uint32_t p, std::uint32_t off, std::uint32_t bits) const { return (u32(p, off) & bits) != 0; }

    // The s16 of the table at `base` indexed by the signed byte at `index_byte`.
    std::int16_t by_byte(std::uint32_t base, std::uint32_t index_byte) const {
        return lh(rdram, base + 2u * static_cast<std::uint32_t>(static_cast<std::int32_t>(s8(index_byte))));
    }
    std::int16_t by_byte(std::uint32_t base, FieldAt<1> index_byte) const {
        return by_byte(base, index_byte.address());
    }
    // The f32 of the table at `base` indexed by the signed byte at `index_byte`.
    float f32_by_byte(std::uint32_t base, std::uint32_t index_byte) const {
        return lwf(rdram, base + 4u * static_cast<std::uint32_t>(static_cast<std::int32_t>(s8(index_byte))));
    }

    // Record fields.
    std::int32_t skill() const { return s32(r, field::skill); }
    std::int32_t situation() const { return s32(r, field::opponent_situation); }
    double near_distance() const { return static_cast<double>(f32(r, field::perceived_distance)); }
    float ground() const { return f32(r, field::distance); }
    float reach() const { return f32(r, field::edge_distance); }
    std::uint16_t reaction() const { return u16(r, field::reaction_flags); }
    std::uint8_t command_flags() const { return u8(r, field::command_flags); }
    std::int16_t opp26() const { return s16(r, field::perceived_opponent_value26); }
    std::int16_t opp_meter() const { return s16(r, field::perceived_opponent_meter); }
    std::int16_t opp_state() const { return s16(r, field::opponent_state_value); }
    std::int16_t self26() const { return s16(r, field::perceived_self_value26); }
    std::int16_t self_meter() const { return s16(r, field::perceived_self_meter); }
    std::int32_t computer_level() const { return s32(r, field::level); }
    std::uint32_t moves() const { return u32(r, field::move_table); }
    std::uint32_t record120() const { return u32(r, field::slot_record120); }
    // The reach and the use counter of entry k of the slot's slotRecord120.
    float reach_of(std::int32_t k) const {
        return f32(record120(), slot_record120::entry_at(static_cast<std::uint32_t>(k)) + slot_record120::entry::reach);
    }
    std::int16_t use_counter_of(std::int32_t k) const {
        return s16(record120(),
                   slot_record120::entry_at(static_cast<std::uint32_t>(k)) + slot_record120::entry::use_counter);
    }
    bool marked(std::int32_t m) const { return move_marked(rdram, moves(), m); }

    // Actor fields.
    std::uint32_t slot_number(SlotView p) const { return static_cast<std::uint32_t>(s16(p, slot_field::slot_number)); }
    std::int16_t action(SlotView p) const { return s16(p, slot_field::action); }
    std::uint16_t stance(SlotView p) const { return u16(p, slot_field::state_flags); }
    bool in_use(SlotView p) const { return s16(p, slot_field::in_use) != -1; }
    RecordAt<ParticipantProfile> definition(SlotView p) const { return slot_profile(rdram, p); }
    std::uint32_t def_word(Field<ParticipantProfile, 4> f) const { return u32(definition(s), f); }
    std::uint16_t def_half(Field<ParticipantProfile, 2> f) const { return u16(definition(s), f); }
    bool aims_at_self() const { return u32(o, slot_field::faced) == slot_number(s); }
    std::uint32_t self_slot() const { return slot_number(s) & 3u; }
    bool special_available() const { return u8(key_move_flags + self_slot()) != 0; }
    std::int32_t special_move() const { return s32(key_moves + 4u * self_slot()); }

    // Mode words.
    bool rule(std::uint32_t bits) const { return (u32(match_mode_word) & bits) != 0; }
    bool type(std::uint32_t bits) const { return (u32(match_rule_word) & bits) != 0; }

    // --- Chances and commands -----------------------------------------------------------------------
    bool chance(std::int32_t c) const { return ai::chance(rdram, ctx, c) != 0; }
    std::int32_t draw() const { return ai::draw(rdram, ctx); }
    void set(std::int32_t c) const { set_command(rdram, c, set_by::plain); }
    void set_marked(std::int32_t c) const { set_command(rdram, c, set_by::marked); }
    void set_argument(std::int32_t c, std::int32_t argument) const {
        call(rdram, ctx, func_8010D67C, static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(argument));
    }
    void pick(std::uint32_t list) const { call(rdram, ctx, func_8010D4B8, list); }
    void react(std::uint32_t options) const { call(rdram, ctx, func_800FE854, options); }
    std::uint32_t c(NativeFunction fn, ArgWord a0 = 0u, ArgWord a1 = 0u, ArgWord a2 = 0u, ArgWord a3 = 0u) const {
        return call(rdram, ctx, fn, a0, a1, a2, a3);
    }
    bool yes(NativeFunction fn, ArgWord a0 = 0u) const { return call(rdram, ctx, fn, a0) != 0; }
    void result(std::uint32_t v) const { set_result32(ctx, v); }

    // True when actor a does not face actor b (the heading to b is 1024 units or more off a's).
    bool not_facing(SlotView a, SlotView b) const { return call(rdram, ctx, func_8010DC20, a, b) != 0; }
    // The horizontal distance and heading from point a to point b.
    struct Measure {
        float distance;
        std::int32_t heading;
    };
    Measure measure(ArgWord a, ArgWord b) const {
        StackFrame frame(ctx, 0x20);
        const std::uint32_t out = frame.at(0x10);
        const float d = call_f0(rdram, ctx, func_8013F880, a, b, out);
        return {d, static_cast<std::int32_t>(lw(rdram, out + 12))};
    }
    float distance_to(SlotView p) const {
        return call_f0(rdram, ctx, func_8013F880, self_point, p + slot_field::reference_point, 0);
    }
    // The distance from the opponent's position copy to the corner of its ring quarter.
    float corner_distance() const {
        StackFrame frame(ctx, 0x20);
        const std::uint32_t p = frame.at(0x10);
        const std::uint32_t q = u16(r, field::opponent_quarter);
        sw(rdram, p, lw(rdram, ring_point_table + 8u * q));
        sw(rdram, p + 4, 0);
        sw(rdram, p + 8, lw(rdram, ring_point_table + 8u * q + 4));
        return call_f0(rdram, ctx, func_8013F880, opponent_point, p, 0);
    }
    // |a - b| brought once into [-2048, 2048].
    std::int32_t turn(std::int32_t a, std::int32_t b) const {
        const auto d = static_cast<std::int32_t>(
            call(rdram, ctx, func_8013F67C, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)));
        return d < 0 ? -d : d;
    }
};

// A command-offer or move list of a slot split by its ready flag, as func_8010A504 leaves it.
// The count is the list's from the counts record, taken as 0..capacity.
struct SplitList {
    std::int32_t ready[8];
    std::int32_t other[8];
    std::int32_t n_ready = 0, n_other = 0;
};

inline std::int32_t list_count(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t slot) {
    const std::int32_t n = lh(rdram, move_list_counts + move_list_counts_size * (slot & 3u) + 2u * list);
    const auto cap = static_cast<std::int32_t>(move_lists[list].capacity);
    return n < 0 ? 0 : (n > cap ? cap : n);
}

inline SplitList split_list(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t list, std::uint32_t slot) {
    SplitList out{};
    const std::int32_t n = list_count(rdram, list, slot);
    const MoveList& l = move_lists[list];
    StackFrame frame(ctx, 0x50);
    const std::uint32_t ready = frame.at(0x10), other = frame.at(0x30);
    out.n_ready = static_cast<std::int32_t>(call(rdram, ctx, func_8010A504, static_cast<std::uint32_t>(n), ready, other,
                                                 l.entries + l.slot_size * (slot & 3u)));
    out.n_other = n - out.n_ready;
    for (std::int32_t i = 0; i < out.n_ready; ++i) {
        out.ready[i] = static_cast<std::int32_t>(lw(rdram, ready + 4u * static_cast<std::uint32_t>(i)));
    }
    for (std::int32_t i = 0; i < out.n_other; ++i) {
        out.other[i] = static_cast<std::int32_t>(lw(rdram, other + 4u * static_cast<std::uint32_t>(i)));
    }
    return out;
}

// The list entry a draw r takes among n (n > 0): r mod n. The pool holds 0..999, but it is guest
// data: a negative value still takes an entry of the list.
inline std::int32_t entry_of(std::int32_t r, std::int32_t n) {
    const std::int32_t e = r % n;
    return e < 0 ? e + n : e;
}

// Integer steps on guest words wrap as the processor's do.
inline std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// truncate(factor * value) in double, as the chance scalings do.
inline std::int32_t scaled(double factor, std::int32_t value) {
    return trunc_s32(factor * static_cast<double>(value));
}

} // namespace tvn2::play::ai
