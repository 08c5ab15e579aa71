// Main segment: the controllers. A per-frame read turns the raw samples of the four ports into
// PadState (held, newly pressed and newly released buttons, stick), drives each port's rumble
// motor from a small state, and probes one port per frame for a rumble pak. The SI access lock
// lets the overlays' save code own the serial bus: one message circulates in the lock queue, the
// completion of the last controller read, and whoever takes it owns the bus until it starts a new
// read.
//
// Port numbers are signed 16-bit; a port outside 0..3 only
// shifts its bit out of the byte, as the console's variable shift does.
#include "tvn2/controllers.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/sdk.h"

#include "guestos/os_device_routines.h"
#include "guestos/os_thread_routines.h"

#include <array>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::controllers;

namespace {

// The Controller Pak file-system entry points, in the order the pak routine calls them.
constexpr NativeFunction pak_routines[] = {func_80034A20, func_80034E50, func_800354B0, func_80035650, func_80035AF0,
                                           func_80035D00, func_80035C00, func_80035FD0, func_80035070, func_8002BBF0};

std::int32_t port_of(std::uint32_t a0) {
    return static_cast<std::int16_t>(a0);
}

// The port's bit in a byte of port bits (0 for a port of 8 and up).
std::uint32_t bit_of(std::int32_t port) {
    return 1u << (static_cast<std::uint32_t>(port) & 31u);
}

std::uint32_t record_of(std::int32_t port) {
    return port_accessory_records + accessory_record_size * static_cast<std::uint32_t>(port);
}

std::uint32_t at(std::uint32_t base, std::int32_t port) {
    return base + static_cast<std::uint32_t>(port);
}

std::int8_t timer_of(const std::uint8_t* rdram, std::int32_t port) {
    return static_cast<std::int8_t>(lbu(rdram, at(rumble_timer, port)));
}
void set_timer(std::uint8_t* rdram, std::int32_t port, std::int32_t t) {
    sb(rdram, at(rumble_timer, port), static_cast<std::uint8_t>(t)); // 8 bits: 127 + 1 is -128
}

// Queries all controllers' status into the status entries, waiting for the answers.
void query_status(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_80030430, si_access_lock);
    call(rdram, ctx, receive_message_shim, si_access_lock, 0, 1);
    call(rdram, ctx, func_800304B0, controller_status_records);
}

// One motor-off step of a port whose timer is negative: counts the timer down once and ends the
// off sequence at -4 or below.
void count_off_step(std::uint8_t* rdram, std::int32_t port) {
    const std::int8_t t = static_cast<std::int8_t>(timer_of(rdram, port) - 1);
    if (t <= -4) {
        sb(rdram, at(rumble_reinit, port), 0);
        set_timer(rdram, port, 0);
    } else {
        set_timer(rdram, port, t);
    }
}

void rumble_step(std::uint8_t* rdram, GuestContext* ctx, std::int32_t p) {
    const std::uint32_t request = lbu(rdram, at(rumble_request, p));
    const std::uint32_t reinit = lbu(rdram, at(rumble_reinit, p));
    const std::int8_t t = timer_of(rdram, p);
    const std::uint32_t record = record_of(p);
    if ((lbu(rdram, rumble_pak_bits) & bit_of(p)) != 0) {
        if (request != 0 && t == 0) {
            call(rdram, ctx, func_80034690, record, 1);
            const std::int8_t again = timer_of(rdram, p);
            if (again < 0) {
                call(rdram, ctx, func_80004B74, static_cast<std::uint32_t>(p));
            } else {
                set_timer(rdram, p, again + 1);
            }
        } else if (request != 0 && t > 0) {
            set_timer(rdram, p, t + 1);
        } else if (t < 0) {
            if (reinit == 1) {
                call(rdram, ctx, func_800347D4, si_access_lock, record, static_cast<std::uint32_t>(p));
            }
            if (call(rdram, ctx, func_80034690, record, 0) == motor_check_failed) {
                return; // tried again on the next read, without counting
            }
            count_off_step(rdram, p);
        }
    } else if (t < 0 && reinit == 1) {
        call(rdram, ctx, func_800347D4, si_access_lock, record, static_cast<std::uint32_t>(p));
        call(rdram, ctx, func_80034690, record, 0);
        count_off_step(rdram, p);
    }
}

