// Main segment: the SDK's peripheral routines that nothing in this system reaches: direct PI
// transfers and the PI device manager (the runtime replaces both), the PI access token, the
// voice-recognition unit, and the accessory presence probe of all ports. They stand at their
// vrams so that the function table is complete and mods can call or hook them.
//
// Routines that would reach a device register, and the PI device manager's loop, whose record
// nothing here describes, end the program with a message naming the routine; the rest, the
// voice-recognition unit's included, run on guest memory and the serial device like every other
// SDK routine. The runtime has no voice-recognition unit: its status query answers PakNone for a
// silent port and PakWrongDevice for a standard controller, as the console's does.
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
constexpr std::uint32_t presence_tries = 3;

// The voice-recognition unit: its device type, the converter settings of its start and its
// joybus commands.
constexpr std::uint32_t voice_type = 0x0100u;
constexpr std::uint32_t voice_type_mask = 0x1F07u;
constexpr std::uint32_t voice_settings_count = 5;
constexpr std::uint32_t voice_status_busy = 0x02u;
constexpr std::uint32_t voice_start_mode = 0x00000100u;
constexpr std::uint32_t voice_no_response = 15;
constexpr std::uint8_t voice_cmd_read2 = 0x0B;
constexpr std::uint8_t voice_cmd_write4 = 0x0C;
constexpr std::uint8_t voice_cmd_converter = 0x0D;
constexpr std::uint32_t serial_bytes = 64;

std::uint32_t voice_data_check(const std::uint8_t* rdram, std::uint32_t data, std::uint32_t length) {
    length = std::min(length, serial_bytes);
    std::uint32_t crc = 0;
    const auto step = [&crc](std::uint32_t bit) {
        const bool top = (crc & 0x80u) != 0;
        crc = ((crc << 1) | bit) & 0xFFu;
        if (top) {
            crc ^= 0x85u;
        }
    };
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t byte = lbu(rdram, data + i);
        for (std::uint32_t m = 0x80u; m != 0; m >>= 1) {
            step((byte & m) != 0 ? 1u : 0u);
        }
    }
    for (int i = 0; i < 8; ++i) {
        step(0);
    }
    return crc;
}

// One command to the unit on `port` through the pak buffer: the address field (the 16-bit
// address shifted into 11 bits with its 5-bit address check), `sent` data bytes from `src`,
// then `taken` data bytes (to `dst`) and the unit's data check byte. PakNone when nothing
// answers, PakContactFailure when the check does not match the data.
std::uint32_t voice_transfer(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t queue, std::uint32_t port,
                             std::uint8_t command, std::uint32_t address, std::uint32_t src, std::uint32_t sent,
                             std::uint32_t dst) {
    if (!port_ok(port)) {
        return PakNone;
    }
    const std::uint32_t taken = command == voice_cmd_read2 ? 2u : 0u;
    call(rdram, ctx, func_80032E44);
    sb(rdram, si_last_command, si_cmd_none);
    for (std::uint32_t i = 0; i < si_buffer_status; i += 4) {
        sw(rdram, pak_command_buffer + i, 0);
    }
    sw(rdram, pak_command_buffer + si_buffer_status, 1);
    const std::uint32_t b = pak_command_buffer + port;
    const std::uint32_t check = call(rdram, ctx, func_80032EE0, address & 0x7FFu);
    sb(rdram, b + 0, static_cast<std::uint8_t>(3 + sent));
    sb(rdram, b + 1, static_cast<std::uint8_t>(taken + 1));
    sb(rdram, b + 2, command);
    sb(rdram, b + 3, static_cast<std::uint8_t>((address & 0x7FFu) >> 3));
    sb(rdram, b + 4, static_cast<std::uint8_t>(((address & 7u) << 5) | (check & 0x1Fu)));
    for (std::uint32_t i = 0; i < sent; ++i) {
        sb(rdram, b + 5 + i, lbu(rdram, src + i));
    }
    const std::uint32_t answer = b + 5 + sent;
    sb(rdram, answer + taken + 1, 0xFE);
    exchange(rdram, ctx, queue, pak_command_buffer);
    std::uint32_t r = PakOk;
    if ((lbu(rdram, b + 1) & 0xC0u) != 0) {
        r = PakNone;
    } else {
        const std::uint32_t data = taken != 0 ? answer : b + 5;
        const std::uint32_t length = taken != 0 ? taken : sent;
        if (voice_data_check(rdram, data, length) != lbu(rdram, answer + taken)) {
            r = PakContactFailure;
        } else {
            for (std::uint32_t i = 0; i < taken; ++i) {
                sb(rdram, dst + i, lbu(rdram, answer + i));
            }
        }
    }
    call(rdram, ctx, func_80032EB0);
    return r;
}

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

