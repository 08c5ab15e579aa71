// A long run of the action handlers on the real action step: four slots in two facing pairs,
// 600 frames of scripted pads, an ActionHandlerTable of the real handlers for the actions the
// run can go through (standing, the positioning grapple, the counter hold, going down, rising,
// the directed move) and a stand-in that walks back to standing for every other id, and a
// synthetic move and animation set that makes the grapples end in an exchange into a hold, in
// a down, or in a reversal. The animation clock of the match flow is played by the test: every
// frame each slot's animation advances by one frame.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/handler_fakes.h"

#include "quorix/sections.h"
#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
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
using tvn2_testing::checked_memory;
using tvn2_testing::HandlerAt;
using tvn2_testing::Pad;
using tvn2_testing::restore_memory;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;
using tvn2_testing::checked_memory;
using tvn2_testing::restore_memory;

constexpr std::uint32_t table_ids = tvn2_testing::action_table_ids;
constexpr std::uint32_t stand_in_base = 0x81F20000u;
constexpr int run_frames = 600;
const HandlerAt handlers[] = {
    {1, 0x800F3F64u, func_800F3F64},  // standing
    {51, 0x800F597Cu, func_800F597C}, // posture settle
    {52, 0x800F5C34u, func_800F5C34}, // down
    {73, 0x80146CB0u, func_80146CB0}, // positioning grapple, doer
    {74, 0x80147414u, func_80147414}, // positioning grapple, receiver
    {75, 0x80147830u, func_80147830}, // counter hold, holder
    {76, 0x80147B20u, func_80147B20}, // counter hold, held
    {82, 0x800F57ECu, func_800F57EC}, // rising
    {83, 0x800F45A0u, func_800F45A0}, // directed move
};

// The pads of frame n: slots 0 and 2 press A every 10 frames (a grapple when their opponent
// lies open, else a directed move), slots 1 and 3 every 4 (the reversal try when grappled),
// and slot 0 also leans on the stick now and then.
Pad pad_of(std::uint32_t slot, int n) {
    Pad p;
    const bool doer = slot == 0 || slot == 2;
    if ((doer && n % 10 == 0) || (!doer && n % 4 == 2)) {
        p.held = 0x8000;
        p.pressed = 0x8000;
    }
    if (slot == 0 && n % 150 >= 130 && n % 150 <= 132) {
        p.stick_x = 80;
    }
    return p;
}

