// Fixed guest addresses of the controller reads, rumble and the SI access lock: the raw samples,
// the lock queue, the per-port status and accessory records, the rumble state and PadState.
#pragma once

#include "tvn2/frame_system.h"

#include <cstdint>

namespace tvn2::controllers {

inline constexpr std::uint32_t port_count = 4u;

// --- Main-segment data (zero at boot) ------------------------------------------------------------
namespace raw {                                // one sample
inline constexpr std::uint32_t buttons = 0x0u; // u16
inline constexpr std::uint32_t stick_x = 0x2u; // s8
inline constexpr std::uint32_t stick_y = 0x3u; // s8
inline constexpr std::uint32_t error = 0x4u;   // u8, non-zero: no answer
inline constexpr std::uint32_t size = 6u;
} // namespace raw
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
namespace pad {                                               // PadState, 12 bytes
inline constexpr std::uint32_t status_entry = 0x0u;           // u32 address of the port's status entry
inline constexpr std::uint32_t held = 0x4u;                   // u16
inline constexpr std::uint32_t pressed = 0x6u;                // u16
inline constexpr std::uint32_t released = 0x8u;               // u16
inline constexpr std::uint32_t stick_x = 0xAu;                // s8
inline constexpr std::uint32_t stick_y = 0xBu;                // s8
inline constexpr std::uint32_t size = 12u;
} // namespace pad

// --- Initialised data (0 until set) --------------------------------------------------------------
using tvn2::reset_pending_flag;                             // s16, set by the frame thread
inline constexpr std::uint32_t probe_counter = 0x8003C8D0u; // s8: next port probed, 4 = status query

// --- The SI event and the motor answer that asks for a retry -------------------------------------
inline constexpr std::uint32_t si_event = 5u;
inline constexpr std::uint32_t motor_check_failed = 4u;

} // namespace tvn2::controllers
