// Builds synthetic model, image and palette asset files for the model and sprite services, byte
// for byte as the game's files lay them out (multi-byte fields most significant byte first).
#pragma once

#include <cstdint>
#include <vector>

namespace tvn2_testing {

using Bytes = std::vector<std::uint8_t>;

struct FileVertex {
    std::int8_t x = 0, y = 0, z = 0;
    std::uint16_t s = 0, t = 0;         // form A: low bytes only; form B: 16 bits
    std::uint8_t colour[3] = {0, 0, 0}; // form A only
};

struct Triangle {
    std::uint8_t a = 0, b = 0, c = 0;
};

// A ModelFile: 8-byte header, 8-byte vertices, 3-byte triangles.
struct ModelFileSpec {
    bool form_b = false;    // 16-bit texture coordinates
    std::uint8_t scale = 1; // 1..128
    bool tint = false;
    std::uint8_t group_a = 0, group_b = 0; // 0..15
    std::int8_t offset[3] = {0, 0, 0};     // units of 16
    std::uint8_t texture_offsets = 0;      // S in the high nibble, T in the low
    std::vector<FileVertex> vertices;      // at most 127
    std::vector<Triangle> triangles;       // at most 127
    Bytes bytes() const;
};

// An IndexedImageFile with log2 sizes (model textures) and width / height - 1 (sprites).
struct ImageFileFields {
    std::uint8_t log2_width = 3, log2_height = 3;
    std::uint16_t width = 8, height = 8; // 1..256, written as width - 1 and height - 1
    bool eight_bit = true;
    std::uint8_t clamp_s = 0, clamp_t = 0;
    Bytes texels; // row by row; empty: zeros for the whole image (log2 sizes)
    Bytes bytes() const;
};

// A PaletteFile of RGBA5551 colours.
Bytes palette_file(const std::vector<std::uint16_t>& colours);

} // namespace tvn2_testing
