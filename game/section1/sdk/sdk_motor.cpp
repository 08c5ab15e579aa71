// Main segment: the SDK's rumble motor. The set-up tells a rumble pak from a memory pak by its
// identity area and prepares one motor command per port; the motor switch sends it with every
// data byte 1 (on) or 0 (off) and checks the accessory's data check of what it received.
#include "sdk_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/sdk.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::sdk_detail;

namespace {

constexpr std::uint8_t data_check_of_ones = 0xEB; // 32 bytes of 0x01
constexpr std::uint8_t memory_pak_mark = 0xFE;
constexpr std::uint8_t rumble_pak_mark = 0x80;

std::uint32_t motor_buffer(std::uint32_t channel) {
    return motor_command_buffers + 64u * channel;
}

// A pak-changed answer during the set-up counts as a contact failure.
std::uint32_t changed_is_failure(std::uint32_t result) {
    return result == PakChanged ? PakContactFailure : result;
}

} // namespace

// Motor on or off (a0 PortAccessoryRecord, a1 0 off, otherwise on): v0 = 0, PakInvalid when
// the motor was not set up (nothing is sent), the answer's error bits (0x40, 0x80, 0xC0), or
// PakContactFailure when the accessory's data check differs.
void func_80034690(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const bool on = reg32(ctx->r5) != 0;
    const std::uint32_t channel = rec_channel(rdram, rec);
    if ((lw(rdram, rec + accessory::status) & accessory::status_motor) == 0 || !port_ok(channel)) {
        set_result32(ctx, PakInvalid);
        return;
    }
    StackFrame frame(ctx, out_args);
    call(rdram, ctx, func_80032E44);
    const std::uint32_t buffer = motor_buffer(channel);
    const std::uint32_t command = buffer + channel;
    sw(rdram, buffer + si_buffer_status, 1);
    // The command and the expected answer both follow a1 != 0: every data byte is 1 or 0.
    fill_bytes(rdram, command + 6, on ? 1 : 0, pak_block_size);
    sb(rdram, si_last_command, si_cmd_none);
    exchange(rdram, ctx, rec_queue(rdram, rec), buffer);
    std::uint32_t result = lbu(rdram, command + 2) & 0xC0u;
    if (result == 0 && lbu(rdram, command + 38) != (on ? data_check_of_ones : 0x00)) {
        result = PakContactFailure;
    }
    call(rdram, ctx, func_80032EB0);
    set_result32(ctx, result);
}

// Motor set-up (a0 SI event queue, a1 PortAccessoryRecord, a2 channel): v0 = PakOk once a
// rumble pak answered and the motor command is prepared, PakWrongDevice for another accessory,
// or a transfer result.
void func_800347D4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t queue = reg32(ctx->r4);
    const std::uint32_t rec = reg32(ctx->r5);
    const std::uint32_t channel = reg32(ctx->r6);
    StackFrame frame(ctx, out_args + pak_block_size);
    const std::uint32_t data = frame.at(out_args);
    sw(rdram, rec + accessory::queue, queue);
    sw(rdram, rec + accessory::channel, channel);
    sb(rdram, rec + accessory::active_bank, 0xFF);
    sw(rdram, rec + accessory::status, 0);

    const auto finish = [&](std::uint32_t result) { set_result32(ctx, result); };
    std::uint32_t r = select_bank(rdram, ctx, rec, memory_pak_mark);
    if (r == PakChanged) {
        r = select_bank(rdram, ctx, rec, rumble_pak_mark);
    }
    if (r != PakOk) {
        return finish(r);
    }
    r = changed_is_failure(read_block(rdram, ctx, rec, pak_bank_register_block, data));
    if (r != PakOk) {
        return finish(r);
    }
    if (lbu(rdram, data + 31) == memory_pak_mark) {
        return finish(PakWrongDevice);
    }
    r = changed_is_failure(select_bank(rdram, ctx, rec, rumble_pak_mark));
    if (r != PakOk) {
        return finish(r);
    }
    r = changed_is_failure(read_block(rdram, ctx, rec, pak_bank_register_block, data));
    if (r != PakOk) {
        return finish(r);
    }
    if (lbu(rdram, data + 31) != rumble_pak_mark) {
        return finish(PakWrongDevice);
    }

    const std::uint32_t buffer = motor_buffer(channel);
    for (std::uint32_t i = 0; i < channel; ++i) {
        sb(rdram, buffer + i, 0);
    }
    const std::uint32_t command = buffer + channel;
    sb(rdram, command + 0, 0xFF);
    sb(rdram, command + 1, 0x23);
    sb(rdram, command + 2, 0x01);
    sb(rdram, command + 3, 0x03);
    sb(rdram, command + 4, static_cast<std::uint8_t>(pak_motor_block >> 3));
    sb(rdram, command + 5, static_cast<std::uint8_t>(call(rdram, ctx, func_80032EE0, pak_motor_block)));
    sb(rdram, command + 38, 0xFF);
    sb(rdram, command + 39, 0xFE);
    sw(rdram, rec + accessory::status, accessory::status_motor);
    finish(PakOk);
}
