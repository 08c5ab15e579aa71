// What the menu fuzz programs share: guest bytes filled from an input, text images planted in
// the image cache as the cache itself would key them, character data of no content, the check
// that a run wrote guest memory only inside the ranges it may write, and the guard bytes and
// cursor checks of a drawing into the menu's display-list and vertex blocks.
#pragma once

#include "tvn2/arena.h"
#include "tvn2/assets.h"
#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_results.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/model_slots.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

namespace tvn2_fuzz {

// Fills `bytes` guest bytes from `at` with the input's bytes from `offset` on, repeated as often as
// needed (zeros for an empty input); `offset` moves past what was taken.
inline void fill_cyclic(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bytes, const std::uint8_t* data,
                        std::size_t size, std::size_t& offset) {
    for (std::uint32_t i = 0; i < bytes; ++i) {
        tvn2::sb(rdram, at + i, size == 0 ? 0 : data[offset++ % size]);
    }
}

// A text image that the image cache at `table` holds in record i for the text at `key` in
// `style`, hashed over the text as the cache does (at most 0x400 characters); its texels at
// `pixels`.
inline void plant_text_image(std::uint8_t* rdram, std::uint32_t table, std::uint32_t i, std::uint32_t key,
                             std::uint16_t style, std::uint16_t stride, std::uint16_t height, std::uint16_t width,
                             std::uint32_t pixels) {
    namespace ti = tvn2::text_image;
    std::uint32_t hash = 0;
    std::uint16_t length = 0;
    for (std::uint32_t p = key; length < 0x400u; ++p) {
        const std::uint8_t c = tvn2::lbu(rdram, p);
        if (c == 0) {
            break;
        }
        hash += static_cast<std::uint32_t>(c) << ((length + c) & 15u);
        ++length;
    }
    const std::uint32_t r = table + tvn2::text_image_record_bytes * i;
    tvn2::sw(rdram, r + ti::key, key);
    tvn2::sw(rdram, r + ti::pixels, pixels);
    tvn2::sh(rdram, r + ti::stride, stride);
    tvn2::sh(rdram, r + ti::height, height);
    tvn2::sh(rdram, r + ti::width, width);
    tvn2::sh(rdram, r + ti::style, style);
    tvn2::sh(rdram, r + ti::key_length, length);
    tvn2::sw(rdram, r + ti::key_hash, hash);
}

// Character data of no content, for the programs whose runs open the edited character (screen 24,
// a copy's source shown on an actor slot), which builds characters from asset files: the asset
// file and size tables at `tables` all zero (every file empty), character index 0's static record
// at `record` and the default profile sources naming file 1. Without them the character routines
// would read the tables behind null words.
inline void empty_character_files(std::uint8_t* rdram, std::uint32_t tables, std::uint32_t record) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(tables), 0, tvn2::asset_file_table_bytes);
    tvn2::sw(rdram, tvn2::asset_file_table_word, tables);
    tvn2::sw(rdram, tvn2::asset_size_table_word, tables);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(record), 0, tvn2::static_record::bytes);
    tvn2::sh(rdram, record + tvn2::static_record::profile_source_200, 1);
    tvn2::sh(rdram, record + tvn2::static_record::profile_source_40, 1);
    tvn2::sw(rdram, tvn2::character_code_list, record);
    for (std::uint32_t k = 0; k < 3; ++k) {
        tvn2::sw(rdram, tvn2::default_profile_sources + 4 * k, 0x00010001u);
    }
}

// A guest range that an input fills.
struct Window {
    std::uint32_t address, bytes;
};
// Copies the input's bytes from `offset` on into the windows in turn (what the input does not
// reach keeps its contents); `offset` moves past every window.
template <typename Windows>
void copy_windows(std::uint8_t* rdram, const Windows& windows, const std::uint8_t* data, std::size_t size,
                  std::size_t& offset) {
    for (const Window& w : windows) {
        const std::size_t n = std::min<std::size_t>(w.bytes, size > offset ? size - offset : 0);
        if (n != 0) {
            guestos::copy_to_guest(rdram, guestos::sign_extend_addr(w.address), data + offset, n);
        }
        offset += w.bytes;
    }
}

// Guest bytes [begin, end).
struct Range {
    std::uint32_t begin, end;
};

// The match rule bytes the copy-out writes for the play overlay.
inline constexpr Range rule_bytes[] = {
    {tvn2::play::period_length_code, tvn2::play::period_length_code + 1},
    {tvn2::play::period_count_code, tvn2::play::period_count_code + 1},
    {tvn2::play::match_type_byte, tvn2::play::points_deduction_on + 1},
    {tvn2::play::points_setting_1, tvn2::play::points_setting_1 + 1},
    {tvn2::play::points_setting_0, tvn2::play::points_setting_0 + 1},
    {tvn2::play::points_setting_2, tvn2::play::points_setting_2 + 1},
    {tvn2::play::wait_limit_setting, tvn2::play::wait_limit_setting + 1},
    {tvn2::play::time_limit_code, tvn2::play::time_limit_code + 1},
    {tvn2::play::option_bytes, tvn2::play::option_bytes + 1},
    {tvn2::play::default_music, tvn2::play::default_music + 1},
};