class PlayHandlerRun : public ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::handler_fake_table());
        tvn2_testing::put_ring_motion_constants(rdram);
        // The outcome test of the reversal try (kind 0, keyed by meter 2) passes one time in
        // two; meters of 200 and 50 give holds and gauges of about 55 counts.
        write_u16(outcome_table::meter2_table.at, 0);
        write_u16(outcome_table::meter2_table.at + 2, 500);
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u16(slot(k) + sf::meter1, 200);
            write_u16(slot(k) + sf::meter1_max, 200);
            write_u16(slot(k) + sf::meter2, 50);
        }
        tvn2_testing::stand_in_ids().clear();
        set_stand_ins(stand_in_base, tvn2_testing::recording_stand_in);
        for (const HandlerAt& h : handlers) {
            set_handler(h.id, h.vram, h.fn);
        }
        // Every animation lasts 8 frames in height class 1; the receiver's and the held
        // participant's move animations (8279, 8281, 8283, 8285) end lying (posture 30).
        for (std::int16_t id = 6800; id < 8400; ++id) {
            AnimationEntry e;
            e.id = id;
            e.length = 8;
            e.height_class = 1;
            e.posture = (id >= 8279 && id <= 8285 && (id & 1) != 0) ? 30 : 0;
            animations().add(e);
        }
        // A ring 200 from the centre each way.
        for (std::uint32_t zone = 0; zone < 16; ++zone) {
            const std::uint32_t e = ring_zone_table + 16 * zone;
            write_f32(e, 200.0f);
            write_f32(e + 4, 200.0f);
            write_f32(e + 8, -200.0f);
            write_f32(e + 12, -200.0f);
        }
        write_u16(action_zone_table, 0xFFFF);
        // The positioned move is 100 for every spot. In slots 0 and 1 it is countered into a
        // hold whose follow-up ends lying; in slots 2 and 3 it lands without an exchange.
        for (std::uint32_t k = 0; k < 8; ++k) {
            write_u16(positioned_move_table + 2 * k, 100);
        }
        for (std::uint32_t s = 0; s < 4; ++s) {
            tvn2::sw(rdram, slot_move(s, 100) + descriptor_field::flags, s < 2 ? 0x0400u : 0u);
            tvn2::sw(rdram, slot_move(s, 101) + descriptor_field::flags, s < 2 ? 0x0400u : 0u);
            tvn2::sw(rdram, slot_move(s, 292) + descriptor_field::flags, 0x0004u);
        }
        const float x[4] = {-30.0f, 30.0f, -30.0f, 30.0f}, z[4] = {0.0f, 0.0f, 120.0f, 120.0f};
        const std::int32_t headings[4] = {1024, -1024, 1024, -1024};
        for (std::uint32_t k = 0; k < 4; ++k) {
            put_point((slot(k) + sf::position).address(), x[k], 0.0f, z[k]);
            for (std::uint32_t j = 0; j < 20; ++j) {
                put_point(tvn2::play::joint_point(slot(k), j), x[k], 0.0f, z[k]);
            }
            put_heading(k, headings[k]);
            write_u16(slot(k) + sf::state_flags, 0x08);
        }
        // Slots 1 and 3 start down on the mat, struggling to rise: open to a grapple.
        for (const std::uint32_t k : {1u, 3u}) {
            set_action(k, 52, 3);
            write_u8(slot(k) + sf::posture_copy, 30);
            write_u16(slot(k) + sf::press_counter, 60);
        }
        run(func_80140808, {7}); // seeds the per-mille pool
    }

    struct Run {
        std::set<std::int16_t> ids;       // actions seen at the end of a slot update
        std::set<std::uint32_t> reversed; // slots that went from receiver (74) to doer (73)
        std::vector<std::uint8_t> memory; // guest memory afterwards
    };

    Run play() {
        Run r;
        std::int16_t last[4] = {1, 1, 1, 1};
        for (int n = 0; n < run_frames; ++n) {
            for (std::uint32_t k = 0; k < 4; ++k) {
                update(k, pad_of(k, n));
                for (std::uint32_t j = 0; j < 4; ++j) {
                    const std::int16_t id = action_of(j);
                    r.ids.insert(id);
                    if (last[j] == 74 && id == 73) {
                        r.reversed.insert(j);
                    }
                    last[j] = id;
                }
            }
            tick_animation_clocks();
        }
        r.ids.insert(tvn2_testing::stand_in_ids().begin(), tvn2_testing::stand_in_ids().end());
        r.memory = checked_memory(rdram);
        return r;
    }
};

TEST_F(PlayHandlerRun, SixHundredFramesEndWithoutAFatalError) {
    const auto result = quorix_testing::run_in_child([this] { play(); });
    EXPECT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.exit_status, 0) << result.err;
}

TEST_F(PlayHandlerRun, EveryFamilyOccursAndEveryActionReachedHasAHandler) {
    const Run r = play();
    // Every action reached runs its real handler through the table and the lookup: no stand-in.
    for (const std::int16_t id : r.ids) {
        ASSERT_GE(id, 0);
        ASSERT_LT(static_cast<std::uint32_t>(id), table_ids);
        const HandlerAt* real = nullptr;
        for (const HandlerAt& h : handlers) {
            real = h.id == id ? &h : real;
        }
        ASSERT_NE(real, nullptr) << "action " << id << " was reached but has no handler of its own";
        EXPECT_EQ(handler_at(read_u32(action_handler_table + 4u * static_cast<std::uint32_t>(id))), real->fn) << id;
    }
    const auto reached = [&](std::int16_t id) { return r.ids.count(id) != 0; };
    EXPECT_TRUE(reached(1));                 // standing
    EXPECT_TRUE(reached(73) && reached(74)); // the grapple move
    EXPECT_TRUE(reached(75) && reached(76)); // the exchange that counters it into a hold
    EXPECT_TRUE(reached(52));                // going down
    EXPECT_TRUE(reached(83));                // the directed move
    EXPECT_FALSE(r.reversed.empty());        // a receiver that reversed the grapple
    EXPECT_TRUE(loops().empty());
}

TEST_F(PlayHandlerRun, TwoRunsWithTheSameSeedLeaveEqualMemory) {
    const std::vector<std::uint8_t> start = checked_memory(rdram);
    const Run first = play();
    restore_memory(rdram, start);
    const Run second = play();
    EXPECT_EQ(first.ids, second.ids);
    EXPECT_TRUE(first.memory == second.memory);
    // A different seed plays differently.
    restore_memory(rdram, start);
    run(func_80140808, {11});
    const Run third = play();
    EXPECT_FALSE(first.memory == third.memory);
}

} // namespace
