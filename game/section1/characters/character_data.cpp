// Main segment: the life of the character data: the profile and card blocks, the card-source
// file (asset 107) and the MessageTable (asset 108) loaded for the time of a build, the building
// of every character's four cards and its profile, the edited characters set up from their
// templates, and message copies for other code.
//
// The four front-end overlay routines that turn sources into card data and profile fields are
// called through the function lookup, being in the overlay; the builders therefore run only
// while the front-end overlay is mapped. A builder whose data is not there writes nothing
// through a null block: a card without a loaded card source gets a zero CardWork, names without
// a loaded MessageTable stay empty, and a rebuild skips a block that is not allocated. Names are
// copied at most 24 and 14 bytes into their fields, so a long message never overwrites the rest
// of the card. The CharacterCodeList is guest data: a list word that names no readable static
// record gives a blank card and profile (all zero, as the default records are), and nothing is
// read through it.
#include "character_support.h"
#include "tvn2/text_support.h"

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <array>
#include <cstdint>
#include <utility>

using namespace tvn2;
using namespace tvn2::characters;

namespace {

constexpr std::uint32_t profile_source_200_bytes = 200;
constexpr std::uint32_t profile_source_40_bytes = 40;
constexpr std::uint32_t fields50_count = 50;
constexpr std::uint32_t fields172_count = 172;

// CardWork byte <- CardSource byte, for every card.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 31> card_work_common{{
    {0, 0},   {1, 1},   {3, 2},   {4, 3},   {5, 4},   {6, 5},   {7, 6},   {8, 7},   {54, 8},  {55, 9},  {56, 10},
    {57, 11}, {30, 12}, {31, 13}, {32, 14}, {39, 15}, {42, 16}, {43, 17}, {33, 18}, {34, 19}, {36, 20}, {37, 21},
    {45, 22}, {46, 23}, {48, 24}, {49, 25}, {51, 26}, {52, 27}, {53, 28}, {11, 29}, {10, 34},
}};
// ... and by source byte 29: 0, or not 0.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 7> card_work_plain{{
    {9, 30},
    {12, 32},
    {15, 33},
    {18, 35},
    {21, 37},
    {24, 38},
    {27, 39},
}};
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 9> card_work_marked{{
    {9, 40},
    {12, 41},
    {15, 46},
    {18, 47},
    {21, 48},
    {19, 42},
    {20, 43},
    {22, 44},
    {23, 45},
}};

void zero(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t n) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(addr), 0, n);
}

std::uint32_t alloc_block(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t bytes) {
    return call(rdram, ctx, func_80000898, bytes);
}

void free_block(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t block) {
    call(rdram, ctx, func_80000A00, block);
}

// Frees the block in `word` when there is one and clears the word.
void free_word(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t word) {
    const std::uint32_t block = lw(rdram, word);
    if (block != 0) {
        free_block(rdram, ctx, block);
        sw(rdram, word, 0);
    }
}

void load_asset(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t info, std::uint32_t number,
                std::uint32_t destination) {
    call(rdram, ctx, func_80003E88, info, number, destination);
}

// Loads asset file `number` into a new heap block of its unpacked size, stored in `word`, when
// the word is 0. A failed allocation leaves the word 0 and loads nothing.
void load_into_new_block(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t word, std::uint32_t number) {
    if (lw(rdram, word) != 0) {
        return;
    }
    StackFrame frame(ctx, 0x20 + asset_info_bytes);
    const std::uint32_t info = frame.at(0x20);
    call(rdram, ctx, func_80003DC4, info, number);
    const std::uint32_t block = alloc_block(rdram, ctx, lw(rdram, info + asset_info_unpacked_size));
    sw(rdram, word, block);
    if (block != 0) {
        load_asset(rdram, ctx, info, number, block);
    }
}

// Copies message `number` into a field of `max` text bytes (the field's last byte stays NUL).
void copy_message(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t number, std::uint32_t max) {
    const std::uint32_t text = message_text(rdram, number);
    if (text != 0) {
        text::copy_text(rdram, dst, text, max);
    }
}

// Builds the card of variant v from static record R into `card`; an unreadable R leaves the card
// blank.
void build_card(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t record, std::uint32_t v, std::uint32_t card) {
    if (!record_readable(record)) {
        zero(rdram, card, card_bytes);
        return;
    }
    const std::uint32_t entry = lw(rdram, card_source_block) +
                                card_source_entry_bytes * (lhu(rdram, record + static_record::card_source_entry) + v);
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_8000AEA0, card, entry);
    const std::uint32_t message = lhu(rdram, record + static_record::name_message);
    zero(rdram, card + card_name, 25);
    copy_message(rdram, card + card_name, message, card_name_max);
    zero(rdram, card + card_second_name, 15);
    copy_message(rdram, card + card_second_name, message + 1, card_second_name_max);
    sb(rdram, card + card_name + 24, 0);
    sb(rdram, card + card_second_name + 14, 0);
}

