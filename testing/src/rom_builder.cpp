/*
 * Builds cartridge images in memory, big-endian, and derives the two swapped byte orders as
 * copies. The put calls funnel into grow_to, so a write past the end lengthens the image with
 * zeros instead of failing, and they return the builder for chaining.
 */
#include "quorix_testing/rom_builder.h"

#include <fstream>

namespace quorix_testing {

RomBuilder::RomBuilder(std::size_t size) : image_(size, 0) {
    if (size >= 4) {
        put_u32(0, 0x80371240u);
    }
}

void RomBuilder::grow_to(std::size_t end) {
    if (end > image_.size()) {
        image_.resize(end, 0);
    }
}

RomBuilder& RomBuilder::put_u8(std::uint32_t offset, std::uint8_t v) {
    grow_to(std::size_t(offset) + 1);
    image_[offset] = v;
    return *this;
}

RomBuilder& RomBuilder::put_u16(std::uint32_t offset, std::uint16_t v) {
    // High byte first, whatever the host's order: 0x1240 is stored as 12 40.
    put_u8(offset, static_cast<std::uint8_t>(v >> 8));
    return put_u8(offset + 1, static_cast<std::uint8_t>(v));
}

RomBuilder& RomBuilder::put_u32(std::uint32_t offset, std::uint32_t v) {
    put_u16(offset, static_cast<std::uint16_t>(v >> 16));
    return put_u16(offset + 2, static_cast<std::uint16_t>(v));
}

RomBuilder& RomBuilder::put_bytes(std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
    // Growing comes before the copy because a resize may move the storage and invalidate
    // iterators.
    grow_to(std::size_t(offset) + bytes.size());
    std::copy(bytes.begin(), bytes.end(), image_.begin() + offset);
    return *this;
}

RomBuilder& RomBuilder::put_words(std::uint32_t offset, const std::vector<std::uint32_t>& words) {
    for (std::uint32_t w : words) {
        put_u32(offset, w);
        offset += 4;
    }
    return *this;
}

RomBuilder& RomBuilder::set_header_name(const std::string& name) {
    // The field is always 20 bytes: shorter names are padded with spaces, longer ones cut.
    for (std::uint32_t i = 0; i < 20; ++i) {
        put_u8(0x20 + i, i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ');
    }
    return *this;
}

std::vector<std::uint8_t> RomBuilder::byte_swapped() const {
    std::vector<std::uint8_t> out = image_;
    // Bytes 80 37 12 40 become 37 80 40 12; an odd last byte stays in place.
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
        std::swap(out[i], out[i + 1]);
    }
    return out;
}

std::vector<std::uint8_t> RomBuilder::word_swapped() const {
    std::vector<std::uint8_t> out = image_;
    // Bytes 80 37 12 40 become 40 12 37 80; a tail shorter than four bytes is left as it is.
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
        std::swap(out[i], out[i + 3]);
        std::swap(out[i + 1], out[i + 2]);
    }
    return out;
}

bool RomBuilder::write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

} // namespace quorix_testing
