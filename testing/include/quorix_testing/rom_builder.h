// Builds synthetic ROM images: a big-endian image with bytes placed at ROM offsets, and its
// byte-swapped and word-swapped forms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorix_testing {

class RomBuilder {
public:
    // An image of `size` bytes (zero-filled) with the big-endian magic 0x80371240 at 0.
    explicit RomBuilder(std::size_t size = 0x101000);

    RomBuilder& put_u8(std::uint32_t offset, std::uint8_t v);
    RomBuilder& put_u16(std::uint32_t offset, std::uint16_t v);
    RomBuilder& put_u32(std::uint32_t offset, std::uint32_t v);
    RomBuilder& put_bytes(std::uint32_t offset, const std::vector<std::uint8_t>& bytes);
    // Consecutive big-endian words from `offset`.
    RomBuilder& put_words(std::uint32_t offset, const std::vector<std::uint32_t>& words);
    // The 20-byte header name at 0x20, space-padded.
    RomBuilder& set_header_name(const std::string& name);

    std::size_t size() const { return image_.size(); }
    // The big-endian (.z64) image.
    const std::vector<std::uint8_t>& big_endian() const { return image_; }
    // Each 16-bit pair swapped (.v64).
    std::vector<std::uint8_t> byte_swapped() const;
    // Each 32-bit word reversed (.n64).
    std::vector<std::uint8_t> word_swapped() const;

    // Writes `bytes` to `path`; returns false on failure.
    static bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

private:
    void grow_to(std::size_t end);
    std::vector<std::uint8_t> image_;
};

} // namespace quorix_testing
