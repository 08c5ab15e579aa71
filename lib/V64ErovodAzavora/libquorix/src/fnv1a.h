// 64-bit FNV-1a, the hash of every map of the section and export registries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorix::detail {

inline constexpr std::uint64_t fnv1a_basis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t fnv1a_prime = 0x100000001b3ull;

inline constexpr std::uint64_t fnv1a_bytes(const unsigned char* bytes, std::size_t n) {
    std::uint64_t h = fnv1a_basis;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= fnv1a_prime;
    }
    return h;
}

// Over the bytes of an integer key, least significant first.
template <typename T> inline constexpr std::uint64_t fnv1a_int(T key) {
    std::uint64_t h = fnv1a_basis;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        h ^= static_cast<std::uint8_t>(static_cast<std::uint64_t>(key) >> (8 * i));
        h *= fnv1a_prime;
    }
    return h;
}

struct Fnv1aHash {
    using is_transparent = void;
    std::size_t operator()(std::uint32_t key) const { return static_cast<std::size_t>(fnv1a_int(key)); }
    std::size_t operator()(std::uint64_t key) const { return static_cast<std::size_t>(fnv1a_int(key)); }
    std::size_t operator()(std::string_view s) const {
        return static_cast<std::size_t>(fnv1a_bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size()));
    }
};

} // namespace quorix::detail
