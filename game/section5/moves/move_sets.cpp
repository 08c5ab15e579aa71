// 3D play overlay: a participant's profile and move set. The profile is unpacked from a bit
// stream (an asset file or an edited participant record); the move set, the slot's part of the
// move tables, is built from a stream of move choices, the descriptor pool (asset file 631),
// the pool index table (asset file 633) and the fixed, derived and flag lists.
//
// The choices of an edited record are outside input: a move index outside 0-547, a candidate
// entry, pool index or descriptor outside its list or loaded file takes entry 0 (each kind of
// fault is reported once). A record's choice names an entry of one of four candidate lists in
// as many bits as the widest of them has, so the entry is checked against the list it picks:
// that list holds as many entries as its own index width can name (2^width, one for width 0). A
// choice list whose entries lie outside guest memory ends where they leave it. An allocation the build cannot have ends
// the program with a message.
#include "../play_math.h"
#include "tvn2/assets.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/reports.h"
#include "tvn2/text.h"

#include "guestos/errors.h"

#include <cstdint>
#include <cstdio>

using namespace tvn2;
using namespace tvn2::play;
namespace df = tvn2::play::descriptor_field;

namespace {

// Longest choice index the build reads: with the 5 flag and list bits the value fits a word.
constexpr std::int32_t max_index_bits = 27;
constexpr std::uint32_t list_walk_limit = 1024; // entries of one list (the lists end well before)

// Each kind of value out of range is reported once per match, as the play code's other reports.
void report_once(std::uint64_t& reported_in, const char* what, std::int32_t value) {
    if (first_report_in_match(reported_in)) {
        std::fprintf(stderr, "[jtn] Move set: %s %d is out of range; entry 0 is used\n", what, static_cast<int>(value));
    }
}
std::uint64_t bad_move_reported = 0, bad_entry_reported = 0, bad_pool_index_reported = 0, bad_descriptor_reported = 0,
              bad_choice_list_reported = 0;

std::uint32_t allocate(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t bytes) {
    const std::uint32_t block = call(rdram, ctx, func_80000898, bytes);
    if (block == 0) {
        std::fprintf(stderr, "[jtn] Move set: the game heap has no block of %u bytes\n", bytes);
        GUESTOS_FATAL_EXIT(1);
    }
    return block;
}

struct Build {
    std::uint8_t* rdram;
    GuestContext* ctx;
    std::uint32_t slot, pool, index_table;

    std::uint32_t entry(std::int32_t m) const {
        if (m < 0 || m >= static_cast<std::int32_t>(moves_per_slot)) {
            report_once(bad_move_reported, "move index", m);
            m = 0;
        }
        return move_entry(slot, static_cast<std::uint32_t>(m));
    }
    std::uint16_t animation_of(std::int32_t m) const { return lhu(rdram, move_animation_index_table + 2u * entry(m)); }

    // Entry m gets animation index a, its pool index X[a] and descriptor P[X[a]].
    void fill(std::int32_t m, std::int32_t a) const {
        const std::uint32_t k = entry(m);
        sh(rdram, move_animation_index_table + 2u * k, static_cast<std::uint16_t>(a));
        if (a < 0 || a >= static_cast<std::int32_t>(pool_index_count)) {
            report_once(bad_pool_index_reported, "pool index entry", a);
            a = 0;
        }
        std::int32_t d = lh(rdram, index_table + 2u * static_cast<std::uint32_t>(a));
        sh(rdram, move_variant_selector_table + 2u * k, static_cast<std::uint16_t>(d));
        if (d < 0 || d >= static_cast<std::int32_t>(descriptor_pool_count)) {
            report_once(bad_descriptor_reported, "descriptor", d);
            d = 0;
        }
        guestos::copy_guest_to_guest(
            rdram, guestos::sign_extend_addr(slot_move_table + move_descriptor_size * k),
            guestos::sign_extend_addr(pool + move_descriptor_size * static_cast<std::uint32_t>(d)),
            move_descriptor_size);
    }

