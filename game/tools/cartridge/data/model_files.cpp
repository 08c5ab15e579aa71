/*
 * Serialises models, images and palettes into byte files: the first two get an eight-byte header
 * followed by their data, a palette is bare colours. Multi-byte values are written high byte
 * first.
 */
#include "tvn2_cartridge_data/model_files.h"

#include <stdexcept>

namespace tvn2_testing {

Bytes ModelFileSpec::bytes() const {
    // The counts and scale - 1 must fit seven bits, since the top bit of the first two header
    // bytes carries a flag: scale 128 in form B gives 0xFF.
    if (vertices.size() > 127 || triangles.size() > 127 || scale == 0 || scale > 128) {
        throw std::invalid_argument("a model file holds 127 vertices and triangles, scale 1..128");
    }
    Bytes out{static_cast<std::uint8_t>((form_b ? 0x80 : 0) | (scale - 1)),
              static_cast<std::uint8_t>((tint ? 0x80 : 0) | vertices.size()),
              static_cast<std::uint8_t>(triangles.size()),
              static_cast<std::uint8_t>(group_a << 4 | (group_b & 0xF)),
              static_cast<std::uint8_t>(offset[0]),
              static_cast<std::uint8_t>(offset[1]),
              static_cast<std::uint8_t>(offset[2]),
              texture_offsets};
    for (const FileVertex& v : vertices) {
        out.push_back(static_cast<std::uint8_t>(v.x));
        out.push_back(static_cast<std::uint8_t>(v.y));
        out.push_back(static_cast<std::uint8_t>(v.z));
        if (!form_b) {
            out.insert(out.end(), {static_cast<std::uint8_t>(v.s), static_cast<std::uint8_t>(v.t), v.colour[0],
                                   v.colour[1], v.colour[2]});
        } else {
            // Both forms take eight bytes per vertex; this one gives up the colour for 16-bit s
            // and t, with a zero byte as filler.
            out.insert(out.end(), {0, static_cast<std::uint8_t>(v.s >> 8), static_cast<std::uint8_t>(v.s),
                                   static_cast<std::uint8_t>(v.t >> 8), static_cast<std::uint8_t>(v.t)});
        }
    }
    for (const Triangle& t : triangles) {
        out.insert(out.end(), {t.a, t.b, t.c});
    }
    return out;
}

Bytes ImageFileFields::bytes() const {
    Bytes out{static_cast<std::uint8_t>(width - 1),
              static_cast<std::uint8_t>(height - 1),
              static_cast<std::uint8_t>(eight_bit ? 1 : 0),
              0,
              clamp_s,
              clamp_t,
              log2_width,
              log2_height};
    // Without texels the image is zero-filled at its power-of-two size, not width by height: logs
    // 5 and 5 give 1024 bytes at eight bits, 512 at four. Supplied texels are appended as they
    // are, with no size check.
    if (texels.empty()) {
        const std::size_t n = (std::size_t{1} << log2_width) * (std::size_t{1} << log2_height);
        out.resize(out.size() + (eight_bit ? n : n / 2), 0);
    } else {
        out.insert(out.end(), texels.begin(), texels.end());
    }
    return out;
}

// Two bytes per colour and no count, so an empty list gives an empty file.
Bytes palette_file(const std::vector<std::uint16_t>& colours) {
    Bytes out;
    for (const std::uint16_t c : colours) {
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
    }
    return out;
}

} // namespace tvn2_testing
