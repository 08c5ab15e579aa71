// Fuzz target of the unlock condition scripts: arbitrary script bytes (game data a patch can
// change), script addresses, unlock flags, SetupEntryTables, participant slots, progression
// records, save image and character properties through the interpreter func_801564A4 for every
// flag number and through the property walk func_80156404. Whatever the input, nothing may crash,
// hang or trip a sanitizer, and no guest byte may change outside the evaluator's stack frame
// (the stack below the caller's stack pointer).
//
// Input: bytes 0-1 FrontEndModeHalf, 2 the occasion, 3-4 the member count, 5 bit 0: the table
// entries come from the input (arbitrary addresses) instead of pointing into the script bytes,
// 6-13 the character property mask (bit i % 64 for index i); then, zero-padded in order, the
// script bytes, the UnlockScriptTable, the UnlockFlagSet, the SetupEntryTable, the slot codes and
// controllers, the ProgressRecord, the match counters, the outcome words, the member groups, the
// row table's first rows, the slot summaries and the save image's outcome block.
#include "fuzz_rdram.h"
#include "fuzz_target.h"
#include "menu_fuzz_support.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"
#include "tvn2/play/match_words.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace tvn2;
namespace m = tvn2::menu;
namespace pg = tvn2::menu::progress;
namespace play = tvn2::play;

constexpr std::size_t header = 14;
constexpr std::uint32_t watched_begin = guestos::rdram_base_vram;
constexpr std::uint32_t watched_bytes = 0x800000u;
constexpr std::uint32_t stack_top = 0x807FFF00u;
constexpr std::uint32_t stack_room = 0x10000u;
constexpr std::uint32_t scripts = 0x80600000u;
constexpr std::uint32_t script_bytes = 0x800u;
constexpr std::uint32_t profiles = 0x80610000u;
constexpr std::uint32_t save_image = 0x80620000u;
constexpr std::uint32_t roster = 0x80640000u;

constexpr tvn2_fuzz::Window windows[] = {
    {scripts, script_bytes},
    {pg::unlock_scripts, 4 * pg::unlock_flag_count},
    {tvn2::fesave::unlock_flags, 8},
    {tvn2::frontend::shell::setup_entry_table, 50 * m::setup_entry_bytes},
    {play::slot_codes, 16},
    {play::slot_controllers, 16},
    {pg::record, pg::record_bytes},
    {pg::singles_matches, 4},
    {tvn2::play::match::result_flags, 4},
    {tvn2::menu::last_outcome_code, 4},
    {tvn2::menu::music_slot_selector, 4},
    {character_group_table, 17 * 56},
    {tvn2::fesave::entry_records, 2 * pg::row_bytes},
    {tvn2::menu::commands::slot_summaries, 3 * pg::slot_summary_bytes},
    {save_image + tvn2::fesave::outcome_block, 0x200},
};

constexpr tvn2_fuzz::Range writable[] = {
    {stack_top - stack_room, stack_top},
};

std::uint64_t property_mask = 0;

// The character property reader: the mask's bit for the index of the profile it is given.
void property_reader(std::uint8_t*, GuestContext* ctx) {
    const auto at = static_cast<std::uint32_t>(ctx->r4) - profiles - tvn2::profile_fields50;
    ctx->r2 = static_cast<std::int64_t>((property_mask >> (at / tvn2::profile_bytes % 64u)) & 1u);
}
void no_field(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 0;
}

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("menu unlock scripts fuzz");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    static const bool installed = [] {
        for (const std::uint32_t vram : {tvn2::frontend_read_field172, tvn2::frontend_slot_fields}) {
            quorix::add_loaded_function(vram, no_field);
        }
        quorix::add_loaded_function(tvn2::frontend_read_field50, property_reader);
        return true;
    }();
    (void)installed;
    guestos::fill_guest(rdram, guestos::sign_extend_addr(watched_begin), 0, watched_bytes);

    std::size_t offset = header;
    tvn2_fuzz::copy_windows(rdram, windows, data, size, offset);
    if ((data[5] & 1u) == 0) {
        // Each flag's script starts at an offset into the script bytes that its table word gives.
        for (std::uint32_t n = 0; n < pg::unlock_flag_count; ++n) {
            const std::uint32_t e = pg::unlock_scripts + 4 * n;
            sw(rdram, e, scripts + lw(rdram, e) % script_bytes);
        }
    }
    sh(rdram, tvn2::frontend::shell::mode_half, static_cast<std::uint16_t>(data[0] << 8 | data[1]));
    sh(rdram, tvn2::frontend::shell::member_count, static_cast<std::uint16_t>(data[3] << 8 | data[4]));
    property_mask = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        property_mask = property_mask << 8 | data[6 + i];
    }
    sw(rdram, tvn2::profile_block, profiles);
    sw(rdram, tvn2::fesave::image_pointer, save_image);
    for (std::uint32_t i = 1; i < tvn2::character_list_count; ++i) {
        sw(rdram, tvn2::character_code_list + 4 * i, roster + 0x20 * i);
        sh(rdram, roster + 0x20 * i, static_cast<std::uint16_t>(0x100u + i));
    }
    static std::vector<std::uint8_t> before;
    tvn2_fuzz::snapshot(rdram, watched_begin, watched_bytes, before);

    for (std::uint32_t n = 0; n < pg::unlock_flag_count; ++n) {
        const std::uint32_t r = tvn2_fuzz::call(rdram, func_801564A4, {n, data[2] % 8u});
        if (r != 0 && r != 1 && r != 0xFFFFFFFFu) {
            std::fprintf(stderr, "menu unlock scripts fuzz: script %u answered %08X\n", n, r);
            std::abort();
        }
    }
    tvn2_fuzz::call(rdram, func_80156404, {0xFFFFFFFFu});

    if (tvn2_fuzz::report_writes_outside(rdram, watched_begin, before, writable, "menu unlock scripts fuzz") != 0) {
        std::abort();
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    // Every opcode with a list of each item kind, an escape and its operands, in both set-up forms.
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const std::uint16_t mode : {0x0001, 0x0002, 0x0022}) {
        std::vector<std::uint8_t> s(header, 0);
        s[0] = static_cast<std::uint8_t>(mode >> 8);
        s[1] = static_cast<std::uint8_t>(mode);
        s[2] = 2;
        s[4] = 3;
        s[6] = 0x5A;
        std::vector<std::uint8_t> bytes;
        for (std::uint8_t op = 1; op <= 27; ++op) {
            bytes.insert(bytes.end(), {op, 1, 9, 0x11, 0xFF, 23, 0x12, 0x13, 0xFF, 24, 2, 0});
        }
        bytes.resize(script_bytes, 0);
        s.insert(s.end(), bytes.begin(), bytes.end());
        for (std::uint32_t n = 0; n < pg::unlock_flag_count; ++n) { // flag n: opcode n % 27 + 1
            const std::uint32_t at = 12 * (n % 27);
            s.insert(s.end(), {0, 0, static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at)});
        }
        seeds.push_back(s);
    }
    return seeds;
}
