// 3D play overlay: the participants at the start of a match and of each period: the reset of a
// slot (mode 0 a new match from the carry-over record, 1 a fresh participant, 2 the next
// period), the placement, control kind, team relations and headings by match type, the order
// words, and the entry of an away partner or a pool replacement during play. Position, mask and
// heading tables are game data.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/match_records.h"

#include "quorix/sections.h"

#include <cstdint>
#include <initializer_list>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace cf = tvn2::play::match::carry_field;

namespace {

// Builds the four participant records in guest memory from the match words, selection ids and
// per-slot settings, then changes them as participants join during play. func_80129F5C drives the
// set-up: start_slot resets each slot through func_80129C74 before it adds flags, place and
// relations, and later passes work on the finished records of all four slots. Partners and
// opponents are mostly found by flipping the low bits of the slot number. An in_use value of -1
// marks an empty slot; an away partner's id waits in its leader's record until func_80130EC8,
// called from func_80130D70, puts it back.
std::int16_t s16(const std::uint8_t* rdram, SlotView p, SlotField<2> f) {
    return lh(rdram, p + f);
}
// Keeps the low 16 bits, so -1 is stored as 0xFFFF and reads back as -1 through s16.
void put16(std::uint8_t* rdram, SlotView p, SlotField<2> f, std::int32_t v) {
    sh(rdram, p + f, static_cast<std::uint16_t>(v));
}
void put32(std::uint8_t* rdram, SlotView p, SlotField<4> f, std::int32_t v) {
    sw(rdram, p + f, static_cast<std::uint32_t>(v));
}
// Sets bits and leaves the others as they were, so callers rely on an earlier reset for a known
// starting value.
void or8(std::uint8_t* rdram, SlotView p, SlotField<1> f, std::uint32_t bits) {
    sb(rdram, p + f, static_cast<std::uint8_t>(lbu(rdram, p + f) | bits));
}
void or16(std::uint8_t* rdram, SlotView p, SlotField<2> f, std::uint32_t bits) {
    sh(rdram, p + f, static_cast<std::uint16_t>(lhu(rdram, p + f) | bits));
}
// The names cross here: type bits are tested on match_rule_word, while rule_flags below reads
// match_mode_word. Testing a bit on the wrong word compiles without complaint.
std::uint32_t type_flags(const std::uint8_t* rdram) {
    return lw(rdram, match_rule_word);
}
std::uint32_t rule_flags(const std::uint8_t* rdram) {
    return lw(rdram, match_mode_word);
}
// Position x, z from a table of {x, z} floats.
void place(std::uint8_t* rdram, SlotView p, std::uint32_t table, std::uint32_t i) {
    // Entries are 8 bytes, so index 3 reads x at +24 and z at +28. The height is left alone, which
    // keeps the 90.0 of the reset unless the caller writes another.
    swf(rdram, p + sf::position, lwf(rdram, table + 8 * i));
    swf(rdram, p + sf::position[2], lwf(rdram, table + 8 * i + 4));
}
std::int32_t order_word(const std::uint8_t* rdram, std::uint32_t i) {
    return static_cast<std::int32_t>(lw(rdram, match::order_words + 4 * i));
}
// Sign-extends the halfword, so an empty entry arrives as 0xFFFFFFFF and still compares as -1 once
// the reset has stored its low half.
std::uint32_t selection_id(const std::uint8_t* rdram, std::uint32_t i) {
    return sext(lh(rdram, match::selection_ids + 2 * i));
}

// The heading from P's position toward its opponent's (+0x0C).
std::int32_t heading_to_opponent(std::uint8_t* rdram, GuestContext* ctx, SlotView p) {
    // The called routine writes its result through a guest address, so the record is placed in a
    // guest stack frame.
    StackFrame frame(ctx, 0x28);
    const std::uint32_t record = frame.at(0x10);
    call(rdram, ctx, func_8013F880, p + sf::position, slot_or_scratch(lw(rdram, p + sf::faced)) + sf::position, record);
    return static_cast<std::int32_t>(lw(rdram, record + 0xC));
}

void start_slot(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t i) {
    const RecordAt<ActorSlot> p = actor_slot(i);
    const std::uint32_t type = type_flags(rdram);
    // The reset has to come first: it clears state_flags and carried_flags and sets the height,
    // all of which the steps below build on.
    call(rdram, ctx, func_80129C74, i, selection_id(rdram, i), 0);
    // Repeats the call until it returns nonzero; the limit of 64 keeps a routine that goes on
    // returning 0 from hanging the set-up.
    for (int n = 0; n < 64 && call(rdram, ctx, func_800FA3BC, i) == 0; ++n) {
    }
    if ((type & lw(rdram, match::computer_masks + 4 * i)) != 0) {
        or8(rdram, p, sf::control, 0x04);
    }
    if ((type & lw(rdram, match::team_masks + 4 * i)) != 0) {
        or8(rdram, p, sf::control, 0x10);
    }
    // The two carried bits change places on the way in: a settings value of 0x01 becomes 0x02 in
    // the slot, and 0x02 becomes 0x01.
    const std::uint8_t carried = lbu(rdram, slot_settings + slot_setting_bytes * i + cf::flags);
    if ((carried & 0x02u) != 0) {
        or8(rdram, p, sf::carried_flags, 0x01);
    }
    if ((carried & 0x01u) != 0) {
        or8(rdram, p, sf::carried_flags, 0x02);
    }
    if ((type & match::type_bit::partner_team) != 0) {
        // The low two bits of control choose the role. An active slot (0) faces i ^ 1 and is
        // paired with i | 2, so slot 1 faces 0 with mate 3. A waiting slot (1) uses its leader i &
        // 1 for both relations. An away slot (2) faces the other leader, so slot 2 faces 1 with
        // mate 0.
        switch (lbu(rdram, p + sf::control) & 3u) {
        case 0:
            or8(rdram, p, sf::control, 0x08);
            or16(rdram, p, sf::state_flags, 0x08);
            place(rdram, p, match::partner_places, i);
            put32(rdram, p, sf::faced, static_cast<std::int32_t>(i ^ 1u));
            put32(rdram, p, sf::pair_mate, static_cast<std::int32_t>(i | 2u));
            break;
        case 1:
            or16(rdram, p, sf::state_flags, 0x20);
            place(rdram, p, match::waiting_places, i);
            swf(rdram, p + sf::position[1], 0.0f);
            put32(rdram, p, sf::faced, static_cast<std::int32_t>(i & 1u));
            put32(rdram, p, sf::pair_mate, static_cast<std::int32_t>(i & 1u));
            break;
        case 2:
            swf(rdram, p + sf::position, 0.0f);
            swf(rdram, p + sf::position[1], 0.0f);
            // A fixed spot at z 1500 for the away partner, whose id func_80129F5C takes out of the
            // slot once the headings are done.
            swf(rdram, p + sf::position[2], 1500.0f);
            put32(rdram, p, sf::faced, static_cast<std::int32_t>((i & 1u) ^ 1u));
            put32(rdram, p, sf::pair_mate, static_cast<std::int32_t>(i & 1u));
            or16(rdram, p, sf::state_flags, 0x20);
            break;
        default: break;
        }
    }
    if ((type & 0x10400u) != 0) {
        or8(rdram, p, sf::control, 0x08);
        or16(rdram, p, sf::state_flags, 0x08);
        place(rdram, p, match::pool_places, i);
        // With the pool bit the opponents are 0 with 3 and 1 with 2 (i ^ 3); otherwise a signed
        // byte per slot in the table gives the opponent. Nobody has a partner here, so each slot
        // is its own pair mate.
        const std::int32_t faced = (type & match::type_bit::pool) != 0
                                       ? static_cast<std::int32_t>(i ^ 3u)
                                       : static_cast<std::int8_t>(lbu(rdram, match::pool_opponents + i));
        put32(rdram, p, sf::faced, faced);
        put32(rdram, p, sf::pair_mate, static_cast<std::int32_t>(i));
    }
    if ((type & match::type_bit::two_team) != 0) {
        put32(rdram, p, sf::pair_mate, static_cast<std::int32_t>(i ^ 1u));
        const bool all_active = (rule_flags(rdram) & match::rule_bit::all_active) != 0;
        // Offset 6 is the selection id of slot 3. When that is -1, slot 2 has no partner: it takes
        // the single lone place and becomes its own mate in place of 3.
        const bool lone = i == 2 && lh(rdram, match::selection_ids + 6) == -1;
        if (lone) {
            place(rdram, p, match::lone_place, 0);
            put32(rdram, p, sf::pair_mate, 2);
        } else if (all_active) {
            place(rdram, p, match::four_places, i);
        } else if ((i & 1u) == 0) {
            place(rdram, p, match::even_places, i);
        } else {
            place(rdram, p, match::odd_places, i);
            // Bit 0x10 marks the odd slot that starts beside its active partner; func_80129F5C
            // then takes its heading from the side table and not from its opponent.
            or16(rdram, p, sf::state_flags, 0x10);
        }
        if (!all_active) {
            if ((i & 1u) == 0) {
                or8(rdram, p, sf::control, 0x08);
                or16(rdram, p, sf::state_flags, 0x08);
            }
            // Only the even slots are active, so both members of a team face the other team's even
            // slot: 0 and 1 face 2, 2 and 3 face 0.
            put32(rdram, p, sf::faced, i < 2 ? 2 : 0);
            // An odd slot whose order word equals its partner's gets control bit 0x04, the bit the
            // pool statistics count as computer. This compares the words before update_order_words
            // lowers them.
            if ((i & 1u) != 0 && order_word(rdram, i) == order_word(rdram, i ^ 1u)) {
                or8(rdram, p, sf::control, 0x04);
            }
        } else {
            const bool lone_partner = i == 1 && lh(rdram, match::selection_ids + 6) == -1;
            // All four are active and face across teams, 0 with 2 and 1 with 3. If slot 3 is
            // empty, slot 1 faces 2 as well, so that it does not point at an empty slot.
            put32(rdram, p, sf::faced, lone_partner ? 2 : static_cast<std::int32_t>(i ^ 2u));
            or8(rdram, p, sf::control, 0x08);
            or16(rdram, p, sf::state_flags, 0x08);
            if ((i & 1u) != 0 && order_word(rdram, i) == order_word(rdram, i & ~1u)) {
                or8(rdram, p, sf::control, 0x04);
            }
        }
    }
    // These two words are shared by the whole match and are simply written again for each slot;
    // the clock below is the slot's own.
    sw(rdram, match::last_count, 0);
    sw(rdram, match::counting_slot, 0xFFFFFFFFu);
    call(rdram, ctx, func_801497C0, match::count_clocks + match::clock_size * i, 0, 0);
}

// v - 1 and v + 1 as the guest's word arithmetic gives them: the order words are guest words, and
// the least and greatest wrap.
std::int32_t less_one(std::int32_t v) {
    // Unsigned arithmetic makes the wrap defined; the same step on a signed word would be
    // undefined at the least value.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) - 1u);
}
std::int32_t more_one(std::int32_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u);
}

