// The headless computer match of the soak and the benchmark (tests/support).
#include "tvn2_testing/computer_match.h"

#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_command_data.h"
#include "tvn2/play/ai_deciders.h"
#include "tvn2/play/ai_presses.h"
#include "tvn2/play/ai_stances.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/pair_actions.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/scene.h"
#include "tvn2_cartridge_data/ai_command_handlers.h"
#include "tvn2_cartridge_data/match_move_data.h"
#include "tvn2_testing/counted_functions.h"
#include "tvn2_testing/handler_fakes.h"
#include "tvn2_testing/play_data.h"
#include "tvn2_testing/play_mode_fakes.h"

#include "quorix/sections.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace tvn2_testing {
namespace {

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace af = tvn2::play::ai::field;

// The bare addresses here are the match's own: its stand-in handlers' vrams (from 0x81E00000 on,
// past the game's memory) and its records at 0x80200000 and above, where the game keeps no data.
constexpr std::uint32_t stand_in_base = 0x81F40000u;
constexpr int result_shown_frames = 60; // result display frames before the match starts again
// The ring's sides lie at x, z = +-265; the ring-edge actions snap a participant onto them, and
// the ring's and the ring side's zones lie within them. The floor outside reaches out to the
// farthest point a routine sets a participant down there, 528 out along an axis (put_ring_zones).
// A standing participant's walking step ends in the motion step, which puts its body back inside
// its zone (divisor 1.0), so it never stands beyond the sides in the ring or on the ring side, nor
// beyond that point on the floor. Other actions correct by a part of the overshoot per step, and
// a positioning grapple walks to a spot 150 beyond its opponent, so any participant keeps within
// a grapple's reach of the floor's edge.
constexpr float ring_side = 265.0f;
constexpr float floor_edge = tvn2_testing::farthest_floor_point;
constexpr float grapple_reach = floor_edge + 150.0f + 85.0f;
constexpr std::int16_t standing = 1;
constexpr std::uint16_t floor_class = 0x20; // ActorSlot +0x5C: height class 2, the floor outside
// MatchRuleFlags bit 10: a participant down on the ground is out.
constexpr std::uint32_t down_decides = 0x400;
// MatchRuleFlags bit 0: a landed strike whose move allows it may put the struck participant into
// the counted action, whose count ends the match when it runs out.
constexpr std::uint32_t follow_ups = 0x01;
// MatchRuleFlags bits 3 and 4: the give-up tests of holds run (a held participant may give up,
// and loses when it does); bit 5: a participant held in the counted hold is counted, and loses at
// the count of three.
constexpr std::uint32_t hold_rules = 0x08 | 0x10 | 0x20;
// The points each participant starts with where a match is played for points.
constexpr std::uint16_t match_points = 1;
// The countdown rule some matches play with, and the count it starts from.
constexpr std::uint8_t countdown_rule = 1, countdown_start = 1;
// MatchTypeFlags bits 0-3: slots 0-3 are computer-controlled.
constexpr std::uint32_t all_computer = 0x0F;
// The entrants of an elimination match: the four in the slots, and no more.
constexpr std::uint32_t elimination_entrants = 4;

// The synthetic animation table of the match, away from the memory the match flow clears: every
// id with 16 frames and the strike marks, but for the rest pose 8278 and 8279 (move 0's
// animations, which the reach probe poses from frame data this table does not hold): no frames
// and no marks, only the posture and height class they end in.
constexpr std::uint32_t animation_entries = 0x80600000u, animation_records = 0x80610000u;
constexpr std::uint8_t animation_frames = 16;
constexpr std::int16_t rest_pose = 8278;
// Moves other than 0 play the animations of entry 1 of the move animation bases: 8280, 8281.
constexpr std::uint16_t strike_animation_entry = 1, strike_animation_base = 2;
// The strikes that chain a second move bind their own index again (descriptor +0x04).
constexpr bool chains(std::uint32_t move) {
    return (move >= 186 && move <= 190) || (move >= 192 && move <= 204);
}
// A posed joint's model box: 45 wide in x and z about the joint, so its radius (the box's larger
// extent) is 45.
constexpr float joint_box_half = 22.5f;

// The model update: every joint at the participant's position, as pose_at_placement stands
// them, with the joint's model box about it.
void pose_with_boxes(std::uint8_t* rdram, GuestContext* ctx) {
    pose_at_placement(rdram, ctx);
    namespace ex = tvn2::play::exchange;
    const std::uint32_t k = static_cast<std::uint32_t>(ctx->r4) & 3u;
    for (std::uint32_t j = 1; j < 20; ++j) {
        const std::uint32_t e = ex::joint_shapes + ex::joint_shape_slot * k + ex::joint_shape_size * j;
        swf(rdram, e, -joint_box_half);
        swf(rdram, e + 0x08, -joint_box_half);
        swf(rdram, e + 0x0C, joint_box_half);
        swf(rdram, e + 0x14, joint_box_half);
    }
}
} // namespace

