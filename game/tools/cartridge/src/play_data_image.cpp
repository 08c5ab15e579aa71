// The 3D play mode's data on the cartridge. The overlay's constants come from the play tests'
// builders; the move-choice lists that the main segment's three words name are main-segment data
// here (the front end's settings packer reads the same words while the overlay is not mapped),
// each an empty list; the fixed and derived-move lists give every move but 0 animation index 0,
// whose base is 0 and whose pool entry is the strike descriptor: every participant's moves are
// strikes whose animations are the ids from 8278, but the two hold moves, which the positioning
// grapple binds and whose descriptors and follow-ups (pool entries 1-4) turn a landed grapple
// into a hold, the lock move (pool entry 5), whose doer animation 8282 locks a landed grapple into
// the hold pair, and move 0, the move of a participant that has bound none (pool entry 6), whose
// kind names the paired move.
// Every animation id 6800..13090 has a file of its own (the shell builds the animation table from
// their headers at power-on): 8 frames of the figure's poses for what the id is played for
// (figure.h), with the strike marks; every
// shared move descriptor is the one strike descriptor (see match_move_data.h for the values and
// why).
#include "play_data_image.h"

#include "figure.h"

#include "tvn2_cartridge_data/action_handlers.h"
#include "tvn2_cartridge_data/ai_command_handlers.h"
#include "tvn2_cartridge_data/animation_files.h"
#include "tvn2_cartridge_data/computer_match_data.h"
#include "tvn2_cartridge_data/match_move_data.h"
#include "tvn2_cartridge_data/play_data.h"
#include "tvn2_cartridge_data/player_match_data.h"

#include "tvn2/engine.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/text.h"

#include <algorithm>
#include <array>
#include <random>
#include <utility>