    // Entry `e` of candidate list `c`; a record's choice (`chosen`) also within the list's width.
    std::int32_t candidate(std::int32_t c, std::uint32_t e, bool chosen) const {
        const std::uint32_t list = lw(rdram, tvn2::slot_class_values + 4u * static_cast<std::uint32_t>(c));
        const std::int32_t width = lh(rdram, tvn2::slot_class_widths + 2u * static_cast<std::uint32_t>(c));
        const std::uint32_t entries = width <= 0 ? 1u : 1u << (width > max_index_bits ? max_index_bits : width);
        const std::uint32_t at = list + 2u * e;
        if ((chosen && e >= entries) || !guestos::guest_range_ok(guestos::sign_extend_addr(at), 2)) {
            report_once(bad_entry_reported, "candidate entry", static_cast<std::int32_t>(e));
            // Entry 0 stands in, when the list itself can be read at all.
            return guestos::guest_range_ok(guestos::sign_extend_addr(list), 2) ? lh(rdram, list) : 0;
        }
        return lh(rdram, at);
    }
};

void load_file(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t file, std::uint32_t dest) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80003E88, frame.at(0x10), file, dest);
}

void set_byte_flag(std::uint8_t* rdram, FieldAt<1> at, bool set) {
    if (!set) {
        sb(rdram, at, 0);
    } else if (lbu(rdram, at) == 0) {
        sb(rdram, at, 3);
    }
}

} // namespace

// Loads the asset file a1 into a 256-byte stack buffer and unpacks it as the profile of slot a0.
void func_8014CF70(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4), file = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18 + profile_stream_size);
    const std::uint32_t buffer = frame.at(0x18);
    load_file(rdram, ctx, file, buffer);
    call(rdram, ctx, func_800051CC, participant_profile(slot).address(), buffer);
}

// Unpacks the bit stream a1 into the profile of slot a0.
void func_8014CFC0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4), stream = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800051CC, participant_profile(slot).address(), stream);
}

// Loads the asset file a1 into a 256-byte stack buffer and builds slot a0's move set from it
// with the profile a2.
void func_8014CFF0_s5(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4), file = reg32(ctx->r5), profile = reg32(ctx->r6);
    StackFrame frame(ctx, 0x18 + profile_stream_size);
    const std::uint32_t buffer = frame.at(0x18);
    load_file(rdram, ctx, file, buffer);
    call(rdram, ctx, func_8014D03C, slot, buffer, profile);
}

