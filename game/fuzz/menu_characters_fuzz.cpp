// Fuzz target of the record transfer screen (screen 10) and the edited character's data:
// arbitrary RecordTable records (restored from the save image and the Controller Pak), template
// and pak-side character and variant records, the save-restored 10-byte records, card sources,
// the button table, screen 10's nodes and the edit blocks, run through screen 10's open in the
// submode the input names, up to 100 frames of arbitrary pads through the real screen logic (the
// screen's stage, its buttons' commands through the dispatcher and its command step), its leave,
// and the appearance editor's load and apply. The pak routines answer statuses from the input.
// Whatever the input, nothing may crash, hang or trip a sanitizer, and no byte may change outside
// those records, the edit blocks, the screen's nodes and records, the words the steps keep, the
// heap and the stack.
//
// Input: byte 0 the submode (0-3, 4 a submode outside them), byte 1 the pak check's status (0
// unless bit 0 or 1 is set; bit 2 takes the pak out for the frames; bit 3 keeps the buttons'
// prompt rows), byte 2 the statuses of the pak reads and writes
// (bit 0 the record read, bit 1 the character read, bit 2 the writes), byte 3 the history count and the focus, then 100
// frames of four bytes (newly pressed, pressed or repeated); the bytes after them fill, repeated as needed, the records
// and tables in the order of `fills`, then the stand-ins' restores in turn.
#include "fuzz_rdram.h"
#include "fuzz_target.h"
#include "menu_fuzz_stand_ins.h"
#include "menu_fuzz_support.h"

#include "tvn2/assets.h"
#include "tvn2/characters.h"
#include "tvn2/controllers.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_appearance.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_records.h"
#include "tvn2/menu_results.h"
#include "tvn2/play/match_words.h"
#include "tvn2/sound_effects.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"

#include <cstdlib>
#include <vector>

namespace {

using namespace tvn2;
namespace m = tvn2::menu;
namespace fs = tvn2::fesave;

constexpr std::size_t frames = 100;
constexpr std::size_t header = 4 + 4 * frames;
constexpr std::uint32_t watched_begin = guestos::rdram_base_vram;
constexpr std::uint32_t watched_bytes = 0x800000u;
constexpr std::uint32_t screen_id = 10;
constexpr std::uint32_t node_count = 10;
constexpr std::uint32_t pool = 0x80600000u;
constexpr std::uint32_t descriptors = 0x80610000u;
constexpr std::uint32_t template_cards = 0x80620000u;
constexpr std::uint32_t template_profiles = 0x80630000u;
constexpr std::uint32_t static_records = 0x80640000u; // 16 of 32 bytes: characters 0xC01-0xC10
constexpr std::uint32_t static_record_bytes = 0x20u;
constexpr std::uint32_t status_entry = 0x80641000u; // port 0's controller status
constexpr std::uint32_t asset_tables = 0x80650000u; // the file table, then the size table
constexpr std::uint32_t button_table = m::records::button_table;
constexpr std::uint32_t pak_status_word = fs::result_word;
constexpr std::uint32_t error_word = frontend::shell::argument_b;
constexpr std::uint32_t opened_marker_word = m::records::opened_marker_word;
// Card sources, messages and the two profile sources every template names.
constexpr std::uint32_t profile_file_200 = 109, profile_file_40 = 110;
constexpr std::uint32_t asset_files[] = {asset_card_sources, asset_message_table, profile_file_200, profile_file_40};
constexpr std::uint32_t asset_file_bytes[] = {49 * 49 + 1, 64, 200, 40}; // even: bit 0 of an offset marks a packed file

// The edit blocks of the character being edited (pointer word, bytes), as screen 24's opening
// takes them.
struct EditBlock {
    std::uint32_t word, bytes;
};
constexpr EditBlock edit_blocks[] = {
    {m::edit::variants_word, 0xF8u}, {m::edit::character_word, 0xC0u}, {frontend::shell::edit_record_word, 100u},
    {m::edit::entries_word, 0x158u}, {m::edit::work_word, 0x3Eu},      {m::screen14_block, 0x210u}};
constexpr std::uint32_t edited_variant_word = m::edit::edited_variant_word;

constexpr tvn2_fuzz::Window fills[] = {
    {fs::group_table, 16 * m::user_record_bytes}, // what the records were before the open
    {template_cards, card_block_bytes},
    {template_profiles, profile_block_bytes},
    {static_records, 16 * static_record_bytes},
    {button_table, 4 * 24},
    {descriptors, node_count* m::descriptor_bytes},
    {pool, node_count* m::node_bytes},
};

constexpr tvn2_fuzz::Range writable[] = {
    {fs::group_table, fs::group_table + 16 * m::user_record_bytes},
    {template_cards, template_cards + card_block_bytes},
    {template_profiles, template_profiles + profile_block_bytes},
    {pool, pool + node_count* m::node_bytes},
    {card_block, message_table + 4},                      // the character blocks' words
    {fs::outcome_table_word, fs::outcome_order_word + 4}, // the save-derived blocks' words
    {pak_status_word, pak_status_word + 4},
    {error_word, error_word + 4},
    {opened_marker_word, opened_marker_word + 4},
    {heap_rover & ~15u, (heap_rover & ~15u) + 16},
    {heap_live_count, heap_live_count + 4},
    {0x80118000u, tvn2::frontend::sub_overlay_init}, // section-2 BSS: the edit words, slot halves, pads, caches
    {m::node_pool_word, heap_arena_end},             // section-4 BSS (screen records, state words) and the heap
    {frontend::shell::mode_half,
     tvn2::frontend::shell::setup_entry_table + m::setup_entry_bytes* m::setup_entry_count}, // a taken character
    {m::edit_index, m::edit_index + 4},
    {frontend::shell::user_record_index, frontend::shell::user_record_index + 4}, // the current record
    {rom_dma_request, save_ram_handle},                                           // the ROM reads' request
    {tvn2::sfx::looped_handle, tvn2::sfx::set_b_current},                         // the sound glue's words
    {frontend::shell::exit_code_word, m::setup_side_word + 4},                    // FrontEndState words
    {frontend::shell::state_word,
     frontend::shell::state_word + 4}, // the shell's screen state a question or a step starts
    {frontend::shell::state_frames, frontend::shell::state_frames + 4},
    {frontend::shell::argument_a, frontend::shell::argument_a + 4},
    {frontend::shell::argument_b, frontend::shell::argument_b + 4},
    {frontend::shell::sub_state, frontend::shell::sub_state + 4},
    {play::match_rule_word, play::match_rule_word + 4},
    {0x807F0000u, 0x80800000u}, // the stack
};

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("menu characters fuzz");
}

