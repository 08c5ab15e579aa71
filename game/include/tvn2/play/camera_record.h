// Fixed guest addresses of the 3D play mode's camera: CameraRecord, the ParticipantPoints, the
// ViewRecords, CameraRequest and the camera step's words, the main-segment model records the
// camera reads, the overlay constants of the camera step and the group camera, and the mode
// steps reached through the function lookup.
#pragma once

#include "guestos/guest_context.h"
#include "tvn2/engine.h"
#include "tvn2/sound_effects.h"

#include <cstdint>

namespace tvn2::play::camera {

// CameraRecord (0x80 bytes). Smoothed, goal and last-output points are in the camera frame
// (the output frame with z negated).
inline constexpr std::uint32_t record = 0x8015D8E4u;
namespace field {
inline constexpr std::uint32_t eye = 0x00;        // 3 x f32 output
inline constexpr std::uint32_t target = 0x0C;     // 3 x f32 output
inline constexpr std::uint32_t light = 0x18;      // 3 x f32
inline constexpr std::uint32_t roll_goal = 0x24;  // f32
inline constexpr std::uint32_t roll = 0x28;       // f32
inline constexpr std::uint32_t zoom = 0x2C;       // f32
inline constexpr std::uint32_t smooth_eye = 0x30; // 3 x f32
inline constexpr std::uint32_t smooth_target = 0x3C;
inline constexpr std::uint32_t goal_eye = 0x48;
inline constexpr std::uint32_t goal_target = 0x54;
inline constexpr std::uint32_t last_eye = 0x64;
inline constexpr std::uint32_t last_target = 0x70;
inline constexpr std::uint32_t track = 0x7C;    // s16 participant music track, -1 none
inline constexpr std::uint32_t track_id = 0x7E; // s16
} // namespace field

inline constexpr std::uint32_t points = 0x8015D7B0u; // ParticipantPoint x4, 20 bytes: x, y, z, heading, word
inline constexpr std::uint32_t point_size = 20u;
constexpr std::uint32_t point(std::uint32_t i) {
    return points + point_size * i;
}
inline constexpr std::uint32_t view_records = 0x8015D7A0u; // 2 x 8 bytes
inline constexpr std::uint32_t view_index = 0x801520F4u;   // s32 0 or 1
inline constexpr std::uint32_t frame_counter = 0x801520F8u;
inline constexpr std::uint32_t request_seen = 0x801520FCu;      // s16
inline constexpr std::uint32_t request = 0x8016C012u;           // u16 CameraRequest
inline constexpr std::uint32_t sequence_ran = 0x8015D790u;      // s16
inline constexpr std::uint32_t participant_count = 0x8015D800u; // s16
inline constexpr std::uint32_t character_words = 0x800A44D0u;   // s16 per slot
inline constexpr std::uint32_t light_colour = 0x801520F0u;      // u8 x2

// Main-segment model records (2480 bytes per participant).
inline constexpr std::uint32_t model_record_size = 2480u;
constexpr std::uint32_t model(std::uint32_t i) {
    return tvn2::sfx::model_records + model_record_size * i;
}
namespace model_field {
inline constexpr std::uint32_t height_offset = 0x00; // f32
inline constexpr std::uint32_t lean = 0x04;          // f32
inline constexpr std::uint32_t facing = 0x68;        // f32
inline constexpr std::uint32_t position = 0xC0;      // 3 x f32
} // namespace model_field

inline constexpr std::uint32_t actor_record_size = 5500u;
constexpr std::uint32_t actor_record(std::uint32_t i) {
    return tvn2::actor_records + actor_record_size * i;
}

// Camera-step constants (doubles).
inline constexpr std::uint32_t k_roll_radians = 0x801548E0u;
inline constexpr std::uint32_t k_model_threshold = 0x801548E8u;
inline constexpr std::uint32_t k_roll_easing = 0x801548F0u;

// Group-camera constants (doubles).
namespace group {
inline constexpr std::uint32_t k_centre = 0x801548F8u, k_spread_x = 0x80154900u, k_spread = 0x80154908u,
                               k_overview_spread = 0x80154910u, k_overview_depth = 0x80154918u,
                               k_zoom_easing = 0x80154920u, k_depth_limits = 0x80154928u, // + 8 x slot
    k_front_row = 0x80154948u, k_depth_factor = 0x80154950u, k_easing = 0x80154958u;      // + 8 x value
} // namespace group

// Pair camera: shot state in the overlay data and BSS, and its constants (doubles, named by the
// low three hex digits of their addresses).
namespace pair {
inline constexpr std::uint32_t shot_number = 0x80152100u;  // s16: 0 none, 1-18 fixed, 19 settled free
inline constexpr std::uint32_t shot_active = 0x80152102u;  // s16
inline constexpr std::uint32_t last_random = 0x801520FEu;  // s16 last 7-11 random pick
inline constexpr std::uint32_t shot_frames = 0x8015D792u;  // s16
inline constexpr std::uint32_t shot13_angle = 0x8015D794u; // f32 radians
inline constexpr std::uint32_t frame_size = 0x70u;
inline constexpr std::uint32_t saved_request = 0x16u; // s16 in the shared frame
inline constexpr std::uint32_t shot_table = 0x801549E0u;
constexpr std::uint32_t k(std::uint32_t low) {
    return 0x80154000u + low;
}
} // namespace pair

// Sequence camera: its state in the overlay data and BSS, its tables and its constants (doubles,
// named by the low three hex digits of their addresses).
namespace sequence {
inline constexpr std::uint32_t kind = 0x80152128u;            // s16 request kind of the running sequence
inline constexpr std::uint32_t shot_number = 0x8015212Au;     // s16 20-36
inline constexpr std::uint32_t tall_flag = 0x8015212Cu;       // s16 shots 31 and 32
inline constexpr std::uint32_t rotation = 0x8015212Eu;        // s16 0-3
inline constexpr std::uint32_t angle = 0x8015D798u;           // f32 radians
inline constexpr std::uint32_t distances = 0x80152048u;       // s16 per shot number
inline constexpr std::uint32_t heights = 0x8015206Cu;         // s16 per shot number
inline constexpr std::uint32_t quarter_bytes = 0x80152124u;   // u8 per rotation index
inline constexpr std::uint32_t rotation_angles = 0x80152104u; // f32 per rotation index
inline constexpr std::uint32_t roll_goals = 0x80152114u;      // 3 x f32
inline constexpr std::uint32_t side_angles = 0x801520B8u;     // f32 per participant index
inline constexpr std::uint32_t side_offsets = 0x801520C8u;    // s16
inline constexpr std::uint32_t spot_angles = 0x801520D0u;     // f32
inline constexpr std::uint32_t spot_x = 0x801520E0u;          // s16
inline constexpr std::uint32_t spot_z = 0x801520E8u;          // s16
inline constexpr std::uint32_t frame_size = 0x60u;
inline constexpr std::uint32_t shot_table = 0x80154B18u;
constexpr std::uint32_t k(std::uint32_t low) {
    return 0x80154000u + low;
}
} // namespace sequence

// The match flow's participant-state mask, reached through the function lookup.
namespace routine {
inline constexpr std::uint32_t camera_mask = 0x801284C8u; // v0 mask of the four slots
} // namespace routine

// Steps of one angle reduction of the pair and sequence cameras: the range constants are ROM data,
// and a range of 0 or below must not hold the loop forever (a view angle needs one or two steps).
inline constexpr int angle_step_limit = 64;

// Eases the six smoothed values (eye, then target) toward `goals` by the six double factors from
// `factors` on (a step smaller than its factor arrives), or takes the goals when `cut`; keeps the
// result as the last values and hands it out as eye and target with z negated.
void ease_and_output(std::uint8_t* rdram, const float goals[6], bool cut, std::uint32_t factors);

} // namespace tvn2::play::camera

namespace tvn2::play {

// Shared code of the pair camera, entered on the frame of func_800F11A4 with the registers its
// callers leave (see pair_camera.cpp): the reduction of the current view angle, and of the wanted
// view angle before the swing, goals and easing.
void camera_angle_wrap_tail(std::uint8_t* rdram, GuestContext* ctx);
void camera_step_tail(std::uint8_t* rdram, GuestContext* ctx);

// Shared code of the sequence camera, entered on the frame of func_800F270C (see
// sequence_camera.cpp): the reduction of the current view angle, then the sequence body.
void camera_step_large_tail(std::uint8_t* rdram, GuestContext* ctx);

} // namespace tvn2::play
