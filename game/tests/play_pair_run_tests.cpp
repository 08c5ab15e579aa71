// A long run of the paired handlers on the real action step: four slots in two facing pairs (one
// about the centre, one near the +z side), 1,200 frames of scripted pads over a ring 200 from
// the centre. Every 60 frames each pair is put back in place and its first member starts the
// next entry of a fixed cycle: a low seize from its approach step (its reach touches with the
// hand), or a paired start as the seize resolution and the hold's follow-up selection make them
// (the hold, a joined hold that reverses, the drive, the pair runs, the carry hold, the
// positioning hold, the press contest, the side carry), or the walk-in of a newcomer on the
// second member. The handlers then run on their own and hand over to the actions they start
// (the drive's edge pairs, the contest's pair 104/105, the holds' escapes, the landings). The
// second members press and turn the stick now and then; a carrier presses the release. The
// handler table is game data: the test places each real handler at the id its callers set
// (test ids for the seize, the contest, the side carry and the exchange, whose starting ids come
// from elsewhere), and every other id runs a stand-in that stands again after six steps. The
// animation clock of the match flow is played by the test.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/pair_actions.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/handler_fakes.h"

#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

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
// The exchange enters at its walk-in step, as a newcomer's action does.
constexpr std::int16_t exchange_walk_in = 10;
constexpr std::int16_t seize = 60, contest = 61, side_carry = 63, exchange_id = 69;

using tvn2_testing::HandlerAt;

// The ids the handlers' callers set: the hold 84/85 of the seize resolution, the drive 11/12 of
// the follow-up selection (the driven side turning it around takes 11), the edge pairs 13/14 and
// 15/16 of the drive, the pair runs 17/18 and 19/20 and the carry hold 136/137 of the follow-up
// selection, the positioning hold 71/72.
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
    {71, 0x80126C90u, func_80126C90},  // positioning hold, holder
    {72, 0x8012705Cu, func_8012705C},  // positioning hold, held
    {84, 0x8013A80Cu, func_8013A80C},  // hold, holder
    {85, 0x8013AD34u, func_8013AD34},  // hold, held
    {136, 0x8012D470u, func_8012D470}, // carry hold, holder
    {137, 0x8012D6F4u, func_8012D6F4}, // carry hold, held
    {seize, 0x80138D30u, func_80138D30},
    {contest, 0x8013C528u, func_8013C528},       // press contest, initiator
    {contest + 1, 0x8013C888u, func_8013C888},   // press contest, partner
    {side_carry, 0x8013CA9Cu, func_8013CA9C},    // side carry, carrier
    {side_carry + 1, 0x8013D09Cu, func_8013D09C}, // side carry, carried
    {exchange_id, 0x80131048u, func_80131048},
};

// The starts of the cycle: a paired start (first member's id; the second's is id + 1), a seize
// of the first member (taken from its approach step with the seize button held), or an exchange
// of the second member (the newcomer's walk-in).
enum class Start { pair, joined_hold, seize, exchange };
struct Entry {
    Start kind;
    std::int16_t id;
};
constexpr Entry cycle[] = {
    {Start::seize, seize},      {Start::pair, 11},         {Start::pair, 17},
    {Start::pair, 136},         {Start::pair, contest},    {Start::pair, 71},
    {Start::pair, side_carry},  {Start::pair, 19},         {Start::exchange, exchange_id},
    {Start::pair, 84},          {Start::joined_hold, 84},
};
constexpr int cycle_frames = 60;
constexpr std::size_t pair_offset = 5; // the second pair runs the cycle half a turn later
Entry entry_of(std::uint32_t k, int n) {
    return cycle[(static_cast<std::size_t>(n / cycle_frames) + (k >= 2 ? pair_offset : 0)) % std::size(cycle)];
}