void update_order_words(std::uint8_t* rdram) {
    const std::uint32_t type = type_flags(rdram);
    if ((type & 0x10400u) == 0) {
        // Outside types 0x10400 each word drops by one and stops at 0, so 1, 2, 0, 3 becomes 0, 1,
        // 0, 2. Partner-team matches then give slots 2 and 3 their own numbers whatever they held.
        for (std::uint32_t i = 0; i < 4; ++i) {
            const std::int32_t w = less_one(order_word(rdram, i));
            sw(rdram, match::order_words + 4 * i, static_cast<std::uint32_t>(w < 0 ? 0 : w));
        }
        if ((type & match::type_bit::partner_team) != 0) {
            sw(rdram, match::order_words + 8, 2);
            sw(rdram, match::order_words + 12, 3);
        }
        return;
    }
    // Finds the largest order word, with 0 as the floor. As every positive word is about to drop
    // by one, this maximum is the first number left free.
    std::int32_t m = order_word(rdram, 0) < 0 ? 0 : order_word(rdram, 0);
    m = order_word(rdram, 1) > m ? order_word(rdram, 1) : m;
    for (const std::uint32_t i : {2u, 3u}) {
        if (order_word(rdram, i) != 0 && order_word(rdram, i) > m) {
            m = order_word(rdram, i);
        }
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::int32_t w = less_one(order_word(rdram, i));
        // Slots without a positive word are numbered after the others, in slot order. With 2, 0,
        // 1, 0 the maximum is 2 and the result is 1, 2, 0, 3; four zeros become 0, 1, 2, 3.
        if (w < 0) {
            w = m;
            m = more_one(m);
        }
        sw(rdram, match::order_words + 4 * i, static_cast<std::uint32_t>(w));
    }
}

} // namespace

