// Guest memory of the generator's own, in which the game tests' data builders write the data of
// one ROM image (the main segment's data, an overlay's data, the source of an asset file) at the
// addresses the game reads it from; the bytes are then taken out in the ROM's byte order.
#pragma once

#include "guestos/guest_memory.h"

#include <cstdint>
#include <vector>

namespace tvn2_cartridge::detail {

// A guest address range [begin, end).
struct GuestRange {
    std::uint32_t begin, end;
};

class ScratchMemory {
public:
    // Reserves the region; throws std::runtime_error when it cannot.
    ScratchMemory();

    std::uint8_t* rdram() const { return region_.base(); }

    // The bytes of [addr, addr + length) as the ROM holds them (most significant first).
    std::vector<std::uint8_t> take(std::uint32_t addr, std::uint32_t length) const;

    // Throws std::runtime_error naming `what` and the first word of the game's 8 MiB that is not
    // zero outside `kept`: a builder wrote data that the image would not carry.
    void expect_only(const std::vector<GuestRange>& kept, const char* what) const;

    // Zeroes the region for the next image.
    void clear() { region_.clear(); }

private:
    guestos::RdramRegion region_;
};

// Adds the main-segment words one builder wrote (`more`, taken over the same range as
// `main_data`, from main_data_start) to the main segment's data. A word both wrote must agree:
// the main segment holds one value for every builder. Words inside `replaced` are the builder's
// outright, zero or not. Throws std::runtime_error naming `what` and the word otherwise.
void merge_main_data(std::vector<std::uint8_t>& main_data, const std::vector<std::uint8_t>& more, const char* what,
                     const std::vector<GuestRange>& replaced = {});

// As merge_main_data, for the data image `data` of any image that starts at vram `start`.
void merge_data(std::vector<std::uint8_t>& data, std::uint32_t start, const std::vector<std::uint8_t>& more,
                const char* what, const std::vector<GuestRange>& replaced = {});

} // namespace tvn2_cartridge::detail