// What screen 12's steps, a match set-up handed to play and a simulated match write, for the
// programs that reach them.
namespace match_ranges {
namespace play = tvn2::play;
using namespace tvn2::menu;
// A bare end is the program's own: the address past the last byte a step writes, where no name
// begins.
inline constexpr Range writable[] = {
    // The slot fills and the copy-out: the match records the play overlay reads.
    {play::slot_settings, play::slot_settings + play::slot_setting_bytes* play::match_slots},
    {play::match_mode_word, play::match_mode_word + 4},
    {play::match_format_word, play::match_format_word + 4},
    {tvn2::active_ids, tvn2::active_ids + 2 * play::glyph_count},
    {tvn2::active_variants, tvn2::active_variants + play::glyph_count},
    // Screen 12's steps: the progression record and stage rows, the unlock flags, queue and kept
    // arguments, the participant images, the grade handed to play and a simulated match's words.
    {tvn2::menu::screen12::kept_sub, 0x8009C195u},
    {tvn2::play::match::summary, 0x8009C3AAu},
    {tvn2::play::match_type_byte, tvn2::play::points_deduction_on},
    {tvn2::active_ids, 0x800B5F64u},
    {0x800A440Cu, 0x800A4418u},
    {tvn2::frontend::unlock_queue, 0x800A3FC8u},
    {tvn2::menu::screen12::kept_first, 0x800A3158u},
    {tvn2::menu::screen12::kept_second, 0x800A3409u},
    {tvn2::play::match::result_entry_count, 0x800A33E6u},
    {tvn2::play::match::result_flags, tvn2::mark_colours},
    {tvn2::play::match::slot_stats, 0x8009FD50u},
    // The slots' codes, controllers, character codes and ports the fill writes.
    {tvn2::play::slot_codes, tvn2::play::slot_codes + 16},
    {tvn2::play::slot_controllers, tvn2::play::slot_controllers + 16},
    {tvn2::play::slot_variants, 0x800A35C8u},
    {play::slot_codes, tvn2::slot_objects},
    {play::slot_controllers, 0x800A24C0u},
    // The simulated match: the outcome word, the result entry, the time and side values and the
    // entrant records; the outcome record's history rows; the rating's winner side.
    {tvn2::play::match::result_flags, tvn2::play::match::result_flags + 4},
    {tvn2::menu::pair_source_table, 0x800A3154u},
    {tvn2::play::match::result_entry_count, tvn2::play::match::result_entry_count + 2},
    {simulation::minutes_byte, simulation::side_q + 8},
    {tvn2::play::match::slot_stats, tvn2::play::match::slot_stats + 4 * simulation::entrant_bytes},
    {tvn2::fesave::entry_records,
     tvn2::fesave::entry_records + outcomes::history_row_bytes* outcomes::history_row_count},
    {tvn2::text_player_index, tvn2::text_player_index + 4},
};
} // namespace match_ranges

// A program's own ranges followed by those of a match.
inline std::vector<Range> with_match_ranges(std::span<const Range> own) {
    std::vector<Range> all(own.begin(), own.end());
    all.insert(all.end(), std::begin(rule_bytes), std::end(rule_bytes));
    all.insert(all.end(), std::begin(match_ranges::writable), std::end(match_ranges::writable));
    return all;
}

// The host bytes behind guest memory from `begin` (word aligned, inside the readable region):
// guest memory is one block of host-order words, byte a at host offset a ^ 3.
inline const std::uint8_t* host_bytes(const std::uint8_t* rdram, std::uint32_t begin) {
    return rdram + (begin - guestos::rdram_base_vram);
}

// Keeps a copy of `bytes` guest bytes from `begin` (word aligned) in `into`, to compare a run's
// memory with; `into` is reused from run to run.
inline void snapshot(const std::uint8_t* rdram, std::uint32_t begin, std::uint32_t bytes,
                     std::vector<std::uint8_t>& into) {
    into.resize(bytes);
    std::memcpy(into.data(), host_bytes(rdram, begin), bytes);
}

