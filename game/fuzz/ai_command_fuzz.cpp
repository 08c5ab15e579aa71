// Fuzz target of the computer opponents' strike, press, hand-over, frame-timed, situation-13,
// movement, corner, sequence, strike-angle, ring-axis, run-in, outward-turn and ring-run command
// handlers and their pickers and tests: each input seeds a state in which every field the handlers
// read is arbitrary (the AiRecord of slot 0 with its situations, phase, timer and posture bits,
// the four ActorSlots' flags, actions, frames, headings and points, their participant
// definitions, the key move, the section-5 tables, lists and constants and the handlers' work
// words), only the pointer words the slot step sets are kept valid. Every handler runs from each
// phase 0-7, and every picker once. Around each call the guest memory from the participant
// definitions to the end of section 5's data and BSS is compared: only the AiRecord, the
// handlers' work words, the stack scratch and the random pool may change (and, for the zone climb,
// the opponent's action frame counter).
//
// Input: any bytes; they seed the state generator.
#include "ai_fuzz_state.h"
#include "fuzz_rdram.h"

#include "tvn2/game_functions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_command_data.h"
#include "tvn2/play/ai_deciders.h"
#include "tvn2/play/ai_movement.h"
#include "tvn2/play/ai_presses.h"
#include "tvn2/play/ai_run_data.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2_testing/play_data.h"

#include "quorix/sections.h"

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::play;
using tvn2_fuzz::put;
using tvn2_fuzz::put16;

// The memory whose writes are checked: the main segment's match words through the overlay's BSS,
// a window of the program's own choosing.
constexpr std::uint32_t watched_first = 0x80090000u, watched_end = 0x80180000u;
// The first of the handlers' BSS work words the program fills (the run data's follow).
constexpr std::uint32_t ai_work_first = ai::edge_walk_facing.selector;

struct Named {
    NativeFunction fn;
    const char* name;
};
constexpr Named handlers[] = {
    {func_8010DF54, "8010DF54"},
    {func_8010E108, "8010E108"},
    {func_8010E4F0, "8010E4F0"},
    {func_8010E7A8, "8010E7A8"},
    {func_8010F0A8, "8010F0A8"},
    {func_8010F68C, "8010F68C"},
    {func_8010F9D8, "8010F9D8"},
    {func_8010FBF8, "8010FBF8"},
    {func_801100D8, "801100D8"},
    {func_801104E4, "801104E4"},
    {func_80110CF4, "80110CF4"},
    {func_80111794, "80111794"},
    {func_801118C4, "801118C4"},
    {func_801119A4, "801119A4"},
    {func_80111B74, "80111B74"},
    {func_80111C80, "80111C80"},
    {func_80111FE0, "80111FE0"},
    {func_8011E540, "8011E540"},
    {func_8011E9A8, "8011E9A8"},
    {func_8011EBA4, "8011EBA4"},
    {func_8011EEE4, "8011EEE4"},
    {func_80114BF4, "80114BF4"},
    {func_80116410, "80116410"},
    {func_80116498, "80116498"},
    {func_8011683C, "8011683C"},
    {func_80116B5C, "80116B5C"},
    {func_80116CC4, "80116CC4"},
    {func_8011718C, "8011718C"},
    {func_80117288, "80117288"},
    {func_8011789C, "8011789C"},
    {func_80117D84, "80117D84"},
    {func_801185F4, "801185F4"},
    {func_80118A88, "80118A88"},
    {func_8011AA28, "8011AA28"},
    {func_8011ABE4, "8011ABE4"},
    {func_8011AD50, "8011AD50"},
    {func_80116DD0, "80116DD0"},
    {func_80116FE0, "80116FE0"},
    {func_801176C0, "801176C0"},
    {func_80118BC8, "80118BC8"},
    {func_8011A758, "8011A758"},
    {func_8011ADCC, "8011ADCC"},
    {func_80118D60, "80118D60"},
    {func_8011806C, "8011806C"},
    {func_80117A6C, "80117A6C"},
    {func_801190F4, "801190F4"},
    {func_801196D0, "801196D0"},
    // Corners, C-left sequences, strike angles, ring axes, run-ins, the outward turn, ring runs.
    {func_801186F4, "801186F4"},
    {func_80118824, "80118824"},
    {func_80119C78, "80119C78"},
    {func_8011A23C, "8011A23C"},
    {func_8011AFBC, "8011AFBC"},
    {func_8011B278, "8011B278"},
    {func_8011B79C, "8011B79C"},
    {func_8011D4E4, "8011D4E4"},
    {func_8011BC18, "8011BC18"},
    {func_8011BE14, "8011BE14"},
    {func_8011C9A4, "8011C9A4"},
    {func_8011DBB0, "8011DBB0"},
    {func_8011DDF4, "8011DDF4"},
    {func_8011E044, "8011E044"},
    {func_8011E3D8, "8011E3D8"},
    {func_8011C324, "8011C324"},
    {func_8011C64C, "8011C64C"},
    {func_8011FEDC, "8011FEDC"},
    {func_80120C38, "80120C38"},
    {func_8011CD84, "8011CD84"},
    {func_8011F538, "8011F538"},
    {func_8011F78C, "8011F78C"},
    {func_801203C4, "801203C4"},
};
// The zone climb sets the opponent's action frame counter when it is in action 139.
constexpr NativeFunction writes_opponent_frame = func_8011A23C;
constexpr Named pickers[] = {
    {func_8010FFE0, "8010FFE0"}, {func_8011113C, "8011113C"}, {func_80111E88, "80111E88"}, {func_80112AD8, "80112AD8"},
    {func_80113380, "80113380"}, {func_8011361C, "8011361C"}, {func_80113764, "80113764"}, {func_801139AC, "801139AC"},
    {func_80113B5C, "80113B5C"}, {func_80113CA0, "80113CA0"}, {func_80113E78, "80113E78"}, {func_80113EE8, "80113EE8"},
    {func_8011E6DC, "8011E6DC"}, {func_8011E7E4, "8011E7E4"}, {func_80116C50, "80116C50"}, {func_80117634, "80117634"},
    {func_80118FC8, "80118FC8"}, {func_80119480, "80119480"}, {func_8011A170, "8011A170"}, {func_8011C824, "8011C824"},
};