std::uint32_t be16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}

// The input bytes the stand-ins restore from, taken in turn.
struct Restores {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
    std::uint8_t statuses = 0;
};
Restores restores;

void restore(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bytes) {
    if (at != 0 && guestos::guest_range_ok(guestos::sign_extend_addr(at), bytes)) {
        tvn2_fuzz::fill_cyclic(rdram, at, bytes, restores.bytes, restores.size, restores.offset);
    }
}
// A pak operation's status into the status word and v0: 0 unless the input's bit `bit` is set.
void pak_answer(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t bit) {
    const std::uint32_t status = (restores.statuses & bit) != 0 ? 1u + (restores.statuses >> 4) : 0u;
    sw(rdram, pak_status_word, status);
    ctx->r2 = static_cast<std::int32_t>(status);
}
// Records 0-7 from the save image.
void cartridge_records(std::uint8_t* rdram, GuestContext* ctx) {
    restore(rdram, fs::group_table, 8 * m::user_record_bytes);
    ctx->r2 = 0;
}
// Records 8-15 from the pak.
void pak_records(std::uint8_t* rdram, GuestContext* ctx) {
    restore(rdram, fs::group_table + 8 * m::user_record_bytes, 8 * m::user_record_bytes);
    pak_answer(rdram, ctx, 1);
}
// The pak side characters: their variant and character records.
void pak_characters(std::uint8_t* rdram, GuestContext* ctx) {
    restore(rdram, lw(rdram, edited_card_block), edited_card_block_bytes);
    restore(rdram, lw(rdram, edited_profile_block), edited_profile_block_bytes);
    pak_answer(rdram, ctx, 2);
}
void pak_write(std::uint8_t* rdram, GuestContext* ctx) {
    pak_answer(rdram, ctx, 4);
}
// The pak check of the opening: v0 = the status the input gives (0, usable).
std::uint32_t check_status = 0;
void pak_check(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = static_cast<std::int32_t>(check_status);
}
// The 10-byte records and history rows from the save image.
void saved_outcomes(std::uint8_t* rdram, GuestContext* ctx) {
    restore(rdram, reg32(ctx->r4), fs::outcome_table_bytes);
    ctx->r2 = 0;
}
void no_effect(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 0;
}

void install() {
    tvn2_fuzz::install_menu_stand_ins();
    quorix::add_loaded_function(tvn2::fesave::routine::records_restore, cartridge_records);
    quorix::add_loaded_function(tvn2::fesave::routine::pak_records_read, pak_records);
    quorix::add_loaded_function(tvn2::fesave::routine::pak_characters_read, pak_characters);
    quorix::add_loaded_function(tvn2::fesave::routine::pak_records_write, pak_write);
    quorix::add_loaded_function(tvn2::fesave::routine::pak_characters_write, pak_write);
    quorix::add_loaded_function(tvn2::menu::outcomes::load_counters, saved_outcomes);
    quorix::add_loaded_function(tvn2::fesave::routine::pak_check, pak_check);
    quorix::add_loaded_function(frontend_card_build, no_effect);
    quorix::add_loaded_function(frontend_profile_build, no_effect);
}

