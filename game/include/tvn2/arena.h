// Fixed guest addresses of the arena scene: the ring ropes, the arena's variant state, fixed
// and variant nodes, part lists and glare sprites, the arena builder's oscillation, and the
// props, carried objects and participant markers beside the participants.
//
// Index:
//   ropes              RopeObject, RopeStrand, RopeSegmentTable, RopeContact, side facing, tables
//   arena state        ArenaVariantState, fixed nodes, part lists, flip state, variant tables
//   arena builder      variant nodes and objects, oscillation, kick table
//   glare              GlareObjects and their list
//   props              PropRecord, PropEffectRecord, model-part lists, effect tables
//   carried objects    nodes, records, tables
//   markers            MarkerSprites, images, lists
#pragma once

#include <cstdint>

namespace tvn2 {

// --- Ropes -----------------------------------------------------------------------------------------
inline constexpr std::uint32_t rope_objects = 0x800869F0u;  // SceneNode[4]
inline constexpr std::uint32_t rope_strands = 0x80086E00u;  // RopeStrand, 120 bytes per group
inline constexpr std::uint32_t rope_segments = 0x80086D60u; // RopeSegmentTable, 40 bytes per group
// Starts a rope reaction (a0 kind, a1 side 0..3, a2 contact x as float bits); the overlays reach
// it through the function lookup.
inline constexpr std::uint32_t rope_reaction_routine = 0x8001F6ACu;
inline constexpr std::uint32_t rope_contacts = 0x80086FE0u;    // RopeContact, 12 bytes per side
inline constexpr std::uint32_t rope_side_facing = 0x80087010u; // word per side: 5 or 0
inline constexpr std::uint32_t rope_vertex_bytes = 1344u;      // 84 vertices: 7 columns x 3 strands x 4
inline constexpr std::uint32_t rope_list_bytes = 192u;
inline constexpr std::uint32_t rope_column_vertex_bytes = 192u;
inline constexpr std::uint32_t rope_columns = 7u;
inline constexpr std::uint32_t rope_strand_count = 3u;

constexpr std::uint32_t rope_object(std::uint32_t g) {
    return rope_objects + 220u * g;
}
constexpr std::uint32_t rope_strand(std::uint32_t g, std::uint32_t s) {
    return rope_strands + 120u * g + 40u * s;
}
constexpr std::uint32_t rope_contact(std::uint32_t side, std::uint32_t s) {
    return rope_contacts + 12u * side + 4u * s;
}

namespace strand {                            // RopeStrand, 40 bytes
inline constexpr std::uint32_t state = 0x00u; // s16: reaction kind, 0 when settled
inline constexpr std::uint32_t timer = 0x02u; // s16
inline constexpr std::uint32_t x = 0x04u;     // float, -180..180
inline constexpr std::uint32_t y = 0x08u;
inline constexpr std::uint32_t z = 0x0Cu;
inline constexpr std::uint32_t target_y = 0x14u;
inline constexpr std::uint32_t target_z = 0x18u;
inline constexpr std::uint32_t velocity_y = 0x20u;
inline constexpr std::uint32_t velocity_z = 0x24u;
} // namespace strand

namespace rope_table {                                        // main-segment data
inline constexpr std::uint32_t contact_bones = 0x80047B70u;   // s8 by contact flags
inline constexpr std::uint32_t offsets_y = 0x80047B78u;       // s8 per cross-section vertex
inline constexpr std::uint32_t offsets_z = 0x80047B7Cu;       // s8
inline constexpr std::uint32_t texture_t = 0x80047B80u;       // s8: t / 32
inline constexpr std::uint32_t grey_levels = 0x80047B84u;     // u8
inline constexpr std::uint32_t side_groups = 0x80047B88u;     // u8 group of each side
inline constexpr std::uint32_t heights = 0x80047B8Cu;         // u8 per strand
inline constexpr std::uint32_t facing_points_b = 0x80047B90u; // 3 floats per side
inline constexpr std::uint32_t facing_points_a = 0x80047BC0u; // 3 floats per side
inline constexpr std::uint32_t averaging = 0x8004ABF0u;       // doubles from here
inline constexpr std::uint32_t swing_speed = 0x8004ABF8u;
inline constexpr std::uint32_t rebound = 0x8004AC00u;
inline constexpr std::uint32_t group_turn = 0x8004AC38u;
inline constexpr std::uint32_t decay = 0x8004AC40u;
inline constexpr std::uint32_t stop_threshold = 0x8004AC48u;
inline constexpr std::uint32_t pull = 0x8004AC50u;
inline constexpr std::uint32_t decay_7 = 0x8004AC58u;
inline constexpr std::uint32_t pull_7 = 0x8004AC60u;
} // namespace rope_table

// --- Arena state, fixed nodes and part lists ---------------------------------------------------------
inline constexpr std::uint32_t arena_node_count = 0x800869D0u;  // s16: variant nodes
inline constexpr std::uint32_t arena_variant = 0x800869D2u;     // s16: 0..6
inline constexpr std::uint32_t arena_state_word = 0x800869D4u;  // s16
inline constexpr std::uint32_t arena_fixed_nodes = 0x800812F0u; // SceneNode[9]
inline constexpr std::uint32_t arena_variant_nodes = 0x80081AB0u;
inline constexpr std::uint32_t arena_variants = 7u;

constexpr std::uint32_t fixed_node(std::uint32_t i) {
    return arena_fixed_nodes + 220u * i;
}
constexpr std::uint32_t variant_node(std::uint32_t i) {
    return arena_variant_nodes + 220u * i;
}

inline constexpr std::uint32_t part_list_a = 0x80083EA0u; // four lists, 1300 bytes apart
inline constexpr std::uint32_t part_result_a = 0x80083E90u;
inline constexpr std::uint32_t part_list_b = 0x80085300u;
inline constexpr std::uint32_t part_result_b = 0x800852F0u;
inline constexpr std::uint32_t part_list_c = 0x80086758u;
inline constexpr std::uint32_t part_result_c = 0x80086750u;
inline constexpr std::uint32_t part_list_d = 0x80086898u;
inline constexpr std::uint32_t part_result_d = 0x80086890u;
inline constexpr std::uint32_t part_list_stride = 1300u;
inline constexpr std::uint32_t corner_model_data = 0x80046BD0u; // model data of C and D
inline constexpr std::uint32_t corner_part_count = 5u;

inline constexpr std::uint32_t flip_counter = 0x80047B4Eu; // s16
inline constexpr std::uint32_t flip_phase = 0x80047B50u;   // s16

namespace arena_table { // main-segment data indexed by the variant (words: +4v, halfwords: +2v)
inline constexpr std::uint32_t ab_counts = 0x80047A70u; // word: address of four s8
inline constexpr std::uint32_t ab_models = 0x80047A88u; // word: address of four words
inline constexpr std::uint32_t a_textures = 0x80047AA0u;
inline constexpr std::uint32_t b_textures = 0x80047AB8u;
inline constexpr std::uint32_t c_textures = 0x80047AD0u;
inline constexpr std::uint32_t d_textures = 0x80047AE8u;
inline constexpr std::uint32_t corner_models_1 = 0x80047944u;
inline constexpr std::uint32_t corner_models_2 = 0x8004795Cu;
inline constexpr std::uint32_t corner_textures_34 = 0x80047974u;
inline constexpr std::uint32_t corner_textures_1 = 0x8004798Cu;
inline constexpr std::uint32_t corner_textures_2 = 0x800479A4u;
inline constexpr std::uint32_t extra1_models = 0x800479BCu;
inline constexpr std::uint32_t extra1_textures = 0x800479D4u;
inline constexpr std::uint32_t extra1_counts = 0x800479ECu; // s16
inline constexpr std::uint32_t extra2_models = 0x800479F8u;
inline constexpr std::uint32_t extra_flags = 0x80047A10u;   // word: non-zero = extra parts; textures of extra 2
inline constexpr std::uint32_t extra2_counts = 0x80047A28u; // s16
inline constexpr std::uint32_t middle_models = 0x80047A34u;
inline constexpr std::uint32_t middle_textures = 0x80047A4Cu;
inline constexpr std::uint32_t middle_counts = 0x80047A64u;      // s16
inline constexpr std::uint32_t arena_codes = 0x80047B30u;        // s16 per row
inline constexpr std::uint32_t variant_values = 0x80047B54u;     // s16 per variant
inline constexpr std::uint32_t corner_bind_kinds = 0x800478BCu;  // s16 per k = 0..2
inline constexpr std::uint32_t corner_node_models = 0x800478C4u; // s16 per k, 0 = none
inline constexpr std::uint32_t corner_model_args = 0x800478ECu;  // word per corner: three s16
inline constexpr std::uint32_t corner_turn_a = 0x8004ABA8u;      // doubles
inline constexpr std::uint32_t corner_turn_step = 0x8004ABB0u;
inline constexpr std::uint32_t corner_turn_base = 0x8004ABB8u;
inline constexpr std::uint32_t corner_limit_x = 0x8004ABC0u;
inline constexpr std::uint32_t corner_limit_z = 0x8004ABC8u;
} // namespace arena_table

// --- Arena builder and its oscillation -------------------------------------------------------------
inline constexpr std::uint32_t arena_node_1 = 0x80081B8Cu;
inline constexpr std::uint32_t arena_middle_node = 0x80081C68u;
inline constexpr std::uint32_t arena_corner_nodes = 0x80081D44u; // 20 nodes, five per corner
inline constexpr std::uint32_t arena_objects = 0x80083030u;      // DisplayObject, 52 bytes each
inline constexpr std::uint32_t arena_corner_objects = 0x800830CCu;
inline constexpr std::uint32_t arena_variant_node_total = 23u;
// Variant part lists and the words that keep their build results.
inline constexpr std::uint32_t extra_list_1 = 0x80083548u;
inline constexpr std::uint32_t extra_result_1 = 0x80083544u;
inline constexpr std::uint32_t extra_list_2 = 0x800835B8u;
inline constexpr std::uint32_t extra_result_2 = 0x800835B0u;
inline constexpr std::uint32_t middle_list = 0x80083860u;
inline constexpr std::uint32_t middle_result = 0x8008385Cu;
inline constexpr std::uint32_t corner_list_1 = 0x80083C10u;
inline constexpr std::uint32_t corner_result_1 = 0x80083C08u;
inline constexpr std::uint32_t corner_list_2 = 0x80083CB0u;
inline constexpr std::uint32_t corner_result_2 = 0x80083CACu;
inline constexpr std::uint32_t corner_list_3 = 0x80083D50u;
inline constexpr std::uint32_t corner_result_3 = 0x80083D4Cu;
inline constexpr std::uint32_t corner_list_4 = 0x80083DF0u;
inline constexpr std::uint32_t corner_result_4 = 0x80083DECu;
inline constexpr std::uint32_t corner_list_count = 3u;
inline constexpr std::uint32_t oscillation_amplitude = 0x800869D8u; // float A
inline constexpr std::uint32_t oscillation_offset = 0x800869DCu;    // float B
inline constexpr std::uint32_t oscillation_step = 0x800869E0u;      // float V
inline constexpr std::uint32_t kick_table = 0x80047B40u;            // float per kick pair
inline constexpr std::uint32_t kick_offset_factor = 0x8004AB80u;    // doubles
inline constexpr std::uint32_t kick_step_factor = 0x8004AB88u;
inline constexpr std::uint32_t oscillation_threshold = 0x8004AB90u;
inline constexpr std::uint32_t oscillation_rebound = 0x8004AB98u;
inline constexpr std::uint32_t oscillation_pull = 0x8004ABA0u;

// --- Glare sprites -----------------------------------------------------------------------------------
inline constexpr std::uint32_t glare_nodes = 0x800805F0u;   // SceneNode[12]
inline constexpr std::uint32_t glare_objects = 0x80081040u; // DisplayObject[12]
inline constexpr std::uint32_t glare_heights = 0x800812B0u; // float[12]
inline constexpr std::uint32_t glare_exists = 0x800812E0u;  // word: 1 while they exist
inline constexpr std::uint32_t glare_models = 0x80047B00u;  // s16 per sprite
inline constexpr std::uint32_t glare_list = 0x80047B18u;    // first command rewritten each frame
inline constexpr std::uint32_t glare_count = 12u;
inline constexpr std::uint32_t glare_angle_window = 0x8004ABD0u; // doubles
inline constexpr std::uint32_t glare_scale = 0x8004ABD8u;
inline constexpr std::uint32_t glare_alpha_scale = 0x8004ABE0u;
inline constexpr std::uint32_t glare_unsigned_bound = 0x8004ABE8u;

// --- Props -------------------------------------------------------------------------------------------
inline constexpr std::uint32_t prop_records = 0x800A4910u; // PropRecord, 92 bytes
// Sets a prop (a0 prop, a1 owner slot or -1, a2 type, a3 prop state record or 0); the overlays
// reach it through the function lookup.
inline constexpr std::uint32_t set_prop_routine = 0x80021D94u;
inline constexpr std::uint32_t prop_nodes = 0x80087020u;
inline constexpr std::uint32_t prop_effects = 0x800876A0u;        // PropEffectRecord, 1544 bytes
inline constexpr std::uint32_t prop_random_choices = 0x80088FD0u; // u8 per prop
inline constexpr std::uint32_t prop_list_results = 0x80087390u;   // word per type 0..6
inline constexpr std::uint32_t prop_list_table = 0x80047C98u;     // word per type: list address
inline constexpr std::uint32_t effect_images = 0x80088F00u;       // 26 image records of 8 bytes
inline constexpr std::uint32_t effect_image_count = 26u;
inline constexpr std::uint32_t effect_quad = 0x80088EC0u;
inline constexpr std::uint32_t mark_colours = 0x8009D5E0u;      // u16 per prop / colour index
inline constexpr std::uint32_t prop_point_counts = 0x80047BF0u; // u8 per type
inline constexpr std::uint32_t prop_points_x = 0x80047BFCu;     // s8
inline constexpr std::uint32_t prop_points_z = 0x80047C04u;     // s8
inline constexpr std::uint32_t effect_steps = 0x80047C50u;      // u8 per kind
inline constexpr std::uint32_t effect_first_image = 0x80047C58u;
inline constexpr std::uint32_t effect_red = 0x80047C60u;
inline constexpr std::uint32_t effect_green = 0x80047C68u;
inline constexpr std::uint32_t effect_blue = 0x80047C70u;
inline constexpr std::uint32_t effect_alpha = 0x80047C78u;
inline constexpr std::uint32_t random_effect_kinds = 0x80047C80u; // u8 per choice 0..7
inline constexpr std::uint32_t to_integer_angle = 0x8004AC70u;    // double
inline constexpr std::uint32_t to_float_angle = 0x8004AC78u;      // double
inline constexpr std::uint32_t prop_high_limit = 0x8004AC80u;     // double
inline constexpr std::uint32_t prop_ring_limit = 0x8004AC88u;     // double
inline constexpr std::uint32_t prop_count = 4u;
inline constexpr std::uint32_t prop_types = 9u;
inline constexpr std::uint32_t prop_carry_node = 17u;

constexpr std::uint32_t prop_record(std::uint32_t p) {
    return prop_records + 92u * p;
}
constexpr std::uint32_t prop_node(std::uint32_t p) {
    return prop_nodes + 220u * p;
}
constexpr std::uint32_t prop_effect(std::uint32_t p) {
    return prop_effects + 1544u * p;
}

namespace prop {                                    // PropRecord
inline constexpr std::uint32_t finished = 0x00u;    // u8
inline constexpr std::uint32_t points = 0x01u;      // u8
inline constexpr std::uint32_t owner = 0x02u;       // s8
inline constexpr std::uint32_t type = 0x03u;        // s8
inline constexpr std::uint32_t position = 0x04u;    // 3 floats
inline constexpr std::uint32_t angles = 0x10u;      // 3 s32
inline constexpr std::uint32_t facing = 0x1Cu;      // s32
inline constexpr std::uint32_t world = 0x20u;       // 3 floats
inline constexpr std::uint32_t point_world = 0x2Cu; // 3 floats per point
} // namespace prop

namespace prop_effect_field { // PropEffectRecord
inline constexpr std::uint32_t list_bytes = 0x200u;
inline constexpr std::uint32_t frame = 0x600u;     // u8 0..2
inline constexpr std::uint32_t kind = 0x601u;      // u8 0..7
inline constexpr std::uint32_t step = 0x602u;      // u8
inline constexpr std::uint32_t countdown = 0x603u; // s8
} // namespace prop_effect_field

struct PropList {
    std::uint32_t list, entries, models, textures, result;
};
// The seven model-part lists in the order they are built and released.
inline constexpr PropList prop_lists[] = {
    {0x80087638u, 2, 0x80047C0Cu, 0x80047C14u, 0x800873A0u}, {0x80087598u, 2, 0x80047C0Cu, 0x80047C10u, 0x8008739Cu},
    {0x800873B8u, 3, 0x80047C18u, 0x80047C20u, 0x800873A4u}, {0x80087458u, 3, 0x80047C28u, 0x80047C30u, 0x800873A8u},
    {0x80087600u, 1, 0x80047C48u, 0x80047C4Cu, 0x80087394u}, {0x80087530u, 2, 0x80047C40u, 0x80047C44u, 0x80087390u},
    {0x800874F8u, 1, 0x80047C38u, 0x80047C3Cu, 0x80087398u},
};
inline constexpr std::uint32_t hidden_prop_list = 0x80087598u; // entry 0 dresses a hidden prop
inline constexpr std::uint32_t hidden_prop_result = 0x8008739Cu;

// --- Carried objects ---------------------------------------------------------------------------------
inline constexpr std::uint32_t carried_nodes = 0x80088FE0u;
inline constexpr std::uint32_t carried_slots = 0x80088FD4u;      // s8, 2 bytes apart
inline constexpr std::uint32_t carried_body_nodes = 0x80088FD5u; // s8
inline constexpr std::uint32_t carried_frames = 0x80089350u;     // 36 bytes
inline constexpr std::uint32_t carried_sprites = 0x800893E0u;    // 16 bytes
inline constexpr std::uint32_t carried_meshes = 0x80089420u;     // 20 bytes
inline constexpr std::uint32_t carried_pools = 0x80089470u;      // DrawPool
inline constexpr std::uint32_t carry_nodes = 0x80047C94u;        // u8 per attach type
inline constexpr std::uint32_t carry_body_table = 0x80047C88u;   // u8 per body shape selector

// --- Participant markers -----------------------------------------------------------------------------
inline constexpr std::uint32_t marker_nodes = 0x800894B0u;
inline constexpr std::uint32_t marker_blinks = 0x80089C70u; // u8, 2 bytes apart
inline constexpr std::uint32_t marker_states = 0x80089C71u; // s8: -1 hidden, 0 shown
inline constexpr std::uint32_t marker_images = 0x80089820u; // two image records
inline constexpr std::uint32_t marker_lists = 0x80089830u;  // two lists of 512 bytes
inline constexpr std::uint32_t marker_quad = 0x80089C30u;
inline constexpr std::int32_t marker_animation = 13050;

} // namespace tvn2
