// Fuzz target of the computer opponents' deciders: each input seeds a synthetic state (the
// AiRecord of slot 0 and the four ActorSlots' flags, actions, counters and positions, their
// participant definitions and current moves, the rating bytes, the mode words, the key move, the
// command offers and move lists with their counts, the command history and stance clocks, the
// random pool and the section-5 tables, pick lists and constants the deciders read), then runs
// every decider and the
// pressing command handlers on it. Around each call the guest memory from the participant
// definitions to the end of section 5's data and BSS is compared: only the AiRecord's command
// fields, virtual pad, kept buttons and timer, the self's target word (the default behaviour) and
// the random pool may change. Plans are written outside it.
//
// Input: any bytes; they seed the state generator, and the first four choose the situation code,
// the self's and the opponent's stances and the key move.
#include "ai_fuzz_state.h"
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_command_data.h"
#include "tvn2/play/ai_deciders.h"
#include "tvn2/play/ai_stances.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2_testing/play_data.h"

#include "guestos/guest_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::play;

// The memory whose writes are checked (the main segment's match words through the overlay's BSS)
// and the plan a decider writes, in memory the game does not use: both of the program's choosing.
constexpr std::uint32_t watched_first = 0x80090000u, watched_end = 0x80180000u;
constexpr std::uint32_t plan = 0x80400000u;

guestos::RdramRegion& region() {
    static guestos::RdramRegion r = [] {
        guestos::RdramRegion made = tvn2_fuzz::reserve_rdram("ai decider fuzz");
        guestos::mark_game_side_thread();
        return made;
    }();
    return r;
}

using tvn2_fuzz::put;
using tvn2_fuzz::put16;
using tvn2_fuzz::put8;
using tvn2_fuzz::putf;
using tvn2_fuzz::Random;
void putd(std::uint8_t* rdram, std::uint32_t a, double v) {
    guestos::store_f64(rdram, guestos::sign_extend_addr(a), v);
}

using tvn2_fuzz::fill;
// s16 values: mostly chances 0..1000, sometimes anything.
void fill_chances(std::uint8_t* rdram, Random& g, std::uint32_t at, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; i += 2) {
        put16(rdram, at + i, g.below(8) == 0 ? g.word() : g.below(1001));
    }
}

constexpr std::uint16_t stances[] = {0x08, 0x10, 0x20, 0x40, 0x48, 0x21, 0x00, 0x60};