// PadState of every port from the previous and the new samples.
void fill_pad_states(std::uint8_t* rdram, const std::array<std::uint8_t, port_count * raw_data::size>& previous) {
    const std::uint32_t present = lbu(rdram, present_bits);
    for (std::uint32_t p = 0; p < port_count; ++p) {
        const std::uint32_t sample = controller_raw_data + raw_data::size * p;
        const RecordAt<PadState> out = pad_state_of(p);
        if (lbu(rdram, sample + raw_data::error) != 0 || (present & (1u << p)) == 0) {
            sh(rdram, out + pad::held, 0);
            sh(rdram, out + pad::pressed, 0);
            sh(rdram, out + pad::released, 0);
            sb(rdram, out + pad::stick_x, 0);
            sb(rdram, out + pad::stick_y, 0);
            continue;
        }
        const std::uint16_t before =
            static_cast<std::uint16_t>((previous[raw_data::size * p] << 8) | previous[raw_data::size * p + 1]);
        const std::uint16_t now = lhu(rdram, sample + raw_data::buttons);
        const std::uint16_t changed = before ^ now;
        sh(rdram, out + pad::held, now);
        sh(rdram, out + pad::pressed, changed & now);
        sh(rdram, out + pad::released, before & changed);
        sb(rdram, out + pad::stick_x, lbu(rdram, sample + raw_data::stick_x));
        sb(rdram, out + pad::stick_y, lbu(rdram, sample + raw_data::stick_y));
    }
}

} // namespace

// Controller start-up: PadState's status links, the controller initialisation, four scanned
// ports, the lock queue on the SI event, a rumble probe and motor off per port, and the first
// read. v0 = the result of the controller initialisation.
void func_800044D0(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::uint32_t p = 0; p < port_count; ++p) {
        sw(rdram, pad_state_of(p) + pad::status_entry, controller_status_records + status_size * p);
    }
    StackFrame frame(ctx, 0x40);
    const std::uint32_t queue = frame.at(0x18);
    call(rdram, ctx, osCreateMesgQueue, queue, frame.at(0x30), 1);
    call(rdram, ctx, osSetEventMesg, si_event, queue, 1);
    const std::uint32_t result = call(rdram, ctx, controller_init_shim, queue, present_bits, controller_status_records);
    call(rdram, ctx, func_800309C0, port_count);

    call(rdram, ctx, osCreateMesgQueue, si_access_lock, si_lock_buffer, 1);
    call(rdram, ctx, osSetEventMesg, si_event, si_access_lock, 0);

    sb(rdram, rumble_pak_bits, 0);
    for (std::uint32_t p = 0; p < port_count; ++p) {
        call(rdram, ctx, func_80004A64, p);
        if ((lbu(rdram, rumble_pak_bits) & (1u << p)) != 0) {
            call(rdram, ctx, func_80034690, record_of(static_cast<std::int32_t>(p)), 0);
        }
        sb(rdram, rumble_timer + p, 0);
        sb(rdram, rumble_request + p, 0);
        sb(rdram, rumble_reinit + p, 0);
    }
    call(rdram, ctx, func_800304D0, si_access_lock);
    sb(rdram, si_lock_held, 0);
    set_result32(ctx, result);
}

// The per-frame read (a0 mode: 1 from the front end, 0 from the 3D play mode). Does nothing while
// the access lock is held. Otherwise waits for the read started last frame, fetches the samples,
// runs the status query (mode 1) or the rumble and probe steps, starts the next read and fills
// PadState.
void func_80004628(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mode = reg32(ctx->r4);
    if (lbu(rdram, si_lock_held) == 1) {
        return;
    }
    StackFrame frame(ctx, 0x48);
    call(rdram, ctx, receive_message_shim, si_access_lock, 0, 1);

    std::array<std::uint8_t, port_count * raw_data::size> previous{};
    for (std::uint32_t i = 0; i < previous.size(); ++i) {
        previous[i] = lbu(rdram, controller_raw_data + i);
    }
    call(rdram, ctx, func_80030558, controller_raw_data);
    if (lbu(rdram, enable_mask) != lbu(rdram, present_bits)) {
        sb(rdram, present_bits, lbu(rdram, enable_mask));
    }

    const bool reset_pending = lh(rdram, reset_pending_flag) != 0;
    if (mode == 1 && !reset_pending) {
        query_status(rdram, ctx);
    } else {
        if (reset_pending) {
            call(rdram, ctx, func_80004BB4, 1);
        }
        for (std::int32_t p = 0; p < static_cast<std::int32_t>(port_count); ++p) {
            rumble_step(rdram, ctx, p);
        }
        const auto probe = static_cast<std::int8_t>(lbu(rdram, probe_counter));
        if (probe < 4) {
            call(rdram, ctx, func_80004A64, static_cast<std::uint32_t>(static_cast<std::int32_t>(probe)));
            sb(rdram, probe_counter, static_cast<std::uint8_t>(probe + 1));
        } else {
            query_status(rdram, ctx);
            sb(rdram, probe_counter, 0);
        }
    }
    call(rdram, ctx, func_800304D0, si_access_lock);
    fill_pad_states(rdram, previous);
}

