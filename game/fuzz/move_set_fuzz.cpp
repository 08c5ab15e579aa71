// Fuzz target of the participant profile and move-set set-up: an arbitrary 305-byte participant
// record (move-choice stream at +0, profile stream at +200) is unpacked into slot 1's profile and
// its move set is built from small synthetic asset files 631 (descriptor pool) and 633 (pool
// index table) taken from the input, with choice, candidate and overlay lists of fixed synthetic
// content (the second choice list's word is 0, naming no guest memory): candidate lists of widths 0-7 hold 2^width
// entries each and are followed by poison entries, and the choices of a record may name entries past the list they pick
// (their width is that of the widest of their four lists). The build may write only slot 1's tables and its profile and
// must give the heap back as it found it: canaries fill the other slots' tables and the memory around them and are
// checked after every input. No entry may be read outside its list: a poison value in slot 1's animation indexes fails
// the input.
//
// Input: 305 bytes of the record, then up to 512 bytes of file 631 and up to 256 of file 633.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/assets.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/text.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The bare addresses here are the program's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;

constexpr std::uint32_t slot = 1;
constexpr std::uint32_t record = 0x80600000u;
constexpr std::uint32_t table_block = 0x80500000u;
constexpr std::uint32_t size_block = 0x80510000u;
constexpr std::uint32_t lists = 0x80640000u;
constexpr std::uint32_t candidates = 0x80650000u;
constexpr std::uint32_t pool_limit = 512, index_limit = 256;
constexpr std::uint32_t file_area = 0x1000u;
constexpr std::uint8_t canary = 0xA5;
constexpr std::uint16_t poison = 0x7F00; // candidate entries past a list; derived moves add < 0x100

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("move set fuzz");
}

void put(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
}
void put16(std::uint8_t* rdram, std::uint32_t addr, std::uint16_t v) {
    guestos::store_u16(rdram, guestos::sign_extend_addr(addr), v);
}
void fill(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t n, std::uint8_t v) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(addr), v, n);
}
void check(const std::uint8_t* rdram, std::uint32_t addr, std::uint32_t n, const char* what) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (guestos::load_u8(rdram, guestos::sign_extend_addr(addr + i)) != canary) {
            std::fprintf(stderr, "move set fuzz: %s changed at 0x%08X\n", what, addr + i);
            std::abort();
        }
    }
}

std::uint32_t call(std::uint8_t* rdram, NativeFunction fn, std::uint32_t a0 = 0, std::uint32_t a1 = 0,
                   std::uint32_t a2 = 0) {
    return tvn2_fuzz::call(rdram, fn, {a0, a1, a2});
}

// Each table of the four slots: (start, bytes per slot).
struct Table {
    std::uint32_t start, per_slot;
    const char* name;
};
constexpr Table tables[] = {
    {slot_move_table, moves_per_slot* move_descriptor_size, "SlotMoveTable"},
    {move_animation_index_table, moves_per_slot * 2, "MoveAnimationIndexTable"},
    {move_variant_selector_table, moves_per_slot * 2, "MoveVariantSelectorTable"},
    {follow_up_index_table, moves_per_slot, "follow-up indexes"},
    {participant_profiles, participant_profile_size, "ParticipantProfile"},
};

