// A long run of the paired handlers on the real action step: four slots in two facing pairs (one
// about the centre, one near the +z side), 1,200 frames of scripted pads over a ring 200 from
// the centre in a pool match. Each pair runs a fixed cycle of entries, most of 60 frames: at the
// start of each its pair is put back in place and its first member starts the entry: a low
// seize from its approach step (its reach touches with the hand), a paired start as the seize
// resolution and the hold's follow-up selection make them (the hold, a joined hold that
// reverses, the drive, the pair runs, the carry hold, the positioning hold, the paired hold, the
// press contest, the side carry), a hold that nobody presses in until its time runs out, a
// move of the first member alone (the zone change and return, the three short paired moves), or
// the pool exchange of the second member, which the replacement gives the next participant of
// the pool and which loads that participant's data from the synthetic records and files. The
// second pair runs the cycle from a later entry. The handlers then run on their own and hand
// over to the actions they start (the drive's edge pairs, the contest's pair 104/105, the holds'
// escapes, the landings). The second members press and turn the stick now and then; a carrier
// presses the release. The handler table is game data: the test places each real handler at
// the id its callers set (test ids for the handlers whose starting ids come from elsewhere), and
// every other id runs a stand-in that stands again after six steps. The animation clock of the
// match flow and the frame end's model change step are played by the test; the frame thread is
// absent, so the model change's waits for it return at once.
#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/model_slots.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai_command_data.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/pair_actions.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/scene.h"
#include "tvn2/text.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/handler_fakes.h"

#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::ActionHarness;
using tvn2_testing::AnimationEntry;
using tvn2_testing::Pad;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;

constexpr std::uint32_t stand_in_base = 0x81F50000u;
constexpr int run_frames = 1200;
// Test ids of the handlers whose starting ids are set by routines outside this run.
constexpr std::int16_t seize = 60, contest = 61, side_carry = 63, exchange_id = 69;
constexpr std::int16_t zone_change = 40, zone_return = 41, short_chain = 43, short_approach = 44, short_hold = 45;

using tvn2_testing::HandlerAt;

// The ids the handlers' callers set: the hold 84/85 of the seize resolution, the drive 11/12 of
// the follow-up selection (the driven side turning it around takes 11), the edge pairs 13/14 and
// 15/16 of the drive, the pair runs 17/18 and 19/20, the carry hold 136/137 and the paired hold
// 65/66 of the follow-up selection, the positioning hold 71/72.
const HandlerAt handlers[] = {
    {1, 0x800F3F64u, func_800F3F64},   // standing
    {11, 0x8012DDA0u, func_8012DDA0},  // drive, driver
    {12, 0x8012E694u, func_8012E694},  // drive, driven
    {13, 0x8012F7C4u, func_8012F7C4},  // edge pair, driver
    {14, 0x8012F980u, func_8012F980},  // edge pair, driven
    {15, 0x8012F7C4u, func_8012F7C4},  // edge pair, driver
    {16, 0x8012F980u, func_8012F980},  // edge pair, driven
    {17, 0x8012FB44u, func_8012FB44},  // pair run, runner
    {18, 0x8012FE74u, func_8012FE74},  // pair run, taken
    {19, 0x8012FB44u, func_8012FB44},  // pair run, runner
    {20, 0x8012FE74u, func_8012FE74},  // pair run, taken
    {65, 0x801385A0u, func_801385A0},  // paired hold, holder
    {66, 0x801388D8u, func_801388D8},  // paired hold, held
    {71, 0x80126C90u, func_80126C90},  // positioning hold, holder
    {72, 0x8012705Cu, func_8012705C},  // positioning hold, held
    {84, 0x8013A80Cu, func_8013A80C},  // hold, holder
    {85, 0x8013AD34u, func_8013AD34},  // hold, held
    {136, 0x8012D470u, func_8012D470}, // carry hold, holder
    {137, 0x8012D6F4u, func_8012D6F4}, // carry hold, held
    {seize, 0x80138D30u, func_80138D30},
    {contest, 0x8013C528u, func_8013C528},        // press contest, initiator
    {contest + 1, 0x8013C888u, func_8013C888},    // press contest, partner
    {side_carry, 0x8013CA9Cu, func_8013CA9C},     // side carry, carrier
    {side_carry + 1, 0x8013D09Cu, func_8013D09C}, // side carry, carried
    {exchange_id, 0x80131048u, func_80131048},
    {zone_change, 0x80131840u, func_80131840},
    {zone_return, 0x80131E54u, func_80131E54},
    {short_chain, 0x8013D764u, func_8013D764},
    {short_approach, 0x8013D880u, func_8013D880},
    {short_hold, 0x8013D954u, func_8013D954},
};

