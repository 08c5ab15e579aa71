// Id, index and record addressing of the game's characters, shared by the character subjects.
// The CharacterCodeList is guest data: its search skips a word that names no readable record.
#pragma once

#include "tvn2/characters.h"
#include "tvn2/guest_abi.h"

#include "guestos/guest_memory.h"

#include <cstdint>

namespace tvn2::characters {

// The static record of list entry `index` (0..114); indexes past the list give entry 0's.
inline std::uint32_t static_record_of(const std::uint8_t* rdram, std::uint32_t index) {
    return lw(rdram, character_code_list + 4 * (index < character_list_count ? index : 0));
}

inline bool record_readable(std::uint32_t record) {
    return (record & 1u) == 0 && guestos::guest_range_ok(guestos::sign_extend_addr(record), static_record::bytes);
}

// CharacterIndex of an id: 0xDxx ids map to id - 0xC8E, others to their list position (0 when
// not listed).
inline std::uint32_t index_of(const std::uint8_t* rdram, std::uint32_t id) {
    id &= 0xFFFFu;
    if ((id & 0xF00u) == 0xD00u) {
        return id - edited_index_offset;
    }
    for (std::uint32_t i = 0; i < character_list_count; ++i) {
        const std::uint32_t record = lw(rdram, character_code_list + 4 * i);
        if (record_readable(record) && lhu(rdram, record + static_record::id) == id) {
            return i;
        }
    }
    return 0;
}

// CharacterId of an index: 115..130 the edited ids, 1..114 the listed ids, else 0.
inline std::uint32_t id_of(const std::uint8_t* rdram, std::uint32_t index) {
    if (index >= first_edited_index && index <= last_edited_index) {
        return index + edited_index_offset;
    }
    if (index >= 1 && index < character_list_count) {
        const std::uint32_t record = static_record_of(rdram, index);
        return record_readable(record) ? lhu(rdram, record + static_record::id) : 0;
    }
    return 0;
}

inline std::uint32_t profile_of(const std::uint8_t* rdram, std::uint32_t index) {
    if (index >= first_edited_index && index <= last_edited_index && lw(rdram, edited_profile_block) != 0) {
        return lw(rdram, edited_profile_block) + profile_bytes * (index - first_edited_index);
    }
    if (index >= 1 && index < character_list_count && lw(rdram, profile_block) != 0) {
        return lw(rdram, profile_block) + profile_bytes * index;
    }
    return default_profile;
}

inline std::uint32_t card_of(const std::uint8_t* rdram, std::uint32_t index, std::uint32_t variant) {
    variant &= 3u;
    if (index >= first_edited_index && index <= last_edited_index && lw(rdram, edited_card_block) != 0) {
        return lw(rdram, edited_card_block) +
               card_bytes * (cards_per_character * (index - first_edited_index) + variant);
    }
    if (index >= 1 && index < character_list_count && lw(rdram, card_block) != 0) {
        return lw(rdram, card_block) + card_bytes * (cards_per_character * index + variant);
    }
    return default_card;
}

// The text of message `number` of the loaded MessageTable, or 0 when none is loaded.
inline std::uint32_t message_text(const std::uint8_t* rdram, std::uint32_t number) {
    const std::uint32_t table = lw(rdram, message_table);
    if (table == 0) {
        return 0;
    }
    return table + lhu(rdram, table + 2 * (number & 0xFFFFu));
}

} // namespace tvn2::characters