namespace {
// Command handlers are registered through trampolines, one per vram, that count their runs.
struct CommandHandlerPool;
using CommandHandlers = CountedFunctions<CommandHandlerPool, 128>;

// Every row of the command table is bound, named and free ids alike, as the image binds them.
bool bound_in_computer_match(const CommandHandlerAt&) {
    return true;
}
} // namespace

void bind_named_command_handlers(std::uint8_t* rdram) {
    CommandHandlers::clear();
    put_ai_command_table(rdram, idle_command_handler);
    CommandHandlers::add(idle_command_handler, func_8010DF38);
    for (const CommandHandlerAt& h : ai_command_handler_table()) {
        if (bound_in_computer_match(h)) {
            sw(rdram, ai::command_table + 4u * static_cast<std::uint32_t>(h.command), h.vram);
            CommandHandlers::add(h.vram, h.fn);
        }
    }
}

std::uint32_t computer_match_command_vram(std::int32_t command) {
    for (const CommandHandlerAt& h : ai_command_handler_table()) {
        if (h.command == command && bound_in_computer_match(h)) {
            return h.vram;
        }
    }
    return idle_command_handler;
}

std::uint64_t command_handler_runs(std::uint32_t vram) {
    return CommandHandlers::runs(vram);
}

void ComputerMatch::start(std::uint32_t seed) {
    SetUp();
    display_frames_ = 0;
    decided_ = 0;
    std::fill(std::begin(standing_beyond_), std::end(standing_beyond_), 0);
    endings_.clear();
    fakes().install(play_mode_fake_table()); // the replay's engine services
    fakes().install(handler_fake_table());
    // The model update stands every joint at the participant's position, as a posed model would
    // (the play fakes' one leaves the skeletons, and so the joint points, at the origin).
    quorix::add_loaded_function(routine::update_model, pose_with_boxes);
    stand_in_ids().clear();
    set_stand_ins(stand_in_base, recording_stand_in);
    for (const HandlerAt& h : computer_match_action_handlers()) {
        set_handler(h.id, h.vram, h.fn);
    }
    set_handler(entrance_wait.id, entrance_wait.vram, entrance_wait.fn);
    bind_named_command_handlers(rdram);

    std::mt19937 draw(seed);
    stir_ = std::mt19937(seed ^ 0x5EEDu);
    play_frames_ = 0;
    const auto between = [&draw](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(draw); };
    put_ring_motion_constants(rdram);
    put_ring_zones(rdram);
    write_f32(speed_pair_table, 4.0f);
    write_f32(speed_pair_table + 4, 2.5f);
    write_u32(pool_state, static_cast<std::uint32_t>(between(1, 1 << 30)));
    write_u32(pool_increment, static_cast<std::uint32_t>(2 * between(0, 1000) + 1));

    // A placed pool match of four computer participants in one of the three pairings; in half the
    // matches one that goes down is out. A participant knocked out of the ring plays on outside:
    // every match counts it down there (the rule word without bit 0x04) and lets it fight there
    // (bit 0x100). Standing sends a participant outside that may take part back toward the ring,
    // in action 135 (one outside in a match without the countdown, the winner standing on the
    // floor once the match is decided, as in seed 573), which walks it to the ring side and hands
    // it to the climb back (120).
    // The type word as the front end composes it: the format's bits and one bit for each slot that
    // a computer controls (all four), which the per-slot masks pick out.
    write_u32(match_rule_word, match::type_bit::pool_placed | all_computer);
    const bool down_out = between(0, 1) == 1;
    const std::uint32_t rule_flags =
        (down_out ? down_decides : 0u) | match::rule_bit::outside_play | follow_ups | hold_rules;
    write_u32(match_mode_word, rule_flags);
    write_u8(option_bytes, countdown_rule);
    write_u8(match::countdown_starts + countdown_rule, countdown_start);
    static constexpr std::uint8_t pairings[3][4] = {{1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};
    const std::uint8_t* opponents = pairings[between(0, 2)];
    // Where a participant down is out, two face each other (slots 0 and 1), so that one down
    // leaves one standing and decides the match.
    const bool two = down_out;
    if (two) {
        opponents = pairings[0];
    }
    std::uint16_t ids[4];
    for (std::uint32_t k = 0; k < 4; ++k) {
        ids[k] = static_cast<std::uint16_t>(1 + between(0, 30));
        write_u16(match::selection_ids + 2 * k, two && k >= 2 ? 0xFFFFu : ids[k]);
        write_u32(match::computer_masks + 4 * k, 1u << k);
        write_f32(match::pool_places + 8 * k, static_cast<float>(between(-200, 200)));
        write_f32(match::pool_places + 8 * k + 4, static_cast<float>(between(-200, 200)));
        write_u8(match::pool_opponents + k, opponents[k]);
        write_u16(match::winner_bits + 2 * k, static_cast<std::uint16_t>(0x0001u << k));
        write_u16(match::loser_bits + 2 * k, static_cast<std::uint16_t>(0x0010u << k));
        write_u32(match::carried_result_bits + 4 * k, 0x10000000u << k);
        write_u16(slot_levels + 2 * k, static_cast<std::uint16_t>(between(0, 4)));
        const std::uint32_t c = slot_settings + slot_setting_bytes * k;
        write_u8(c, static_cast<std::uint8_t>(between(64, 255)));
        for (std::uint32_t i = 1; i < 6; ++i) {
            write_u8(c + i, static_cast<std::uint8_t>(between(10, 90)));
        }
        write_u8(c + 6, static_cast<std::uint8_t>(between(0, 3)));
        write_u8(c + 7, static_cast<std::uint8_t>(between(0, 3)));
    }
    for (std::uint32_t code = 0; code < 4; ++code) {
        write_u8(match::time_limits + code, static_cast<std::uint8_t>(code));
    }
    const auto limit_code = static_cast<std::uint8_t>(between(1, 3)); // as many minutes
    write_u8(time_limit_code, limit_code);
    put_computer_decision_data(rdram, draw);
    // A quarter of the matches are played for points (drawn last, so that the other matches keep
    // their set-up): one period as long as the time limit, every participant starting with
    // match_points, and a point taken each time one is counted in the counted action; one left
    // without points loses.
    if (between(0, 3) == 0) {
        write_u32(match_mode_word, rule_flags | match::rule_bit::periods);
        write_u8(period_length_code, 1);
        write_u8(match::period_lengths + 1, limit_code);
        write_u8(period_count_code, 1);
        write_u8(match::period_counts + 1, 1); // the first period is the last
        write_u8(points_deduction_on, 1);
        write_u16(match::rank_values + 2, match_points);
        write_u8(points_setting_1, 1);
        write_u8(deduction_table_1 + 1, 1);
    }
    // A quarter of the matches (drawn after the others' set-up, which they replace) are the
    // elimination match of four entrants: a pool match whose pool holds just the four, so that no
    // one replaces a participant that is out. An elimination leaves the others playing on until
    // one is left, and the participant that is out stays where it lost: one that lost inside the
    // ring gets up, walks to the nearest side and leaves the ring. As the front end sets this match
    // up, it has no time limit and no countdown, and by the rule choice one down on the floor
    // outside the ring is out (rule bit 10) or plays on there (bit 8).
    if (between(0, 3) == 0) {
        write_u32(match_rule_word, match::type_bit::pool | all_computer);
        const std::uint32_t outside = between(0, 1) == 0 ? down_decides : match::rule_bit::outside_play;
        write_u32(match_mode_word, outside | follow_ups | hold_rules);
        write_u8(time_limit_code, 0);
        write_u8(option_bytes, 0);
        write_u32(tvn2::menu::setup_side_word, elimination_entrants);
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u16(match::selection_ids + 2 * k, ids[k]);
        }
    }
    put_match_moves();
    write_u32(match::flow_state, 0);
    write_u32(tvn2::draw_record_pool_word, 0x80680000u); // the clock caption's digits
    put_reach_probe_pose(rdram);
}

