// A BPS patch encoder for tests: header numbers, the four actions, and a footer with the real
// (or deliberately wrong) checksums.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorix::mods::testing {

// Writes 7 bits at a time, lowest first, with the top bit marking the last byte. One is subtracted
// after each continued byte, so no value has two encodings: 127 is FF and 128 is 00 80.
inline void bps_number(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (;;) {
        const std::uint8_t x = v & 0x7F;
        v >>= 7;
        if (v == 0) {
            out.push_back(0x80 | x);
            return;
        }
        out.push_back(x);
        --v;
    }
}

// Checksums only the first size bytes, which must not exceed the data.
inline std::uint32_t bps_crc(const std::vector<std::uint8_t>& data, std::size_t size) {
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), data.data(), static_cast<uInt>(size)));
}

// The constructor writes the header, the action methods append in call order, and finish() adds
// the footer to a copy, so one builder can be finished several times.
class BpsBuilder {
public:
    BpsBuilder(std::uint64_t source_size, std::uint64_t target_size, const std::string& metadata = "") {
        bytes = {'B', 'P', 'S', '1'};
        bps_number(bytes, source_size);
        bps_number(bytes, target_size);
        bps_number(bytes, metadata.size());
        bytes.insert(bytes.end(), metadata.begin(), metadata.end());
    }
    BpsBuilder& source_read(std::uint64_t length) { return action(0, length); }
    BpsBuilder& target_read(const std::vector<std::uint8_t>& data) {
        action(1, data.size());
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    BpsBuilder& source_copy(std::int64_t delta, std::uint64_t length) { return action(2, length).offset(delta); }
    BpsBuilder& target_copy(std::int64_t delta, std::uint64_t length) { return action(3, length).offset(delta); }
    // Appends bytes as they are, without an action number in front.
    BpsBuilder& raw(const std::vector<std::uint8_t>& data) {
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    // Appends the footer for `source` and the expected `target`; `wrong` spoils the given checksums
    // (bit 0 source, bit 1 target, bit 2 patch).
    std::vector<std::uint8_t> finish(const std::vector<std::uint8_t>& source, const std::vector<std::uint8_t>& target,
                                     int wrong = 0) const {
        std::vector<std::uint8_t> out = bytes;
        put32(out, bps_crc(source, source.size()) ^ ((wrong & 1) ? 1u : 0u));
        put32(out, bps_crc(target, target.size()) ^ ((wrong & 2) ? 1u : 0u));
        // Comes last because it covers everything before it, including the two checksums just
        // written, spoiled or not.
        put32(out, bps_crc(out, out.size()) ^ ((wrong & 4) ? 1u : 0u));
        return out;
    }

    std::vector<std::uint8_t> bytes;

private:
    BpsBuilder& action(std::uint64_t kind, std::uint64_t length) {
        // The low two bits hold the kind and the rest length - 1, so length must be at least 1 or
        // the subtraction wraps. Five literal bytes give (4 << 2) | 1 = 17, written as 91.
        bps_number(bytes, ((length - 1) << 2) | kind);
        return *this;
    }
    BpsBuilder& offset(std::int64_t delta) {
        const std::uint64_t magnitude = static_cast<std::uint64_t>(delta < 0 ? -delta : delta);
        // The sign sits in bit 0 below the magnitude: 3 becomes 6 and -3 becomes 7.
        bps_number(bytes, (magnitude << 1) | (delta < 0 ? 1u : 0u));
        return *this;
    }
    static void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
};

} // namespace quorix::mods::testing
