// Main segment: the SDK's controller layer. Joybus command lists for all ports are built in the
// 64-byte SI buffer, exchanged with the runtime's serial device under the single SI access
// token, and unpacked into per-port records; a prepared list is reused while no other SI user
// has changed the buffer.
//
// The port count lives in guest memory; every list and unpack covers at most the console's four
// ports, so a corrupted count cannot make a list or an unpack run past its buffer or records.
#include "sdk_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/sdk.h"

#include "guestos/os_device_routines.h"
#include "guestos/os_thread_routines.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::sdk_detail;

namespace {

std::atomic<NativeFunction> device{nullptr};

std::uint32_t ports(const std::uint8_t* rdram) {
    return std::min<std::uint32_t>(lbu(rdram, si_port_count), si_ports);
}

// Clears the command area, sets the status word and writes one 8-byte block per port with
// `command`, expecting `expected` bytes, then the end byte.
void build_all_port_list(std::uint8_t* rdram, std::uint32_t buffer, std::uint8_t command, std::uint8_t expected) {
    for (std::uint32_t i = 0; i < 15; ++i) {
        sw(rdram, buffer + 4u * i, 0);
    }
    sw(rdram, buffer + si_buffer_status, 1);
    const std::uint32_t n = ports(rdram);
    for (std::uint32_t p = 0; p < n; ++p) {
        const std::uint32_t b = buffer + 8u * p;
        const std::uint8_t bytes[8] = {0xFF, 0x01, expected, command, 0xFF, 0xFF, 0xFF, 0xFF};
        for (std::uint32_t i = 0; i < 8; ++i) {
            sb(rdram, b + i, bytes[i]);
        }
    }
    sb(rdram, buffer + 8u * n, 0xFE);
}

std::uint8_t block_error(const std::uint8_t* rdram, std::uint32_t block) {
    return static_cast<std::uint8_t>((lbu(rdram, block + 2) & 0xC0u) >> 4);
}

// The all-port transfer of the read and the status query: rebuilds the list when another was
// used since, sends it and waits for its message, then reads the answers back.
std::uint32_t start_all_ports(std::uint8_t* rdram, GuestContext* ctx, std::uint8_t command, NativeFunction build,
                              std::uint32_t build_arg) {
    const std::uint32_t queue = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80032E44);
    if (lbu(rdram, si_last_command) != command) {
        call(rdram, ctx, build, build_arg);
        call(rdram, ctx, serial_device(), 1, si_command_buffer);
        call(rdram, ctx, receive_message_shim, queue, 0, 1);
    }
    const std::uint32_t result = call(rdram, ctx, serial_device(), 0, si_command_buffer);
    sb(rdram, si_last_command, command);
    call(rdram, ctx, func_80032EB0);
    return result;
}

} // namespace

namespace tvn2 {

void set_serial_device(NativeFunction fn) {
    device.store(fn);
}

NativeFunction serial_device() {
    NativeFunction fn = device.load();
    return fn != nullptr ? fn : pif_ram_dma;
}

} // namespace tvn2

// Status query of all ports (a0 the caller's SI event queue): v0 = the result of the transfer
// back. The answer's message is left on a0 for the caller.
void func_80030430(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, start_all_ports(rdram, ctx, si_cmd_status, func_80030900, si_cmd_status));
}

// Status of all ports into the records a0; the pattern of answering ports is dropped.
void func_800304B0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t records = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_8003084C, frame.at(0x18), records);
}

// Read of all ports (a0 the caller's SI event queue): v0 = the result of the transfer back.
// The answer's message is left on a0 for the caller.
void func_800304D0(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, start_all_ports(rdram, ctx, si_cmd_read, func_800305F4, 0));
}

// Unpacks the read answers into the ControllerRawData array a0. A port with an error keeps its
// previous buttons and stick.
void func_80030558(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t records = reg32(ctx->r4);
    const std::uint32_t n = ports(rdram);
    for (std::uint32_t p = 0; p < n; ++p) {
        const std::uint32_t b = si_command_buffer + 8u * p;
        const std::uint32_t rec = records + raw_data::size * p;
        const std::uint8_t error = block_error(rdram, b);
        sb(rdram, rec + raw_data::error, error);
        if (error == 0) {
            sb(rdram, rec + raw_data::buttons, lbu(rdram, b + 4));
            sb(rdram, rec + raw_data::buttons + 1, lbu(rdram, b + 5));
            sb(rdram, rec + raw_data::stick_x, lbu(rdram, b + 6));
            sb(rdram, rec + raw_data::stick_y, lbu(rdram, b + 7));
        }
    }
}

// Builds the read list of all ports in the SI buffer.
void func_800305F4(std::uint8_t* rdram, GuestContext* /*ctx*/) {
    build_all_port_list(rdram, si_command_buffer, 0x01, 0x04);
}

// Unpacks the status answers (a0 pattern byte address, a1 ControllerStatusRecord array); the
// pattern gets bit n for each port n that answered.
void func_8003084C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t pattern_addr = reg32(ctx->r4);
    const std::uint32_t records = reg32(ctx->r5);
    const std::uint32_t n = ports(rdram);
    std::uint8_t pattern = 0;
    for (std::uint32_t p = 0; p < n; ++p) {
        const std::uint32_t b = si_command_buffer + 8u * p;
        const std::uint32_t rec = records + status_record::size * p;
        const std::uint8_t error = block_error(rdram, b);
        sb(rdram, rec + status_record::error, error);
        if (error == 0) {
            // The type arrives low byte first.
            sb(rdram, rec + status_record::type, lbu(rdram, b + 5));
            sb(rdram, rec + status_record::type + 1, lbu(rdram, b + 4));
            sb(rdram, rec + status_record::status, lbu(rdram, b + 6));
            pattern = static_cast<std::uint8_t>(pattern | (1u << p));
        }
    }
    sb(rdram, pattern_addr, pattern);
}

// Builds the status list of all ports with the command byte a0.
void func_80030900(std::uint8_t* rdram, GuestContext* ctx) {
    build_all_port_list(rdram, si_command_buffer, static_cast<std::uint8_t>(ctx->r4), 0x03);
}

// Sets the number of ports the lists cover (a0, 0-4; larger values give 4): v0 = 0.
void func_800309C0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t count = reg32(ctx->r4) & 0xFFu;
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80032E44);
    sb(rdram, si_port_count, static_cast<std::uint8_t>(count <= si_ports ? count : si_ports));
    sb(rdram, si_last_command, si_cmd_none);
    call(rdram, ctx, func_80032EB0);
    set_result32(ctx, 0);
}

// Takes the SI access token, creating its queue with the one token on first use; blocks until
// the token is there.
void func_80032E44(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    if (lw(rdram, si_access_created) == 0) {
        sw(rdram, si_access_created, 1);
        call(rdram, ctx, osCreateMesgQueue, si_access_queue, si_access_buffer, 1);
        call(rdram, ctx, send_message_shim, si_access_queue, 0, 0);
    }
    call(rdram, ctx, receive_message_shim, si_access_queue, 0, 1);
}

// Returns the SI access token.
void func_80032EB0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, send_message_shim, si_access_queue, 0, 0);
}
