// Fixed guest addresses and layouts of the participant records: the LSB-first bit stream, the
// 62-byte ParticipantRecord and its 21-byte packed form, the record table, the set-up slots and
// the participant display values.
#pragma once

#include <cstdint>

namespace tvn2 {

namespace bit_stream {                          // BitStream, 8 bytes on the caller's stack
inline constexpr std::uint32_t buffer = 0x0u;   // word
inline constexpr std::uint32_t size = 0x4u;     // u8: buffer size in bytes
inline constexpr std::uint32_t bit = 0x5u;      // u8: 0..7
inline constexpr std::uint32_t position = 0x6u; // u16: current byte
inline constexpr std::uint32_t record_size = 0x8u;
} // namespace bit_stream

inline constexpr std::uint32_t participant_record_size = 62u;
inline constexpr std::uint32_t packed_participant_size = 21u;   // 168 bits
inline constexpr std::uint32_t participant_table = 0x80080410u; // 64-byte slots
inline constexpr std::uint32_t participant_table_slot = 64u;

inline constexpr std::uint32_t participant_setups = 0x800A35D0u; // ParticipantSetup per slot
inline constexpr std::uint32_t participant_setup_size = 624u;
constexpr std::uint32_t participant_setup(std::uint32_t slot) {
    return participant_setups + participant_setup_size * slot;
}

// --- Participant display values ---------------------------------------------------------------
inline constexpr std::uint32_t scene_resource_state = 0x80040888u; // word: 1 while the resources exist
inline constexpr std::uint32_t shape_bytes = 0x8007FA78u;          // u8 per slot, 0..18
inline constexpr std::uint32_t max_shape = 18u;
// s16 per slot. One definition per address: this is the loaded character id of a model slot,
// written by the slot set-up; the participant value setter writes the same halfwords.
inline constexpr std::uint32_t slot_character_ids = 0x8007F430u;
inline constexpr std::uint32_t nibble_table = 0x80046BACu; // s8, 16 entries

// --- Scene sprite resources ---------------------------------------------------------------------
inline constexpr std::uint32_t scene_pool = 0x8007FA68u; // DrawPool
inline constexpr std::uint32_t scene_pool_vertex_units = 1900u;
inline constexpr std::uint32_t scene_pool_command_units = 928u;
// u8 per participant part (4 per slot): the value the part's mesh was last built for, 0xFF = none.
// A choice made here: the 16 bytes between the shape bytes' word and the frame records.
inline constexpr std::uint32_t part_mesh_values = 0x8007FA80u;
inline constexpr std::uint32_t scene_frames = 0x8007FA90u; // VertexFrameRecord[16]
inline constexpr std::uint32_t scene_frame_count = 16u;
// TextureListRecord[16], four per participant: the participants' image records. One definition per
// address: the creator fills these records and the image copy writes their images; 80 bytes per slot.
inline constexpr std::uint32_t participant_image_records = 0x8007FCD0u;
inline constexpr std::uint32_t participant_image_record_bytes = 80u;
inline constexpr std::uint32_t participant_images_per_slot = 4u;
inline constexpr std::uint32_t scene_texture_ids = 0x80040674u; // 16 (image, colour) halfword pairs
inline constexpr std::uint32_t scene_meshes_grid = 0x8007FE10u; // MeshRecord: 2 groups of 4 x 3
inline constexpr std::uint32_t scene_grid_lists = 0x8004066Cu;  // 2 words: 12 ids each
inline constexpr std::uint32_t scene_meshes_rows = 0x8007FF90u; // MeshRecord: 2 groups of 11
inline constexpr std::uint32_t scene_row_lists = 0x80040604u;   // 2 words: 11 ids each
inline constexpr std::uint32_t part_value_lists = 0x800406D8u;  // 4 words: byte lists by shape
inline constexpr std::uint32_t part_mesh_base = 0x800406E8u;    // word: first MeshRecord of the part meshes
inline constexpr std::uint32_t image_copy_parts = 0x800406ECu;  // u8 part slots, zero-terminated, 4 at most
inline constexpr std::uint32_t participant_image_bytes = 512u;
inline constexpr std::uint32_t skipped_mesh_flags = 0x404u;

} // namespace tvn2

