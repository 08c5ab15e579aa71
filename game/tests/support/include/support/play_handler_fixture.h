// The fixture of the action handler tests of the 3D play overlay: the action harness with the
// handlers' fakes and the ring-motion constants, two slots in use, the handler under test
// registered by its own vram at a test id and every other id running a stand-in that records the
// actions it is entered in; helpers that read and set slot fields and check meters and effects.
#pragma once

#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/handler_fakes.h"

#include <cstdint>
#include <vector>

namespace tvn2_testing {

class PlayHandlers : public ActionHarness {
protected:
    // Handlers under test run at this id; every other id runs the recording stand-in, whose vrams
    // (the tests' own, past the game's memory) start at stand_in_base.
    static constexpr std::int16_t test_id = 200;
    static constexpr std::uint32_t stand_in_base = 0x81F10000u;
    using Entered = EnteredAction;
    static inline std::vector<Entered>& entered = entered_actions();

    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(handler_fake_table());
        put_ring_motion_constants(rdram);
        entered.clear();
        set_stand_ins(stand_in_base, log_entered_action);
        use_slots(2);
    }
    // Slot k runs `fn` (registered at the test id, vram from its name) from phase `phase`.
    void start(std::uint32_t k, std::uint32_t vram, NativeFunction fn, std::int16_t phase = 0,
               std::int16_t id = test_id) {
        set_handler(id, vram, fn);
        set_action(k, id, phase);
    }
    std::int16_t s16(std::uint32_t k, tvn2::play::SlotField<2> field) const {
        return static_cast<std::int16_t>(read_u16(slot(k) + field));
    }
    std::uint16_t u16(std::uint32_t k, tvn2::play::SlotField<2> field) const { return read_u16(slot(k) + field); }
    void put16(std::uint32_t k, tvn2::play::SlotField<2> field, std::int32_t v) {
        write_u16(slot(k) + field, static_cast<std::uint16_t>(v));
    }
    void end_animation(std::uint32_t k) { put16(k, tvn2::play::slot_field::frames_left, 0); }
    // Three standing participants along x: 0 at 0 and 1 at 50 overlap, 2 at 300 is far.
    void put_pushing_three() {
        for (const std::uint32_t k : {0u, 1u, 2u}) {
            const float at = k == 0 ? 0.0f : k == 1 ? 50.0f : 300.0f;
            write_u16(slot(k) + tvn2::play::slot_field::state_flags, 0x0008);
            put_reference_point(k, at, 0.0f);
            put_point((slot(k) + tvn2::play::slot_field::position).address(), at, 5.0f, 0.0f);
        }
    }
    // A move effect marks both participants in +0x6F bit 4, which slot k's own step clears first.
    bool effect_applied(std::uint32_t k) const {
        return (read_u8(slot(k) + tvn2::play::slot_field::meter_state) & 0x10u) != 0;
    }
    // Meter 2 at 0 outside a timed state: any meter-2 change, even of 0, starts the empty state.
    void clear_meter2(std::uint32_t k) {
        put16(k, tvn2::play::slot_field::meter2, 0);
        write_u8(slot(k) + tvn2::play::slot_field::meter_state, 0);
    }
    bool meter2_changed(std::uint32_t k) const {
        return (read_u8(slot(k) + tvn2::play::slot_field::meter_state) & 0x01u) != 0;
    }
    void fill_pool(std::uint16_t value) {
        for (std::uint32_t i = 0; i < tvn2::play::pool_size; ++i) {
            write_u16(tvn2::play::pool_values + 2u * i, value);
        }
    }
    bool entered_action(std::int16_t k, std::int16_t action, std::int16_t phase) const {
        for (const Entered& e : entered) {
            if (e.slot == k && e.action == action && e.phase == phase) {
                return true;
            }
        }
        return false;
    }
};

} // namespace tvn2_testing