namespace tvn2_cartridge::detail {
namespace {

namespace mv = tvn2::play;

// The shared move table (asset file 630): the whole entries that fit below the front end's
// pair-source rows, the next main-segment table. The match set-up loads the file over its place,
// so a longer file would clear what lies beyond it up to the slots' move table: the front end's
// tables and set-up words and the audio manager's synthesizer record, whose cleared client list
// leaves the audio thread without a frame to build (the match would run silent).
constexpr std::uint32_t shared_moves_file = 630;
constexpr std::uint32_t shared_moves_bytes =
    (tvn2::menu::pair_source_table - mv::shared_move_table) / mv::move_descriptor_size * mv::move_descriptor_size;
static_assert(mv::shared_move_table + shared_moves_bytes <= tvn2::menu::pair_source_table);
constexpr std::uint32_t move_animation_bases_file = 632;
constexpr std::uint32_t move_animation_bases_bytes = 64;
constexpr std::uint32_t first_variant_row_file = 634;
constexpr std::uint32_t variant_row_files = 6;
constexpr std::uint32_t variant_row_bytes = 720;

// The stream of the computer's decision data.
constexpr std::uint32_t decision_data_seed = tvn2_testing::cartridge_decision_seed;

// The one empty choice list: its end marker.
constexpr std::uint32_t empty_choice_list = play_lists_at;
// Candidate lists 0 and 1, one entry each (the animation index of move 0 and of move 1), which the
// fixed list names: move 0 is the paired move's (tvn2_testing::paired_move), every other move
// the strike's.
constexpr std::uint32_t candidate_list_0 = play_lists_at + 2, candidate_list_1 = play_lists_at + 4;

// The reach probe's steps: move 0 for every step but 14, which poses on the rest animation 8278.
void put_reach_probe_moves(std::uint8_t* rdram) {
    for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(mv::reach_probe_steps); ++n) {
        tvn2::sh(rdram, mv::reach_probe_moves + 2 * n, 0);
    }
    tvn2::sh(rdram, mv::reach_probe_moves + 2 * 14, static_cast<std::uint16_t>(tvn2_testing::probe_pose_animation));
}

// The fixed list and the derived-move list: the fixed list gives move 1 the animation index 0,
// whose pool entry names the strike descriptor, and move 0 its own index, whose pool entry is the
// paired move's descriptor (the move a participant that has bound none lands a paired approach
// with); the derived list's first entry gives every move after 1 the animation index of move 1,
// so that the set-up fills every slot move 1..547 with the strike descriptor. Without them the
// choice lists, all empty, leave every slot move cleared, and a strike, naming no zone, never
// lands. The strike descriptor's chained move is the strike move 196 (see descriptor_pool),
// which the strikes bind.
constexpr std::int16_t strike_move = 196;
// Each hold move n (tvn2_testing::hold_moves) plays the animation index 2 + 2n, whose pool entry
// is the hold's descriptor (1 + 2n); the follow-up the set-up gives it plays the next index,
// whose pool entry is the follow-up's descriptor (2 + 2n). The set-up numbers the follow-ups of
// the moves with counter bits in move order, so the hold moves' own follow-up entries are theirs.
constexpr std::uint32_t hold_animation_index(std::uint32_t n) {
    return 2 + 2 * n;
}
constexpr std::uint32_t hold_pool_entry(std::uint32_t n) {
    return 1 + 2 * n;
}
// The lock move (tvn2_testing::lock_move) plays its own animation index, the one after the hold
// moves' follow-ups, whose pool entry is the lock's descriptor (the entry after theirs) and whose
// base (in the move animation bases) gives its doer the animation that ends in the locking posture.
std::uint32_t lock_pool_entry() {
    return hold_pool_entry(static_cast<std::uint32_t>(tvn2_testing::hold_moves().size()));
}
// Move 0 plays the animation index after the lock's, whose pool entry (the one after the lock's)
// is the paired move's descriptor.
std::uint32_t paired_animation_index() {
    return static_cast<std::uint32_t>(tvn2_testing::lock_move().animation_entry) + 1;
}
std::uint32_t paired_pool_entry() {
    return lock_pool_entry() + 1;
}
void put_fixed_moves(std::uint8_t* rdram) {
    tvn2::sh(rdram, candidate_list_0, static_cast<std::uint16_t>(paired_animation_index()));
    tvn2::sh(rdram, candidate_list_1, 0);
    tvn2::sw(rdram, tvn2::slot_class_values, candidate_list_0);
    tvn2::sw(rdram, tvn2::slot_class_values + 4, candidate_list_1);
    std::uint32_t at = mv::fixed_move_list;
    for (const std::uint16_t m : {0, 1}) { // {move m, candidate list m, its entry 0}
        tvn2::sh(rdram, at, m);
        tvn2::sh(rdram, at + 2, m);
        tvn2::sh(rdram, at + 4, 0);
        at += 6;
    }
    tvn2::sh(rdram, at, 0xFFFF);
}
void put_derived_moves(std::uint8_t* rdram) {
    std::uint32_t at = mv::derived_move_list;
    const auto entry = [&](std::int32_t m, std::int32_t t, std::int32_t step) {
        tvn2::sh(rdram, at, static_cast<std::uint16_t>(m));
        tvn2::sh(rdram, at + 2, static_cast<std::uint16_t>(t));
        tvn2::sh(rdram, at + 4, static_cast<std::uint16_t>(step));
        at += 6;
    };
    entry(1, -static_cast<std::int32_t>(mv::moves_per_slot - 2), 0);
    const auto& holds = tvn2_testing::hold_moves();
    for (std::uint32_t n = 0; n < holds.size(); ++n) {
        entry(1, holds[n].move, static_cast<std::int32_t>(hold_animation_index(n)));
    }
    const tvn2_testing::LockMove& lock = tvn2_testing::lock_move();
    entry(1, lock.move, lock.animation_entry);
    tvn2::sh(rdram, at, 0xFFFF);
}

// ActionHandlerTable: the built action handlers at their ids (the table the headless computer
// match binds too) and the entrance wait at 0. Every other id runs the short pose, which plays one
// animation and then stands in action 1, so that an action the image has no handler for ends and
// the computer decides again.
constexpr std::uint32_t short_pose_handler = 0x800F4508u; // func_800F4508
void put_action_handlers(std::uint8_t* rdram) {
    for (std::uint32_t id = 0; id < tvn2_testing::action_table_ids; ++id) {
        tvn2::sw(rdram, tvn2::play::action_handler_table + 4 * id, short_pose_handler);
    }
    tvn2::sw(rdram, tvn2::play::action_handler_table, tvn2_testing::entrance_wait.vram);
    for (const tvn2_testing::HandlerAt& h : tvn2_testing::computer_match_action_handlers()) {
        tvn2::sw(rdram, tvn2::play::action_handler_table + 4 * static_cast<std::uint32_t>(h.id), h.vram);
    }
}

// The computer participants' command table: every built command handler of the one command
// table the tests share, at its named ids and at its free ones; every other command runs the
// idle command's handler, which decides on the next. With the handlers at the other ids the
// computer's choices turn into stick and button presses more often, so the demo's participants
// move about.
void put_command_handlers(std::uint8_t* rdram) {
    tvn2_testing::put_ai_command_table(rdram, tvn2_testing::idle_command_handler);
    for (const tvn2_testing::CommandHandlerAt& h : tvn2_testing::ai_command_handler_table()) {
        tvn2::sw(rdram, tvn2::play::ai::command_table + 4u * static_cast<std::uint32_t>(h.command), h.vram);
    }
}

// The skeleton pose tables of the main segment: the figure's bones (figure.h), each body shape at
// scale 1, rotations in 10-bit turns (degrees after the unit), and the blend weights of the
// cross-fade and the odd-frame interpolation. The matrix builders take their angles in degrees
// (the unit word converts them to radians), so the placement's facing is the heading in degrees
// too: with a unit of 0 no bone and no figure ever turned.
void put_skeleton_tables(std::uint8_t* rdram) {
    put_figure_skeleton(rdram);
    for (std::uint32_t shape = 0; shape < 4; ++shape) {
        for (const std::uint32_t table : {tvn2::shape_scale_x, tvn2::shape_scale_y, tvn2::shape_scale_z}) {
            tvn2::swf(rdram, table + 4 * shape, 1.0f);
        }
    }
    const float fade[5] = {0.8f, 0.6f, 0.4f, 0.2f, 0.0f};
    for (std::uint32_t f = 0; f < 5; ++f) {
        tvn2::swf(rdram, tvn2::transition_weights + 4 * f, fade[f]);
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        tvn2::swf(rdram, tvn2::interpolation_weights + 4 * i, 0.5f);
    }
    tvn2::sdf(rdram, tvn2::rotation_unit, 360.0 / 1024.0);
    tvn2::sdf(rdram, tvn2::relative_translation_unit, 1.0);
    tvn2::swf(rdram, tvn2::angle_to_radians, static_cast<float>(tvn2_testing::pi / 180.0));
    tvn2::sdf(rdram, tvn2::facing_factor, 360.0 / 4096.0);
    tvn2::sdf(rdram, tvn2::animation_length_factor, 1.0);
    for (const tvn2::WrapLimits& k : {tvn2::transition_limits, tvn2::interpolation_limits}) {
        tvn2::sdf(rdram, k.upper, 180.0);
        tvn2::sdf(rdram, k.period, 360.0);
        tvn2::sdf(rdram, k.lower, -180.0);
        tvn2::sdf(rdram, k.flip, 180.0);
    }
}

// The ring: the zones of the headless matches (tvn2_testing::put_ring_zones: the ring's square of
// half-width 250, the ring side's bands, the floor), the walking speeds 4.0 and 2.5 in each speed
// row, and the one-on-one match's tables (player_match_data.h): the computer control of each slot
// by its bit, the two leaders of a singles match 240 apart, the short limit.
void put_ring(std::uint8_t* rdram) {
    tvn2_testing::put_ring_zones(rdram);
    for (std::uint32_t row = 0; row < 4; ++row) {
        tvn2::swf(rdram, tvn2::play::speed_pair_table + 8 * row, 4.0f);
        tvn2::swf(rdram, tvn2::play::speed_pair_table + 8 * row + 4, 2.5f);
    }
    tvn2_testing::put_one_on_one_tables(rdram);
}

} // namespace