namespace tvn2 {

// --- Choice counts ---------------------------------------------------------------------------------
inline constexpr std::uint32_t choice3_records = 0x80044160u; // word per choice 3: record address
inline constexpr std::uint32_t tail18_records = 0x80046008u;  // word per choice: record address

// --- Set-up expansion (main-segment tables) --------------------------------------------------------
// Default pair tables: two bytes per choice.
inline constexpr std::uint32_t defaults_choice3 = 0x80043E40u;
inline constexpr std::uint32_t defaults_choice6 = 0x80044C7Cu;
inline constexpr std::uint32_t defaults_choice54 = 0x80045260u;
inline constexpr std::uint32_t defaults_choice42 = 0x8004544Cu;
inline constexpr std::uint32_t defaults_choice45 = 0x800454E4u; // also choice 48
inline constexpr std::uint32_t defaults_choice51 = 0x80045864u;
// Part-slot lists: zero-terminated bytes of part-slot numbers.
inline constexpr std::uint32_t slot_list_body = 0x80046B5Cu; // 17 entries
inline constexpr std::uint32_t slot_list_body_length = 17u;
inline constexpr std::uint32_t slot_list_30 = 0x80046B70u;
inline constexpr std::uint32_t slot_list_33 = 0x80046B78u;
inline constexpr std::uint32_t slot_list_36 = 0x80046B7Cu;
inline constexpr std::uint32_t slot_list_42 = 0x80046B80u;
inline constexpr std::uint32_t slot_list_42b = 0x80046B84u;
inline constexpr std::uint32_t slot_list_45 = 0x80046B88u;
inline constexpr std::uint32_t slot_list_48 = 0x80046B8Cu;
inline constexpr std::uint32_t slot_list_51 = 0x80046B90u;
inline constexpr std::uint32_t slot_list_head = 0x80046B98u;
inline constexpr std::uint32_t slot_list_recolour = 0x80046BA0u; // three entries
// Word tables per choice 0 of halfword lists along the body list.
inline constexpr std::uint32_t body_models = 0x80042CD0u;     // L1: model ids
inline constexpr std::uint32_t body_images = 0x80042D18u;     // L2: image and colour ids
inline constexpr std::uint32_t body_models_alt = 0x80042CF4u; // model ids after the '?' test
inline constexpr std::uint32_t choice54_sets = 0x80045140u;   // word per choice 54: part set
inline constexpr std::uint32_t special_part_sets[3] = {0x80041EDCu, 0x80040E7Cu, 0x800424C4u};
inline constexpr std::uint32_t choice3_sets = 0x80043F7Cu; // word per choice 3: row of lists by choice 0
inline constexpr std::uint32_t plain_choice3_set = 0x80040B88u;
inline constexpr std::uint32_t choice6_sets = 0x8004438Cu;
inline constexpr std::uint32_t choice30_sets = 0x80045384u;
inline constexpr std::uint32_t choice51_sets = 0x800456C4u;
// The part-choice groups' entry tables: a word per choice, the address of the group's entries
// (choice 3 reads choice3_records).
inline constexpr std::uint32_t group_entries_6 = 0x80044BACu;
inline constexpr std::uint32_t group_entries_54 = 0x800451C0u;
inline constexpr std::uint32_t group_entries_39 = 0x80046384u;
inline constexpr std::uint32_t group_entries_42 = 0x80045414u;
inline constexpr std::uint32_t group_entries_30 = 0x800453A4u;
inline constexpr std::uint32_t group_entries_33 = 0x800453D0u; // also choice 36
inline constexpr std::uint32_t group_entries_45 = 0x800454A4u; // also choice 48
inline constexpr std::uint32_t group_entries_51 = 0x80045794u;
inline constexpr std::uint32_t group_id_tables = 0x8004287Cu;       // word per group: rows by variant
inline constexpr std::uint32_t group_mask_tables = 0x80042914u;     // word per group: rows by variant
inline constexpr std::uint32_t tail_lists = 0x80045D70u;            // word per (0x80042CC4 row, 0x80046048 column)
inline constexpr std::uint32_t choice0_tail_rows = 0x80042CC4u;     // u8 per choice 0
inline constexpr std::uint32_t choice15_tail_columns = 0x80046048u; // u8 per choice 15, at most 15 valid
inline constexpr std::uint32_t head_models = 0x80046764u;           // words by byte 18, 15, tail row; s16 by byte 9
inline constexpr std::uint32_t head_models_15 = 0x800468CCu;        // s16 per byte 15
inline constexpr std::uint32_t head_models_21 = 0x80046AC8u;        // s16 per byte 21
inline constexpr std::uint32_t head_models_12 = 0x80046828u;        // s16 per byte 12
inline constexpr std::uint32_t head_images_12 = 0x80046880u;        // s16 per byte 12
inline constexpr std::uint32_t head_colour_asset = 6441u;
inline constexpr std::uint32_t model_id_shift_limit = 5218u;

namespace setup_entry { // ParticipantSetup, 624 bytes: the expansion writes it, the slot set-up reads it
inline constexpr std::uint32_t part_kind = 0x0u;    // u16 at +8p: model id, the node kind of part p
inline constexpr std::uint32_t part_image = 0x2u;   // u16 at +8p
inline constexpr std::uint32_t part_colour = 0x4u;  // u16 at +8p
inline constexpr std::uint32_t extra_parts = 0xB0u; // 3 part entries of 8 bytes
inline constexpr std::uint32_t group_3 = 0xC8u;
inline constexpr std::uint32_t group_6 = 0x10Cu;
inline constexpr std::uint32_t group_54 = 0x150u;
inline constexpr std::uint32_t group_39 = 0x194u;
inline constexpr std::uint32_t group_42 = 0x1D8u;
inline constexpr std::uint32_t group_30 = 0x1DCu;
inline constexpr std::uint32_t group_33 = 0x1F4u;
inline constexpr std::uint32_t group_36 = 0x1FCu;
inline constexpr std::uint32_t group_45 = 0x204u;
inline constexpr std::uint32_t group_48 = 0x20Cu;
inline constexpr std::uint32_t group_51 = 0x214u;
// s16: group 51's fourth model id, moved on by twice the colour variant when above 5218
inline constexpr std::uint32_t shifted_model = 0x220u;
inline constexpr std::uint32_t head_images = 0x224u;    // 15 u16: the head build's image assets
inline constexpr std::uint32_t slot_image = 0x244u;     // u16
inline constexpr std::uint32_t slot_colour = 0x246u;    // u16, 0 = none
inline constexpr std::uint32_t flags = 0x248u;          // u32
inline constexpr std::uint32_t colour_variant = 0x24Fu; // s8
// The expansion copies the record's byte 1 into the colour variant and names it by that byte.
inline constexpr std::uint32_t byte1 = colour_variant;
inline constexpr std::uint32_t byte10 = 0x250u;
inline constexpr std::uint32_t head_colours = 0x251u;       // 4 bytes
inline constexpr std::uint32_t kept_choices = 0x255u;       // 7 bytes
inline constexpr std::uint32_t head_colour_choice = 0x25Cu; // u8: the row of the head default colours
inline constexpr std::uint32_t extra_items = 0x25Eu;        // 3 u16: the extra parts' attachment items
inline constexpr std::uint32_t extra_colours = 0x264u;      // 3 x 2 bytes
// u16: the extra entries' masks ORed together, read by the extra parts' placement look-up
inline constexpr std::uint32_t extra_placement = 0x26Au;
inline constexpr std::uint32_t extra_count = 3u;
} // namespace setup_entry

namespace setup_flag {
inline constexpr std::uint32_t tail_b = 0x1u;
inline constexpr std::uint32_t plain_set = 0x08u;
inline constexpr std::uint32_t early_small_groups = 0x10u;
inline constexpr std::uint32_t mirrored = 0x40u;
inline constexpr std::uint32_t head_21 = 0x80u;
inline constexpr std::uint32_t choice30_7 = 0x400u;
inline constexpr std::uint32_t byte1_32 = 0x800u;
} // namespace setup_flag

} // namespace tvn2

