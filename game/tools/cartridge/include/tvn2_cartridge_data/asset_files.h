// Builders of the synthetic image's asset files, which the front end's asset routines read: image
// resources, bundles and text banks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvn2_test {

using Bytes = std::vector<std::uint8_t>;

// An asset file with an image header: w x h texels of `bits` (4 or 8) after `colours` palette
// entries; palette entry i is 0x1000 + i, texel bytes count up from 0.
inline Bytes image_resource(std::uint16_t w, std::uint16_t h, std::uint8_t bits, std::uint16_t colours) {
    Bytes b(16, 0);
    b[4] = static_cast<std::uint8_t>(w >> 8);
    b[5] = static_cast<std::uint8_t>(w);
    b[6] = static_cast<std::uint8_t>(h >> 8);
    b[7] = static_cast<std::uint8_t>(h);
    b[8] = bits;
    b[10] = static_cast<std::uint8_t>(colours >> 8);
    b[11] = static_cast<std::uint8_t>(colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
        b.push_back(static_cast<std::uint8_t>((0x1000u + i) >> 8));
        b.push_back(static_cast<std::uint8_t>(0x1000u + i));
    }
    const std::uint32_t texel_bytes = (static_cast<std::uint32_t>(w) * h * bits + 7) / 8;
    for (std::uint32_t i = 0; i < texel_bytes; ++i) {
        b.push_back(static_cast<std::uint8_t>(i));
    }
    return b;
}

// A bundle of `entries`: the count least significant byte first, then big-endian offsets.
inline Bytes bundle(const std::vector<Bytes>& entries) {
    const std::uint32_t n = static_cast<std::uint32_t>(entries.size());
    Bytes b = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
               static_cast<std::uint8_t>(n >> 24)};
    std::uint32_t offset = 4 + 4 * n;
    for (const Bytes& e : entries) {
        for (int s = 24; s >= 0; s -= 8) {
            b.push_back(static_cast<std::uint8_t>(offset >> s));
        }
        offset += static_cast<std::uint32_t>(e.size());
    }
    for (const Bytes& e : entries) {
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

// A text bank: one big-endian u16 offset per text, then the NUL-terminated texts.
inline Bytes text_bank(const std::vector<std::string>& texts) {
    Bytes b(2 * texts.size(), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        b[2 * i] = static_cast<std::uint8_t>(b.size() >> 8);
        b[2 * i + 1] = static_cast<std::uint8_t>(b.size());
        b.insert(b.end(), texts[i].begin(), texts[i].end());
        b.push_back(0);
    }
    return b;
}

} // namespace tvn2_test
