#include "tvn2_testing/action_harness.h"

#include "tvn2/controllers.h"
#include "tvn2/frontend_save.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/play/screen.h"
#include "tvn2_testing/counted_functions.h"
#include "tvn2_testing/play_data.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <atomic>
#include <cstring>
#include <map>
#include <vector>

namespace tvn2_testing {
namespace {

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

// The physical button each mapping byte names, so that every button comes out as itself under
// the nominal command table (entries 0x8000, 0x4000, 0x2000, 0x20, 0x10, 0x08, 0x04, 0x02; the
// unnamed 0x01 takes the "any other button" entry, 0x0001).
constexpr std::uint8_t pass_through[9] = {0, 1, 8, 2, 3, 4, 5, 6, 7};

const FakeRow table[] = {
    TVN2_FAKE_ROW(routine::image_entry, "participant image entry", nullptr),
};

// Handlers are registered through a pool of trampolines, one per vram, which count the handler
// calls of each slot (one per action step) and run the registered handler. They also count, by
// the action the participant was in, the calls and the calls after which the participant is in
// another action or in the same one set anew (its step count back at 0): the runs the handler
// itself brought to an end, and the steps those runs took (the action's step count at that last
// call: the action step counts each step before it calls the handler). A handler bound at several
// ids counts under the id it ran for, a handler that never finishes is called every frame but ends
// nothing, and one that ends its run at once ends runs of one step.
int handler_calls[4];
struct ActionCall {
    tvn2::play::SlotView actor;
    std::int16_t slot, action;
    std::uint16_t steps;
};
std::vector<ActionCall> calls_open; // a handler may reach another through the lookup
std::map<std::int16_t, ActionRuns> runs_by_action;
// The innermost open call as slot << 16 | action, or no_call: written here, read by a watchdog.
constexpr std::uint32_t no_call = 0xFFFFFFFFu;
std::atomic<std::uint32_t> running{no_call};

void note_running() {
    running.store(calls_open.empty() ? no_call
                                     : static_cast<std::uint32_t>(calls_open.back().slot) << 16 |
                                           static_cast<std::uint16_t>(calls_open.back().action),
                  std::memory_order_relaxed);
}

struct CountSlotCall {
    static void run(std::uint8_t* rdram, GuestContext* ctx) {
        const std::uint32_t slot = lw(rdram, action_context + context_field::slot) & 3u;
        ++handler_calls[slot];
        const tvn2::play::SlotView a{lw(rdram, static_cast<std::uint32_t>(ctx->r4) + context_field::actor)};
        const std::int16_t action = lh(rdram, a + sf::action);
        ++runs_by_action[action].calls;
        calls_open.push_back({a, static_cast<std::int16_t>(slot), action, lhu(rdram, a + sf::action_steps)});
        note_running();
    }
};
struct NoteEnd {
    static void run(std::uint8_t* rdram, GuestContext*) {
        const ActionCall c = calls_open.back();
        calls_open.pop_back();
        note_running();
        if (lh(rdram, c.actor + sf::action) != c.action || lh(rdram, c.actor + sf::action_steps) == 0) {
            ActionRuns& r = runs_by_action[c.action];
            ++r.ended;
            r.steps += c.steps;
        }
    }
};
struct ActionHandlers;
using Handlers = CountedFunctions<ActionHandlers, 512, CountSlotCall, NoteEnd>;

} // namespace

std::span<const FakeRow> action_fake_table() {
    return table;
}

void ActionHarness::SetUp() {
    PlayFixture::SetUp();
    fakes().install(ring_motion_fake_table());
    fakes().install(action_fake_table());
    // The walking step reaches the sound effect through the lookup; the real one runs here.
    quorix::add_loaded_function(0x80015DC0u, func_80015DC0);
    loops_.clear();
    Handlers::clear();
    calls_open.clear();
    note_running();
    runs_by_action.clear();
    // Points the animation table's words at the synthetic table: ids not added read as empty.
    animations().add(AnimationEntry{});
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u16(slot(k) + sf::action, 1);
        write_u32(slot(k) + sf::move_descriptor, tvn2::play::scratch_descriptor);
        // Slot k reads pad k, whose buttons pass the mapping unchanged.
        write_u32(match::pad_indexes + 4 * k, k);
        for (std::uint32_t i = 0; i < 9; ++i) {
            write_u8(tvn2::fesave::control_layout_records + button_configuration_size * k + i, pass_through[i]);
        }
    }
}

void ActionHarness::set_handler(std::int32_t id, std::uint32_t vram, NativeFunction fn) {
    ASSERT_NO_THROW(Handlers::add(vram, fn)) << "too many handler vrams";
    write_u32(action_handler_table + 4u * static_cast<std::uint32_t>(id), vram);
}

NativeFunction ActionHarness::handler_at(std::uint32_t vram) {
    const NativeFunction fn = Handlers::target(vram);
    return fn != nullptr ? fn : quorix::lookup_loaded_function(vram);
}

std::uint64_t ActionHarness::handler_runs(std::uint32_t vram) {
    return Handlers::runs(vram);
}

ActionRuns ActionHarness::action_runs(std::int16_t id) {
    const auto it = runs_by_action.find(id);
    return it == runs_by_action.end() ? ActionRuns{} : it->second;
}

std::optional<RunningAction> running_action() {
    const std::uint32_t r = running.load(std::memory_order_relaxed);
    if (r == no_call) {
        return std::nullopt;
    }
    return RunningAction{static_cast<std::int16_t>(r >> 16), static_cast<std::int16_t>(r & 0xFFFFu)};
}

void ActionHarness::set_stand_ins(std::uint32_t base, NativeFunction fn) {
    for (std::uint32_t id = 0; id < action_table_ids; ++id) {
        set_handler(static_cast<std::int32_t>(id), base + 4u * id, fn);
    }
}

