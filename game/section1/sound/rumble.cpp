// Main segment: rumble pulse requests. A request names a port, a pulse count and on and off
// times in frames; the step routine, called once a frame by the 3D play mode, turns each port's
// motor on and off through the controller routines and re-arms the looped sound.
//
// A request for a port outside 0..3 (a participant without a controller has port -1) is
// dropped, so no record outside the four is written.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/match_records.h"
#include "tvn2/sound_effects.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::sfx;

namespace {

constexpr std::uint32_t ports = 4;

std::uint32_t request_of(std::uint32_t p) {
    return rumble_requests + 4u * p;
}

} // namespace

// Mode set-up: clears the four requests and each port's enable and variant bytes.
void func_800171DC(std::uint8_t* rdram, GuestContext* /*ctx*/) {
    for (std::uint32_t p = 0; p < ports; ++p) {
        sw(rdram, request_of(p), 0);
        sb(rdram, tvn2::play::match::pad_controlled + p, 0);
        sb(rdram, rumble_variant + p, 0);
    }
}

// Mode teardown: clears each request and stops its motor.
void func_80017244(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    for (std::uint32_t p = 0; p < ports; ++p) {
        sw(rdram, request_of(p), 0);
        call(rdram, ctx, func_80004B74, p);
    }
}

// Once a frame (a0 suspend, s16): 0 steps every port's pulses and re-arms the looped sound; a
// non-zero value holds them, resetting all motors when it changes.
void func_800172BC(std::uint8_t* rdram, GuestContext* ctx) {
    const auto suspend = static_cast<std::int16_t>(reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    if (suspend != 0) {
        if (suspend != lh(rdram, rumble_suspend)) {
            call(rdram, ctx, func_80004BB4, 1);
        }
    } else {
        for (std::uint32_t p = 0; p < ports; ++p) {
            const std::uint32_t r = request_of(p);
            const std::uint32_t pattern = lbu(rdram, r + 0);
            if ((pattern & 0x7Fu) == 0) {
                continue;
            }
            const auto countdown = static_cast<std::int8_t>(lbu(rdram, r + 3));
            if (countdown > 0) {
                sb(rdram, r + 3, static_cast<std::uint8_t>(countdown - 1));
            } else if ((pattern & 0x80u) == 0) {
                sb(rdram, r + 0, static_cast<std::uint8_t>(pattern | 0x80u));
                sb(rdram, r + 3, lbu(rdram, r + 1));
                call(rdram, ctx, func_80004B44, p);
            } else {
                sb(rdram, r + 0, static_cast<std::uint8_t>((pattern & 0x7Fu) - 1));
                sb(rdram, r + 3, lbu(rdram, r + 2));
                call(rdram, ctx, func_80004B74, p);
            }
        }
        if (lw(rdram, looped_handle) == 0) {
            sw(rdram, looped_handle, call(rdram, ctx, func_80003944, looped_sound));
            guestos::fill_guest(rdram, guestos::sign_extend_addr(id_handles), 0, id_count * 4u);
        }
    }
    sh(rdram, rumble_suspend, static_cast<std::uint16_t>(suspend));
}

// Rumble request (a0 port, signed byte; a1 pulses, a2 on frames, a3 off frames). With the
// port's variant byte set, more than one pulse gains a pulse and a frame on and off, and one
// pulse or none becomes pulses | 2.
void func_8001743C(std::uint8_t* rdram, GuestContext* ctx) {
    const auto port = static_cast<std::int8_t>(reg32(ctx->r4));
    if (port < 0 || port >= static_cast<std::int8_t>(ports)) {
        return;
    }
    const auto p = static_cast<std::uint32_t>(port);
    const std::uint32_t n = reg32(ctx->r5) & 0x7Fu;
    std::uint32_t on = reg32(ctx->r6);
    std::uint32_t off = reg32(ctx->r7);
    std::uint32_t pattern = n;
    if (lbu(rdram, rumble_variant + p) != 0) {
        if (n > 1) {
            pattern = n + 1;
            on += 1;
            off += 1;
        } else {
            pattern = n | 2u;
        }
    }
    const std::uint32_t r = request_of(p);
    sb(rdram, r + 0, static_cast<std::uint8_t>(pattern));
    sb(rdram, r + 1, static_cast<std::uint8_t>(on));
    sb(rdram, r + 2, static_cast<std::uint8_t>(off));
    sb(rdram, r + 3, 0);
}