// Choice lists of 40 moves each (the second one's word left 0), candidate lists 0-7 of widths 0-7 and 2^width entries
// each followed by poison, the fixed and derived lists with targets and entries outside their ranges, and flag lists.
void put_lists(std::uint8_t* rdram) {
    for (std::uint32_t l = 0; l < 3; ++l) {
        put(rdram, tvn2::slot_descriptor_lists + 4 * l, lists + 0x400 * l);
        for (std::uint32_t e = 0; e < 40; ++e) {
            const std::uint32_t at = lists + 0x400 * l + 10 * e;
            put16(rdram, at, static_cast<std::uint16_t>(l == 2 && e == 39 ? 700 : 7 * e + l));
            for (std::uint32_t c = 0; c < 4; ++c) {
                put16(rdram, at + 2 + 2 * c, static_cast<std::uint16_t>((e + c) % 8));
            }
        }
        put16(rdram, lists + 0x400 * l + 400, 0xFFFF);
    }
    // The style-0x2 list's word names no guest memory, as in a data image that leaves it out.
    put(rdram, tvn2::slot_descriptor_lists + 4, 0);
    for (std::uint32_t c = 0; c < 8; ++c) {
        put(rdram, tvn2::slot_class_values + 4 * c, candidates + 0x200 * c);
        put16(rdram, tvn2::slot_class_widths + 2 * c, static_cast<std::uint16_t>(c));
        const std::uint32_t entries = 1u << c;
        for (std::uint32_t e = 0; e < 0x100; ++e) {
            put16(rdram, candidates + 0x200 * c + 2 * e,
                  static_cast<std::uint16_t>(e < entries ? (40 * c + 37 * e) % 600 : poison));
        }
    }
    const std::int16_t fixed[][3] = {{90, 1, 2}, {91, 7, 60}, {-1, 0, 0}};
    for (std::uint32_t e = 0; e < 3; ++e) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            put16(rdram, fixed_move_list + 6 * e + 2 * i, static_cast<std::uint16_t>(fixed[e][i]));
        }
    }
    const std::int16_t derived[][3] = {{7, 0, 1}, {14, -600, 1}, {21, 9999, 3}, {540, -20, 2}, {-1, 0, 0}};
    for (std::uint32_t e = 0; e < 5; ++e) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            put16(rdram, derived_move_list + 6 * e + 2 * i, static_cast<std::uint16_t>(derived[e][i]));
        }
    }
    for (const std::uint32_t l : {special_flag_list, availability_flag_list}) {
        put16(rdram, l, 7);
        put(rdram, l + 4, 0x00010001u);
        put16(rdram, l + 8, 0xFFFF);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < participant_record_size) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    guestos::reset_external_messages();
    const std::size_t pool_size = std::min<std::size_t>(size - participant_record_size, pool_limit);
    const std::size_t index_size = std::min<std::size_t>(size - participant_record_size - pool_size, index_limit);
    const std::uint8_t* pool = data + participant_record_size;
    const std::uint8_t* index = pool + pool_size;

    std::vector<std::uint8_t> rom(asset_base_rom + 2 * file_area, 0);
    std::copy(pool, pool + pool_size, rom.begin() + asset_base_rom);
    std::copy(index, index + index_size, rom.begin() + asset_base_rom + file_area);
    quorix::set_rom_contents(std::move(rom));
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(tvn2_fuzz::stack_top);
    cart_rom_init_shim(rdram, &ctx);
    put(rdram, cart_handle_pointer, static_cast<std::uint32_t>(ctx.r2));
    put(rdram, asset_file_table_word, table_block);
    put(rdram, asset_size_table_word, size_block);
    // Files 631 and 633, stored, with their sizes; 632 lies between them and is not loaded.
    const auto pool_bytes = static_cast<std::uint32_t>(pool_size & ~std::size_t{1});
    const auto index_bytes = static_cast<std::uint32_t>(index_size & ~std::size_t{1});
    put(rdram, table_block + 4 * (descriptor_pool_file - 1), 0);
    put(rdram, table_block + 4 * descriptor_pool_file, pool_bytes);
    put(rdram, table_block + 4 * (pool_index_file - 1), file_area);
    put(rdram, table_block + 4 * pool_index_file, file_area + index_bytes);
    put(rdram, size_block + 4 * (descriptor_pool_file - 1), pool_bytes);
    put(rdram, size_block + 4 * (pool_index_file - 2), file_area - pool_bytes);
    put(rdram, size_block + 4 * (pool_index_file - 1), index_bytes);
    put_lists(rdram);

    for (const Table& t : tables) {
        fill(rdram, t.start - 64, t.per_slot * 4 + 128, canary);
    }
    fill(rdram, record, participant_record_size, 0);
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(record), data, participant_record_size);
    const std::uint32_t live = guestos::load_u32(rdram, guestos::sign_extend_addr(heap_live_count));

    const std::uint32_t profile = participant_profile(slot).address();
    call(rdram, func_8014CFC0, slot, record + participant_profile_stream);
    call(rdram, func_8014D03C, slot, record, profile);

    if (guestos::load_u32(rdram, guestos::sign_extend_addr(heap_live_count)) != live) {
        std::fprintf(stderr, "move set fuzz: the heap's live blocks changed\n");
        std::abort();
    }
    for (std::uint32_t m = 0; m < moves_per_slot; ++m) {
        const std::uint32_t at = move_animation_index_table + 2 * (moves_per_slot * slot + m);
        const std::uint16_t a = guestos::load_u16(rdram, guestos::sign_extend_addr(at));
        if ((a & 0xFF00u) == poison) {
            std::fprintf(stderr, "move set fuzz: move %u took entry 0x%04X from past its candidate list\n", m, a);
            std::abort();
        }
    }
    for (const Table& t : tables) {
        check(rdram, t.start - 64, 64 + t.per_slot * slot, t.name);
        check(rdram, t.start + t.per_slot * (slot + 1), t.per_slot * (3 - slot) + 64, t.name);
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    std::vector<std::uint8_t> plain(participant_record_size + 64 + 32, 0);
    std::vector<std::uint8_t> styled(participant_record_size + 512 + 256, 0x5A);
    styled[200 + 26] = 0x06; // profile style bits 0x2 and 0x4 land near here
    std::vector<std::uint8_t> ones(participant_record_size + 300 + 100, 0xFF);
    return {plain, styled, ones};
}