// The starts of the cycle: a paired start (first member's id; the second's is id + 1), a seize
// of the first member (taken from its approach step with the seize button held), a move of the
// first member alone (its partner stands), or an exchange of the second member.
enum class Start { pair, joined_hold, timed_hold, seize, alone, exchange };
struct Entry {
    Start kind;
    std::int16_t id;
    int frames;
};
constexpr Entry cycle[] = {
    {Start::seize, seize, 60},
    {Start::pair, 11, 60},
    {Start::pair, 17, 60},
    {Start::pair, 136, 60},
    {Start::pair, contest, 60},
    {Start::pair, 71, 60},
    {Start::alone, zone_change, 60},
    {Start::pair, side_carry, 60},
    {Start::pair, 19, 60},
    {Start::exchange, exchange_id, 200},
    {Start::pair, 84, 60},
    {Start::joined_hold, 84, 60},
    {Start::pair, 65, 60},
    {Start::alone, zone_return, 60},
    {Start::timed_hold, 84, 180},
    {Start::alone, short_chain, 40},
    {Start::alone, short_approach, 40},
    {Start::alone, short_hold, 40},
};
constexpr std::size_t second_pair_first = 9; // the second pair starts its cycle at the exchange

// The entry a pair (0 for slots 0 and 1, 1 for slots 2 and 3) runs at frame n, and the frame it
// began at.
struct Scheduled {
    Entry entry;
    int start;
};
Scheduled scheduled(std::uint32_t pair, int n) {
    std::size_t i = pair == 0 ? 0 : second_pair_first;
    int start = 0;
    while (start + cycle[i].frames <= n) {
        start += cycle[i].frames;
        i = (i + 1) % std::size(cycle);
    }
    return {cycle[i], start};
}
Scheduled scheduled_of(std::uint32_t k, int n) {
    return scheduled(k >= 2 ? 1 : 0, n);
}

// The held buttons of slot k at frame n: the first members of the pairs hold a side direction
// in the first half of a 60-frame turn (a driver +z, toward the side near the second pair); the
// second members press A and B by turns and hold the stick toward a side in the second half.
// Nobody presses in the hold left to run out.
std::uint16_t held_of(std::uint32_t k, int n) {
    static constexpr std::uint16_t sides[4] = {0x0800, 0x0100, 0x0400, 0x0200};
    const Scheduled at = scheduled_of(k, n);
    const int t = (n - at.start) % 60;
    if (at.entry.kind == Start::timed_hold) {
        return 0;
    }
    if ((k & 1u) == 0 && at.entry.kind == Start::seize) {
        return t < 3 ? 0x8000 : 0; // the seize button held, then let go: the reach begins
    }
    const auto turn = static_cast<std::uint32_t>((n / 60 + static_cast<int>(k)) & 3);
    if ((k & 1u) == 0) {
        if (at.entry.kind == Start::pair && at.entry.id == 136 && t == 40) {
            return 0x0010; // the carrier lets go: the release press
        }
        if (at.entry.kind == Start::pair && at.entry.id == 11) {
            return t < 30 ? 0x0800 : 0; // the driver pushes toward the +z side
        }
        return t < 30 ? sides[turn] : 0;
    }
    std::uint16_t held = (t % 6 < 2) ? ((t / 6) % 2 ? 0x8000 : 0x4000) : 0;
    if (t >= 30) {
        held = static_cast<std::uint16_t>(held | sides[(turn + 1) & 3]);
    }
    return held;
}

