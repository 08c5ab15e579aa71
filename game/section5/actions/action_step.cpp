// 3D play overlay: the action step, run by the match flow's slot update for every participant
// in play. It fills the ActionContext, clears the acting participant's per-step flag bits, runs
// the per-step bookkeeping and calls the handler of the participant's action id from
// ActionHandlerTable through the function lookup.
//
// A related slot word outside 0-3 (-1 for none) would name memory just before or after the
// four slots; such a word names a scratch ActorSlot instead, reset at every step, so that a
// handler writing to "no participant" overwrites nothing of the game. A negative action id
// would read before the handler table and ends the program with a message.
#include "../play_math.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/replay.h"

#include "guestos/errors.h"
#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <cstdint>
#include <cstdio>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace cf = tvn2::play::control_field;
namespace xf = tvn2::play::context_field;

static_assert(scratch_actor_slot == guestos::game_scratch_vram, "the scratch slot lies in the game's scratch area");

namespace {

std::uint32_t sext16(std::int16_t v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}

void and8(std::uint8_t* rdram, FieldAt<1> at, std::uint8_t mask) {
    sb(rdram, at, static_cast<std::uint8_t>(lbu(rdram, at) & mask));
}
void and16(std::uint8_t* rdram, FieldAt<2> at, std::uint16_t mask) {
    sh(rdram, at, static_cast<std::uint16_t>(lhu(rdram, at) & mask));
}
void or16(std::uint8_t* rdram, FieldAt<2> at, std::uint16_t bits) {
    sh(rdram, at, static_cast<std::uint16_t>(lhu(rdram, at) | bits));
}

void reset_scratch_slot(std::uint8_t* rdram) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(scratch_actor_slot), 0, scratch_bytes);
    const SlotView scratch{scratch_actor_slot};
    sh(rdram, scratch + sf::slot_number, 0xFFFF);
    sh(rdram, scratch + sf::in_use, 0xFFFF);
    sh(rdram, scratch + sf::animation, 0xFFFF);
    for (const SlotField<4> w :
         {sf::holder, sf::third, sf::faced, sf::pair_mate, sf::aim, sf::link_first, sf::link_second}) {
        sw(rdram, scratch + w, 0xFFFFFFFFu);
    }
    sw(rdram, scratch + sf::profile, scratch_profile);
    sw(rdram, scratch + sf::move_descriptor, scratch_descriptor);
    sw(rdram, scratch + sf::pose_array, scratch_pose);
}

SlotView related_slot(std::uint32_t n) {
    return n < static_cast<std::uint32_t>(slot_count) ? actor_slot(n) : SlotView{scratch_actor_slot};
}

[[noreturn]] void bad_action(std::uint32_t slot, std::int16_t id, std::uint32_t word) {
    std::fprintf(stderr, "[jtn] Slot %u has action id %d, outside the action handler table (table word at 0x%08X)\n",
                 slot, static_cast<int>(id), word);
    GUESTOS_FATAL_EXIT(1);
}

} // namespace