void make_state(std::uint8_t* rdram, Random& g, const std::uint8_t* data, std::size_t size) {
    auto in = [&](std::size_t i) -> std::uint32_t { return i < size ? data[i] : g.below(256); };
    tvn2_testing::put_play_constants(rdram);
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        tvn2_testing::put_actor_slot_defaults(rdram, k);
        const SlotView s = actor_slot(k);
        if (k >= 2 && g.below(4) == 0) {
            put16(rdram, s + slot_field::in_use, 0xFFFF);
        }
        put(rdram, s + slot_field::faced, g.below(8) == 0 ? g.word() : g.below(4));
        put(rdram, s + slot_field::pair_mate, g.below(8) == 0 ? g.word() : g.below(4));
        put16(rdram, s + slot_field::action, g.below(8) == 0 ? g.word() : g.below(180));
        put16(rdram, s + slot_field::phase, g.below(8));
        for (const SlotField<2> f :
             {slot_field::meter1, slot_field::meter2_timer, slot_field::last_change, slot_field::target_code,
              slot_field::partner_frames, slot_field::meter1_start, slot_field::move_index}) {
            put16(rdram, s + f, g.below(4) == 0 ? g.word() : g.below(400));
        }
        put(rdram, s + slot_field::flag_word, g.word());
        put(rdram, s + slot_field::motion_result, g.word());
        put(rdram, s + slot_field::points, g.below(8) == 0 ? g.word() : g.below(8));
        put16(rdram, s + slot_field::state_flags, stances[g.below(8)] | (g.word() & 0x0607u));
        for (const SlotField<2> f : {slot_field::body_flags, slot_field::handler_flags, slot_field::result_flags}) {
            put16(rdram, s + f, g.word());
        }
        for (const SlotField<1> f :
             {slot_field::control, slot_field::contact_bits, slot_field::grapple_bits, slot_field::press_bits,
              slot_field::control_byte, slot_field::meter_state, slot_field::carrying, slot_field::escape_bits,
              slot_field::hold_bits, slot_field::pool_bits, slot_field::marker_bits, slot_field::carried_flags,
              slot_field::step_bits}) {
            put8(rdram, s + f, g.word());
        }
        put16(rdram, s + slot_field::ring_quarter, g.below(6));
        // The current move: none, one of the move table's, or any word (the pressing handlers read
        // the opponent's damage bytes through it).
        const std::uint32_t move_kind = g.below(4);
        put(rdram, s + move_field::descriptor,
            move_kind == 0   ? 0u
            : move_kind == 1 ? g.word()
                             : slot_move_table + 32 * g.below(600));
        put8(rdram, s + slot_field::mate_hold_bits, g.word());
        put(rdram, s + slot_field::heading, g.below(8) == 0 ? g.word() : g.below(4096));
        putf(rdram, s + slot_field::reference_point, g.coordinate());
        putf(rdram, s + slot_field::reference_point[2], g.coordinate());
        fill(rdram, g, participant_profile(k).address(), participant_profile_size);
    }
    put16(rdram, actor_slot(0) + slot_field::state_flags, stances[in(1) % 8] | (g.word() & 0x0607u));
    put16(rdram, actor_slot(1) + slot_field::state_flags, stances[in(2) % 8] | (g.word() & 0x0607u));
    put(rdram, ai::self_actor, actor_slot(0).address());
    put(rdram, ai::opponent_actor, actor_slot(1).address());
    put(rdram, ai::current_record, ai::record(0));
    put(rdram, ai::first_actor, actor_slot(0).address());
    put(rdram, ai::second_actor, actor_slot(2 + g.below(2)).address());
    put(rdram, ai::opponent_partner, actor_slot(g.below(4)).address());
    put(rdram, ai::second_target, actor_slot(g.below(4)).address());
    for (std::uint32_t i = 0; i < 16; i += 4) {
        put(rdram, ai::self_point + i, lw(rdram, actor_slot(0) + slot_field::reference_point[i / 4]));
        put(rdram, ai::opponent_point + i, lw(rdram, actor_slot(1) + slot_field::reference_point[i / 4]));
    }

    // The record: every field, then the pointers and the perceived values in their ranges.
    const std::uint32_t r = ai::record(0);
    fill(rdram, g, r, ai::record_size);
    put(rdram, r + ai::field::move_table, slot_move_table);
    put(rdram, r + ai::field::slot_record120, reach_table);
    put(rdram, r + ai::field::skill, g.below(6) == 0 ? g.word() : g.below(1001));
    put(rdram, r + ai::field::opponent_situation, g.below(8) == 0 ? g.word() : in(0) % 40);
    for (const std::uint32_t off : {0x3Cu, 0x3Eu, 0x4Cu, 0x4Eu, 0x50u}) {
        put16(rdram, r + off, g.below(6) == 0 ? g.word() : g.below(300));
    }
    for (const std::uint32_t off : {0x40u, 0x42u, 0x52u, 0x54u}) {
        put16(rdram, r + off, g.below(6));
    }
    for (const std::uint32_t off : {0x60u, 0x68u, 0x74u, 0x78u, 0x7Cu, 0x80u, 0x84u}) {
        putf(rdram, r + off, static_cast<float>(g.below(400)));
    }
    put16(rdram, r + ai::field::reaction_flags, 1u << g.below(16));

    // Ratings, mode words, key move, offers, history, clocks, pool.
    for (const ai::RatingByte& b : ai::rating_bytes) {
        put8(rdram, b.at, g.below(4) == 0 ? g.word() : g.below(4));
    }
    put(rdram, match_rule_word, g.word());
    put(rdram, match_mode_word, g.word());
    put8(rdram, option_bytes, g.below(4));
    put8(rdram, time_limit_code, g.below(3));
    put8(rdram, match_type_byte, g.below(6));
    put(rdram, match::countdown_value, g.below(4) == 0 ? g.word() : g.below(20));
    put(rdram, match::match_clock, g.below(4) == 0 ? g.word() : g.below(30));
    static constexpr std::uint32_t keys[] = {0,   71,  82,  104, 105, 192, 194, 209, 212, 216, 236,
                                             244, 252, 254, 256, 257, 261, 262, 273, 274, 275, 278};
    put(rdram, ai::key_moves, in(3) < 200 ? keys[in(3) % 22] : g.word());
    put8(rdram, ai::key_move_flags, g.below(2));
    for (std::uint32_t i = 0; i < 6; ++i) {
        put16(rdram, ai::move_list_counts + 2 * i,
              g.below(6) == 0 ? g.word() : g.below(ai::move_lists[i].capacity + 1));
        const ai::MoveList& l = ai::move_lists[i];
        for (std::uint32_t e = 0; e < l.capacity; ++e) {
            put16(rdram, l.entries + 4 * e, g.below(3) == 0 ? g.word() : 200 + g.below(80));
            put8(rdram, l.entries + 4 * e + 2, g.word());
        }
    }
    fill_chances(rdram, g, ai::command_history, ai::command_history_size);
    fill(rdram, g, ai::stance_clocks, 12);
    fill_chances(rdram, g, pool_values, 2 * pool_size);
    fill(rdram, g, slot_move_table, 548 * 32);
    fill(rdram, g, reach_table, reach_record_size);
    fill(rdram, g, ai::offers::side_selection, 4);
    // Section-5 tables and pick lists, then constants: distances 0..400, factors 0..2, sometimes
    // anything (NaN and infinities included). Spans run from a first table to the address past
    // the last one read; a bare end or start is the program's own where no table begins there.
    fill_chances(rdram, g, 0x801525C0u, ai::command_table - 0x801525C0u);
    fill(rdram, g, ring_point_table, 0x20);
    fill(rdram, g, side_heading_table_b, 0x10);
    for (std::uint32_t a = ai::stances::low::ally_near; a < 0x80155A00u; a += 8) {
        const std::uint32_t kind = g.below(8);
        putd(rdram, a,
             kind == 0 ? static_cast<double>(static_cast<std::int32_t>(g.word()))
                       : (kind < 3 ? static_cast<double>(g.below(2000)) / 1000.0 : static_cast<double>(g.below(400))));
    }
    for (std::uint32_t a = ai::ring_position::far_side; a < ai::press_data::first_reach; a += 8) {
        putd(rdram, a, static_cast<double>(g.below(400)));
    }
    for (std::uint32_t a = ai::close_range::attack_factors; a < ai::reaction_moves_first; a += 4) {
        putf(rdram, a, static_cast<float>(g.below(2000)) / 1000.0f);
    }
}

