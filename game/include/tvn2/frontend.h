// Fixed guest addresses of the front-end overlay's shell and drawing library (section 2): the
// shell's words, the controller copy, the resource cache, the texture-slot and fade tables, the
// message tables, and the routines of other work that the shell reaches through the function
// lookup. Also the wrapping arithmetic and guarded divisions that section-2 code uses.
//
// Index: shell | controller step | sub-overlay entries | routines of other work | 2D drawing |
// resource cache | texture slots | messages | integer arithmetic | divisions
#pragma once

#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"

#include <cstdint>

namespace tvn2::frontend {

// --- Shell ------------------------------------------------------------------------------------
inline constexpr std::uint32_t shell_frame_counter = 0x801041A8u; // s32
inline constexpr std::uint32_t shell_pad_count = 0x801041ACu;     // s32, leading present ports
inline constexpr std::uint32_t shell_time_us = 0x801041D0u;       // u64, high word first
inline constexpr std::uint32_t shell_prev_time_us = 0x801041D8u;  // u64
inline constexpr std::uint32_t frame_slot_index = 0x801041E0u;    // 0 or 1
inline constexpr std::uint32_t frames_submitted = 0x801041E4u;
inline constexpr std::uint32_t loop_sound_handle = 0x801041E8u; // SoundHandle, -1 = none
inline constexpr std::uint32_t loop_sound_volume = 0x801041ECu;
inline constexpr std::uint32_t frame_slot_table = 0x8010C648u; // 2 frame records of 8 bytes
inline constexpr std::uint32_t frame_slot_bytes = 8u;
inline constexpr std::uint32_t current_frame_buffer = 0x8011917Cu;
inline constexpr std::uint32_t elapsed_video_frames = 0x80119128u;
inline constexpr std::uint32_t elapsed_frame_pairs = 0x80119090u;
inline constexpr std::uint32_t stage_root = 0x8010C658u;  // SceneNode
inline constexpr std::uint32_t stage_node = 0x8010C740u;  // SceneNode, first child of the root
inline constexpr std::uint32_t second_tree = 0x80118BC0u; // SceneNode
inline constexpr std::uint32_t shell_screen_width = 480u;
inline constexpr std::uint32_t shell_sound_id = 1039u;
inline constexpr std::uint32_t offset_direction = 0x800A4162u; // s16, passed to the stage's depth step
inline constexpr std::uint32_t actor_record_bytes = 5500u;
inline constexpr std::uint32_t actor_display_object = 0xF0u;   // word, 0 = none
inline constexpr std::uint32_t actor_hidden_byte = 0xF4u;      // bit 7 = not shown
inline constexpr std::uint32_t display_object_depth = 0x28u;   // float
inline constexpr std::uint32_t edited_slot = 0x801181B8u;      // s32, display slot being edited under layout -2
inline constexpr std::uint32_t scene_value_word = 0x80118AB0u; // s32 0-128, bit 24 a flag
inline constexpr std::uint32_t scene_angle = 0x801181A0u;      // s32 scene angle offset
// Words that the shell set-up gives fixed values.
inline constexpr std::uint32_t scene_step = 0x801193D8u;   // = 8
inline constexpr std::uint32_t light_byte_1 = 0x80118AA4u; // u8 = 0x80
inline constexpr std::uint32_t setup_zero_words[] = {edited_slot, scene_value_word, scene_angle};
inline constexpr std::uint32_t scene_participants = 0x80119118u; // 4 words = -1
inline constexpr std::uint32_t scene_appearances = 0x801192A0u;  // 16 bytes = 0
inline constexpr std::uint32_t light_byte_2 = 0x801192B8u;       // u8 = 64

// --- Controller step --------------------------------------------------------------------------
inline constexpr std::uint32_t controlling_port = 0x801181C0u;          // s32
inline constexpr std::uint32_t control_pad_selector_seen = 0x80118CA0u; // s32, -1 after set-up
inline constexpr std::uint32_t pad_repeat_counters = 0x80118F48u;       // 4 x 16 s8
inline constexpr std::uint32_t pad_repeat_masks = 0x8011928Cu;          // 4 x u16
inline constexpr RecordAt<controllers::PadState> pad_copy{0x80119280u}; // FrontEndPadCopy
inline constexpr std::uint32_t pad_step_half = 0x80119100u;             // u16, cleared by each step
inline constexpr std::uint32_t pad_held = 0x80119284u;                  // u16 FrontEndPadCopy +4, held
inline constexpr std::uint32_t pad_pressed = 0x80119286u;               // u16 FrontEndPadCopy +6, newly pressed

// --- Sub-overlay entries (section 3 or 4, whichever is resident) --------------------------------
inline constexpr std::uint32_t sub_overlay_init = 0x80119450u;
inline constexpr std::uint32_t sub_overlay_step = 0x8011946Cu;
inline constexpr std::uint32_t sub_overlay_exit = 0x80119488u;
// Main-segment memory and section-2 data that both sub-overlays read.
inline constexpr std::uint32_t unlock_queue = 0x800A3F90u;   // UnlockQueue: u8 item ids, 0xFF ends
inline constexpr std::uint32_t layer_vertices = 0x80105570u; // +0x0C of the layer nodes
inline constexpr std::uint32_t layer_open_list =
    stage::full_screen_list | 0x80000000u;                     // the same list by its KSEG0 address
inline constexpr std::uint32_t stage_flag_table = 0x80105A80u; // StageFlagTable: a word per record index
inline constexpr std::uint32_t voice_entries = 0x80105FD8u;    // 4-byte entries: u16 message id, u16 voice

// --- 2D drawing -----------------------------------------------------------------------------------
inline constexpr std::uint32_t quad_setup_list = 0x00105630u; // physical, called with G_DL
inline constexpr std::uint32_t image_setup_list = 0x00105668u;
inline constexpr std::uint32_t end_2d_list = 0x00105698u;
inline constexpr std::uint32_t panel_layer_list = 0x001056B8u; // sub-overlay A's layer opening before its panels
inline constexpr std::uint32_t section_static_list = 0x001088B8u;
inline constexpr std::uint32_t direction_offsets = 0x80105B48u;       // 16 s32
inline constexpr std::uint32_t vertical_scale_constant = 0x8010C140u; // double
inline constexpr std::uint32_t wave_top_constant = 0x8010C148u;       // double
inline constexpr std::uint32_t wave_bottom_constant = 0x8010C150u;    // double
inline constexpr std::int32_t screen_width = 480;
inline constexpr std::int32_t screen_height = 240;

// --- Resource cache -------------------------------------------------------------------------------
inline constexpr std::uint32_t resource_cache = 0x801181E0u; // 128 entries of 16 bytes
inline constexpr std::uint32_t resource_entries = 128u;
inline constexpr std::uint32_t resource_entry_bytes = 16u;
namespace resource_entry {
inline constexpr std::uint32_t key = 0x0u;       // -1 free, 1..13090 asset file, bit 31 image record
inline constexpr std::uint32_t address = 0x4u;   // heap block or ImageCache record
inline constexpr std::uint32_t countdown = 0x8u; // s32
inline constexpr std::uint32_t flags = 0xCu;
inline constexpr std::uint32_t flag_pending = 1u;
inline constexpr std::uint32_t flag_image = 2u;
} // namespace resource_entry
inline constexpr std::int32_t last_asset_file = 13090;
namespace image_header {                       // ImageResourceHeader
inline constexpr std::uint32_t width = 0x4u;   // u16
inline constexpr std::uint32_t height = 0x6u;  // u16
inline constexpr std::uint32_t format = 0x8u;  // u8: 4 or 8 bits per texel
inline constexpr std::uint32_t colours = 0xAu; // u16
inline constexpr std::uint32_t palette = 0x10u;
} // namespace image_header
inline constexpr std::uint32_t packed_image_key = 0xC0000000u;

// --- Texture slots and the fade list --------------------------------------------------------------
inline constexpr std::uint32_t texture_slot_table_word = 0x801190F8u; // 64 entries of 20 bytes
inline constexpr std::uint32_t texture_slots = 64u;
inline constexpr std::uint32_t texture_slot_bytes = 20u;
namespace texture_slot {
inline constexpr std::uint32_t items = 0x0u;
inline constexpr std::uint32_t item_count = 0x4u;
inline constexpr std::uint32_t key = 0x8u;
inline constexpr std::uint32_t x = 0xCu; // s16
inline constexpr std::uint32_t y = 0xEu; // s16
inline constexpr std::uint32_t flags = 0x10u;
inline constexpr std::uint32_t item_bytes = 12u;
} // namespace texture_slot
inline constexpr std::uint32_t group_table_word = 0x80118AD8u; // DisplayGroupTable: 96 entries of 12 bytes
inline constexpr std::uint32_t display_group_count = 96u;
inline constexpr std::uint32_t display_group_bytes = 12u;
namespace display_group {                        // an entry of the DisplayGroupTable
inline constexpr std::uint32_t list = 0x0u;      // ElementList, 0 = free
inline constexpr std::uint32_t countdown = 0x4u; // s16
inline constexpr std::uint32_t flags = 0x6u;     // u16: bits 0-2 speed code, bit 3 hide unless shown
inline constexpr std::uint32_t shown = 0x8u;     // word, shown-this-frame mark
// The same fields as the shell's fade list reads them: a texture slot, its level, code and request.
inline constexpr std::uint32_t slot = list;
inline constexpr std::uint32_t level = countdown;
inline constexpr std::uint32_t code = flags;
inline constexpr std::uint32_t requested = shown;
} // namespace display_group
inline constexpr std::uint32_t packed_key_serial = 0x80118A68u; // low byte at 0x80118A6B
inline constexpr std::uint32_t slot_start_cleared[] = {0x80118EBCu, shell::panel_flag, 0x80119174u,
                                                       stage::letterbox_word};
inline constexpr std::uint32_t key_only_match = 0x8000u;

// --- Messages -------------------------------------------------------------------------------------
inline constexpr std::uint32_t message_pointer_table = 0x80105090u; // 310 words
inline constexpr std::uint32_t first_table_message = 0xF0BFu;
inline constexpr std::uint32_t table_messages = 0x136u;
inline constexpr std::uint32_t empty_text = 0x80105568u;
inline constexpr std::uint32_t message_range_table = 0x80105820u; // 10 entries of 6 bytes
inline constexpr std::uint32_t message_ranges = 10u;
inline constexpr std::uint32_t date_zero_text = 0x80105864u;
inline constexpr std::uint32_t eighths_255_text = 0x80105870u;
inline constexpr std::uint32_t number_zero_text = 0x8010587Cu;
inline constexpr std::uint32_t date_separator = 0x8010C158u;
inline constexpr std::uint32_t number_prefix = 0x8010C15Cu;
inline constexpr std::uint32_t number_suffix = 0x8010C160u;
inline constexpr std::uint32_t message_hours = 0xF1A7u;
inline constexpr std::uint32_t message_eighths = 0xF1A8u;
inline constexpr std::uint32_t message_minutes = 0xF1A9u;
inline constexpr std::uint32_t message_seconds = 0xF1AAu;

// --- Integer arithmetic ---------------------------------------------------------------------------
// Products and sums of guest values wrap modulo 2^32 as the console's do.
inline constexpr std::int32_t mul_s32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline constexpr std::int32_t add_s32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline constexpr std::int32_t sub_s32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// --- Divisions ------------------------------------------------------------------------------------
// The quotient of a signed division as the console's divide gives it, without the host's traps:
// a divisor of 0 gives 0 and the most negative dividend over -1 gives itself.
inline constexpr std::int32_t div_s32(std::int32_t a, std::int32_t b) {
    if (b == 0) {
        return 0;
    }
    if (b == -1) {
        return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
    }
    return a / b;
}
// The remainder that goes with div_s32: a for a divisor of 0, 0 for a divisor of -1.
inline constexpr std::int32_t rem_s32(std::int32_t a, std::int32_t b) {
    if (b == 0) {
        return a;
    }
    if (b == -1) {
        return 0;
    }
    return a % b;
}

} // namespace tvn2::frontend
