// Walks over the game's texts and character tables that the text subjects share. Texts and
// tables are guest data: every walk here ends at the table's size or at the end of guest memory,
// whatever the bytes hold.
#pragma once

#include "tvn2/guest_abi.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"

#include <cstdint>

namespace tvn2::text {

// True when the byte at `addr` lies in readable guest memory.
inline bool readable(std::uint32_t addr) {
    return guestos::guest_range_ok(guestos::sign_extend_addr(addr), 1);
}

// Copies the NUL-terminated text at `src` to `dst`, the NUL included, at most `max` bytes of
// text (a longer text is cut and terminated there). Returns the address of the written NUL. A
// text running off the end of guest memory ends there.
inline std::uint32_t copy_text(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t src,
                               std::uint32_t max = 0xFFFFFFFFu) {
    std::uint32_t i = 0;
    for (; i < max && readable(src + i) && readable(dst + i); ++i) {
        const std::uint8_t c = lbu(rdram, src + i);
        if (c == 0) {
            break;
        }
        sb(rdram, dst + i, c);
    }
    if (readable(dst + i)) {
        sb(rdram, dst + i, 0);
    }
    return dst + i;
}

// The index of the two-byte character (first, second) in WideCharacterTable, or -1. Entry 0 is
// always compared; after it an entry whose first byte is 0 ends the table.
inline std::int32_t find_wide_character(const std::uint8_t* rdram, std::uint8_t first, std::uint8_t second) {
    for (std::uint32_t k = 0; k < wide_character_count; ++k) {
        const std::uint32_t entry = wide_character_table + 2 * k;
        const std::uint8_t e0 = lbu(rdram, entry);
        if (k != 0 && e0 == 0) {
            break;
        }
        if (e0 == first && lbu(rdram, entry + 1) == second) {
            return static_cast<std::int32_t>(k);
        }
    }
    return -1;
}

// The position of the one-byte character `c` in NarrowCharacterList, or -1 when it is not
// there. Position 0 is compared first; the list then ends at its NUL.
inline std::int32_t find_narrow_character(const std::uint8_t* rdram, std::uint8_t c) {
    if (lbu(rdram, narrow_character_list) == c) {
        return 0;
    }
    for (std::uint32_t i = 1; i < wide_character_count; ++i) {
        const std::uint8_t e = lbu(rdram, narrow_character_list + i);
        if (e == 0) {
            break;
        }
        if (e == c) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

} // namespace tvn2::text
