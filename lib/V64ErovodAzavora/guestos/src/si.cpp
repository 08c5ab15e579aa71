// The joybus walk over a PIF RAM block, controller states from the input callbacks, the stick
// mapping and the controller initialisation.
#include "guestos/si.h"

#include "guestos/callbacks.h"
#include "guestos/events.h"
#include "guestos/guest_memory.h"
#include "platform/clock.h"
#include "platform/switches.h"
#include "si_internal.h"
#include "switches.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace guestos {
namespace {

// Answers a game's controller traffic from the host's input callbacks. controller_init opens the
// ports and reports which hold a device; pif_ram_transfer then moves a command block between guest
// memory and a host copy, refreshes the controller states and walks the block command by command.
// The host copy outlives the transfer, because a read-back walks the commands that an earlier
// write left there. Accessory commands run on the write pass alone, while controller reads are
// answered on both passes. The shared state here has no lock of its own.
constexpr int num_ports = 4;
constexpr std::uint8_t error_no_device = 8;
constexpr std::uint8_t no_device_bit = 0x80;

struct ControllerState {
    std::uint16_t buttons = 0;
    std::int8_t stick_x = 0;
    std::int8_t stick_y = 0;
    std::uint8_t error = 0;
};

std::array<std::uint8_t, pif_ram_size> pif_ram{};
std::array<ControllerState, num_ports> controllers{};
int port_count = 0;
// Time of each channel's last printed line; 0 means that nothing has been printed yet, so the
// first input is logged at once.
std::array<std::int64_t, num_ports> last_input_log_ns{};

bool input_log_enabled() {
    static const bool enabled = [] {
        const char* v = platform::switch_value(switches::input_log);
        return v != nullptr && v[0] == '1';
    }();
    return enabled;
}

void fill_controller_states() {
    const InputCallbackTable& in = input_callbacks();
    if (in.poll_input != nullptr) {
        in.poll_input();
    }
    // port_count stays 0 until controller_init has run, so before that no port is queried and the
    // states keep their zero defaults.
    for (int port = 0; port < port_count; ++port) {
        ControllerState& c = controllers[port];
        std::uint16_t buttons = 0;
        float x = 0.0f, y = 0.0f;
        if (in.get_input != nullptr && in.get_input(port, &buttons, &x, &y)) {
            const StickBytes stick = map_stick(x, y);
            c = ControllerState{buttons, stick.x, stick.y, 0};
        } else {
            // A missing or failing callback clears buttons and stick too, so no input from an
            // earlier poll stays held down.
            c = ControllerState{0, 0, 0, error_no_device};
        }
    }
}

void log_read(int channel, const std::uint8_t* answer) {
    // An idle controller, with four zero answer bytes, prints nothing and leaves the half-second
    // limit untouched.
    if (!input_log_enabled() || (answer[0] | answer[1] | answer[2] | answer[3]) == 0) {
        return;
    }
    const std::int64_t now = platform::current_clock().now_ns();
    if (last_input_log_ns[channel] != 0 && now - last_input_log_ns[channel] < 500'000'000) {
        return;
    }
    last_input_log_ns[channel] = now;
    std::fprintf(stderr, "[jtn][input] ch%d buttons=%04X stick=(%d,%d)\n", channel, (answer[0] << 8) | answer[1],
                 static_cast<std::int8_t>(answer[2]), static_cast<std::int8_t>(answer[3]));
}

// Serves one command; false when the command or its condition calls for "no device".
bool serve(std::array<std::uint8_t, pif_ram_size>& b, int channel, std::size_t pos, std::uint8_t t, std::uint8_t r,
           bool reads_only) {
    // A command lies at pos as send size t, receive size r, t sent bytes starting with the command
    // byte, then r answer bytes. With t = 1 and pos = 0 the command is b[2] and the answer starts
    // at b[3].
    const std::uint8_t command = b[pos + 2];
    std::uint8_t* answer = &b[pos + 2 + t];
    switch (command) {
    case 0x00:
    case 0xFF:
        // A receive size too small for the answer still counts as served; nothing is written, so
        // the next command's bytes stay intact.
        if (r > 2) {
            answer[0] = 0x05;
            answer[1] = 0x00;
            answer[2] = channel == 0 ? 0x01 : 0x00;
        }
        return true;
    case 0x01:
        if (r > 3) {
            const ControllerState& c = controllers[channel];
            answer[0] = static_cast<std::uint8_t>(c.buttons >> 8);
            answer[1] = static_cast<std::uint8_t>(c.buttons);
            answer[2] = static_cast<std::uint8_t>(c.stick_x);
            answer[3] = static_cast<std::uint8_t>(c.stick_y);
            log_read(channel, answer);
        }
        return true;
    default: break;
    }
    // On a read-back the accessory answers already stand in the block from the write pass. Running
    // the commands again would repeat a pak write.
    if (reads_only) {
        return true;
    }
    // The sizes cover the command byte and two address bytes going out, and 32 data bytes plus
    // their check byte coming back.
    if (command == 0x02 && channel == 0 && t > 2 && r > 32) {
        // The low five bits are check bits, not address: 0x8001 becomes 0x8000, the start of a
        // 32-byte block.
        const auto address = static_cast<std::uint16_t>(((b[pos + 3] << 8) | b[pos + 4]) & ~0x1F);
        detail::accessory_read(address, answer);
        answer[32] = pak_data_crc(answer);
        return true;
    }
    // 35 sent bytes are the command, two address bytes and 32 data bytes; the one answer byte is
    // the checksum of the data received.
    if (command == 0x03 && channel == 0 && t >= 35 && r > 0) {
        const auto address = static_cast<std::uint16_t>(((b[pos + 3] << 8) | b[pos + 4]) & ~0x1F);
        detail::accessory_write(address, &b[pos + 5]);
        answer[0] = pak_data_crc(&b[pos + 5]);
        return true;
    }
    return false;
}

} // namespace

