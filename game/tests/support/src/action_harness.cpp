#include "tvn2_testing/action_harness.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"

#include "quorix/sections.h"

#include <vector>

namespace tvn2_testing {
namespace {

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

std::vector<std::uint32_t> loop_reports;
int last_steps = 0;

// The match flow's slot update: the action step of slot a0, again while +0x5E bit 0 is set;
// after 16 repeats the slot is reported and the frame ends for it.
std::uint32_t slot_update(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = static_cast<std::uint32_t>(ctx->r4) & 3u;
    int steps = 0;
    do {
        call(rdram, ctx, func_800F3A00, n);
        ++steps;
        if (steps > ActionHarness::loop_limit) {
            loop_reports.push_back(n);
            break;
        }
    } while ((lhu(rdram, actor_slot(n) + sf::update_flags) & 1u) != 0);
    last_steps = steps;
    return 0;
}

const FakeRow table[] = {
    TVN2_FAKE_ROW(0x80014658u, "participant image entry", nullptr),
    TVN2_FAKE_ROW(0x8012AC30u, "participant update", slot_update),
};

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
    loop_reports.clear();
    // Points the animation table's words at the synthetic table: ids not added read as empty.
    animations().add(AnimationEntry{});
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u16(slot(k) + sf::action, 1);
        write_u32(slot(k) + 0x2F0, tvn2::play::scratch_descriptor);
    }
}

void ActionHarness::set_handler(std::int32_t id, std::uint32_t vram, NativeFunction fn) {
    quorix::add_loaded_function(vram, fn);
    write_u32(action_handler_table + 4u * static_cast<std::uint32_t>(id), vram);
}

void ActionHarness::set_stand_ins(std::uint32_t base, NativeFunction fn) {
    for (std::uint32_t id = 0; id < action_table_ids; ++id) {
        set_handler(static_cast<std::int32_t>(id), base + 4u * id, fn);
    }
}

void stand_after_six_steps(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = lw(rdram, static_cast<std::uint32_t>(ctx->r4) + tvn2::play::context_field::actor);
    if (lh(rdram, a + sf::action_steps) >= 6) {
        call(rdram, ctx, func_800F8EE0, a, 1);
    }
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

void ActionHarness::update(std::uint32_t k, const Pad& pad) {
    namespace cf = tvn2::play::control_field;
    const std::uint32_t c = actor_control(k);
    write_u16(c + cf::held, pad.held);
    write_u16(c + cf::pressed, pad.pressed);
    write_u16(c + cf::stick_x, static_cast<std::uint16_t>(pad.stick_x));
    write_u16(c + cf::stick_y, static_cast<std::uint16_t>(pad.stick_y));
    write_u8(c + cf::stick_deflected, pad.deflected ? 1 : 0);
    quorix_testing::GuestCall call_(rdram);
    call_.call(get_function(0x8012AC30u), {k});
    steps_[k & 3u] = last_steps;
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

const std::vector<std::uint32_t>& ActionHarness::loops() const {
    return loop_reports;
}

} // namespace tvn2_testing