// Voice-recognition unit start (a0 SI event queue, a1 the caller's handle, not read here, a2
// port): status query, channel reset, the five converter settings of the table, status query,
// mode write and result check, each step's failure ending the start with its result. Without a
// unit on the port (the runtime has none) the first query answers PakNone or PakWrongDevice.
void func_8002BBF0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t queue = reg32(ctx->r4);
    const std::uint32_t port = reg32(ctx->r6);
    StackFrame frame(ctx, out_args + 8);
    const std::uint32_t status = frame.at(out_args);
    const std::uint32_t mode = frame.at(out_args + 4);
    const auto finish = [&](std::uint32_t r) { set_result32(ctx, r); };
    std::uint32_t r = call(rdram, ctx, func_8002C3C0, queue, port, status);
    if (r != PakOk) {
        return finish(r);
    }
    if (call(rdram, ctx, func_8002C580, queue, port) != 0) {
        return finish(PakContactFailure);
    }
    for (std::uint32_t i = 0; i < voice_settings_count; ++i) {
        if ((r = call(rdram, ctx, func_8002BFA0, queue, port, lbu(rdram, voice_unit_settings + i))) != PakOk) {
            return finish(r);
        }
    }
    if ((r = call(rdram, ctx, func_8002C3C0, queue, port, status)) != PakOk) {
        return finish(r);
    }
    if ((lbu(rdram, status) & voice_status_busy) != 0) {
        return finish(voice_no_response);
    }
    sw(rdram, mode, voice_start_mode);
    if ((r = call(rdram, ctx, func_8002BDB0, queue, port, 0, mode)) != PakOk) {
        return finish(r);
    }
    r = call(rdram, ctx, func_8002BD10, queue, port, mode);
    finish((r & 0xFF00u) != 0 ? PakInvalid : r);
}

// Voice-recognition unit result check (a0 SI event queue, a1 port, a2 result halfword
// address): a status query, then the unit's 2-byte result read into a2. v0 = the first
// failing step's result, or PakOk.
void func_8002BD10(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t queue = reg32(ctx->r4);
    const std::uint32_t port = reg32(ctx->r5);
    const std::uint32_t out = reg32(ctx->r6);
    StackFrame frame(ctx, out_args + 8);
    std::uint32_t r = call(rdram, ctx, func_8002C3C0, queue, port, frame.at(out_args));
    if (r == PakOk) {
        r = call(rdram, ctx, func_8002C1D0, queue, port, 0, out);
    }
    set_result32(ctx, r);
}

// Voice-recognition unit 4-byte write (a0 SI event queue, a1 port, a2 unit address, a3 the
// four bytes): command 0x0C. v0 = PakOk, PakNone when no unit answers, PakContactFailure when
// the data check it returns differs.
void func_8002BDB0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, out_args);
    set_result32(ctx, voice_transfer(rdram, ctx, reg32(ctx->r4), reg32(ctx->r5), voice_cmd_write4, reg32(ctx->r6),
                                     reg32(ctx->r7), 4, 0));
}