StickBytes map_stick(float x, float y) {
    // Capping the length at 1 keeps a square host range usable: (1, 1) has length 1.41 and counts
    // as a full diagonal push.
    const float magnitude = std::fmin(1.0f, std::sqrt(x * x + y * y));
    const float angle = std::atan2(y, x);
    // atan2 can be negative, so a full turn is added before the angle is folded into one quadrant
    // and then mirrored into 0 to 45 degrees, measured from the nearest axis.
    float d = std::fmod(angle + 6.2831855f, 1.5707964f);
    if (d > 0.7853982f) {
        d = 1.5707964f - d;
    }
    // The distance to a straight edge in direction d, which gives an octagonal range: about 82
    // along an axis and 98.4 on a diagonal, or 69 per component after truncation. Both fit a
    // signed byte. A centred stick has magnitude 0 and yields (0, 0).
    const float reach = 80.7239f / std::sin(3.1415927f - d - 1.3941457f) * magnitude;
    return {static_cast<std::int8_t>(std::cos(angle) * reach), static_cast<std::int8_t>(std::sin(angle) * reach)};
}

void run_joybus_block(std::array<std::uint8_t, pif_ram_size>& b, bool reads_only) {
    std::size_t pos = 0;
    int channel = 0;
    // The bound keeps the receive size at pos + 1 inside the block when no end marker comes.
    while (pos <= 62 && channel < num_ports) {
        const std::uint8_t t = b[pos];
        if (t == 0x00) {
            ++channel;
            ++pos;
            continue;
        }
        if (t == 0xFE) {
            break;
        }
        if (t > 0x3F) {
            ++pos; // padding
            continue;
        }
        // The mask drops the no-device flag that an earlier walk may have set: 0x84 still means
        // four answer bytes, so the walk stays in step.
        const std::uint8_t r = b[pos + 1] & 0x3F;
        if (pos + 2 + t + r > pif_ram_size) {
            break;
        }
        bool served;
        // Channel 0 is served even when its callback gave no input; its state is then zero, so a
        // read reports no buttons and a centred stick.
        if (channel != 0 && controllers[channel].error != 0) {
            served = false;
        } else {
            served = serve(b, channel, pos, t, r, reads_only);
        }
        if (!served) {
            b[pos + 1] |= no_device_bit;
        }
        pos += t + r + 2;
        ++channel;
    }
}

void pif_ram_transfer(std::uint8_t* rdram, std::uint32_t direction, std::uint32_t block_vram) {
    const std::int64_t addr = sign_extend_addr(block_vram);
    if (!guest_range_ok(addr, pif_ram_size)) {
        std::fprintf(stderr, "[jtn][si] ignoring PIF RAM block outside guest memory at 0x%08X\n", block_vram);
    } else if (direction == 1) {
        copy_from_guest(rdram, addr, pif_ram.data(), pif_ram_size);
        fill_controller_states();
        run_joybus_block(pif_ram, false);
    } else {
        fill_controller_states();
        run_joybus_block(pif_ram, true);
        copy_to_guest(rdram, addr, pif_ram.data(), pif_ram_size);
    }
    // Sent for a rejected block as well, so that a game thread waiting for the completion is not
    // left blocked.
    send_si_message();
}

void controller_init(std::uint8_t* rdram, std::uint32_t pattern_vram, std::uint32_t status_vram) {
    port_count = num_ports;
    std::uint8_t pattern = 0;
    const std::int64_t records = sign_extend_addr(status_vram);
    // The record's first field is a 16-bit store, hence the even address. A bad address skips the
    // records but still lets the pattern be built.
    const bool records_ok = (status_vram & 1) == 0 && guest_range_ok(records, 4 * num_ports);
    if (!records_ok) {
        std::fprintf(stderr, "[jtn][si] controller status records outside guest memory at 0x%08X\n", status_vram);
    }
    const auto info = input_callbacks().get_connected_device_info;
    for (int port = 0; port < num_ports; ++port) {
        const std::int64_t rec = records + 4 * port;
        ConnectedDeviceInfo device{};
        if (info != nullptr) {
            device = info(port);
        }
        if (device.device_kind != 0) {
            // One bit per port: devices on ports 0 and 2 give 0b101.
            pattern |= static_cast<std::uint8_t>(1u << port);
        }
        if (!records_ok) {
            continue;
        }
        if (device.device_kind != 0) {
            store_u16(rdram, rec, device.device_kind == 1 ? 5 : 0);
            store_u8(rdram, rec + 2, device.accessory_present != 0 ? 1 : 0);
            store_u8(rdram, rec + 3, 0);
        } else {
            // Only the error byte is written for an empty port; the other three bytes of its
            // record keep what the game had there.
            store_u8(rdram, rec + 3, error_no_device);
        }
    }
    const std::int64_t pattern_addr = sign_extend_addr(pattern_vram);
    if (guest_range_ok(pattern_addr, 1)) {
        store_u8(rdram, pattern_addr, pattern);
    }
}

void reset_si_state() {
    pif_ram = {};
    controllers = {};
    port_count = 0;
    last_input_log_ns = {};
    detail::reset_pak_state();
}

} // namespace guestos
