// Builds the game's LZSS-packed files for tests: a token writer for hand-made streams (literals,
// matches by window position, flag bytes every eight tokens) and a small greedy packer whose
// matches may overlap the bytes they produce.
#pragma once

#include <cstdint>
#include <vector>

namespace tvn2_testing {

// Writes a token stream. Flag bytes are placed as the decoder reads them: one before each group
// of up to eight tokens, bit 0 for the first token of the group.
class LzssWriter {
public:
    // A literal byte.
    LzssWriter& literal(std::uint8_t byte);
    LzssWriter& literals(const std::vector<std::uint8_t>& bytes);
    // A match of `length` (3..18) bytes from the 12-bit window position `position`.
    LzssWriter& match(std::uint16_t position, std::uint32_t length);
    // A match of `length` bytes starting `distance` (1..4096) bytes back from output byte `k`,
    // the number of bytes written before the match.
    LzssWriter& match_back(std::uint32_t k, std::uint32_t distance, std::uint32_t length);

    // The stream alone.
    const std::vector<std::uint8_t>& stream() const { return stream_; }
    // A whole packed file: the size header (most significant byte first), then the stream.
    std::vector<std::uint8_t> file(std::uint32_t unpacked_size) const;

private:
    void begin_token(bool is_literal);
    std::vector<std::uint8_t> stream_;
    std::size_t flag_at_ = 0;
    int tokens_in_group_ = 8; // a new flag byte before the first token
};

// The window position at which a match copies from output byte `from` (which may be negative:
// the window's initial zeros).
std::uint16_t lzss_position_of(std::int64_t from);

// Packs `data` into a whole packed file (header and stream), with matches of 3..18 bytes found
// greedily in the last 4096 bytes, overlapping runs included.
std::vector<std::uint8_t> lzss_pack(const std::vector<std::uint8_t>& data);

} // namespace tvn2_testing