// The pool's two newcomers: their data records give a move stream whose one choice is zero and a
// packed definition with the style word of the others (bit 13: drives turn on and need no
// let-go) and a marker in its 12-bit field +0x2C; the move-set files give move 540 the pool's
// descriptor 1 (marked) through the candidate list 0 and the pool index table.
constexpr std::uint32_t newcomers = 2;
constexpr std::uint16_t definition_marker = 0x5A5;
constexpr std::uint8_t descriptor_marker = 0xC3;
constexpr std::int16_t chosen_move = 540;
constexpr std::uint32_t marker_bit = 171, style_bit = 195; // where profile +0x2C and +0x30 start in the stream
constexpr std::uint32_t choice_list = 0x80640000u, candidate_list = 0x80640100u;
constexpr std::uint32_t draw_records = 0x80680000u; // 600 DrawRecords, outside the heap arena
constexpr std::uint32_t animation_entries = 0x80700000u, animation_records = 0x80708000u;
// The row of the outcome test of kind 12 for two participants of one weight class (row 1).
constexpr std::uint32_t paired_hold_chances = outcome_table::weight_rows + 20;

// Sets `width` bits of the MSB-first bit stream at `at` from bit `first` to `value`.
void put_bits(std::uint8_t* rdram, std::uint32_t at, std::uint32_t first, std::uint32_t width, std::uint32_t value) {
    for (std::uint32_t b = 0; b < width; ++b) {
        const std::uint32_t bit = first + b, byte = at + bit / 8;
        const auto mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
        const bool on = ((value >> (width - 1 - b)) & 1u) != 0;
        sb(rdram, byte, static_cast<std::uint8_t>(on ? (lbu(rdram, byte) | mask) : (lbu(rdram, byte) & ~mask)));
    }
}

