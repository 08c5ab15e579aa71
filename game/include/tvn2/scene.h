// Fixed guest addresses and record layouts of the scene: scene nodes, draw records and their
// pool, the DrawTable, the view matrix, the point light and the tint slots, and the draw order
// that the frame thread builds from them. Also the arctangent constants, which the camera and
// the view test read.
//
// Sections: records; scene globals; draw order; ROM constants.
#pragma once

#include <cstdint>

namespace tvn2 {

// --- Records ------------------------------------------------------------------------------------
namespace scene_node {                         // SceneNode, 220 bytes
inline constexpr std::uint32_t parent = 0x00u; // 0 = root
inline constexpr std::uint32_t first_child = 0x04u;
inline constexpr std::uint32_t next_sibling = 0x08u;
inline constexpr std::uint32_t vertices = 0x0Cu; // 16-byte vertices for the centroid
inline constexpr std::uint32_t display_list = 0x10u;
inline constexpr std::uint32_t first_record = 0x14u;
inline constexpr std::uint32_t kind = 0x18u;         // u8 draw layer; bit 7 = never drawn
inline constexpr std::uint32_t flat = 0x19u;         // u8: depth from the bias alone, no tint
inline constexpr std::uint32_t light_tint = 0x1Au;   // u8: non-zero = lit; bits 0-3 tint slot
inline constexpr std::uint32_t vertex_count = 0x1Bu; // s8
inline constexpr std::uint32_t local_matrix = 0x1Cu;
inline constexpr std::uint32_t world_matrix = 0x5Cu;
inline constexpr std::uint32_t modelview_matrix = 0x9Cu;
inline constexpr std::uint32_t size = 220u;
inline constexpr std::uint8_t never_drawn = 0x80u;
} // namespace scene_node

namespace draw_record {                      // DrawRecord, 184 bytes
inline constexpr std::uint32_t kind = 0x00u; // s32, 0 or 1
inline constexpr std::uint32_t owner = 0x04u;
inline constexpr std::uint32_t next = 0x08u;          // next record of the same node
inline constexpr std::uint32_t centroid = 0x0Cu;      // 3 floats, model space
inline constexpr std::uint32_t view_centroid = 0x18u; // 3 floats, view space
inline constexpr std::uint32_t depth_bias = 0x24u;
inline constexpr std::uint32_t depth = 0x28u;
inline constexpr std::uint32_t vertex_count = 0x2Cu; // s16
inline constexpr std::uint32_t vertex_slot = 0x2Eu;  // u16 first vertex-buffer slot
inline constexpr std::uint32_t vertices = 0x30u;     // loaded before the list and lit; 0 = none
inline constexpr std::uint32_t display_list = 0x34u; // 0 = none
inline constexpr std::uint32_t fixed_matrix = 0x38u; // two 64-byte slots
inline constexpr std::uint32_t size = 184u;
} // namespace draw_record

// --- Scene globals ------------------------------------------------------------------------------
inline constexpr std::uint32_t draw_record_pool_word = 0x800559F0u; // heap block of 600 records
inline constexpr std::uint32_t draw_record_capacity = 600u;
inline constexpr std::uint32_t draw_table = 0x80055A00u; // 600 words
inline constexpr std::uint32_t draw_table_capacity = 600u;
inline constexpr std::uint32_t draw_record_count = 0x80056360u; // s16, next free pool index
inline constexpr std::uint32_t draw_table_count = 0x80056362u;  // s16
inline constexpr std::uint32_t light_diffuse = 0x80056F20u;     // float 0..255
inline constexpr std::uint32_t light_ambient = 0x80056F24u;     // float 0..255
inline constexpr std::uint32_t light_position = 0x80056F28u;    // 3 floats
inline constexpr std::uint32_t tint_prim_colours = 0x80056F38u; // 2 halves x 4 RGBA
inline constexpr std::uint32_t tint_env_colours = 0x80056F58u;  // 2 halves x 4 RGBA
inline constexpr std::uint32_t view_matrix = 0x80056F78u;

// --- Draw order ---------------------------------------------------------------------------------
inline constexpr std::uint32_t draw_order_count = 0x80056364u;  // s16
inline constexpr std::uint32_t draw_layer_bytes = 0x80056368u;  // 600 bytes; 0xFF = taken
inline constexpr std::uint32_t draw_order_list = 0x800565C0u;   // 600 words
inline constexpr std::uint32_t layer_remap_table = 0x8003C8B8u; // layer of a kind-1 record by node kind

// --- ROM constants (doubles of the main segment's data) -----------------------------------------
inline constexpr std::uint32_t band_position_scale = 0x8004A610u;    // horizon row to band entry
inline constexpr std::uint32_t centroid_negative_bias = 0x8004A620u; // 2^32, for a negative count
inline constexpr std::uint32_t centroid_numerator = 0x8004A628u;     // 1.0
inline constexpr std::uint32_t light_limit = 0x8004A630u;            // 255.0
inline constexpr std::uint32_t view_ratio_z_offset = 0x8004A638u;
inline constexpr std::uint32_t depth_scale = 0x8004A640u;
inline constexpr std::uint32_t view_test_limit = 0x8004A648u;

// Arctangent thresholds and offsets.
inline constexpr std::uint32_t atan_constants = 0x8004A650u;        // single-argument routine
inline constexpr std::uint32_t heading_pos_constants = 0x8004A670u; // f12 > 0
inline constexpr std::uint32_t heading_pos_quadrant = 0x8004A690u;
inline constexpr std::uint32_t heading_neg_constants = 0x8004A698u; // f12 < 0
inline constexpr std::uint32_t heading_neg_quadrant = 0x8004A6B8u;
inline constexpr std::uint32_t guest_pi_float_bits = 0x40490FDBu;

// The draw-record pool, the DrawTable and the draw order hold 600 entries each; the routines
// refuse more and print one message per table until this clears them (the frame-system start
// of every mode entry calls it). Game threads.
void reset_scene_limit_reports();

} // namespace tvn2