std::vector<EnteredAction>& entered_actions() {
    static std::vector<EnteredAction> log;
    return log;
}

void log_entered_action(std::uint8_t* rdram, GuestContext* ctx) {
    const tvn2::play::SlotView a{lw(rdram, static_cast<std::uint32_t>(ctx->r4) + context_field::actor)};
    if (lh(rdram, a + sf::action_steps) == 1) {
        entered_actions().push_back(
            {lh(rdram, a + sf::slot_number), lh(rdram, a + sf::action), lh(rdram, a + sf::phase)});
    }
}

void stand_after_six_steps(std::uint8_t* rdram, GuestContext* ctx) {
    const tvn2::play::SlotView a{lw(rdram, static_cast<std::uint32_t>(ctx->r4) + tvn2::play::context_field::actor)};
    if (lh(rdram, a + sf::action_steps) >= 6) {
        call(rdram, ctx, func_800F8EE0, a, 1);
    }
}

std::set<std::int16_t>& stand_in_ids() {
    static std::set<std::int16_t> ids;
    return ids;
}

void recording_stand_in(std::uint8_t* rdram, GuestContext* ctx) {
    const tvn2::play::SlotView a{lw(rdram, static_cast<std::uint32_t>(ctx->r4) + tvn2::play::context_field::actor)};
    stand_in_ids().insert(lh(rdram, a + sf::action));
    stand_after_six_steps(rdram, ctx);
}

std::vector<std::uint8_t> checked_memory(const std::uint8_t* rdram) {
    std::vector<std::uint8_t> m(guestos::game_rdram_size + tvn2::play::scratch_bytes);
    std::memcpy(m.data(), rdram, guestos::game_rdram_size);
    std::memcpy(m.data() + guestos::game_rdram_size,
                rdram + guestos::host_offset(guestos::sign_extend_addr(tvn2::play::scratch_actor_slot)),
                tvn2::play::scratch_bytes);
    return m;
}

void restore_memory(std::uint8_t* rdram, const std::vector<std::uint8_t>& m) {
    std::memcpy(rdram, m.data(), guestos::game_rdram_size);
    std::memcpy(rdram + guestos::host_offset(guestos::sign_extend_addr(tvn2::play::scratch_actor_slot)),
                m.data() + guestos::game_rdram_size, tvn2::play::scratch_bytes);
}

void ActionHarness::set_action(std::uint32_t k, std::int16_t id, std::int16_t phase) {
    write_u16(slot(k) + sf::action, static_cast<std::uint16_t>(id));
    write_u16(slot(k) + sf::phase, static_cast<std::uint16_t>(phase));
}

void ActionHarness::use_slots(std::uint32_t count) {
    for (std::uint32_t k = count; k < 4; ++k) {
        empty_slot(k);
    }
}

void ActionHarness::place_run_pair(float x0, float x1) {
    put_ring_motion_constants(rdram);
    put_square_ring(250.0f);
    write_f32(speed_pair_table, 4.0f);
    write_f32(speed_pair_table + 4, 2.5f);
    const float xs[2] = {x0, x1};
    for (std::uint32_t k = 0; k < 2; ++k) {
        put_reference_point(k, xs[k], 0.0f);
        write_f32(slot(k) + sf::position, xs[k]);
        write_u16(slot(k) + sf::state_flags, 0x08);
    }
    write_u32(pool_state, 4321);
    write_u32(pool_increment, 9);
}

void ActionHarness::update(std::uint32_t k, const Pad& pad) {
    namespace pc = tvn2::controllers::pad;
    const auto state = tvn2::controllers::pad_state_of(k & 3u);
    tvn2::sh(rdram, state + pc::held, pad.held);
    tvn2::sh(rdram, state + pc::pressed, pad.pressed);
    tvn2::sb(rdram, state + pc::stick_x, static_cast<std::uint8_t>(pad.stick_x));
    tvn2::sb(rdram, state + pc::stick_y, static_cast<std::uint8_t>(pad.stick_y));
    handler_calls[k & 3u] = 0;
    run(func_8012AC30, {k});
    steps_[k & 3u] = handler_calls[k & 3u];
    if (steps_[k & 3u] == loop_limit && (read_u16(slot(k) + sf::update_flags) & 1u) != 0) {
        loops_.push_back(k);
    }
}

void ActionHarness::frame(std::initializer_list<Pad> pads) {
    std::uint32_t k = 0;
    for (const Pad& p : pads) {
        if (static_cast<std::int16_t>(read_u16(slot(k) + sf::in_use)) != -1) {
            update(k, p);
        }
        ++k;
    }
}

void ActionHarness::tick_animation_clocks() {
    for (std::uint32_t k = 0; k < 4; ++k) {
        const auto left = static_cast<std::int16_t>(read_u16(slot(k) + sf::frames_left));
        if (left > 0) {
            write_u16(slot(k) + sf::frames_left, static_cast<std::uint16_t>(left - 1));
            write_u16(slot(k) + sf::frame, static_cast<std::uint16_t>(read_u16(slot(k) + sf::frame) + 1));
        }
    }
}

void ActionHarness::expect_ids_resolve(const std::set<std::int16_t>& ids) const {
    for (const std::int16_t id : ids) {
        ASSERT_GE(id, 0);
        ASSERT_LT(static_cast<std::uint32_t>(id), action_table_ids);
        const std::uint32_t vram = read_u32(tvn2::play::action_handler_table + 4u * static_cast<std::uint32_t>(id));
        ASSERT_NE(get_function(vram), nullptr) << id;
    }
}

} // namespace tvn2_testing
