// Fixed guest addresses of the controller reads, rumble and the SI access lock: the raw samples,
// the lock queue, the per-port status and accessory records, the rumble state and PadState, and
// the SDK's controller and motor routines they call (through the function lookup until the SDK
// code is translated).
#pragma once

#include <cstdint>

namespace tvn2::controllers {

inline constexpr std::uint32_t port_count = 4u;

// --- Main-segment data (zero at boot) ------------------------------------------------------------
inline constexpr std::uint32_t raw_data = 0x80056FF0u; // 4 x 6-byte samples
namespace raw {                                        // one sample
inline constexpr std::uint32_t buttons = 0x0u;         // u16
inline constexpr std::uint32_t stick_x = 0x2u;         // s8
inline constexpr std::uint32_t stick_y = 0x3u;         // s8
inline constexpr std::uint32_t error = 0x4u;           // u8, non-zero: no answer
inline constexpr std::uint32_t size = 6u;
} // namespace raw
inline constexpr std::uint32_t si_access_lock = 0x80057008u; // one-message queue, SI event message 0
inline constexpr std::uint32_t si_lock_buffer = 0x80057020u;
inline constexpr std::uint32_t status = 0x80057028u; // 4 x 4 bytes: u16 type, u8 status, u8 error
inline constexpr std::uint32_t status_size = 4u;
inline constexpr std::uint32_t status_type_accessory = 0x0004u; // type bit: an accessory connector
inline constexpr std::uint32_t accessory_records = 0x80057038u; // 4 x 104 bytes, used by the SDK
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
inline constexpr std::uint32_t reset_pending_flag = 0x8003C8B2u; // s16, set by the frame thread
inline constexpr std::uint32_t probe_counter = 0x8003C8D0u;      // s8: next port probed, 4 = status query

// --- The SI event and the motor answer that asks for a retry -------------------------------------
inline constexpr std::uint32_t si_event = 5u;
inline constexpr std::uint32_t motor_check_failed = 4u;

// --- SDK routines --------------------------------------------------------------------------------
namespace sdk {
inline constexpr std::uint32_t status_query_start = 0x80030430u; // (queue) -> result
inline constexpr std::uint32_t status_fetch = 0x800304B0u;       // (4 status entries)
inline constexpr std::uint32_t read_start = 0x800304D0u;         // (queue) -> result
inline constexpr std::uint32_t read_fetch = 0x80030558u;         // (4 samples)
inline constexpr std::uint32_t set_port_count = 0x800309C0u;     // (count) -> 0
inline constexpr std::uint32_t motor_command = 0x80034690u;      // (accessory record, 1 on / 0 off) -> 0 ok
inline constexpr std::uint32_t motor_init = 0x800347D4u;         // (queue, accessory record, port) -> 0 ok
// The Controller Pak file-system entry points, in the order the pak routine calls them.
inline constexpr std::uint32_t pak_routines[] = {0x80034A20u, 0x80034E50u, 0x800354B0u, 0x80035650u, 0x80035AF0u,
                                                 0x80035D00u, 0x80035C00u, 0x80035FD0u, 0x80035070u, 0x8002BBF0u};
} // namespace sdk

} // namespace tvn2::controllers
