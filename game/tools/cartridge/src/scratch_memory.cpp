/*
 * Moves generated data from guest memory into ROM images and checks it on the way. Builders write
 * at guest addresses, take() lifts a range out as bytes, and merge_data() folds one such range
 * into another word by word. Zero stands for "not written" throughout, so both the stray-write
 * scan and the merge work only from cleared memory. Conflicts and stray writes end in
 * std::runtime_error.
 */
#include "scratch_memory.h"

#include "tvn2_cartridge/cartridge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tvn2_cartridge::detail {

ScratchMemory::ScratchMemory() : region_(guestos::RdramRegion::reserve()) {
    if (!region_.valid()) {
        throw std::runtime_error("guest memory for the cartridge's data could not be reserved");
    }
}

std::vector<std::uint8_t> ScratchMemory::take(std::uint32_t addr, std::uint32_t length) const {
    std::vector<std::uint8_t> out(length);
    // Reading through load_u8 leaves it to the accessor where a guest byte sits in host memory; a
    // block copy from base() would bypass that.
    for (std::uint32_t i = 0; i < length; ++i) {
        out[i] = guestos::load_u8(region_.base(), guestos::sign_extend_addr(addr + i));
    }
    return out;
}

void ScratchMemory::expect_only(const std::vector<GuestRange>& kept, const char* what) const {
    const std::uint8_t* base = region_.base();
    for (std::uint32_t offset = 0; offset < guestos::game_rdram_size; offset += 4) {
        std::uint32_t word;
        // Host byte order is enough here, since the test is only for zero.
        std::memcpy(&word, base + offset, sizeof word);
        if (word == 0) {
            continue;
        }
        const std::uint32_t addr = guestos::rdram_base_vram + offset;
        bool inside = false;
        for (const GuestRange& r : kept) {
            // The whole word must fit: with a range ending at 0x80100006, a nonzero word at
            // 0x80100004 is rejected.
            inside = inside || (addr >= r.begin && addr + 4 <= r.end);
        }
        if (!inside) {
            char text[160];
            std::snprintf(text, sizeof text, "the data of %s wrote 0x%08X at 0x%08X, outside the image", what, word,
                          addr);
            throw std::runtime_error(text);
        }
    }
}

void merge_main_data(std::vector<std::uint8_t>& main_data, const std::vector<std::uint8_t>& more, const char* what,
                     const std::vector<GuestRange>& replaced) {
    merge_data(main_data, main_data_start, more, what, replaced);
}

void merge_data(std::vector<std::uint8_t>& data, std::uint32_t start, const std::vector<std::uint8_t>& more,
                const char* what, const std::vector<GuestRange>& replaced) {
    // Stops at the shorter image; a tail of under four bytes is not merged.
    for (std::size_t at = 0; at + 4 <= data.size() && at + 4 <= more.size(); at += 4) {
        const auto addr = static_cast<std::uint32_t>(start + at);
        // Only the word's first address decides whether it is replaced.
        const bool replace = std::any_of(replaced.begin(), replaced.end(),
                                         [addr](const GuestRange& r) { return addr >= r.begin && addr < r.end; });
        const auto zero = [](std::uint8_t b) { return b == 0; };
        if (!replace && std::all_of(more.begin() + at, more.begin() + at + 4, zero)) {
            continue;
        }
        const bool empty = std::all_of(data.begin() + at, data.begin() + at + 4, zero);
        // Equal values pass, so builders may share a word. A throw leaves the earlier words
        // already merged.
        if (!replace && !empty && !std::equal(data.begin() + at, data.begin() + at + 4, more.begin() + at)) {
            char text[160];
            std::snprintf(text, sizeof text, "the data of %s disagrees with the image's at 0x%08X", what, addr);
            throw std::runtime_error(text);
        }
        std::copy(more.begin() + at, more.begin() + at + 4, data.begin() + at);
    }
}

} // namespace tvn2_cartridge::detail
