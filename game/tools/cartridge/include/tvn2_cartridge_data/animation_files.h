// Builds synthetic animation data for game tests: bone entries of frame records in their packed
// form, 98-byte frame records, whole animation files and AnimationInfo records.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tvn2_testing {

// One bone's entry of a frame record: three 10-bit rotations and an optional translation.
struct BoneEntry {
    enum class Move { none, relative, absolute };
    std::uint32_t rx = 0, ry = 0, rz = 0; // 0..1023
    Move move = Move::none;
    int tx = 0, ty = 0, tz = 0; // relative: -127..127; absolute: x, y -1023..1023, z -511..511
};

inline std::vector<std::uint8_t> encode_bone(const BoneEntry& e) {
    std::uint32_t w = (e.rx & 0x3FFu) | ((e.ry & 0x3FFu) << 10) | ((e.rz & 0x3FFu) << 20);
    if (e.move != BoneEntry::Move::none) {
        w |= 0x80000000u;
    }
    if (e.move == BoneEntry::Move::relative) {
        w |= 0x40000000u;
    }
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16),
                                  static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w)};
    const auto sm = [](int v, std::uint32_t sign_bit) {
        return (v < 0 ? sign_bit : 0u) | static_cast<std::uint32_t>(std::abs(v));
    };
    if (e.move == BoneEntry::Move::relative) {
        out.push_back(static_cast<std::uint8_t>(sm(e.tx, 0x80)));
        out.push_back(static_cast<std::uint8_t>(sm(e.ty, 0x80)));
        out.push_back(static_cast<std::uint8_t>(sm(e.tz, 0x80)));
    } else if (e.move == BoneEntry::Move::absolute) {
        const std::uint32_t v = sm(e.tx, 0x400) | (sm(e.ty, 0x400) << 11) | (sm(e.tz, 0x200) << 22);
        out.push_back(static_cast<std::uint8_t>(v >> 24));
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// A frame record: bones 1..19 in order, padded with zeros to 98 bytes.
inline std::vector<std::uint8_t> frame_record(const std::array<BoneEntry, 19>& bones) {
    std::vector<std::uint8_t> out;
    for (const BoneEntry& b : bones) {
        const auto e = encode_bone(b);
        out.insert(out.end(), e.begin(), e.end());
    }
    out.resize(98, 0);
    return out;
}

// An animation file: h0 (value A in bits 0-9, B in 10-15), the length h1 and its frame records.
inline std::vector<std::uint8_t> animation_file(std::uint16_t h0, std::int16_t length,
                                                const std::vector<std::vector<std::uint8_t>>& records) {
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(h0 >> 8), static_cast<std::uint8_t>(h0),
                                  static_cast<std::uint8_t>(static_cast<std::uint16_t>(length) >> 8),
                                  static_cast<std::uint8_t>(length)};
    for (const auto& r : records) {
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// An AnimationInfo record (36 bytes): attribute bytes 0..19 and eight {frame, code} events.
struct AnimationInfoRecord {
    std::array<std::uint8_t, 20> bytes{};
    std::array<std::array<std::uint8_t, 2>, 8> events{};

    std::vector<std::uint8_t> encode() const {
        std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
        for (const auto& e : events) {
            out.push_back(e[0]);
            out.push_back(e[1]);
        }
        return out;
    }
};

} // namespace tvn2_testing