void ComputerMatch::put_match_moves() {
    put_strike_constants(rdram);
    put_locomotion_animations(rdram);
    for (std::uint32_t k = 0; k < 4; ++k) {
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(moves_per_slot); ++i) {
            const auto d = strike_descriptor(i == 0 ? paired_move : chains(i) ? static_cast<std::uint16_t>(i) : 0);
            for (std::uint32_t b = 0; b < d.size(); ++b) {
                write_u8(slot_move(k, i).address() + b, d[b]);
            }
            if (i != 0) {
                write_u16(move_animation_index_table + 2 * move_entry(k, i), strike_animation_entry);
            }
        }
    }
    // The hold moves and their follow-ups, at the indexes and follow-up entries the image's
    // move-set build gives them, playing the strikes' animations.
    for (std::uint32_t k = 0; k < 4; ++k) {
        for (const HoldMove& h : hold_moves()) {
            const std::uint32_t follow_up = hold_follow_up_first + h.follow_up;
            for (std::uint32_t b = 0; b < h.descriptor.size(); ++b) {
                write_u8(slot_move(k, h.move).address() + b, h.descriptor[b]);
                write_u8(slot_move(k, follow_up).address() + b, h.follow_up_descriptor[b]);
            }
            write_u8(follow_up_index_table + move_entry(k, h.move), h.follow_up);
            write_u16(move_animation_index_table + 2 * move_entry(k, follow_up), strike_animation_entry);
        }
    }
    // The lock move, on its own animation entry, at the index the image's move-set build gives it.
    const LockMove& lock = lock_move();
    for (std::uint32_t k = 0; k < 4; ++k) {
        for (std::uint32_t b = 0; b < lock.descriptor.size(); ++b) {
            write_u8(slot_move(k, lock.move).address() + b, lock.descriptor[b]);
        }
        write_u16(move_animation_index_table + 2 * move_entry(k, lock.move), lock.animation_entry);
    }
    write_u16(move_animation_base_table + 2 * lock.animation_entry, static_cast<std::uint16_t>(lock.animation_base));
    put_hold_data(rdram);
    write_u16(move_animation_base_table + 2 * strike_animation_entry, strike_animation_base);
    animations() = AnimationTableBuilder(rdram, animation_entries, animation_records);
    for (std::uint32_t n = 0; n < tvn2::animation_count; ++n) {
        const auto id = static_cast<std::int16_t>(tvn2::first_animation_id + static_cast<std::int32_t>(n));
        AnimationEntry e;
        e.id = id;
        const AnimationEnd end = animation_end(id);
        e.posture = end.posture;
        e.height_class = end.height_class;
        // The rest pose's entry has no frames and no marks, so that the reach probe poses nothing
        // from it; it holds only where the pose ends, which the grapple and the seize end in.
        if (id != rest_pose && id != rest_pose + 1) {
            e.length = animation_frames;
            put_strike_marks(e.raw.data(), id);
        } else {
            e.length = 0;
        }
        animations().add(e);
    }
}

