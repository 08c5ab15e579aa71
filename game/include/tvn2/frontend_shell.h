// Fixed guest addresses of the front-end shell's second half: the screen-state dispatcher with
// its message boxes, Controller Pak manager and results, the list tables and packed records of
// the characters' choices, the option value lists and the display slots.
//
// Sections: screen states; message boxes and the pak manager; results and scene preparation;
// list tables; packed records; option lists; display slots; routines of other work.
#pragma once

#include "tvn2/controllers.h"
#include "tvn2/guest_record.h"

#include <cstdint>

namespace tvn2::frontend::shell {

// --- Screen states ------------------------------------------------------------------------------
inline constexpr std::uint32_t state_word = 0x800A33B4u;    // s32, 0 = none
inline constexpr std::uint32_t state_frames = 0x8009B0C8u;  // s32, frames in the state
inline constexpr std::uint32_t argument_a = 0x8009D5D0u;    // s32
inline constexpr std::uint32_t argument_b = 0x800A3FCCu;    // s32 (message code in states 60-68)
inline constexpr std::uint32_t sub_state = 0x800A4020u;     // s32
inline constexpr std::uint32_t fade_level = 0x80118A94u;    // s32 FadeLevel, -255..255
inline constexpr std::uint32_t sound_request = 0x80118140u; // s32 ShellSoundRequest, -1 none
inline constexpr std::uint32_t prompt_flag = 0x80118144u;   // s32 ShellPromptFlag
inline constexpr std::uint32_t message_cursor = 0x80118130u;
inline constexpr std::uint32_t pak_check_result = 0x80118134u; // PakCheckWords
inline constexpr std::uint32_t pak_check_port = 0x80118138u;
inline constexpr std::uint32_t message_group_word = 0x8011813Cu;      // 1 while the code has bit 0x200
inline constexpr std::uint32_t exit_code_word = 0x8003ED30u;          // ExitCodeWord
inline constexpr std::uint32_t current_screen = 0x8003ED34u;          // u16
inline constexpr std::uint32_t return_screen_half = 0x8003ED36u;      // u16 ReturnScreenHalf
inline constexpr std::uint32_t mode_code_half = 0x800A33B8u;          // u16, written when leaving by state 1
inline constexpr std::uint32_t mode_half = 0x800A4160u;               // u16 FrontEndModeHalf
inline constexpr std::uint32_t setup_entry_table = 0x800A4184u;       // SetupEntryTable
inline constexpr std::uint32_t member_count = 0x800A4170u;            // s16, also the results count
inline constexpr std::uint32_t pair_first = 0x800A4174u;              // u16
inline constexpr std::uint32_t pair_second = 0x800A4176u;             // u16
inline constexpr std::uint32_t history_count = 0x80176628u;           // s16 ScreenHistory count
inline constexpr std::uint32_t background_participants = 0x801190A0u; // 4 s32
inline constexpr std::uint32_t scene_layout = 0x80118AA0u;            // s32 SceneLayoutCode
inline constexpr std::uint32_t scene_mode = 0x80118AACu;              // s32 SceneModeWord
inline constexpr std::uint32_t path_words = 0x801190C8u;              // 4 s32
inline constexpr std::uint32_t time_limit = 0x801190D8u;              // s32 frames of the sub-overlay's demo clock
inline constexpr std::uint32_t waypoint_word = 0x80118A70u;
inline constexpr std::uint32_t panel_flag = 0x80118EC0u;    // -1 in state 95
inline constexpr std::uint32_t results_flag = 0x80119264u;  // 1 once the results question is done
inline constexpr std::uint32_t results_array = 0x80118180u; // 2-byte {kind, index} entries
inline constexpr std::uint32_t pair_index_word = 0x8009D60Cu;
inline constexpr std::uint32_t pairing_table = 0x800A3180u;  // PairRecordTable, 8-byte records
inline constexpr std::uint32_t results_titles = 0x8010C11Cu; // u16 by sub-state & 6
inline constexpr std::uint32_t title_image_lists[2] = {0x8010C0F8u, 0x8010C0FCu};
inline constexpr std::uint32_t presentation_table = 0x8016DFC5u; // s8 + 8 x screen id (section 4)
inline constexpr std::uint32_t menu_mode_word = 0x80179060u;     // section 4
inline constexpr std::uint32_t menu_nodes_word = 0x8017873Cu;    // section 4
inline constexpr std::uint32_t menu_member_half = 0x8017838Au;   // u16, section 4
inline constexpr std::int32_t dispatcher_states = 102;
inline constexpr std::int32_t music_first_state = 46;
inline constexpr std::int32_t music_states = 55;
inline constexpr std::uint32_t dispatcher = 0x80102D14u; // (state): one frame of a screen state

// Button bits of FrontEndPadCopy, as the shell and the menus read them.
namespace button = controllers::button;

// Sound effects the shell and the menus request.
namespace sound {
inline constexpr std::uint32_t cursor = 1025;
inline constexpr std::uint32_t confirm = 1026;
inline constexpr std::uint32_t back = 1027;
inline constexpr std::uint32_t browse = 1028;
inline constexpr std::uint32_t yes = 1032;
inline constexpr std::uint32_t flip = 1033;
inline constexpr std::uint32_t open = 1037;
inline constexpr std::uint32_t close = 1038;
inline constexpr std::uint32_t member_step = 1044;
inline constexpr std::uint32_t done = 1048;
inline constexpr std::uint32_t title = 1052;
// The same sounds as the menus name them.
inline constexpr std::uint32_t value = browse;
inline constexpr std::uint32_t start = done;
} // namespace sound

// --- Message boxes and the Controller Pak manager -----------------------------------------------
inline constexpr std::uint32_t pak_prompt_list = 0x8010C0B8u;
inline constexpr std::uint32_t list_word(std::uint32_t low) { // the image-list word 0x8010C0xx
    return 0x8010C000u + low;
}
inline constexpr std::uint32_t choice_image = 0xF5A4u;
inline constexpr std::uint32_t choice_image_check = 0xF5D5u;
inline constexpr std::uint32_t cursor_image = 0xF146u;
inline constexpr std::uint32_t pak_header_image = 0xF5ACu;
inline constexpr std::uint32_t delete_question_image = 0xF5A7u;
inline constexpr std::uint32_t image_list_limit = 64; // entries drawn from one list at most

// --- Results and scene preparation --------------------------------------------------------------
inline constexpr std::uint32_t user_records = 0x800B5D32u; // ten 58-byte records
inline constexpr std::uint32_t user_record_bytes = 58u;
inline constexpr std::uint32_t user_record_flags = 0x800B5D3Eu;
inline constexpr std::uint32_t user_record_choice = 0x800A1B90u; // s8
inline constexpr std::uint32_t user_record_index = 0x800A4AB0u;
inline constexpr std::uint32_t page_line_texts = 0x8010588Eu; // u16 + 8b
inline constexpr std::uint32_t edit_record_word = 0x80176630u;
inline constexpr std::uint32_t scene_records = 0x80118DC8u; // three 16-byte records
inline constexpr std::uint32_t scene_step_counters = 0x80119270u;
inline constexpr std::uint32_t scene_heading = 0x80119390u;

// --- List tables --------------------------------------------------------------------------------
namespace lists {
inline constexpr std::uint32_t sublist_file_word = 0x8010BDB8u; // asset file 97
inline constexpr std::uint32_t entry_map_word = 0x8010BDB4u;    // asset file 98: u16 per entry id
inline constexpr std::uint32_t compact_word = 0x8010BDBCu;      // 2302 records of 8 bytes
inline constexpr std::uint32_t group_values_word = 0x80119110u; // 172 u16
inline constexpr std::uint32_t group_block_word = 0x801190C0u;  // 172 records of 4 sub-list numbers
inline constexpr std::uint32_t scratch_word = 0x80118E00u;      // 256 bytes
inline constexpr std::uint32_t positions_word = 0x80119098u;    // u16 list
inline constexpr std::uint32_t entries_word = 0x801192B4u;      // u16 list, parallel to positions
inline constexpr std::uint32_t entry_count = 0x801190BCu;       // u16
inline constexpr std::uint32_t scratch_count = 0x8011909Cu;
inline constexpr std::uint32_t kind_list_count = 0x801190F4u;
inline constexpr std::uint32_t kind_lists = 0x80118A80u; // bytes
inline constexpr std::uint32_t sublist_file = 97;
inline constexpr std::uint32_t entry_map_file = 98;
inline constexpr std::uint32_t compact_source_file = 631; // 2302 records of 32 bytes
inline constexpr std::uint32_t group_text_file = 105;
inline constexpr std::uint32_t records = 2302;
inline constexpr std::uint32_t compact_bytes = 0x47F0u;
inline constexpr std::uint32_t group_values_bytes = 0x158u;
inline constexpr std::uint32_t group_block_bytes = 0x2B0u;
inline constexpr std::uint32_t scratch_bytes = 0x100u;
inline constexpr std::uint32_t entry_list_bytes = 0x47F0u;
inline constexpr std::uint32_t groups = 172;
inline constexpr std::uint32_t descriptor_sublists = 133;
// ROM tables of the shell.
inline constexpr std::uint32_t default_groups = 0x80109F38u;    // 5-byte records: 4 sub-lists, width
inline constexpr std::uint32_t kind_group_lists = 0x8010A294u;  // 3 words
inline constexpr std::uint32_t value_ids = 0x8010A2A0u;         // u16 per compact record
inline constexpr std::uint32_t record_bytes = 0x8010B49Cu;      // byte per compact record
inline constexpr std::uint32_t list_records = 0x8010927Cu;      // 8-byte records
inline constexpr std::uint32_t kind_list_records = 0x80109384u; // 4-byte records
inline constexpr std::uint32_t first_offered = 0x801093A0u;     // 34 bytes
inline constexpr std::uint32_t first_offered_count = 34;
inline constexpr std::uint32_t availability = 0x8010971Cu; // {u16 flag, u16 value id}, value id 0 ends
inline constexpr std::uint32_t descriptors = 0x80109480u;
inline constexpr std::uint32_t descriptor_index = 0x801094B4u;
inline constexpr std::uint32_t key_values = 0x8010953Cu;      // {s16 key, s16 value}, negative key ends
inline constexpr std::uint32_t exclusion_lists = 0x801095E4u; // words
inline constexpr std::uint32_t record_index = 0x80109C38u;    // u16 per group
inline constexpr std::uint32_t indexed_groups = 0x80109224u;
inline constexpr std::uint32_t indexed_group_count = 0x8010937Eu; // u16
inline constexpr std::uint32_t slot_value_index = 0x8010A038u;    // u16 per group
inline constexpr std::uint32_t separator_group = 109;
} // namespace lists
// The name-text banks (asset files 99-104).
inline constexpr std::uint32_t name_bank_words = 0x8010BD9Cu; // six words
inline constexpr std::uint32_t group_name_bank_word = 0x8010BDB0u;
inline constexpr std::uint32_t first_name_bank_file = 99;
inline constexpr std::uint32_t name_banks = 6;

// --- Option lists -------------------------------------------------------------------------------
namespace options {
inline constexpr std::uint32_t unlock_list = 0x80109610u; // {u8 flag, u8 list id, s16 value}
inline constexpr std::uint32_t list_table = 0x8016F6F4u;  // 10-byte records (section-4 data)
inline constexpr std::uint32_t list_record_bytes = 10u;
inline constexpr std::uint32_t group_table = 0x8016F5ACu; // 8-byte records (section-4 data)
inline constexpr std::uint32_t value_list = 0x80118EC8u;  // OptionValueList
inline constexpr std::uint32_t value_list_bytes = 128u;
inline constexpr std::uint32_t selection_bytes[7] = {0x80118CB0u, 0x80118CB1u, 0x80118CB3u, 0x80118CBDu,
                                                     0x80118CBEu, 0x80118CBFu, 0x8011915Bu};
inline constexpr std::uint32_t lists = 26;
inline constexpr std::uint32_t granted_list = 21; // its values are granted with 0x100 added
inline constexpr std::uint32_t text_bank_file = 106;
inline constexpr std::uint32_t default_text = 0x8010C378u;
} // namespace options

// --- Display slots ------------------------------------------------------------------------------
inline constexpr std::uint32_t slots_word = 0x80118EA4u; // FrontEndActorSlots
inline constexpr std::uint32_t slot_bytes = 788u;
inline constexpr std::uint32_t slot_count = 4u;
inline constexpr std::uint32_t slot_build_busy = 0x80108FF8u;    // SlotBuildBusy
inline constexpr std::uint32_t slot_build_at_once = 0x80108FE4u; // SlotBuildAtOnceFlag
inline constexpr std::uint32_t previous_layout = 0x80108FFCu;    // PreviousLayoutCode
inline constexpr std::uint32_t prop_slots = 0x80108FE8u;         // PropSlots, 4 words
inline constexpr std::uint32_t effect_table = 0x80108FD0u;       // s8 effect numbers by a move block's index
inline constexpr std::uint32_t slot_blocks = 0x80118F90u;        // 64 bytes a slot, from the main segment's table
inline constexpr std::uint32_t prop_attach_points = 0x80108FD8u;
inline constexpr std::uint32_t prop_models_21 = 0x80108FDCu;
inline constexpr std::uint32_t prop_models_22 = 0x80108FE0u;
inline constexpr std::uint32_t builtin_records = 0x80108C58u; // byte 2 of 4-byte entries
inline constexpr std::uint32_t default_animations = 0x80108EE0u;
inline constexpr std::uint32_t default_animation_tables[6] = {0x80108EF0u, 0x80108F00u, 0x80108F10u,
                                                              0x80108F20u, 0x80108F40u, 0x80108F50u};
inline constexpr std::uint32_t class_animations = 0x80108F60u; // u16 by the key of request -9
inline constexpr std::uint32_t ramp_slope = 0x8010C2E0u;       // double
inline constexpr std::uint32_t light_vector = 0x80119104u;     // 3 floats
inline constexpr std::uint32_t actor_joint_bytes = 2480u;
// DisplaySlot: the front end's display slot, the 788-byte record that drives engine actor k for
// slot k; the shell, sub-overlay A and the menu scene each use it their own way. Its fields are
// typed (`tvn2/guest_record.h`): `display_slot(rdram, k)` gives a view of slot k, which takes
// only these fields, each at its width.
struct DisplaySlot; // slot_bytes (788) bytes, slot_count of them in the block slots_word points to
namespace slot {
inline constexpr Field<DisplaySlot, 4> flags{0x000u};
inline constexpr FieldArray<DisplaySlot, 2> animations{0x004u};   // 292 u16, the animation list
inline constexpr FieldArray<DisplaySlot, 2> group_values{0x24Cu}; // 3 u16 of groups 122-124
inline constexpr Field<DisplaySlot, 2> idle_flags{0x252u};        // u16, bit 0: idle 226 is followed by request -8
inline constexpr Field<DisplaySlot, 4> x{0x254u};                 // float
inline constexpr Field<DisplaySlot, 4> y{0x258u};
inline constexpr Field<DisplaySlot, 4> z{0x25Cu};
inline constexpr Field<DisplaySlot, 4> heading{0x260u}; // s32, 12-bit angle
inline constexpr Field<DisplaySlot, 2> shown{0x264u};   // s16 participant code
inline constexpr Field<DisplaySlot, 2> built{0x266u};   // s16, negative: nothing shown
inline constexpr Field<DisplaySlot, 2> pending{0x268u}; // s16
inline constexpr Field<DisplaySlot, 2> variant{0x26Au}; // u16: bits 8-12 background + 1, 3-7 effect + 1
inline constexpr Field<DisplaySlot, 2> built_variant{0x26Cu};
inline constexpr Field<DisplaySlot, 2> pending_variant{0x26Eu};  // u16
inline constexpr FieldArray<DisplaySlot, 1> built_parts{0x270u}; // part_entries entries of 3 bytes
inline constexpr FieldArray<DisplaySlot, 1> parts{0x2AEu};       // part_entries entries of 3 bytes
inline constexpr Field<DisplaySlot, 1> part_mark{0x2E4u};        // u8, first byte of parts entry 18
inline constexpr Field<DisplaySlot, 1> effect_index{0x2E7u};     // s8, into the effect-kind table
inline constexpr Field<DisplaySlot, 2> built_property{0x2ECu};
inline constexpr Field<DisplaySlot, 2> property{0x2EEu};
inline constexpr Field<DisplaySlot, 2> request{0x2F0u};     // s16 current action request
inline constexpr Field<DisplaySlot, 2> animation{0x2F2u};   // s16
inline constexpr Field<DisplaySlot, 2> frame{0x2F4u};       // s16
inline constexpr Field<DisplaySlot, 2> drawn_frame{0x2F6u}; // s16
inline constexpr Field<DisplaySlot, 2> length{0x2F8u};      // s16
inline constexpr Field<DisplaySlot, 2> countdown{0x2FAu};   // s16 busy count; the placement reads it as a snap flag
inline constexpr Field<DisplaySlot, 2> requested{0x2FCu};   // s16 requested action, -1 none
inline constexpr Field<DisplaySlot, 2> motion{0x2FEu};      // s16 request mode
inline constexpr Field<DisplaySlot, 1> draw_byte{0x2FFu};   // s8, the low byte of motion
inline constexpr Field<DisplaySlot, 2> class_animation{0x300u};
inline constexpr Field<DisplaySlot, 4> draw_state{0x304u};   // s32: hidden, 4 or 0 shown
inline constexpr Field<DisplaySlot, 2> part_display{0x306u}; // the low half of draw_state
inline constexpr Field<DisplaySlot, 2> light_request{0x308u};
inline constexpr Field<DisplaySlot, 1> light_1{0x30Cu};
inline constexpr Field<DisplaySlot, 1> light_2{0x30Du};
inline constexpr FieldArray<DisplaySlot, 2> light_direction{0x30Eu}; // 3 s16
// Not fields: a count and a value of the fields above.
inline constexpr std::uint32_t part_entries = 20u; // 3-byte entries in parts and in built_parts
inline constexpr std::uint32_t hidden = 0x80u;     // draw_state of a slot that shows nothing, also tested as a bit
// The same fields as the menu scene and sub-overlay A's tracks read them.
inline constexpr auto facing = heading;
inline constexpr auto model_state = built;
inline constexpr auto participant = pending;
inline constexpr auto display_flags = variant;
inline constexpr auto appearance = pending_variant;
inline constexpr auto action = request;
inline constexpr auto anim_id = animation;
inline constexpr auto anim_frame = frame;
inline constexpr auto start_frame = drawn_frame;
inline constexpr auto anim_length = length;
inline constexpr auto busy = countdown;
inline constexpr auto prev_anim = class_animation;
inline constexpr auto state = draw_state;
inline constexpr auto visibility = draw_state;
inline constexpr auto started = light_request;
inline constexpr auto restarted = light_request;
inline constexpr std::uint32_t empty = hidden; // hidden, as the menu scene names it
} // namespace slot

// The view of display slot k in the block whose address slots_word holds; k is not checked, as
// the routines that index the block do not check it.
inline RecordAt<DisplaySlot> display_slot(const std::uint8_t* rdram, std::uint32_t k) {
    return RecordAt<DisplaySlot>{lw(rdram, slots_word) + slot_bytes * k};
}

// --- Packed group and field records -------------------------------------------------------------
namespace packed {
inline constexpr std::uint32_t field_widths = 0x80109010u; // 50 bytes
inline constexpr std::uint32_t fields = 50;
inline constexpr std::uint32_t group_block_bytes = 161; // in a character record at +12
inline constexpr std::uint32_t field_block_bytes = 19;  // in a character record at +173
inline constexpr std::uint32_t record_groups = 12;
inline constexpr std::uint32_t record_fields = 173;
inline constexpr std::uint32_t list_bytes = 344;                // 172 u16
inline constexpr std::uint32_t group_sets = 0x801093C4u;        // group sets: 0 between, 0xFF at the end
inline constexpr std::uint32_t unmarked_groups = 0x801095B0u;   // zero-terminated
inline constexpr std::uint32_t linked_groups = 0x80109470u;     // {group, linked group}, zero group ends
inline constexpr std::uint32_t kind_record_lists = 0x80109604u; // words per list kind
inline constexpr std::uint32_t mark_2000_count = 0x80119114u;   // byte
inline constexpr std::uint32_t mark_4000_count = 0x80119115u;   // byte
inline constexpr std::uint32_t max_marks = 5;
inline constexpr std::uint32_t record_block_bytes = 0x6D8u; // 292 records of 6 bytes
inline constexpr std::uint32_t field_array_bytes = 100u;
inline constexpr std::uint32_t value_records = 292;
// The DisplaySlot fields written by the slot set-up, under the set-up's names.
inline constexpr auto slot_flags = slot::flags;
inline constexpr auto slot_values = slot::animations;         // 292 u16 by value record
inline constexpr auto slot_group_values = slot::group_values; // 3 u16, then slot::idle_flags
} // namespace packed

// --- Routines of other work, reached through the function lookup ------------------------------------
// Section 4 (the menus) and section 3 (sub-overlay A): present only while that section is resident.
namespace menu {
inline constexpr std::uint32_t mode_kind = 0x8011BB50u;
inline constexpr std::uint32_t member_image = 0x8011DAA8u;
inline constexpr std::uint32_t member_actor = 0x8011DE94u;
inline constexpr std::uint32_t member_scene = 0x8011DF8Cu;
inline constexpr std::uint32_t results_continue = 0x80123680u;
inline constexpr std::uint32_t scene_busy = 0x8012B1D8u;
inline constexpr std::uint32_t slot_update = 0x8012C458u;
inline constexpr std::uint32_t results_next_screen = 0x80146584u;
inline constexpr std::uint32_t member_screen_setup = 0x8014D5E8u;
inline constexpr std::uint32_t setup_copy_out = 0x8014BE08u;
inline constexpr std::uint32_t setup_records_fill = 0x8014AFBCu;
inline constexpr std::uint32_t close_407 = 0x80150400u;
inline constexpr std::uint32_t results_league = 0x801534FCu;
inline constexpr std::uint32_t series_step = 0x80157A34u;
inline constexpr std::uint32_t close_408 = 0x80157EECu;
inline constexpr std::uint32_t list_step = 0x80158318u;
inline constexpr std::uint32_t results_setup = 0x80158FBCu;
inline constexpr std::uint32_t close_409 = 0x801597F0u;
inline constexpr std::uint32_t close_40a = 0x8015AD00u;
inline constexpr std::uint32_t show_variant = 0x8015FA48u; // (actor slot, character, variant and source)
inline constexpr std::uint32_t browser_nodes = 0x80160560u;
inline constexpr std::uint32_t browser_leave = 0x801645B8u;
inline constexpr std::uint32_t screen32_value = 0x80165EE0u;
inline constexpr std::uint32_t presentation = 0x80165F30u;
inline constexpr std::uint32_t overlay_update = 0x80166498u;
inline constexpr std::uint32_t node_values = 0x80166C34u;
inline constexpr std::uint32_t page_end = 0x80167FBCu;
inline constexpr std::uint32_t results_fill = 0x80168A90u;
} // namespace menu
namespace intro { // section 3
inline constexpr std::uint32_t slot_update = 0x80123674u;
inline constexpr std::uint32_t background_slots = 0x80123C10u;
inline constexpr std::uint32_t slots_update = 0x80123FA4u;
inline constexpr std::uint32_t slot_fill = 0x80123E80u;
} // namespace intro

} // namespace tvn2::frontend::shell
