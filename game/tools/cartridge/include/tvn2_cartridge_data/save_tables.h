// The synthetic overlay and main-segment tables the front end's save code reads, for its tests
// and its fuzz target: a SaveBlockTable built from the blocks' default sizes (write length =
// size + 4, covered length = size), width tables whose sums fit their fields, descriptor lists,
// built-in selections, defaults, a pair index table and a small character list.
#pragma once

#include "text_fixtures.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"

#include <cstdint>
#include <vector>

namespace tvn2_test {

namespace fs = tvn2::fesave;

// Image offset and default size of blocks 0-10 (block 1 runs to 0x6EBD).
struct BlockShape {
    std::uint32_t offset, size;
};
inline constexpr BlockShape block_shapes[11] = {{0x0000, 0x6B3E}, {0x6B50, 0x036E}, {0x6ED0, 0x360}, {0x7240, 0x140},
                                                {0x7390, 0x336},  {0x76D0, 0x157},  {0x7830, 0x167}, {0x79A0, 0x132},
                                                {0x7AE0, 0x86},   {0x7B70, 0x20F},  {0x7D90, 0x40}};

inline constexpr std::uint32_t descriptor_lists = 0x80600100u; // four lists of {offset, width}
inline constexpr std::uint32_t lock_buffer = 0x80600000u;
inline constexpr std::uint32_t character_records = 0x80610000u; // static records, 0x20 bytes each
inline constexpr std::uint32_t profiles = 0x80620000u;
inline constexpr std::uint32_t cards = 0x80630000u;

// The code of character index i (1-114) in the synthetic list.
inline constexpr std::uint32_t code_of(std::uint32_t i) {
    return 0x100u + i;
}

inline void put_bytes(std::uint8_t* rdram, std::uint32_t addr, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        put8(rdram, addr + static_cast<std::uint32_t>(i), bytes[i]);
    }
}

// The write length of the whole-part entry (11): the 32 KiB save RAM holds the 32-byte header
// and then image bytes 0..0x7FDF, so a write of the whole part ends at the save RAM's end.
inline constexpr std::uint32_t whole_part_write_length = 0x8000u - fs::save_ram_image_offset;
static_assert(0x7D90u + 0x40u + 4u <= whole_part_write_length); // block 10 and its checksum fit

// SaveBlockTable entry i.
inline void put_save_block_entry(std::uint8_t* rdram, std::uint32_t i, std::uint32_t offset, std::uint32_t write_length,
                                 std::uint32_t covered) {
    const std::uint32_t e = tvn2::fesave::block_table + tvn2::fesave::block_entry_bytes * i;
    put16(rdram, e, static_cast<std::uint16_t>(offset));
    put16(rdram, e + 2, static_cast<std::uint16_t>(write_length));
    put16(rdram, e + 4, static_cast<std::uint16_t>(covered));
}

// The synthetic overlay tables of the save code: the SaveBlockTable (entries 0-11 and 14),
// widths whose sums fit their fields, descriptor lists, built-in selections, defaults, the pair
// index table of up to 12 members, and a character list with the small character set.
inline void install_save_tables(std::uint8_t* rdram) {
    for (std::uint32_t b = 0; b < 11; ++b) {
        put_save_block_entry(rdram, b, block_shapes[b].offset, block_shapes[b].size + 4, block_shapes[b].size);
    }
    put_save_block_entry(rdram, 11, 0, whole_part_write_length, 0);
    put_save_block_entry(rdram, 14, 0x8000, 0x1D00, 0x1CFC);
    // Head widths (52 bits of 56), attribute widths (72 of 72), sequential (34 of 40) and
    // all-pairs (32 of 32).
    put_bytes(rdram, fs::head_widths, {10, 10, 4, 4, 4, 4, 4, 4, 4, 4});
    put_bytes(rdram, fs::attribute_widths, {3, 8, 4, 8, 4, 8, 4, 8, 4, 4, 4, 4, 4, 5});
    put_bytes(rdram, fs::sequential_widths, {5, 5, 4, 4, 4, 4, 8});
    put_bytes(rdram, fs::all_pairs_widths, {4, 4, 4, 4, 16});
    // Group part fields (28 of 32 bits), the competition's side widths (32 of 32) and the value
    // bytes of groups 8-10.
    put_bytes(rdram, fs::group_field_widths, {7, 7, 4, 4, 6});
    put_bytes(rdram, fs::competition_widths, {1, 7, 6, 6, 6, 6});
    put_bytes(rdram, fs::group_extra_values + 8, {0x21, 0x22, 0x23});
    // Descriptors: kind 0 {1:4, 2:4}, kind 1 {3:6}, kind 2 {1:5, 4:8, 5:8}, kind 3 {6:3}.
    const std::vector<std::vector<std::uint8_t>> lists = {
        {1, 4, 2, 4, 0, 0}, {3, 6, 0, 0}, {1, 5, 4, 8, 5, 8, 0, 0}, {6, 3, 0, 0}};
    for (std::uint32_t k = 0; k < 4; ++k) {
        put32(rdram, fs::selection_descriptors + 4 * k, descriptor_lists + 0x20 * k);
        put_bytes(rdram, descriptor_lists + 0x20 * k, lists[k]);
    }
    for (std::uint32_t s = 0; s < fs::builtin_selection_count; ++s) {
        for (std::uint32_t i = 0; i < fs::selection_bytes; ++i) {
            put8(rdram, fs::builtin_selections + fs::selection_bytes * s + i, static_cast<std::uint8_t>(s + i));
        }
    }
    put_bytes(rdram, fs::option_defaults, {5, 1, 2, 1, 0, 1, 6, 3, 4, 1});
    put_bytes(rdram, fs::option_record_default, {1, 2, 3, 4, 5, 6, 7, 0});
    // Pair indices of up to 12 members: index(i, j) = T[i] + j, one per pair.
    for (std::int32_t i = 0; i < 12; ++i) {
        put8(rdram, fs::pair_index_table + static_cast<std::uint32_t>(i),
             static_cast<std::uint8_t>(i * (23 - i) / 2 - i - 1));
    }
    for (std::uint32_t i = 0; i < tvn2::character_list_count; ++i) {
        const std::uint32_t r = character_records + 0x20 * i;
        put32(rdram, tvn2::character_code_list + 4 * i, r);
        put16(rdram, r, static_cast<std::uint16_t>(i == 0 ? 0 : code_of(i)));
        // Profile source files that exist (a number outside 1..13090 parks the loading thread).
        put16(rdram, r + tvn2::static_record::profile_source_200, 1);
        put16(rdram, r + tvn2::static_record::profile_source_40, 1);
    }
    for (std::uint32_t k = 0; k < 3; ++k) {
        put32(rdram, tvn2::default_profile_sources + 4 * k, 0x00010001u);
    }
    install_character_set(rdram);
}

} // namespace tvn2_test