// The asset files the edited characters are built from, with arbitrary contents, in a ROM of
// their own and the two asset tables in guest memory.
void serve_assets(std::uint8_t* rdram, const std::uint8_t* data, std::size_t size, std::size_t& offset) {
    std::uint32_t end = 0;
    for (const std::uint32_t b : asset_file_bytes) {
        end += b;
    }
    std::vector<std::uint8_t> rom(asset_base_rom + end + 16, 0);
    for (std::uint32_t i = 0; i < end; ++i) {
        rom[asset_base_rom + i] = size == 0 ? 0 : data[offset++ % size];
    }
    quorix::set_rom_contents(std::move(rom));
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(0x807FFF00u);
    cart_rom_init_shim(rdram, &ctx);
    sw(rdram, cart_handle_pointer, static_cast<std::uint32_t>(ctx.r2));
    const std::uint32_t files = asset_tables, sizes = asset_tables + asset_file_table_bytes;
    sw(rdram, asset_file_table_word, files);
    sw(rdram, asset_size_table_word, sizes);
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < std::size(asset_files); ++i) {
        const std::uint32_t n = asset_files[i];
        sw(rdram, files + 4 * (n - 1), at);
        sw(rdram, files + 4 * n, at + asset_file_bytes[i]);
        sw(rdram, sizes + 4 * (n - 1), asset_file_bytes[i]);
        at += asset_file_bytes[i];
    }
}

// Sixteen template characters 0xC01-0xC10 in the code list, their static records arbitrary but
// for the id and the profile sources.
void place_characters(std::uint8_t* rdram) {
    sw(rdram, card_block, template_cards);
    sw(rdram, profile_block, template_profiles);
    for (std::uint32_t s = 0; s < 16; ++s) {
        const std::uint32_t r = static_records + static_record_bytes * s;
        sw(rdram, character_code_list + 4 * (1 + s), r);
        sh(rdram, r + static_record::id, static_cast<std::uint16_t>(first_template_id + s));
        sh(rdram, r + static_record::profile_source_200, profile_file_200);
        sh(rdram, r + static_record::profile_source_40, profile_file_40);
    }
}

// Screen 10's ten nodes from the input, each on its descriptor: buttons 0-5 run command 0x44D,
// the column headers 6 and 7 command 0x44E.
void place_screen(std::uint8_t* rdram, std::uint8_t control) {
    sw(rdram, m::node_pool_word, pool);
    const std::uint32_t info = m::screen_info_table + m::screen_info_bytes * screen_id;
    sw(rdram, info + m::screen_info::descriptors, descriptors);
    sb(rdram, info + m::screen_info::count, node_count);
    const std::uint32_t r = m::screen_records + m::screen_record_bytes * screen_id;
    sw(rdram, r + m::screen::info, info);
    sw(rdram, r + m::screen::nodes, pool);
    sh(rdram, r + m::screen::slide, 0);
    sh(rdram, r + m::screen::slide_speed, 0);
    sh(rdram, r + m::screen::selected, static_cast<std::uint16_t>(control % (node_count + 1)));
    for (std::uint32_t k = 0; k < node_count; ++k) {
        const std::uint32_t d = descriptors + m::descriptor_bytes * k;
        const std::int16_t action = k < 6 ? 0x44D : k < 8 ? 0x44E : -1;
        sh(rdram, d + m::descriptor::action, static_cast<std::uint16_t>(action));
        const std::uint32_t n = pool + m::node_bytes * k;
        sw(rdram, n + m::node::descriptor, d);
        if ((lbu(rdram, n + m::node::alpha) & 0xC0u) != 0) {
            sb(rdram, n + m::node::alpha, 255); // most nodes take input
        }
    }
    sh(rdram, m::history, 9);
    sh(rdram, frontend::shell::history_count, static_cast<std::uint16_t>(control >> 4));
    sh(rdram, frontend::shell::current_screen, screen_id);
}