// Action step of the slot a0 (0-3): fills the ActionContext and calls the handler of the
// slot's action with a0 = s0 = the context.
void func_800F3A00(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::int64_t saved_s0 = ctx->r16;
    StackFrame frame(ctx, 0x20);
    const std::uint32_t k = action_context;
    const RecordAt<ActorSlot> a = actor_slot(n);
    const RecordAt<ActorControl> r = actor_control(n);
    ctx->r16 = sign_extend32(k);
    reset_scratch_slot(rdram);

    sw(rdram, k + xf::slot, n);
    const std::uint32_t opponent = lw(rdram, a + sf::faced), mate = lw(rdram, a + sf::pair_mate);
    const std::uint32_t holder = lw(rdram, a + sf::holder), third = lw(rdram, a + sf::third);
    sw(rdram, k + xf::opponent, opponent);
    sw(rdram, k + xf::pair_mate, mate);
    sw(rdram, k + xf::holder, holder);
    sw(rdram, k + xf::third, third);
    sw(rdram, k + xf::actor, a.address());
    sw(rdram, k + xf::opponent_actor, related_slot(opponent).address());
    sw(rdram, k + xf::mate_actor, related_slot(mate).address());
    sw(rdram, k + xf::holder_actor, related_slot(holder).address());
    sw(rdram, k + xf::third_actor, related_slot(third).address());

    sh(rdram, k + xf::held, lhu(rdram, r + cf::held));
    sh(rdram, k + xf::pressed, lhu(rdram, r + cf::pressed));
    sh(rdram, k + xf::held_recent, lhu(rdram, r + cf::held_recent));
    sh(rdram, k + xf::pressed_recent, lhu(rdram, r + cf::pressed_recent));
    sh(rdram, k + xf::held_previous, lhu(rdram, r + cf::held_previous));
    sw(rdram, k + xf::stick_x, sext16(lh(rdram, r + cf::stick_x)));
    sw(rdram, k + xf::stick_y, sext16(lh(rdram, r + cf::stick_y)));
    sw(rdram, k + xf::stick,
       static_cast<std::uint32_t>(
           static_cast<std::int32_t>(static_cast<std::int8_t>(lbu(rdram, r + cf::stick_deflected)))));

    sb(rdram, a + sf::mate_hold_bits, lbu(rdram, related_slot(mate) + sf::hold_bits));
    sh(rdram, a + sf::action_steps, static_cast<std::uint16_t>(lhu(rdram, a + sf::action_steps) + 1));

    and8(rdram, a + sf::marker_bits, 0xE7);
    and8(rdram, a + sf::hold_bits, 0xC8);
    and16(rdram, a + sf::state_flags, 0xF478);
    and16(rdram, a + sf::update_flags, 0xFFFE);
    and8(rdram, a + sf::meter_state, 0xEF);
    and16(rdram, a + sf::move_flags, 0x7FFF);
    and16(rdram, a + sf::body_flags, 0x94BF);
    and16(rdram, a + sf::handler_flags, 0xFF97);
    sb(rdram, a + sf::press_bits, 0);
    sw(rdram, a + sf::motion_result, 0);
    sb(rdram, a + sf::step_bits, 0);

    sw(rdram, replay::match_flags, lw(rdram, replay::match_flags) | lw(rdram, replay::trigger_masks + 4u * n));
    if ((lhu(rdram, k + xf::held) & 0x2000u) != 0) {
        or16(rdram, a + sf::handler_flags, 0x0008);
    }
    if (call(rdram, ctx, func_800FB8A8) != 0) {
        or16(rdram, a + sf::state_flags, 0x0001);
        sh(rdram, k + xf::held, 0);
        sh(rdram, k + xf::pressed, 0);
        sw(rdram, k + xf::stick, 0);
    }
    if ((lbu(rdram, a + sf::pool_bits) & 1u) != 0) {
        or16(rdram, a + sf::state_flags, 0x0001);
    }
    call(rdram, ctx, func_800F9320, a, lw(rdram, k + xf::opponent_actor), k + xf::heading, k + xf::distance);
    sh(rdram, a + sf::ring_quarter, static_cast<std::uint16_t>(call(rdram, ctx, func_800F9D88, a + sf::position)));

    call(rdram, ctx, func_80135E28, a, 1);
    call(rdram, ctx, func_801309F4, a, 2);
    call(rdram, ctx, func_801487D8, a);
    call(rdram, ctx, func_80148838, a);
    call(rdram, ctx, func_801306C0, a, 1);
    call(rdram, ctx, func_8013100C, a);
    call(rdram, ctx, func_80144414, a, lhu(rdram, k + xf::held), lhu(rdram, k + xf::pressed), 0);
    call(rdram, ctx, func_8013E660, k);

    const std::int16_t id = lh(rdram, a + sf::action);
    const std::uint32_t word = action_handler_table + 4u * sext16(id);
    if (id < 0) {
        bad_action(n, id, word);
    }
    const NativeFunction handler = get_function(lw(rdram, word));
    ctx->r4 = sign_extend32(k);
    ctx->r16 = sign_extend32(k);
    handler(rdram, ctx);
    ctx->r16 = saved_s0;
}