void put_play_data(std::uint8_t* rdram) {
    tvn2_testing::put_play_constants(rdram);
    tvn2_testing::put_ring_motion_constants(rdram);
    tvn2_testing::put_camera_constants(rdram);
    tvn2_testing::put_empty_move_lists(rdram);
    put_fixed_moves(rdram);
    put_derived_moves(rdram);
    put_reach_probe_moves(rdram);
    put_action_handlers(rdram);
    put_command_handlers(rdram);
    // The computer's levels, chance tables and pick lists, drawn from a fixed stream: the image's
    // code ranges are what its seed varies.
    std::mt19937 decisions(decision_data_seed);
    tvn2_testing::put_computer_decision_data(rdram, decisions);
    put_ring(rdram);
    tvn2_testing::put_strike_constants(rdram);
    tvn2_testing::put_locomotion_animations(rdram);
    tvn2_testing::put_hold_data(rdram);
    tvn2::sb(rdram, tvn2::play::match::time_limits + demonstration_time_code,
             static_cast<std::uint8_t>(demonstration_minutes));

    // Main segment: the three choice lists on one empty list, and the animation table's build.
    tvn2::sh(rdram, empty_choice_list, 0xFFFF);
    for (std::uint32_t i = 0; i < 3; ++i) {
        tvn2::sw(rdram, tvn2::slot_descriptor_lists + 4 * i, empty_choice_list);
    }
    tvn2::sw(rdram, tvn2::animation_table_pending, 1);
    put_skeleton_tables(rdram);
}

