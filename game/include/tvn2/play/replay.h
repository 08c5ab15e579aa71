// Fixed guest addresses of the replay recorder of the 3D play overlay: MatchFlags, the
// ReplayRecord, the per-slot ring buffers of 600 recorded frames and the effect-element buffer,
// the recorder's tables and scale constants (game data loaded with the overlay), and the
// engine routines that playback reaches through the function lookup.
#pragma once

#include <cstdint>

namespace tvn2::play::replay {

inline constexpr std::uint32_t match_flags = 0x80174EF4u; // u32 MatchFlags
namespace flag {
inline constexpr std::uint32_t requested = 0x00000001u;
inline constexpr std::uint32_t running = 0x00000002u;
inline constexpr std::uint32_t stopped = 0x00000004u;
inline constexpr std::uint32_t first_frame = 0x00000008u;
inline constexpr std::uint32_t whole_action = 0x00000100u;
inline constexpr std::uint32_t new_frame = 0x00020000u;
} // namespace flag

// ReplayRecord (11 words).
inline constexpr std::uint32_t record = 0x8016BE50u;
namespace record_field {
inline constexpr std::uint32_t featured = 0x00;    // s32 slot
inline constexpr std::uint32_t other = 0x04;       // s32 slot
inline constexpr std::uint32_t write = 0x08;       // s32 W, 0-599
inline constexpr std::uint32_t plays = 0x0C;       // s32, 9999 endless
inline constexpr std::uint32_t offset = 0x10;      // s32 recorded frames, negative
inline constexpr std::uint32_t start = 0x14;       // s32 index
inline constexpr std::uint32_t read = 0x18;        // s32 index
inline constexpr std::uint32_t end = 0x1C;         // s32 index
inline constexpr std::uint32_t camera = 0x20;      // s32 camera request of the playback
inline constexpr std::uint32_t frame_rate = 0x24;  // s32 display frames per recorded frame
inline constexpr std::uint32_t frame_count = 0x28; // s32 display frame counter
} // namespace record_field
inline constexpr std::int32_t endless_plays = 9999;
inline constexpr std::int32_t frames = 600;

// ReplayBuffer: 600 entries of 12 bytes per slot.
inline constexpr std::uint32_t buffer = 0x8015DD50u;
inline constexpr std::uint32_t slot_stride = 7200u;
inline constexpr std::uint32_t entry_size = 12u;
namespace entry_field {
inline constexpr std::uint32_t x = 0x0;         // s16 scaled
inline constexpr std::uint32_t z = 0x2;         // s16 scaled
inline constexpr std::uint32_t y = 0x4;         // s16 scaled
inline constexpr std::uint32_t heading = 0x6;   // s16
inline constexpr std::uint32_t animation = 0x8; // s16, -1 slot not in use
inline constexpr std::uint32_t frame = 0xA;     // u16 bits 0-9 frame, 0x8000 option 2/3, 0x4000 option 6
} // namespace entry_field
constexpr std::uint32_t entry(std::uint32_t slot, std::uint32_t index) {
    return buffer + slot_stride * slot + entry_size * index;
}

inline constexpr std::uint32_t effect_buffer = 0x80164DD0u; // 600 x 48 bytes
inline constexpr std::uint32_t effect_entry_size = 48u;

// Game data of the overlay.
inline constexpr std::uint32_t trigger_masks = 0x801543BCu; // u32 per slot
inline constexpr std::uint32_t camera_table = 0x801543CCu;  // u16 per slot
inline constexpr std::uint32_t restart_masks = 0x801543D4u; // u32 per slot
inline constexpr std::uint32_t c30 = 0x80157A98u;           // recording scale
inline constexpr std::uint32_t c31 = 0x80157AC0u;           // playback scale of positions
inline constexpr std::uint32_t c32 = 0x80157AC8u;           // playback scale of effect positions
inline constexpr std::uint32_t c33 = 0x80157AD0u;           // playback scale of effect angles

// Words of other subjects read here.

// Engine routines reached through the function lookup.
namespace routine {
inline constexpr std::uint32_t show_model = 0x800159A8u; // (slot, 1 show / 0 hide)
} // namespace routine

} // namespace tvn2::play::replay
