// Fixed guest addresses and record layouts of sub-overlay A (section 3), the front end's first
// mode after power-on: its display-list block, scene nodes and overlay item nodes, the state-0
// scene sequencer's words and ROM tables, the actor tracks, the power-on words it reads, and the
// routines of other work it reaches through the function lookup.
//
// Index: front-end words | display-list block | scene nodes | sequencer words | ROM tables |
// actor tracks | power-on checks | routines of other work
#pragma once

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/models.h"
#include "tvn2/play/match_words.h"
#include "tvn2/sound_effects.h"
#include "tvn2/text.h"

#include <cstdint>

namespace tvn2::subovl_a {

// --- Front-end words of other subsystems --------------------------------------------------------
inline constexpr std::uint32_t checks_done = 0x8003ED41u; // u8, power-on checks made

// Game modes and exit codes.
inline constexpr std::uint32_t mode_records = 24u; // shows saved records, loads no settings
inline constexpr std::uint32_t mode_variant_4 = 0x04u;
inline constexpr std::uint32_t mode_variant_10 = 0x10u;
inline constexpr std::uint32_t mode_variant_20 = 0x20u;
inline constexpr std::uint32_t mode_announce = 34u;
inline constexpr std::uint8_t leave_buttons = 0x90u; // A and Start in the high byte
inline constexpr std::uint8_t start_button = 0x10u;

// --- Display-list block -------------------------------------------------------------------------
inline constexpr std::uint32_t dl_block_word = 0x8012C0D0u;
inline constexpr std::uint32_t dl_cursor = 0x8012C0D4u;
inline constexpr std::uint32_t half_in_use = 0x8012C0D8u;
inline constexpr std::uint32_t dl_block_bytes = 0x10000u;
inline constexpr std::uint32_t dl_half_bytes = 0x8000u;
inline constexpr std::uint32_t end_list = 0xDF000000u;

// --- Scene nodes --------------------------------------------------------------------------------
inline constexpr std::uint32_t layer_nodes[] = {0x8012C188u, 0x8012C268u, 0x8012C348u};
inline constexpr std::uint32_t layer_kinds[] = {0u, 3u, 5u};
inline constexpr std::uint32_t layer_depth_bias[] = {0x46FFFE00u, 0x46FFFE00u, 0xC6FFFE00u}; // +-32767.0
inline constexpr std::uint32_t overlay_nodes = 0x8012C518u;
inline constexpr std::uint32_t overlay_node_bytes = 236u;
inline constexpr std::uint32_t overlay_node_count = 4u;
inline constexpr std::uint32_t overlay_vertices = 0x801267D0u;
inline constexpr std::uint32_t overlay_model = 0x801267E0u;
inline constexpr float overlay_depth_bias = 8192.0f;
namespace overlay_node {                        // the item state after the 220-byte SceneNode
inline constexpr std::uint32_t record = 0xDCu;  // u32 OverlayItemRecord, 0 none
inline constexpr std::uint32_t x = 0xE0u;       // s16
inline constexpr std::uint32_t y = 0xE2u;       // s16
inline constexpr std::uint32_t scale = 0xE4u;   // u16, 0x100 = 1.0
inline constexpr std::uint32_t value = 0xE6u;   // s16 alpha or time
inline constexpr std::uint32_t flags = 0xE8u;   // u16
inline constexpr std::uint32_t counter = 0xEAu; // u16
} // namespace overlay_node
inline constexpr std::uint32_t camera_path = 0x8012A280u;
namespace item {                                    // OverlayItemRecord, 16 bytes
inline constexpr std::uint32_t picture = 0x00u;     // u16
inline constexpr std::uint32_t width = 0x02u;       // u16 texels
inline constexpr std::uint32_t height = 0x04u;      // u16 rows
inline constexpr std::uint32_t y = 0x06u;           // u16
inline constexpr std::uint32_t drawn_width = 0x08u; // u16; low 4 bits the motion row of moving pictures
inline constexpr std::uint32_t flags = 0x0Au;       // u16
inline constexpr std::uint32_t centre_x = 0x0Cu;    // s16
inline constexpr std::uint32_t centre_y = 0x0Eu;    // s16
inline constexpr std::uint32_t size = 16u;
} // namespace item
namespace item_flag {
inline constexpr std::uint16_t kind = 0x001Fu;
inline constexpr std::uint16_t centred = 0x0200u;
inline constexpr std::uint16_t moving = 0x0400u;
inline constexpr std::uint16_t four_bit = 0x1000u;
inline constexpr std::uint16_t no_picture = 0x4000u;
inline constexpr std::uint16_t keyed = 0x8000u;
} // namespace item_flag
inline constexpr std::uint32_t motion_rows = 0x8012AE5Cu; // s8 pairs (dx, dy)
// Display-group element kinds of this sub-overlay's group drawer.
inline constexpr std::uint32_t strip_keys = 0x80127858u; // 4-byte entries, u16 image key at +0, by variant
// A base, not a read of the table: code 0x7Bvv adds 4 x code and lands on the strip keys.
inline constexpr std::uint32_t strip_key_base =
    tvn2::frontend::shell::builtin_records; // + 4 x code 0x7Bvv = strip_keys + 4 v
// Static lists of this sub-overlay's data, physical in G_DL: the set-ups of the full-screen picture
// and of the overlay items' pictures before their texture loads.
inline constexpr std::uint32_t picture_setup_list = 0x0012ADA8u;
inline constexpr std::uint32_t item_setup_list = 0x0012ADD0u;
inline constexpr std::uint32_t item_setup_list_four_bit = 0x0012ADF8u;
inline constexpr std::uint32_t picture_frames = 0x8012AE30u;  // u8 bundle entries, 0 ends
inline constexpr std::uint32_t picture_counter = 0x8012AE48u; // s32 draws; a frame shows for four
inline constexpr std::uint32_t picture_file = 135u;           // bundle: palette, then 128 x 128 frames
inline constexpr std::uint32_t group_count = tvn2::frontend::display_group_count;
inline constexpr std::uint32_t group_bytes = tvn2::frontend::display_group_bytes;
namespace group = tvn2::frontend::display_group;

// --- Sequencer words (section-3 BSS) ------------------------------------------------------------
inline constexpr std::uint32_t requested_entry = 0x8012C0E0u;
inline constexpr std::uint32_t started_entry = 0x8012C0E4u; // -1 none
inline constexpr std::uint32_t due_entry = 0x8012C0E8u;
inline constexpr std::uint32_t stage_record = 0x8012C0ECu;
inline constexpr std::uint32_t stage_effect_state = 0x8012C0F8u; // 0, 1 chosen, 2 built
inline constexpr std::uint32_t stage_variant = 0x8012C0FCu;      // s32, s16 at +2 passed on
inline constexpr std::uint32_t music_flag = 0x8012C174u;
inline constexpr std::uint32_t event_fired = 0x8012C500u;
inline constexpr std::uint32_t leave_allowed = 0x8012C504u;
inline constexpr std::uint32_t end_clock = 0x8012C510u;
inline constexpr std::uint32_t overlay_time = 0x8012C8C8u;
inline constexpr std::uint32_t scene_clock = 0x8012C8D0u; // s32, 60 Hz frames
inline constexpr std::uint32_t scene_fade = 0x8012C8DCu;  // s32, -256..256
inline constexpr std::uint32_t overlay_set = 0x8012C8E0u;
inline constexpr std::uint32_t start_clock = 0x8012C8E8u;
inline constexpr std::uint32_t overlay_set_applied = 0x8012C8F4u;
inline constexpr std::uint32_t overlay_resource = 0x8012C8FCu;
inline constexpr std::uint32_t fade_step = 0x8012C910u;
inline constexpr std::uint32_t overlay_threshold = 0x8012C918u;
inline constexpr std::uint32_t current_entry = 0x8012C924u;

// --- ROM tables of section 3 --------------------------------------------------------------------
// The overlay's data ends at its display-list block word.
inline constexpr std::uint32_t data_end = tvn2::subovl_a::dl_block_word; // end of section 3's data, start of its BSS
inline constexpr std::uint32_t script_table = 0x80125A58u;               // SceneScriptTable, 28-byte entries
inline constexpr std::uint32_t script_entry_bytes = 28u;
namespace script {                                  // SceneScriptTable entry
inline constexpr std::uint32_t type = 0x00u;        // u8
inline constexpr std::uint32_t param = 0x01u;       // u8
inline constexpr std::uint32_t flags = 0x02u;       // u16
inline constexpr std::uint32_t duration = 0x04u;    // u16, units of 2 clock frames; 0 = no end
inline constexpr std::uint32_t view = 0x06u;        // u16
inline constexpr std::uint32_t overlay_set = 0x08u; // s16
inline constexpr std::uint32_t stage = 0x0Au;       // s16
inline constexpr std::uint32_t tracks = 0x0Cu;      // 4 u32
} // namespace script
inline constexpr std::uint8_t variant_4_start_type = 129u;
inline constexpr std::uint8_t caption_types_last = 167u;
namespace script_flag {
inline constexpr std::uint16_t fade_type = 0x000Fu;
inline constexpr std::uint16_t keep_items = 0x0010u;
inline constexpr std::uint16_t shell_word = 0x0020u;
inline constexpr std::uint16_t last = 0x0040u;
inline constexpr std::uint16_t keep_tint = 0x0080u;
inline constexpr std::uint16_t effect_layer = 0x0300u;
inline constexpr std::uint16_t shade = 0x0800u;
} // namespace script_flag
inline constexpr std::uint32_t stage_table = 0x80125A38u; // SceneStageTable, 8-byte records
inline constexpr std::uint32_t stage_bytes = 8u;
namespace stage {
inline constexpr std::uint32_t backdrop = 0x02u; // s16
inline constexpr std::uint32_t flags = 0x04u;    // u32, 0x8000 random-variant effect
} // namespace stage
inline constexpr std::uint32_t overlay_set_table = 0x80125928u; // OverlayItemSetTable, 32-byte sets
inline constexpr std::uint32_t overlay_set_bytes = 32u;
namespace overlay_set_field {
inline constexpr std::uint32_t resource = 0x18u;   // u16, 0 none
inline constexpr std::uint32_t time_limit = 0x1Au; // u16, 0 none
} // namespace overlay_set_field
inline constexpr std::uint32_t caption_lists = 0x8012AA9Cu; // u32 per entry type, 0 none

// --- Actor tracks -------------------------------------------------------------------------------
inline constexpr std::uint32_t tracks = 0x8012C100u;
inline constexpr std::uint32_t track_bytes = 28u;
namespace track {
inline constexpr std::uint32_t keys = 0x00u; // bit 31 clear: no track
inline constexpr std::uint32_t x = 0x04u;
inline constexpr std::uint32_t y = 0x08u;
inline constexpr std::uint32_t z = 0x0Cu;
inline constexpr std::uint32_t heading = 0x10u;
inline constexpr std::uint32_t key_index = 0x14u;  // s16, negative: not started
inline constexpr std::uint32_t key_frame = 0x16u;  // s16
inline constexpr std::uint32_t anim_frame = 0x18u; // u16
} // namespace track

namespace key {                                     // TrackKey, 20 bytes
inline constexpr std::uint32_t participant = 0x00u; // u16
inline constexpr std::uint32_t start_frame = 0x02u; // u16
inline constexpr std::uint32_t action = 0x04u;      // u16
inline constexpr std::uint32_t duration = 0x06u;    // s16: 0 stay, negative until the animation ends
inline constexpr std::uint32_t x = 0x08u;           // s16
inline constexpr std::uint32_t y = 0x0Au;
inline constexpr std::uint32_t z = 0x0Cu;
inline constexpr std::uint32_t heading = 0x0Eu; // s16
inline constexpr std::uint32_t mode = 0x10u;    // u16
inline constexpr std::uint32_t appearance = 0x12u;
inline constexpr std::uint32_t size = 20u;
} // namespace key
inline constexpr std::uint32_t heading_to_degrees = 0x8012BA70u; // double

// The front end's display slots (788-byte DisplaySlot records, the table's address in slots_word).
inline constexpr std::uint32_t slot_bytes = tvn2::frontend::shell::slot_bytes;
inline constexpr std::uint32_t slot_count = tvn2::frontend::shell::slot_count;
namespace slot = tvn2::frontend::shell::slot; // the DisplaySlot
using tvn2::frontend::shell::display_slot;
using tvn2::frontend::shell::DisplaySlot;

// --- Presentation: set-up members, display-slot words, slot paths, saved records ----------------
// Section 3's word at the address where section 4 has this routine; the two are never resident together.
inline constexpr std::uint32_t featured_entry = tvn2::frontend::shell::menu::slot_update; // s32, DemoStateWords
inline constexpr std::uint32_t record_flags = 0x800AB154u;                                // u16, 12 bytes a record
inline constexpr std::uint32_t pairing_word = 0x80118F8Cu;                                // s32
inline constexpr std::uint32_t stage_paths = 0x8012B199u;  // 3-byte records by stage, +0 list offset
inline constexpr std::uint32_t path_numbers = 0x8012B1A8u; // bytes by list offset + entry
inline constexpr std::uint32_t marked_stage = 0x10u;       // list offset that also marks the stage

inline constexpr std::uint32_t reset_type = 0x8000030Cu; // 0 cold
inline constexpr std::uint32_t announce_first = 54u;
inline constexpr std::uint32_t announce_second = 53u;
inline constexpr std::uint32_t state_no_console = 87u;
inline constexpr std::uint32_t state_start_held = 70u;
inline constexpr std::uint32_t state_panels = 31u;
inline constexpr std::uint32_t first_shell_state = 37u;

// --- Routines of other work, reached through the function lookup --------------------------------
namespace later {
// Section 2, still being built: the camera path and the shell's dispatcher and scene routines.
inline constexpr std::uint32_t camera_restart = 0x800F3800u;
inline constexpr std::uint32_t mark_objects = 0x800EB9C4u;
inline constexpr std::uint32_t element_command = 0x800EF588u;
inline constexpr std::uint32_t tint_step = 0x800F0430u;
inline constexpr std::uint32_t slot_lighting = 0x800FC94Cu;
// Engine: stage variant and effect, lighting mode, scene object parts.
inline constexpr std::uint32_t build_stage_variant = 0x8001D5A4u;
inline constexpr std::uint32_t stage_effect = 0x8001E5E4u;
inline constexpr std::uint32_t stage_effect_active = 0x8001E6E8u;
inline constexpr std::uint32_t lighting_mode = 0x80015D14u;
// Section 2: the model position and ground height of display slots.
inline constexpr std::uint32_t model_position = 0x800FC72Cu;
inline constexpr std::uint32_t ground_height = 0x800FC478u;
inline constexpr std::uint32_t camera_point_matrix = 0x800F38E8u;
inline constexpr std::uint32_t fill_rectangle = 0x800EA8D8u;
inline constexpr std::uint32_t shade_fill = 0x800EAB34u;
inline constexpr std::uint32_t open_static_list = 0x800ED2F8u;
inline constexpr std::uint32_t close_static_list = 0x800ED320u;
inline constexpr std::uint32_t fade_band = 0x800EAD58u;
inline constexpr std::uint32_t effect_layer = 0x800EADECu;
inline constexpr std::uint32_t backdrop_element = 0x800EB0E0u;
} // namespace later

// --- Presentation, screen states and introduction cycles ------------------------------------------
// SceneSlotArrays of the shell, one word per display slot 0-3.
inline constexpr std::uint32_t slot_positions = 0x80119388u;   // index into the placement table
inline constexpr std::uint32_t slot_controls = 0x801181A8u;    // appearance value or action request
inline constexpr std::uint32_t fade_target_word = 0x801181D8u; // fade target of state 32
// Sub-overlay A's panels keep their hold state in the shell's results flag word.
inline constexpr std::uint32_t panel_hold = tvn2::frontend::shell::results_flag;
inline constexpr std::uint32_t scene_floats[] = {0x80118AB8u, 0x80118ABCu, 0x80118AC0u,
                                                 0x80118AC8u, 0x80118ACCu, 0x80118AD0u};
inline constexpr std::uint32_t roster_option = 0x800A4053u; // u8, 1 adds the closing voice

// DemoStateWords and the other section-3 BSS of the presentation.
inline constexpr std::uint32_t demo_music = 0x8012C444u; // s32, negative none
inline constexpr std::uint32_t demo_clock = 0x8012C448u; // s32, 60 Hz frames
inline constexpr std::uint32_t used_views = 0x8012C44Cu; // bit n: view n + 4 taken
inline constexpr std::uint32_t demo_word_c450 = 0x8012C450u;
inline constexpr std::uint32_t camera_phase = 0x8012C45Cu;     // 0, 3, 4, 9 or 12
inline constexpr std::uint32_t camera_cycle = 0x8012C460u;     // 0-2; the text flag of the record show
inline constexpr std::uint32_t appearance_words = 0x8012C468u; // 4 s32 by set-up entry
inline constexpr std::uint32_t camera_target = 0x8012C478u;    // 3 f32, the stored eased point
inline constexpr std::uint32_t easing_counter = 0x8012C488u;   // s32, 0 none, 64 full weight
inline constexpr std::uint32_t flash_step = 0x8012C48Cu;       // s32
inline constexpr std::uint32_t record_buffer = 0x8012C490u;    // 62 bytes: two texts
inline constexpr std::uint32_t record_second_text = 0x8012C4B1u;
inline constexpr std::uint32_t sound_handle = 0x8012B354u; // s32 (data), -1 none

// Section-3 ROM data of the presentation.
inline constexpr std::uint32_t cycle_entries_10 = 0x8012B184u; // CycleEntryTable by the set-up kind
inline constexpr std::uint32_t cycle_entries_20 = 0x8012B186u;
inline constexpr std::uint32_t cycle_entries_80 = 0x8012B18Bu;
inline constexpr std::uint32_t cycle_entries = 0x8012B18Au;
inline constexpr std::uint32_t scene_table = 0x8012B198u;  // 3-byte entries by the stage byte
inline constexpr std::uint32_t voices_first = 0x8012B1F8u; // announcer voice tables (179 none)
inline constexpr std::uint32_t voices_second = 0x8012B208u;
inline constexpr std::uint32_t voices_third = 0x8012B210u;
inline constexpr std::uint32_t voices_third_b = 0x8012B220u;
inline constexpr std::uint32_t voices_fourth_b = 0x8012B22Cu;
inline constexpr std::uint32_t roster_voices = 0x8012B238u;
inline constexpr std::uint8_t no_voice = 179u;
inline constexpr std::uint32_t fourth_voice = 115u;
inline constexpr std::uint32_t name_separator = 0x8012BAC0u;
inline constexpr std::uint32_t name_fallback = 0x8012AD40u;
inline constexpr std::uint32_t name_suffix_message = 0xF1F4u;
inline constexpr std::uint32_t name_text_key = 30u;
// Section-2 data: ThemeLengthTable (13 entries of 6 bytes: s16 music, u16 seconds at +4) and
// the participants' voice entries (4 bytes, s16 voice at +2).
inline constexpr std::uint32_t theme_count = 13u;

// Screen states of this sub-overlay.
namespace st {
inline constexpr std::int32_t setup = 1;
inline constexpr std::int32_t first_cycle = 2;
inline constexpr std::int32_t roster = 22;
inline constexpr std::int32_t announcer = 23;
inline constexpr std::int32_t calling = 24;
inline constexpr std::int32_t roster_fade = 25;
inline constexpr std::int32_t roster_leave = 26;
inline constexpr std::int32_t records = 27;
inline constexpr std::int32_t record_pick = 28;
inline constexpr std::int32_t record_show = 29;
inline constexpr std::int32_t panels = 31;
inline constexpr std::int32_t panel_run = 32;
inline constexpr std::int32_t leave = 36;
inline constexpr std::int32_t after_notices = 99;
} // namespace st
namespace exit_flag {
inline constexpr std::uint32_t now = 0x01u;
inline constexpr std::uint32_t fade_out = 0x10u;
inline constexpr std::uint32_t skip = 0x40u;
inline constexpr std::uint32_t roster = 0x80u;
} // namespace exit_flag
inline constexpr std::uint16_t any_button = tvn2::controllers::button::confirm; // A, B and Start
inline constexpr std::uint16_t start_only = tvn2::controllers::button::start;

namespace later {
// Routines whose calls the screen states' tests observe: camera moves, music, voices and sound
// effects, texts drawn, scene and save work.
inline constexpr std::uint32_t camera_stop = 0x800F3568u;
inline constexpr std::uint32_t music = 0x800164FCu;
inline constexpr std::uint32_t stop_sound = 0x80015E54u;
inline constexpr std::uint32_t ambient_start = 0x80015EACu;
inline constexpr std::uint32_t bank_a_load = 0x800166CCu;
inline constexpr std::uint32_t bank_a_unload = 0x800168F0u;
inline constexpr std::uint32_t voice = 0x800169C8u;
inline constexpr std::uint32_t bank_c_load = 0x80016DC4u;
inline constexpr std::uint32_t bank_c_unload = 0x80016FCCu;
inline constexpr std::uint32_t props_reset = 0x80021A74u;
inline constexpr std::uint32_t draw_text = 0x800E9B68u;
inline constexpr std::uint32_t scene_tint = 0x800F04D8u;
inline constexpr std::uint32_t record_unpack = 0x800F6DD0u;
inline constexpr std::uint32_t clear_area_1 = 0x800F8808u;
inline constexpr std::uint32_t clear_area_2 = 0x800F8E1Cu;
} // namespace later

} // namespace tvn2::subovl_a