// Prints (as `program`, at most 16 lines) every guest byte that differs from the copy `before`
// of the memory from `begin` outside the `writable` ranges, and returns how many were printed.
template <typename Ranges>
int report_writes_outside(const std::uint8_t* rdram, std::uint32_t begin, const std::vector<std::uint8_t>& before,
                          const Ranges& writable, const char* program) {
    constexpr std::size_t block = 4096;
    const std::uint8_t* now = host_bytes(rdram, begin);
    int outside = 0;
    for (std::size_t b = 0; b < before.size() && outside < 16; b += block) {
        const std::size_t n = std::min(block, before.size() - b);
        if (std::memcmp(before.data() + b, now + b, n) == 0) {
            continue;
        }
        for (std::size_t i = b; i < b + n && outside < 16; ++i) {
            const std::uint32_t a = begin + static_cast<std::uint32_t>(i ^ 3u);
            if (before[i] != now[i] && std::none_of(std::begin(writable), std::end(writable),
                                                    [a](const Range& r) { return a >= r.begin && a < r.end; })) {
                std::fprintf(stderr, "%s: a write outside the ranges it may write at 0x%08X\n", program, a);
                ++outside;
            }
        }
    }
    return outside;
}

// Guard bytes around the menu's display-list and vertex blocks and the checks of a drawing made
// between them: the guards kept, the display-list cursor in its half at or past where the drawing
// began, the vertex cursor in the block at or past where it began.
inline constexpr std::uint32_t guard_bytes = 64u;
inline constexpr std::uint8_t guard = 0xA5u;
// Where the drawing programs place the display-list block (its two halves) and the vertex block,
// each behind its guard bytes, and the guest bytes they watch for stray writes (the first 8 MiB).
inline constexpr std::uint32_t dl_block = 0x80600000u + guard_bytes;
inline constexpr std::uint32_t vertex_block = 0x80620000u + guard_bytes;
inline constexpr std::uint32_t watched_begin = guestos::rdram_base_vram;
inline constexpr std::uint32_t watched_bytes = 0x800000u;

inline void put_guards(std::uint8_t* rdram, std::uint32_t begin, std::uint32_t bytes) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(begin - guard_bytes), guard, guard_bytes);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(begin + bytes), guard, guard_bytes);
}
// The first guard byte around [begin, begin + bytes) that changed, 0 when none did.
inline std::uint32_t changed_guard(const std::uint8_t* rdram, std::uint32_t begin, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < guard_bytes; ++i) {
        for (const std::uint32_t a : {begin - guard_bytes + i, begin + bytes + i}) {
            if (tvn2::lbu(rdram, a) != guard) {
                return a;
            }
        }
    }
    return 0;
}

// The menu's display-list and vertex blocks at `dl_block` and `vertex_block`, their second halves
// in use and both guarded: the display-list half drawn into, and the vertex cursor
// that leaves `vertex_room` bytes before the block's end.
struct DrawBlocks {
    std::uint32_t half, vertex_start;
};
inline DrawBlocks place_blocks(std::uint8_t* rdram, std::uint32_t dl_block, std::uint32_t vertex_block,
                               std::uint32_t vertex_room) {
    namespace m = tvn2::menu;
    tvn2::sw(rdram, m::dl_block_word, dl_block);
    tvn2::sw(rdram, m::half_in_use, 1);
    tvn2::sw(rdram, m::vertex_block_word, vertex_block);
    put_guards(rdram, dl_block, m::dl_block_bytes);
    put_guards(rdram, vertex_block, m::vertex_block_bytes);
    return {dl_block + m::dl_half_bytes, vertex_block + m::vertex_block_bytes - vertex_room};
}

struct DrawFault {
    const char* what = nullptr; // nullptr: none
    std::uint32_t at = 0;
};
// What a drawing from display-list cursor `dl_from` in `half` and vertex cursor `vertex_from`
// left wrong, the cursors read from `dl_word` and the menu's vertex cursor.
inline DrawFault check_drawing(const std::uint8_t* rdram, std::uint32_t dl_block, std::uint32_t vertex_block,
                               std::uint32_t dl_word, std::uint32_t half, std::uint32_t dl_from,
                               std::uint32_t vertex_from) {
    namespace m = tvn2::menu;
    if (const std::uint32_t a = changed_guard(rdram, dl_block, m::dl_block_bytes); a != 0) {
        return {"wrote past the display-list block", a};
    }
    if (const std::uint32_t a = changed_guard(rdram, vertex_block, m::vertex_block_bytes); a != 0) {
        return {"wrote past the vertex block", a};
    }
    const std::uint32_t end = tvn2::lw(rdram, dl_word);
    if (end < dl_from || end > half + m::dl_half_bytes || (end & 7u) != 0) {
        return {"left the display-list cursor outside its half", end};
    }
    const std::uint32_t v = tvn2::lw(rdram, m::vtx_cursor);
    if (v < vertex_from || v > vertex_block + m::vertex_block_bytes) {
        return {"left the vertex cursor outside the vertex block", v};
    }
    return {};
}

} // namespace tvn2_fuzz