// Participant reset: a0 = slot, a1 = selection id, a2 = mode (0 new match, 1 fresh
// participant, 2 next period; other modes act as 2).
void func_80129C74(std::uint8_t* rdram, GuestContext* ctx) {
    // The mask keeps the slot in 0-3, so the record and settings addresses below stay within the
    // four entries.
    const std::uint32_t s = reg32(ctx->r4) & 3u;
    const std::uint32_t id = reg32(ctx->r5);
    const std::uint32_t mode = reg32(ctx->r6);
    const RecordAt<ActorSlot> p = actor_slot(s);
    put16(rdram, p, sf::meter2, 50);
    put16(rdram, p, sf::slot_number, static_cast<std::int32_t>(s));
    sh(rdram, p + sf::in_use, static_cast<std::uint16_t>(id));
    for (const auto off : {sf::hit_chain, sf::placed_count, sf::handler_count, sf::press_bits, sf::meter_state,
                           sf::carrying, sf::escape_bits, sf::hold_bits, sf::marker_bits}) {
        sb(rdram, p + off, 0);
    }
    for (const SlotField<2> off :
         {sf::reset_word, sf::press_counter, sf::side_changes, sf::partner_frames, sf::contests, sf::last_change,
          sf::result_flags, sf::state_flags, sf::update_flags, sf::body_flags, sf::handler_flags}) {
        put16(rdram, p, off, 0);
    }
    put16(rdram, p, sf::countdown, -1);
    put16(rdram, p, sf::finishing_move, -1);
    put32(rdram, p, sf::holder, 0);
    put32(rdram, p, sf::third, 0);
    put32(rdram, p, sf::link_first, -1);
    put32(rdram, p, sf::link_second, -1);
    put32(rdram, p, sf::aim, -1);
    swf(rdram, p + sf::position[1], 90.0f);

    // The points come from a halfword table indexed by this signed byte, so 3 reads offset 6. They
    // are loaded only at a new match or for a fresh participant; the next period keeps the running
    // total. Without the period rule, or at index 0, the field is -1 in every mode.
    const auto rank = static_cast<std::int8_t>(lbu(rdram, points_deduction_on));
    if ((rule_flags(rdram) & match::rule_bit::periods) != 0 && rank != 0) {
        if (mode != 2) {
            put32(rdram, p, sf::points, lh(rdram, match::rank_values + 2u * static_cast<std::uint32_t>(rank)));
        }
    } else {
        put32(rdram, p, sf::points, -1);
    }
    // The action count and carried flags belong to the whole match, so they survive a change of
    // period.
    if (mode != 2) {
        put32(rdram, p, sf::counted_actions, 0);
        sb(rdram, p + sf::carried_flags, 0);
    }
    const std::uint32_t carry = slot_settings + slot_setting_bytes * s;
    if (mode == 0) {
        put16(rdram, p, sf::action, 0);
        put16(rdram, p, sf::phase, 0);
        // Current value and maximum start from the same settings byte.
        put16(rdram, p, sf::meter1_max, lbu(rdram, carry + cf::meter1));
        put16(rdram, p, sf::meter1, lbu(rdram, carry + cf::meter1));
        for (std::uint32_t n = 0; n < 5; ++n) {
            // Settings bytes 1 to 5 go to the factor fields in the sequence given by factor_order,
            // which need not be the sequence of sf::factors.
            swf(rdram, p + cf::factor_order[n], static_cast<float>(lbu(rdram, carry + 1 + n)));
        }
        sb(rdram, p + sf::hurt_index, lbu(rdram, carry + cf::hurt));
    } else if (mode == 1) {
        put16(rdram, p, sf::meter1_max, 255);
        put16(rdram, p, sf::meter1, 255);
        sb(rdram, p + sf::hurt_index, 0);
        for (std::uint32_t n = 0; n < 5; ++n) {
            swf(rdram, p + sf::factors[n], 50.0f);
        }
        // Drops the two role bits, among others, and keeps 0x04, 0x08 and 0x10, so a fresh
        // participant in this slot is neither waiting nor away.
        sb(rdram, p + sf::control, static_cast<std::uint8_t>(lbu(rdram, p + sf::control) & 0x1Cu));
    } else {
        // For the next period only action and phase restart here; meter1, its maximum, the factors
        // and hurt_index carry over.
        put16(rdram, p, sf::action, 0);
        put16(rdram, p, sf::phase, 0);
    }
    if (mode != 2) {
        sw(rdram, p + sf::profile, participant_profile(s).address());
        sw(rdram, p + sf::pose_array, pose_blocks + pose_block_size * s);
        // Copies the meter1 value just chosen above, so this must stay after the mode branches.
        put16(rdram, p, sf::meter1_start, s16(rdram, p, sf::meter1));
        call(rdram, ctx, func_800FBFA0, s);
        call(rdram, ctx, func_800FA2FC, s);
    }
    call(rdram, ctx, func_80125510, p);
    call(rdram, ctx, func_801308E0, p, 0);
    call(rdram, ctx, func_801309F4, p, 0);
    call(rdram, ctx, func_801306C0, p, 0);
}

