/*
 * Builds LZSS streams, either token by token through the writer or from whole data with a greedy
 * packer. Each token claims one bit in a shared flag byte ahead of its group of eight, then
 * appends its own bytes, so tokens must be added in output order. The finished file is the stream
 * behind a four-byte unpacked size.
 */
#include "tvn2_cartridge_data/lzss.h"

#include <algorithm>
#include <cassert>

namespace tvn2_testing {

// Flag bits fill from the lowest up, 1 for a literal and 0 for a match. The flag byte is reserved
// before its tokens and patched in place by index, which stays valid when the vector reallocates.
void LzssWriter::begin_token(bool is_literal) {
    if (tokens_in_group_ == 8) {
        flag_at_ = stream_.size();
        stream_.push_back(0);
        tokens_in_group_ = 0;
    }
    if (is_literal) {
        stream_[flag_at_] = static_cast<std::uint8_t>(stream_[flag_at_] | (1u << tokens_in_group_));
    }
    ++tokens_in_group_;
}

LzssWriter& LzssWriter::literal(std::uint8_t byte) {
    begin_token(true);
    stream_.push_back(byte);
    return *this;
}

LzssWriter& LzssWriter::literals(const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t b : bytes) {
        literal(b);
    }
    return *this;
}

LzssWriter& LzssWriter::match(std::uint16_t position, std::uint32_t length) {
    assert(length >= 3 && length <= 18 && position < 4096);
    begin_token(false);
    stream_.push_back(static_cast<std::uint8_t>(position & 0xFF));
    // Position bits 8-11 go in the high nibble and length - 3 in the low one: position 0xFEE with
    // length 18 gives 0xEE, 0xFF.
    stream_.push_back(static_cast<std::uint8_t>(((position >> 4) & 0xF0) | (length - 3)));
    return *this;
}

LzssWriter& LzssWriter::match_back(std::uint32_t k, std::uint32_t distance, std::uint32_t length) {
    assert(distance >= 1 && distance <= 4096);
    // The signed subtraction lets a distance reach before output byte 0, into the window's initial
    // contents.
    return match(lzss_position_of(static_cast<std::int64_t>(k) - distance), length);
}

std::vector<std::uint8_t> LzssWriter::file(std::uint32_t unpacked_size) const {
    std::vector<std::uint8_t> out{
        static_cast<std::uint8_t>(unpacked_size >> 24), static_cast<std::uint8_t>(unpacked_size >> 16),
        static_cast<std::uint8_t>(unpacked_size >> 8), static_cast<std::uint8_t>(unpacked_size)};
    out.insert(out.end(), stream_.begin(), stream_.end());
    return out;
}

std::uint16_t lzss_position_of(std::int64_t from) {
    // Output byte m sits at window position (0xFEE + m) mod 4096.
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(from + 0xFEE) & 0xFFFu);
}

std::vector<std::uint8_t> lzss_pack(const std::vector<std::uint8_t>& data) {
    LzssWriter w;
    const std::int64_t n = static_cast<std::int64_t>(data.size());
    std::int64_t k = 0;
    while (k < n) {
        std::int64_t best_len = 0;
        std::int64_t best_from = 0;
        const std::int64_t max_len = std::min<std::int64_t>(18, n - k);
        // Nearest sources come first and only a longer match replaces the best, so ties keep the
        // shortest distance. Five equal bytes pack as one literal and an overlapping match of 4.
        for (std::int64_t from = k - 1; from >= 0 && from >= k - 4096; --from) {
            std::int64_t len = 0;
            // The source may run into the bytes the match itself writes (an overlapping run).
            while (len < max_len &&
                   data[static_cast<std::size_t>(from + len)] == data[static_cast<std::size_t>(k + len)]) {
                ++len;
            }
            if (len > best_len) {
                best_len = len;
                best_from = from;
                if (len == max_len) {
                    break;
                }
            }
        }
        if (best_len >= 3) {
            w.match(lzss_position_of(best_from), static_cast<std::uint32_t>(best_len));
            k += best_len;
        } else {
            w.literal(data[static_cast<std::size_t>(k)]);
            ++k;
        }
    }
    return w.file(static_cast<std::uint32_t>(data.size()));
}

} // namespace tvn2_testing
