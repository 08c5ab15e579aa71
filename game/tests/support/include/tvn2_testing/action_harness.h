// Scenario harness of the 3D play overlay's action machinery: the real action step run frame by
// frame on two to four slots by the match flow's real slot update (which maps each slot's pad
// through a pass-through button mapping and repeats the step while +0x5E bit 0 is set, at most
// 16 times), an ActionHandlerTable written per test (real handlers or test handlers by vram),
// scripted pads, and the fake rows of the routines the moves, elements, action step and standing
// handler reach through the function lookup. Handler tests of later work build on it.
#pragma once

#include "tvn2_cartridge_data/action_handlers.h"

#include "tvn2/play/actions.h"
#include "tvn2/play/handlers.h"
#include "tvn2_testing/play_fixture.h"
#include "tvn2_testing/ring_motion_fakes.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace tvn2_testing {

// The row of the participant image rewrite.
std::span<const FakeRow> action_fake_table();

// The stand-in of an action without a handler of its own in the run tests: after six steps of
// the action the participant stands again (action 1 from the next frame).
void stand_after_six_steps(std::uint8_t* rdram, GuestContext* ctx);
// The same stand-in, recording the id of every action it runs for in stand_in_ids().
void recording_stand_in(std::uint8_t* rdram, GuestContext* ctx);
std::set<std::int16_t>& stand_in_ids();

// The guest memory a run test compares: the game's 8 MiB and the scratch actor slot; and its
// restore, so that a second run starts from the same state.
std::vector<std::uint8_t> checked_memory(const std::uint8_t* rdram);
void restore_memory(std::uint8_t* rdram, const std::vector<std::uint8_t>& m);

// One pad's input of a frame, as the controller read leaves it in PadState: the raw buttons
// (which the pass-through mapping hands on unchanged) and the stick.
struct Pad {
    std::uint16_t held = 0, pressed = 0;
    std::int8_t stick_x = 0, stick_y = 0;
};

// The handler runs of one action id since SetUp: the calls, the calls that ended the run (after
// which the participant was in another action, or in this one set anew), and the steps of the
// action those ended runs took together (a run its handler ends at once took one).
struct ActionRuns {
    std::uint64_t calls = 0, ended = 0, steps = 0;
};

// The action whose handler is running now and its slot (the innermost, where one handler reaches
// another through the lookup), or none between handler calls. Safe to read from another thread,
// which a watchdog does while the harness's thread is inside a handler that does not return.
struct RunningAction {
    std::int16_t slot, action;
};
std::optional<RunningAction> running_action();

class ActionHarness : public PlayFixture {
public:
    static constexpr int loop_limit = 16; // runs of one slot's step within a frame

protected:
    void SetUp() override;

    // ActionHandlerTable[id] = vram, with `fn` (a real handler or a test one) at that vram.
    void set_handler(std::int32_t id, std::uint32_t vram, NativeFunction fn);
    // The handler registered at `vram` (the lookup finds a trampoline that counts its calls).
    static NativeFunction handler_at(std::uint32_t vram);
    // How often the handler registered at `vram` ran since SetUp (0 for a vram not registered).
    static std::uint64_t handler_runs(std::uint32_t vram);
    // The runs of the handlers for action `id` (the action the participant was in when its handler
    // was called), whichever vram the table names there.
    static ActionRuns action_runs(std::int16_t id);
    // Every id of the table runs `fn`, registered at base + 4 x id; real handlers go on top.
    void set_stand_ins(std::uint32_t base, NativeFunction fn);
    void set_action(std::uint32_t slot, std::int16_t id, std::int16_t phase = 0);
    // Registers `fn` at id (as set_handler) and puts slot k in that action at `phase`.
    void start_action(std::uint32_t k, std::int16_t id, std::uint32_t vram, NativeFunction fn, std::int16_t phase = 0) {
        set_handler(id, vram, fn);
        set_action(k, id, phase);
    }
    // Uses only slots 0 .. count - 1.
    void use_slots(std::uint32_t count);
    // The ground of the run tests: the ring's motion constants in a square ring of half-width
    // 250, the walking speeds 4.0 and 2.5, slots 0 and 1 on the line z = 0 at x0 and x1 in
    // posture row 0x08, and the random pool seeded alike for every run.
    void place_run_pair(float x0, float x1);

    // Slot k's pad (pad k) gets `pad`, then the slot update of k runs.
    void update(std::uint32_t slot, const Pad& pad = {});
    // One frame: every slot in use, in slot order.
    void frame(std::initializer_list<Pad> pads);
    // The match flow's animation clock, as the run tests play it: each slot with frames left
    // takes one more frame.
    void tick_animation_clocks();
    // Fails unless every id is one of the table's and its entry resolves through the lookup.
    void expect_ids_resolve(const std::set<std::int16_t>& ids) const;
    // Action steps run by the last update of each slot (each step calls one registered handler),
    // and the slots whose update stopped at the limit still asking to run again.
    int steps_of(std::uint32_t slot) const { return steps_[slot & 3u]; }
    const std::vector<std::uint32_t>& loops() const { return loops_; }

    std::int16_t action_of(std::uint32_t slot) const {
        return static_cast<std::int16_t>(read_u16(slot_address(slot) + tvn2::play::slot_field::action));
    }
    std::int16_t phase_of(std::uint32_t slot) const {
        return static_cast<std::int16_t>(read_u16(slot_address(slot) + tvn2::play::slot_field::phase));
    }
    static constexpr tvn2::play::SlotView slot_address(std::uint32_t k) { return tvn2::play::actor_slot(k); }

private:
    int steps_[4] = {};
    std::vector<std::uint32_t> loops_;
};

// A follow-on action's first run: which slot, action and phase it was entered at.
struct EnteredAction {
    std::int16_t slot, action, phase;
};
// The log `log_entered_action` appends to; tests clear it in their set-up.
std::vector<EnteredAction>& entered_actions();
// A stand-in handler (for `ActionHarness::set_stand_ins`) that logs each (slot, action, phase)
// once per entry, on the action's first step.
void log_entered_action(std::uint8_t* rdram, GuestContext* ctx);

} // namespace tvn2_testing