void ComputerMatch::frame() {
    // Every 300th frame of play one participant drawn from the pool of the set-up is put into the
    // walk, a strike or the guarded stance, so that the commands meet those actions too.
    if (flow_state() == 2 && ++play_frames_ % 300 == 0) {
        static constexpr std::int16_t started[3] = {3, 34, 79};
        const std::uint32_t pick = stir_();
        set_action(pick & 3u, started[(pick >> 2) % 3]);
    }
    run(func_80127AA0);
    for (std::uint32_t k = 0; k < 4; ++k) {
        standing_beyond_[k] = standing_beyond_sides(k) ? standing_beyond_[k] + 1 : 0;
    }
    if (flow_state() != 4) {
        display_frames_ = 0;
        return;
    }
    if (++display_frames_ == 1) {
        const std::uint32_t e = match::result_entries;
        endings_.push_back({read_u32(match::result_flags), read_u16(match::result_entry_count),
                            static_cast<std::int16_t>(read_u16(e + match::entry_field::minutes)),
                            static_cast<std::int16_t>(read_u16(e + match::entry_field::seconds))});
    }
    if (display_frames_ == result_shown_frames) {
        ++decided_;
        display_frames_ = 0;
        write_u8(match::status, 0);
        write_u32(match::flow_state, 0);
    }
}