// Participant set-up at match start: every slot reset, placed and related by match type, then
// the headings, away partners, pool state, demonstration meters, order words and pool stats.
void func_80129F5C(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        start_slot(rdram, ctx, i);
    }
    const std::uint32_t type = type_flags(rdram);
    // A separate pass, because a heading needs the opponent's position too: slot 0 may face slot
    // 2, which is not yet placed while slot 0 is being started.
    for (std::uint32_t i = 0; i < 4; ++i) {
        const RecordAt<ActorSlot> p = actor_slot(i);
        std::int32_t h;
        if ((lhu(rdram, p + sf::state_flags) & 0x10u) == 0) {
            h = heading_to_opponent(rdram, ctx, p);
        } else {
            // The mask limits the result to the four words of the side heading table.
            const std::uint32_t q = call(rdram, ctx, func_800F9D88, p + sf::position) & 3u;
            h = static_cast<std::int32_t>(lw(rdram, side_heading_table_b + 4 * q));
        }
        put32(rdram, p, sf::heading, h);
    }
    if ((type & match::type_bit::partner_team) != 0) {
        for (const std::uint32_t i : {2u, 3u}) {
            const RecordAt<ActorSlot> p = actor_slot(i);
            if ((lbu(rdram, p + sf::control) & 0x02u) == 0) {
                continue;
            }
            const RecordAt<ActorSlot> leader = actor_slot(i & 1u);
            // Moves the away partner's id to its leader before the slot is marked empty; this copy
            // is what func_80130EC8 restores on entry. Until then the leader is its own pair mate.
            sh(rdram, leader + sf::kept_id, lhu(rdram, p + sf::in_use));
            put16(rdram, p, sf::in_use, -1);
            put32(rdram, leader, sf::pair_mate, static_cast<std::int32_t>(i & 1u));
            call(rdram, ctx, func_800159A8, i, 0);
        }
    }
    if ((type & match::type_bit::pool) != 0) {
        if ((type & match::type_bit::grouped) != 0) {
            for (std::uint32_t i = 0; i < 4; ++i) {
                // In a grouped pool, a slot whose group has a single member gets pool bit 0x04.
                if (lbu(rdram, match::group_sizes + i) == 1) {
                    or8(rdram, actor_slot(i), sf::pool_bits, 0x04);
                }
            }
        } else {
            sw(rdram, match::pool_size, lw(rdram, tvn2::menu::setup_side_word));
            sw(rdram, match::pool_next, 4);
        }
    }
    if ((type & match::type_bit::demonstration) != 0) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            const RecordAt<ActorSlot> p = actor_slot(i);
            // Skips empty slots, including the away partners emptied above, and slots without
            // active bit 0x08.
            if (lh(rdram, p + sf::in_use) == -1 || (lbu(rdram, p + sf::control) & 0x08u) == 0) {
                continue;
            }
            const std::uint32_t r = call(rdram, ctx, func_8014088C);
            put16(rdram, p, sf::meter1, static_cast<std::int32_t>(r & 0xFFu));
            put16(rdram, p, sf::meter1_max, static_cast<std::int32_t>(r & 0xFFu));
            const auto r2 = static_cast<std::int32_t>(call(rdram, ctx, func_8014088C));
            // A drawn value of 200 gives 5 + 20 = 25.
            put16(rdram, p, sf::meter2, 5 + r2 % 90);
        }
    }
    // Must follow start_slot, which compares the unlowered words: 0 and 1 differ there, but
    // outside types 0x10400 both would be 0 after this call.
    update_order_words(rdram);
    if ((type & match::type_bit::pool) != 0) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            const std::uint32_t stats = match::slot_stats + match::slot_stats_size * i;
            // Reads control bit 0x04 after start_slot has settled it; the pad and computer bytes
            // are then written as opposites.
            const bool computer = (lbu(rdram, actor_slot(i) + sf::control) & 0x04u) != 0;
            sb(rdram, stats + match::stats_field::pad, computer ? 0 : 1);
            sb(rdram, stats + match::stats_field::computer, computer ? 1 : 0);
            for (std::uint32_t b = 2; b < match::stats_field::record_index; ++b) {
                sb(rdram, stats + b, 0);
            }
            sw(rdram, stats + match::stats_field::record_index, lbu(rdram, actor_slot(i) + sf::record_index));
        }
    }
}

