// Bulk guest-memory copies and the RDRAM reservation.
#include "guestos/guest_memory.h"

#include "platform/virtual_memory.h"

#include <algorithm>
#include <utility>

namespace guestos {

bool copy_from_guest(const std::uint8_t* rdram, std::int64_t addr, void* dst, std::size_t len) {
    if (!guest_range_ok(addr, len)) {
        return false;
    }
    const std::uint32_t off = host_offset(addr);
    auto* out = static_cast<std::uint8_t*>(dst);
    for (std::size_t i = 0; i < len; ++i) {
        out[i] = rdram[(off + i) ^ 3u];
    }
    return true;
}

bool copy_to_guest(std::uint8_t* rdram, std::int64_t addr, const void* src, std::size_t len) {
    if (!guest_range_ok(addr, len)) {
        return false;
    }
    const std::uint32_t off = host_offset(addr);
    const auto* in = static_cast<const std::uint8_t*>(src);
    for (std::size_t i = 0; i < len; ++i) {
        rdram[(off + i) ^ 3u] = in[i];
    }
    return true;
}

bool copy_guest_to_guest(std::uint8_t* rdram, std::int64_t dst, std::int64_t src, std::size_t len) {
    if (!guest_range_ok(dst, len) || !guest_range_ok(src, len)) {
        return false;
    }
    const std::uint32_t d = host_offset(dst);
    const std::uint32_t s = host_offset(src);
    if (d <= s) {
        for (std::size_t i = 0; i < len; ++i) {
            rdram[(d + i) ^ 3u] = rdram[(s + i) ^ 3u];
        }
    } else {
        for (std::size_t i = len; i-- > 0;) {
            rdram[(d + i) ^ 3u] = rdram[(s + i) ^ 3u];
        }
    }
    return true;
}

bool fill_guest(std::uint8_t* rdram, std::int64_t addr, std::uint8_t value, std::size_t len) {
    if (!guest_range_ok(addr, len)) {
        return false;
    }
    // The byte order inside a word does not matter for a fill, except at the ragged ends.
    const std::uint32_t off = host_offset(addr);
    for (std::size_t i = 0; i < len; ++i) {
        rdram[(off + i) ^ 3u] = value;
    }
    return true;
}

std::string read_guest_string(const std::uint8_t* rdram, std::int64_t addr, std::size_t max_len) {
    std::string out;
    std::uint64_t off = host_offset(addr);
    while (out.size() < max_len && off < rdram_rw_size) {
        const char c = static_cast<char>(rdram[off ^ 3u]);
        if (c == '\0') {
            break;
        }
        out.push_back(c);
        ++off;
    }
    return out;
}

RdramRegion RdramRegion::reserve() {
    void* p = platform::reserve_no_access(rdram_reservation_size);
    if (p == nullptr) {
        return RdramRegion();
    }
    if (!platform::make_read_write(p, rdram_rw_size)) {
        platform::release_memory(p, rdram_reservation_size);
        return RdramRegion();
    }
    return RdramRegion(static_cast<std::uint8_t*>(p));
}

RdramRegion::~RdramRegion() {
    release();
}

RdramRegion::RdramRegion(RdramRegion&& other) noexcept : base_(std::exchange(other.base_, nullptr)) {}

RdramRegion& RdramRegion::operator=(RdramRegion&& other) noexcept {
    if (this != &other) {
        release();
        base_ = std::exchange(other.base_, nullptr);
    }
    return *this;
}

void RdramRegion::clear() {
    if (base_ != nullptr) {
        platform::discard_pages(base_, rdram_rw_size);
    }
}

void RdramRegion::release() {
    if (base_ != nullptr) {
        platform::release_memory(base_, rdram_reservation_size);
        base_ = nullptr;
    }
}

} // namespace guestos
