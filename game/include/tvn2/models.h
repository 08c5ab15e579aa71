// Fixed guest addresses and record layouts of the model services: model files and the parts
// loaded from them, shared image and palette files, vertex pools, texture set-up lists, loose
// meshes with their rotating vertex buffers, and the ROM constants of the grey conversion.
//
// Sections: records; files; globals; ROM constants; display-list words.
#pragma once

#include <cstdint>

namespace tvn2 {

// --- Records ------------------------------------------------------------------------------------
namespace model_part {                                 // ModelPart, 52 bytes (tables use a 52-byte stride)
inline constexpr std::uint32_t active = 0x00u;         // u8: 1 after a load, 0 after release
inline constexpr std::uint32_t triangle_count = 0x01u; // s8
inline constexpr std::uint32_t vertex_count = 0x02u;   // s8, 0..127
inline constexpr std::uint32_t first_slot = 0x03u;     // s8
inline constexpr std::uint32_t group_a = 0x04u;        // u8, 0..15
inline constexpr std::uint32_t group_b = 0x05u;        // u8, 0..15
inline constexpr std::uint32_t tint = 0x06u;           // u8, 0x80 or 0
inline constexpr std::uint32_t width = 0x08u;          // s16 texels
inline constexpr std::uint32_t height = 0x0Au;         // s16 texels
inline constexpr std::uint32_t image_capacity = 0x0Cu; // u32 bytes of the private image block
inline constexpr std::uint32_t single_block = 0x10u;
inline constexpr std::uint32_t vertices = 0x14u;
inline constexpr std::uint32_t setup_list = 0x18u; // 192 bytes
inline constexpr std::uint32_t triangle_list = 0x1Cu;
inline constexpr std::uint32_t image = 0x20u;    // IndexedImageFile
inline constexpr std::uint32_t palette = 0x24u;  // PaletteFile
inline constexpr std::uint32_t record_a = 0x28u; // extra DrawRecord of vertex group A
inline constexpr std::uint32_t record_b = 0x2Cu; // extra DrawRecord of vertex group B
inline constexpr std::uint32_t pool = 0x30u;     // VertexPool, 0 = game heap
inline constexpr std::uint32_t size = 52u;
inline constexpr std::uint32_t setup_list_bytes = 192u;
} // namespace model_part

namespace vertex_pool { // VertexPool, 16 bytes: two bump allocators
inline constexpr std::uint32_t vertex_block = 0x0u;
inline constexpr std::uint32_t vertex_capacity = 0x4u; // u16, 16-byte units
inline constexpr std::uint32_t vertex_used = 0x6u;     // u16
inline constexpr std::uint32_t command_block = 0x8u;
inline constexpr std::uint32_t command_capacity = 0xCu; // u16, 8-byte units
inline constexpr std::uint32_t command_used = 0xEu;     // u16
inline constexpr std::uint32_t size = 16u;
} // namespace vertex_pool

namespace loaded_file { // LoadedFileEntry, 12 bytes
inline constexpr std::uint32_t next = 0x0u;
inline constexpr std::uint32_t data = 0x4u;
inline constexpr std::uint32_t number = 0x8u;    // u16 asset file number
inline constexpr std::uint32_t use_count = 0xAu; // u16
inline constexpr std::uint32_t size = 12u;
} // namespace loaded_file

namespace texture_list {                      // TextureListRecord, 20 bytes
inline constexpr std::uint32_t width = 0x0u;  // s16
inline constexpr std::uint32_t height = 0x2u; // s16
inline constexpr std::uint32_t in_use = 0x4u; // u32 unpacked image size, not 0 while in use
inline constexpr std::uint32_t list = 0x8u;   // 24 commands
inline constexpr std::uint32_t image = 0xCu;
inline constexpr std::uint32_t palette = 0x10u;
inline constexpr std::uint32_t size = 20u;
} // namespace texture_list

namespace mesh_record { // MeshRecord, 16 bytes
inline constexpr std::uint32_t active = 0x0u;
inline constexpr std::uint32_t triangle_count = 0x1u; // s8
inline constexpr std::uint32_t vertex_count = 0x2u;   // s8
inline constexpr std::uint32_t first_slot = 0x3u;     // s8
inline constexpr std::uint32_t vertices = 0x4u;
inline constexpr std::uint32_t triangle_list = 0x8u;
inline constexpr std::uint32_t pool = 0xCu;
inline constexpr std::uint32_t size = 16u;
} // namespace mesh_record

namespace vertex_frame {                            // VertexFrameRecord, 36 bytes
inline constexpr std::uint32_t active = 0x0u;       // u16
inline constexpr std::uint32_t last_index = 0x2u;   // u16, 0..2
inline constexpr std::uint32_t vertex_block = 0x4u; // 192 vertices
inline constexpr std::uint32_t buffers = 0x8u;      // 3 words: block + 1024 k
inline constexpr std::uint32_t list_block = 0x14u;  // 12 commands
inline constexpr std::uint32_t lists = 0x18u;       // 3 words: block + 32 k
inline constexpr std::uint32_t size = 36u;
inline constexpr std::uint32_t buffer_vertices = 64u;
} // namespace vertex_frame

// --- Files --------------------------------------------------------------------------------------
namespace model_file {                      // ModelFile header, 8 bytes; vertices (8 bytes each) and triangles follow
inline constexpr std::uint32_t format = 0u; // bit 7: form B (16-bit texture coordinates); 0-6 scale - 1
inline constexpr std::uint32_t counts = 1u; // bit 7: tint; 0-6 vertex count
inline constexpr std::uint32_t triangles = 2u;
inline constexpr std::uint32_t groups = 3u;  // high nibble group A, low nibble group B
inline constexpr std::uint32_t offsets = 4u; // s8 x, y, z in units of 16
inline constexpr std::uint32_t texture_offsets = 7u;
inline constexpr std::uint32_t header = 8u;
inline constexpr std::uint32_t vertex_bytes = 8u;
} // namespace model_file

namespace image_file { // IndexedImageFile header, 8 bytes; texels follow
inline constexpr std::uint32_t width_minus_1 = 0u;
inline constexpr std::uint32_t height_minus_1 = 1u;
inline constexpr std::uint32_t index_size = 2u; // 1 = 8-bit, other = 4-bit
inline constexpr std::uint32_t clamp_s = 4u;
inline constexpr std::uint32_t clamp_t = 5u;
inline constexpr std::uint32_t log2_width = 6u;
inline constexpr std::uint32_t log2_height = 7u;
inline constexpr std::uint32_t texels = 8u;
} // namespace image_file

// --- Globals ------------------------------------------------------------------------------------
// u16, 1: the loaders turn palettes grey and convert model colours for lighting (the lighting mode).
inline constexpr std::uint32_t greyscale_flag = 0x8003FDB0u;
inline constexpr std::uint32_t loaded_model_list = 0x8003FDB4u; // head word, 0 = empty
inline constexpr std::uint32_t model_file_scratch = 0x8006FEB0u;
inline constexpr std::uint32_t private_image_minimum = 2056u; // bytes
inline constexpr std::uint32_t private_palette_minimum = 32u; // bytes

// --- ROM constants (doubles of the main segment's data) -----------------------------------------
inline constexpr std::uint32_t grey_weight_g = 0x8004A9E0u;
inline constexpr std::uint32_t grey_weight_b = 0x8004A9F0u;
inline constexpr std::uint32_t grey_weight_sum = 0x8004A9F8u;
inline constexpr std::uint32_t vertex_grey_weight_g = 0x8004AA00u;
inline constexpr std::uint32_t vertex_grey_weight_b = 0x8004AA08u;
inline constexpr std::uint32_t vertex_grey_weight_sum = 0x8004AA10u;
inline constexpr std::uint32_t band_texel_offset = 0x8004AA30u; // subtracted from a band's first texel

// --- Display-list words -------------------------------------------------------------------------
namespace gfx {
inline constexpr std::uint32_t end_list = 0xDF000000u;
inline constexpr std::uint32_t pipe_sync = 0xE7000000u;
inline constexpr std::uint32_t call_list = 0xDE000000u;
inline constexpr std::uint32_t branch_list = 0xDE010000u;
inline constexpr std::uint32_t vertex_load = 0x01000000u;
inline constexpr std::uint32_t render_mode = 0xE200001Cu;
inline constexpr std::uint32_t render_mode_aa = 0x0F0A7008u;
inline constexpr std::uint32_t render_mode_plain = 0x0F0A4000u;
inline constexpr std::uint32_t render_mode_translucent = 0x00504240u;
inline constexpr std::uint32_t cycle_type = 0xE3000A01u;
inline constexpr std::uint32_t one_cycle = 0x00000000u;
inline constexpr std::uint32_t two_cycles = 0x00100000u;
} // namespace gfx

// The model services report each kind of trouble (an exhausted heap or pool, a list that does not
// fit its block, a mesh larger than its buffer) once, on standard error, until this clears the
// reports. Game threads.
void reset_model_reports();

} // namespace tvn2