// Partner and replacement entry, once per play frame.
void func_80130D70(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t type = type_flags(rdram);
    if ((type & match::type_bit::partner_team) != 0 && (rule_flags(rdram) & match::rule_bit::late_partner) != 0) {
        // The order lives in a named array: a list chosen by ?: would not outlive the loop's head.
        const bool two_first = call(rdram, ctx, func_801408D8, 500) != 0;
        const std::uint32_t order[2] = {two_first ? 2u : 3u, two_first ? 3u : 2u};
        for (const std::uint32_t s : order) {
            // At most one partner enters per call, and an entry also ends the function before the
            // pool step.
            if (call(rdram, ctx, func_80130EC8, s) == 1) {
                return;
            }
        }
    }
    if ((type & match::type_bit::pool) != 0) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            const RecordAt<ActorSlot> p = actor_slot(i);
            const std::int16_t action = lh(rdram, p + sf::action);
            // A pending replacement waits until its slot has state bit 0x20 or 0x40 and its action
            // is 52 or 1. Clearing pool bit 0x01 makes the entry happen once for each time the bit
            // is set.
            if ((lbu(rdram, p + sf::pool_bits) & 0x01u) != 0 && (lhu(rdram, p + sf::state_flags) & 0x60u) != 0 &&
                (action == 52 || action == 1)) {
                sb(rdram, p + sf::pool_bits, static_cast<std::uint8_t>(lbu(rdram, p + sf::pool_bits) & ~0x01u));
                put16(rdram, p, sf::result_flags, lhu(rdram, p + sf::result_flags) & ~1u);
                call(rdram, ctx, func_800F8F34, p, 0xA7);
            }
        }
    }
}