CodeRangeWords play_code_range_words(ScratchMemory& memory) {
    memory.clear();
    tvn2_testing::put_pad_indexes(memory.rdram());
    constexpr auto bytes = static_cast<std::uint32_t>(4 * tvn2_testing::pad_index_words.size());
    return {mv::match::pad_indexes, memory.take(mv::match::pad_indexes, bytes)};
}

namespace {

// `bytes` of move descriptors, each the strike descriptor (its chained move 0).
std::vector<std::uint8_t> strike_descriptors(std::uint32_t bytes) {
    std::vector<std::uint8_t> out(bytes, 0);
    const std::array<std::uint8_t, 32> d = tvn2_testing::strike_descriptor();
    for (std::uint32_t at = 0; at + d.size() <= bytes; at += static_cast<std::uint32_t>(d.size())) {
        std::copy(d.begin(), d.end(), out.begin() + at);
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> descriptor_pool() {
    std::vector<std::uint8_t> pool(mv::descriptor_pool_bytes, 0);
    const std::array<std::uint8_t, 32> strike =
        tvn2_testing::strike_descriptor(static_cast<std::uint16_t>(strike_move));
    std::copy(strike.begin(), strike.end(), pool.begin());
    const auto& holds = tvn2_testing::hold_moves();
    for (std::uint32_t n = 0; n < holds.size(); ++n) {
        const auto at = pool.begin() + mv::move_descriptor_size * hold_pool_entry(n);
        std::copy(holds[n].descriptor.begin(), holds[n].descriptor.end(), at);
        std::copy(holds[n].follow_up_descriptor.begin(), holds[n].follow_up_descriptor.end(),
                  at + mv::move_descriptor_size);
    }
    const auto& lock = tvn2_testing::lock_move().descriptor;
    std::copy(lock.begin(), lock.end(), pool.begin() + mv::move_descriptor_size * lock_pool_entry());
    const std::array<std::uint8_t, 32> paired = tvn2_testing::strike_descriptor(tvn2_testing::paired_move);
    std::copy(paired.begin(), paired.end(), pool.begin() + mv::move_descriptor_size * paired_pool_entry());
    return pool;
}

namespace {

// The pool index table: every animation index names the strike descriptor (entry 0) but the hold
// moves' and their follow-ups', the lock's and move 0's, which name theirs.
std::vector<std::uint8_t> pool_indexes() {
    std::vector<std::uint8_t> table(mv::pool_index_bytes, 0);
    for (std::uint32_t n = 0; n < tvn2_testing::hold_moves().size(); ++n) {
        for (std::uint32_t i = 0; i < 2; ++i) {
            const std::uint32_t at = 2 * (hold_animation_index(n) + i);
            const std::uint32_t entry = hold_pool_entry(n) + i;
            table[at] = static_cast<std::uint8_t>(entry >> 8);
            table[at + 1] = static_cast<std::uint8_t>(entry);
        }
    }
    const std::uint32_t at = 2 * tvn2_testing::lock_move().animation_entry;
    table[at] = static_cast<std::uint8_t>(lock_pool_entry() >> 8);
    table[at + 1] = static_cast<std::uint8_t>(lock_pool_entry());
    const std::uint32_t paired_at = 2 * paired_animation_index();
    table[paired_at] = static_cast<std::uint8_t>(paired_pool_entry() >> 8);
    table[paired_at + 1] = static_cast<std::uint8_t>(paired_pool_entry());
    return table;
}

// The move animation bases (s16 by animation index): 0 for every index, so that the moves play
// 8278/8279, but the lock move's, whose base gives its doer the animation that locks.
std::vector<std::uint8_t> move_animation_bases() {
    std::vector<std::uint8_t> table(move_animation_bases_bytes, 0);
    const tvn2_testing::LockMove& lock = tvn2_testing::lock_move();
    const auto base = static_cast<std::uint16_t>(lock.animation_base);
    table[2 * lock.animation_entry] = static_cast<std::uint8_t>(base >> 8);
    table[2 * lock.animation_entry + 1] = static_cast<std::uint8_t>(base);
    return table;
}

} // namespace

void add_play_files(std::map<std::uint32_t, std::vector<std::uint8_t>>& files) {
    // Every shared move is the strike descriptor (its chained move is move 0, whose animations
    // every id's file holds). The descriptor pool, from which the set-up builds the slots' move
    // tables, holds the strike descriptor as its first entry, the one every cleared index entry
    // names: every slot move is then a strike whose zones can reach the opponent (a cleared
    // descriptor names no zone, and its strikes never land). The hold moves' descriptors follow
    // it, named by their animation indexes in the pool index table. The rest of the pool stays cleared:
    // the front end's shell reads the same file for its compact records.
    files[shared_moves_file] = strike_descriptors(shared_moves_bytes);
    files[mv::descriptor_pool_file] = descriptor_pool();
    files[move_animation_bases_file] = move_animation_bases();
    files[mv::pool_index_file] = pool_indexes();
    for (std::uint32_t k = 0; k < variant_row_files; ++k) {
        files[first_variant_row_file + k] = std::vector<std::uint8_t>(variant_row_bytes, 0);
    }
    // Every animation carries the strike marks, and ends in the posture (the file's h0 bits
    // 10-15) and height class (the info's byte 0) that the shared builder gives its id.
    std::vector<std::uint8_t> info(tvn2::animation_count * tvn2::animation_info_size, 0);
    for (std::uint32_t n = 0; n < tvn2::animation_count; ++n) {
        const std::uint32_t id = static_cast<std::uint32_t>(tvn2::first_animation_id) + n;
        const tvn2_testing::AnimationEnd end = tvn2_testing::animation_end(static_cast<std::int32_t>(id));
        std::uint8_t* record = info.data() + n * tvn2::animation_info_size;
        tvn2_testing::put_strike_marks(record, static_cast<std::int32_t>(id));
        record[0] = end.height_class;
        files[id] =
            tvn2_testing::animation_file(static_cast<std::uint16_t>(end.posture << 10), animation_frames,
                                         figure_animation_records(static_cast<std::int32_t>(id), animation_frames));
    }
    files[tvn2::animation_info_asset] = std::move(info);
}

} // namespace tvn2_cartridge::detail