class PlayPairRun : public ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::handler_fake_table());
        tvn2_testing::put_ring_motion_constants(rdram);
        tvn2_testing::stand_in_ids().clear();
        set_stand_ins(stand_in_base, tvn2_testing::recording_stand_in);
        for (const HandlerAt& h : handlers) {
            set_handler(h.id, h.vram, h.fn);
        }
        // The synthetic animations lie outside the heap arena, from which the asset table and
        // the newcomer's move-set build take their blocks.
        animations() = tvn2_testing::AnimationTableBuilder(rdram, animation_entries, animation_records);
        for (std::int16_t id = 6800; id < 8600; ++id) {
            AnimationEntry e;
            e.id = id;
            e.length = 8;
            e.raw[3] = 1;
            e.raw[4] = 6;
            e.raw[17] = 200;
            animations().add(e);
        }
        for (std::uint32_t zone = 0; zone < 16; ++zone) {
            const std::uint32_t e = ring_zone_table + 16 * zone;
            write_f32(e, 200.0f);
            write_f32(e + 4, 200.0f);
            write_f32(e + 8, -200.0f);
            write_f32(e + 12, -200.0f);
        }
        write_u16(action_zone_table, 0xFFFF);
        for (std::uint32_t e = 0; e < 2; ++e) {
            write_u16(animation_limit_table + 8 * e, 1);
            write_u16(animation_limit_table + 8 * e + 2, 0);
        }
        // Side and corner headings of the drives and pair runs; the edge limits of the drive's
        // edge test and the pair run's edge lie at 150.0.
        const std::int32_t quarter[4] = {0, 1024, 2048, -1024};
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(side_heading_table_b + 4 * k, static_cast<std::uint32_t>(quarter[k]));
            write_u32(side_heading_table_c + 4 * k, static_cast<std::uint32_t>(quarter[k] + 512));
            write_u32(ring_side_headings + 4 * k, static_cast<std::uint32_t>(quarter[k]));
            write_u16(pair_run::first_directions + 2 * k, 0x0100);
            write_u16(pair_run::second_directions + 2 * k, 0x0200);
        }
        for (std::uint32_t k = 0; k < 8; ++k) {
            write_u32(ai::direction_angles + 4 * k, static_cast<std::uint32_t>(512 * k));
        }
        for (std::uint32_t n = 0; n < drive::edge_limit_count; ++n) {
            write_f64(drive::edge_limit(n), 150.0);
        }
        write_f64(pair_run::beyond_high, 190.0);
        write_f64(pair_run::beyond_low, 150.0);
        write_f64(pair_run::edge_low_x, -150.0);
        write_f64(pair_run::edge_low_z, -150.0);
        write_f64(pair_run::edge_high, 150.0);
        // The newcomer's walk-in arrives within 1.0 of its target: the entry points and walk
        // targets all lie at the centre, so it arrives on its first walk-in frame and lands. An
        // exchange holds the match lock (every slot's input is ignored) until it lands, so a
        // walk-in that never arrived would leave the rest of the run without input.
        write_f64(exchange::arrival, 1.0);
        for (std::uint32_t k = 0; k < 4; ++k) {
            run(func_800FA104, {slot(k), k, 1});
            tvn2::sw(rdram, participant_profile(k) + profile_field::style_flags, 0x2000);
            write_u16(slot(k) + sf::state_flags, 0x08);
            write_u16(exchange::lock_bits + 2 * k, static_cast<std::uint16_t>(1u << k));
            write_u8(tvn2::model_change_steps + k, 0xFF); // no model change pending
            place(k);
        }
        // The paired hold's outcome test (kind 12) passes between participants of one weight
        // class: every entry of its row gives 1000.
        for (std::uint32_t e = 0; e < 5; ++e) {
            write_u16(paired_hold_chances + 4 * e, 0);
            write_u16(paired_hold_chances + 4 * e + 2, 1000);
        }
        put_pool();
        run(func_80140808, {7}); // seeds the per-mille pool
    }

    // The pool match, its newcomers' data records (the selection id 0 and the engine variant 1,
    // so that the engine actor changes its model) and the move-set files and lists.
    void put_pool() {
        write_u32(match_rule_word, read_u32(match_rule_word) | match::type_bit::pool);
        write_u32(match::pool_size, newcomers);
        write_u32(match::pool_next, 0);
        for (std::uint32_t n = 0; n < newcomers; ++n) {
            write_u16(tvn2::active_ids + 2 * n, 0);
            write_u8(tvn2::active_variants + n, 1);
            const std::uint32_t definition =
                participant_records + tvn2::play::participant_record_size * n + match::packed_definition_offset;
            put_bits(rdram, definition, marker_bit, 12, definition_marker);
            put_bits(rdram, definition, style_bit, 32,
                     tvn2::lw(rdram, participant_profile(0) + profile_field::style_flags));
        }
        tvn2_testing::AssetTableBuilder assets;
        for (std::uint32_t f = 1; f < descriptor_pool_file; ++f) {
            assets.add_stored({});
        }
        std::vector<std::uint8_t> pool(2 * move_descriptor_size, 0);
        pool[move_descriptor_size] = descriptor_marker;
        assets.add_stored(pool);
        assets.add_stored({});
        assets.add_stored({0, 0, 0, 1}); // pool index entries 0 and 1: descriptors 0 and 1
        start_assets(assets);
        tvn2_testing::put_empty_move_lists(rdram);
        write_u32(tvn2::slot_descriptor_lists, choice_list);
        write_u16(choice_list, static_cast<std::uint16_t>(chosen_move));
        for (std::uint32_t c = 0; c < 4; ++c) {
            write_u16(choice_list + 2 + 2 * c, 0);
        }
        write_u16(choice_list + 10, 0xFFFF);
        write_u32(tvn2::slot_class_values, candidate_list);
        write_u16(tvn2::slot_class_widths, 0);
        write_u16(candidate_list, 1);              // animation index 1
        tvn2_testing::put_reach_probe_pose(rdram); // the newcomer's reach probe
        // The engine actor's model change builds the newcomer's nodes from the draw-record pool.
        write_u32(tvn2::draw_record_pool_word, draw_records);
    }

    // Two facing pairs: 0 and 1 on the z axis about the centre, 2 and 3 across it near the +z
    // side. Every start puts its pair back there, as the move before it would have left them.
    void place(std::uint32_t k) {
        write_u16(slot(k) + sf::state_flags, 0x08);
        static constexpr float x[4] = {0.0f, 0.0f, -40.0f, 40.0f}, z[4] = {-40.0f, 40.0f, 170.0f, 170.0f};
        static constexpr std::int32_t h[4] = {0, 2048, 1024, -1024};
        put_point((slot(k) + sf::position).address(), x[k], 0.0f, z[k]);
        put_reference_point(k, x[k], z[k]);
        put_heading(k, h[k]);
        for (std::uint32_t j = 0; j < 20; ++j) {
            put_point(tvn2::play::joint_point(slot(k), j), x[k], 0.0f, z[k]);
        }
        // The first member's hand (joint 17) reaches to 10 short of its partner, so that its
        // seizes touch.
        if ((k & 1u) == 0) {
            put_point(tvn2::play::joint_point(slot(k), 17), k == 0 ? 0.0f : 30.0f, 0.0f, k == 0 ? 30.0f : 170.0f);
        }
    }

    struct Run {
        std::set<std::int16_t> ids;
        std::map<std::int16_t, std::set<std::int16_t>> steps;    // the steps each action was left at
        std::set<std::pair<std::int16_t, std::int16_t>> changes; // (from, to) of every action change
        std::vector<int> timed_hold_ends;        // frames into a hold left to run out when its holder let go
        std::vector<std::uint8_t> exchange_ends; // +0x73 of the newcomer when its exchange ended
        std::vector<std::uint8_t> memory;
    };

    void start(std::uint32_t k, const Entry& e) {
        place(k);
        place(k + 1);
        switch (e.kind) {
        case Start::pair:
        case Start::joined_hold:
        case Start::timed_hold:
            run(func_800F9090, {slot(k), u(e.id), slot(k + 1), u(e.id + 1)});
            if (e.kind == Start::joined_hold) {
                // The plain hold of a seize that caught its partner while acting, with the flags
                // copied to both, as the seize resolution leaves them.
                write_u32(slot(k) + pair_field::drive_flags, 0x200800);
                write_u32(slot(k + 1) + pair_field::drive_flags, 0x200800);
            } else if (e.kind == Start::timed_hold) {
                write_u32(slot(k) + pair_field::drive_flags, 0x800); // a plain hold from the front
            } else if (e.id == 11) {
                // The hold's flag word lets the drive look for the edge (bit 2).
                write_u32(slot(k) + pair_field::drive_flags, 0x04);
            }
            break;
        case Start::seize:
            // A low seize (posture 0x20) whose reach touches with the hand.
            write_u16(slot(k) + sf::state_flags, 0x20);
            set_action(k, e.id, 2);
            break;
        case Start::alone:
            set_action(k, e.id);
            set_action(k + 1, 1);
            break;
        case Start::exchange:
            // The replacement gives the second member the pool's next participant, who waits
            // before it leaves (+0x64 bit 4, as the end check that took reason 0x10 leaves it).
            set_action(k, 1);
            run(func_8012C008, {k + 1});
            write_u16(slot(k + 1) + pair_field::leave_flags, 0x10);
            set_action(k + 1, e.id);
            break;
        }
    }

    Run play() {
        Run r;
        std::uint16_t previous[4] = {};
        std::int16_t last[4] = {1, 1, 1, 1}, last_phase[4] = {};
        for (int n = 0; n < run_frames; ++n) {
            for (const std::uint32_t k : {0u, 2u}) {
                if (const Scheduled at = scheduled_of(k, n); at.start == n) {
                    start(k, at.entry);
                }
            }
            for (std::uint32_t k = 0; k < 4; ++k) {
                const std::uint16_t held = held_of(k, n);
                update(k, Pad{held, static_cast<std::uint16_t>(held & ~previous[k])});
                previous[k] = held;
            }
            for (std::uint32_t k = 0; k < 4; ++k) {
                const std::int16_t id = action_of(k);
                if (id != last[k]) {
                    if (last[k] == exchange_id) {
                        r.exchange_ends.push_back(read_u8(slot(k) + sf::pool_bits));
                    }
                    r.changes.insert({last[k], id});
                    last[k] = id;
                }
                r.ids.insert(id);
                r.steps[id].insert(phase_of(k));
                const Scheduled at = scheduled_of(k, n);
                if ((k & 1u) == 0 && at.entry.kind == Start::timed_hold && id == 84 && phase_of(k) == 7 &&
                    last_phase[k] != 7) {
                    r.timed_hold_ends.push_back(n - at.start);
                }
                last_phase[k] = phase_of(k);
            }
            tick_animation_clocks();
            run(func_80015B60); // the frame end's step of a pending model change
        }
        r.ids.insert(tvn2_testing::stand_in_ids().begin(), tvn2_testing::stand_in_ids().end());
        r.memory = tvn2_testing::checked_memory(rdram);
        return r;
    }
};