// Builds the profile of id c (static record R) into P; an unreadable R leaves the profile blank.
void build_profile(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, std::uint32_t record, std::uint32_t p) {
    if (!record_readable(record)) {
        zero(rdram, p, profile_bytes);
        return;
    }
    StackFrame frame(ctx, 0x20 + 200 + 40 + asset_info_bytes + 2 * fields172_count);
    const std::uint32_t source200 = frame.at(0x20);
    const std::uint32_t source40 = source200 + profile_source_200_bytes;
    const std::uint32_t info = source40 + profile_source_40_bytes;
    const std::uint32_t values = info + asset_info_bytes;
    zero(rdram, p, profile_bytes);
    zero(rdram, source200, profile_source_200_bytes);
    zero(rdram, source40, profile_source_40_bytes);
    sh(rdram, p + 0, lbu(rdram, record + static_record::attribute_a));
    sh(rdram, p + 2, lbu(rdram, record + static_record::attribute_b));
    sb(rdram, p + 4, lbu(rdram, record + static_record::attribute_c_low));
    sb(rdram, p + 5, lbu(rdram, record + static_record::attribute_c_high));
    sb(rdram, p + 6, 0);
    sb(rdram, p + 7, 1);
    sb(rdram, p + 8, 4);
    sb(rdram, p + 9, 5);
    sb(rdram, p + 10, lbu(rdram, record + static_record::profile_row));
    sb(rdram, p + 11, lbu(rdram, record + static_record::attribute_d));
    const NativeFunction build = get_function(frontend_profile_build); // front-end overlay
    if (c != 0) {
        const std::uint32_t base = lw(rdram, profile_block);
        if (base != 0) {
            guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(p + profile_fields172),
                                         guestos::sign_extend_addr(base + profile_fields172), profile_fields172_bytes);
        }
        load_asset(rdram, ctx, info, lhu(rdram, record + static_record::profile_source_200), source200);
        load_asset(rdram, ctx, info, lhu(rdram, record + static_record::profile_source_40), source40);
        call(rdram, ctx, build, p, source40, source200);
        return;
    }
    zero(rdram, values, 2 * fields172_count);
    for (std::uint32_t i = 21; i <= 30; ++i) {
        sh(rdram, values + 2 * i, 3);
    }
    sh(rdram, values + 2 * 40, 9);
    sh(rdram, values + 2 * 43, 123);
    call(rdram, ctx, get_function(frontend_pack_fields50), values, p + profile_fields50); // front-end overlay
    zero(rdram, values, 2 * fields172_count);
    call(rdram, ctx, get_function(frontend_pack_fields172), values, p + profile_fields172); // front-end overlay
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t sources = default_profile_sources + 4 * k;
        load_asset(rdram, ctx, info, lhu(rdram, sources), source200);
        load_asset(rdram, ctx, info, lhu(rdram, sources + 2), source40);
        call(rdram, ctx, build, p, source40, source200);
    }
}

} // namespace

// Copies message a1 of the loaded MessageTable to a0 with its NUL; v0 = the copied NUL. With no
// table loaded an empty text is written.
void func_8000A534(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::uint32_t text = message_text(rdram, reg32(ctx->r5));
    if (text == 0) {
        sb(rdram, dst, 0);
        set_result32(ctx, dst);
        return;
    }
    set_result32(ctx, text::copy_text(rdram, dst, text));
}

// Loads the card sources (asset 107) when not loaded, then the MessageTable.
void func_8000A858(std::uint8_t* rdram, GuestContext* ctx) {
    load_into_new_block(rdram, ctx, card_source_block, asset_card_sources);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_8000A8EC);
}

// Frees the card sources when loaded, then the MessageTable.
void func_8000A8B4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    free_word(rdram, ctx, card_source_block);
    call(rdram, ctx, func_8000A940);
}

// Loads the MessageTable (asset 108) into a new block when not loaded.
void func_8000A8EC(std::uint8_t* rdram, GuestContext* ctx) {
    load_into_new_block(rdram, ctx, message_table, asset_message_table);
}

// Frees the MessageTable when loaded.
void func_8000A940(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    free_word(rdram, ctx, message_table);
}

// Starts the character data: clears the default records, allocates the profile and card blocks
// when they are not there (v0 = 1 then, else 0) and builds the group table from the messages.
void func_8000A970(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    zero(rdram, default_card, card_bytes);
    zero(rdram, default_profile, profile_bytes);
    std::uint32_t allocated = 0;
    if (lw(rdram, profile_block) == 0) {
        const std::uint32_t profiles = alloc_block(rdram, ctx, profile_block_bytes);
        sw(rdram, profile_block, profiles);
        zero(rdram, profiles, profile_bytes);
        const std::uint32_t cards = alloc_block(rdram, ctx, card_block_bytes);
        sw(rdram, card_block, cards);
        zero(rdram, cards, card_bytes);
        allocated = 1;
    }
    call(rdram, ctx, func_8000A8EC);
    call(rdram, ctx, func_8000A564);
    call(rdram, ctx, func_8000A940);
    set_result32(ctx, allocated);
}