// Brings the away partner of slot a0 (2 or 3) into the match once its leader allows it; v0 = 1
// when it did, else 0.
void func_80130EC8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4) & 3u;
    const RecordAt<ActorSlot> p = actor_slot(s);
    // Set first, so every early return below reports that nobody entered.
    set_result32(ctx, 0);
    if ((lbu(rdram, match::status) & match::status_bit::result_shown) != 0 || lh(rdram, p + sf::in_use) != -1 ||
        (lbu(rdram, p + sf::control) & 0x02u) == 0) {
        return;
    }
    const RecordAt<ActorSlot> leader = actor_slot(s & 1u);
    const std::int16_t action = lh(rdram, leader + sf::action);
    // The leader, slot 0 for 2 and slot 1 for 3, must have its own entry bit raised in event_bits
    // and be in action 0x34 (the 52 tested for the pool) or 1.
    if ((lhu(rdram, match::partner_entry_bits + 2 * (s & 1u)) & lhu(rdram, match::event_bits)) == 0 ||
        (action != 0x34 && action != 1)) {
        return;
    }
    // Both bits 0x10 and 0x20 are cleared, whichever partner enters.
    sh(rdram, match::event_bits, static_cast<std::uint16_t>(lhu(rdram, match::event_bits) & ~0x30u));
    sh(rdram, p + sf::in_use, lhu(rdram, leader + sf::kept_id));
    or8(rdram, leader, sf::pool_bits, 0x08);
    call(rdram, ctx, func_800F8F34, p, 0xA7);
    // Written after the call, so the phase is 10 whatever the call leaves there.
    put16(rdram, p, sf::phase, 10);
    // The result goes in last because the call above works on the same guest context and may
    // change the result register.
    set_result32(ctx, 1);
}
