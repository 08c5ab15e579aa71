// Main segment: the Controller Pak block layer. The address and data checks of pak commands,
// 32-byte block reads and writes of a port's accessory with a bounded retry, the single-port
// status probe and the pak bank select.
//
// Ports beyond the console's four have no accessory: their transfers answer PakNone without
// touching the serial buffer, so a bad channel in a record cannot make a layout run past it.
#include "sdk_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/sdk.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::sdk_detail;

namespace {

constexpr std::uint32_t max_passes = 4;

std::uint32_t address_check(std::uint32_t block) {
    const std::uint32_t address = block & 0xFFFFu;
    std::uint32_t crc = 0;
    for (int bit = 10 + 5; bit >= 0; --bit) {
        const std::uint32_t b = bit >= 5 ? (address >> (bit - 5)) & 1u : 0u;
        const bool top = (crc & 0x10u) != 0;
        crc = ((crc << 1) | b) & 0x1Fu;
        if (top) {
            crc ^= 0x15u;
        }
    }
    return crc & 0x1Fu;
}

std::uint32_t data_check(const std::uint8_t* rdram, std::uint32_t data) {
    std::uint32_t crc = 0;
    for (std::uint32_t i = 0; i <= pak_block_size; ++i) {
        const std::uint32_t byte = i < pak_block_size ? lbu(rdram, data + i) : 0u;
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = (crc & 0x80u) != 0;
            crc = ((crc << 1) | ((byte >> bit) & 1u)) & 0xFFu;
            if (top) {
                crc ^= 0x85u;
            }
        }
    }
    return crc;
}

// Writes the fixed bytes of the read (command 2) or write (command 3) layout for `channel`
// unless the buffer already holds it; returns the address of the block after the skip bytes.
std::uint32_t prepare_layout(std::uint8_t* rdram, std::uint8_t command, std::uint32_t channel) {
    const std::uint32_t block = pak_command_buffer + channel;
    if (lbu(rdram, si_last_command) == command && lw(rdram, pak_last_channel) == channel) {
        return block;
    }
    sb(rdram, si_last_command, command);
    sw(rdram, pak_last_channel, channel);
    for (std::uint32_t i = 0; i < channel; ++i) {
        sb(rdram, pak_command_buffer + i, 0);
    }
    sw(rdram, pak_command_buffer + si_buffer_status, 1);
    const bool read = command == si_cmd_pak_read;
    sb(rdram, block + 0, 0xFF);
    sb(rdram, block + 1, read ? 0x03 : 0x23);
    sb(rdram, block + 2, read ? 0x21 : 0x01);
    sb(rdram, block + 3, command);
    sb(rdram, block + 38, 0xFF);
    sb(rdram, block + 39, 0xFE);
    return block;
}

// One block transfer with its passes; the token is held throughout.
std::uint32_t transfer_block(std::uint8_t* rdram, GuestContext* ctx, bool write) {
    const std::uint32_t queue = reg32(ctx->r4);
    const std::uint32_t channel = reg32(ctx->r5);
    const std::uint32_t number = reg32(ctx->r6) & 0xFFFFu;
    const std::uint32_t data = reg32(ctx->r7);
    StackFrame frame(ctx, out_args);
    if (!port_ok(channel)) {
        return PakNone;
    }
    call(rdram, ctx, func_80032E44);
    std::uint32_t result = PakContactFailure;
    for (std::uint32_t pass = 0; pass < max_passes && result == PakContactFailure; ++pass) {
        const std::uint32_t block = prepare_layout(rdram, write ? si_cmd_pak_write : si_cmd_pak_read, channel);
        sb(rdram, block + 4, static_cast<std::uint8_t>(number >> 3));
        sb(rdram, block + 5, static_cast<std::uint8_t>((number << 5) | address_check(number)));
        std::uint32_t expected = 0;
        if (write) {
            copy_bytes(rdram, block + 6, data, pak_block_size);
            expected = data_check(rdram, data);
        }
        exchange(rdram, ctx, queue, pak_command_buffer);
        if ((lbu(rdram, block + 2) & 0xC0u) != 0) {
            result = PakNone;
            break;
        }
        if (!write) {
            expected = data_check(rdram, block + 6);
        }
        if (expected == lbu(rdram, block + 38)) {
            if (!write) {
                copy_bytes(rdram, data, block + 6, pak_block_size);
            }
            result = PakOk;
            break;
        }
        const std::uint32_t probed = call(rdram, ctx, func_80036030, queue, channel);
        result = probed != 0 ? probed : PakContactFailure;
        if (probed != 0) {
            break;
        }
    }
    call(rdram, ctx, func_80032EB0);
    return result;
}

} // namespace