using tvn2_fuzz::fill;
using tvn2_fuzz::Random;

// f32 or double words: mostly coordinates and limits of the ring's size, sometimes any bits.
void fill_numbers(std::uint8_t* rdram, Random& g, std::uint32_t at, std::uint32_t bytes, bool doubles) {
    for (std::uint32_t i = 0; i < bytes; i += doubles ? 8 : 4) {
        const double v = static_cast<double>(static_cast<std::int32_t>(g.below(801)) - 400);
        if (g.below(8) == 0) {
            put(rdram, at + i, g.word());
            if (doubles) {
                put(rdram, at + i + 4, g.word());
            }
        } else if (doubles) {
            guestos::store_f64(rdram, guestos::sign_extend_addr(at + i), v);
        } else {
            tvn2_fuzz::putf(rdram, at + i, static_cast<float>(v));
        }
    }
}

// Random words over a slot's bytes from field `first` up to field `end`, exclusive.
template <unsigned FirstWidth, unsigned EndWidth>
void fill_between(std::uint8_t* rdram, Random& g, SlotView s, SlotField<FirstWidth> first, SlotField<EndWidth> end) {
    fill(rdram, g, (s + first).address(), end.offset - first.offset);
}

void make_state(std::uint8_t* rdram, Random& g) {
    tvn2_testing::put_play_constants(rdram);
    // Section-5 tables and lists the handlers read, and their work words: spans from a first
    // table to the address past the last one read, an end the program chooses where no table
    // begins there.
    fill(rdram, g, ai::button_table, 0x80153400u - ai::button_table);
    fill(rdram, g, ring_point_table, push_divisor_table - ring_point_table);
    fill_numbers(rdram, g, ai::estimate_centre, ai::scaled_chance::middle_low - ai::estimate_centre, true);
    fill_numbers(rdram, g, ai::s25::other_close, 0x80156C10u - ai::s25::other_close, true);
    fill_numbers(rdram, g, ai_work_first, ai::run_data::work_end - ai_work_first, false);
    fill(rdram, g, move_animation_index_table, ai::side_table_size);
    fill(rdram, g, move_animation_base_table, 0x400);
    fill(rdram, g, slot_move_table, 600 * 32);
    fill_numbers(rdram, g, reach_table, reach_record_size, false);
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        tvn2_testing::put_actor_slot_defaults(rdram, k);
        const SlotView s = actor_slot(k);
        if (k >= 2 && g.below(4) == 0) {
            put16(rdram, s + slot_field::in_use, 0xFFFF);
        }
        put16(rdram, s + slot_field::action, g.below(8) == 0 ? g.word() : g.below(130));
        put16(rdram, s + slot_field::phase, g.below(8) == 0 ? g.word() : g.below(12));
        fill_between(rdram, g, s, slot_field::flag_word, slot_field::reset_word);
        fill_between(rdram, g, s, slot_field::glide_counter, slot_field::struggle_cycles);
        put(rdram, s + slot_field::motion_result, g.word());
        put(rdram, s + slot_field::heading, g.below(8) == 0 ? g.word() : g.below(4096));
        fill_numbers(rdram, g, (s + slot_field::reference_point).address(), 12, false);
        fill_between(rdram, g, s, slot_field::mate_hold_bits, slot_field::link_first);
        fill(rdram, g, participant_profile(k).address(), participant_profile_size);
    }
    const std::uint32_t r = ai::record(0);
    fill(rdram, g, r, ai::record_size);
    fill_numbers(rdram, g, r + ai::field::perceived_distance, 0x88 - 0x60, false);
    put(rdram, r + ai::field::self_situation, g.below(8) == 0 ? g.word() : g.below(66));
    put(rdram, r + ai::field::opponent_situation, g.below(8) == 0 ? g.word() : g.below(66));
    put16(rdram, r + ai::field::reaction_flags, 1u << g.below(16));
    put(rdram, r + ai::field::move_table, slot_move_table);
    put(rdram, r + ai::field::slot_record120, reach_table);
    put(rdram, ai::self_actor, actor_slot(0).address());
    put(rdram, ai::opponent_actor, actor_slot(1).address());
    put(rdram, ai::current_record, r);
    put(rdram, ai::first_actor, actor_slot(0).address());
    put(rdram, ai::second_actor, actor_slot(2 + g.below(2)).address());
    fill_numbers(rdram, g, ai::self_point, 12, false);
    fill_numbers(rdram, g, ai::opponent_point, 12, false);
    put(rdram, ai::key_moves, g.below(2) == 0 ? g.below(300) : g.word());
    tvn2_fuzz::put8(rdram, ai::key_move_flags, static_cast<std::uint8_t>(g.below(2)));
    for (const ai::RatingByte& b : ai::rating_bytes) {
        tvn2_fuzz::put8(rdram, b.at, static_cast<std::uint8_t>(g.word()));
    }
    put(rdram, match_rule_word, g.word());
    put(rdram, match_mode_word, g.word());
    put(rdram, ai::opponent_partner, actor_slot(g.below(4)).address());
    // The movement handlers' constants, the opponent's current move (inside the move table or
    // anywhere) and the two command pairs the shared movement handlers tell apart.
    fill_numbers(rdram, g, ai::scaled_chance::middle_low, 0x80156850u - ai::scaled_chance::middle_low, true);
    fill_numbers(rdram, g, ai::walk::pass_reach, 0x80156970u - ai::walk::pass_reach, true);
    put(rdram, actor_slot(1) + slot_field::move_descriptor,
        g.below(4) == 0 ? g.word() : slot_move_table + 32 * g.below(600));
    if (g.below(2) == 0) {
        const std::uint32_t ids[] = {59, 60, 73, 74};
        put(rdram, r + ai::field::command, ids[g.below(4)]);
    }
    put(rdram, ai::second_target, actor_slot(g.below(4)).address());
}