// Voice-recognition unit converter write (a0 SI event queue, a1 port, a2 setting byte): command
// 0x0D with the setting in the address field. v0 as func_8002BDB0.
void func_8002BFA0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, out_args);
    set_result32(ctx, voice_transfer(rdram, ctx, reg32(ctx->r4), reg32(ctx->r5), voice_cmd_converter,
                                     reg32(ctx->r6) & 0xFFu, 0, 0, 0));
}

// Data check byte of a voice-recognition unit transfer (a0 data, a1 length): the Controller
// Pak's data check (polynomial 0x85, eight zero bits after the data) over a1 bytes, at most the
// 64 of the serial buffer. v0 = the check byte.
void func_8002C150(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, voice_data_check(rdram, reg32(ctx->r4), reg32(ctx->r5)));
}

// Voice-recognition unit 2-byte read (a0 SI event queue, a1 port, a2 unit address, a3
// destination of the two bytes): command 0x0B. v0 as func_8002BDB0.
void func_8002C1D0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, out_args);
    set_result32(ctx, voice_transfer(rdram, ctx, reg32(ctx->r4), reg32(ctx->r5), voice_cmd_read2, reg32(ctx->r6), 0, 0,
                                     reg32(ctx->r7)));
}

// Voice-recognition unit status query (a0 SI event queue, a1 port, a2 status byte address):
// the status command, asked again up to three times while the answer reports an address check
// error. v0 = PakOk with the unit's status byte stored at a2; PakNone when nothing answers;
// PakWrongDevice when what answers is not a voice-recognition unit (a standard controller).
void func_8002C3C0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t queue = reg32(ctx->r4);
    const std::uint32_t port = reg32(ctx->r5);
    const std::uint32_t out = reg32(ctx->r6);
    StackFrame frame(ctx, out_args + 8);
    if (!port_ok(port)) {
        set_result32(ctx, PakNone);
        return;
    }
    const std::uint32_t record = frame.at(out_args);
    call(rdram, ctx, func_80032E44);
    for (std::uint32_t attempt = 0; attempt < presence_tries; ++attempt) {
        call(rdram, ctx, func_80036120, port, 0x00);
        exchange(rdram, ctx, queue, pak_command_buffer);
        call(rdram, ctx, func_800361B4, port, record);
        if (lbu(rdram, record + status_record::error) != 0 ||
            (lbu(rdram, record + status_record::status) & 0x04u) == 0) {
            break;
        }
    }
    call(rdram, ctx, func_80032EB0);
    std::uint32_t r = PakOk;
    if (lbu(rdram, record + status_record::error) != 0) {
        r = PakNone;
    } else if ((lhu(rdram, record + status_record::type) & voice_type_mask) != voice_type) {
        r = PakWrongDevice;
    } else {
        sb(rdram, out, lbu(rdram, record + status_record::status));
    }
    set_result32(ctx, r);
}

// Joybus channel reset of one port (a0 SI event queue, a1 port): the port's skip bytes, 0xFD
// and the end byte 0xFE sent with one serial write, whose event message it takes. v0 = the
// transfer's result; PakNone for a port the console does not have.
void func_8002C580(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t queue = reg32(ctx->r4);
    const std::uint32_t port = reg32(ctx->r5);
    StackFrame frame(ctx, out_args);
    if (!port_ok(port)) {
        set_result32(ctx, PakNone);
        return;
    }
    call(rdram, ctx, func_80032E44);
    sb(rdram, si_last_command, si_cmd_none);
    sw(rdram, pak_command_buffer + si_buffer_status, 1);
    for (std::uint32_t i = 0; i < port; ++i) {
        sb(rdram, pak_command_buffer + i, 0);
    }
    sb(rdram, pak_command_buffer + port, 0xFD);
    sb(rdram, pak_command_buffer + port + 1, 0xFE);
    const std::uint32_t r = call(rdram, ctx, serial_device(), 1, pak_command_buffer);
    call(rdram, ctx, receive_message_shim, queue, 0, 1);
    call(rdram, ctx, func_80032EB0);
    set_result32(ctx, r);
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