std::int32_t ComputerMatch::flow_state() const {
    return static_cast<std::int32_t>(read_u32(match::flow_state));
}

std::int32_t ComputerMatch::command_of(std::uint32_t k) const {
    return static_cast<std::int32_t>(read_u32(ai::record(k) + af::command));
}

float ComputerMatch::position_of(std::uint32_t k, std::uint32_t axis) const {
    return read_f32(slot(k) + sf::position[axis % 3u]);
}

// Standing's walking step puts the body back inside its zone, so a standing participant stays
// within the sides. One that has just been put into standing (+0x5C bit 0, cleared by its first
// step) may still stand where the action before left it, and a standing step that switches the
// target (on a press) returns before its walking step: for one frame a standing participant may
// stay where the action before left it, beyond the sides (as the fetch of an object leaves it).
float ComputerMatch::standing_bound(std::uint32_t k) const {
    return (read_u16(slot(k) + sf::state_flags) & floor_class) != 0 ? floor_edge : ring_side;
}

bool ComputerMatch::standing_beyond_sides(std::uint32_t k) const {
    if (action_of(k) != standing || (read_u16(slot(k) + sf::state_flags) & 1u) != 0) {
        return false;
    }
    const float bound = standing_bound(k);
    for (const std::uint32_t p : {(slot(k) + sf::position).address(), joint_point(slot(k), 1)}) {
        if (!(std::fabs(read_f32(p)) <= bound && std::fabs(read_f32(p + 8)) <= bound)) {
            return true;
        }
    }
    return false;
}

std::string ComputerMatch::breach() const {
    if (flow_state() < 0 || flow_state() > 10) {
        return "flow state " + std::to_string(flow_state());
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::string at = " of slot " + std::to_string(k);
        const auto meter2 = static_cast<std::int16_t>(read_u16(slot(k) + sf::meter2));
        if (meter2 < 0 || meter2 > 100) {
            return "meter 2 " + std::to_string(meter2) + at;
        }
        // A hit lowers the maximum after it changed meter 1 (capped at the maximum it had), so
        // meter 1 may stand above a maximum that a hit has just lowered; it stays a byte.
        const auto meter1 = static_cast<std::int16_t>(read_u16(slot(k) + sf::meter1));
        if (meter1 < 0 || meter1 > 255) {
            return "meter 1 " + std::to_string(meter1) + at;
        }
        for (const tvn2::play::SlotField<4> w :
             {sf::holder, sf::faced, sf::pair_mate, sf::link_first, sf::link_second}) {
            const auto v = static_cast<std::int32_t>(read_u32(slot(k) + w));
            if (v < -1 || v > 3) {
                return "slot word +0x" + std::to_string(w.offset) + " = " + std::to_string(v) + at;
            }
        }
        // Standing keeps a participant within the sides (standing_beyond_sides): beyond them on two
        // frames running is a breach.
        const bool stood = standing_beyond_[k] >= 2;
        for (const std::uint32_t p : {(slot(k) + sf::position).address(), joint_point(slot(k), 1)}) {
            const float x = read_f32(p), z = read_f32(p + 8);
            const float bound = stood ? standing_bound(k) : grapple_reach;
            if (!(std::fabs(x) <= bound && std::fabs(z) <= bound)) {
                return (p == (slot(k) + sf::position).address() ? "position (" : "joint point 1 (") +
                       std::to_string(x) + ", " + std::to_string(z) + ") off the ring in action " +
                       std::to_string(action_of(k)) + (stood ? " for two frames" : "") + at;
            }
        }
        const auto command = static_cast<std::int32_t>(read_u32(ai::record(k) + af::command));
        if (command < 0 || command >= ai::command_count) {
            return "command " + std::to_string(command) + at;
        }
        const std::uint32_t bound = read_u32(ai::command_table + 4u * static_cast<std::uint32_t>(command));
        if (bound != computer_match_command_vram(command)) {
            return "command " + std::to_string(command) + " runs the handler at " + std::to_string(bound) +
                   ", not the one its id names" + at;
        }
    }
    return {};
}

} // namespace tvn2_testing