bool opponent_frame_may_change = false;

bool may_change(std::uint32_t a) {
    const std::uint32_t r = ai::record(0);
    const std::uint32_t frame = (actor_slot(1) + slot_field::phase).address();
    return (a >= r && a < r + ai::record_size) || (a >= ai_work_first && a < ai::run_data::work_end) ||
           (a >= pool_state && a < pool_values + 2 * pool_size) ||
           (opponent_frame_may_change && a >= frame && a < frame + 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    guestos::RdramRegion& region = tvn2_fuzz::game_side_rdram("ai command fuzz");
    region.clear();
    std::uint8_t* rdram = region.base();
    Random g = Random::of(data, size);
    static tvn2_fuzz::WatchedMemory watched(watched_first, watched_end);
    for (const Named& h : handlers) {
        for (std::uint32_t phase = 0; phase < 8; ++phase) {
            make_state(rdram, g);
            put(rdram, ai::record(0) + ai::field::phase, g.below(16) == 0 ? g.word() : phase);
            watched.take(rdram);
            opponent_frame_may_change = h.fn == writes_opponent_frame;
            tvn2_fuzz::call(rdram, h.fn, {});
            watched.check(rdram, "ai command fuzz", h.name, may_change);
        }
    }
    opponent_frame_may_change = false;
    for (const Named& p : pickers) {
        make_state(rdram, g);
        watched.take(rdram);
        tvn2_fuzz::call(rdram, p.fn, {g.below(3), 0, 0, 0});
        watched.check(rdram, "ai command fuzz", p.name, may_change);
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    return {{0}, {1, 2, 3}, {13, 40, 42}, {255, 7}, {9, 9, 9, 9}};
}