// Frees the profile and card blocks and clears both words.
void func_8000AA6C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    free_block(rdram, ctx, lw(rdram, profile_block));
    sw(rdram, profile_block, 0);
    free_block(rdram, ctx, lw(rdram, card_block));
    sw(rdram, card_block, 0);
}

// Sets up the 16 edited characters from the template characters 0xC01..0xC10.
void func_8000AAAC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t cards = alloc_block(rdram, ctx, edited_card_block_bytes);
    sw(rdram, edited_card_block, cards);
    const std::uint32_t profiles = alloc_block(rdram, ctx, edited_profile_block_bytes);
    sw(rdram, edited_profile_block, profiles);
    zero(rdram, cards, edited_card_block_bytes);
    zero(rdram, profiles, edited_profile_block_bytes);
    call(rdram, ctx, func_8000A858);
    for (std::uint32_t h = 0; h < edited_character_count; ++h) {
        const std::uint32_t t = first_template_id + h;
        const std::uint32_t record = static_record_of(rdram, index_of(rdram, t));
        if (cards != 0) {
            for (std::uint32_t v = 0; v < cards_per_character; ++v) {
                build_card(rdram, ctx, record, v, cards + cards_per_character * card_bytes * h + card_bytes * v);
            }
        }
        if (profiles != 0) {
            build_profile(rdram, ctx, t, record, profiles + profile_bytes * h);
        }
    }
    call(rdram, ctx, func_8000A8B4);
}

// Frees the edited characters' card and profile blocks when there are any.
void func_8000ABFC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    free_word(rdram, ctx, edited_card_block);
    free_word(rdram, ctx, edited_profile_block);
}

// Fills the 62-byte CardWork from the CardSource entry a1 and lets the front-end card routine
// make the card a0 from it.
void func_8000AEA0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t card = reg32(ctx->r4);
    const std::uint32_t entry = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20 + 64);
    const std::uint32_t work = frame.at(0x20);
    zero(rdram, work, card_work_bytes);
    if (guestos::guest_range_ok(guestos::sign_extend_addr(entry), card_source_entry_bytes)) {
        auto put = [&](const auto& pairs) {
            for (const auto& [w, s] : pairs) {
                sb(rdram, work + w, lbu(rdram, entry + s));
            }
        };
        put(card_work_common);
        if (lbu(rdram, entry + 29) == 0) {
            put(card_work_plain);
        } else {
            put(card_work_marked);
        }
    }
    call(rdram, ctx, get_function(frontend_card_build), work, card); // front-end overlay
}

// Builds card a2 of id a0, variant a1: its card data from the card sources, its two names from
// the MessageTable.
void func_8000B06C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    const std::uint32_t v = reg32(ctx->r5);
    const std::uint32_t card = reg32(ctx->r6);
    build_card(rdram, ctx, static_record_of(rdram, index_of(rdram, id)), v, card);
}

// Builds the profile a1 of id a0.
void func_8000B1A4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4) & 0xFFFFu;
    const std::uint32_t p = reg32(ctx->r5);
    build_profile(rdram, ctx, id, static_record_of(rdram, index_of(rdram, id)), p);
}

// Rebuilds the cards and profiles of indexes 0..114 (index 0 first, so that the others can copy
// its packed fields).
void func_8000B3E4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_8000A858);
    for (std::uint32_t i = 0; i < character_list_count; ++i) {
        const std::uint32_t record = static_record_of(rdram, i);
        const std::uint32_t id = i == 0 || !record_readable(record) ? 0 : lhu(rdram, record + static_record::id);
        const std::uint32_t cards = lw(rdram, card_block);
        if (cards != 0) {
            for (std::uint32_t v = 0; v < cards_per_character; ++v) {
                build_card(rdram, ctx, record, v, cards + cards_per_character * card_bytes * i + card_bytes * v);
            }
        }
        const std::uint32_t profiles = lw(rdram, profile_block);
        if (profiles != 0) {
            build_profile(rdram, ctx, id, record, profiles + profile_bytes * i);
        }
    }
    call(rdram, ctx, func_8000A8B4);
}

// Copies the two names of variant 0 of id a0's cards to variants 1, 2 and 3; an id without
// cards of its own changes nothing.
void func_8000B628(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t index = index_of(rdram, reg32(ctx->r4));
    const std::uint32_t first = card_of(rdram, index, 0);
    if (first == default_card) {
        return;
    }
    for (std::uint32_t v = 1; v < cards_per_character; ++v) {
        const std::uint32_t card = card_of(rdram, index, v);
        guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(card + card_name),
                                     guestos::sign_extend_addr(first + card_name), 25);
        guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(card + card_second_name),
                                     guestos::sign_extend_addr(first + card_second_name), 15);
    }
}