namespace tvn2 {

// --- Participant palettes ---------------------------------------------------------------------------
inline constexpr std::uint32_t colour_ramps = 0x800800F0u;         // ColourRampTable: 32 colours x 16 shades
inline constexpr std::uint32_t colour_ramps_pending = 0x80046BC4u; // word: non-zero until loaded
inline constexpr std::uint32_t colour_ramps_asset = 3664u;
inline constexpr std::uint32_t recolour_masks = 0x80046BBCu;           // 2 halfwords
inline constexpr std::uint32_t recolour_shifts = 0x80046BC0u;          // 2 bytes
inline constexpr std::uint32_t participant_group_blocks = 0x800A0764u; // words: 325 per slot, 13 per group
inline constexpr std::uint32_t colour_count = 32u;
inline constexpr std::uint32_t palette_shade_codes = 32u; // shade codes follow a palette's 16 colours
inline constexpr std::uint32_t part_kinds = 0x80046B2Cu;  // u8 per part slot: 0 none, 8 image part
inline constexpr std::uint32_t image_part_kind = 8u;
inline constexpr std::uint32_t head_colour_defaults = 0x80046AD4u; // two bytes per setup head colour choice
inline constexpr std::uint32_t head_palette_assets[2] = {6442u, 6443u};
inline constexpr std::uint32_t body_record_models[2] = {3666u, 3668u};
inline constexpr std::uint32_t body_record_colours[2] = {3665u, 3667u};
inline constexpr std::uint32_t body_record_dark_colours = 5961u;

constexpr std::uint32_t participant_part(std::uint32_t slot, std::uint32_t part) {
    return 0x800A0740u + 1300u * slot + 52u * part;
}

} // namespace tvn2