// --- Panels of states 31 and 32, the item panel, participants in the display slots ---------------
namespace tvn2::subovl_a {
namespace panels {
// The camera cycle counter, which the panels use as the voice step of sub-states 3 and 4.
inline constexpr std::uint32_t voice_step = tvn2::subovl_a::camera_cycle; // s32, 0 or 1
inline constexpr std::uint32_t value = 0x8012C464u;                       // s32: text id or appearance mark
inline constexpr std::uint32_t slot_text = 0x8012C4D8u;                   // saved slot record, its text first
inline constexpr std::uint32_t slot_number = 0x8012C4F2u;                 // u16
inline constexpr std::uint32_t slot_date = 0x8012C4F4u;                   // u16 packed date
inline constexpr std::uint32_t slot_value = 0x8012C4F6u;                  // u8
inline constexpr std::uint32_t slot_name = 0x8012C4F7u;                   // u8 user record number
inline constexpr std::uint32_t second_entries = 0x800A41C0u;
inline constexpr std::uint32_t entry_bytes = 12u;
inline constexpr std::uint32_t layout_offsets = 0x8012B253u; // u8 by entry count
inline constexpr std::uint32_t layout_records = 0x8012B25Cu; // 3 bytes: s8 x, s8 y, position index
inline constexpr std::uint16_t finish_buttons = tvn2::controllers::button::confirm; // A, B, Start
inline constexpr std::uint32_t line_block_limit = 64u;                              // lines drawn of one text at most
} // namespace panels

namespace item_panel {
inline constexpr std::uint32_t item_table = 0x80105888u; // 8 bytes: +0 text, +2 caption, +4 alternative caption
inline constexpr std::uint32_t item_bytes = 8u;
inline constexpr std::uint32_t builtin_count = 23u;
inline constexpr std::uint32_t camera_schedule = 0x8012B24Cu; // 4 {threshold, view} byte pairs
// The featured entry word, which the item panel uses for the rows of its list kinds.
inline constexpr std::uint32_t row_count = tvn2::subovl_a::featured_entry; // s32
inline constexpr std::uint32_t participants =
    tvn2::frontend::shell::waypoint_word; // 2 s32, slots 0 and 1 from frame 300
inline constexpr std::uint16_t caption_list_first = 0xF43Cu;
inline constexpr std::uint16_t caption_list_second = 0xF43Du;
inline constexpr std::uint16_t caption_rows_first = 0xF43Eu;
inline constexpr std::uint16_t caption_rows_second = 0xF43Fu;
inline constexpr std::uint16_t caption_stage = 0xF440u;
inline constexpr std::uint16_t caption_picture = 0xF441u;
inline constexpr std::uint16_t caption_lighting = 0xF442u;
inline constexpr std::uint32_t move_block_bytes = 62u; // participant record bytes copied
inline constexpr std::uint32_t move_entries = 20u;
inline constexpr std::uint32_t move_flag = 57u; // byte of the move block returned
} // namespace item_panel

namespace display {
// SceneSlotArrays and other shell words, one word per display slot.
inline constexpr std::uint32_t backgrounds =
    tvn2::frontend::shell::background_participants;        // background participants, -1 none
inline constexpr std::uint32_t placements = 0x8012B908u;   // 8 bytes: s16 x, s16 z, u16 facing
inline constexpr std::uint32_t paths = 0x8012B898u;        // u32 path address by path number
inline constexpr std::uint32_t angle_factor = 0x8012C000u; // double, 12-bit angle to radians
inline constexpr std::uint32_t build_limit = 0x10000u;     // display builds of one slot in one frame at most
// Aliases of DisplaySlot fields (tvn2::frontend::shell::slot), each the same offset and width as
// the slot's own name, under the names the display code uses for them.
namespace rec {
inline constexpr auto flags_252 = slot::idle_flags;
inline constexpr auto record_id = slot::shown;
inline constexpr auto display_flags = slot::variant;
inline constexpr auto costume = slot::built_variant;
inline constexpr auto moves = slot::parts; // flag byte at +57
inline constexpr auto move_flag = slot::effect_index;
inline constexpr auto mark_2e4 = slot::part_mark;
inline constexpr auto body = slot::property;
} // namespace rec
inline constexpr std::uint32_t hidden = 128u; // slot state: no model shown
inline constexpr std::uint32_t shown = 4u;
inline constexpr std::int16_t fast_walk = 6895;     // requested action that walks at 12 a frame
inline constexpr std::uint32_t partner_field = 34u; // profile field of the partner's index
} // namespace display

namespace later_slots {
// Sound and music of the shell's glue, and the engine's animation and prop routines.
inline constexpr std::uint32_t animation_length = 0x80011690u;
inline constexpr std::uint32_t slot_prop = 0x80022450u;
} // namespace later_slots
} // namespace tvn2::subovl_a