// The held buttons of slot k at frame n: the first members of the pairs hold a side direction
// in the first half of a cycle; the second members press A and B by turns and hold the stick
// toward a side in the second half.
std::uint16_t held_of(std::uint32_t k, int n) {
    static constexpr std::uint16_t sides[4] = {0x0800, 0x0100, 0x0400, 0x0200};
    const int t = n % cycle_frames;
    if ((k & 1u) == 0 && entry_of(k, n).kind == Start::seize) {
        return t < 3 ? 0x8000 : 0; // the seize button held, then let go: the reach begins
    }
    const auto turn = static_cast<std::uint32_t>((n / cycle_frames + static_cast<int>(k)) & 3);
    if ((k & 1u) == 0) {
        if (entry_of(k, n).kind == Start::pair && entry_of(k, n).id == 136 && t == 40) {
            return 0x0010; // the carrier lets go: the release press
        }
        return t < 30 ? sides[turn] : 0;
    }
    std::uint16_t held = (t % 6 < 2) ? ((t / 6) % 2 ? 0x8000 : 0x4000) : 0;
    if (t >= 30) {
        held = static_cast<std::uint16_t>(held | sides[(turn + 1) & 3]);
    }
    return held;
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
            write_u32(drive::side_headings + 4 * k, static_cast<std::uint32_t>(quarter[k]));
            write_u32(drive::corner_headings + 4 * k, static_cast<std::uint32_t>(quarter[k] + 512));
            write_u32(pair_run::headings + 4 * k, static_cast<std::uint32_t>(quarter[k]));
            write_u16(pair_run::first_directions + 2 * k, 0x0100);
            write_u16(pair_run::second_directions + 2 * k, 0x0200);
        }
        for (std::uint32_t k = 0; k < 8; ++k) {
            write_u32(drive::direction_headings + 4 * k, static_cast<std::uint32_t>(512 * k));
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
            write_u32(participant_profile(k) + profile_field::style_flags, 0x2000);
            write_u16(slot(k) + sf::state_flags, 0x08);
            place(k);
        }
        run(func_80140808, {7}); // seeds the per-mille pool
    }

    // Two facing pairs: 0 and 1 on the z axis about the centre, 2 and 3 across it near the +z
    // side. Every start puts its pair back there, as the move before it would have left them.
    void place(std::uint32_t k) {
        write_u16(slot(k) + sf::state_flags, 0x08);
        static constexpr float x[4] = {0.0f, 0.0f, -40.0f, 40.0f}, z[4] = {-40.0f, 40.0f, 170.0f, 170.0f};
        static constexpr std::int32_t h[4] = {0, 2048, 1024, -1024};
        put_point(slot(k) + sf::position, x[k], 0.0f, z[k]);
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
        std::map<std::int16_t, std::int16_t> last_step; // the highest step each action reached
        std::set<std::pair<std::int16_t, std::int16_t>> changes; // (from, to) of every action change
        std::vector<std::uint8_t> memory;
    };

    Run play() {
        Run r;
        std::uint16_t previous[4] = {};
        std::int16_t last[4] = {1, 1, 1, 1};
        for (int n = 0; n < run_frames; ++n) {
            if (n % cycle_frames == 0) {
                for (const std::uint32_t k : {0u, 2u}) {
                    const Entry e = entry_of(k, n);
                    place(k);
                    place(k + 1);
                    if (e.kind == Start::pair || e.kind == Start::joined_hold) {
                        run(func_800F9090, {slot(k), u(e.id), slot(k + 1), u(e.id + 1)});
                        if (e.kind == Start::joined_hold) {
                            // The plain hold of a seize that caught its partner while acting,
                            // with the flags copied to both, as the seize resolution leaves them.
                            write_u32(slot(k) + pair_field::drive_flags, 0x200800);
                            write_u32(slot(k + 1) + pair_field::drive_flags, 0x200800);
                        }
                        if (e.id == 11) {
                            // The hold's flag word lets the drive look for the edge (bit 2).
                            write_u32(slot(k) + pair_field::drive_flags, 0x04);
                        }
                    } else if (e.kind == Start::seize) {
                        // A low seize (posture 0x20) whose reach touches with the hand.
                        write_u16(slot(k) + sf::state_flags, 0x20);
                        set_action(k, e.id, 2);
                    } else {
                        set_action(k + 1, e.id, exchange_walk_in);
                    }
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
                    r.changes.insert({last[k], id});
                    last[k] = id;
                }
                r.ids.insert(id);
                std::int16_t& step = r.last_step[id];
                step = std::max(step, phase_of(k));
                const auto left = static_cast<std::int16_t>(read_u16(slot(k) + sf::frames_left));
                if (left > 0) {
                    write_u16(slot(k) + sf::frames_left, static_cast<std::uint16_t>(left - 1));
                    write_u16(slot(k) + sf::frame, static_cast<std::uint16_t>(read_u16(slot(k) + sf::frame) + 1));
                }
            }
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
        EXPECT_GT(r.last_step.count(h.id) != 0 ? r.last_step.at(h.id) : 0, 0) << "action " << h.id << " never went on";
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
    // The newcomer was placed and walked in (step 11).
    EXPECT_GE(r.last_step.at(exchange_id), 11);
    // A hold was escaped: the held participant's escape turned the pair into 88/89.
    EXPECT_TRUE(r.changes.count({84, 88}) != 0);
    EXPECT_TRUE(r.changes.count({85, 89}) != 0);
    // The runs and the other holds landed into the posture settle (51) at their ends.
    for (const std::int16_t id : {11, 17, 18, 19, 20, 71, 72, 136, 137}) {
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

TEST_F(PlayPairRun, TwoRunsWithTheSameSeedLeaveEqualMemory) {
    const std::vector<std::uint8_t> start = tvn2_testing::checked_memory(rdram);
    const Run first = play();
    tvn2_testing::restore_memory(rdram, start);
    const Run second = play();
    EXPECT_EQ(first.ids, second.ids);
    EXPECT_EQ(first.last_step, second.last_step);
    EXPECT_TRUE(first.memory == second.memory);
}

} // namespace