// Address check of a pak block number (a0, low 11 bits used): v0 = the 5-bit check.
void func_80032EE0(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, address_check(reg32(ctx->r4)));
}

// Data check of the 32 bytes at a0: v0 = the 8-bit check.
void func_80032F4C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, data_check(rdram, reg32(ctx->r4)));
}

// Status probe of the accessory on one port (a0 SI event queue, a1 channel): v0 = PakOk,
// PakNone, PakChanged or PakContactFailure. Runs with the token already held by the caller.
void func_80036030(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t queue = reg32(ctx->r4);
    const std::uint32_t channel = reg32(ctx->r5);
    StackFrame frame(ctx, out_args + 8);
    sb(rdram, pak_index_cache_bank, pak_cache_empty);
    if (!port_ok(channel)) {
        set_result32(ctx, PakNone);
        return;
    }
    const std::uint32_t record = frame.at(out_args);
    call(rdram, ctx, func_80036120, channel, 0x00);
    const std::uint32_t transfer = exchange(rdram, ctx, queue, pak_command_buffer);
    call(rdram, ctx, func_800361B4, channel, record);
    const std::uint32_t status = lbu(rdram, record + status_record::status);
    std::uint32_t result;
    if (lbu(rdram, record + status_record::error) != 0) {
        result = PakNone;
    } else if ((status & 0x03u) == 0x03u) {
        result = PakChanged;
    } else if ((status & 0x01u) == 0) {
        result = PakNone;
    } else if ((status & 0x04u) != 0) {
        result = PakContactFailure;
    } else {
        result = transfer;
    }
    set_result32(ctx, result);
}

// Builds the single-port status layout for channel a0 with command a1 in the pak buffer.
void func_80036120(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t channel = reg32(ctx->r4);
    const auto command = static_cast<std::uint8_t>(ctx->r5);
    sb(rdram, si_last_command, si_cmd_none);
    sw(rdram, pak_command_buffer + si_buffer_status, 1);
    if (!port_ok(channel)) {
        sb(rdram, pak_command_buffer, 0xFE);
        return;
    }
    for (std::uint32_t i = 0; i < channel; ++i) {
        sb(rdram, pak_command_buffer + i, 0);
    }
    const std::uint8_t bytes[7] = {0x01, 0x03, command, 0xFF, 0xFF, 0xFF, 0xFE};
    for (std::uint32_t i = 0; i < 7; ++i) {
        sb(rdram, pak_command_buffer + channel + i, bytes[i]);
    }
}

// Unpacks the single-port status answer of channel a0 into the ControllerStatusRecord a1.
void func_800361B4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t channel = reg32(ctx->r4);
    const std::uint32_t record = reg32(ctx->r5);
    const std::uint32_t b = pak_command_buffer + (port_ok(channel) ? channel : 0u);
    const auto error = static_cast<std::uint8_t>((lbu(rdram, b + 1) & 0xC0u) >> 4);
    sb(rdram, record + status_record::error, error);
    if (error == 0) {
        sb(rdram, record + status_record::type, lbu(rdram, b + 4));
        sb(rdram, record + status_record::type + 1, lbu(rdram, b + 3));
        sb(rdram, record + status_record::status, lbu(rdram, b + 5));
    }
}

// Bank select (a0 PortAccessoryRecord, a1 bank): writes the bank number to the bank register
// block; the record's active bank follows only a successful write. v0 = the write's result.
void func_80036240(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const auto bank = static_cast<std::uint8_t>(ctx->r5);
    StackFrame frame(ctx, out_args + pak_block_size);
    const std::uint32_t data = frame.at(out_args);
    fill_bytes(rdram, data, bank, pak_block_size);
    const std::uint32_t result = write_block(rdram, ctx, rec, pak_bank_register_block, data, false);
    if (result == PakOk) {
        sb(rdram, rec + accessory::active_bank, bank);
    }
    set_result32(ctx, result);
}

// Block read (a0 SI event queue, a1 channel, a2 block, a3 32-byte destination): v0 = PakOk,
// PakNone, PakChanged or PakContactFailure.
void func_80036D40(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, transfer_block(rdram, ctx, false));
}

// Block write (a0 SI event queue, a1 channel, a2 block, a3 32-byte source, sp+16 force flag):
// blocks 1-6 are written only with the force flag 1; otherwise v0 = PakOk at once.
void func_80036F30(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t force = arg(rdram, ctx, 4);
    const std::uint32_t number = reg32(ctx->r6) & 0xFFFFu;
    if (force != 1 && number >= 1 && number <= 6) {
        set_result32(ctx, PakOk);
        return;
    }
    set_result32(ctx, transfer_block(rdram, ctx, true));
}