// The six edit blocks taken from the heap and filled from the input, the edited variant the first
// of the four; the appearance editor then loads and applies.
void edit_character(std::uint8_t* rdram, const std::uint8_t* data, std::size_t size, std::size_t& offset) {
    for (const EditBlock& b : edit_blocks) {
        const std::uint32_t at = tvn2_fuzz::call(rdram, func_80000898, {b.bytes});
        sw(rdram, b.word, at);
        if (at != 0) {
            tvn2_fuzz::fill_cyclic(rdram, at, b.bytes, data, size, offset);
        }
    }
    sw(rdram, edited_variant_word, lw(rdram, edit_blocks[0].word));
    tvn2_fuzz::call(rdram, func_80161564, {});
    tvn2_fuzz::call(rdram, func_80161464, {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    static const bool installed = [] {
        install();
        return true;
    }();
    (void)installed;
    guestos::reset_external_messages();
    guestos::fill_guest(rdram, guestos::sign_extend_addr(watched_begin), 0, watched_bytes);
    const std::uint8_t* rest = data + header;
    const std::size_t rest_size = size - header;
    std::size_t offset = 0;
    for (const tvn2_fuzz::Window& w : fills) {
        tvn2_fuzz::fill_cyclic(rdram, w.address, w.bytes, rest, rest_size, offset);
    }
    serve_assets(rdram, rest, rest_size, offset);
    place_characters(rdram);
    place_screen(rdram, data[3]);
    if ((data[1] & 8u) == 0) {
        // Buttons without a help prompt: a prompt row holds the node's input while it shows.
        for (std::uint32_t e = 0; e < 4 * 6; ++e) {
            sh(rdram, button_table + 4 * e + 2, 0);
        }
    }
    sw(rdram, controllers::pad_state_of(0) + controllers::pad::status_entry, status_entry);
    sb(rdram, status_entry + 2, (data[1] & 4u) == 0 ? 1 : 0); // the pak test of the frames
    tvn2_fuzz::menu_answers = {rest, rest_size, offset};
    restores = {rest, rest_size, offset + 7, data[2]};
    check_status = data[1] & 3u;
    sw(rdram, m::sound_request, 0xFFFFFFFFu);
    static std::vector<std::uint8_t> before;
    tvn2_fuzz::snapshot(rdram, watched_begin, watched_bytes, before);

    tvn2_fuzz::call(rdram, func_8015A3D8, {data[0] % 5u});
    for (std::size_t f = 0; f < frames && lhu(rdram, tvn2::frontend::shell::current_screen) == screen_id; ++f) {
        const std::uint8_t* p = data + 4 + 4 * f;
        sh(rdram, tvn2::frontend::pad_pressed, static_cast<std::uint16_t>(be16(p)));
        sh(rdram, m::pad_repeat, static_cast<std::uint16_t>(be16(p + 2)));
        tvn2_fuzz::call(rdram, func_80124810, {});
    }
    if (lhu(rdram, tvn2::frontend::shell::current_screen) == screen_id) {
        tvn2_fuzz::call(rdram, func_8015AD70, {0x637});
    }
    edit_character(rdram, rest, rest_size, offset);

    if (tvn2_fuzz::report_writes_outside(rdram, watched_begin, before, writable, "menu characters fuzz") != 0) {
        std::abort();
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    // Each submode with the pak in and out and failing reads, with pads that walk the grid, press
    // A on it and on the buttons, cancel and leave.
    static constexpr std::uint16_t pads[][2] = {
        {0, 0x0400}, {0, 0x0100}, {0x8000, 0}, {0, 0x0400}, {0x8000, 0}, {0, 0x0800}, {0x4000, 0},
        {0, 0x0200}, {0x8000, 0}, {0, 0},      {0x1000, 0}, {0, 0x0004}, {0, 0x0008}, {0x4000, 0x4000},
    };
    for (std::uint8_t k = 0; k < 10; ++k) {
        std::vector<std::uint8_t> s(header + 1024, 0);
        s[0] = static_cast<std::uint8_t>(k % 5);
        s[1] = k == 7 ? 1 : 0;
        s[2] = static_cast<std::uint8_t>(k < 5 ? 0 : 1u << (k % 3));
        s[3] = static_cast<std::uint8_t>(0x10 * (k % 3) + 6 + k % 2);
        for (std::size_t f = 0; f < frames; ++f) {
            const auto& p = pads[(f + k) % std::size(pads)];
            s[4 + 4 * f] = static_cast<std::uint8_t>(p[0] >> 8);
            s[5 + 4 * f] = static_cast<std::uint8_t>(p[0]);
            s[6 + 4 * f] = static_cast<std::uint8_t>(p[1] >> 8);
            s[7 + 4 * f] = static_cast<std::uint8_t>(p[1]);
        }
        for (std::size_t i = header; i < s.size(); ++i) {
            s[i] = static_cast<std::uint8_t>((i * 37 + k * 11) >> (i % 3));
        }
        seeds.push_back(s);
    }
    return seeds;
    // The section-2 BSS's first bound (0x80118000) is the program's own.
}