TEST_F(PlayPairRun, TwelveHundredFramesEndWithoutAFatalError) {
    const auto result = quorix_testing::run_in_child([this] { play(); });
    EXPECT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.exit_status, 0) << result.err;
}

TEST_F(PlayPairRun, EveryFamilyOccursAndEveryActionResolves) {
    const Run r = play();
    ASSERT_NO_FATAL_FAILURE(expect_ids_resolve(r.ids));
    for (const HandlerAt& h : handlers) {
        EXPECT_EQ(handler_at(h.vram), h.fn) << h.id;
    }
    // Every paired handler ran past its first step (standing has one step; the edge pairs are
    // checked below).
    for (const HandlerAt& h : handlers) {
        if (h.id == 1 || (h.id >= 13 && h.id <= 16)) {
            continue;
        }
        EXPECT_GT(r.steps.count(h.id) != 0 ? *r.steps.at(h.id).rbegin() : 0, 0)
            << "action " << h.id << " never went on";
    }
    // The low seize touched its partner and started the pair 143/144.
    EXPECT_TRUE(r.changes.count({seize, 143}) != 0);
    // A drive reached the edge: one of the edge pairs ran and landed on both sides.
    const bool edge_13 = r.changes.count({13, 51}) != 0 && r.changes.count({14, 51}) != 0;
    const bool edge_15 = r.changes.count({15, 51}) != 0 && r.changes.count({16, 51}) != 0;
    EXPECT_TRUE(edge_13 || edge_15);
    // A joined hold reversed: the held participant became the holder.
    EXPECT_TRUE(r.changes.count({85, 84}) != 0);
    // The contest ended in the pair it leads, with either side leading.
    const bool contest_led = (r.changes.count({contest, 104}) != 0 && r.changes.count({contest + 1, 105}) != 0) ||
                             (r.changes.count({contest, 105}) != 0 && r.changes.count({contest + 1, 104}) != 0);
    EXPECT_TRUE(contest_led);
    // A hold was escaped: the held participant's escape turned the pair into 88/89.
    EXPECT_TRUE(r.changes.count({84, 88}) != 0);
    EXPECT_TRUE(r.changes.count({85, 89}) != 0);
    // The hold nobody pressed in ran out: the holder let go after the approach and the 150 frames
    // of the hold time, and the held participant landed.
    ASSERT_FALSE(r.timed_hold_ends.empty());
    for (const int end : r.timed_hold_ends) {
        EXPECT_GE(end, 150);
    }
    EXPECT_TRUE(r.changes.count({85, 51}) != 0);
    // The paired hold held (its outcome test passes) until the held side broke free into 104/105.
    EXPECT_TRUE(r.steps.at(65).count(2) != 0 && r.steps.at(66).count(2) != 0);
    EXPECT_TRUE(r.changes.count({66, 104}) != 0);
    EXPECT_TRUE(r.changes.count({65, 105}) != 0);
    // The runs, the other holds, the zone change and return, the short paired moves and the
    // exchange landed into the posture settle (51) at their ends.
    for (const std::int16_t id :
         std::initializer_list<std::int16_t>{11, 17, 18, 19, 20, 71, 72, 136, 137, zone_change, zone_return,
                                             short_chain, short_approach, short_hold, exchange_id}) {
        EXPECT_TRUE(r.changes.count({id, 51}) != 0) << id;
    }
    EXPECT_TRUE(loops().empty());
}