struct Decider {
    NativeFunction fn;
    std::uint32_t a0;
    const char* name;
};
const Decider deciders[] = {
    {func_800FDB50, 0, "close range"},
    {func_800FDC40_s5, 0, "close range entry"},
    {func_800FE188_s5, 2, "general pick entry"},
    {func_800FE1DC, 0, "sectors"},
    {func_800FE224_s5, ai::record(0), "sectors entry"},
    {func_800FE2C4_s5, 0, "sectors step"},
    {func_800FE2CC, 0, "sectors step"},
    {func_800FE33C_s5, 0, "sectors history"},
    {func_800FE418, 0, "attack"},
    {func_800FE424_s5, 0x10000, "attack entry"},
    {func_800FE490_s5, 0, "attack scaling"},
    {func_800FE798, 0, "meter chance"},
    {func_800FE9E4, 0, "turning"},
    {func_801000FC, 0, "approach"},
    {func_8010355C, 0, "partner chain"},
    {func_801040D0, 0, "button step"},
    {func_80104A84, 0, "combinable"},
    {func_80104E74, 0x28, "relation"},
    {func_80104F7C, 0, "clock"},
    {func_801052C0, 0, "rating"},
    {func_80105338, 0, "corner push"},
    {func_801054EC, 0, "edge push"},
    {func_801055CC, 0, "edge answer"},
    {func_80105950, 0, "edge variant 0"},
    {func_80105950, 1, "edge variant 1"},
    {func_80105950, 2, "edge variant 2"},
    {func_80105B5C, 0, "situation 11"},
    {func_80105DD0, 0, "situation 8"},
    {func_8010619C, 0, "situation 17"},
    {func_80106284, 0, "situation 18"},
    {func_8010638C, 0, "situation 25"},
    {func_801064B0, 0, "far range"},
    {func_80106A04, 0, "corner"},
    {func_80106B9C, 0, "aimed at"},
    {func_80106D68, 0, "closing in"},
    {func_80107148, 0, "sister sectors"},
    {func_80107498, plan, "facing edge"},
    {func_801075B4, plan, "edge run"},
    {func_801077C4, 0, "follow-up"},
    {func_801079EC, 0, "situation 15"},
    {func_80107CC4, 0, "pair chance"},
    {func_80107D70, 0, "special move"},
    {func_80108118, 0, "plan 15"},
    {func_80108478, 0, "exchange"},
    {func_801087D4, 0, "orientation"},
    {func_801088F8, 0, "offers 2"},
    {func_80108AC0, 0, "offers 1"},
    {func_80108CB0, 0, "offers 3"},
    {func_80108EAC, 0, "command 22"},
    {func_80108EDC, 0, "busy"},
    {func_80108FB4, 0, "special attack 0"},
    {func_80108FB4, 2, "special attack 2"},
    {func_80108FB4, 7, "special attack 7"},
    {func_80109084, 0, "situation 16"},
    {func_80109354, 0, "plan 16"},
    {func_801096C0, 0, "key move"},
    {func_80109B08, 0, "plan 0"},
    {func_80109CF0, 0, "plan 1"},
    {func_80109E48, 0, "list 3"},
    {func_8010A034, 0, "command 77"},
    {func_8010A0DC, 0, "list 4"},
    {func_8010A2F0, 0, "list 5"},
    {func_8010AA38, 0, "tag test"},
    {func_8010ABE4, 0, "side test"},
    {func_8010DC20, 0, "facing"},
    {func_8010DDB8, 0, "default behaviour"},
    {func_800FCD10, 0, "decision"},
    {func_800FD3DC, 0, "stance 0x08 low"},
    {func_800FEAA0, 0, "stance 0x08 high"},
    {func_800FF168, 0, "stance 0x10 high"},
    {func_800FF798, 0, "stance 0x10 low"},
    {func_8010057C, 0, "stance 0x20"},
    {func_80100BD0, 0, "stance 0x10 same"},
    {func_80101110, 0, "stance 0x20 same"},
    {func_80101334, 0, "mode 4 0x08"},
    {func_80101A68, 0, "mode 4 0x10"},
    {func_80101CAC, 0, "mode 4 0x20"},
    {func_8010232C, 0, "stance 0x40 low"},
    {func_80102970, 0, "stance 0x40 middle"},
    {func_80102DCC, 0, "stance 0x40 high"},
    {func_8010325C, 0, "stance 0x40 open"},
    {func_80112FF0, 0, "button list"},
    {func_80113284, plan, "button list choice"},
    {func_80113F50, 0, "situation 37"},
    {func_8011437C, 0, "held set"},
    {func_8011444C, 0, "situation 6"},
    {func_801145F8, 0, "situations 3 and 2"},
    {func_80114758, 0, "prepared direction"},
    {func_80114A44, 2, "mode press"},
    {func_80114E30, 0, "line-up"},
    {func_801155DC, 0, "zone sequence"},
    {func_80115894, 0, "sequence 43 and 45"},
    {func_80115E6C, 0, "axis line-up"},
    {func_801166E8, 0, "side hand-over"},
    {func_80117E10, 0, "reaction button"},
    {func_8011ACB8, 0, "chance factor"},
    {func_8011C1F8, 0, "C-down approach"},
    {func_8011D064, 0, "rise"},
    {func_8011D1B8, 0, "return 22"},
    {func_8011D2D0, 0, "counter"},
    {func_8011D9B0, 0, "return 56"},
    {func_8011F3F8, 0, "corner condition"},
    {func_8011F4A0, 0, "situation 13 press"},
    {func_8011FB20, 0, "walk and B"},
    {func_8011FC98, 0, "two rounds"},
    {func_801207D8, 0, "all directions"},
    {func_80120848, 0, "side walk"},
    {func_80120A88, 0, "down hold"},
};

