// Helpers that the front-end stage's subject files share: range checks of guest data, the room
// left in the half of the stage's display-list block in use, and the one-time reports of scene
// data that does not fit the stage's pools and tables.
#pragma once

#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/scene.h"

#include "guestos/guest_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace tvn2::frontend::stage::detail {

// True when `bytes` from the non-zero address `addr` lie in readable guest memory.
inline bool bytes_readable(std::uint32_t addr, std::uint32_t bytes) {
    return addr != 0 && guestos::guest_range_ok(guestos::sign_extend_addr(addr), bytes);
}

// As bytes_readable for a record of words and halfwords, which must also be word-aligned (the
// console's loads of a misaligned word trap).
inline bool readable(std::uint32_t addr, std::uint32_t bytes) {
    return (addr & 3u) == 0 && bytes_readable(addr, bytes);
}

// Bytes left between the stage's display-list cursor and the end of the block's half in use; 0
// when the cursor lies outside that half.
inline std::uint32_t dl_room(const std::uint8_t* rdram) {
    const std::uint32_t half = lw(rdram, dl_block) + (lw(rdram, parity) & 1u) * dl_half_bytes;
    const std::uint32_t at = lw(rdram, dl_cursor);
    if (at < half || at > half + dl_half_bytes || !readable(half, dl_half_bytes)) {
        return 0;
    }
    return half + dl_half_bytes - at;
}

// True when the 64 pool nodes lie in guest memory (the stage start has run).
inline bool pool_ready(const std::uint8_t* rdram) {
    return readable(lw(rdram, first_pool_node_word), scene_node::size * pool_nodes);
}

// The largest list of one sprite or effect placement, and of a picture placement.
inline constexpr std::uint32_t sprite_list_bound = 8u * 32u;
inline constexpr std::uint32_t picture_list_bound = 8u * 96u;

// The sparkle table, or 0 when the stage start got no block for it.
inline std::uint32_t sparkle_table(const std::uint8_t* rdram) {
    const std::uint32_t table = lw(rdram, sparkle_table_word);
    return readable(table, sparkle_table_bytes) ? table : 0;
}

// Every sparkle hidden and free, its phase, rise and age step 0.
inline void reset_sparkles(std::uint8_t* rdram) {
    const std::uint32_t table = sparkle_table(rdram);
    if (table == 0) {
        return;
    }
    for (std::uint32_t i = 0; i < sparkle_count; ++i) {
        const std::uint32_t s = table + sparkle_bytes * i;
        sb(rdram, s + scene_node::kind, static_cast<std::uint8_t>(lbu(rdram, s + scene_node::kind) | 0x80u));
        sh(rdram, s + sparkle::age, 0xFFFF);
        sw(rdram, s + sparkle::phase, 0);
        sh(rdram, s + sparkle::rise, 0);
        sh(rdram, s + sparkle::age_step, 0);
    }
}

// What scene data can overflow.
enum class Overflow { groups, vertex_pool, list_pool, placements, sprites, display_lists, files, count };

inline std::atomic<bool>* overflow_reported() {
    static std::atomic<bool> reported[static_cast<int>(Overflow::count)];
    return reported;
}

// Prints one line the first time scene data overflows `what`; the part that does not fit is
// left out (not loaded, or drawn as nothing).
inline void report_overflow(Overflow what) {
    std::atomic<bool>* reported = overflow_reported();
    static const char* const text[] = {"more than 32 model groups",
                                       "more vertices than the 0x2000-byte vertex pool holds",
                                       "more group lists than the 0x1000-byte list pool holds",
                                       "more than 64 placements",
                                       "more than 48 sprites",
                                       "more display lists than half the 0x2800-byte list block holds",
                                       "an asset file number outside 1..13090"};
    if (!reported[static_cast<int>(what)].exchange(true)) {
        std::fprintf(stderr, "[jtn] front-end stage: the scene data has %s; the rest is left out\n",
                     text[static_cast<int>(what)]);
    }
}

// The model list of placement `p` (groups `first` .. first + count - 1) at the stage's cursor,
// made the list of `node`: the model set-up, back-face culling unless the placement turns it
// off, the tint combiner and one call per group. A list that does not fit the half in use
// leaves the node drawing nothing; groups outside the 32 slots are left out.
inline void write_model_list(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t p, std::uint32_t node,
                             std::uint32_t first) {
    const std::uint32_t count = lbu(rdram, p + placement::count);
    if (dl_room(rdram) < 8u * (7u + count)) {
        report_overflow(Overflow::display_lists);
        sw(rdram, node + scene_node::display_list, nothing_list);
        return;
    }
    sw(rdram, node + scene_node::display_list, lw(rdram, dl_cursor));
    DlCursor dl(rdram, dl_cursor);
    dl.call_list(model_setup_list);
    if ((lhu(rdram, p + placement::flags) & placement::no_culling) == 0) {
        dl.append(0xD9FFFFFFu, 0x00000400u);
    }
    dl.nested([&](std::uint32_t word) { call(rdram, ctx, func_800ECA2C, word, 0); });
    for (std::uint32_t j = 0; j < count; ++j) {
        if (first + j < group_slot_count) {
            dl.call_list(lw(rdram, group_slots + group_slot_bytes * (first + j) + group_slot::list));
        }
    }
    dl.append(0xDF000000u, 0);
    dl.store();
}

} // namespace tvn2::frontend::stage::detail