TEST_F(PlayPairRun, TheExchangeLockIsFreeAfterTheRun) {
    // The exchange halts the match (no slot reads its pad) while it holds the lock; a lock left
    // held would run the rest of every later run without input.
    play();
    EXPECT_EQ(read_u16(match::event_bits) & exchange::lock_held, 0u);
}

TEST_F(PlayPairRun, EachPoolExchangeRunsEveryStepOnTheNewcomersData) {
    const Run r = play();
    // Every step was left at once (7 runs on into 8 in its frame, and leaves 8), and the landing
    // ended the action.
    EXPECT_EQ(r.steps.at(exchange_id), (std::set<std::int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(read_u32(match::pool_next), newcomers);
    // Each newcomer ended its exchange with the replacement's mark and the pool match's end mark
    // (which its standing handler takes back at once).
    ASSERT_EQ(r.exchange_ends.size(), newcomers);
    for (const std::uint8_t bits : r.exchange_ends) {
        EXPECT_EQ(bits & 0x11u, 0x11u);
    }
    for (const std::uint32_t k : {1u, 3u}) {
        // The definition unpacked from the newcomer's record, and its move set built from the
        // record's choice and the files.
        EXPECT_EQ(read_u16(participant_profile(k).address() + 0x2C), definition_marker) << k;
        EXPECT_EQ(tvn2::lw(rdram, participant_profile(k) + profile_field::style_flags), 0x2000u) << k;
        EXPECT_EQ(read_u8(slot_move(k, static_cast<std::uint32_t>(chosen_move)).address()), descriptor_marker) << k;
        // The engine actor took the newcomer's model (id 0 in variant 1) and shows it.
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(tvn2::model_change_steps + k)), -1) << k;
        EXPECT_EQ(read_u16(tvn2::character_variants + 2 * k), 1u) << k;
        EXPECT_EQ(read_u16(tvn2::slot_character_ids + 2 * k), 0u) << k;
    }
    EXPECT_EQ(read_u16(slot(0) + pair_field::leave_flags) & 0x10u, 0u);
}

TEST_F(PlayPairRun, TwoRunsWithTheSameSeedLeaveEqualMemory) {
    const std::vector<std::uint8_t> start = tvn2_testing::checked_memory(rdram);
    const Run first = play();
    tvn2_testing::restore_memory(rdram, start);
    const Run second = play();
    EXPECT_EQ(first.ids, second.ids);
    EXPECT_EQ(first.steps, second.steps);
    EXPECT_TRUE(first.memory == second.memory);
}

} // namespace