// True when the byte at guest address a may change in a decision.
bool may_change(std::uint32_t a) {
    const std::uint32_t r = ai::record(0);
    if (a >= r && a < r + 0x1C) { // command, phase, second step word, virtual pad, kept buttons and timer
        return true;
    }
    if ((a >= r + 0x56 && a < r + 0x58) || a == r + 0x88 || (a >= r + 0x8E && a < r + 0x90)) {
        return true;
    }
    // The decision routine's partner fields and the slot's key-move flag.
    if ((a >= r + 0x44 && a < r + 0x46) || (a >= r + 0x5E && a < r + 0x60) || a == ai::key_move_flags) {
        return true;
    }
    const std::uint32_t faced = (actor_slot(0) + slot_field::faced).address();
    if (a >= faced && a < faced + 4) {
        return true;
    }
    return a >= pool_state && a < pool_values + 2 * pool_size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    region().clear();
    std::uint8_t* rdram = region().base();
    Random g = Random::of(data, size);
    static tvn2_fuzz::WatchedMemory watched(watched_first, watched_end);
    for (const Decider& d : deciders) {
        make_state(rdram, g, data, size);
        watched.take(rdram);
        // The actor arguments: the self (and for the facing test the opponent).
        const bool actors = d.fn == func_8010AA38 || d.fn == func_8010DC20;
        tvn2_fuzz::call(
            rdram, d.fn,
            {actors ? actor_slot(0).address() : d.a0, actors ? actor_slot(1).address() : g.below(8), g.below(4), 0});
        watched.check(rdram, "ai decider fuzz", d.name, may_change);
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    return {{15, 0, 0, 5}, {2, 1, 2, 12}, {16, 3, 1, 13}, {25, 2, 2, 0}, {11, 0, 1, 255, 7}, {20, 4, 5, 19, 1, 2}};
}
