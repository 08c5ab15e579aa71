// Fixed guest addresses of the controller reads, rumble and the SI access lock: the lock queue,
// the per-port status and accessory records, the rumble state, PadState and the button bits.
#pragma once

#include "tvn2/frame_system.h"
#include "tvn2/guest_record.h"

#include <cstdint>

namespace tvn2::controllers {

inline constexpr std::uint32_t port_count = 4u;

// --- Main-segment data (zero at boot) ------------------------------------------------------------
// The raw samples at controller_raw_data are ControllerRawData records (tvn2::raw_data, sdk.h).
inline constexpr std::uint32_t si_access_lock = 0x80057008u; // one-message queue, SI event message 0
inline constexpr std::uint32_t si_lock_buffer = 0x80057020u;
inline constexpr std::uint32_t status_size = 4u;
inline constexpr std::uint32_t status_type_accessory = 0x0004u; // type bit: an accessory connector
inline constexpr std::uint32_t accessory_record_size = 104u;
inline constexpr std::uint32_t present_bits = 0x800571D8u;    // u8, bit p: port p counts as connected
inline constexpr std::uint32_t enable_mask = 0x800571D9u;     // u8, bit p: the game wants port p
inline constexpr std::uint32_t si_lock_held = 0x800571DAu;    // u8, 1 while the lock is taken
inline constexpr std::uint32_t rumble_pak_bits = 0x800571DBu; // u8, bit p: a rumble pak answered
inline constexpr std::uint32_t rumble_request = 0x800571DCu;  // 4 x u8: 1 wants the motor running
inline constexpr std::uint32_t rumble_reinit = 0x800571E0u;   // 4 x u8: 1 initialises before motor off
inline constexpr std::uint32_t rumble_timer = 0x800571E4u;    // 4 x s8: 0 idle, >0 running, <0 off pending
inline constexpr std::uint32_t pad_state = 0x8009B150u;       // 4 x PadState
struct PadState;                                              // a port's buttons and stick, 12 bytes
namespace pad {                                               // PadState, 12 bytes
inline constexpr Field<PadState, 4> status_entry{0x0u};       // address of the port's status entry
inline constexpr Field<PadState, 2> held{0x4u};
inline constexpr Field<PadState, 2> pressed{0x6u};
inline constexpr Field<PadState, 2> released{0x8u};
// The front end's copy of the record (FrontEndPadCopy) keeps its pressed or auto-repeated
// buttons in the word of the released ones.
inline constexpr auto fire = released;
inline constexpr Field<PadState, 1> stick_x{0xAu}; // s8
inline constexpr Field<PadState, 1> stick_y{0xBu}; // s8
inline constexpr std::uint32_t size = 12u;
} // namespace pad

// Port `port`'s PadState (0-3).
constexpr RecordAt<PadState> pad_state_of(std::uint32_t port) {
    return RecordAt<PadState>{pad_state + pad::size * port};
}

// The controller's button bits, as the sample word, PadState and every copy of it hold them,
// and the masks their readers test. The front end (frontend::shell::button) and the computer
// players (play::ai::pad) read them under these names.
namespace button {
inline constexpr std::uint16_t a = 0x8000u, b = 0x4000u, z = 0x2000u, start = 0x1000u;
inline constexpr std::uint16_t d_up = 0x0800u, d_down = 0x0400u, d_left = 0x0200u, d_right = 0x0100u;
inline constexpr std::uint16_t l = 0x0020u, r = 0x0010u;
inline constexpr std::uint16_t c_up = 0x0008u, c_down = 0x0004u, c_left = 0x0002u, c_right = 0x0001u;
// The D-pad directions by their short names, and the masks the computer players press.
inline constexpr std::uint16_t up = d_up, down = d_down, left = d_left, right = d_right;
inline constexpr std::uint16_t all_directions = up | down | left | right;
inline constexpr std::uint16_t c_buttons = c_up | c_down | c_left | c_right;
inline constexpr std::uint16_t ab = a | b;
// The front end's confirm: A, B or Start newly pressed (0xD000); the lists also take C-left.
inline constexpr std::uint16_t confirm = a | b | start;
inline constexpr std::uint16_t confirm_or_c_left = confirm | c_left;
} // namespace button

// --- Initialised data (0 until set) --------------------------------------------------------------
using tvn2::reset_pending_flag;                             // s16, set by the frame thread
inline constexpr std::uint32_t probe_counter = 0x8003C8D0u; // s8: next port probed, 4 = status query

// --- The SI event and the motor answer that asks for a retry -------------------------------------
inline constexpr std::uint32_t si_event = 5u;
inline constexpr std::uint32_t motor_check_failed = 4u;

} // namespace tvn2::controllers