// Builds the move set of slot a0 from the move-choice stream a1 and the profile a2, adding the
// moves' bits to profile +0x34 and +0x38.
void func_8014D03C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4), stream = reg32(ctx->r5);
    const RecordAt<ParticipantProfile> f{reg32(ctx->r6)};
    StackFrame frame(ctx, 0x30);
    for (std::uint32_t i = 0; i < moves_per_slot; ++i) {
        const std::uint32_t k = move_entry(s, i);
        const RecordAt<MoveDescriptor> d{slot_move_table + move_descriptor_size * k};
        for (std::uint32_t b = 0; b < 0x18; b += 4) {
            sw(rdram, d.address() + b, 0);
        }
        sb(rdram, d + descriptor_field::self_damage, 0);
        sb(rdram, d + descriptor_field::spare_19, 0);
        sb(rdram, d + descriptor_field::spare_1a, 0);
        sw(rdram, d + df::flags, 0);
        sh(rdram, move_animation_index_table + 2u * k, 0);
        sh(rdram, move_variant_selector_table + 2u * k, 0);
        sb(rdram, follow_up_index_table + k, 0);
    }
    const std::uint32_t pool = allocate(rdram, ctx, descriptor_pool_bytes);
    load_file(rdram, ctx, descriptor_pool_file, pool);
    const std::uint32_t index_table = allocate(rdram, ctx, pool_index_bytes);
    load_file(rdram, ctx, pool_index_file, index_table);
    const Build build{rdram, ctx, s, pool, index_table};

    const std::uint32_t style = lw(rdram, f + move_profile::style);
    std::uint32_t list = lw(rdram, tvn2::slot_descriptor_lists);
    if ((style & 0x2u) != 0) {
        list = lw(rdram, tvn2::slot_descriptor_lists + 4);
    }
    if ((style & 0x4u) != 0) {
        list = lw(rdram, tvn2::slot_descriptor_lists + 8);
    }
    call(rdram, ctx, func_80004F64, stream, 0, 0);
    for (std::uint32_t e = 0; e < list_walk_limit; ++e) {
        const std::uint32_t at = list + 10u * e;
        if (!guestos::guest_range_ok(guestos::sign_extend_addr(at), 10)) {
            // The main segment's list word names no list (or the list runs out of guest memory):
            // the choices end there.
            report_once(bad_choice_list_reported, "choice list entry", static_cast<std::int32_t>(e));
            break;
        }
        const std::int16_t m = lh(rdram, at);
        if (m == -1) {
            break;
        }
        std::int32_t lists[4];
        std::int32_t n = 0;
        for (std::uint32_t c = 0; c < 4; ++c) {
            lists[c] = lh(rdram, at + 2 + 2 * c);
            const std::int32_t w = lh(rdram, tvn2::slot_class_widths + 2u * static_cast<std::uint32_t>(lists[c]));
            n = w > n ? w : n;
        }
        n = n > max_index_bits ? max_index_bits : n;
        call(rdram, ctx, func_80004F64, stream, static_cast<std::uint32_t>(n + 5), 1);
        const std::uint32_t v = reg32(ctx->r3);
        const std::uint32_t index = v & ((1u << n) - 1u);
        const std::uint32_t k = (v >> n) & 3u;
        const std::uint32_t flags = (v >> (n + 2)) & 7u;
        build.fill(m, build.candidate(lists[k], index, true));
        const RecordAt<MoveDescriptor> d{slot_move_table + move_descriptor_size * build.entry(m)};
        set_byte_flag(rdram, d + df::follow_flag, (flags & 1u) != 0);
        set_byte_flag(rdram, d + df::result_flag, (flags & 2u) != 0);
        if ((flags & 4u) != 0) {
            sw(rdram, d + df::flags, lw(rdram, d + df::flags) | move_flag::bound_mark);
        }
    }
    for (std::uint32_t e = 0; e < list_walk_limit; ++e) {
        const std::uint32_t at = fixed_move_list + 6u * e;
        const std::int16_t m = lh(rdram, at);
        if (m == -1 || (at >= fixed_move_styled && (style & 0x4u) == 0)) {
            break;
        }
        build.fill(m, build.candidate(lh(rdram, at + 2), static_cast<std::uint16_t>(lh(rdram, at + 4)), false));
    }
    for (std::uint32_t e = 0; e < list_walk_limit; ++e) {
        const std::uint32_t at = derived_move_list + 6u * e;
        const std::int16_t m = lh(rdram, at);
        if (m == -1) {
            break;
        }
        const std::int16_t t = lh(rdram, at + 2), step = lh(rdram, at + 4);
        const std::int32_t base = build.animation_of(m);
        if (t > 0) {
            build.fill(t, base + step);
        } else {
            const std::int32_t count = -t > 1 ? -t : 1;
            for (std::int32_t j = 1; j <= count && j <= static_cast<std::int32_t>(moves_per_slot); ++j) {
                build.fill(m + j, base + step * j);
            }
        }
    }
    if ((style & 0x4u) != 0) {
        const std::int32_t a = build.animation_of(73);
        for (std::int32_t m = 73; m <= 80; ++m) {
            build.fill(m, a);
        }
    }
    std::uint32_t j = 0;
    for (std::uint32_t i = 0; i < follow_up_scan && j <= 255; ++i) {
        const std::uint32_t k = move_entry(s, i);
        if ((lw(rdram, RecordAt<MoveDescriptor>{slot_move_table + move_descriptor_size * k} + df::flags) &
             move_flag::counter) != 0) {
            sb(rdram, follow_up_index_table + k, static_cast<std::uint8_t>(j));
            build.fill(static_cast<std::int32_t>(follow_up_first + j),
                       build.animation_of(static_cast<std::int32_t>(i)) + 1);
            ++j;
        }
    }
    for (const std::uint32_t flag_list : {special_flag_list, availability_flag_list}) {
        for (std::uint32_t e = 0; e < list_walk_limit; ++e) {
            const std::uint32_t at = flag_list + 8u * e;
            const std::int16_t m = lh(rdram, at);
            if (m == -1) {
                break;
            }
            if (build.animation_of(m) == 0) {
                continue;
            }
            const std::uint32_t word = lw(rdram, at + 4);
            if (flag_list == special_flag_list) {
                sh(rdram, f + move_profile::special,
                   static_cast<std::uint16_t>(lhu(rdram, f + move_profile::special) | word));
            } else {
                sw(rdram, f + move_profile::availability, lw(rdram, f + move_profile::availability) | word);
            }
        }
    }
    const auto move_flags = [&](std::uint32_t i) { return lw(rdram, slot_move(s, i) + df::flags); };
    std::uint32_t extra = 0;
    extra |= (move_flags(235) & 0x08u) != 0 ? 0x1u : 0u;
    extra |= (move_flags(265) & 0x20u) != 0 ? 0x4u : 0u;
    extra |= (move_flags(266) & 0x20u) != 0 ? 0x8u : 0u;
    sw(rdram, f + move_profile::availability, lw(rdram, f + move_profile::availability) | extra);
    call(rdram, ctx, func_80000A00, index_table);
    call(rdram, ctx, func_80000A00, pool);
}