// PortEnableMask = the low byte of a0.
void func_800049E8(std::uint8_t* rdram, GuestContext* ctx) {
    sb(rdram, enable_mask, static_cast<std::uint8_t>(reg32(ctx->r4)));
}

// Takes the access lock, waiting until the pending controller read is over; v0 = the lock queue.
void func_800049F4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, receive_message_shim, si_access_lock, 0, 1);
    sb(rdram, si_lock_held, 1);
    set_result32(ctx, si_access_lock);
}

// Releases the access lock by starting a controller read, whose completion returns the lock's
// message; v0 = the result of the read start.
void func_80004A38(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::uint32_t result = call(rdram, ctx, func_800304D0, si_access_lock);
    sb(rdram, si_lock_held, 0);
    set_result32(ctx, result);
}

// Probes port a0 for a rumble pak: its bit of RumblePakBits is set again only when the port is
// present, has an accessory connector and the motor initialisation succeeds. A pak that was not
// there before gets a rumble off request first.
void func_80004A64(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t p = port_of(reg32(ctx->r4));
    const std::uint32_t bit = bit_of(p);
    const std::uint32_t before = lbu(rdram, rumble_pak_bits);
    sb(rdram, rumble_pak_bits, static_cast<std::uint8_t>(before & ~bit));
    if ((lbu(rdram, present_bits) & bit) == 0 ||
        (lhu(rdram, controller_status_records + status_size * static_cast<std::uint32_t>(p)) & status_type_accessory) ==
            0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    if (call(rdram, ctx, func_800347D4, si_access_lock, record_of(p), static_cast<std::uint32_t>(p)) != 0) {
        return;
    }
    if ((before & bit) == 0) {
        call(rdram, ctx, func_80004B74, static_cast<std::uint32_t>(p));
    }
    sb(rdram, rumble_pak_bits, static_cast<std::uint8_t>(lbu(rdram, rumble_pak_bits) | bit));
}

// Rumble on request for port a0: a request byte of 0 becomes 1. v0 = 1.
void func_80004B44(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t p = port_of(reg32(ctx->r4));
    if (lbu(rdram, at(rumble_request, p)) == 0) {
        sb(rdram, at(rumble_request, p), 1);
    }
    set_result32(ctx, 1);
}

// Rumble off request for port a0: a request byte of 1 becomes 0 and the timer -1 (motor off
// pending); otherwise nothing changes.
void func_80004B74(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t p = port_of(reg32(ctx->r4));
    if (lbu(rdram, at(rumble_request, p)) == 1) {
        sb(rdram, at(rumble_request, p), 0);
        set_timer(rdram, p, -1);
    }
}

// All four ports: request 0, re-init flag = the low byte of a0, timer -1.
void func_80004BB4(std::uint8_t* rdram, GuestContext* ctx) {
    const auto reinit = static_cast<std::uint8_t>(reg32(ctx->r4));
    for (std::int32_t p = 0; p < static_cast<std::int32_t>(port_count); ++p) {
        sb(rdram, at(rumble_request, p), 0);
        sb(rdram, at(rumble_reinit, p), reinit);
        set_timer(rdram, p, -1);
    }
}

// Calls each Controller Pak file-system routine once with all arguments zero. Nothing in the game
// calls it.
void func_80004BF8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    for (const NativeFunction routine : pak_routines) {
        for (int i = 4; i < 8; ++i) {
            set_stack_arg(rdram, ctx, i, 0);
        }
        call(rdram, ctx, routine);
    }
}
