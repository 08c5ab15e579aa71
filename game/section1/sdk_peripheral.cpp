// Main segment: the SDK's peripheral routines that nothing in this system reaches: direct PI
// transfers and the PI device manager (the runtime replaces both), the PI access token, the
// voice-recognition unit, and the accessory presence probe of all ports. They stand at their
// vrams so that the function table is complete and mods can call or hook them.
//
// Routines that would reach a device register, or machinery the runtime replaces, end the
// program with a message naming the routine; the rest run on guest memory and the serial
// device like every other SDK routine.
#include "sdk_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/sdk.h"

#include "guestos/os_device_routines.h"
#include "guestos/os_thread_routines.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::sdk_detail;

namespace {

constexpr std::uint32_t pi_status_register = 0xA4600010u;
constexpr const char* no_voice_unit = "the voice-recognition unit, which this system does not have";
constexpr std::uint32_t presence_tries = 3;

} // namespace

// Direct PI transfer on a handle: waits on the PI status register, which is not mapped here.
void func_8002B2E0(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    device_register_fatal("func_8002B2E0", pi_status_register);
}

// The PI device manager's loop, which the runtime replaces (its creation does nothing).
void func_8002B740(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    replaced_machinery_fatal("func_8002B740", "the PI device manager, which the runtime replaces");
}

// Register-restore tail of the PI device manager's loop: nothing is saved in this system's
// frames, so it returns at once.
void func_8002BAD4(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// Creates the PI access queue with its one token and sets its created flag.
void func_8002BB00(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    sw(rdram, pi_access_created, 1);
    call(rdram, ctx, osCreateMesgQueue, pi_access_queue, pi_access_buffer, 1);
    call(rdram, ctx, send_message_shim, pi_access_queue, 0, 0);
}

// Takes the PI access token, creating its queue on first use; blocks until it is there.
void func_8002BB54(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    if (lw(rdram, pi_access_created) == 0) {
        call(rdram, ctx, func_8002BB00);
    }
    call(rdram, ctx, receive_message_shim, pi_access_queue, 0, 1);
}

// Returns the PI access token.
void func_8002BBC0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, send_message_shim, pi_access_queue, 0, 0);
}

// Voice-recognition unit start on a port.
void func_8002BBF0(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    replaced_machinery_fatal("func_8002BBF0", no_voice_unit);
}

// Voice-recognition unit result check.
void func_8002BD10(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    replaced_machinery_fatal("func_8002BD10", no_voice_unit);
}

// Voice-recognition unit 4-byte write.
void func_8002BDB0(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    replaced_machinery_fatal("func_8002BDB0", no_voice_unit);
}

// Voice-recognition unit converter write.
void func_8002BFA0(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    replaced_machinery_fatal("func_8002BFA0", no_voice_unit);
}

// Data check of a voice-recognition unit transfer.
void func_8002C150(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    replaced_machinery_fatal("func_8002C150", no_voice_unit);
}

// Voice-recognition unit 2-byte read.
void func_8002C1D0(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    replaced_machinery_fatal("func_8002C1D0", no_voice_unit);
}

// Voice-recognition unit status query.
void func_8002C3C0(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    replaced_machinery_fatal("func_8002C3C0", no_voice_unit);
}

// Joybus channel reset of a voice-recognition unit's port.
void func_8002C580(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    replaced_machinery_fatal("func_8002C580", no_voice_unit);
}

// Accessory presence probe of all ports (a0 SI event queue, a1 pattern byte address): bit n
// of the pattern is set when port n answered with an accessory plugged in. Tried up to three
// times while a port reports an address check error. v0 = the last transfer's result.
void func_80035810(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t queue = reg32(ctx->r4);
    const std::uint32_t pattern_out = reg32(ctx->r5);
    StackFrame frame(ctx, out_args + 0x18);
    const std::uint32_t pattern = frame.at(out_args);
    const std::uint32_t records = frame.at(out_args + 8);
    call(rdram, ctx, func_80032E44);
    std::uint32_t result = 0;
    for (std::uint32_t attempt = 0; attempt < presence_tries; ++attempt) {
        call(rdram, ctx, func_8003598C);
        result = exchange(rdram, ctx, queue, pak_command_buffer);
        call(rdram, ctx, func_80035A30, pattern, records);
        bool address_error = false;
        const std::uint32_t n = std::min<std::uint32_t>(lbu(rdram, si_port_count), si_ports);
        for (std::uint32_t p = 0; p < n; ++p) {
            const std::uint32_t rec = records + status_record::size * p;
            address_error |=
                lbu(rdram, rec + status_record::error) == 0 && (lbu(rdram, rec + status_record::status) & 0x04u) != 0;
        }
        if (!address_error) {
            break;
        }
    }
    sb(rdram, pattern_out, lbu(rdram, pattern));
    call(rdram, ctx, func_80032EB0);
    set_result32(ctx, result);
}

// Builds the status list of all ports in the pak buffer for the presence probe.
void func_8003598C(std::uint8_t* rdram, GuestContext* /*ctx*/) {
    for (std::uint32_t i = 0; i < 15; ++i) {
        sw(rdram, pak_command_buffer + 4u * i, 0);
    }
    sw(rdram, pak_command_buffer + si_buffer_status, 1);
    const std::uint32_t n = std::min<std::uint32_t>(lbu(rdram, si_port_count), si_ports);
    for (std::uint32_t p = 0; p < n; ++p) {
        const std::uint8_t bytes[8] = {0xFF, 0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
        for (std::uint32_t i = 0; i < 8; ++i) {
            sb(rdram, pak_command_buffer + 8u * p + i, bytes[i]);
        }
    }
    sb(rdram, pak_command_buffer + 8u * n, 0xFE);
    sb(rdram, si_last_command, si_cmd_none);
}

// Unpacks the presence probe's answers (a0 pattern byte address, a1 ControllerStatusRecord
// array): bit n of the pattern for each port n that answered with an accessory plugged in.
void func_80035A30(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t pattern_out = reg32(ctx->r4);
    const std::uint32_t records = reg32(ctx->r5);
    const std::uint32_t n = std::min<std::uint32_t>(lbu(rdram, si_port_count), si_ports);
    std::uint8_t pattern = 0;
    for (std::uint32_t p = 0; p < n; ++p) {
        const std::uint32_t b = pak_command_buffer + 8u * p;
        const std::uint32_t rec = records + status_record::size * p;
        const auto error = static_cast<std::uint8_t>((lbu(rdram, b + 2) & 0xC0u) >> 4);
        sb(rdram, rec + status_record::error, error);
        if (error == 0) {
            sb(rdram, rec + status_record::type, lbu(rdram, b + 5));
            sb(rdram, rec + status_record::type + 1, lbu(rdram, b + 4));
            sb(rdram, rec + status_record::status, lbu(rdram, b + 6));
            if ((lbu(rdram, b + 6) & 0x01u) != 0) {
                pattern = static_cast<std::uint8_t>(pattern | (1u << p));
            }
        }
    }
    sb(rdram, pattern_out, pattern);
}

// v0 = the 8-bit sum of the a1 bytes at a0 (nothing is summed for a length of 0 or less).
void func_800362B0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t data = reg32(ctx->r4);
    const auto length = static_cast<std::int32_t>(reg32(ctx->r5));
    std::uint32_t sum = 0;
    if (length > 0 && guestos::guest_range_ok(guestos::sign_extend_addr(data), static_cast<std::uint32_t>(length))) {
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(length); ++i) {
            sum += lbu(rdram, data + i);
        }
    }
    set_result32(ctx, sum & 0xFFu);
}
