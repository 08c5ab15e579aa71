// The harness's count of action runs, which the computer-match soak's floors read: by the action
// the participant was in (two ids on one routine count apart), and a run counted as ended only
// when its handler left the participant in another action or set the same one anew, so that a
// handler that never finishes is called every frame and ends nothing; and the steps the ended runs
// took, so that a handler that ends its run at once shows runs of one step.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2_testing/action_harness.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The bare addresses here are the test's own stand-in routines' vrams, at 0x81E00000 and above.

using tvn2_testing::ActionHarness;
using tvn2_testing::ActionRuns;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;

constexpr std::uint32_t shared_vram = 0x81E30000u, stuck_vram = 0x81E30004u, restart_vram = 0x81E30008u;
constexpr std::int16_t standing = 1, walk_back = 135, walk_in = 148; // 135 and 148 share one routine

tvn2::play::SlotView actor_of(std::uint8_t* rdram, GuestContext* ctx) {
    return tvn2::play::SlotView{tvn2::lw(rdram, static_cast<std::uint32_t>(ctx->r4) + xf::actor)};
}

// Returns at once: the participant stays in its action.
void stuck(std::uint8_t*, GuestContext*) {}

// Sets its own action anew every second step.
void restart_every_second_step(std::uint8_t* rdram, GuestContext* ctx) {
    const tvn2::play::SlotView a = actor_of(rdram, ctx);
    if (tvn2::lh(rdram, a + sf::action_steps) == 2) {
        tvn2::call(rdram, ctx, func_800F8EE0, a, static_cast<std::uint32_t>(tvn2::lh(rdram, a + sf::action)));
    }
}

class PlayActionRuns : public ActionHarness {
protected:
    void play(int frames) {
        for (int n = 0; n < frames; ++n) {
            frame({{}, {}});
        }
    }
};

void expect_runs(const ActionRuns& r, std::uint64_t calls, std::uint64_t ended, std::uint64_t steps, std::int16_t id) {
    EXPECT_EQ(r.calls, calls) << "action " << id;
    EXPECT_EQ(r.ended, ended) << "action " << id;
    EXPECT_EQ(r.steps, steps) << "action " << id;
}

// Slot 0 walks in (148) on the routine 135 shares, which stands it after six steps; standing
// here never finishes, and slot 1 stands from the start.
TEST_F(PlayActionRuns, EachIdCountsItsOwnRunsAndAHandlerThatNeverFinishesEndsNone) {
    use_slots(2);
    set_handler(walk_back, shared_vram, tvn2_testing::stand_after_six_steps);
    set_handler(walk_in, shared_vram, tvn2_testing::stand_after_six_steps);
    set_handler(standing, stuck_vram, stuck);
    set_action(0, walk_in);
    play(10);
    EXPECT_EQ(action_of(0), standing);
    expect_runs(action_runs(walk_in), 6, 1, 6, walk_in);
    expect_runs(action_runs(walk_back), 0, 0, 0, walk_back);
    expect_runs(action_runs(standing), 4 + 10, 0, 0, standing);
    EXPECT_EQ(handler_runs(shared_vram), 6u);
}

TEST_F(PlayActionRuns, AHandlerThatSetsItsActionAnewEndsARun) {
    use_slots(1);
    start_action(0, walk_back, restart_vram, restart_every_second_step);
    play(10);
    EXPECT_EQ(action_of(0), walk_back);
    expect_runs(action_runs(walk_back), 10, 5, 10, walk_back);
}

} // namespace
